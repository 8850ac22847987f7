#pragma once
// The git view of a local folder: its repository, the checked-out branch, the upstream counters and a
// state per changed path, read by running the installed git. The root and the branch come from the
// repository's own files, so they are known without git too. Safe on any thread; every function that
// runs git waits for it, with a time limit and a cancel, so it belongs on a worker.

#include "uGitState.h"
#include "uPlatformRun.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct TGitWorktree {
  QString Path;   // the worktree's folder
  QString Branch; // the checked-out branch without refs/heads/; '' for a detached worktree
};

class TGitInfo {
public:
  // The state of the path FullPath, gsNone outside Root. Names are compared exactly, as the system does.
  TGitState StateOf(const QString& FullPath) const;

  QString Root;   // the repository root folder; '' when the folder is in no repository
  QString Branch; // ReadHead of Root
  int ChangedCount = 0;
  int Ahead = 0;
  int Behind = 0;
  // Keyed by GitPathKey: the path relative to Root with '/' separators, exactly as git names it.
  QHash<QString, TGitState> States;
};

// The state key of a path as git prints it (bytes, relative to the root): the path as a name of this
// program, without the trailing '/' that marks an untracked folder.
QString GitPathKey(QByteArrayView GitPath);

// The nearest folder from Dir upwards that holds a git entry (a .git folder, or the .git file of a
// linked worktree or a submodule); '' when there is none.
QString FindRepoRoot(const QString& Dir);
// The git folder of Root: where its .git file points ("gitdir: ...", relative to Root or absolute),
// else the .git entry itself.
QString ResolveGitDir(const QString& Root);
// The checked-out branch of Root: the branch name, the full name of another symbolic reference, the
// first 7 characters of the commit of a detached head; '' when HEAD cannot be read.
QString ReadHead(const QString& Root);

// git is on the search path. Looked up once per process: a git installed later is found at the next start.
bool FindGit();

// Asked every few tens of milliseconds while git runs, on the thread that runs it; true stops git
// and everything it started.
using TGitCancel = std::function<bool()>;

struct TGitRunOptions {
  // The whole run may take this long; a status of a big repository takes seconds, not minutes.
  int TimeLimitMs = 60000;
  TGitCancel Cancelled;
  // Standard output keeps at most this many bytes, more ends the run (ceOutputLimit); < 0: no limit.
  qint64 OutputLimit = -1;
  // The repository's hooks and the filter drivers of its own configuration run: a switch the user allowed.
  bool RepositoryPrograms = false;
};

// Runs git with Args in Folder without standard input, its standard error apart from its output.
// A browsed repository is outside input, so no run starts a program that its own configuration
// names: its hooks are off, and so is every filter driver that its configuration files (with the
// files they include) define, while a driver of the user's global or system configuration keeps
// working; RepositoryPrograms alone lets the hooks and those drivers run. No run uses a file-system
// monitor, a transport (so no ssh command, credential helper or password program), a pager, or the
// submodules. A run takes no optional locks (the user's own git commands are never blocked) and
// never prompts; it ends at the time limit, at the cancel, or 10 s after its output ended.
// ceNotStarted when git is missing; a repository configuration that git cannot read ends the run as
// that read ended.
TCaptureResult RunGit(const QString& Folder, const QStringList& Args, const TGitRunOptions& Options = {});

// The repository, branch, counters and states of Dir; synchronous (the status fetcher's threads call it).
// A submodule counts as changed when its checked-out commit is, not for changes inside it: those would
// be read by git in the submodule, under that repository's own configuration.
TGitInfo ReadGitInfo(const QString& Dir, const TGitCancel& Cancelled = {});
// The local branches of Root in git's order; empty when git is missing or fails.
QStringList ListBranches(const QString& Root, const TGitCancel& Cancelled = {});
// The worktrees of Root's repository, the main one first; empty when git is missing or fails.
QList<TGitWorktree> ListWorktrees(const QString& Root, const TGitCancel& Cancelled = {});

// What a branch switch in a repository would start of the repository's own.
struct TGitRunners {
  QString Repository;  // the git folder that the repository's worktrees share
  QStringList Hooks;   // the hooks (executable files of a name git runs) of its hooks folder
  // "filter.<driver>.<clean|smudge|process> = <command>" of its own configuration, each on one line
  QStringList Filters;
  // The SHA-256 (hex) of the hooks' names and contents and of the filter settings: a changed hook or
  // setting gives another digest. '' when there are none.
  QByteArray Digest;
  bool Any() const { return !Hooks.isEmpty() || !Filters.isEmpty(); }
};
// The hooks and filter drivers of Root's repository, read without starting any of them; what cannot
// be read is left out.
TGitRunners ReadGitRunners(const QString& Root, const TGitCancel& Cancelled = {});

// What the branch and worktree menu of Root offers, and what a switch there would run.
struct TGitBranchMenu {
  QString Current; // ReadHead of Root
  QStringList Branches;
  QList<TGitWorktree> Worktrees;
  TGitRunners Runners;
};
TGitBranchMenu ReadGitBranchMenu(const QString& Root, const TGitCancel& Cancelled = {});

// Checks out the local branch Name in Root, with the repository's hooks and filter drivers only when
// RepositoryPrograms. Output is git's trimmed output after a success and what explains the failure
// otherwise (git's error output). A name that starts with a dash is still a branch name, never an
// option.
bool SwitchBranch(const QString& Root, const QString& Name, QString& Output, bool RepositoryPrograms = false,
                  const TGitCancel& Cancelled = {});

struct TGitDiff {
  QString Text;           // the unified diff
  bool Truncated = false; // git wrote more than the limit: Text holds its first whole lines
};
// The unified diff of the file FileName against the last commit (in a repository without commits,
// against the index), at most Limit bytes of it (< 0: all); false when git is missing, the file is in
// no repository, nothing changed or git failed or was stopped.
bool GitDiffOfFile(const QString& FileName, TGitDiff& Diff, qint64 Limit = -1, const TGitCancel& Cancelled = {});
