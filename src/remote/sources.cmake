# Sources of src/remote: remote sessions and transfers; engines, no widgets.
target_sources(parlane_engines PRIVATE remote/uAskPass.cpp)
target_sources(parlane_engines PRIVATE remote/uRemote.cpp remote/uRemoteTransfer.cpp)
target_sources(parlane_engines PRIVATE remote/uSshProcess.cpp remote/uSshHostKeys.cpp remote/uSshReaper.cpp remote/uSftpPacket.cpp remote/uSftpSession.cpp)
target_sources(parlane_engines PRIVATE remote/uCurlEasy.cpp remote/uServerCertificates.cpp)
target_sources(parlane_engines PRIVATE remote/uFtpListing.cpp remote/uFtpSession.cpp)
