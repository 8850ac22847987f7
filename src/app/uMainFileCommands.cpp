// The main window's file commands: copy, move, delete, rename, new folder and file, search, folder
// compare and drops.
#include "uMain.h"

#include "uAppConfig.h"
#include "uDialogs.h"
#include "uFileListView.h"
#include "uFileOps.h"
#include "uFilePanel.h"
#include "uFileSearch.h"
#include "uLang.h"
#include "uLocalFolder.h"
#include "uPlatformEntries.h"
#include "uPlatformError.h"
#include "uPlatformNames.h"
#include "uPlatformWrite.h"
#include "uProgressForm.h"

#include <QApplication>
#include <QHash>
#include <QScopedValueRollback>
#include <array>

namespace {

// Carries out the file commands on the two panels and the drops onto them. Most commands work on
// FActivePanel: a command first asks Refused or looks at the kind of items shown, then asks the
// user, and only then changes anything. Remote items branch off to methods of their own, while
// local work goes to TFileOperation through RunOperation or to a direct folder or file call.
// Afterwards the panels are navigated or refreshed where needed. FBusy is shared state that keeps
// a drop from starting during a search.
const QString DefaultSearchMask = QStringLiteral("*");

// A rename may replace a file by a file, after the overwrite question, but never goes into a folder of
// the new name or merges two folders. The same entry in other letter case is no obstacle.
bool RenameRefused(const QString& Source, const QString& Target) {
  if (IsSameEntry(Source, Target))
    return false;
  // Reached only when the two paths are different entries, so a mere change of letter case never
  // gets this far.
  const TEntryKind Old = GetEntryInfo(Source, false).Kind;
  const TEntryKind New = GetEntryInfo(Target, true).Kind;
  // File "a" to existing file "b" passes here, and the overwrite question is left to the
  // operation. Folder "a" to existing file "b" is refused by the second half, and anything to an
  // existing folder by the first.
  return New == ekFolder || (New != ekMissing && Old == ekFolder);
}

} // namespace

// One path is named by its last component, any other number by a count: "/a/b/" loses its trailing
// slash and gives "b", two paths give the text for 2 items.
QString DescribeItems(const QStringList& Paths) {
  if (Paths.size() != 1)
    return TranslateFmt(QStringLiteral("Cmd.Items"), {FormatCount(Paths.size())});
  QString P = Paths.first();
  // The size test leaves a lone "/" as it is.
  while (P.size() >= 2 && P.endsWith(QLatin1Char('/')))
    P.chop(1);
  return QuotedName(P.mid(P.lastIndexOf(QLatin1Char('/')) + 1));
}

// True only when NewName holds a valid name that differs from OldName. After false NewName may
// already have been overwritten, so callers must not use it.
bool AskNewName(const QString& OldName, QString& NewName) {
  QString Typed = DisplayFileName(OldName);
  if (!InputQuery(Translate(QStringLiteral("Cmd.RenameTitle")),
                  TranslateFmt(QStringLiteral("Cmd.RenamePrompt"), {QuotedName(OldName)}), Typed, true))
    return false;
  // The prompt was filled with the display form, so the answer is converted back before it is
  // compared or checked.
  NewName = ReadDisplayedFileName(Typed);
  // An unchanged name ends quietly, just like a cancelled prompt.
  if (NewName == OldName)
    return false;
  if (!IsValidFileName(NewName)) { // also refuses '/', so a name never reaches another folder
    ShowMessageBox(TranslateFmt(QStringLiteral("Cmd.InvalidName"), {QuotedName(NewName)}));
    return false;
  }
  return true;
}

bool TMainForm::Refused(TLocationAbility A) const { return Refused(FActivePanel->Location(), A); }

// True means the caller must stop; the user has by then had the location's own message, or a beep
// when it gives no message key.
bool TMainForm::Refused(const TPanelLocation& L, TLocationAbility A) {
  if (L.Can(A))
    return false;
  const QString Key = L.Refusal(A);
  if (Key.isEmpty())
    QApplication::beep();
  else
    ShowMessageBox(Translate(Key));
  return true;
}

