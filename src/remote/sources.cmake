# Sources of src/remote: core files go to parlane_core, widget files to parlane_gui.
target_sources(parlane_core PRIVATE remote/uAskPass.cpp)
target_sources(parlane_core PRIVATE remote/uRemote.cpp remote/uRemoteTransfer.cpp)
target_sources(parlane_core PRIVATE remote/uSshProcess.cpp remote/uSshReaper.cpp remote/uSftpPacket.cpp remote/uSftpSession.cpp)
