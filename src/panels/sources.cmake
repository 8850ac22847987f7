# Sources of src/panels: the file panels, their locations, listings, tabs, watcher and controls.
target_sources(parlane_panels PRIVATE panels/uDirWatch.cpp panels/uLocalFolder.cpp panels/uListingFetcher.cpp)
target_sources(parlane_panels PRIVATE panels/uPanelTab.cpp panels/uTabStrip.cpp panels/uDriveMenu.cpp)
target_sources(parlane_panels PRIVATE panels/uFileListView.cpp panels/uPanelListing.cpp panels/uPanelGit.cpp)
target_sources(parlane_panels PRIVATE panels/uPanelKeyMap.cpp panels/uPanelLocation.cpp panels/uLocalLocation.cpp)
target_sources(parlane_panels PRIVATE panels/uResultLocation.cpp panels/uEntryLocation.cpp panels/uArchiveLocation.cpp)
target_sources(parlane_panels PRIVATE panels/uRemoteLocation.cpp panels/uRemoteSteps.cpp)
target_sources(parlane_panels PRIVATE panels/uFilePanel.cpp panels/uFilePanelTabs.cpp)