// The item kinds index the table directly, so rows and columns must keep the numeric order of the
// kinds. Row 0, column 1 is PackIntoOther, row 1, column 0 is CopyOutOfArchive.
void TMainForm::CopyOrMove(bool IsMove) {
  using TCopy = void (TMainForm::*)(bool IsMove);
  // A row for the kind of the active panel's items, a column for the other panel's.
  static constexpr std::array<std::array<TCopy, ItemKindCount>, ItemKindCount> Copies = {{
      {&TMainForm::CopyFiles, &TMainForm::PackIntoOther, &TMainForm::Upload},
      {&TMainForm::CopyOutOfArchive, &TMainForm::CopyOutOfArchive, &TMainForm::RefuseRemoteCopy},
      {&TMainForm::Download, &TMainForm::RefuseRemoteCopy, &TMainForm::RefuseRemoteCopy},
  }};
  (this->*Copies[FActivePanel->Location().ItemKind()][OtherPanel()->Location().ItemKind()])(IsMove);
}

void TMainForm::CopyFiles(bool IsMove) {
  const QStringList Paths = FActivePanel->SelectedPaths();
  if (Paths.isEmpty()) {
    QApplication::beep();
    return;
  }
  const QString TitleKey = IsMove ? QStringLiteral("Cmd.MoveTitle") : QStringLiteral("Cmd.CopyTitle");
  QString Typed = DisplayFileName(JoinPath(OtherPanel()->Path(), QString()));
  if (!InputQuery(Translate(TitleKey),
                  TranslateFmt(IsMove ? QStringLiteral("Cmd.MovePrompt") : QStringLiteral("Cmd.CopyPrompt"),
                               {DescribeItems(Paths)}),
                  Typed))
    return;
  const QString Dest = ReadDisplayedFileName(Typed);
  // The paths and the destination are captured by value, so the operation works on the selection
  // as it was when the user confirmed.
  RunOperation(TitleKey, [Paths, Dest, IsMove](TFileOperation& Op) {
    // Counting comes first so that progress has a total before the first entry is handled.
    Op.CountForProgress(Paths);
    IsMove ? Op.Move(Paths, Dest) : Op.Copy(Paths, Dest);
  });
}

void TMainForm::DeleteSelected(bool Permanent) {
  if (Refused(laChange))
    return;
  if (FActivePanel->Location().ItemKind() == ikRemoteFile) {
    DeleteRemoteSelected();
    return;
  }
  const QStringList Paths = FActivePanel->SelectedPaths();
  if (Paths.isEmpty()) {
    QApplication::beep();
    return;
  }
  if (!Confirm(TranslateFmt(Permanent ? QStringLiteral("Cmd.DeletePermanent") : QStringLiteral("Cmd.DeleteTrash"),
                            {DescribeItems(Paths)}),
               Permanent))
    return;
  RunOperation(QStringLiteral("Cmd.DeleteTitle"), [Paths, Permanent](TFileOperation& Op) {
    // Only permanent deletion counts through CountForProgress. For the trash the total is the
    // number of selected items, so a selected folder adds 1 whatever it contains.
    if (Permanent)
      Op.CountForProgress(Paths);
    else
      Op.SetTotalEntries(int(Paths.size()));
    // The flag is inverted here: Delete is told whether to use the trash, not whether to delete
    // for good.
    Op.Delete(Paths, !Permanent);
  });
}

void TMainForm::RenameCurrent() {
  if (Refused(laChange))
    return;
  if (FActivePanel->Location().ItemKind() == ikRemoteFile) {
    RenameRemoteCurrent();
    return;
  }
  TFilePanel* P = FActivePanel;
  const QString Current = P->CurrentName();
  if (Current.isEmpty()) {
    QApplication::beep();
    return;
  }
  // In a result list the name may be a relative or a full path; the rename keeps its folder.
  const QString Source = Current.startsWith(QLatin1Char('/')) ? Current : JoinPath(P->Path(), Current);
  const QString OldName = LastComponent(Source);
  QString NewName;
  if (!AskNewName(OldName, NewName))
    return;
  // Built from the folder of Source, not of the panel: result "/d/sub/a.txt" renamed to "b.txt"
  // becomes "/d/sub/b.txt" even when the panel's path is "/d".
  const QString Target = JoinPath(ParentFolder(Source), NewName);
  if (RenameRefused(Source, Target)) {
    ShowMessageBox(TranslateFmt(QStringLiteral("Cmd.Exists"), {QuotedName(NewName)}));
    return;
  }
  RunOperation(QStringLiteral("Cmd.RenameTitle"),
               [Source, Target](TFileOperation& Op) { Op.Move({Source}, Target); });
  // A location without laFolder, such as a result list, is not navigated, which would replace its
  // rows by a folder listing.
  if (P->Location().Can(laFolder))
    P->Navigate(P->Path(), NewName);
}

