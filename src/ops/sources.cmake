# Sources of src/ops: core files go to parlane_core, widget files to parlane_gui.
target_sources(parlane_core PRIVATE ops/uFileOps.cpp)
target_sources(parlane_core PRIVATE ops/uFileSearch.cpp ops/uContentMatcher.cpp ops/uCaselessFinder.cpp)
target_sources(parlane_core PRIVATE ops/uDrives.cpp)
target_sources(parlane_core PRIVATE ops/uLaunchers.cpp)
target_sources(parlane_core PRIVATE ops/uAppConfig.cpp)
target_sources(parlane_gui PRIVATE ops/uLaunchButton.cpp)
target_sources(parlane_core PRIVATE ops/uShortcuts.cpp ops/uLaunchRun.cpp ops/uLaunchFiles.cpp ops/uAiSessions.cpp)
target_sources(parlane_core PRIVATE ops/uArchive.cpp ops/uArchiver.cpp ops/uArchiveExtract.cpp ops/uArchivePack.cpp
  ops/uTarReader.cpp ops/uInflateStream.cpp ops/uZipArchive.cpp)
target_sources(parlane_core PRIVATE ops/uViewer.cpp)
target_sources(parlane_gui PRIVATE ops/uFileView.cpp)
target_sources(parlane_core PRIVATE ops/uDiffer.cpp ops/uCompare.cpp)
target_sources(parlane_gui PRIVATE ops/uDiffView.cpp ops/uCompareForm.cpp)
