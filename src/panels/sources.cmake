# Sources of src/panels: core files go to parlane_core, widget files to parlane_gui.
target_sources(parlane_core PRIVATE panels/uPlatformFiles.cpp)
target_sources(parlane_gui PRIVATE panels/uPlatformGui.cpp)
