#include "uListingFetcher.h"

#include "uTypes.h"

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

bool TListingJob::RunAbortable(std::function<void()> Abort, const std::function<void()>& Work) {
  {
    const std::lock_guard Guard(FLock);
    if (Cancelled())
      return false;
    FAbort = std::move(Abort);
  }
  struct TClear {
    TListingJob& Job;
    ~TClear() {
      const std::lock_guard Guard(Job.FLock);
      Job.FAbort = nullptr;
    }
  } Clear{*this};
  Work();
  return true;
}

TListingFetcher::TListingFetcher() = default;

TListingFetcher::~TListingFetcher() {
  Cancel();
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
    QList<TFileEntry> Rows;
    std::optional<QString> Failure;
    try {
      Rows = Source(*Job);
    } catch (const Exception& E) {
      Failure = E.Message();
    }
    {
      const std::lock_guard Guard(Job->FLock);
      Job->FRows = std::move(Rows);
      Job->FFailure = std::move(Failure);
      Job->FDone = true;
    }
    Job->FChanged.notify_all();
    Job->FPosted();
  });
}

bool TListingFetcher::Settle(int Ms) {
  if (!FCurrent)
    return true;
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
  if (FCurrent) {
    const std::lock_guard Guard(FCurrent->FLock);
    FCurrent->FCancelled = true;
    if (FCurrent->FAbort)
      FCurrent->FAbort();
  }
  FCurrent.reset();
}

void TListingFetcher::Deliver(const std::shared_ptr<TListingJob>& Job) {
  if (Job != FCurrent || Job->FGeneration != FGeneration || Job->FRowsTaken)
    return;
  QList<TFileEntry> Rows;
  std::optional<QString> Failure;
  bool Final = false;
  {
    const std::lock_guard Guard(Job->FLock);
    if (Job->FDone) {
      Rows = std::move(Job->FRows);
      Failure = std::move(Job->FFailure);
      Final = true;
    } else if (Job->FHasFirst && !Job->FFirstTaken) {
      Rows = std::move(Job->FFirst);
    } else {
      return;
    }
  }
  if (Final) {
    Job->FRowsTaken = true;
    FCurrent.reset();
  } else {
    Job->FFirstTaken = true;
  }
  if (Failure) {
    if (OnFailed)
      OnFailed(*Failure);
  } else if (OnRows) {
    OnRows(std::move(Rows), Final);
  }
}
