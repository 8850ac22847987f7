// The background runner behind the git reads, the listings and the compare window: only the latest
// request's result arrives, on the thread that asked, after the calls its work posted; a newer request
// or a cancel tells the older work to stop (breaking off what it waits for, once), and the runner's end
// stops its work and waits for it. Work that throws delivers nothing.
// labels: git viewer
#include "uLatestRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <atomic>
#include <stdexcept>

namespace {

// Work that waits until it is released or told to stop; Stopped counts the works that saw their cancel.
struct TGate {
  QSemaphore Released;
  std::atomic<int> Stopped = 0;
  auto Work(int Value) {
    return [this, Value](const TLatestRun::TCancel& Cancelled) {
      while (!Released.tryAcquire(1, 5))
        if (Cancelled()) {
          ++Stopped;
          return -Value;
        }
      return Value;
    };
  }
};

} // namespace

class TLatestRunTest : public QObject {
  Q_OBJECT

private slots:
  void onlyTheLatestResultArrives();
  void cancelStopsTheWorkAndDropsItsResult();
  void theRunnersEndStopsItsWork();
  void postedCallsComeInOrderUntilTheCancel();
  void theCancelBreaksOffWhatTheWorkWaitsForOnce();
  void workThatThrowsDeliversNothing();
};

void TLatestRunTest::onlyTheLatestResultArrives() {
  TLatestRun Run;
  TGate Gate;
  QList<int> Got;
  bool OffThread = false;
  const auto Done = [&](int Value) {
    OffThread |= QThread::currentThread() != qApp->thread();
    Got << Value;
  };
  Run.Start(Gate.Work(1), Done);
  Run.Start(Gate.Work(2), Done);
  QTRY_COMPARE(Gate.Stopped.load(), 1); // the first was told to stop without being released
  Gate.Released.release();
  QTRY_VERIFY(!Run.Busy());
  QCOMPARE(Got, QList<int>{2});
  QVERIFY(!OffThread);
}

void TLatestRunTest::cancelStopsTheWorkAndDropsItsResult() {
  TLatestRun Run;
  TGate Gate;
  QList<int> Got;
  Run.Start(Gate.Work(1), [&](int Value) { Got << Value; });
  QVERIFY(Run.Busy());
  Run.Cancel();
  QTRY_VERIFY(!Run.Busy());
  QCOMPARE(Gate.Stopped.load(), 1);
  QCOMPARE(Got, QList<int>());
  // A result that is ready but not yet handed over is dropped too.
  Gate.Released.release();
  Run.Start(Gate.Work(3), [&](int Value) { Got << Value; });
  while (Gate.Released.available() > 0) // no events meanwhile: the result stays queued
    QThread::msleep(1);
  QThread::msleep(20);
  Run.Cancel();
  QTRY_VERIFY(!Run.Busy());
  QCOMPARE(Got, QList<int>());
}

// Work that never ends by itself still lets its runner go: the runner tells it to stop and waits.
void TLatestRunTest::theRunnersEndStopsItsWork() {
  TGate Gate;
  QList<int> Got;
  QElapsedTimer Timer;
  {
    TLatestRun Run;
    Run.Start(Gate.Work(1), [&](int Value) { Got << Value; });
    Timer.start();
  }
  QCOMPARE(Gate.Stopped.load(), 1);
  QVERIFY(Timer.elapsed() < 10000); // only a hang would take that long
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  QCOMPARE(Got, QList<int>());
}

void TLatestRunTest::postedCallsComeInOrderUntilTheCancel() {
  TLatestRun Run;
  QStringList Got;
  const auto Note = [&Got](const char* What) { return [&Got, What] { Got << QString::fromLatin1(What); }; };
  Run.StartJob([&Note](TLatestRun::TJob& Job) {
    Job.Post(Note("first"));
    Job.Post(Note("second"));
    return TLatestRun::THandOver(Note("result"));
  });
  QTRY_VERIFY(!Run.Busy());
  QCOMPARE(Got, (QStringList{"first", "second", "result"}));

  Got.clear();
  Run.StartJob([&Note](TLatestRun::TJob& Job) {
    Job.Post(Note("before"));
    while (!Job.Cancelled())
      QThread::msleep(1);
    Job.Post(Note("after"));
    return TLatestRun::THandOver(Note("result"));
  });
  QTRY_COMPARE(Got, QStringList{"before"});
  Run.Cancel();
  QTRY_VERIFY(!Run.Busy());
  QCOMPARE(Got, QStringList{"before"});
}

// The abort comes on the runner's thread while the work waits in its abortable part, once however
// often the work is cancelled; an abortable part that would begin after the cancel does not run.
void TLatestRunTest::theCancelBreaksOffWhatTheWorkWaitsForOnce() {
  TLatestRun Run;
  QSemaphore Go;
  std::atomic<bool> Waiting = false, LateRan = false;
  std::atomic<int> Aborts = 0, LateAnswer = -1;
  bool AbortOffThread = false;
  Run.StartJob([&](TLatestRun::TJob& Job) {
    Job.RunAbortable(
        [&] {
          AbortOffThread |= QThread::currentThread() != qApp->thread();
          ++Aborts;
        },
        [&] {
          Waiting = true;
          Go.acquire();
        });
    LateAnswer = Job.RunAbortable([&] { ++Aborts; }, [&] { LateRan = true; });
    return TLatestRun::THandOver();
  });
  QTRY_VERIFY(Waiting);
  Run.Cancel();
  Run.Cancel();
  Go.release();
  QTRY_VERIFY(!Run.Busy());
  QCOMPARE(Aborts.load(), 1);
  QVERIFY(!AbortOffThread);
  QCOMPARE(LateAnswer.load(), 0);
  QVERIFY(!LateRan);
}

// Nothing thrown leaves the work's thread, and the runner takes the next request as before.
void TLatestRunTest::workThatThrowsDeliversNothing() {
  TLatestRun Run;
  QList<int> Got;
  const auto Done = [&Got](int Value) { Got << Value; };
  Run.Start([](const TLatestRun::TCancel&) -> int { throw std::runtime_error("broken"); }, Done);
  QTRY_VERIFY(!Run.Busy());
  QCOMPARE(Got, QList<int>());
  Run.Start([](const TLatestRun::TCancel&) { return 7; }, Done);
  QTRY_VERIFY(!Run.Busy());
  QCOMPARE(Got, QList<int>{7});
}

QTEST_GUILESS_MAIN(TLatestRunTest)
#include "tst_latest_run.moc"
