# Sources of src/platform, the only code that calls the operating system: core files go to
# parlane_core, the desktop helpers that need widgets to parlane_gui.
target_sources(parlane_core PRIVATE platform/uTypes.cpp platform/uPlatformPaths.cpp platform/uPlatformNames.cpp)
target_sources(parlane_core PRIVATE platform/uPlatform.cpp platform/uPlatformFiles.cpp platform/uPlatformOps.cpp)
target_sources(parlane_core PRIVATE platform/uPlatformFolder.cpp platform/uPlatformWatch.cpp platform/uPlatformTrash.cpp)
target_sources(parlane_core PRIVATE platform/uPlatformIo.cpp platform/uRegularFile.cpp platform/uNameMasks.cpp)
target_sources(parlane_core PRIVATE platform/uPlatformRemove.cpp platform/uTargetFolder.cpp)
target_sources(parlane_core PRIVATE platform/uPlatformRun.cpp platform/uReplacementFile.cpp)
target_sources(parlane_core PRIVATE platform/uIniFile.cpp)
target_sources(parlane_gui PRIVATE platform/uPlatformGui.cpp)
