// The git status of folders read from repositories made by the real git: every kind of change, names
// that need care, counters, worktrees, submodule-style git files, a detached head, and git's warnings,
// which stay out of what is read.
#include "uGit.h"
#include "uGitFixture.h"
#include "uPlatformEntries.h"

#include <QTest>
#include <iterator>
#include <memory>

namespace {

// A file name that is not valid UTF-8.
const QByteArray RawName = QByteArray("raw-\xFF-byte.txt");

// The \xFF byte has to survive the way to QString and back to the disk. QString::fromUtf8 would
// put a replacement character in its place, and the name would then point at another file.
QString Raw() { return DecodeFileName(RawName); }

// Comparing names instead of enum values makes a failed QCOMPARE print words. The table is indexed
// by the enum value, so its order must follow TGitState; the assert checks the size, not the
// order.
QString StateName(TGitState S) {
  static const char* const Names[] = {"none", "changed", "new", "conflict", "dirty", "untracked"};
  static_assert(std::size(Names) == gsUntracked + 1, "a name for every state");
  return QString::fromLatin1(Names[S]);
}

} // namespace

// Lets addColumn and QFETCH carry a TGitState. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(TGitState)

class TGitStatusTest : public QObject {
  Q_OBJECT

private slots:
  // QTest runs this once, before the tests. If a check fails in it or in a method it calls, none
  // of the tests run.
  void initTestCase();
  void statesOfEveryKind_data();
  void statesOfEveryKind();
  void countsAndHeader();
  void mergeConflicts_data();
  void mergeConflicts();
  void aheadAndBehindALocalUpstream();
  void worktreesAndGitFiles_data();
  void worktreesAndGitFiles();
  void detachedHeadShowsTheShortHash();
  void outsideAnyRepository();
  void warningsStayOutOfTheResults();
  void inheritedRepositoryVariablesAreIgnored();

private:
  // Not slots, or QTest would run them as tests. A failed QVERIFY returns from the helper alone:
  // after a failure in MakeKinds, MakeConflicts still runs, and the recorded failure then stops
  // the tests.
  void MakeKinds();
  void MakeConflicts();

  // Shared by all tests. Those that build a repository of their own ask it for a new folder, so
  // the two prepared repositories stay as initTestCase left them.
  std::unique_ptr<TGitSetup> FGit;
  QString FKinds;      // one repository holding every kind of change
  TGitInfo FKindsInfo; // ReadGitInfo of a folder below its root
  QString FConflicts;  // one in the middle of a merge with conflicts
};

void TGitStatusTest::initTestCase() {
  // Comes first, because both Make methods take their folders from it.
  FGit = std::make_unique<TGitSetup>();
  QVERIFY2(FGit->HasGit(), "git is a build dependency (scripts/install-deps)");
  QVERIFY(FindGit());
  MakeKinds();
  MakeConflicts();
}

