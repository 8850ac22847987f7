#include "uGitStatusFetcher.h"

#include <atomic>
#include <thread>

struct TGitStatusFetcher::TReader {
  std::thread Thread;
  std::atomic<bool> Finished = false;
};

TGitStatusFetcher::TGitStatusFetcher() = default;

TGitStatusFetcher::~TGitStatusFetcher() {
  ++FGeneration;
  ReapThreads(true);
}

void TGitStatusFetcher::Fetch(const QString& Dir) {
  ReapThreads(false);
  const int Generation = ++FGeneration;
  auto Reader = std::make_unique<TReader>();
  TReader* Own = Reader.get();
  Own->Thread = std::thread([this, Own, Dir, Generation] {
    // Nothing thrown here may end the program: a read that failed delivers an empty info.
    try {
      std::unique_ptr<TGitInfo> Info;
      try {
        Info = std::make_unique<TGitInfo>(ReadGitInfo(Dir));
      } catch (...) {
        Info = std::make_unique<TGitInfo>();
      }
      QMetaObject::invokeMethod(
          &FReceiver, [this, Generation, Info = std::move(Info)]() mutable { Deliver(Generation, std::move(Info)); },
          Qt::QueuedConnection);
    } catch (...) {
    }
    Own->Finished = true;
  });
  // Counted once the thread runs: its delivery can only come when this thread's event loop runs again.
  ++FPending;
  FThreads.push_back(std::move(Reader));
}

void TGitStatusFetcher::Deliver(int Generation, std::unique_ptr<TGitInfo> Info) {
  --FPending;
  if (Generation == FGeneration && OnInfo)
    OnInfo(this, std::move(Info));
}

// Does not wait for the reads still running: a status of a large repository can take seconds, and the
// window must not stand still meanwhile. Their results are dropped when they arrive.
void TGitStatusFetcher::CancelAll() {
  ++FGeneration;
  ReapThreads(false);
}

void TGitStatusFetcher::ReapThreads(bool All) {
  for (auto It = FThreads.end(); It != FThreads.begin();) {
    --It;
    if (All || (*It)->Finished) {
      (*It)->Thread.join();
      It = FThreads.erase(It);
    }
  }
}
