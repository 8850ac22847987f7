#include "uFileSearch.h"

#include "uContentMatcher.h"
#include "uLang.h"
#include "uNameMasks.h"
#include "uPlatformEntries.h"
#include "uPlatformListing.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"

#include <QMutexLocker>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr unsigned MaxTestThreads = 8;
// Files waiting for their test; bounds the memory a fast walk over slow files can take.
constexpr size_t MaxPendingTests = 4096;
// The walk hands files over this many at a time, and a worker takes up to MaxClaim at a time: one
// lock for each file would cost more than testing a small one.
constexpr size_t BatchSize = 32;
constexpr size_t MaxClaim = 16;
constexpr auto CancelPoll = std::chrono::milliseconds(20);

} // namespace

// Content tests on worker threads behind the walk: the walk hands over files in the order it finds
// them, and hits are published in that same order, each once every file before it is decided.
class TFileSearch::TContentTests {
public:
  TContentTests(const QString& LowerText, std::function<void(const QByteArray&)> Publish,
                std::function<bool()> Cancelled)
      : FMatcher(LowerText, Cancelled), FPublish(std::move(Publish)), FCancelled(std::move(Cancelled)) {
    for (unsigned I = 0; I < FThreads; ++I)
      FWorkers.emplace_back([this] { Work(); });
  }
  ~TContentTests() {
    {
      const std::lock_guard Lock(FLock);
      FStopping = true;
    }
    FWorkReady.notify_all();
    for (std::thread& W : FWorkers)
      W.join();
  }
  TContentTests(const TContentTests&) = delete;
  TContentTests& operator=(const TContentTests&) = delete;

  void Add(const QByteArray& Path) {
    FBatch.push_back(Path);
    if (FBatch.size() >= BatchSize)
      Flush();
  }

  // Hands the files added so far to the workers.
  void Flush() {
    if (FBatch.empty())
      return;
    std::unique_lock Lock(FLock);
    while (FSlots.size() >= MaxPendingTests) {
      if (FCancelled())
        return;
      FSlotDone.wait_for(Lock, CancelPoll);
    }
    for (QByteArray& Path : FBatch)
      FSlots.push_back({std::move(Path), stPending});
    FBatch.clear();
    FWorkReady.notify_all();
  }

  // Waits until every file handed over is decided, or the job is cancelled.
  void Finish() {
    Flush();
    std::unique_lock Lock(FLock);
    while (!FSlots.empty() && !FCancelled())
      FSlotDone.wait_for(Lock, CancelPoll);
  }

private:
  enum TState { stPending, stHit, stMiss };
  struct TSlot {
    QByteArray Path;
    TState State;
  };

  void Work() {
    QByteArray Buffer; // this thread's blocks
    std::array<QByteArray, MaxClaim> Paths;
    std::array<bool, MaxClaim> Hits{};
    std::unique_lock Lock(FLock);
    for (;;) {
      FWorkReady.wait(Lock, [this] { return FStopping || FNextToTest < FFirstIndex + FSlots.size(); });
      if (FStopping)
        return;
      // A fair share of what waits, so that the other workers get some too.
      const size_t Waiting = FFirstIndex + FSlots.size() - FNextToTest;
      const size_t Count = std::clamp<size_t>(Waiting / FThreads, 1, MaxClaim);
      const size_t First = FNextToTest;
      FNextToTest += Count;
      for (size_t I = 0; I < Count; ++I)
        Paths[I] = FSlots[First + I - FFirstIndex].Path;
      Lock.unlock();
      for (size_t I = 0; I < Count; ++I)
        Hits[I] = !FCancelled() && FMatcher.Contains(Paths[I], Buffer);
      Lock.lock();
      // Slots before the first undecided one are gone, and these were undecided until now.
      for (size_t I = 0; I < Count; ++I)
        FSlots[First + I - FFirstIndex].State = Hits[I] ? stHit : stMiss;
      while (!FSlots.empty() && FSlots.front().State != stPending) {
        if (FSlots.front().State == stHit)
          FPublish(FSlots.front().Path);
        FSlots.pop_front();
        ++FFirstIndex;
      }
      FSlotDone.notify_all();
    }
  }

