#include "uGit.h"

#include "uLang.h"
#include "uPlatformEntries.h"
#include "uPlatformError.h"
#include "uPlatformFolders.h"
#include "uPlatformListing.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uPlatformProcess.h"
#include "uRegularFile.h"

#include <QCryptographicHash>
#include <QMap>
#include <algorithm>
#include <utility>

namespace {

const QString GitEntry = QStringLiteral(".git");
// HEAD and a .git file hold one line; anything bigger is no git file.
constexpr qint64 MaxGitFile = 4096;
// A git still running this long after its output ended hangs on something.
constexpr int GitExitWaitMs = 10000;
// A checkout of a big tree, with the hooks and filters the user allowed, may take minutes.
constexpr int GitSwitchLimitMs = 10 * 60 * 1000;
// A hook's digest covers this much of it, and its size.
constexpr qint64 MaxHookDigestBytes = 1024 * 1024;
// A filter command is shown up to this many characters.
constexpr qsizetype MaxShownSetting = 300;
// Every hook git runs (githooks(5)), in name order.
const QStringList HookNames{
    QStringLiteral("applypatch-msg"), QStringLiteral("commit-msg"), QStringLiteral("fsmonitor-watchman"),
    QStringLiteral("p4-changelist"), QStringLiteral("p4-post-changelist"), QStringLiteral("p4-pre-submit"),
    QStringLiteral("p4-prepare-changelist"), QStringLiteral("post-applypatch"), QStringLiteral("post-checkout"),
    QStringLiteral("post-commit"), QStringLiteral("post-index-change"), QStringLiteral("post-merge"),
    QStringLiteral("post-receive"), QStringLiteral("post-rewrite"), QStringLiteral("post-update"),
    QStringLiteral("pre-applypatch"), QStringLiteral("pre-auto-gc"), QStringLiteral("pre-commit"),
    QStringLiteral("pre-merge-commit"), QStringLiteral("pre-push"), QStringLiteral("pre-rebase"),
    QStringLiteral("pre-receive"), QStringLiteral("prepare-commit-msg"), QStringLiteral("proc-receive"),
    QStringLiteral("push-to-checkout"), QStringLiteral("reference-transaction"), QStringLiteral("sendemail-validate"),
    QStringLiteral("update")};
constexpr int ShortHashLength = 7;

const QString& GitPath() {
  static const QString Path = FindOnSearchPath(QStringLiteral("git"));
  return Path;
}

// Variables that tell git which repository to use (the list of `git rev-parse --local-env-vars`). One
// inherited from a git hook that started us would make every folder show that repository.
const QStringList RepositoryVariables{
    QStringLiteral("GIT_ALTERNATE_OBJECT_DIRECTORIES"), QStringLiteral("GIT_CONFIG"),
    QStringLiteral("GIT_CONFIG_PARAMETERS"), QStringLiteral("GIT_CONFIG_COUNT"),
    QStringLiteral("GIT_OBJECT_DIRECTORY"), QStringLiteral("GIT_DIR"), QStringLiteral("GIT_WORK_TREE"),
    QStringLiteral("GIT_IMPLICIT_WORK_TREE"), QStringLiteral("GIT_GRAFT_FILE"), QStringLiteral("GIT_INDEX_FILE"),
    QStringLiteral("GIT_NO_REPLACE_OBJECTS"), QStringLiteral("GIT_REPLACE_REF_BASE"), QStringLiteral("GIT_PREFIX"),
    QStringLiteral("GIT_SHALLOW_FILE"), QStringLiteral("GIT_COMMON_DIR")};

// A setting a run gives git on top of its configuration files, which it takes over theirs. Handed
// over as GIT_CONFIG_KEY_<n> and GIT_CONFIG_VALUE_<n>, so a key that holds "=" stays one key.
using TConfigSetting = std::pair<QByteArray, QByteArray>;

// The settings of every run; an empty value switches a program off. No file-system monitor, and no
// password program or credential helper should anything ask for a password.
const QList<TConfigSetting> SafeSettings{
    {"core.fsmonitor", "false"}, {"core.askPass", ""}, {"credential.helper", ""}, {"submodule.recurse", "false"}};
// /dev/null is no folder, so no hook is found in it.
const TConfigSetting NoHooks{"core.hooksPath", "/dev/null"};

// Ours without the repository variables and without what a run sets itself: its settings, no
// optional locks (a background git never locks the index), no prompts, and no transport at all,
// which keeps a repository's ssh command and the rest from being started by a lazy fetch.
QStringList GitEnvironment(const QList<TConfigSetting>& Settings) {
  QStringList Own{QStringLiteral("GIT_OPTIONAL_LOCKS=0"), QStringLiteral("GIT_TERMINAL_PROMPT=0"),
                  QStringLiteral("GIT_ALLOW_PROTOCOL="), QStringLiteral("GIT_CONFIG_COUNT=%1").arg(Settings.size())};
  for (qsizetype I = 0; I < Settings.size(); ++I) {
    const QByteArray N = QByteArray::number(I);
    Own << DecodeFileName("GIT_CONFIG_KEY_" + N + '=' + Settings[I].first)
        << DecodeFileName("GIT_CONFIG_VALUE_" + N + '=' + Settings[I].second);
  }
  QStringList Env;
  for (const QString& Entry : CurrentEnvironment()) {
    const QString Name = Entry.section(u'=', 0, 0);
    const bool Set =
        Name.startsWith(QLatin1String("GIT_CONFIG_KEY_")) || Name.startsWith(QLatin1String("GIT_CONFIG_VALUE_")) ||
        std::any_of(Own.cbegin(), Own.cend(), [&Name](const QString& O) { return O.startsWith(Name + u'='); });
    if (!RepositoryVariables.contains(Name) && !Set)
      Env << Entry;
  }
  return Env + Own;
}

bool Succeeded(const TCaptureResult& R) { return R.End == ceExited && R.ExitCode == 0; }

TCaptureResult RunGitProgram(const QString& Folder, const QStringList& Args, const TGitRunOptions& Options,
                             const QList<TConfigSetting>& Settings = {}) {
  TCaptureOptions Capture;
  Capture.Folder = Folder;
  Capture.Environment = GitEnvironment(SafeSettings + Settings);
  Capture.TimeLimitMs = Options.TimeLimitMs;
  Capture.ExitWaitMs = GitExitWaitMs;
  Capture.Cancelled = Options.Cancelled;
  Capture.SeparateErrors = true;
  Capture.OutputLimit = Options.OutputLimit;
  return RunCaptured(QStringList{GitPath(), QStringLiteral("--no-pager")} + Args, Capture);
}

// One "filter.<driver>.<key>" setting as git reads it, with the scope of the file it is in (a file
// that another includes has that one's scope).
struct TFilterSetting {
  QByteArray Scope;
  QByteArray Key;
  QByteArray Value;
  bool OfRepository() const { return Scope == "local" || Scope == "worktree"; }
};

// Every filter setting of the configuration files git reads in Folder, in git's order: the last one
// of a key counts. Reading them starts nothing. False when git cannot read them; Failure tells how.
bool ReadFilterSettings(const QString& Folder, const TGitRunOptions& Options, QList<TFilterSetting>& Settings,
                        TCaptureResult& Failure) {
  TCaptureResult R = RunGitProgram(
      Folder, {QStringLiteral("config"), QStringLiteral("--show-scope"), QStringLiteral("-z"),
               QStringLiteral("--get-regexp"), QStringLiteral("^filter\\.")},
      Options);
  // Exit code 1: there is no such setting.
  if (R.End != ceExited || (R.ExitCode != 0 && R.ExitCode != 1)) {
    Failure = std::move(R);
    return false;
  }
  // "scope\0key\nvalue\0" (a key without a value: "scope\0key\0").
  const QList<QByteArray> Fields = R.Output.split('\0');
  for (qsizetype I = 0; I + 1 < Fields.size(); I += 2) {
    const QByteArray& Entry = Fields[I + 1];
    const qsizetype Break = Entry.indexOf('\n');
    Settings.append(
        {Fields[I], Break < 0 ? Entry : Entry.left(Break), Break < 0 ? QByteArray() : Entry.mid(Break + 1)});
  }
  return true;
}

// The last setting of each key that the repository's own files gave.
QList<TFilterSetting> RepositoryFilterSettings(const QList<TFilterSetting>& Settings) {
  QMap<QByteArray, TFilterSetting> Last;
  for (const TFilterSetting& S : Settings)
    Last.insert(S.Key, S);
  QList<TFilterSetting> Own;
  for (const TFilterSetting& S : std::as_const(Last))
    if (S.OfRepository())
      Own << S;
  return Own;
}

// Settings that take the last word from the repository's own files for each filter setting: the
// user's own (global or system) value where there is one, else an empty one, which switches a command
// off and reads as false for "required" (a required driver without its command fails every read).
QList<TConfigSetting> FilterOverrides(const QList<TFilterSetting>& Settings) {
  QMap<QByteArray, QByteArray> UserValues;
  for (const TFilterSetting& S : Settings)
    if (!S.OfRepository())
      UserValues.insert(S.Key, S.Value);
  QList<TConfigSetting> Overrides;
  for (const TFilterSetting& S : RepositoryFilterSettings(Settings))
    Overrides.append({S.Key, UserValues.value(S.Key)});
  return Overrides;
}

// FullPath relative to Root; '' when it does not lie below Root.
QString RelativeToRoot(const QString& Root, const QString& FullPath) {
  const QString Prefix = Root.endsWith(u'/') ? Root : Root + u'/';
  return FullPath.startsWith(Prefix) ? FullPath.mid(Prefix.size()) : QString();
}

bool ReadGitFile(const QString& Path, QByteArray& Line) {
  if (!ReadRegularFile(Path, MaxGitFile, Line))
    return false;
  Line = Line.trimmed();
  return true;
}

// The decimal number right after Label in Text; 0 when there is none.
int CountAfter(QByteArrayView Text, QByteArrayView Label) {
  const qsizetype At = Text.indexOf(Label);
  if (At < 0)
    return 0;
  int Count = 0;
  for (qsizetype I = At + Label.size(); I < Text.size() && Text[I] >= '0' && Text[I] <= '9' && Count < 100000000; ++I)
    Count = Count * 10 + (Text[I] - '0');
  return Count;
}

// "## main...origin/main [ahead 1, behind 2]": a reference name never holds '['.
void ReadBranchHeader(QByteArrayView Header, TGitInfo& Info) {
  const qsizetype Open = Header.lastIndexOf('[');
  if (Open < 0)
    return;
  Info.Ahead = CountAfter(Header.sliced(Open), "ahead ");
  Info.Behind = CountAfter(Header.sliced(Open), "behind ");
}

TGitState StateOfCodes(char X, char Y) {
  if (X == 'U' || Y == 'U' || (X == 'A' && Y == 'A') || (X == 'D' && Y == 'D'))
    return gsConflict;
  if (X == '?')
    return gsUntracked;
  return X == 'A' ? gsNew : gsChanged;
}

// The path's own state replaces an earlier one; its folders up to the root become dirty unless they
// have a state already.
void AddState(TGitInfo& Info, const QString& Key, TGitState State) {
  ++Info.ChangedCount;
  Info.States.insert(Key, State);
  for (qsizetype Cut = Key.lastIndexOf(u'/'); Cut > 0; Cut = Key.lastIndexOf(u'/', Cut - 1)) {
    const QString Folder = Key.left(Cut);
    if (!Info.States.contains(Folder))
      Info.States.insert(Folder, gsDirty);
  }
}

// "status --porcelain=v1 -b -z": the branch header, then "XY path" fields; a rename or copy is
// followed by a field with the path it came from.
void ReadStatus(const QByteArray& Output, TGitInfo& Info) {
  const QList<QByteArray> Fields = Output.split('\0');
  for (qsizetype I = 0; I < Fields.size(); ++I) {
    const QByteArray& Field = Fields[I];
    if (I == 0 && Field.startsWith("## ")) {
      ReadBranchHeader(Field, Info);
      continue;
    }
    if (Field.size() < 4 || Field[2] != ' ')
      continue;
    const char X = Field[0];
    const char Y = Field[1];
    if (X == 'R' || X == 'C' || Y == 'R' || Y == 'C')
      ++I;
    AddState(Info, GitPathKey(QByteArrayView(Field).sliced(3)), StateOfCodes(X, Y));
  }
}

// The path a git file names (the line's bytes after Prefix), relative to Base unless absolute.
QString PathNamed(const QByteArray& Line, qsizetype Prefix, const QString& Base) {
  const QString Dir = DecodeFileName(Line.mid(Prefix).trimmed());
  return CleanPath(Dir.startsWith(u'/') ? Dir : JoinPath(Base, Dir));
}

// The git folder that a linked worktree shares with the main one: its own git folder's "commondir"
// names it.
QString ResolveCommonDir(const QString& GitDir) {
  QByteArray Line;
  return ReadGitFile(JoinPath(GitDir, QStringLiteral("commondir")), Line) && !Line.isEmpty()
             ? PathNamed(Line, 0, GitDir)
             : GitDir;
}

// The hooks folder git uses in Root (core.hooksPath or the git folder's hooks); '' when git cannot tell.
QString HooksFolder(const QString& Root, const TGitCancel& Cancelled) {
  // With the repository's own hooks setting: the folder it names is the question.
  const TCaptureResult R =
      RunGit(Root, {QStringLiteral("rev-parse"), QStringLiteral("--git-path"), QStringLiteral("hooks")},
             {.Cancelled = Cancelled, .RepositoryPrograms = true});
  if (!Succeeded(R) || !R.Output.endsWith('\n'))
    return {};
  return PathNamed(R.Output.chopped(1), 0, Root);
}

// The hooks of Folder in name order, each hashed with its size and first bytes into Digest. Only
// the names git runs count: the hooks folder may be any folder (core.hooksPath), and nothing else in
// it ever runs as a hook.
QStringList ReadHooks(const QString& Folder, QCryptographicHash& Digest) {
  QStringList Names;
  for (const QString& Name : HookNames) {
    const QString Path = JoinPath(Folder, Name);
    TFolderItem Item;
    QByteArray Start;
    if (!IsExecutableFile(Path) || !ReadItemInfo(Path, Item) || !ReadFileSlice(Path, false, MaxHookDigestBytes, Start))
      continue;
    Digest.addData(EncodeFileName(Name) + '\0' + QByteArray::number(Item.Size) + '\0' + Start + '\0');
    Names << Name;
  }
  return Names;
}

bool IsDriverCommand(const QByteArray& Key) {
  return Key.endsWith(".clean") || Key.endsWith(".smudge") || Key.endsWith(".process");
}

// "key = command" on one line and of a size that a question can show: line breaks in the value
// must not make it look like more, or other, text.
QString ShownSetting(const TFilterSetting& S) {
  const QString Text = QString::fromUtf8(S.Key + " = " + S.Value).simplified();
  return Text.size() > MaxShownSetting ? Text.left(MaxShownSetting) + QStringLiteral("\u2026") : Text;
}

// What a run that ended says: git's error output after a failure, its output after a success.
QString RunMessage(const TCaptureResult& R) {
  switch (R.End) {
  case ceExited:
    return QString::fromUtf8((R.ExitCode == 0 || R.Errors.trimmed().isEmpty() ? R.Output : R.Errors).trimmed());
  case ceNotStarted:
    return SystemErrorText(R.StartError);
  default:
    return Translate(QStringLiteral("Panel.GitStopped"));
  }
}

} // namespace

