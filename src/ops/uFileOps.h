#pragma once
// The copy, move, delete and count engine, the base of every long job, and small file helpers.

#include "uTypes.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

enum TOverwriteAnswer { oaYes, oaYesAll, oaNo, oaNoAll, oaCancel };

using TOverwriteQuery = std::function<TOverwriteAnswer(const QString& Source, const QString& Target)>;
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

  void Copy(const QStringList& Sources, const QString& Dest);
  void Move(const QStringList& Sources, const QString& Dest);
  void Delete(const QStringList& Sources, bool ToTrash);
  void Count(const QStringList& Sources);

  virtual void Cancel() { FCancelRequested = true; }
  // A closing text for the progress window; empty unless a job has one.
  virtual QString Summary() const { return {}; }

  QString Current() const;
  const QStringList& Errors() const { return FErrors; }
  qint64 TotalBytes() const { return FTotalBytes; }
  qint64 DoneBytes() const { return FDoneBytes; }
  int TotalItems() const { return FTotalItems; }
  void SetTotalItems(int Value) { FTotalItems = Value; }
  int DoneItems() const { return FDoneItems; }
  bool CancelRequested() const { return FCancelRequested; }
  // Milliseconds since the epoch after which Count gives up; 0 means no limit.
  qint64 Deadline() const { return FDeadline; }
  void SetDeadline(qint64 Value) { FDeadline = Value; }

protected:
  void SetTotals(int Files, qint64 Bytes);
  void SetCurrent(const QString& Item);
  void CheckCancelled() const;
  bool AskOverwrite(const QString& Source, const QString& Target);
  void AddError(const QString& Path, const QString& Message);
  void AddProgress(qint64 BytesOfCurrentFile);
  void FileDone(qint64 Bytes);
  // Runs Step; an EOperationAborted passes, any other Exception becomes an error line for Path.
  void PerItem(const QString& Path, const std::function<void()>& Step);

  mutable QMutex FCurrentLock;

private:
  bool FOverwriteAll = false;
  bool FSkipAll = false;
  QStringList FErrors;
  QString FCurrentPath;
  std::atomic<qint64> FTotalBytes = 0;
  std::atomic<qint64> FDoneBytes = 0;
  std::atomic<qint64> FCommittedBytes = 0;
  std::atomic<int> FTotalItems = 0;
  std::atomic<int> FDoneItems = 0;
  std::atomic<bool> FCancelRequested = false;
  std::atomic<qint64> FDeadline = 0;
};

// A size for people: bytes, then KB, MB, GB, TB in binary steps; fixed number format.
QString FormatSize(qint64 Bytes);
