# Sources of src/panels: the file panels, their listings, tabs, watcher and controls.
target_sources(parlane_panels PRIVATE panels/uDirWatch.cpp panels/uLocalFolder.cpp panels/uListingFetcher.cpp)
target_sources(parlane_panels PRIVATE panels/uPanelTab.cpp panels/uTabStrip.cpp panels/uDriveMenu.cpp)
target_sources(parlane_panels PRIVATE panels/uFileListView.cpp)
target_sources(parlane_panels PRIVATE panels/uFilePanel.cpp)
target_sources(parlane_panels PRIVATE panels/uFilePanelTabs.cpp panels/uFilePanelListing.cpp)
target_sources(parlane_panels PRIVATE panels/uFilePanelKeys.cpp panels/uFilePanelRemote.cpp)
target_sources(parlane_panels PRIVATE panels/uFilePanelArchive.cpp panels/uFilePanelGit.cpp)
