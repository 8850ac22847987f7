// The git commands behind the branch menu and the viewer's diff, on repositories made by the real git:
// branch and worktree lists, switching (names that look like options too) and the diff of one file,
// also one that is bigger than the reader wants.
#include "uGit.h"
#include "uGitFixture.h"
#include "uPlatformEntries.h"

#include <QTest>
#include <algorithm>
#include <memory>

namespace {

// Compares paths exactly and answers with text in every case, so a failed comparison tells a
// worktree without a branch, "(detached)", from a path that is not in the list, "(missing)".
QString BranchOfWorktree(const QList<TGitWorktree>& Worktrees, const QString& Path) {
  for (const TGitWorktree& W : Worktrees)
    if (W.Path == Path)
      return W.Branch.isEmpty() ? QStringLiteral("(detached)") : W.Branch;
  return QStringLiteral("(missing)");
}

} // namespace

// Qt Test runs initTestCase first, then each slot once, or once per row where a slot with the same
// name and "_data" exists. The tests share only FGit and work in folders of their own, so none
// depends on what another one left behind.
class TGitCommandsTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void branchesInGitsOrder();
  void switchBranch_data();
  void switchBranch();
  void failedSwitchKeepsTheBranchAndSaysWhy();
  void worktreesOfTheRepository();
  void diffOfOneFile_data();
  void diffOfOneFile();
  void diffStopsAtTheLimit();

private:
  // A repository with the branches main, feature/x and the two option-like ones made through the
  // refs folder (git itself refuses to create them); each branch has its own file.
  QString MakeBranches();

  std::unique_ptr<TGitSetup> FGit;
};

// When this fails, Qt Test runs none of the test functions, so they may use FGit without checking
// it.
void TGitCommandsTest::initTestCase() {
  FGit = std::make_unique<TGitSetup>();
  QVERIFY2(FGit->HasGit(), "git is a build dependency (scripts/install-deps)");
}

// Returns an empty string as soon as one step fails, which callers must check. Each branch starts
// at the commit of the one before it: main, feature/x, -f, --orphan=x. The last one therefore
// holds all four files, while main holds only main.txt.
QString TGitCommandsTest::MakeBranches() {
  const QString Repo = FGit->NewFolder();
  if (!TGitSetup::InitRepo(Repo, {{"main.txt", "main\n"}}))
    return {};
  for (const QString& Branch : {QStringLiteral("feature/x"), QStringLiteral("-f"), QStringLiteral("--orphan=x")}) {
    QString Hash;
    // The new ref gets the current commit before HEAD is pointed at it, so index and files still
    // match and the next commit adds just the branch's own file. A slash cannot be part of a file
    // name, so feature/x gets feature_x.txt.
    if (!TGitSetup::Git(Repo, {"rev-parse", "HEAD"}, &Hash) ||
        !TGitSetup::WriteFile(Repo + QStringLiteral("/.git/refs/heads/") + Branch, Hash.toLatin1() + '\n') ||
        !TGitSetup::Git(Repo, {"symbolic-ref", "HEAD", "refs/heads/" + Branch}) ||
        !TGitSetup::WriteFile(Repo + u'/' + QString(Branch).replace(u'/', u'_') + QStringLiteral(".txt"), "1\n") ||
        !TGitSetup::CommitAll(Repo, Branch))
      return {};
  }
  // Going back to main takes the files of the other branches out of the folder again; switchBranch
  // relies on that.
  return TGitSetup::Git(Repo, {"checkout", "-q", "main"}) ? Repo : QString();
}

void TGitCommandsTest::branchesInGitsOrder() {
  const QString Repo = MakeBranches();
  QVERIFY(!Repo.isEmpty());
  // Sorted by name, not by creation: '-' comes before the letters, and "--orphan=x" before "-f"
  // because its second character is '-' too.
  QCOMPARE(ListBranches(Repo), (QStringList{"--orphan=x", "-f", "feature/x", "main"}));
  QCOMPARE(ListBranches(FGit->NewFolder()), QStringList());
}

void TGitCommandsTest::switchBranch_data() {
  QTest::addColumn<QString>("Branch");
  QTest::addColumn<QString>("File");
  QTest::newRow("plain") << "feature/x"
                         << "feature_x.txt";
  // Read as an option, -f would leave HEAD on main and -f.txt would not appear.
  QTest::newRow("looks like the force option") << "-f"
                                               << "-f.txt";
  // Read as an option, this would start a branch "x" without history, and HEAD would name x.
  QTest::newRow("looks like the orphan option") << "--orphan=x"
                                                << "--orphan=x.txt";
}

