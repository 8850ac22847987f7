# Sources of src/ops: file operations and local tools; engines, no widgets.
target_sources(parlane_engines PRIVATE ops/uFileOps.cpp)
target_sources(parlane_engines PRIVATE ops/uFileSearch.cpp ops/uContentMatcher.cpp ops/uCaselessFinder.cpp)
target_sources(parlane_engines PRIVATE ops/uDrives.cpp)
target_sources(parlane_engines PRIVATE ops/uLaunchers.cpp)
target_sources(parlane_engines PRIVATE ops/uAppConfig.cpp)
target_sources(parlane_engines PRIVATE ops/uShortcuts.cpp ops/uLaunchRun.cpp ops/uLaunchFiles.cpp ops/uAiSessions.cpp)
target_sources(parlane_engines PRIVATE ops/uArchive.cpp ops/uArchiver.cpp ops/uArchiveExtract.cpp ops/uArchivePack.cpp
  ops/uTarReader.cpp ops/uInflateStream.cpp ops/uZipArchive.cpp)
target_sources(parlane_engines PRIVATE ops/uViewer.cpp ops/uViewBytes.cpp ops/uViewSearch.cpp)
target_sources(parlane_engines PRIVATE ops/uGit.cpp ops/uGitStatusFetcher.cpp)
target_sources(parlane_engines PRIVATE ops/uTextLines.cpp ops/uDiffer.cpp ops/uCompare.cpp)
target_sources(parlane_engines PRIVATE ops/uRename.cpp)
