#pragma once
// Listings made on a worker thread and handed to the user-interface thread through the latest-wins
// runner: only the newest request's rows (or its failure) arrive.

#include "uFileEntry.h"
#include "uLatestRun.h"

#include <functional>
#include <memory>

// One listing being made, as its row source sees it on the worker.
class TListingJob {
public:
  // How long a listing runs before it shows first rows, so a folder read in a moment shows only its
  // whole listing.
  static constexpr int FirstRowsDelayMs = 25;

  // A newer request took over: the source may stop, its rows are dropped.
  bool Cancelled() const { return FRun.Cancelled(); }
  // The request wants rows to paint while the rest is read, and the time for them has come.
  bool FirstRowsDue() const;
  // Rows to show until the listing is done (a sorted part of it); the first call counts.
  void ShowFirstRows(QList<TFileEntry> Rows);
  // Runs Work with Abort as the way to stop it: a newer request calls Abort on the user-interface
  // thread while Work runs (a request that waits for a server breaks off at once), never after.
  // False, and Work does not run, when the job was cancelled already.
  bool RunAbortable(std::function<void()> Abort, const std::function<void()>& Work) {
    return FRun.RunAbortable(std::move(Abort), Work);
  }

private:
  friend class TListingFetcher;
  // What the worker hands the user-interface thread, and when.
  struct TState;
  TListingJob(TLatestRun::TJob& Run, TState& State, TLatestRun::THandOver HandOver)
      : FRun(Run), FState(State), FHandOver(std::move(HandOver)) {}

  TLatestRun::TJob& FRun;
  TState& FState;
  TLatestRun::THandOver FHandOver; // gives the fetcher what the state holds
};

// Makes the rows of a location; throws Exception when the location cannot be listed.
using TRowSource = std::function<QList<TFileEntry>(TListingJob& Job)>;

// Its end cancels the current job and waits for every worker.
class TListingFetcher {
public:
  TListingFetcher() = default;
  TListingFetcher(const TListingFetcher&) = delete;
  TListingFetcher& operator=(const TListingFetcher&) = delete;

  // Runs Source on a worker; the job before is cancelled and its rows dropped.
  void Start(TRowSource Source, bool WantsFirstRows);
  // Waits at most Ms for the current job to end or show first rows, and hands over what it has at
  // once. True when the whole listing was handed over.
  bool Settle(int Ms);
  // Drops the current job.
  void Cancel();
  // A job was started whose whole listing has not been handed over.
  bool Busy() const { return FCurrent != nullptr; }

  // On the user-interface thread, for the current job only: its first rows (Final false, at most
  // once, never after the listing), then its listing (Final true) or, instead, why it failed.
  std::function<void(QList<TFileEntry> Rows, bool Final)> OnRows;
  std::function<void(const QString& Message)> OnFailed;

private:
  // Hands over what the current job has that was not handed over yet; true when that was its listing.
  bool Deliver(const std::shared_ptr<TListingJob::TState>& State);

  std::shared_ptr<TListingJob::TState> FCurrent;
  TLatestRun FRun; // last: its workers end before the rest goes
};
