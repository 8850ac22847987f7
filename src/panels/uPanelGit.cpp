/*
 * Shows the git state of the panel's folder as a branch text and a mark on each row, and offers a
 * menu of branches and worktrees. Refresh starts a status read, and its answer comes back through
 * InfoArrived, which keeps it, aims the directory watchers, marks the rows and sets the text. The
 * watchers start a timer that forces the next Refresh, which closes the loop. The menu's lists are
 * also read in the background, and a choice opens tabs or checks out a branch, after which panel
 * and status are read again.
 */
#include "uPanelGit.h"

#include "uDialogs.h"
#include "uDirWatch.h"
#include "uFileListView.h"
#include "uFilePanel.h"
#include "uLang.h"
#include "uPanelLocation.h"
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
// What git changes in its folder comes in bursts (the index, HEAD, the reflog): read once it settled.
constexpr int RepoSettleMs = 300;
constexpr int GitTextPadding = 8;
const QString BranchSymbol = QStringLiteral("\u2387 ");
const QString AheadMarker = QStringLiteral("  \u2191");
const QString BehindMarker = QStringLiteral("  \u2193");
const QString ChangedMarker = QStringLiteral("  \u00B1");
const QString WorktreeSymbol = QStringLiteral("\u25A3 ");
const QString CurrentSeparator = QStringLiteral(" \u2014 ");

// The kind of an entry of the git menu.
enum TKind { gkBranch, gkWorktree, gkAllWorktrees };

// Index counts within the list that Kind names, branches or worktrees; the entry for all worktrees
// has -1.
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
  for (const auto& [Count, Marker] : {std::pair(Info.Ahead, AheadMarker), std::pair(Info.Behind, BehindMarker),
                                      std::pair(Info.ChangedCount, ChangedMarker)})
    if (Count > 0)
      Text += Marker + QString::number(Count);
  return Text;
}

