#include "uListingFetcher.h"

#include "uTypes.h"

#include <QElapsedTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

struct TListingJob::TState {
  bool WantsFirstRows = false; // the worker's alone
  QElapsedTimer Started;
  std::mutex Lock;
  std::condition_variable Changed;
  // Guarded by Lock.
  bool HasFirst = false;
  bool Done = false;
  QList<TFileEntry> First;
  QList<TFileEntry> Rows;
  std::optional<QString> Failure;
  // Touched on the user-interface thread only.
  bool FirstTaken = false;
};

bool TListingJob::FirstRowsDue() const {
  return FState.WantsFirstRows && FState.Started.elapsed() >= FirstRowsDelayMs;
}

void TListingJob::ShowFirstRows(QList<TFileEntry> Rows) {
  {
    const std::lock_guard Guard(FState.Lock);
    if (FState.HasFirst || FState.Done)
      return;
    FState.First = std::move(Rows);
    FState.HasFirst = true;
  }
  FState.WantsFirstRows = false;
  FState.Changed.notify_all();
  FRun.Post(FHandOver);
}

void TListingFetcher::Start(TRowSource Source, bool WantsFirstRows) {
  auto State = std::make_shared<TListingJob::TState>();
  State->WantsFirstRows = WantsFirstRows;
  State->Started.start();
  FCurrent = State;
  // The hand-over holds the state, the state nothing: a hand-over still queued when the fetcher
  // goes is dropped with the runner, and the state with it.
  TLatestRun::THandOver HandOver = [this, State] { Deliver(State); };
  FRun.StartJob([State, HandOver, Source = std::move(Source)](TLatestRun::TJob& Run) {
    TListingJob Job(Run, *State, HandOver);
    QList<TFileEntry> Rows;
    std::optional<QString> Failure;
    try {
      Rows = Source(Job);
    } catch (const Exception& E) {
      Failure = E.Message();
    }
    {
      const std::lock_guard Guard(State->Lock);
      State->Rows = std::move(Rows);
      State->Failure = std::move(Failure);
      State->Done = true;
    }
    State->Changed.notify_all();
    return HandOver;
  });
}

bool TListingFetcher::Settle(int Ms) {
  if (!FCurrent)
    return true;
  const std::shared_ptr<TListingJob::TState> State = FCurrent;
  {
    std::unique_lock Guard(State->Lock);
    State->Changed.wait_for(Guard, std::chrono::milliseconds(Ms), [&State] { return State->Done || State->HasFirst; });
  }
  return Deliver(State);
}

void TListingFetcher::Cancel() {
  FRun.Cancel();
  FCurrent.reset();
}

// The runner drops what a cancelled job hands over; what is left to drop here is a hand-over that
// Settle gave already.
bool TListingFetcher::Deliver(const std::shared_ptr<TListingJob::TState>& State) {
  if (State != FCurrent)
    return false;
  QList<TFileEntry> Rows;
  std::optional<QString> Failure;
  bool Final = false;
  {
    const std::lock_guard Guard(State->Lock);
    if (State->Done) {
      Rows = std::move(State->Rows);
      Failure = std::move(State->Failure);
      Final = true;
    } else if (State->HasFirst && !State->FirstTaken) {
      Rows = std::move(State->First);
    } else {
      return false;
    }
  }
  if (Final)
    FCurrent.reset();
  else
    State->FirstTaken = true;
  if (Failure) {
    if (OnFailed)
      OnFailed(*Failure);
  } else if (OnRows) {
    OnRows(std::move(Rows), Final);
  }
  return Final;
}