TGitState TGitInfo::StateOf(const QString& FullPath) const {
  if (Root.isEmpty())
    return gsNone;
  const QString Rest = RelativeToRoot(Root, FullPath);
  return Rest.isEmpty() ? gsNone : States.value(Rest, gsNone);
}

QString GitPathKey(QByteArrayView GitPath) {
  return DecodeFileName(GitPath.endsWith('/') ? GitPath.chopped(1) : GitPath);
}

QString FindRepoRoot(const QString& Dir) {
  for (QString Folder = NormalizeFolder(Dir); !Folder.isEmpty(); Folder = ParentFolder(Folder)) {
    const QString Entry = JoinPath(Folder, GitEntry);
    if (IsFolder(Entry) || IsFile(Entry))
      return Folder;
  }
  return {};
}

QString ResolveGitDir(const QString& Root) {
  const QString Entry = JoinPath(Root, GitEntry);
  QByteArray Line;
  if (!IsFile(Entry) || !ReadGitFile(Entry, Line) || !Line.startsWith("gitdir:"))
    return Entry;
  return PathNamed(Line, 7, Root);
}

QString ReadHead(const QString& Root) {
  QByteArray Head;
  if (!ReadGitFile(JoinPath(ResolveGitDir(Root), QStringLiteral("HEAD")), Head))
    return {};
  if (!Head.startsWith("ref:"))
    return DecodeFileName(Head.left(ShortHashLength));
  const QByteArray Ref = Head.mid(4).trimmed();
  return DecodeFileName(Ref.startsWith("refs/heads/") ? Ref.mid(11) : Ref);
}

