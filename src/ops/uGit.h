#pragma once
// The git view of a local folder: its repository, the checked-out branch, the upstream counters and a
// state per changed path, read by running the installed git. The root and the branch come from the
// repository's own files, so they are known without git too. Safe on any thread.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Git state of a listed row; gsNone outside git working trees.
enum TGitState { gsNone, gsChanged, gsNew, gsConflict, gsDirty };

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
// Runs git with Args in Folder, without standard input, output and error output together in Output.
// Every run has the repository's file-system monitor switched off (a browsed repository's own config
// must not start programs), takes no optional locks (the user's own git commands are never blocked)
// and never prompts. A git still running 10 s after its output ended is killed. The exit code; -1
// when git is missing, cannot be started or was killed.
int RunGit(const QString& Folder, const QStringList& Args, QByteArray& Output);

// The repository, branch, counters and states of Dir; synchronous (the status fetcher's threads call it).
TGitInfo ReadGitInfo(const QString& Dir);
// The local branches of Root in git's order; empty when git is missing or fails.
QStringList ListBranches(const QString& Root);
// The worktrees of Root's repository, the main one first; empty when git is missing or fails.
QList<TGitWorktree> ListWorktrees(const QString& Root);
// Checks out the local branch Name in Root; Output is git's trimmed output either way. A name that
// starts with a dash is still a branch name, never an option.
bool SwitchBranch(const QString& Root, const QString& Name, QString& Output);
// The unified diff of the file FileName against the last commit (in a repository without commits,
// against the index); false when git is missing, the file is in no repository or nothing changed.
bool GitDiffOfFile(const QString& FileName, QString& Output);