// The branch is checked out by its name, never read as an option: HEAD names it and its file is there.
void TGitCommandsTest::switchBranch() {
  QFETCH(QString, Branch);
  QFETCH(QString, File);
  const QString Repo = MakeBranches();
  QVERIFY(!Repo.isEmpty());
  // The file must be absent first, or finding it after the switch would prove nothing.
  QVERIFY(!PathExists(Repo + u'/' + File));
  QString Output = QStringLiteral("stale");
  QVERIFY2(SwitchBranch(Repo, Branch, Output), qPrintable(Output));
  QCOMPARE(ReadHead(Repo), Branch);
  QVERIFY(PathExists(Repo + u'/' + File));
  QVERIFY(PathExists(Repo + QStringLiteral("/main.txt")));
  QCOMPARE(ListBranches(Repo).size(), 4); // no branch "x" made on the way
  QCOMPARE(Output, QString()); // git's notes on its error output are no result
}

// The file differs between the two branches and also has an uncommitted edit, so git refuses a
// checkout that would overwrite it. HEAD and the edit must both survive the refusal.
void TGitCommandsTest::failedSwitchKeepsTheBranchAndSaysWhy() {
  const QString Repo = FGit->NewFolder();
  QVERIFY(TGitSetup::InitRepo(Repo, {{"shared.txt", "main\n"}}));
  QVERIFY(TGitSetup::Git(Repo, {"checkout", "-q", "-b", "other"}));
  QVERIFY(TGitSetup::WriteFile(Repo + QStringLiteral("/shared.txt"), "other\n"));
  QVERIFY(TGitSetup::CommitAll(Repo, QStringLiteral("other")));
  QVERIFY(TGitSetup::Git(Repo, {"checkout", "-q", "main"}));
  QVERIFY(TGitSetup::WriteFile(Repo + QStringLiteral("/shared.txt"), "local change\n"));
  QString Output;
  QVERIFY(!SwitchBranch(Repo, QStringLiteral("other"), Output));
  QVERIFY2(Output.contains(QStringLiteral("shared.txt")), qPrintable(Output));
  QCOMPARE(ReadHead(Repo), QStringLiteral("main"));
  QCOMPARE(ReadTestFile(Repo + QStringLiteral("/shared.txt")), QByteArray("local change\n"));
  QVERIFY(!SwitchBranch(Repo, QStringLiteral("no-such-branch"), Output));
  QVERIFY(!Output.isEmpty());
}

// Paths with a blank and a line break come through whole; a detached worktree has no branch.
void TGitCommandsTest::worktreesOfTheRepository() {
  const QString Base = FGit->NewFolder();
  const QString Main = Base + QStringLiteral("/main");
  QVERIFY(TGitSetup::InitRepo(Main, {{"f.txt", "1\n"}}));
  QCOMPARE(ListWorktrees(Main).size(), 1);
  const QString Blank = Base + QStringLiteral("/with blank");
  const QString Break = Base + QStringLiteral("/line\nbreak");
  const QString Detached = Base + QStringLiteral("/detached");
  // Each worktree gets a new branch, since git does not check out one branch in two worktrees by
  // default.
  QVERIFY(TGitSetup::Git(Main, {"worktree", "add", "-q", "-b", "blank", Blank}));
  QVERIFY(TGitSetup::Git(Main, {"worktree", "add", "-q", "-b", "break", Break}));
  QVERIFY(TGitSetup::Git(Main, {"worktree", "add", "-q", "--detach", Detached}));
  // Asked from a linked worktree, the list still covers the whole repository, with the main
  // worktree first.
  const QList<TGitWorktree> Worktrees = ListWorktrees(Blank);
  QCOMPARE(Worktrees.size(), 4);
  QCOMPARE(Worktrees.first().Path, Main);
  QCOMPARE(BranchOfWorktree(Worktrees, Main), QStringLiteral("main"));
  QCOMPARE(BranchOfWorktree(Worktrees, Blank), QStringLiteral("blank"));
  QCOMPARE(BranchOfWorktree(Worktrees, Break), QStringLiteral("break"));
  QCOMPARE(BranchOfWorktree(Worktrees, Detached), QStringLiteral("(detached)"));
  QVERIFY(ListWorktrees(Base).isEmpty()); // no repository there
}

