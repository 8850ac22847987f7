# Sources of src/panels: core files go to parlane_core, widget files to parlane_gui.
target_sources(parlane_core PRIVATE panels/uFileEntry.cpp)
target_sources(parlane_core PRIVATE panels/uTheme.cpp)
target_sources(parlane_core PRIVATE panels/uPlatform.cpp)
target_sources(parlane_core PRIVATE panels/uPlatformFiles.cpp)
target_sources(parlane_gui PRIVATE panels/uThemeStyle.cpp)
target_sources(parlane_gui PRIVATE panels/uPlatformGui.cpp)
target_sources(parlane_gui PRIVATE panels/uFileListView.cpp)
