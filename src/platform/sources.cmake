# Sources of src/platform, the only code that calls the operating system. The desktop helpers that
# need the toolkit's widgets are a library of their own, for the floors that show windows.
target_sources(parlane_platform PRIVATE platform/uTypes.cpp platform/uPlatformPaths.cpp platform/uPlatformNames.cpp)
target_sources(parlane_platform PRIVATE platform/uPlatformEntries.cpp platform/uPlatformListing.cpp platform/uPlatformMounts.cpp)
target_sources(parlane_platform PRIVATE platform/uPlatformWrite.cpp platform/uPlatformCopy.cpp platform/uReplacementFile.cpp)
target_sources(parlane_platform PRIVATE platform/uRegularFile.cpp platform/uPlatformRemove.cpp platform/uTargetFolder.cpp)
target_sources(parlane_platform PRIVATE platform/uPlatformWatch.cpp platform/uPlatformTrash.cpp platform/uNameMasks.cpp)
target_sources(parlane_platform PRIVATE platform/uPlatformFolders.cpp platform/uPlatformProcess.cpp platform/uPlatformRun.cpp)
target_sources(parlane_platform PRIVATE platform/uPlatformCommand.cpp platform/uPlatformText.cpp platform/uIniFile.cpp)
target_sources(parlane_platform PRIVATE platform/uPlatformSocket.cpp)
target_sources(parlane_platform_gui PRIVATE platform/uPlatformGui.cpp)