void TGitCommandsTest::diffOfOneFile_data() {
  QTest::addColumn<QString>("Setup");
  QTest::addColumn<QString>("File");
  QTest::addColumn<bool>("HasDiff");
  QTest::newRow("changed") << "commit"
                           << "changed.txt" << true;
  QTest::newRow("clean") << "commit"
                         << "clean.txt" << false;
  // As a pattern "[ch]*" would take in changed.txt.
  QTest::newRow("clean, its name a pattern") << "commit"
                                             << "[ch]*" << false;
  QTest::newRow("untracked") << "commit"
                             << "untracked.txt" << false;
  QTest::newRow("changed, blanks and a leading dash") << "commit"
                                                      << "-a b.txt" << true;
  // Without a commit there is no HEAD to compare with, so the old line can come only from the
  // index.
  QTest::newRow("no commit yet: against the index") << "index"
                                                    << "changed.txt" << true;
  QTest::newRow("outside any repository") << "none"
                                          << "changed.txt" << false;
}

void TGitCommandsTest::diffOfOneFile() {
  QFETCH(QString, Setup);
  QFETCH(QString, File);
  QFETCH(bool, HasDiff);
  const QString Repo = FGit->NewFolder();
  const QList<std::pair<QString, QByteArray>> Files{
      {"changed.txt", "old line\n"}, {"clean.txt", "same\n"}, {"[ch]*", "same\n"}, {"-a b.txt", "old line\n"}};
  if (Setup == QLatin1String("commit"))
    QVERIFY(TGitSetup::InitRepo(Repo, Files));
  // "index" and "none" get the same files without a commit; with "none" the folder never becomes a
  // repository.
  for (const auto& [Name, Data] : Files)
    if (Setup != QLatin1String("commit"))
      QVERIFY(TGitSetup::WriteFile(Repo + u'/' + Name, Data));
  if (Setup == QLatin1String("index")) {
    QVERIFY(TGitSetup::Git(Repo, {"init", "-q"}));
    QVERIFY(TGitSetup::Git(Repo, {"add", "-A"}));
  }
  // Both files change in every setup, so a row that expects no diff gets that from its file or
  // setup, not from a lack of changes nearby.
  for (const QString& Name : {QStringLiteral("changed.txt"), QStringLiteral("-a b.txt")})
    QVERIFY(TGitSetup::WriteFile(Repo + u'/' + Name, "new line\n"));
  QVERIFY(TGitSetup::WriteFile(Repo + QStringLiteral("/untracked.txt"), "new line\n"));
  TGitDiff Diff{QStringLiteral("stale")};
  QCOMPARE(GitDiffOfFile(Repo + u'/' + File, Diff), HasDiff);
  if (!HasDiff)
    return;
  QVERIFY2(Diff.Text.contains(QStringLiteral("\n-old line\n+new line")), qPrintable(Diff.Text));
  QVERIFY(Diff.Text.contains(File));
  // The other changed file is in the same repository, so a single header shows that the diff was
  // limited to the file asked for.
  QCOMPARE(Diff.Text.count(QStringLiteral("diff --git")), 1);
  QVERIFY(!Diff.Truncated);
}

// git stops once the diff is longer than asked for; what is kept ends with a whole line.
void TGitCommandsTest::diffStopsAtTheLimit() {
  const QString Repo = FGit->NewFolder();
  QByteArray Old, New;
  // Every line differs, so the diff lists all 20000 old lines before the new ones, over 600,000
  // bytes in all and far beyond the 65,536 asked for below.
  for (int I = 0; I < 20000; ++I) {
    Old += "old line " + QByteArray::number(I) + '\n';
    New += "new line " + QByteArray::number(I) + '\n';
  }
  QVERIFY(TGitSetup::InitRepo(Repo, {{"f.txt", Old}}));
  QVERIFY(TGitSetup::WriteFile(Repo + QStringLiteral("/f.txt"), New));
  TGitDiff Diff;
  QVERIFY(GitDiffOfFile(Repo + QStringLiteral("/f.txt"), Diff));
  QVERIFY(!Diff.Truncated);
  QVERIFY(Diff.Text.endsWith(QStringLiteral("+new line 19999\n")));
  constexpr qint64 Limit = 64 * 1024;
  QVERIFY(GitDiffOfFile(Repo + QStringLiteral("/f.txt"), Diff, Limit));
  QVERIFY(Diff.Truncated);
  QVERIFY(Diff.Text.startsWith(QStringLiteral("diff --git")));
  QVERIFY(Diff.Text.size() <= Limit && Diff.Text.size() > Limit - 100);
  QVERIFY(Diff.Text.endsWith(u'\n'));
  // The cut falls among the removed lines, long before number 19999 of either side.
  QVERIFY(!Diff.Text.contains(QStringLiteral("line 19999")));
}

QTEST_GUILESS_MAIN(TGitCommandsTest)
#include "tst_git_commands.moc"