// Branches come first and in their given order, so a branch's index is also its menu row;
// ChooseFromMenu relies on this for its default. Two branches and two worktrees give 2 + 2 + 1 = 5
// entries.
QList<TGitMenuEntry> GitMenuEntries(const QStringList& Branches, const QString& Current,
                                    const QList<TGitWorktree>& Worktrees) {
  QList<TGitMenuEntry> Entries;
  for (int I = 0; I < Branches.size(); ++I) {
    QString Text = BranchSymbol + DisplayFileName(Branches[I]);
    if (Branches[I] == Current)
      Text += CurrentSeparator + Translate(QStringLiteral("Panel.GitCurrent"));
    Entries.append({Text, gkBranch, I});
  }
  // With at most one worktree there is no other to open, so the menu holds branches alone.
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

TPanelGit::TPanelGit(TFilePanel& Panel, QLabel& Text) : FPanel(Panel), FText(Text) {
  FFetcher.OnInfo = [this](TGitStatusFetcher*, std::unique_ptr<TGitInfo> Info) { InfoArrived(std::move(Info)); };
  FRepoChanged.setSingleShot(true);
  FRepoChanged.setInterval(RepoSettleMs);
  // Forced, since the interval limit could otherwise swallow the change that was just seen.
  QObject::connect(&FRepoChanged, &QTimer::timeout, [this] { Refresh(true); });
  for (std::unique_ptr<TDirWatcher>& W : FRepoWatch) {
    W = std::make_unique<TDirWatcher>();
    // Each change restarts the single-shot timer: changes at 0, 100 and 250 ms lead to one
    // refresh, at about 550 ms.
    W->OnChange = [this](TDirWatcher*) { FRepoChanged.start(); };
  }
}

TPanelGit::~TPanelGit() = default;

void TPanelGit::WatchRepository(const QString& Root) {
  const QString GitDir = Root.isEmpty() || !FPanel.AutoRefresh() ? QString() : ResolveGitDir(Root);
  // Runs with every status that arrives, so the watchers are left alone while the directory stays
  // the same.
  if (GitDir == FWatchedGitDir)
    return;
  FWatchedGitDir = GitDir;
  FRepoWatch[0]->Watch(GitDir);
  FRepoWatch[1]->Watch(GitDir.isEmpty() ? QString() : GitDir + QStringLiteral("/logs"));
}

bool TPanelGit::ForFolder() const { return FPanel.Location().Can(laFolder); }

// Switching off, or a location that is not a folder, is handled before the interval check, so old
// text and pending reads go at once.
void TPanelGit::Refresh(bool Force) {
  if (!FShow || !ForFolder()) {
    FFetcher.CancelAll();
    FInfo.reset();
    ShowText(QString());
    WatchRepository(QString());
    return;
  }
  // A call 1500 ms after the last read is dropped, not postponed. The timer is invalid until the
  // first read, which therefore always passes.
  if (!Force && FTick.isValid() && FTick.elapsed() < GitIntervalMs)
    return;
  FTick.start();
  FFetcher.Fetch(FPanel.Path());
}

void TPanelGit::InfoArrived(std::unique_ptr<TGitInfo> Info) {
  // Stored first, because ApplyStates reads the states from FInfo. Info must not be null; outside
  // a repository its Root is empty, which ends the watch and clears the text.
  FInfo = std::move(Info);
  WatchRepository(FInfo->Root);
  ApplyStates();
  ShowText(BranchText(*FInfo));
}

bool TPanelGit::SetStates(QList<TFileEntry>& Rows) const {
  // Without usable info every row gets gsNone, which wipes marks left from before.
  const TGitInfo* Info = FShow && ForFolder() ? FInfo.get() : nullptr;
  bool Changed = false;
  for (TFileEntry& E : Rows) {
    const TGitState State = Info && !E.IsParent ? Info->StateOf(FPanel.Location().ItemOf(E)) : gsNone;
    // The exchange writes the new state and returns the old one; |= does not short-circuit, so
    // rows after the first change are still written.
    Changed |= std::exchange(E.Git, State) != State;
  }
  return Changed;
}

void TPanelGit::ApplyStates() {
  TFileListView& List = *FPanel.List();
  QList<TFileEntry> Rows = List.AllEntries();
  if (!SetStates(Rows))
    return;
  const int Row = List.Row();
  // The row number counts in Entries() while Rows comes from AllEntries(), so the cursor is
  // carried over by name.
  const int Cursor = RowOf(Rows, Row >= 0 && Row < List.Entries().size() ? List.Entries()[Row].Name : QString(), -1);
  List.UpdateEntries(std::move(Rows), Cursor);
}

void TPanelGit::ShowText(const QString& Text) {
  FText.setText(Text);
  // Rounded up so that the text is not cut: a width of 41.3 gives 42 + 8 = 50. An empty text takes
  // no room at all.
  FText.setFixedWidth(Text.isEmpty() ? 0 : int(std::ceil(TextWidth(FText.font(), Text))) + GitTextPadding);
}

void TPanelGit::SetShow(bool Value) {
  if (Value == FShow)
    return;
  FShow = Value;
  if (FPanel.Path().isEmpty())
    return;
  // When hiding, this drops the info and ApplyStates then clears the marks. When showing, it only
  // starts the read, and the marks come with InfoArrived.
  Refresh(true);
  ApplyStates();
}

// The lists come from git, which may take a while or hang (a FIFO in the repository): they are read on
// a worker, and the menu shows when they arrive, unless the panel has moved on or another window
// (a job's, a question) is in front by then.
void TPanelGit::ShowMenu() {
  if (!FPanel.Location().Can(laLocalFiles)) {
    QApplication::beep();
    return;
  }
  const QString Path = FPanel.Path();
  const QString Root = FindRepoRoot(Path);
  if (Root.isEmpty()) {
    ShowMessage(TranslateFmt(QStringLiteral("Panel.GitNoRepository"), {DisplayFileName(Path)}));
    return;
  }
  if (!FindGit()) {
    ShowError(Translate(QStringLiteral("Panel.GitMissing")));
    return;
  }
  // Root and Path are copied, so the answer is checked against the folder the menu was asked for.
  // Only the paths are compared: leaving and coming back in the meantime still shows the menu.
  FMenuRun.Start([Root](const TGitCancel& Cancelled) { return ReadGitBranchMenu(Root, Cancelled); },
                 [this, Root, Path](const TGitBranchMenu& Menu) {
                   if (Path == FPanel.Path() && ForFolder() && !QApplication::activeModalWidget())
                     ChooseFromMenu(Root, Menu);
                 });
}

void TPanelGit::ChooseFromMenu(const QString& Root, const TGitBranchMenu& Menu) {
  const QList<TGitMenuEntry> Entries = GitMenuEntries(Menu.Branches, Menu.Current, Menu.Worktrees);
  QStringList Texts;
  for (const TGitMenuEntry& E : Entries)
    Texts << E.Text;
  if (Texts.isEmpty()) {
    QApplication::beep(); // no commit yet: nothing to switch to
    return;
  }
  // lastIndexOf gives -1 when the current branch is not in the list; the first entry is then the
  // default.
  const int Default = std::max(int(Menu.Branches.lastIndexOf(Menu.Current)), 0);
  const int Chosen = ChooseFromList(Translate(QStringLiteral("Panel.GitMenuTitle")), Texts, Default);
  FPanel.FocusList();
  if (Chosen < 0)
    return;
  const TGitMenuEntry& E = Entries[Chosen];
  switch (E.Kind) {
  case gkWorktree:
    FPanel.OpenInTab(Menu.Worktrees[E.Index].Path);
    return;
  case gkAllWorktrees:
    // OpenInTab switches to a tab that already shows the path instead of adding another, and the
    // last worktree ends up in front.
    for (const TGitWorktree& W : Menu.Worktrees)
      FPanel.OpenInTab(W.Path);
    return;
  case gkBranch:
    if (Menu.Branches[E.Index] != Menu.Current)
      SwitchBranch(Root, Menu.Branches[E.Index], Menu.Runners);
    return;
  }
}

// The checkout runs on a worker: a big one takes a while, and its hooks may too. The repository's own
// hooks and filter drivers run only when the user allowed them.
void TPanelGit::SwitchBranch(const QString& Root, const QString& Branch, const TGitRunners& Runners) {
  // The user is asked only when there are runners and a handler is set; without a handler the
  // answer is no. A no does not stop the checkout, it only passes Allowed as false.
  const bool Allowed =
      Runners.Any() && FPanel.OnApproveGitRunners && FPanel.OnApproveGitRunners(&FPanel, Root, Runners);
  QString Output;
  bool Switched = false;
  TFileOperation Op;
  RunWithProgress(Translate(QStringLiteral("Panel.GitSwitchTitle")), Op, [&] {
    // The :: picks the free function, which this method's own name would hide. The lambda writes
    // Switched and Output by reference, and they are read after RunWithProgress returns.
    Switched = ::SwitchBranch(Root, Branch, Output, Allowed, [&Op] { return Op.CancelRequested(); });
  });
  if (!Switched)
    ShowError(TranslateFmt(QStringLiteral("Panel.GitSwitchFailed"), {DisplayFileName(Branch), Output}));
  // Done after a failure too, since a checkout that broke off may have changed files. The status
  // read is forced because the last one may be less than two seconds old.
  FPanel.Refresh();
  Refresh(true);
}
