#include "uFileOps.h"

#include "uLang.h"
#include "uPlatformCopy.h"
#include "uPlatformEntries.h"
#include "uPlatformError.h"
#include "uPlatformListing.h"
#include "uPlatformMounts.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uPlatformRemove.h"
#include "uPlatformTrash.h"
#include "uPlatformWrite.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QScopeGuard>

#include <algorithm>
#include <chrono>
#include <map>

// ---- Shared steps of every job ----

namespace {

qint64 SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

} // namespace

QString TFileOperation::Current() const {
  const QMutexLocker Lock(&FCurrentLock);
  return FCurrentPath;
}

void TFileOperation::SetTotals(int Files, qint64 Bytes) {
  FTotalItems = Files;
  FTotalBytes = Bytes;
}

void TFileOperation::SetCurrent(const QString& Item) {
  {
    const QMutexLocker Lock(&FCurrentLock);
    FCurrentPath = Item;
  }
  if (OnProgress) {
    bool Cancel = false;
    OnProgress(Item, Cancel);
    if (Cancel)
      FCancelRequested = true;
  }
  CheckCancelled();
}

void TFileOperation::CheckCancelled() const {
  if (FCancelRequested)
    throw EOperationAborted(Translate(QStringLiteral("Ops.Cancelled")));
}

TOverwriteItem LocalOverwriteItem(const QString& Path) {
  const TEntryInfo Info = GetEntryInfo(Path, true);
  if (Info.Kind == ekMissing)
    return {Path};
  return {Path, Info.Kind == ekFolder ? -1 : Info.Size, ModifiedTime(Path)};
}

bool TFileOperation::AskOverwrite(const TOverwriteItem& Source, const TOverwriteItem& Target) {
  if (FOverwriteAll)
    return true;
  if (FSkipAll || !OnOverwrite)
    return false;
  switch (WaitForAnswer(Source, Target)) {
  case oaYesAll:
    FOverwriteAll = true;
    return true;
  case oaYes:
    return true;
  case oaNoAll:
    FSkipAll = true;
    return false;
  case oaNo:
    return false;
  case oaCancel:
    break;
  }
  throw EOperationAborted(Translate(QStringLiteral("Ops.Cancelled")));
}

// The question is open from FWaitingSince on; once answered its time moves to FWaitedMs. FWaitingSince
// is cleared first and WaitedMs reads FWaitedMs first, so a poll in between sees the wait at most once.
TOverwriteAnswer TFileOperation::WaitForAnswer(const TOverwriteItem& Source, const TOverwriteItem& Target) {
  FWaitingSince = SteadyMs();
  const auto Answered = qScopeGuard([this] { FWaitedMs += SteadyMs() - FWaitingSince.exchange(0); });
  return OnOverwrite(Source, Target);
}

qint64 TFileOperation::WaitedMs() const {
  const qint64 Waited = FWaitedMs;
  const qint64 Since = FWaitingSince;
  return Waited + (Since != 0 ? SteadyMs() - Since : 0);
}

void TFileOperation::AddError(const QString& Path, const QString& Message) {
  FErrors << TranslateFmt(QStringLiteral("Ops.ErrorLine"), {DisplayFileName(Path), Message});
}

void TFileOperation::AddProgress(qint64 BytesOfCurrentFile) {
  FDoneBytes = SaturatingAdd(FCommittedBytes, BytesOfCurrentFile);
}

void TFileOperation::FileDone(qint64 Bytes) {
  ++FDoneItems;
  FCommittedBytes = SaturatingAdd(FCommittedBytes, Bytes);
  FDoneBytes = qint64(FCommittedBytes);
}

void TFileOperation::PerItem(const QString& Path, const std::function<void()>& Step) {
  try {
    Step();
  } catch (const EOperationAborted&) {
    throw;
  } catch (const Exception& E) {
    if (FailureIsCancel())
      throw EOperationAborted(E.Message());
    AddError(Path, E.Message());
  }
}

// ---- Copy, move, delete, count ----

namespace {

[[noreturn]] void ThrowSystemError(const char* Key, int Code) {
  throw Exception(TranslateFmt(QString::fromLatin1(Key), {SystemErrorText(Code)}));
}

void Check(int Code, const char* Key) {
  if (Code != 0)
    ThrowSystemError(Key, Code);
}

void CheckFolderCreated(int Code, const QString& Folder) {
  if (Code != 0)
    throw Exception(
        TranslateFmt(QStringLiteral("Ops.CreateFolderFailed"), {QuotedName(Folder), SystemErrorText(Code)}));
}

// The folder that will hold Path.
QString HolderOf(const QString& Path) {
  const QString Parent = ParentFolder(Path);
  return Parent.isEmpty() ? QStringLiteral("/") : Parent;
}

// A copied folder keeps who else may read it; its owner can always fill it.
quint32 FolderModeFor(const TEntryInfo& Source) { return (Source.Mode & 0777) | 0700; }

} // namespace

