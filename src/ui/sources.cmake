# Sources of src/ui: the widgets every window uses, and the windows of the tools.
target_sources(parlane_ui PRIVATE ui/uThemeStyle.cpp ui/uRoundBox.cpp ui/uLaunchButton.cpp)
target_sources(parlane_ui PRIVATE ui/uDialogButton.cpp ui/uDialogForm.cpp ui/uDialogs.cpp ui/uFilterForm.cpp)
target_sources(parlane_ui PRIVATE ui/uProgressForm.cpp)
target_sources(parlane_ui PRIVATE ui/uFileView.cpp ui/uViewerForm.cpp)
target_sources(parlane_ui PRIVATE ui/uDiffView.cpp ui/uCompareForm.cpp)
target_sources(parlane_ui PRIVATE ui/uRenameForm.cpp)
target_sources(parlane_ui PRIVATE ui/uVaultDialogs.cpp)
target_sources(parlane_ui PRIVATE ui/uColorChooser.cpp)