void TGitStatusTest::MakeKinds() {
  FKinds = FGit->NewFolder() + QStringLiteral("/kinds");
  // Case.txt next to case.txt needs a case-sensitive file system, and the last name one that takes
  // any byte. The contents matter too: git pairs a removed and an added file with equal text as a
  // rename. So "swap" must not hold the "1\n" that swap/inner gets later, or the two would become
  // one rename.
  const QList<std::pair<QString, QByteArray>> Files = {{"modified.txt", "1\n"},
                                                       {"staged.txt", "1\n"},
                                                       {"deleted.txt", "1\n"},
                                                       {"renamed-old.txt", "rename me\n"},
                                                       {"deep/a/b/c.txt", "1\n"},
                                                       {"swap", "a file first\n"},
                                                       {"clean.txt", "1\n"},
                                                       {"Case.txt", "1\n"},
                                                       {"case.txt", "1\n"},
                                                       {"name with blanks.txt", "1\n"},
                                                       {"quote\"d 'x'.txt", "1\n"},
                                                       {"back\\slash.txt", "1\n"},
                                                       {"line\nbreak.txt", "1\n"},
                                                       {"-dash.txt", "1\n"},
                                                       {"ends with blank ", "1\n"},
                                                       {QStringLiteral("gr\u00FC\u00DF-\u6F22.txt"), "1\n"},
                                                       {Raw(), "1\n"}};
  QVERIFY(TGitSetup::InitRepo(FKinds, Files));
  // Rewrites ten of the tracked files without staging them. Of these only staged.txt is added to
  // the index further down.
  for (const char* Name : {"modified.txt", "staged.txt", "deep/a/b/c.txt", "case.txt", "name with blanks.txt",
                           "quote\"d 'x'.txt", "back\\slash.txt", "line\nbreak.txt", "-dash.txt", "ends with blank "})
    QVERIFY(TGitSetup::WriteFile(FKinds + u'/' + QString::fromUtf8(Name), "2\n"));
  QVERIFY(TGitSetup::WriteFile(FKinds + QStringLiteral("/gr\u00FC\u00DF-\u6F22.txt"), "2\n"));
  // Written apart from the loop, whose fromUtf8 cannot carry this name.
  QVERIFY(TGitSetup::WriteFile(FKinds + u'/' + Raw(), "2\n"));
  QVERIFY(QFile::remove(FKinds + QStringLiteral("/deleted.txt")));
  // Follows the rewrite, so the change sits in the index alone, while modified.txt differs in the
  // worktree alone. Both must read as changed.
  QVERIFY(TGitSetup::Git(FKinds, {"add", "staged.txt"}));
  // git mv stages the removal and the addition together, which git status reports as one rename
  // with two paths.
  QVERIFY(TGitSetup::Git(FKinds, {"mv", "renamed-old.txt", "renamed-new.txt"}));
  // Written, staged and written again: the file is new in the index and modified in the worktree
  // at the same time.
  QVERIFY(TGitSetup::WriteFile(FKinds + QStringLiteral("/added.txt"), "1\n"));
  QVERIFY(TGitSetup::Git(FKinds, {"add", "added.txt"}));
  QVERIFY(TGitSetup::WriteFile(FKinds + QStringLiteral("/added.txt"), "2\n"));
  QVERIFY(TGitSetup::WriteFile(FKinds + QStringLiteral("/untracked.txt"), "1\n"));
  // Nothing in newdir is tracked, so git names the folder once instead of the file inside it.
  QVERIFY(TGitSetup::WriteFile(FKinds + QStringLiteral("/newdir/inner/f.txt"), "1\n"));
  // A file that became a folder: "D swap" and "A swap/inner" with the folder's own line first.
  QVERIFY(QFile::remove(FKinds + QStringLiteral("/swap")));
  // The file must be gone by now, as a folder cannot take the name of an existing file.
  QVERIFY(TGitSetup::WriteFile(FKinds + QStringLiteral("/swap/inner"), "1\n"));
  // With -A the path covers the removed file as well as what now lies below the folder of that
  // name.
  QVERIFY(TGitSetup::Git(FKinds, {"add", "-A", "swap"}));
  // Must stay last: FKindsInfo is a snapshot, and later changes would not show in it. Reading from
  // deep/a proves that the whole repository is covered, as most of the files tested lie outside
  // that folder.
  FKindsInfo = ReadGitInfo(FKinds + QStringLiteral("/deep/a"));
}

