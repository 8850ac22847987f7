#pragma once
// The git side of a panel on a local folder: the states of the rows, the branch text at the right of
// the status row and the menu of branches and worktrees. Rows of other locations never carry git
// states, and their panel shows no branch text.

#include "uFileEntry.h"
#include "uGitStatusFetcher.h"
#include "uLatestRun.h"

#include <QElapsedTimer>
#include <QTimer>
#include <array>
#include <memory>

class QLabel;
class TDirWatcher;
class TFilePanel;

class TPanelGit {
public:
  // Text is the panel's branch text, which this class fills and sizes.
  TPanelGit(TFilePanel& Panel, QLabel& Text);
  ~TPanelGit();

  bool Show() const { return FShow; }
  // Turning it off clears the states and the text at once; turning it on starts a read.
  void SetShow(bool Value);
  // A status read was started and its result has not arrived yet.
  bool Pending() const { return FFetcher.Busy(); }
  // The menu was asked for and its lists have not arrived yet.
  bool MenuPending() const { return FMenuRun.Busy(); }
  // Starts a status read of the panel's folder (unless Force, at most one per 2 s), or clears the git
  // display where it is off or the panel shows no local folder.
  void Refresh(bool Force);
  // Each row's Git from the last status read; true when any changed.
  bool SetStates(QList<TFileEntry>& Rows) const;
  // The states into the list's rows, through UpdateEntries, so a quick filter stays and hidden rows get
  // their states too.
  void ApplyStates();
  // The branch and worktree menu of the repository the local files lie in.
  void ShowMenu();

private:
  bool ForFolder() const;
  void InfoArrived(std::unique_ptr<TGitInfo> Info);
  // Watches the git folder of Root (and its reflog folder), as the panel's folder is watched, so a
  // commit, checkout or add made elsewhere shows in the marks; '' stops.
  void WatchRepository(const QString& Root);
  void ShowText(const QString& Text);
  void ChooseFromMenu(const QString& Root, const TGitBranchMenu& Menu);
  void SwitchBranch(const QString& Root, const QString& Branch, const TGitRunners& Runners);

  TFilePanel& FPanel;
  QLabel& FText;
  bool FShow = true;
  std::unique_ptr<TGitInfo> FInfo; // the last status read; none while nothing was read or git is off
  QElapsedTimer FTick;             // when the last status read started
  QString FWatchedGitDir;
  std::array<std::unique_ptr<TDirWatcher>, 2> FRepoWatch; // the git folder and its logs folder
  QTimer FRepoChanged; // a burst of changes there (git writes several files) starts one read
  TLatestRun FMenuRun;
  TGitStatusFetcher FFetcher; // last: its reads stop before the rest goes
};
