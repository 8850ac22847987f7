# Sources of src/app: the main window, its parts and its commands.
target_sources(parlane_app PRIVATE app/uMain.cpp app/uMainCommands.cpp app/uMainFileCommands.cpp)
target_sources(parlane_app PRIVATE app/uMainRemote.cpp app/uMainArchive.cpp app/uMainQuickView.cpp)
target_sources(parlane_app PRIVATE app/uMainCompare.cpp app/uMainRename.cpp)
target_sources(parlane_app PRIVATE app/uCommandTable.cpp app/uCommandLine.cpp app/uKeyBar.cpp)
target_sources(parlane_app PRIVATE app/uLauncherBar.cpp app/uQuickViewPane.cpp)
target_sources(parlane_app PRIVATE app/uMainRemoteEdit.cpp)
target_sources(parlane_app PRIVATE app/uSettingsForm.cpp app/uSettingsPage.cpp app/uSettingsGrid.cpp)
target_sources(parlane_app PRIVATE app/uAppearancePage.cpp app/uLanguagePage.cpp app/uThemePreview.cpp)
