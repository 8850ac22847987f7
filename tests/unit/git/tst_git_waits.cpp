// Every git run ends: a FIFO in place of the index and of the packed refs blocks git for good, as a
// hung network file system would. The time limit ends such a run, a cancel ends each read and the
// switch, and the status reader lets go of a read that hangs. The bounds only tell a hang from an end.
#include "uGit.h"
#include "uGitFixture.h"
#include "uGitStatusFetcher.h"
#include "uLang.h"

#include <QElapsedTimer>
#include <QTest>
#include <memory>

namespace {

// Well below the runs' own time limit: ending before it, a run was ended by its cancel.
constexpr qint64 HangMs = 30000;

// A cancel that answers true from AfterMs on.
TGitCancel CancelAfter(qint64 AfterMs) {
  QElapsedTimer Started;
  Started.start();
  return [Started, AfterMs] { return Started.elapsed() >= AfterMs; };
}

} // namespace

class TGitWaitsTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void theTimeLimitEndsARun();
  void aCancelEndsEachRead_data();
  void aCancelEndsEachRead();
  void theStatusReaderLetsGo();

private:
  std::unique_ptr<TGitSetup> FGit;
  QString FRepo;
};

void TGitWaitsTest::initTestCase() {
  FGit = std::make_unique<TGitSetup>();
  QVERIFY2(FGit->HasGit(), "git is a build dependency (scripts/install-deps)");
  FRepo = FGit->NewFolder();
  QVERIFY(TGitSetup::InitRepo(FRepo, {{"f.txt", "old\n"}}));
  QVERIFY(TGitSetup::Git(FRepo, {"branch", "other"}));
  QVERIFY(TGitSetup::WriteFile(FRepo + QStringLiteral("/f.txt"), "new\n"));
  QVERIFY(TGitSetup::BlockWithFifos(FRepo));
}

void TGitWaitsTest::theTimeLimitEndsARun() {
  TGitRunOptions Options;
  Options.TimeLimitMs = 300;
  QElapsedTimer Timer;
  Timer.start();
  QCOMPARE(RunGit(FRepo, {QStringLiteral("status")}, Options).End, ceTimedOut);
  QVERIFY(Timer.elapsed() < HangMs);
}

void TGitWaitsTest::aCancelEndsEachRead_data() {
  QTest::addColumn<QString>("Read");
  for (const char* Read : {"status", "branches", "worktrees", "diff", "switch"})
    QTest::newRow(Read) << QString::fromLatin1(Read);
}

void TGitWaitsTest::aCancelEndsEachRead() {
  QFETCH(QString, Read);
  const TGitCancel Cancelled = CancelAfter(200);
  QElapsedTimer Timer;
  Timer.start();
  bool Nothing = false;
  if (Read == QLatin1String("status")) {
    const TGitInfo Info = ReadGitInfo(FRepo, Cancelled);
    Nothing = Info.Root == FRepo && Info.States.isEmpty();
  } else if (Read == QLatin1String("branches")) {
    Nothing = ListBranches(FRepo, Cancelled).isEmpty();
  } else if (Read == QLatin1String("worktrees")) {
    Nothing = ListWorktrees(FRepo, Cancelled).isEmpty();
  } else if (Read == QLatin1String("diff")) {
    TGitDiff Diff;
    Nothing = !GitDiffOfFile(FRepo + QStringLiteral("/f.txt"), Diff, -1, Cancelled) && Diff.Text.isEmpty();
  } else {
    QString Output;
    Nothing = !SwitchBranch(FRepo, QStringLiteral("other"), Output, false, Cancelled) &&
              Output == Translate(QStringLiteral("Panel.GitStopped"));
  }
  QVERIFY(Timer.elapsed() < HangMs);
  QVERIFY(Nothing);
}

// A read that hangs is stopped when its reader goes, and delivers nothing.
void TGitWaitsTest::theStatusReaderLetsGo() {
  bool Delivered = false;
  QElapsedTimer Timer;
  {
    TGitStatusFetcher Fetcher;
    Fetcher.OnInfo = [&Delivered](TGitStatusFetcher*, std::unique_ptr<TGitInfo>) { Delivered = true; };
    Fetcher.Fetch(FRepo);
    QTest::qWait(300); // git is started and blocked
    QVERIFY(Fetcher.Busy());
    Timer.start();
  }
  QVERIFY(Timer.elapsed() < HangMs);
  QCoreApplication::processEvents();
  QVERIFY(!Delivered);
}

QTEST_GUILESS_MAIN(TGitWaitsTest)
#include "tst_git_waits.moc"
