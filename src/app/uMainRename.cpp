// The multi-rename command of the main window.
#include "uMain.h"

#include "uFileListView.h"
#include "uFilePanel.h"
#include "uRenameForm.h"

void TMainForm::MultiRename() {
  if (FBusy || Refused(laLocalFiles))
    return;
  const QStringList Paths = FActivePanel->SelectedPaths();
  // The leading :: reaches the free function; inside this method the bare name would find the
  // member, which takes no argument.
  if (!Paths.isEmpty() && ::MultiRename(Paths)) {
    FActivePanel->List()->ClearMarks();
    FLeftPanel->Refresh();
    FRightPanel->Refresh();
  }
  FActivePanel->FocusList();
}
