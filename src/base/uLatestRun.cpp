/*
 * Runs each work on a thread of its own and brings its results back as queued calls. A generation
 * number ties the two together: StartJob stamps the job with the current one, Cancel raises it,
 * and Queue compares both on the runner's thread just before a call would run. FPending,
 * FGeneration and FJobs are touched on that thread alone; the atomics and FLock of a job are what
 * the two threads share.
 */
#include "uLatestRun.h"

#include <QScopeGuard>

void TLatestRun::TJob::Post(THandOver Call) { FRunner.Queue(FGeneration, std::move(Call), false); }

bool TLatestRun::TJob::RunAbortable(std::function<void()> Abort, const std::function<void()>& Work) {
  {
    // Check and assignment are one step against Cancel: either it came first and Work never
    // starts, or it finds FAbort set.
    const std::lock_guard Guard(FLock);
    if (Cancelled())
      return false;
    FAbort = std::move(Abort);
  }
  const auto Clear = qScopeGuard([this] {
    const std::lock_guard Guard(FLock);
    FAbort = nullptr;
  });
  Work();
  return true;
}

void TLatestRun::TJob::Cancel() {
  const std::lock_guard Guard(FLock);
  // Abort runs with FLock held, so RunAbortable cannot clear it and return, ending what Abort
  // refers to, in the middle of the call.
  if (!FCancelled.exchange(true) && FAbort)
    FAbort();
}

TLatestRun::TLatestRun() = default;

TLatestRun::~TLatestRun() {
  Cancel();
  ReapThreads(true);
}

void TLatestRun::StartJob(std::function<THandOver(TJob& Job)> Work) {
  Cancel();
  std::unique_ptr<TJob> Job(new TJob(*this, FGeneration));
  TJob* Own = Job.get();
  Own->FThread = std::thread([this, Own, Work = std::move(Work)] {
    // Nothing thrown here may end the program.
    try {
      // Stays empty when Work throws; it is queued all the same, so that FPending falls back.
      THandOver HandOver;
      try {
        HandOver = Work(*Own);
      } catch (...) {
      }
      Queue(Own->FGeneration, std::move(HandOver), true);
    } catch (...) {
    }
    Own->FFinished = true;
  });
  // Counted once the thread runs: its delivery can only come when this thread's event loop runs again.
  ++FPending;
  FJobs.push_back(std::move(Job));
}

void TLatestRun::Queue(quint64 Generation, THandOver Call, bool Ends) {
  QMetaObject::invokeMethod(
      &FReceiver,
      [this, Generation, Ends, Call = std::move(Call)] {
        if (Ends)
          --FPending;
        if (Generation == FGeneration && Call)
          Call();
      },
      Qt::QueuedConnection);
}

void TLatestRun::Cancel() {
  ++FGeneration;
  for (const std::unique_ptr<TJob>& Job : FJobs)
    Job->Cancel();
  ReapThreads(false);
}

void TLatestRun::ReapThreads(bool All) {
  for (auto It = FJobs.end(); It != FJobs.begin();) {
    --It;
    if (All || (*It)->FFinished) {
      (*It)->FThread.join();
      It = FJobs.erase(It);
    }
  }
}