bool FindGit() { return !GitPath().isEmpty(); }

TCaptureResult RunGit(const QString& Folder, const QStringList& Args, const TGitRunOptions& Options) {
  if (!FindGit())
    return {};
  if (Options.RepositoryPrograms)
    return RunGitProgram(Folder, Args, Options);
  QList<TFilterSetting> Settings;
  TCaptureResult Failure;
  if (!ReadFilterSettings(Folder, Options, Settings, Failure))
    return Failure;
  return RunGitProgram(Folder, Args, Options, QList<TConfigSetting>{NoHooks} + FilterOverrides(Settings));
}

TGitInfo ReadGitInfo(const QString& Dir, const TGitCancel& Cancelled) {
  TGitInfo Info;
  Info.Root = FindRepoRoot(Dir);
  if (Info.Root.isEmpty())
    return Info;
  Info.Branch = ReadHead(Info.Root);
  const TCaptureResult R = RunGit(Info.Root,
                                  {QStringLiteral("status"), QStringLiteral("--porcelain=v1"), QStringLiteral("-b"),
                                   QStringLiteral("-z"), QStringLiteral("--ignore-submodules=dirty")},
                                  {.Cancelled = Cancelled});
  if (Succeeded(R))
    ReadStatus(R.Output, Info);
  return Info;
}

