#include "uGit.h"

#include "uPlatform.h"
#include "uPlatformIo.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"

#include <utility>

namespace {

const QString GitEntry = QStringLiteral(".git");
// HEAD and a .git file hold one line; anything bigger is no git file.
constexpr qint64 MaxGitFile = 4096;
constexpr int GitWaitMs = 10000;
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

// Ours without the repository variables, with the two that keep a background git from locking the
// index and from asking in place of inherited ones.
QStringList GitEnvironment() {
  static const QStringList Own{QStringLiteral("GIT_OPTIONAL_LOCKS=0"), QStringLiteral("GIT_TERMINAL_PROMPT=0")};
  QStringList Env;
  for (const QString& Entry : CurrentEnvironment()) {
    const QString Name = Entry.section(u'=', 0, 0);
    if (!RepositoryVariables.contains(Name) && Name != QLatin1String("GIT_OPTIONAL_LOCKS") &&
        Name != QLatin1String("GIT_TERMINAL_PROMPT"))
      Env << Entry;
  }
  return Env + Own;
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
  return X == '?' || X == 'A' ? gsNew : gsChanged;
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
  const QString Dir = DecodeFileName(Line.mid(7).trimmed());
  return CleanPath(Dir.startsWith(u'/') ? Dir : JoinPath(Root, Dir));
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

int RunGit(const QString& Folder, const QStringList& Args, QByteArray& Output) {
  Output.clear();
  if (!FindGit())
    return -1;
  return RunAndCaptureBytes(GitPath(), QStringList{QStringLiteral("-c"), QStringLiteral("core.fsmonitor=false")} + Args,
                            Folder, GitEnvironment(), GitWaitMs, Output);
}

TGitInfo ReadGitInfo(const QString& Dir) {
  TGitInfo Info;
  Info.Root = FindRepoRoot(Dir);
  if (Info.Root.isEmpty())
    return Info;
  Info.Branch = ReadHead(Info.Root);
  QByteArray Output;
  if (RunGit(Info.Root,
             {QStringLiteral("status"), QStringLiteral("--porcelain=v1"), QStringLiteral("-b"), QStringLiteral("-z")},
             Output) == 0)
    ReadStatus(Output, Info);
  return Info;
}

QStringList ListBranches(const QString& Root) {
  QByteArray Output;
  if (RunGit(Root,
             {QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname:lstrip=2)"),
              QStringLiteral("refs/heads/")},
             Output) != 0)
    return {};
  QStringList Branches;
  for (const QByteArray& Line : Output.split('\n'))
    if (!Line.trimmed().isEmpty())
      Branches << DecodeFileName(Line.trimmed());
  return Branches;
}

// "worktree list --porcelain -z": fields "worktree <path>", "HEAD <hash>", "branch <ref>", "detached",
// ...; an empty field ends a worktree.
QList<TGitWorktree> ListWorktrees(const QString& Root) {
  QByteArray Output;
  if (RunGit(Root,
             {QStringLiteral("worktree"), QStringLiteral("list"), QStringLiteral("--porcelain"), QStringLiteral("-z")},
             Output) != 0)
    return {};
  QList<TGitWorktree> Worktrees;
  TGitWorktree Current;
  for (const QByteArray& Field : Output.split('\0')) {
    if (Field.startsWith("worktree "))
      Current.Path = DecodeFileName(Field.mid(9));
    else if (Field.startsWith("branch refs/heads/"))
      Current.Branch = DecodeFileName(Field.mid(18));
    else if (Field.isEmpty() && !Current.Path.isEmpty())
      Worktrees << std::exchange(Current, TGitWorktree());
  }
  return Worktrees;
}

bool SwitchBranch(const QString& Root, const QString& Name, QString& Output) {
  QByteArray Bytes;
  const int ExitCode = RunGit(Root, {QStringLiteral("switch"), QStringLiteral("--end-of-options"), Name}, Bytes);
  Output = QString::fromUtf8(Bytes).trimmed();
  return ExitCode == 0;
}

bool GitDiffOfFile(const QString& FileName, QString& Output) {
  Output.clear();
  const QString Root = FindRepoRoot(ParentFolder(FileName));
  const QString Rel = Root.isEmpty() ? QString() : RelativeToRoot(Root, FileName);
  if (Rel.isEmpty() || !FindGit())
    return false;
  // The name is a path, never a pattern: "*" or ":(top)" in it mean just those characters.
  const QStringList Diff{QStringLiteral("--literal-pathspecs"), QStringLiteral("diff"), QStringLiteral("--no-ext-diff"),
                         QStringLiteral("--no-textconv"), QStringLiteral("--no-color")};
  const QStringList File{QStringLiteral("--"), Rel};
  QByteArray Bytes;
  // Without a commit yet there is no HEAD to compare with: then the changes against the index.
  if (RunGit(Root, Diff + QStringList{QStringLiteral("HEAD")} + File, Bytes) != 0 &&
      RunGit(Root, Diff + File, Bytes) != 0)
    return false;
  Output = QString::fromUtf8(Bytes);
  return !Output.trimmed().isEmpty();
}
