// The git side of a panel: the states of the rows, the branch text at the right of the status row and
// the menu of branches and worktrees.
#include "uFilePanel.h"

#include "uDialogs.h"
#include "uFileListView.h"
#include "uLang.h"
#include "uPlatformNames.h"
#include "uProgressForm.h"
#include "uThemeStyle.h"

#include <QApplication>
#include <QLabel>
#include <cmath>
#include <utility>

namespace {

// Automatic refreshes start at most one status read in this time; navigation always starts one.
constexpr qint64 GitIntervalMs = 2000;
constexpr int GitTextPadding = 8;
const QString BranchSymbol = QStringLiteral("\u2387 ");
const QString AheadMarker = QStringLiteral("  \u2191");
const QString BehindMarker = QStringLiteral("  \u2193");
const QString ChangedMarker = QStringLiteral("  \u00B1");
const QString WorktreeSymbol = QStringLiteral("\u25A3 ");
const QString CurrentSeparator = QStringLiteral(" \u2014 ");

// The kind of an entry of the git menu.
enum TKind { gkBranch, gkWorktree, gkAllWorktrees };

// Index counts within the list that Kind picks: the branches for gkBranch, the worktrees for
// gkWorktree. It is -1 for gkAllWorktrees, which stands for no single item.
struct TGitMenuEntry {
  QString Text;
  TKind Kind;
  int Index;
};

// "⎇ main  ↑2  ↓1  ±3": the branch, then the counters that are not zero; '' outside a repository.
QString BranchText(const TGitInfo& Info) {
  if (Info.Root.isEmpty())
    return {};
  QString Text = BranchSymbol + DisplayFileName(Info.Branch);
  // Ahead 2, Behind 0 and ChangedCount 3 on main give "⎇ main  ↑2  ±3".
  for (const auto& [Count, Marker] : {std::pair(Info.Ahead, AheadMarker), std::pair(Info.Behind, BehindMarker),
                                      std::pair(Info.ChangedCount, ChangedMarker)})
    if (Count > 0)
      Text += Marker + QString::number(Count);
  return Text;
}

// The branches come first and in their own order, so a branch has the same number in the menu as
// in Branches; ShowGitMenu relies on this for its default row. Two branches and two worktrees make
// five rows: branches at 0 and 1, worktrees at 2 and 3, the entry for all of them at 4.
QList<TGitMenuEntry> GitMenuEntries(const QStringList& Branches, const QString& Current,
                                    const QList<TGitWorktree>& Worktrees) {
  QList<TGitMenuEntry> Entries;
  for (int I = 0; I < Branches.size(); ++I) {
    QString Text = BranchSymbol + DisplayFileName(Branches[I]);
    if (Branches[I] == Current)
      Text += CurrentSeparator + Translate(QStringLiteral("Panel.GitCurrent"));
    Entries.append({Text, gkBranch, I});
  }
  // A single worktree gets no entries of its own, nor the one that opens all.
  if (Worktrees.size() <= 1)
    return Entries;
  for (int I = 0; I < Worktrees.size(); ++I) {
    const TGitWorktree& W = Worktrees[I];
    const QString Branch =
        W.Branch.isEmpty() ? Translate(QStringLiteral("Panel.GitDetached")) : DisplayFileName(W.Branch);
    Entries.append(
        {WorktreeSymbol + TranslateFmt(QStringLiteral("Panel.GitWorktree"), {Branch, DisplayFileName(W.Path)}),
         gkWorktree, I});
  }
  Entries.append({WorktreeSymbol + Translate(QStringLiteral("Panel.GitOpenAll")), gkAllWorktrees, -1});
  return Entries;
}

} // namespace

// FRemoteRows is tested besides IsRemote because CloseRemote drops the session but leaves that
// flag set: the rows on screen may still be the server's.
bool TFilePanel::ShowsLocalFolder() const { return !IsRemote() && !FRemoteRows && !IsArchive() && !FInResults; }

void TFilePanel::RefreshGit(bool Force) {
  if (!FShowGit || !ShowsLocalFolder()) {
    FGitFetcher->CancelAll();
    // Without the info SetGitStates gives gsNone to the next rows, so states of the folder left
    // behind can't reach them.
    FGitInfo.reset();
    ShowGitText(QString());
    return;
  }
  // A call that comes 1500 ms after the last read started is dropped, not queued, and does not
  // restart the clock. Forced reads start the clock too.
  if (!Force && FGitTick.isValid() && FGitTick.elapsed() < GitIntervalMs)
    return;
  FGitTick.start();
  FGitFetcher->Fetch(FPath);
}

void TFilePanel::GitInfoArrived(std::unique_ptr<TGitInfo> Info) {
  // Stored first, since ApplyGitStates reads FGitInfo through SetGitStates. Info must not be null:
  // it is dereferenced below.
  FGitInfo = std::move(Info);
  ApplyGitStates();
  ShowGitText(BranchText(*FGitInfo));
}