void TGitStatusTest::statesOfEveryKind_data() {
  QTest::addColumn<QString>("Name");
  QTest::addColumn<TGitState>("State");
  QTest::newRow("modified in the worktree") << "modified.txt" << gsChanged;
  QTest::newRow("modified and staged") << "staged.txt" << gsChanged;
  QTest::newRow("deleted") << "deleted.txt" << gsChanged;
  // A rename brings two paths. The old one has to be taken along with its entry, or it would be
  // read as a change of its own.
  QTest::newRow("rename: the new path") << "renamed-new.txt" << gsChanged;
  QTest::newRow("rename: not the old path") << "renamed-old.txt" << gsNone;
  // Both letters of this entry say something, added and modified; the new state wins.
  QTest::newRow("added, then modified") << "added.txt" << gsNew;
  QTest::newRow("untracked file") << "untracked.txt" << gsUntracked;
  QTest::newRow("untracked folder") << "newdir" << gsUntracked;
  QTest::newRow("nothing inside an untracked folder") << "newdir/inner" << gsNone;
  QTest::newRow("changed file deep down") << "deep/a/b/c.txt" << gsChanged;
  // Git has no line for these three folders. Their state is derived from deep/a/b/c.txt, which
  // marks each folder above it up to the root as dirty.
  QTest::newRow("its folder") << "deep/a/b" << gsDirty;
  QTest::newRow("its grandparent") << "deep/a" << gsDirty;
  QTest::newRow("the top folder") << "deep" << gsDirty;
  // swap has its own entry, the deleted file, and is also the folder of swap/inner. Marking the
  // folders above swap/inner must not replace gsChanged by gsDirty.
  QTest::newRow("an ancestor keeps its own state") << "swap" << gsChanged;
  QTest::newRow("below it") << "swap/inner" << gsNew;
  QTest::newRow("clean") << "clean.txt" << gsNone;
  // Fails if paths are looked up without regard to case, since just one of the pair was rewritten.
  QTest::newRow("changed lower-case name") << "case.txt" << gsChanged;
  QTest::newRow("its clean upper-case twin") << "Case.txt" << gsNone;
  QTest::newRow("blanks") << "name with blanks.txt" << gsChanged;
  QTest::newRow("quotes") << "quote\"d 'x'.txt" << gsChanged;
  QTest::newRow("backslash is a character") << "back\\slash.txt" << gsChanged;
  // Were the backslash taken for a separator, "back" would count as the folder of a changed
  // "slash.txt" and be dirty.
  QTest::newRow("no folder from the backslash") << "back" << gsNone;
  // Splitting git's output at line breaks would cut this name in two.
  QTest::newRow("line break") << "line\nbreak.txt" << gsChanged;
  QTest::newRow("leading dash") << "-dash.txt" << gsChanged;
  QTest::newRow("trailing blank") << "ends with blank " << gsChanged;
  // Fails if names are trimmed while reading or looking up.
  QTest::newRow("without the trailing blank") << "ends with blank" << gsNone;
  QTest::newRow("non-ASCII") << QStringLiteral("gr\u00FC\u00DF-\u6F22.txt") << gsChanged;
  QTest::newRow("non-UTF-8 byte") << Raw() << gsChanged;
}

void TGitStatusTest::statesOfEveryKind() {
  QFETCH(QString, Name);
  QFETCH(TGitState, State);
  // StateOf takes full paths, so the root goes in front of each name.
  QCOMPARE(StateName(FKindsInfo.StateOf(FKinds + u'/' + Name)), StateName(State));
}

// The 19 are the ten files rewritten in the loop, the two with special characters, the deleted
// one, the rename, added.txt, untracked.txt, newdir, and swap with swap/inner. Folders that are
// merely dirty do not count.
void TGitStatusTest::countsAndHeader() {
  // The folder read was deep/a, so the root was found by going up.
  QCOMPARE(FKindsInfo.Root, FKinds);
  QCOMPARE(FKindsInfo.Branch, QStringLiteral("main"));
  // One line per named path: the rename is one, the file that became a folder two.
  QCOMPARE(FKindsInfo.ChangedCount, 19);
  // main has no upstream here, which reads as zero for both counters.
  QCOMPARE(FKindsInfo.Ahead, 0);
  QCOMPARE(FKindsInfo.Behind, 0);
  // Paths outside the root, the root itself and a root-like prefix have no state.
  QCOMPARE(FKindsInfo.StateOf(FKinds), gsNone);
  // This path begins with the text of the root but lies in a sibling folder, so comparing the
  // start of the string is not enough.
  QCOMPARE(FKindsInfo.StateOf(FKinds + QStringLiteral("-other/modified.txt")), gsNone);
  QCOMPARE(FKindsInfo.StateOf(QStringLiteral("/modified.txt")), gsNone);
}

void TGitStatusTest::mergeConflicts_data() {
  QTest::addColumn<QString>("Name");
  QTest::addColumn<TGitState>("State");
  QTest::newRow("UU both modified") << "both-mod.txt" << gsConflict;
  QTest::newRow("AA both added") << "both-add.txt" << gsConflict;
  // Both sides renamed orig.txt, to one.txt on main and to two.txt on the other branch. The one
  // rename conflict therefore leaves three unmerged paths: the old name and each side's new one.
  QTest::newRow("DD both deleted") << "orig.txt" << gsConflict;
  QTest::newRow("AU added by us") << "one.txt" << gsConflict;
  QTest::newRow("UA added by them") << "two.txt" << gsConflict;
  // Changed on the other branch alone, so git takes that version and stages it; an unfinished
  // merge does not turn it into a conflict.
  QTest::newRow("merged cleanly") << "merged.txt" << gsChanged;
}

// A real merge: content, add/add and rename/rename conflicts, and one file that merged cleanly.
void TGitStatusTest::mergeConflicts() {
  QFETCH(QString, Name);
  QFETCH(TGitState, State);
  QCOMPARE(StateName(ReadGitInfo(FConflicts).StateOf(FConflicts + u'/' + Name)), StateName(State));
}

