// The file compare command of the main window.
#include "uMain.h"

#include "uCompareForm.h"
#include "uDialogs.h"
#include "uFileListView.h"
#include "uFilePanel.h"
#include "uLang.h"
#include "uPlatformEntries.h"
#include "uPlatformPaths.h"

namespace {

bool IsLocal(const TFilePanel* P) { return P->Location().Can(laLocalFiles); }

// The marked rows of a local panel that are files, as full paths in row order.
QStringList MarkedFiles(const TFilePanel* P) {
  QStringList Files;
  if (IsLocal(P) && P->List()->AnyMarked())
    for (const QString& Path : P->SelectedPaths())
      if (IsFile(Path))
        Files << Path;
  return Files;
}

// The file under the cursor of a local panel; '' when there is none.
QString CurrentFile(const TFilePanel* P) {
  const QString Name = P->CurrentName();
  const QString Path = IsLocal(P) && !Name.isEmpty() ? JoinPath(P->Path(), Name) : QString();
  return !Path.isEmpty() && IsFile(Path) ? Path : QString();
}

} // namespace

void TMainForm::CompareFiles() {
  if (FBusy)
    return;
  QStringList Pair = MarkedFiles(FActivePanel);
  if (Pair.size() != 2)
    Pair = QStringList{CurrentFile(FLeftPanel), CurrentFile(FRightPanel)};
  if (Pair[0].isEmpty() || Pair[1].isEmpty()) {
    ShowMessageBox(Translate(QStringLiteral("Cmd.CompareNeedsTwo")));
    return;
  }
  ShowFileCompare(Pair[0], Pair[1]);
  FActivePanel->FocusList();
}