void TMainForm::MakeDir() {
  if (Refused(laChange))
    return;
  if (FActivePanel->Location().ItemKind() == ikRemoteFile) {
    MakeRemoteDir();
    return;
  }
  TFilePanel* P = FActivePanel;
  QString Typed;
  if (!InputQuery(Translate(QStringLiteral("Cmd.MakeDirTitle")), Translate(QStringLiteral("Cmd.MakeDirPrompt")), Typed))
    return;
  const QString Name = ReadDisplayedFileName(Typed);
  const QString Full = JoinPath(P->Path(), Name);
  // Tested before creation, so an existing entry gets its own message instead of a system error.
  if (PathExists(Full)) {
    ShowMessageBox(TranslateFmt(QStringLiteral("Cmd.Exists"), {QuotedName(Name)}));
    return;
  }
  // Zero means success; any other value is the system error code shown to the user.
  if (const int Code = MakeFolders(Full)) {
    ShowErrorBox(TranslateFmt(QStringLiteral("Cmd.MakeDirFailed"), {QuotedName(Name), SystemErrorText(Code)}));
    return;
  }
  // The name may contain several levels. For "a/b/c" the panel goes to "a", the only one of the
  // new folders that is a row here; value(0) gives an empty name when no part is left.
  P->Navigate(P->Path(), Name.split(QLatin1Char('/'), Qt::SkipEmptyParts).value(0));
  OtherPanel()->Refresh();
}

void TMainForm::NewFile() {
  if (Refused(laNewFile))
    return;
  TFilePanel* P = FActivePanel;
  QString Typed;
  if (!InputQuery(Translate(QStringLiteral("Cmd.NewFileTitle")), Translate(QStringLiteral("Cmd.NewFilePrompt")), Typed))
    return;
  const QString Name = ReadDisplayedFileName(Typed);
  // Unlike MakeDir, which accepts a path of several levels, this takes a single valid name.
  if (!IsValidFileName(Name)) {
    ShowMessageBox(TranslateFmt(QStringLiteral("Cmd.InvalidName"), {QuotedName(Name)}));
    return;
  }
  const QString Full = JoinPath(P->Path(), Name);
  // An existing file is opened as it is; a folder (or anything else) of that name fails the creation.
  if (!IsFile(Full))
    if (const int Code = CreateNewFile(Full)) {
      ShowErrorBox(TranslateFmt(QStringLiteral("Cmd.NewFileFailed"), {QuotedName(Name), SystemErrorText(Code)}));
      return;
    }
  P->Navigate(P->Path(), Name);
  OtherPanel()->Refresh();
  OpenInEditor(Full);
}

void TMainForm::SearchFiles() {
  if (Refused(laSearch))
    return;
  TFilePanel* P = FActivePanel;
  const QString Root = P->Path();
  QStringList Values{FSearchMask, FSearchText};
  if (!InputQueryMulti(TranslateFmt(QStringLiteral("Cmd.SearchTitle"), {DisplayFileName(Root)}),
                       {Translate(QStringLiteral("Cmd.SearchMask")), Translate(QStringLiteral("Cmd.SearchText"))},
                       Values, false))
    return;
  // Stored only after the prompt is accepted, so cancelling keeps the previous search. The mask is
  // trimmed but the text is not, since spaces in it can be part of what is sought.
  FSearchMask = Values.value(0).trimmed();
  FSearchText = Values.value(1);
  // The default goes into the field itself, so the next prompt shows "*" rather than a blank mask.
  if (FSearchMask.isEmpty())
    FSearchMask = DefaultSearchMask;
  TFileSearch Search;
  const QString Mask = ReadDisplayedFileName(FSearchMask);
  const QString Text = FSearchText;
  {
    // The block ends before the results are shown, and the rollback restores the old FBusy there,
    // also when an exception leaves it.
    const QScopedValueRollback Busy(FBusy, true);
    RunWithProgress(Translate(QStringLiteral("Cmd.Searching")), Search,
                    [&Search, Root, Mask, Text] { Search.Search(Root, Mask, Text); });
  }
  const QStringList Found = Search.Results();
  if (Found.isEmpty())
    ShowMessageBox(Translate(QStringLiteral("Cmd.NothingFound")));
  else
    P->ShowResults(Found);
}

