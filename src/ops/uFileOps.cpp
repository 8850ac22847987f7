#include "uFileOps.h"

#include "uLang.h"

#include <QMutexLocker>

// ---- Shared steps of every job ----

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

bool TFileOperation::AskOverwrite(const QString& Source, const QString& Target) {
  if (FOverwriteAll)
    return true;
  if (FSkipAll || !OnOverwrite)
    return false;
  switch (OnOverwrite(Source, Target)) {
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

void TFileOperation::AddError(const QString& Path, const QString& Message) {
  FErrors << TranslateFmt(QStringLiteral("Ops.ErrorLine"), {Path, Message});
}

void TFileOperation::AddProgress(qint64 BytesOfCurrentFile) { FDoneBytes = FCommittedBytes + BytesOfCurrentFile; }

void TFileOperation::FileDone(qint64 Bytes) {
  ++FDoneItems;
  FCommittedBytes += Bytes;
  FDoneBytes = qint64(FCommittedBytes);
}

void TFileOperation::PerItem(const QString& Path, const std::function<void()>& Step) {
  try {
    Step();
  } catch (const EOperationAborted&) {
    throw;
  } catch (const Exception& E) {
    AddError(Path, E.Message());
  }
}

// ---- Free functions ----

QString FormatSize(qint64 Bytes) {
  const auto Scaled = [Bytes](const char* Key, int Shift, int Decimals) {
    return TranslateFmt(QString::fromLatin1(Key),
                        {QString::number(double(Bytes) / double(qint64(1) << Shift), 'f', Decimals)});
  };
  if (Bytes < 1024)
    return TranslateFmt(QStringLiteral("Size.Bytes"), {QString::number(Bytes)});
  if (Bytes <= 0xFFFFF)
    return Scaled("Size.KB", 10, 1);
  if (Bytes <= 0x3FFFFFFF)
    return Scaled("Size.MB", 20, 1);
  if (Bytes <= 0xFFFFFFFFFFLL)
    return Scaled("Size.GB", 30, 2);
  return Scaled("Size.TB", 40, 2);
}
