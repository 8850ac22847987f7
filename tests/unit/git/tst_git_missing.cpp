// A machine without git: the search path of this test program never holds it. The root and the branch
// still come from the repository's files; everything that needs git answers "nothing".
#include "uGit.h"
#include "uGitFixture.h"

#include <QTest>
#include <memory>

class TGitMissingTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    // The repository is made by the system's git by its full path, before the program looks for git.
    FGit = std::make_unique<TGitSetup>();
    QVERIFY2(FGit->HasGit(), "git is a build dependency (scripts/install-deps)");
    FRepo = FGit->NewFolder();
    QVERIFY(TGitSetup::InitRepo(FRepo, {{"f.txt", "1\n"}}));
    QVERIFY(TGitSetup::Git(FRepo, {"checkout", "-q", "-b", "topic"}));
    QVERIFY(TGitSetup::WriteFile(FRepo + QStringLiteral("/f.txt"), "2\n"));
    FNoGit = std::make_unique<TTestPath>();
  }

  void everythingThatNeedsGitAnswersNothing() {
    QVERIFY(!FindGit());
    const TGitInfo Info = ReadGitInfo(FRepo);
    QCOMPARE(Info.Root, FRepo);
    QCOMPARE(Info.Branch, QStringLiteral("topic"));
    QVERIFY(Info.States.isEmpty());
    QCOMPARE(Info.ChangedCount, 0);
    QCOMPARE(RunGit(FRepo, {QStringLiteral("status")}).End, ceNotStarted);
    QVERIFY(ListBranches(FRepo).isEmpty());
    QVERIFY(ListWorktrees(FRepo).isEmpty());
    QString Text;
    QVERIFY(!SwitchBranch(FRepo, QStringLiteral("main"), Text));
    TGitDiff Diff{QStringLiteral("stale")};
    QVERIFY(!GitDiffOfFile(FRepo + QStringLiteral("/f.txt"), Diff));
    QCOMPARE(Diff.Text, QString());
    QVERIFY(!ReadGitRunners(FRepo).Any());
  }

  // Looked up once: a git that turns up on the search path later is not seen in this process.
  void gitIsLookedUpOnce() {
    QVERIFY(FNoGit->AddSystem(QStringLiteral("git")));
    QVERIFY(!FindGit());
  }

private:
  std::unique_ptr<TGitSetup> FGit;
  std::unique_ptr<TTestPath> FNoGit;
  QString FRepo;
};

QTEST_GUILESS_MAIN(TGitMissingTest)
#include "tst_git_missing.moc"