QString TFileOperation::TargetPath(const QString& Source, const QString& Dest, bool Single) {
  QString D = Dest;
  if (!D.startsWith(QLatin1Char('/')))
    D = JoinPath(HolderOf(NormalizeFolder(Source)), D);
  const QString Folder = NormalizeFolder(D);
  // On a case-insensitive file system the source's own name in other case is an existing folder too:
  // that is a rename of the source, not a move into it.
  const bool CaseVariant = Single && Folder != NormalizeFolder(Source) && IsSameEntry(NormalizeFolder(Source), Folder);
  const bool IntoFolder =
      !Single || D.endsWith(QLatin1Char('/')) || (GetEntryInfo(D, true).Kind == ekFolder && !CaseVariant);
  return IntoFolder ? JoinPath(Folder, LastComponent(Source)) : Folder;
}

void TFileOperation::CheckNotIntoItself(const QString& Source, const QString& Target, bool FollowLinks) {
  const QString S = NormalizeFolder(Source), T = NormalizeFolder(Target);
  const TEntryInfo SI = GetEntryInfo(S, FollowLinks), TI = GetEntryInfo(T, FollowLinks);
  if (S == T || (SI.Kind != ekMissing && TI.Kind != ekMissing && SI.Id == TI.Id))
    throw Exception(Translate(QStringLiteral("Ops.SameSourceTarget")));
  if (SI.Kind == ekFolder && IsWithinFolder(T, SI.Id))
    throw Exception(Translate(QStringLiteral("Ops.IntoItself")));
}

void TFileOperation::Copy(const QStringList& Sources, const QString& Dest) {
  for (const QString& S : Sources)
    PerItem(S, [&] {
      const QString T = TargetPath(S, Dest, Sources.size() == 1);
      CheckNotIntoItself(S, T, true);
      CheckFolderCreated(MakeFolders(HolderOf(T)), HolderOf(T));
      CopyTree(NormalizeFolder(S), T, ekMissing, false);
    });
}

// Kind: the entry's kind from its folder listing, ekMissing when not known. NewFolder: T lies in a
// folder this copy created, so nothing is there yet.
void TFileOperation::CopyTree(const QString& S, const QString& T, TEntryKind Kind, bool NewFolder) {
  const TEntryInfo Info = Kind == ekFile ? TEntryInfo{ekFile, {}, 0, 0} : GetEntryInfo(S, true);
  if (Info.Kind != ekFolder) {
    CopyOneFile(S, T, NewFolder);
    return;
  }
  SetCurrent(S);
  if (FOpenFolders.contains(Info.Id))
    throw Exception(Translate(QStringLiteral("Ops.LinkLoop")));
  QList<TDirEntry> Entries;
  Check(ReadFolderEntries(S, Entries), "Ops.ReadFolderFailed");
  const bool Created = NewFolder || GetEntryInfo(T, false).Kind == ekMissing;
  CheckFolderCreated(MakeFolders(T, FolderModeFor(Info)), T);

  FOpenFolders << Info.Id << GetEntryInfo(T, true).Id;
  const struct TClose {
    QList<TFileId>& Open;
    ~TClose() { Open.resize(Open.size() - 2); }
  } Close{FOpenFolders};
  for (const TDirEntry& E : Entries) {
    const QString Name = JoinPath(S, E.Name);
    PerItem(Name, [&] { CopyTree(Name, JoinPath(T, E.Name), E.Kind, Created); });
  }
}

void TFileOperation::CopyOneFile(const QString& S, const QString& T, bool NewFolder) {
  SetCurrent(S);
  const TEntryKind Existing = NewFolder ? ekMissing : GetEntryInfo(T, false).Kind;
  if (Existing != ekMissing && Existing != ekFolder && !AskOverwrite(LocalOverwriteItem(S), LocalOverwriteItem(T))) {
    FileDone(GetEntryInfo(S, true).Size); // a skipped file still advances the progress
    return;
  }
  CopyFileData(S, T);
}