QStringList ListBranches(const QString& Root, const TGitCancel& Cancelled) {
  const TCaptureResult R = RunGit(Root,
                                  {QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname:lstrip=2)"),
                                   QStringLiteral("refs/heads/")},
                                  {.Cancelled = Cancelled});
  if (!Succeeded(R))
    return {};
  QStringList Branches;
  for (const QByteArray& Line : R.Output.split('\n'))
    if (!Line.trimmed().isEmpty())
      Branches << DecodeFileName(Line.trimmed());
  return Branches;
}

// "worktree list --porcelain -z": fields "worktree <path>", "HEAD <hash>", "branch <ref>", "detached",
// ...; an empty field ends a worktree.
QList<TGitWorktree> ListWorktrees(const QString& Root, const TGitCancel& Cancelled) {
  const TCaptureResult R = RunGit(
      Root, {QStringLiteral("worktree"), QStringLiteral("list"), QStringLiteral("--porcelain"), QStringLiteral("-z")},
      {.Cancelled = Cancelled});
  if (!Succeeded(R))
    return {};
  QList<TGitWorktree> Worktrees;
  TGitWorktree Current;
  for (const QByteArray& Field : R.Output.split('\0')) {
    if (Field.startsWith("worktree "))
      Current.Path = DecodeFileName(Field.mid(9));
    else if (Field.startsWith("branch refs/heads/"))
      Current.Branch = DecodeFileName(Field.mid(18));
    else if (Field.isEmpty() && !Current.Path.isEmpty())
      Worktrees << std::exchange(Current, TGitWorktree());
  }
  return Worktrees;
}

