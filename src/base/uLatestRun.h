#pragma once
// Work on threads of its own whose results reach the thread that made the runner (the user-interface
// thread) as queued calls. Only the latest request counts: a new Start or a Cancel tells the work
// still running to stop and drops what it delivers. The runner's end cancels its work and waits for
// it, so work that heeds its cancel lets it go within moments; results still queued go with it.

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class TLatestRun {
public:
  // Asked by the work as it runs; true once its result would be dropped.
  using TCancel = std::function<bool()>;

  TLatestRun();
  ~TLatestRun();
  TLatestRun(const TLatestRun&) = delete;
  TLatestRun& operator=(const TLatestRun&) = delete;

  // Runs Work(Cancelled) on a new thread; Done gets its result on this runner's thread unless a later
  // Start or Cancel came first. Work that throws delivers nothing.
  template <class TWork, class TDone>
  void Start(TWork Work, TDone Done);
  void Cancel();
  // A started work has neither delivered nor been dropped yet.
  bool Busy() const { return FPending > 0; }

private:
  struct TJob;
  // Work returns the call that hands its result over.
  using THandOver = std::function<void()>;
  void StartJob(std::function<THandOver(const TCancel& Cancelled)> Work);
  void Deliver(quint64 Generation, const THandOver& HandOver);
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
  StartJob([Work = std::move(Work), Done = std::move(Done)](const TCancel& Cancelled) {
    auto Result = std::make_shared<decltype(Work(Cancelled))>(Work(Cancelled));
    return THandOver([Done, Result] { Done(std::move(*Result)); });
  });
}
