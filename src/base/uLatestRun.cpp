#include "uLatestRun.h"

#include <atomic>
#include <thread>

struct TLatestRun::TJob {
  std::thread Thread;
  std::atomic<bool> Cancelled = false;
  std::atomic<bool> Finished = false;
};

TLatestRun::TLatestRun() = default;

TLatestRun::~TLatestRun() {
  Cancel();
  ReapThreads(true);
}

void TLatestRun::StartJob(std::function<THandOver(const TCancel& Cancelled)> Work) {
  Cancel();
  const quint64 Generation = FGeneration;
  auto Job = std::make_unique<TJob>();
  TJob* Own = Job.get();
  Own->Thread = std::thread([this, Own, Generation, Work = std::move(Work)] {
    // Nothing thrown here may end the program.
    try {
      THandOver HandOver;
      try {
        HandOver = Work([Own] { return Own->Cancelled.load(); });
      } catch (...) {
      }
      QMetaObject::invokeMethod(
          &FReceiver, [this, Generation, HandOver = std::move(HandOver)] { Deliver(Generation, HandOver); },
          Qt::QueuedConnection);
    } catch (...) {
    }
    Own->Finished = true;
  });
  // Counted once the thread runs: its delivery can only come when this thread's event loop runs again.
  ++FPending;
  FJobs.push_back(std::move(Job));
}

void TLatestRun::Deliver(quint64 Generation, const THandOver& HandOver) {
  --FPending;
  if (Generation == FGeneration && HandOver)
    HandOver();
}

void TLatestRun::Cancel() {
  ++FGeneration;
  for (const std::unique_ptr<TJob>& Job : FJobs)
    Job->Cancelled = true;
  ReapThreads(false);
}

void TLatestRun::ReapThreads(bool All) {
  for (auto It = FJobs.end(); It != FJobs.begin();) {
    --It;
    if (All || (*It)->Finished) {
      (*It)->Thread.join();
      It = FJobs.erase(It);
    }
  }
}