void TGitStatusTest::MakeConflicts() {
  const QString Repo = FConflicts = FGit->NewFolder();
  // The branches start from this commit. orig.txt has a text of its own, so git can pair it with
  // both of its new names.
  QVERIFY(TGitSetup::InitRepo(Repo, {{"both-mod.txt", "base\n"}, {"orig.txt", "orig\n"}, {"merged.txt", "base\n"}}));
  QVERIFY(TGitSetup::Git(Repo, {"checkout", "-q", "-b", "other"}));
  QVERIFY(TGitSetup::WriteFile(Repo + QStringLiteral("/both-mod.txt"), "other\n"));
  QVERIFY(TGitSetup::WriteFile(Repo + QStringLiteral("/both-add.txt"), "X\n"));
  QVERIFY(TGitSetup::WriteFile(Repo + QStringLiteral("/merged.txt"), "other\n"));
  QVERIFY(TGitSetup::Git(Repo, {"mv", "orig.txt", "two.txt"}));
  QVERIFY(TGitSetup::CommitAll(Repo, QStringLiteral("other")));
  // Back on main, orig.txt exists again and the other branch's both-add.txt is gone, so the same
  // names can be changed in another way.
  QVERIFY(TGitSetup::Git(Repo, {"checkout", "-q", "main"}));
  QVERIFY(TGitSetup::WriteFile(Repo + QStringLiteral("/both-mod.txt"), "mine\n"));
  QVERIFY(TGitSetup::WriteFile(Repo + QStringLiteral("/both-add.txt"), "Y\n"));
  QVERIFY(TGitSetup::Git(Repo, {"mv", "orig.txt", "one.txt"}));
  QVERIFY(TGitSetup::CommitAll(Repo, QStringLiteral("mine")));
  QString Output;
  // A merge that stops on conflicts makes git exit with an error, so false is the wanted answer.
  // No merge --abort follows, which keeps the conflicts there for the tests.
  QVERIFY2(!TGitSetup::Git(Repo, {"merge", "-q", "other"}, &Output), "the merge has conflicts");
}

void TGitStatusTest::aheadAndBehindALocalUpstream() {
  const QString Repo = FGit->NewFolder();
  QVERIFY(TGitSetup::InitRepo(Repo, {{"f.txt", "1\n"}}));
  // Made before the further commits, so main and up part from the same one. The upstream is a
  // local branch, and no remote is needed.
  QVERIFY(TGitSetup::Git(Repo, {"branch", "up"}));
  QVERIFY(TGitSetup::Git(Repo, {"branch", "-q", "--set-upstream-to=up"}));
  // Empty commits move the counters and leave the files alone, so the status below must hold no
  // states at all.
  QVERIFY(TGitSetup::Git(Repo, {"commit", "-q", "--allow-empty", "-m", "ahead 1"}));
  QVERIFY(TGitSetup::Git(Repo, {"commit", "-q", "--allow-empty", "-m", "ahead 2"}));
  QVERIFY(TGitSetup::Git(Repo, {"checkout", "-q", "up"}));
  for (const char* Message : {"behind 1", "behind 2", "behind 3"})
    QVERIFY(TGitSetup::Git(Repo, {"commit", "-q", "--allow-empty", "-m", Message}));
  // The counters belong to the branch that is checked out: seen from main they are 2 and 3, seen
  // from up they would be swapped.
  QVERIFY(TGitSetup::Git(Repo, {"checkout", "-q", "main"}));
  const TGitInfo Info = ReadGitInfo(Repo);
  QCOMPARE(Info.Ahead, 2);
  QCOMPARE(Info.Behind, 3);
  QCOMPARE(Info.ChangedCount, 0);
  QVERIFY(Info.States.isEmpty());
}

void TGitStatusTest::worktreesAndGitFiles_data() {
  QTest::addColumn<QString>("Kind");
  QTest::newRow("linked worktree") << "worktree";
  QTest::newRow("submodule-style relative git file") << "submodule";
}