TGitRunners ReadGitRunners(const QString& Root, const TGitCancel& Cancelled) {
  TGitRunners Runners;
  Runners.Repository = ResolveCommonDir(ResolveGitDir(Root));
  QCryptographicHash Digest(QCryptographicHash::Sha256);
  const QString Hooks = HooksFolder(Root, Cancelled);
  if (!Hooks.isEmpty())
    Runners.Hooks = ReadHooks(Hooks, Digest);
  QList<TFilterSetting> Settings;
  TCaptureResult Failure;
  if (ReadFilterSettings(Root, {.Cancelled = Cancelled}, Settings, Failure))
    for (const TFilterSetting& S : RepositoryFilterSettings(Settings)) {
      Digest.addData(S.Key + '\0' + S.Value + '\0');
      if (IsDriverCommand(S.Key) && !S.Value.isEmpty())
        Runners.Filters << ShownSetting(S);
    }
  if (Runners.Any())
    Runners.Digest = Digest.result().toHex();
  return Runners;
}

TGitBranchMenu ReadGitBranchMenu(const QString& Root, const TGitCancel& Cancelled) {
  return {ReadHead(Root), ListBranches(Root, Cancelled), ListWorktrees(Root, Cancelled),
          ReadGitRunners(Root, Cancelled)};
}