void TMainForm::CompareFolders() {
  if (!FLeftPanel->Location().Can(laCompare) || !FRightPanel->Location().Can(laCompare)) {
    ShowMessageBox(Translate(QStringLiteral("Cmd.CompareNotHere")));
    return;
  }
  // Keys are lower case, so "Read.me" and "README.ME" stay apart but "Readme" and "README" are
  // twins. Within one panel the later of two such rows replaces the earlier. The parent row is
  // left out.
  auto Index = [](TFilePanel* P) {
    QHash<QString, TFileEntry> Rows;
    for (const TFileEntry& E : P->List()->Entries())
      if (!E.IsParent)
        Rows.insert(E.Name.toLower(), E);
    return Rows;
  };
  const QHash<QString, TFileEntry> Left = Index(FLeftPanel);
  const QHash<QString, TFileEntry> Right = Index(FRightPanel);
  int Marked = 0;
  for (auto [Panel, Other] : {std::pair{FLeftPanel, &Right}, std::pair{FRightPanel, &Left}}) {
    Panel->List()->MarkWhere([Twins = Other](const TFileEntry& E) { // a binding is captured by a name of its own
      const auto O = Twins->constFind(E.Name.toLower());
      // A null twin tells DiffersFromTwin that the other panel has no entry of this name.
      return DiffersFromTwin(E, O == Twins->constEnd() ? nullptr : &*O);
    });
    qint64 Size = 0;
    // Adds up both panels, so the message below appears only when neither has a marked row.
    Marked += Panel->List()->MarkedCount(Size);
  }
  if (Marked == 0)
    ShowMessageBox(Translate(QStringLiteral("Cmd.NoDifferences")));
}

// ---- Drops ----

void TMainForm::PanelDropFiles(TFilePanel* Sender, const QStringList& F, const QString& T, bool Move) {
  // Handled after the drag-and-drop loop has ended, so that no modal window opens inside it.
  QMetaObject::invokeMethod(this, [this, Sender, F, T, Move] { DropFiles(Sender, F, T, Move); }, Qt::QueuedConnection);
}

bool TMainForm::ConfirmDrop(const QStringList& Paths, const QString& Target, bool Move) {
  return Confirm(TranslateFmt(Move ? QStringLiteral("Cmd.DropMove") : QStringLiteral("Cmd.DropCopy"),
                              {DescribeItems(Paths), QuotedName(Target)}),
                 false);
}

// FBusy is tested here, when the queued call runs, because an operation may have begun since the
// drop.
void TMainForm::DropFiles(TFilePanel* Panel, const QStringList& Paths, const QString& TargetDir, bool Move) {
  if (FBusy)
    return;
  SetActivePanel(Panel);
  using TDrop = void (TMainForm::*)(TFilePanel*, const QStringList&, const QString&, bool);
  // Indexed by the item kind of the receiving panel, so the order must match the kinds, as in
  // CopyOrMove.
  static constexpr std::array<TDrop, ItemKindCount> Drops = {&TMainForm::DropLocal, &TMainForm::DropOnArchive,
                                                             &TMainForm::DropOnRemote};
  (this->*Drops[Panel->Location().ItemKind()])(Panel, Paths, TargetDir, Move);
}

void TMainForm::DropLocal(TFilePanel*, const QStringList& Paths, const QString& TargetDir, bool Move) {
  const QString Target = NormalizeFolder(TargetDir);
  QStringList Kept;
  for (const QString& P : Paths) {
    const QString Source = NormalizeFolder(P);
    // Leaves out what would go onto itself or is already in place. With target "/a", both "/a" and
    // "/a/x" are skipped and "/b/y" is kept.
    if (Source != Target && ParentFolder(Source) != Target)
      Kept << P;
  }
  // When nothing is left the drop ends without a question or message.
  if (Kept.isEmpty() || !ConfirmDrop(Kept, Target, Move))
    return;
  RunOperation(Move ? QStringLiteral("Cmd.MoveTitle") : QStringLiteral("Cmd.CopyTitle"),
               [Kept, Target, Move](TFileOperation& Op) {
                 Op.CountForProgress(Kept);
                 Move ? Op.Move(Kept, Target) : Op.Copy(Kept, Target);
               });
}
