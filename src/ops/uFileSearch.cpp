#include "uFileSearch.h"

#include "uLang.h"
#include "uLocalFolder.h"
#include "uPlatform.h"
#include "uPlatformIo.h"
#include "uPlatformOps.h"

#include <QByteArrayMatcher>
#include <QMutexLocker>
#include <QRegularExpression>

#include <algorithm>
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
constexpr auto CancelPoll = std::chrono::milliseconds(20);

bool HasUtf16Mark(const QByteArray& Data) { return Data.startsWith("\xFF\xFE") || Data.startsWith("\xFE\xFF"); }

// Lower-cases the ASCII letters of Data in place and tells whether every byte was ASCII. In UTF-8
// and Windows-1252 a byte below 0x80 is always that ASCII character, so this changes nothing else.
bool LowerAscii(QByteArray& Data) {
  uchar Any = 0;
  for (char& C : Data) {
    const uchar B = uchar(C);
    Any |= B;
    C = char(uchar(B - 'A') < 26 ? B | 0x20 : B);
  }
  return Any < 0x80;
}

} // namespace

bool FileContains(const QString& Path, const QString& LowerText) {
  QByteArray Data;
  if (!ReadRegularFile(Path, MaxContentSearchSize, Data))
    return false;
  if (HasUtf16Mark(Data))
    return DecodeText(Data).toLower().contains(LowerText);
  if (!LowerAscii(Data))
    return DecodeText(Data).toLower().contains(LowerText);
  // Plain ASCII text: lower case is ASCII lower case, so the bytes can be searched directly.
  const bool AsciiText = std::all_of(LowerText.cbegin(), LowerText.cend(), [](QChar C) { return C.unicode() < 0x80; });
  return AsciiText && QByteArrayMatcher(LowerText.toLatin1()).indexIn(Data) >= 0;
}

// Content tests on worker threads behind the walk: the walk hands over files in the order it finds
// them, and hits are published in that same order, each once every file before it is decided.
class TFileSearch::TContentTests {
public:
  TContentTests(QString LowerText, std::function<void(const QString&)> Publish, std::function<bool()> Cancelled)
      : FText(std::move(LowerText)), FPublish(std::move(Publish)), FCancelled(std::move(Cancelled)) {
    const unsigned Count = std::clamp(std::thread::hardware_concurrency(), 1u, MaxTestThreads);
    for (unsigned I = 0; I < Count; ++I)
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

  void Add(const QString& Path) {
    std::unique_lock Lock(FLock);
    while (FSlots.size() >= MaxPendingTests) {
      if (FCancelled())
        return;
      FSlotDone.wait_for(Lock, CancelPoll);
    }
    FSlots.push_back({Path, stPending});
    FWorkReady.notify_one();
  }

  // Waits until every file handed over is decided, or the job is cancelled.
  void Finish() {
    std::unique_lock Lock(FLock);
    while (!FSlots.empty() && !FCancelled())
      FSlotDone.wait_for(Lock, CancelPoll);
  }

private:
  enum TState { stPending, stHit, stMiss };
  struct TSlot {
    QString Path;
    TState State;
  };

  void Work() {
    std::unique_lock Lock(FLock);
    for (;;) {
      FWorkReady.wait(Lock, [this] { return FStopping || FNextToTest < FFirstIndex + FSlots.size(); });
      if (FStopping)
        return;
      const size_t Index = FNextToTest++;
      const QString Path = FSlots[Index - FFirstIndex].Path;
      Lock.unlock();
      const bool Hit = !FCancelled() && FileContains(Path, FText);
      Lock.lock();
      // Slots before the first undecided one are gone, and this one was undecided until now.
      FSlots[Index - FFirstIndex].State = Hit ? stHit : stMiss;
      while (!FSlots.empty() && FSlots.front().State != stPending) {
        if (FSlots.front().State == stHit)
          FPublish(FSlots.front().Path);
        FSlots.pop_front();
        ++FFirstIndex;
      }
      FSlotDone.notify_all();
    }
  }

  const QString FText;
  const std::function<void(const QString&)> FPublish;
  const std::function<bool()> FCancelled;
  std::mutex FLock;
  std::condition_variable FWorkReady, FSlotDone;
  std::deque<TSlot> FSlots;
  size_t FFirstIndex = 0; // the number of FSlots.front() in the order of discovery
  size_t FNextToTest = 0;
  bool FStopping = false;
  std::vector<std::thread> FWorkers;
};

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
  if (FSearchText.isEmpty()) {
    ScanFolder(NormalizeFolder(Root), nullptr);
    return;
  }
  TContentTests Tests(
      FSearchText, [this](const QString& Path) { AddResult(Path); }, [this] { return CancelRequested(); });
  ScanFolder(NormalizeFolder(Root), &Tests);
  Tests.Finish();
  CheckCancelled();
}

void TFileSearch::ScanFolder(const QString& D, TContentTests* Tests) {
  SetCurrent(D);
  ++FFoldersScanned;
  QList<TDirEntry> Entries;
  ReadFolderEntries(D, Entries); // a folder that cannot be read has nothing to find
  for (const TDirEntry& E : Entries) {
    CheckCancelled();
    const QString F = JoinPath(D, E.Name);
    const bool IsFolder = E.Kind == ekFolder || (E.Kind == ekLink && GetEntryInfo(F, true).Kind == ekFolder);
    if (!IsFolder)
      FileDone(0); // files examined
    if (MatchesMasks(E.Name)) {
      if (!Tests)
        AddResult(F);
      else if (!IsFolder)
        Tests->Add(F);
    }
    if (E.Kind == ekFolder)
      ScanFolder(F, Tests);
  }
}

bool TFileSearch::MatchesMasks(const QString& Name) const {
  return std::any_of(FMaskList.cbegin(), FMaskList.cend(),
                     [&](const QString& Mask) { return Mask == QLatin1String("*") || MatchesMask(Name, Mask); });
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
