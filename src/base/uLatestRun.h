#pragma once
// The one way work leaves the user-interface thread and its results come back.
//
// - Latest wins: every Start (or StartJob) cancels the work started before it; Cancel does so without
//   starting anew. Cancelled work is told so (TJob::Cancelled, the abort it set up) and whatever it
//   hands over from then on is dropped, however late it comes.
// - Delivery: what a work hands over runs on the thread that made the runner (the user-interface
//   thread), as queued calls to a context object the runner owns, in the order the work sent them.
// - Destruction: the runner's end cancels its work and waits for every thread it started, so work
//   that heeds its cancel lets it go within moments; calls still queued go with the context object
//   and never run. Declare the runner after what its deliveries touch, so that it goes first.
// - Exceptions: nothing a work throws leaves its thread; a work that throws delivers nothing more.
//   Work whose failure the user is to see catches it and hands the message over instead.
//
// Each work gets a thread of its own, joined once it has ended (at the next Start or Cancel, or at the
// runner's end): work that waits for a server or a child process holds up no other work.

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

class TLatestRun {
public:
  // Asked by the work as it runs; true once its result would be dropped.
  using TCancel = std::function<bool()>;
  // A call that hands a result over on the runner's thread.
  using THandOver = std::function<void()>;

  // One started work, as it sees itself on its own thread.
  class TJob {
  public:
    TJob(const TJob&) = delete;
    TJob& operator=(const TJob&) = delete;

    // True once a later Start or Cancel came: the work may stop, what it hands over is dropped.
    bool Cancelled() const { return FCancelled.load(std::memory_order_relaxed); }
    // Hands Call to the runner's thread ahead of the work's end, to run there unless the work is
    // cancelled first.
    void Post(THandOver Call);
    // Runs Work with Abort as the way to stop it: a later Start or Cancel calls Abort, on the runner's
    // thread, while Work runs (a request that waits for a server breaks off at once), never after.
    // False, and Work does not run, when the work was cancelled already.
    bool RunAbortable(std::function<void()> Abort, const std::function<void()>& Work);

  private:
    friend class TLatestRun;
    TJob(TLatestRun& Runner, quint64 Generation) : FRunner(Runner), FGeneration(Generation) {}
    // On the runner's thread; Abort is called once at the most.
    void Cancel();

    TLatestRun& FRunner;
    const quint64 FGeneration;
    std::atomic<bool> FCancelled = false;
    std::atomic<bool> FFinished = false;
    std::mutex FLock;
    std::function<void()> FAbort; // set while an abortable part runs; guarded by FLock
    std::thread FThread;
  };

  TLatestRun();
  ~TLatestRun();
  TLatestRun(const TLatestRun&) = delete;
  TLatestRun& operator=(const TLatestRun&) = delete;

  // Runs Work(Cancelled) on a new thread; Done gets its result on this runner's thread unless a later
  // Start or Cancel came first.
  template <class TWork, class TDone>
  void Start(TWork Work, TDone Done);
  // Runs Work(Job) on a new thread; the call it returns (empty: none) hands its result over as Start's
  // Done does, after every call the work posted.
  void StartJob(std::function<THandOver(TJob& Job)> Work);
  void Cancel();
  // A started work has neither delivered nor been dropped yet.
  bool Busy() const { return FPending > 0; }

private:
  // Runs Call (when set) on this thread unless the runner moved past Generation by then; Ends: the
  // work's last call, which counts it as delivered either way.
  void Queue(quint64 Generation, THandOver Call, bool Ends);
  // Frees the threads that have ended, or with All every thread once it has ended.
  void ReapThreads(bool All);

  std::vector<std::unique_ptr<TJob>> FJobs;
  quint64 FGeneration = 0;
  int FPending = 0;
  // The results come to it as queued calls; calls still queued go with it.
  QObject FReceiver;
};

template <class TWork, class TDone>
void TLatestRun::Start(TWork Work, TDone Done) {
  StartJob([Work = std::move(Work), Done = std::move(Done)](TJob& Job) {
    const TCancel Cancelled = [&Job] { return Job.Cancelled(); };
    // Shared, so that a result that cannot be copied still travels in a copyable call.
    auto Result = std::make_shared<std::invoke_result_t<TWork&, const TCancel&>>(Work(Cancelled));
    return THandOver([Done, Result] { Done(std::move(*Result)); });
  });
}