// Both have a .git file pointing at their git folder elsewhere; the branch comes from there and the
// states from the worktree's own changes.
void TGitStatusTest::worktreesAndGitFiles() {
  QFETCH(QString, Kind);
  const QString Base = FGit->NewFolder();
  const QString Main = Base + QStringLiteral("/main");
  QVERIFY(TGitSetup::InitRepo(Main, {{"f.txt", "1\n"}, {"sub/g.txt", "1\n"}}));
  QString Tree, GitDir;
  if (Kind == QLatin1String("worktree")) {
    Tree = Base + QStringLiteral("/linked tree");
    // The blank in the folder's name becomes a dash here, as git makes the name of its own folder
    // from that of the worktree.
    GitDir = Main + QStringLiteral("/.git/worktrees/linked-tree");
    // Needs a new branch, because git refuses to check out main a second time.
    QVERIFY(TGitSetup::Git(Main, {"worktree", "add", "-q", "-b", "feature", Tree}));
  } else {
    Tree = Main + QStringLiteral("/module");
    GitDir = Main + QStringLiteral("/.git/modules/module");
    QVERIFY(QDir().mkpath(ParentFolder(GitDir)));
    QVERIFY(TGitSetup::Git(Main, {"init", "-q", "-b", "feature", "--separate-git-dir", GitDir, Tree}));
    // git init wrote an absolute path into this file. Replaced by a relative one, it has to be
    // resolved from the folder it lies in: Tree/../.git/modules/module.
    QVERIFY(TGitSetup::WriteFile(Tree + QStringLiteral("/.git"), "gitdir: ../.git/modules/module\n"));
    QVERIFY(TGitSetup::InitRepo(Tree, {{"f.txt", "1\n"}, {"sub/g.txt", "1\n"}}));
  }
  QVERIFY(TGitSetup::WriteFile(Tree + QStringLiteral("/sub/g.txt"), "2\n"));
  // Guards the premise of the test: with .git as a folder the checks below would prove nothing
  // about git files.
  QVERIFY(IsFile(Tree + QStringLiteral("/.git")));
  // Main holds the module's folder, so the search must stop at the nearest .git and not go on to
  // the outer repository.
  QCOMPARE(FindRepoRoot(Tree + QStringLiteral("/sub")), Tree);
  // Compared as text, so a relative entry has to come out as a full path without the "..".
  QCOMPARE(ResolveGitDir(Tree), GitDir);
  const TGitInfo Info = ReadGitInfo(Tree + QStringLiteral("/sub"));
  QCOMPARE(Info.Root, Tree);
  QCOMPARE(Info.Branch, QStringLiteral("feature"));
  QCOMPARE(Info.StateOf(Tree + QStringLiteral("/sub/g.txt")), gsChanged);
  QCOMPARE(Info.StateOf(Tree + QStringLiteral("/sub")), gsDirty);
  QCOMPARE(Info.ChangedCount, 1);
  // The outer repository keeps its own branch, whatever the tree next to or inside it has checked
  // out.
  QCOMPARE(ReadHead(Main), QStringLiteral("main"));
}

void TGitStatusTest::detachedHeadShowsTheShortHash() {
  const QString Repo = FGit->NewFolder();
  QVERIFY(TGitSetup::InitRepo(Repo, {{"f.txt", "1\n"}}));
  QString Hash;
  QVERIFY(TGitSetup::Git(Repo, {"rev-parse", "HEAD"}, &Hash));
  QVERIFY(TGitSetup::Git(Repo, {"checkout", "-q", "--detach"}));
  // Detached, HEAD holds a hash and no branch name; its first seven characters stand in for the
  // branch.
  QCOMPARE(ReadGitInfo(Repo).Branch, Hash.left(7));
  // A full SHA-1 in hex. It also shows that Hash came without a line break, which would make it
  // 41.
  QCOMPARE(Hash.size(), 40);
}

void TGitStatusTest::outsideAnyRepository() {
  const QString Plain = FGit->NewFolder() + QStringLiteral("/plain/deeper");
  QDir().mkpath(Plain);
  // Holds as long as no folder above the test's own is a repository, since the search goes
  // upwards.
  QCOMPARE(FindRepoRoot(Plain), QString());
  const TGitInfo Info = ReadGitInfo(Plain);
  QCOMPARE(Info.Root, QString());
  QCOMPARE(Info.Branch, QString());
  QCOMPARE(Info.ChangedCount, 0);
  QCOMPARE(Info.StateOf(Plain + QStringLiteral("/x")), gsNone);
}

