// The background runner behind the git reads: only the latest request's result arrives, on the
// thread that asked; a newer request or a cancel tells the older work to stop, and the runner's end
// stops its work and waits for it.
// labels: git viewer
#include "uLatestRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <atomic>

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

QTEST_GUILESS_MAIN(TLatestRunTest)
#include "tst_latest_run.moc"
