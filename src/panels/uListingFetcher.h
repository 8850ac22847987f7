#pragma once
// Listings made on a worker thread and handed to the user-interface thread: only the newest request's
// rows (or its failure) arrive, as a generation counter drops the rest.

#include "uFileEntry.h"

#include <QElapsedTimer>
#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// One listing being made, as its row source sees it.
class TListingJob {
public:
  // How long a listing runs before it shows first rows, so a folder read in a moment shows only its
  // whole listing.
  static constexpr int FirstRowsDelayMs = 25;

  // A newer request took over: the source may stop, its rows are dropped.
  bool Cancelled() const { return FCancelled.load(std::memory_order_relaxed); }
  // The request wants rows to paint while the rest is read, and the time for them has come.
  bool FirstRowsDue() const;
  // Rows to show until the listing is done (a sorted part of it); the first call counts.
  void ShowFirstRows(QList<TFileEntry> Rows);
  // Runs Work with Abort as the way to stop it: a newer request calls Abort on the user-interface
  // thread while Work runs (a request that waits for a server breaks off at once), never after.
  // False, and Work does not run, when the job was cancelled already.
  bool RunAbortable(std::function<void()> Abort, const std::function<void()>& Work);

private:
  friend class TListingFetcher;
  std::function<void()> FPosted; // hands the rows to the user-interface thread
  quint64 FGeneration = 0;
  bool FWantsFirstRows = false;
  QElapsedTimer FStarted;
  std::atomic<bool> FCancelled = false;
  std::mutex FLock;
  std::condition_variable FChanged;
  std::function<void()> FAbort; // set while an abortable part runs; guarded by FLock
  bool FHasFirst = false;
  bool FDone = false;
  QList<TFileEntry> FFirst;
  QList<TFileEntry> FRows;
  std::optional<QString> FFailure;
  // Touched on the user-interface thread only.
  bool FFirstTaken = false;
  bool FRowsTaken = false;
};

// Makes the rows of a location; throws Exception when the location cannot be listed.
using TRowSource = std::function<QList<TFileEntry>(TListingJob& Job)>;

class TListingFetcher {
public:
  TListingFetcher();
  // Cancels the current job and waits for every worker.
  ~TListingFetcher();
  TListingFetcher(const TListingFetcher&) = delete;
  TListingFetcher& operator=(const TListingFetcher&) = delete;

  // Runs Source on a worker under a new generation; the job before is cancelled and its rows dropped.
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
  void Deliver(const std::shared_ptr<TListingJob>& Job);

  quint64 FGeneration = 0;
  std::shared_ptr<TListingJob> FCurrent;
  QObject FContext; // the user-interface thread's end of the queued hand-over
  QThreadPool FPool;
};
