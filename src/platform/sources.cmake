# Sources of src/platform, the only code that calls the operating system. The desktop helpers that
# need the toolkit's widgets are a library of their own, for the floors that show windows.
target_sources(parlane_platform PRIVATE platform/uTypes.cpp platform/uPlatformPaths.cpp platform/uPlatformNames.cpp)
target_sources(parlane_platform PRIVATE platform/uPlatform.cpp platform/uPlatformFiles.cpp platform/uPlatformOps.cpp)
target_sources(parlane_platform PRIVATE platform/uPlatformFolder.cpp platform/uPlatformWatch.cpp platform/uPlatformTrash.cpp)
target_sources(parlane_platform PRIVATE platform/uPlatformIo.cpp platform/uRegularFile.cpp platform/uNameMasks.cpp)
target_sources(parlane_platform PRIVATE platform/uPlatformRemove.cpp platform/uTargetFolder.cpp)
target_sources(parlane_platform PRIVATE platform/uPlatformRun.cpp platform/uReplacementFile.cpp)
target_sources(parlane_platform PRIVATE platform/uIniFile.cpp)
target_sources(parlane_platform_gui PRIVATE platform/uPlatformGui.cpp)
