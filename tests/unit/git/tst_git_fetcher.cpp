// The background status reader: only the result of the latest request is delivered, on the thread
// that asked, and a cancel or the reader's end drops what is still to come.
#include "uGitFixture.h"
#include "uGitStatusFetcher.h"

#include <QTest>
#include <QThread>
#include <memory>

namespace {

// What OnInfo received, in order, and on which thread.
struct TDeliveries {
  QStringList Branches;
  QStringList Roots;
  bool OffThread = false;
  void Watch(TGitStatusFetcher& Fetcher) {
    Fetcher.OnInfo = [this](TGitStatusFetcher*, std::unique_ptr<TGitInfo> Info) {
      OffThread |= QThread::currentThread() != qApp->thread();
      Branches << Info->Branch;
      Roots << Info->Root;
    };
  }
};

} // namespace

class TGitFetcherTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void onlyTheLatestRequestIsDelivered_data();
  void onlyTheLatestRequestIsDelivered();
  void cancelDropsWhatIsStillToCome();
  void aFetcherThatGoesDeliversNothing();

private:
  std::unique_ptr<TGitSetup> FGit;
  QStringList FRepos; // on the branches b0, b1, b2, each with a change
};

void TGitFetcherTest::initTestCase() {
  FGit = std::make_unique<TGitSetup>();
  QVERIFY2(FGit->HasGit(), "git is a build dependency (scripts/install-deps)");
  for (int I = 0; I < 3; ++I) {
    const QString Repo = FGit->NewFolder();
    QVERIFY(TGitSetup::InitRepo(Repo, {{"f.txt", "1\n"}}));
    QVERIFY(TGitSetup::Git(Repo, {"checkout", "-q", "-b", QStringLiteral("b%1").arg(I)}));
    QVERIFY(TGitSetup::WriteFile(Repo + QStringLiteral("/f.txt"), "2\n"));
    FRepos << Repo;
  }
}

void TGitFetcherTest::onlyTheLatestRequestIsDelivered_data() {
  QTest::addColumn<QList<int>>("Requests");
  QTest::newRow("one") << QList<int>{0};
  QTest::newRow("three in a row") << QList<int>{0, 1, 2};
  QTest::newRow("back to the first") << QList<int>{0, 1, 2, 1, 0};
  // A folder outside any repository delivers an empty info, which still replaces the last one.
  QTest::newRow("ending outside a repository") << QList<int>{0, 1, -1};
}

// Busy stays true until every read has been delivered or dropped, so nothing stale can come later.
void TGitFetcherTest::onlyTheLatestRequestIsDelivered() {
  QFETCH(QList<int>, Requests);
  TGitStatusFetcher Fetcher;
  TDeliveries Got;
  Got.Watch(Fetcher);
  const QString Outside = FGit->NewFolder();
  for (const int R : Requests)
    Fetcher.Fetch(R < 0 ? Outside : FRepos[R] + QStringLiteral("/"));
  QVERIFY(Fetcher.Busy());
  QTRY_VERIFY_WITH_TIMEOUT(!Fetcher.Busy(), 30000);
  const int Last = Requests.last();
  QCOMPARE(Got.Roots, QStringList{Last < 0 ? QString() : FRepos[Last]});
  QCOMPARE(Got.Branches, QStringList{Last < 0 ? QString() : QStringLiteral("b%1").arg(Last)});
  QVERIFY(!Got.OffThread);

  // The reader serves the next request as well, with the states read.
  std::unique_ptr<TGitInfo> Info;
  Fetcher.OnInfo = [&Info](TGitStatusFetcher*, std::unique_ptr<TGitInfo> I) { Info = std::move(I); };
  Fetcher.Fetch(FRepos[0]);
  QTRY_VERIFY_WITH_TIMEOUT(Info != nullptr, 30000);
  QCOMPARE(Info->StateOf(FRepos[0] + QStringLiteral("/f.txt")), gsChanged);
}

void TGitFetcherTest::cancelDropsWhatIsStillToCome() {
  TGitStatusFetcher Fetcher;
  TDeliveries Got;
  Got.Watch(Fetcher);
  Fetcher.Fetch(FRepos[0]);
  Fetcher.Fetch(FRepos[1]);
  Fetcher.CancelAll(); // returns at once; the results still to come are dropped
  QVERIFY(Fetcher.Busy());
  QTRY_VERIFY_WITH_TIMEOUT(!Fetcher.Busy(), 30000);
  QCOMPARE(Got.Roots, QStringList());
  Fetcher.Fetch(FRepos[2]);
  QTRY_VERIFY_WITH_TIMEOUT(!Fetcher.Busy(), 30000);
  QCOMPARE(Got.Branches, QStringList{"b2"});
}

// Results queued for a fetcher that is gone are never handed to anyone.
void TGitFetcherTest::aFetcherThatGoesDeliversNothing() {
  TDeliveries Got;
  {
    TGitStatusFetcher Fetcher;
    Got.Watch(Fetcher);
    Fetcher.Fetch(FRepos[0]);
  }
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  QCOMPARE(Got.Roots, QStringList());
}

QTEST_GUILESS_MAIN(TGitFetcherTest)
#include "tst_git_fetcher.moc"