  const TContentMatcher FMatcher;
  const std::function<void(const QByteArray&)> FPublish;
  const std::function<bool()> FCancelled;
  const unsigned FThreads = ContentThreads();
  std::vector<QByteArray> FBatch; // the walk's, not handed over yet
  std::mutex FLock;
  std::condition_variable FWorkReady, FSlotDone;
  std::deque<TSlot> FSlots;
  size_t FFirstIndex = 0; // the number of FSlots.front() in the order of discovery
  size_t FNextToTest = 0;
  bool FStopping = false;
  std::vector<std::thread> FWorkers;
};

unsigned TFileSearch::ContentThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, MaxTestThreads); }

QStringList TFileSearch::SplitMasks(const QString& Masks) {
  QStringList List;
  for (const QString& Part : Masks.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
    if (const QString Mask = Part.trimmed(); !Mask.isEmpty())
      List << Mask;
  return List.isEmpty() ? QStringList{QStringLiteral("*")} : List;
}

void TFileSearch::Search(const QString& Root, const QString& Masks, const QString& Text) {
  FMaskList = SplitMasks(Masks);
  FSearchText = Text.toLower();
  const TNameMasks NameMasks(FMaskList);
  const QByteArray Start = EncodeFileName(NormalizeFolder(Root));
  if (FSearchText.isEmpty()) {
    ScanFolder(Start, NameMasks, nullptr);
    return;
  }
  TContentTests Tests(
      FSearchText, [this](const QByteArray& Path) { AddResult(DecodeFileName(Path)); },
      [this] { return CancelRequested(); });
  ScanFolder(Start, NameMasks, &Tests);
  Tests.Finish();
  CheckCancelled();
}

// Names stay as the system spells them; only the hits and the folders shown as current are decoded.
void TFileSearch::ScanFolder(const QByteArray& D, const TNameMasks& Masks, TContentTests* Tests) {
  SetCurrent(DecodeFileName(D));
  ++FFoldersScanned;
  if (Tests)
    Tests->Flush(); // the workers need not wait while this folder is read
  TNativeDirEntries Entries;
  ReadNativeFolderEntries(D, Entries); // a folder that cannot be read has nothing to find
  QByteArray F = D.endsWith('/') ? D : D + '/';
  const qsizetype Prefix = F.size();
  for (const TNativeDirEntries::TItem& E : Entries.Items) {
    CheckCancelled();
    F.truncate(Prefix);
    F += Entries.NameOf(E);
    const bool IsFolder =
        E.Kind == ekFolder || (E.Kind == ekLink && GetEntryInfo(DecodeFileName(F), true).Kind == ekFolder);
    if (!IsFolder)
      FileDone(0); // files examined
    if (Masks.Matches(F.constData() + Prefix)) {
      if (!Tests)
        AddResult(DecodeFileName(F));
      else if (!IsFolder)
        Tests->Add(F);
    }
    if (E.Kind == ekFolder)
      ScanFolder(F, Masks, Tests);
  }
}

void TFileSearch::AddResult(const QString& Path) {
  const QMutexLocker Lock(&FCurrentLock);
  FResults << Path;
}

QStringList TFileSearch::Results() const {
  const QMutexLocker Lock(&FCurrentLock);
  return FResults;
}

QString TFileSearch::Summary() const {
  const int Files = DoneItems();
  const int Folders = FoldersScanned();
  return TranslateFmt(
      QStringLiteral("Search.Summary"),
      {QString::number(Results().size()),
       TranslateCount(Files, QStringLiteral("Search.OneFile"), QStringLiteral("Search.Files"),
                      {QString::number(Files)}),
       TranslateCount(Folders, QStringLiteral("Search.OneFolder"), QStringLiteral("Search.Folders"),
                      {QString::number(Folders)})});
}