bool SwitchBranch(const QString& Root, const QString& Name, QString& Output, bool RepositoryPrograms,
                  const TGitCancel& Cancelled) {
  const TCaptureResult R =
      RunGit(Root, {QStringLiteral("switch"), QStringLiteral("--end-of-options"), Name},
             {.TimeLimitMs = GitSwitchLimitMs, .Cancelled = Cancelled, .RepositoryPrograms = RepositoryPrograms});
  Output = RunMessage(R);
  return Succeeded(R);
}

bool GitDiffOfFile(const QString& FileName, TGitDiff& Diff, qint64 Limit, const TGitCancel& Cancelled) {
  Diff = {};
  const QString Root = FindRepoRoot(ParentFolder(FileName));
  const QString Rel = Root.isEmpty() ? QString() : RelativeToRoot(Root, FileName);
  if (Rel.isEmpty() || !FindGit())
    return false;
  // The name is a path, never a pattern: "*" or ":(top)" in it mean just those characters.
  const QStringList Args{QStringLiteral("--literal-pathspecs"), QStringLiteral("diff"), QStringLiteral("--no-ext-diff"),
                         QStringLiteral("--no-textconv"), QStringLiteral("--no-color")};
  const QStringList File{QStringLiteral("--"), Rel};
  const TGitRunOptions Options{.Cancelled = Cancelled, .OutputLimit = Limit};
  TCaptureResult R = RunGit(Root, Args + QStringList{QStringLiteral("HEAD")} + File, Options);
  // Without a commit yet there is no HEAD to compare with: then the changes against the index.
  if (R.End == ceExited && R.ExitCode != 0)
    R = RunGit(Root, Args + File, Options);
  Diff.Truncated = R.End == ceOutputLimit;
  if (!Succeeded(R) && !Diff.Truncated)
    return false;
  if (Diff.Truncated && R.Output.contains('\n'))
    R.Output.truncate(R.Output.lastIndexOf('\n') + 1);
  Diff.Text = QString::fromUtf8(R.Output);
  return !Diff.Text.trimmed().isEmpty();
}