void TFileOperation::CopyFileData(const QString& S, const QString& T) {
  qint64 Copied = 0;
  TCopyFailure Failure;
  const auto Progress = [this, &Copied](qint64 Done, qint64) {
    Copied = Done;
    AddProgress(Done);
    return !CancelRequested();
  };
  if (CopyFileWithProgress(S, T, Progress, Failure) == crOk) {
    FileDone(Copied);
    return;
  }
  CheckCancelled(); // a cancelled copy ends the job; the routine left no partial target
  throw Exception(CopyFailureText(Failure));
}

void TFileOperation::Move(const QStringList& Sources, const QString& Dest) {
  for (const QString& S : Sources)
    PerItem(S, [&] {
      const QString Source = NormalizeFolder(S);
      const QString T = TargetPath(S, Dest, Sources.size() == 1);
      if (!IsSameEntry(Source, T))
        CheckNotIntoItself(Source, T, false);
      CheckFolderCreated(MakeFolders(HolderOf(T)), HolderOf(T));
      MoveItem(Source, T);
    });
}

void TFileOperation::MoveItem(const QString& S, const QString& T) {
  SetCurrent(S);
  if (IsSameEntry(S, T)) { // the same entry, perhaps spelt in another case: rename in place
    if (S != T)
      Check(RenameEntry(S, T, true), "Ops.MoveFailed");
    return;
  }
  const TEntryInfo SI = GetEntryInfo(S, false), TI = GetEntryInfo(T, false);
  const bool SFolder = SI.Kind == ekFolder, TFolder = TI.Kind == ekFolder;
  // A rename refuses a mount point anyway; a merge or a move to another file system would empty it.
  if (SFolder && IsMountRoot(S))
    throw Exception(Translate(QStringLiteral("Ops.MountPointLeft")));
  if (SFolder && TFolder) {
    MergeMove(S, T);
    return;
  }
  if (SI.Kind != ekMissing && TI.Kind != ekMissing && SFolder != TFolder)
    throw Exception(TranslateFmt(QStringLiteral("Ops.NameCollision"), {QuotedName(LastComponent(T))}));
  // An existing target file is replaced in one step by the rename or the copy, never deleted first.
  const bool Replace = TI.Kind != ekMissing;
  if (Replace && !AskOverwrite(LocalOverwriteItem(S), LocalOverwriteItem(T))) {
    FileDone(SI.Size);
    return;
  }
  const int Code = RenameEntry(S, T, Replace);
  if (Code == 0)
    AdvanceAfterRename(S, T);
  else if (IsOtherFileSystemError(Code))
    MoveAcross(S, T, SI);
  else
    ThrowSystemError("Ops.MoveFailed", Code);
}

// To another file system: the source goes only once its copy is complete.
void TFileOperation::MoveAcross(const QString& S, const QString& T, const TEntryInfo& Source) {
  switch (Source.Kind) {
  case ekFolder:
    CheckFolderCreated(MakeFolders(T, FolderModeFor(Source)), T);
    MergeMove(S, T);
    return;
  case ekLink:
    Check(CopyLink(S, T), "Ops.MoveLinkFailed");
    Check(RemoveEntry(S), "Ops.DeleteSourceFailed");
    FileDone(Source.Size);
    return;
  default:
    CopyFileData(S, T);
    Check(RemoveEntry(S), "Ops.DeleteSourceFailed");
  }
}

void TFileOperation::MergeMove(const QString& SDir, const QString& TDir) {
  QList<TDirEntry> Entries;
  Check(ReadFolderEntries(SDir, Entries), "Ops.ReadFolderFailed");
  for (const TDirEntry& E : Entries) {
    const QString Name = JoinPath(SDir, E.Name);
    PerItem(Name, [&] { MoveItem(Name, JoinPath(TDir, E.Name)); });
  }
  RemoveEntry(SDir); // stays when skipped or failed items are left in it
}

// A rename moves everything at once: the progress advances by what Count found for it.
void TFileOperation::AdvanceAfterRename(const QString& S, const QString& T) {
  if (FTotalItems <= 0)
    return;
  std::pair<int, qint64> Moved;
  if (const auto Known = FCounted.constFind(S); Known != FCounted.cend()) {
    Moved = *Known;
  } else {
    TFileOperation Counter;
    Counter.CountForProgress({T});
    Moved = {Counter.TotalItems(), Counter.TotalBytes()};
  }
  FDoneItems += Moved.first;
  FDoneBytes = SaturatingAdd(FDoneBytes, Moved.second);
  FCommittedBytes = qint64(FDoneBytes);
}

