# Sources of src/app: core files go to parlane_core, widget files to parlane_gui.
target_sources(parlane_core PRIVATE app/uTypes.cpp app/uLang.cpp app/uLangTexts.cpp)
target_sources(parlane_gui PRIVATE app/uMain.cpp)

# Stand-in for the uPlatform folder helpers until that unit lands.
target_sources(parlane_core PRIVATE panels/uPlatformStub.cpp)

# SimpleIni: Debian ships its implementation in a library built with ICU conversion.
pkg_check_modules(SIMPLEINI REQUIRED IMPORTED_TARGET simpleini)
target_compile_definitions(parlane_core PUBLIC SI_CONVERT_ICU)
target_link_libraries(parlane_core PUBLIC PkgConfig::SIMPLEINI)
