// The listing worker hands over only the newest request's rows: a listing ready at once before Settle
// returns, first rows before the listing and never after it, and nothing of a request that a newer one
// replaced.
#include "uListingFetcher.h"
#include "uTestSupport.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <atomic>

namespace {

QList<TFileEntry> Rows(const QStringList& Names) {
  QList<TFileEntry> Result;
  for (const QString& N : Names) {
    TFileEntry E;
    E.Name = N;
    Result << E;
  }
  return Result;
}

struct THandOver {
  QStringList Names;
  bool Final;
};

} // namespace

class TListingFetcherTest : public QObject {
  Q_OBJECT

  QList<THandOver> FSeen;

  void Watch(TListingFetcher& F) {
    FSeen.clear();
    F.OnRows = [this](QList<TFileEntry> R, bool Final) { FSeen.append({RowNames(R), Final}); };
  }

private Q_SLOTS:
  void quickListingArrivesInSettle() {
    TListingFetcher F;
    Watch(F);
    F.Start([](TListingJob&) { return Rows({"a", "b"}); }, true);
    QVERIFY(F.Settle(10000));
    QVERIFY(!F.Busy());
    QCOMPARE(FSeen.size(), 1);
    QCOMPARE(FSeen[0].Names, (QStringList{"a", "b"}));
    QVERIFY(FSeen[0].Final);
    QCoreApplication::processEvents(); // the queued hand-over finds nothing left to give
    QCOMPARE(FSeen.size(), 1);
  }

  void firstRowsComeBeforeTheListing() {
    TListingFetcher F;
    Watch(F);
    QSemaphore Go;
    F.Start(
        [&Go](TListingJob& Job) {
          while (!Job.FirstRowsDue())
            QThread::msleep(1);
          Job.ShowFirstRows(Rows({"first"}));
          Job.ShowFirstRows(Rows({"again"}));
          Go.acquire();
          return Rows({"first", "second"});
        },
        true);
    QVERIFY(!F.Settle(10000));
    QVERIFY(F.Busy());
    QCOMPARE(FSeen.size(), 1);
    QCOMPARE(FSeen[0].Names, QStringList{"first"});
    QVERIFY(!FSeen[0].Final);
    Go.release();
    QVERIFY(QTest::qWaitFor([&F] { return !F.Busy(); }, 10000));
    QCOMPARE(FSeen.size(), 2);
    QCOMPARE(FSeen[1].Names, (QStringList{"first", "second"}));
    QVERIFY(FSeen[1].Final);
  }

  void newerRequestDropsTheOlder() {
    TListingFetcher F;
    Watch(F);
    QSemaphore Go;
    std::atomic<bool> SawCancel = false;
    F.Start(
        [&](TListingJob& Job) {
          Go.acquire();
          SawCancel = Job.Cancelled();
          return Rows({"old"});
        },
        false);
    F.Start([](TListingJob&) { return Rows({"new"}); }, false);
    QVERIFY(F.Settle(10000));
    Go.release();
    QTest::qWait(200); // the older job ends and queues its hand-over, which must be dropped
    QCoreApplication::processEvents();
    QCOMPARE(FSeen.size(), 1);
    QCOMPARE(FSeen[0].Names, QStringList{"new"});
    QVERIFY(SawCancel);
  }

  void cancelDropsTheListing() {
    TListingFetcher F;
    Watch(F);
    QSemaphore Go;
    F.Start(
        [&Go](TListingJob&) {
          Go.acquire();
          return Rows({"late"});
        },
        false);
    F.Cancel();
    QVERIFY(!F.Busy());
    Go.release();
    QTest::qWait(200);
    QCOMPARE(FSeen.size(), 0);
  }
};

QTEST_GUILESS_MAIN(TListingFetcherTest)
#include "tst_listing_fetcher.moc"
