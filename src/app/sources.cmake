# Sources of src/app: core files go to parlane_core, widget files to parlane_gui.
target_sources(parlane_core PRIVATE app/uTypes.cpp)
target_sources(parlane_core PRIVATE app/uLang.cpp)
target_sources(parlane_core PRIVATE app/uLangTexts.cpp)
target_sources(parlane_gui PRIVATE app/uMain.cpp)
target_sources(parlane_gui PRIVATE app/uDialogs.cpp)
target_sources(parlane_gui PRIVATE app/uDialogForm.cpp)
target_sources(parlane_gui PRIVATE app/uProgressForm.cpp)
target_sources(parlane_gui PRIVATE app/uFilterForm.cpp)