// Serves new rows in ReceiveRows as well as the rows already listed in ApplyGitStates. With no
// info to go by every row gets gsNone, which also wipes older states. The result tells whether any
// row changed.
bool TFilePanel::SetGitStates(QList<TFileEntry>& Rows) const {
  const TGitInfo* Info = FShowGit && ShowsLocalFolder() ? FGitInfo.get() : nullptr;
  bool Changed = false;
  for (TFileEntry& E : Rows) {
    const TGitState State = Info && !E.IsParent ? Info->StateOf(RowPath(E.Name)) : gsNone;
    // The exchange stores the new state and yields the old one for the comparison; |= does not
    // short-circuit, so rows after the first change are still written.
    Changed |= std::exchange(E.Git, State) != State;
  }
  return Changed;
}

// Through UpdateEntries, so a quick filter stays and hidden rows get their states too.
void TFilePanel::ApplyGitStates() {
  QList<TFileEntry> Rows = FList->AllEntries();
  if (!SetGitStates(Rows))
    return;
  // Looked up by name: the list's row number counts the filtered rows, while Rows holds the hidden
  // ones too.
  const int Cursor = RowOf(Rows, CursorRowName(), -1);
  FList->UpdateEntries(std::move(Rows), Cursor);
}

void TFilePanel::ShowGitText(const QString& Text) {
  FGitText->setText(Text);
  // Rounded up so that a fraction of a pixel cuts nothing off: a width of 41.2 gives 42 + 8 = 50.
  // An empty text takes no room at all.
  FGitText->setFixedWidth(
      Text.isEmpty() ? 0 : int(std::ceil(TextWidth(FGitText->font(), Text))) + GitTextPadding);
}

void TFilePanel::SetShowGit(bool Value) {
  if (Value == FShowGit)
    return;
  FShowGit = Value;
  // No folder is open yet; the new setting is kept for the first one.
  if (FPath.isEmpty())
    return;
  RefreshGit(true);
  // When switched off, RefreshGit has just dropped the info, and this clears the states from the
  // rows. When switched on, they come with GitInfoArrived.
  ApplyGitStates();
}

// The lists come from git, which may take a while or hang (a FIFO in the repository): they are read on
// a worker, and the menu shows when they arrive, unless the panel has moved on or another window
// (a job's, a question) is in front by then.
void TFilePanel::ShowGitMenu() {
  if (IsRemote() || IsArchive()) {
    QApplication::beep();
    return;
  }
  const QString Root = FindRepoRoot(FPath);
  if (Root.isEmpty()) {
    ShowMessage(TranslateFmt(QStringLiteral("Panel.GitNoRepository"), {DisplayFileName(FPath)}));
    return;
  }
  if (!FindGit()) {
    ShowError(Translate(QStringLiteral("Panel.GitMissing")));
    return;
  }
  FGitMenuRun.Start([Root](const TGitCancel& Cancelled) { return ReadGitBranchMenu(Root, Cancelled); },
                    [this, Root, Path = FPath](const TGitBranchMenu& Menu) {
                      if (Path == FPath && ShowsLocalFolder() && !QApplication::activeModalWidget())
                        ChooseFromGitMenu(Root, Menu);
                    });
}

void TFilePanel::ChooseFromGitMenu(const QString& Root, const TGitBranchMenu& Menu) {
  const QList<TGitMenuEntry> Entries = GitMenuEntries(Menu.Branches, Menu.Current, Menu.Worktrees);
  QStringList Texts;
  for (const TGitMenuEntry& E : Entries)
    Texts << E.Text;
  if (Texts.isEmpty()) {
    QApplication::beep(); // no commit yet: nothing to switch to
    return;
  }
  const int Default = std::max(int(Menu.Branches.lastIndexOf(Menu.Current)), 0);
  const int Chosen = ChooseFromList(Translate(QStringLiteral("Panel.GitMenuTitle")), Texts, Default);
  FocusList();
  if (Chosen < 0)
    return;
  const TGitMenuEntry& E = Entries[Chosen];
  switch (E.Kind) {
  case gkWorktree:
    OpenInTab(Menu.Worktrees[E.Index].Path);
    return;
  case gkAllWorktrees:
    for (const TGitWorktree& W : Menu.Worktrees)
      OpenInTab(W.Path);
    return;
  case gkBranch:
    if (Menu.Branches[E.Index] != Menu.Current)
      SwitchGitBranch(Root, Menu.Branches[E.Index], Menu.Runners);
    return;
  }
}

// The checkout runs on a worker: a big one takes a while, and its hooks may too. The repository's own
// hooks and filter drivers run only when the user allowed them.
void TFilePanel::SwitchGitBranch(const QString& Root, const QString& Branch, const TGitRunners& Runners) {
  const bool Allowed = Runners.Any() && OnApproveGitRunners && OnApproveGitRunners(this, Root, Runners);
  QString Output;
  bool Switched = false;
  TFileOperation Op;
  RunWithProgress(Translate(QStringLiteral("Panel.GitSwitchTitle")), Op, [&] {
    Switched = SwitchBranch(Root, Branch, Output, Allowed, [&Op] { return Op.CancelRequested(); });
  });
  if (!Switched)
    ShowError(TranslateFmt(QStringLiteral("Panel.GitSwitchFailed"), {DisplayFileName(Branch), Output}));
  Refresh();
  RefreshGit(true);
}
