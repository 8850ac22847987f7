#pragma once
// The copy, move, delete and count engine, the base of every long job, and small file helpers.

#include "uFileEntry.h"
#include "uPlatformCopy.h"
#include "uPlatformEntries.h"
#include "uTypes.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

enum TOverwriteAnswer { oaYes, oaYesAll, oaNo, oaNoAll, oaCancel };

// One side of an overwrite question: where the item is, in full, as the user reads it (a local path, a
// remote address, an entry inside an archive), and its size and modification time where known.
struct TOverwriteItem {
  QString Location;
  qint64 Size = -1;   // -1: not known
  TDateTime Time = 0; // 0: not known
};
// The side that is the local file or folder at Path, with its size and time as they are now.
TOverwriteItem LocalOverwriteItem(const QString& Path);

using TOverwriteQuery = std::function<TOverwriteAnswer(const TOverwriteItem& Source, const TOverwriteItem& Target)>;
using TProgressProc = std::function<void(const QString& Item, bool& Cancel)>;

// Ends an operation early (cancel, the overwrite question's cancel, a deadline); never an error line.
class EOperationAborted : public Exception {
public:
  using Exception::Exception;
};

// One long job on a worker thread. The user-interface thread polls the counters and Current and may
// call Cancel; failures of single items are collected in Errors and the job goes on.
class TFileOperation {
public:
  TFileOperation() = default;
  virtual ~TFileOperation() = default;
  TFileOperation(const TFileOperation&) = delete;
  TFileOperation& operator=(const TFileOperation&) = delete;

  TOverwriteQuery OnOverwrite;
  TProgressProc OnProgress;

  // Each source (file or folder, recursively, links followed) into or to Dest; see TargetPath.
  void Copy(const QStringList& Sources, const QString& Dest);
  // Each source into or to Dest (also a single rename): a rename on one file system, else a copy whose
  // source is deleted once its copy succeeded. Links are moved as links; a mount point stays.
  void Move(const QStringList& Sources, const QString& Dest);
  // To the desktop's trash, or permanently and recursively; links go, never what they lead to, and
  // a mount point is never entered.
  void Delete(const QStringList& Sources, bool ToTrash);
  // Recomputes TotalItems (files: folders are not items), TotalFolders and TotalBytes (links not
  // followed); gives up past Deadline. A folder that cannot be read ends the count with a message naming it.
  void Count(const QStringList& Sources);
  // Count for the progress figures of a job that follows: a folder that cannot be read counts as
  // empty, since the job itself reports it.
  void CountForProgress(const QStringList& Sources);

  virtual void Cancel() { FCancelRequested = true; }
  // A closing text for the progress window; empty unless a job has one.
  virtual QString Summary() const { return {}; }

  QString Current() const;
  const QStringList& Errors() const { return FErrors; }
  qint64 TotalBytes() const { return FTotalBytes; }
  qint64 DoneBytes() const { return FDoneBytes; }
  // The progress counts files, or (once SetTotalEntries was called) the chosen entries themselves,
  // folders among them, for a job that does not look inside them first.
  int TotalItems() const { return FTotalItems; }
  void SetTotalEntries(int Value);
  bool CountsEntries() const { return FCountsEntries; }
  int DoneItems() const { return FDoneItems; }
  // The folders Count met, the sources that are folders among them.
  int TotalFolders() const { return FTotalFolders; }
  bool CancelRequested() const { return FCancelRequested; }
  // Whether a failure met now counts as the cancel: once the user has cancelled, a failure is the
  // cancel's doing (a connection broken off under the job, say) and ends the job as the cancel does,
  // with no error line and no message.
  bool FailureIsCancel() const { return FCancelRequested; }
  // Milliseconds the job has waited for answers to its questions, the one open now included: not
  // working time, so the rate leaves it out.
  qint64 WaitedMs() const;
  // The failure that ended the whole job, as one more error line: the runner reports it with the rest.
  void AddFailure(const QString& Line) { FErrors << Line; }
  // Milliseconds since the epoch after which Count gives up; 0 means no limit.
  qint64 Deadline() const { return FDeadline; }
  void SetDeadline(qint64 Value) { FDeadline = Value; }

protected:
  void SetTotals(int Files, qint64 Bytes);
  void SetCurrent(const QString& Item);
  void CheckCancelled() const;
  bool AskOverwrite(const TOverwriteItem& Source, const TOverwriteItem& Target);
  void AddError(const QString& Path, const QString& Message);
  void AddProgress(qint64 BytesOfCurrentFile);
  void FileDone(qint64 Bytes);
  // Runs Step; an EOperationAborted passes, any other Exception becomes an error line for Path.
  void PerItem(const QString& Path, const std::function<void()>& Step);

  // Where Source goes for Dest. A relative Dest is taken from Source's folder. A Single source goes
  // to the name Dest itself unless Dest is an existing folder or ends with '/'; otherwise every source
  // goes into the folder Dest under its own name.
  static QString TargetPath(const QString& Source, const QString& Dest, bool Single);
  // Throws when Target is Source itself or lies inside the folder Source. FollowLinks: a link counts
  // as what it leads to (a copy), else as itself (a move).
  static void CheckNotIntoItself(const QString& Source, const QString& Target, bool FollowLinks);

  mutable QMutex FCurrentLock;

private:
  TOverwriteAnswer WaitForAnswer(const TOverwriteItem& Source, const TOverwriteItem& Target);
  void CopyTree(const QString& S, const QString& T, TEntryKind Kind, bool NewFolder);
  void CopyOneFile(const QString& S, const QString& T, bool NewFolder);
  void CopyFileData(const QString& S, const QString& T);
  void MoveItem(const QString& S, const QString& T);
  void MoveAcross(const QString& S, const QString& T, const TEntryInfo& Source);
  void MergeMove(const QString& SDir, const QString& TDir);
  void AdvanceAfterRename(const QString& S, const QString& T);
  void DeleteTree(const QString& Top);
  void CountSources(const QStringList& Sources, bool Strict);
  void CountPath(TEntryKind Kind, qint64 Size);

  // The source and target folders of the copy in progress, outermost first: a folder reached again
  // through a link would copy itself without end.
  QList<TFileId> FOpenFolders;
  // Files and bytes of each source that Count counted, so a renamed source needs no new count.
  QHash<QString, std::pair<int, qint64>> FCounted;
  bool FOverwriteAll = false;
  bool FSkipAll = false;
  QStringList FErrors;
  QString FCurrentPath;
  std::atomic<qint64> FTotalBytes = 0;
  std::atomic<qint64> FDoneBytes = 0;
  std::atomic<qint64> FCommittedBytes = 0;
  std::atomic<int> FTotalItems = 0;
  std::atomic<int> FDoneItems = 0;
  std::atomic<int> FTotalFolders = 0;
  std::atomic<bool> FCountsEntries = false;
  std::atomic<bool> FCancelRequested = false;
  std::atomic<qint64> FDeadline = 0;
  std::atomic<qint64> FWaitedMs = 0;
  std::atomic<qint64> FWaitingSince = 0; // steady-clock milliseconds; 0 while no question is open
};

// The message for a failed file copy, with the system's reason.
QString CopyFailureText(const TCopyFailure& Failure);

// Name can be given to a new file or folder: not blank, not "." or "..", no '/' and no control character.
bool IsValidFileName(const QString& Name);

