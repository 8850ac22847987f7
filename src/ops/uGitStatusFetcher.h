#pragma once
// Reads the git status of folders in the background, one thread per read, and hands the result of the
// latest request to OnInfo on the thread that made the fetcher (the user-interface thread). A result
// that a later Fetch or CancelAll made stale is dropped.

#include "uGit.h"

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class TGitStatusFetcher {
public:
  using TGitInfoEvent = std::function<void(TGitStatusFetcher* Sender, std::unique_ptr<TGitInfo> Info)>;

  TGitStatusFetcher();
  // Waits for the reads still running; nothing is delivered afterwards.
  ~TGitStatusFetcher();
  TGitStatusFetcher(const TGitStatusFetcher&) = delete;
  TGitStatusFetcher& operator=(const TGitStatusFetcher&) = delete;

  // Starts reading Dir; its result goes to OnInfo (which owns it from then on) unless another request
  // comes first.
  void Fetch(const QString& Dir);
  // Drops every result still to come; the reads still running end on their own.
  void CancelAll();
  // A read was started whose result has not been delivered or dropped yet.
  bool Busy() const { return FPending > 0; }

  TGitInfoEvent OnInfo;

private:
  struct TReader;
  // Frees the threads that have ended, or with All every thread once it has ended.
  void ReapThreads(bool All);
  void Deliver(int Generation, std::unique_ptr<TGitInfo> Info);

  std::vector<std::unique_ptr<TReader>> FThreads;
  int FGeneration = 0;
  int FPending = 0;
  // The results come to it as queued calls; calls still queued go with it.
  QObject FReceiver;
};