// A broken ref and a linked .gitignore make git warn on its error output, before the branch header
// and among the branch names; the counters, the names and a clean file's diff are read as without.
// The error output is what a failed command says.
void TGitStatusTest::warningsStayOutOfTheResults() {
  const QString Repo = FGit->NewFolder();
  QVERIFY(TGitSetup::InitRepo(Repo, {{"f.txt", "1\n"}, {"g.txt", "1\n"}}));
  QVERIFY(TGitSetup::Git(Repo, {"branch", "up"}));
  QVERIFY(TGitSetup::Git(Repo, {"branch", "-q", "--set-upstream-to=up"}));
  QVERIFY(TGitSetup::Git(Repo, {"commit", "-q", "--allow-empty", "-m", "ahead"}));
  QVERIFY(TGitSetup::WriteFile(Repo + QStringLiteral("/.git/refs/heads/broken"), "not a hash\n"));
  // The link points at itself, so opening it fails. It is an untracked file as well, which is why
  // ChangedCount would not be 1 here.
  QVERIFY(QFile::link(Repo + QStringLiteral("/.gitignore"), Repo + QStringLiteral("/.gitignore")));
  QVERIFY(TGitSetup::WriteFile(Repo + QStringLiteral("/f.txt"), "2\n"));
  QString Warned;
  TGitSetup::Git(Repo, {"for-each-ref"}, &Warned);
  // Makes sure that this git really warns; without that the checks below would pass for nothing.
  QVERIFY2(Warned.contains(QStringLiteral("warning: ignoring broken ref")), qPrintable(Warned));

  const TGitInfo Info = ReadGitInfo(Repo);
  QCOMPARE(Info.Ahead, 1);
  QCOMPARE(Info.StateOf(Repo + QStringLiteral("/f.txt")), gsChanged);
  // The broken ref must not show up as a branch, nor the words of its warning as names.
  QCOMPARE(ListBranches(Repo), (QStringList{"main", "up"}));
  TGitDiff Diff;
  // A clean file has no diff. Warning text mixed into the output would make it look as if there
  // were one.
  QVERIFY2(!GitDiffOfFile(Repo + QStringLiteral("/g.txt"), Diff), qPrintable(Diff.Text));
  QVERIFY(GitDiffOfFile(Repo + QStringLiteral("/f.txt"), Diff));
  QVERIFY2(Diff.Text.startsWith(QStringLiteral("diff --git")), qPrintable(Diff.Text));
  QString Output;
  // The opposite case: the command fails, and now git's error text is wanted, as it names the
  // branch.
  QVERIFY(!SwitchBranch(Repo, QStringLiteral("no-such-branch"), Output));
  QVERIFY2(Output.contains(QStringLiteral("no-such-branch")), qPrintable(Output));
}

// Started from a git hook, the program inherits GIT_DIR and GIT_WORK_TREE; they must not make a
// browsed repository read as that one.
void TGitStatusTest::inheritedRepositoryVariablesAreIgnored() {
  const QString Browsed = FGit->NewFolder();
  const QString Other = FGit->NewFolder();
  QVERIFY(TGitSetup::InitRepo(Browsed, {{"f.txt", "1\n"}}));
  QVERIFY(TGitSetup::InitRepo(Other, {{"g.txt", "1\n"}}));
  QVERIFY(TGitSetup::WriteFile(Browsed + QStringLiteral("/f.txt"), "2\n"));
  // Set after both repositories are made and filled, so the git runs that prepare them do not see
  // the variables.
  qputenv("GIT_DIR", EncodeFileName(Other + QStringLiteral("/.git")));
  qputenv("GIT_WORK_TREE", EncodeFileName(Other));
  const TGitInfo Info = ReadGitInfo(Browsed);
  TGitDiff Diff;
  // Results are kept first and checked after the variables are gone: a failed QCOMPARE returns at
  // once and would leave them set for the rest of the process.
  const bool HasDiff = GitDiffOfFile(Browsed + QStringLiteral("/f.txt"), Diff);
  qunsetenv("GIT_DIR");
  qunsetenv("GIT_WORK_TREE");
  QCOMPARE(StateName(Info.StateOf(Browsed + QStringLiteral("/f.txt"))), StateName(gsChanged));
  QCOMPARE(Info.ChangedCount, 1);
  QVERIFY(HasDiff);
  // The line added to f.txt in Browsed; Other has no such file.
  QVERIFY(Diff.Text.contains(QLatin1String("+2")));
}

QTEST_GUILESS_MAIN(TGitStatusTest)
#include "tst_git_status.moc"
