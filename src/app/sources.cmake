# Sources of src/app: core files go to parlane_core, widget files to parlane_gui.
target_sources(parlane_core PRIVATE app/uTypes.cpp)
target_sources(parlane_gui PRIVATE app/uMain.cpp)
# Temporary stand-in for the language unit until it is merged.
target_sources(parlane_core PRIVATE app/uLangStub.cpp)