void TFileOperation::Delete(const QStringList& Sources, bool ToTrash) {
  for (const QString& S : Sources)
    PerItem(S, [&] {
      const QString P = NormalizeFolder(S);
      if (!ToTrash) {
        DeleteTree(P);
        return;
      }
      SetCurrent(P);
      if (const int Code = MoveToTrash(P))
        ThrowSystemError("Ops.TrashFailed", Code);
      ++FDoneItems;
    });
}

// The first failure ends the deletion of the whole top-level source Top and is its one error line.
void TFileOperation::DeleteTree(const QString& Top) {
  RemoveTree(Top, [&](TRemoveEvent Event, const QString& P, int Code) {
    switch (Event) {
    case reItem:
      SetCurrent(P);
      return;
    case reRemoved:
      ++FDoneItems;
      return;
    case reFailed:
      if (P == Top)
        ThrowSystemError("Ops.DeleteFailed", Code);
      throw Exception(TranslateFmt(QStringLiteral("Ops.DeleteInsideFailed"), {QuotedName(P), SystemErrorText(Code)}));
    case reMountPoint:
      throw Exception(P == Top ? Translate(QStringLiteral("Ops.MountPointLeft"))
                               : TranslateFmt(QStringLiteral("Ops.MountPointInsideLeft"), {QuotedName(P)}));
    case reChanged:
      throw Exception(TranslateFmt(QStringLiteral("Ops.DeleteChanged"), {QuotedName(P)}));
    }
  });
}

void TFileOperation::Count(const QStringList& Sources) { CountSources(Sources, true); }

void TFileOperation::SetTotalEntries(int Value) {
  FTotalItems = Value;
  FCountsEntries = true;
}

void TFileOperation::CountForProgress(const QStringList& Sources) { CountSources(Sources, false); }

// A folder that cannot be read ends a Strict count; otherwise it counts as empty.
void TFileOperation::CountSources(const QStringList& Sources, bool Strict) {
  FTotalItems = 0;
  FTotalFolders = 0;
  FTotalBytes = 0;
  FCounted.clear();
  const auto Visit = [this](TEntryKind Kind, qint64 Size) { CountPath(Kind, Size); };
  const auto Unreadable = [Strict](const QString& Folder, int Code) {
    if (Strict)
      throw Exception(TranslateFmt(QStringLiteral("Ops.CountFolderFailed"), {Folder, SystemErrorText(Code)}));
  };
  for (const QString& S : Sources) {
    const QString P = NormalizeFolder(S);
    const int Items = FTotalItems;
    const qint64 Bytes = FTotalBytes;
    WalkTreeSizes(P, Visit, Unreadable);
    FCounted.insert(P, {FTotalItems - Items, FTotalBytes - Bytes});
  }
}

// One path of the tree: a path that does not exist counts as one file of 0 bytes, a folder not at all.
void TFileOperation::CountPath(TEntryKind Kind, qint64 Size) {
  CheckCancelled();
  if (FDeadline != 0 && QDateTime::currentMSecsSinceEpoch() > FDeadline)
    throw EOperationAborted(Translate(QStringLiteral("Ops.TimeLimit")));
  if (Kind == ekFolder) {
    ++FTotalFolders;
    return;
  }
  FTotalBytes = SaturatingAdd(FTotalBytes, Size);
  ++FTotalItems;
}

// ---- Free functions ----

QString CopyFailureText(const TCopyFailure& Failure) {
  static const std::map<TCopyStep, const char*> Keys = {
      {csOpenSource, "Copy.OpenSourceFailed"}, {csCreateTarget, "Copy.CreateTargetFailed"},
      {csReadSource, "Copy.ReadSourceFailed"}, {csWriteTarget, "Copy.WriteTargetFailed"},
      {csReplaceTarget, "Copy.ReplaceTargetFailed"}};
  if (Failure.Step == csSourceNotRegular)
    return Translate(QStringLiteral("Copy.SourceNotRegular"));
  const auto Key = Keys.find(Failure.Step);
  return Key == Keys.end() ? Translate(QStringLiteral("Run.Failed"))
                           : TranslateFmt(QString::fromLatin1(Key->second), {SystemErrorText(Failure.Code)});
}

bool IsValidFileName(const QString& Name) {
  const QString Trimmed = Name.trimmed();
  if (Trimmed.isEmpty() || Name == QLatin1String(".") || Name == QLatin1String(".."))
    return false;
  return std::none_of(Name.cbegin(), Name.cend(), [](QChar C) { return C.unicode() < 32 || C == QLatin1Char('/'); });
}
