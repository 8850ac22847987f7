# Sources of src/app: the main window and its commands.
target_sources(parlane_app PRIVATE app/uMain.cpp app/uMainCommands.cpp app/uMainFileCommands.cpp)
target_sources(parlane_app PRIVATE app/uMainLaunch.cpp app/uMainRemote.cpp app/uMainArchive.cpp)
target_sources(parlane_app PRIVATE app/uMainQuickView.cpp app/uMainCompare.cpp app/uMainRename.cpp)
