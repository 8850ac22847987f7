/*
 * Runs a row source on a pool thread and brings its rows back to the thread of the fetcher's
 * context object. The worker stores rows in the job under its lock, wakes a waiting Settle and
 * queues a Deliver. Both ways meet in Deliver, which passes each batch to OnRows at most once and
 * ignores a job that is no longer current.
 */
#include "uListingFetcher.h"

#include <chrono>

bool TListingJob::FirstRowsDue() const { return FWantsFirstRows && FStarted.elapsed() >= FirstRowsDelayMs; }

void TListingJob::ShowFirstRows(QList<TFileEntry> Rows) {
  {
    const std::lock_guard Guard(FLock);
    if (FHasFirst || FDone)
      return;
    FFirst = std::move(Rows);
    FHasFirst = true;
  }
  FWantsFirstRows = false;
  FChanged.notify_all();
  FPosted();
}

TListingFetcher::TListingFetcher() = default;

TListingFetcher::~TListingFetcher() {
  Cancel();
  // Workers call FPosted, which uses this and FContext, so they must end before the members are
  // destroyed.
  FPool.waitForDone();
}

void TListingFetcher::Start(TRowSource Source, bool WantsFirstRows) {
  Cancel();
  auto Job = std::make_shared<TListingJob>();
  Job->FGeneration = FGeneration;
  Job->FWantsFirstRows = WantsFirstRows;
  Job->FStarted.start();
  // The job holds no reference to itself: a hand-over still queued when the fetcher goes is dropped
  // with its context object.
  Job->FPosted = [this, Weak = std::weak_ptr<TListingJob>(Job)] {
    QMetaObject::invokeMethod(
        &FContext,
        [this, Weak] {
          if (const auto J = Weak.lock())
            Deliver(J);
        },
        Qt::QueuedConnection);
  };
  FCurrent = Job;
  FPool.start([Job, Source = std::move(Source)] {
    QList<TFileEntry> Rows = Source(*Job);
    {
      const std::lock_guard Guard(Job->FLock);
      Job->FRows = std::move(Rows);
      Job->FDone = true;
    }
    Job->FChanged.notify_all();
    Job->FPosted();
  });
}

bool TListingFetcher::Settle(int Ms) {
  if (!FCurrent)
    return true;
  // A copy of the pointer: Deliver resets FCurrent, and FRowsTaken is still read from the job
  // afterwards.
  const std::shared_ptr<TListingJob> Job = FCurrent;
  {
    std::unique_lock Guard(Job->FLock);
    Job->FChanged.wait_for(Guard, std::chrono::milliseconds(Ms), [&Job] { return Job->FDone || Job->FHasFirst; });
  }
  Deliver(Job);
  return Job->FRowsTaken;
}

void TListingFetcher::Cancel() {
  ++FGeneration;
  if (FCurrent)
    FCurrent->FCancelled = true;
  FCurrent.reset();
}

void TListingFetcher::Deliver(const std::shared_ptr<TListingJob>& Job) {
  if (Job != FCurrent || Job->FGeneration != FGeneration || Job->FRowsTaken)
    return;
  QList<TFileEntry> Rows;
  bool Final = false;
  {
    const std::lock_guard Guard(Job->FLock);
    if (Job->FDone) {
      Rows = std::move(Job->FRows);
      Final = true;
    } else if (Job->FHasFirst && !Job->FFirstTaken) {
      Rows = std::move(Job->FFirst);
    } else {
      return;
    }
  }
  // The marks are set before OnRows runs, so a handler that calls Busy or Start finds the finished
  // job already gone.
  if (Final) {
    Job->FRowsTaken = true;
    FCurrent.reset();
  } else {
    Job->FFirstTaken = true;
  }
  if (OnRows)
    OnRows(std::move(Rows), Final);
}
