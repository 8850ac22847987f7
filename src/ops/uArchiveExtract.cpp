#include "uArchiveExtract.h"

#include "uArchive.h"
#include "uArchiver.h"
#include "uLang.h"
#include "uPlatformEntries.h"
#include "uPlatformError.h"
#include "uPlatformFolders.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uPlatformRemove.h"
#include "uReplacementFile.h"
#include "uTarReader.h"
#include "uTargetFolder.h"
#include "uZipArchive.h"

#include <QScopeGuard>

#include <algorithm>
#include <cerrno>

namespace {

// Bytes asked for per read, 1 MiB; a cancel is noticed and progress moves once per piece.
constexpr qsizetype Piece = 1 << 20;

[[noreturn]] void ThrowTargetError(int Code, const QString& Rel) {
  if (Code == ELOOP)
    throw Exception(TranslateFmt(QStringLiteral("Archive.LinkInTheWay"), {QuotedName(Rel)}));
  if (Code == ENOTDIR)
    throw Exception(TranslateFmt(QStringLiteral("Archive.FileInTheWay"), {QuotedName(Rel)}));
  if (Code == EISDIR)
    throw Exception(TranslateFmt(QStringLiteral("Archive.FolderInTheWay"), {QuotedName(Rel)}));
  throw Exception(TranslateFmt(QStringLiteral("Archive.WriteFailed"), {SystemErrorText(Code)}));
}

[[noreturn]] void ThrowSizeMismatch(qint64 Size) {
  throw Exception(TranslateFmt(QStringLiteral("Archive.SizeMismatch"), {FormatCount(Size)}));
}

QString WithoutSlash(const QString& Name) { return Name.endsWith(QLatin1Char('/')) ? Name.chopped(1) : Name; }

} // namespace

TArchiveExtract::TArchiveExtract() = default;
TArchiveExtract::~TArchiveExtract() = default;

void TArchiveExtract::Extract(const QString& ZipFile, const QStringList& Items, const QString& Dest) {
  FZipFile = ZipFile;
  FDest = NormalizeFolder(Dest);
  FSelection.clear();
  for (const QString& Item : Items)
    FSelection << ArchiveNameForms(Item);
  FTarget = std::make_unique<TTargetFolder>(FDest);
  if (FTarget->OpenError() != 0)
    throw Exception(TranslateFmt(QStringLiteral("Ops.CreateFolderFailed"), {QuotedName(FDest), SystemErrorText(FTarget->OpenError())}));
  switch (ArchiveKindOf(ZipFile)) {
  case akTar:
  case akTarGzip:
    SetTotalsFromIndex();
    ExtractTar(ZipFile, ArchiveKindOf(ZipFile) == akTarGzip);
    break;
  case akTarExternal: {
    QString TarFile;
    GetArchiveIndex(ZipFile, TarFile, [this] { return CancelRequested(); });
    SetTotalsFromIndex();
    ExtractTar(TarFile, false);
    break;
  }
  case akExternal:
    SetTotalsFromIndex();
    ExtractExternal();
    break;
  case akNone:
  case akZip:
    ExtractZip();
    break;
  }
}

void TArchiveExtract::SetTotalsFromIndex() {
  QString TarFile, Prefix;
  QList<TIndexEntry> Index;
  try {
    Index = GetArchiveIndex(FZipFile, TarFile, [this] { return CancelRequested(); });
  } catch (const EOperationAborted&) {
    throw;
  } catch (const Exception&) {
    return; // a damaged archive still gives its good entries; the extraction reports the damage
  }
  int Files = 0;
  qint64 Bytes = 0;
  for (const TIndexEntry& E : std::as_const(Index)) // shared with the cache: no detach
    if (!E.Name.endsWith(QLatin1Char('/')) && MatchSelection(E.Name, FSelection, Prefix)) {
      ++Files;
      Bytes = SaturatingAdd(Bytes, E.Size);
    }
  SetTotals(Files, Bytes);
}

bool TArchiveExtract::TargetOf(const TEntry& E, QString& Rel) {
  QString Prefix;
  if (!MatchSelection(E.Name, FSelection, Prefix))
    return false;
  SetCurrent(E.Name);
  // A name of nothing but "./" and "/": a folder of it is the destination itself, a file has no place.
  if (E.Name.isEmpty()) {
    if (!E.IsDir) {
      AddError(FZipFile, Translate(QStringLiteral("Archive.UnnamedEntry")));
      FileDone(0);
    }
    return false;
  }
  Rel = WithoutSlash(E.Name.mid(Prefix.size()));
  if (SafeTargetPath(FDest, Rel).isEmpty()) {
    AddError(E.Name, Translate(QStringLiteral("Archive.UnsafePath")));
    if (!E.IsDir)
      FileDone(E.Size);
    return false;
  }
  return true;
}

void TArchiveExtract::ExtractEntry(const TEntry& E, const TReadData& Read) {
  QString Rel;
  if (!TargetOf(E, Rel))
    return;
  PerItem(E.Name, [&] {
    if (E.IsDir) {
      if (const int Code = FTarget->MakeFolder(Rel); Code != 0)
        ThrowTargetError(Code, Rel);
    } else if (E.IsLink) {
      WriteLink(E, Rel, Read);
    } else {
      WriteFile(E, Rel, Read);
    }
  });
}

bool TArchiveExtract::MayReplace(const TEntry& E, const QString& Rel) {
  const TOverwriteItem Entry{FZipFile + QLatin1Char('/') + E.Name, E.Size, E.Modified > 0 ? UnixToDateTime(E.Modified) : 0};
  if (FTarget->KindOf(Rel) == ekMissing || AskOverwrite(Entry, LocalOverwriteItem(JoinPath(FDest, Rel))))
    return true;
  FileDone(E.Size);
  return false;
}

// The entry's data go to a replacement of Rel, which takes the old file's place only once the entry is
// complete: a damaged archive, a full disk or a cancel leave what was there. A sparse file's data go
// each to its offset and the size is set last, so its holes stay holes.
void TArchiveExtract::WriteFile(const TEntry& E, const QString& Rel, const TReadData& Read) {
  if (!MayReplace(E, Rel))
    return;
  std::unique_ptr<TReplacementFile> File;
  if (const int Code = FTarget->CreateFile(Rel, File); Code != 0)
    ThrowTargetError(Code, Rel);
  QByteArray Buffer(Piece, Qt::Uninitialized);
  for (const TDataRegion& Region : E.Regions.isEmpty() ? QList<TDataRegion>{{0, E.Size}} : E.Regions) {
    for (qint64 Done = 0; Done < Region.Length;) {
      CheckCancelled();
      const qsizetype Got = Read(Buffer.data(), qsizetype(std::min<qint64>(Piece, Region.Length - Done)));
      if (Got == 0)
        ThrowSizeMismatch(E.Size);
      if (const int Code = File->WriteAt(QByteArrayView(Buffer.constData(), Got), Region.Offset + Done); Code != 0)
        ThrowTargetError(Code, Rel);
      Done += Got;
      AddProgress(Region.Offset + Done);
    }
  }
  // One byte past the stated size is enough to tell an entry that holds more (a lying directory, a
  // bomb): it is never written out.
  if (Read(Buffer.data(), 1) != 0)
    ThrowSizeMismatch(E.Size);
  if (!E.Regions.isEmpty())
    if (const int Code = File->SetSize(E.Size); Code != 0)
      ThrowTargetError(Code, Rel);
  if (E.Modified > 0)
    File->SetModifiedTimeMs(E.Modified * 1000);
  if (const int Code = File->Commit(); Code != 0)
    ThrowTargetError(Code, Rel);
  FileDone(E.Size);
}

// A link's data are its target, which no system takes longer than this.
constexpr qint64 MaxLinkTarget = 4095;

void TArchiveExtract::WriteLink(const TEntry& E, const QString& Rel, const TReadData& Read) {
  if (E.Size > MaxLinkTarget)
    throw Exception(Translate(QStringLiteral("Archive.LinkTooLong")));
  QByteArray Target(qsizetype(E.Size) + 1, Qt::Uninitialized);
  qsizetype Got = 0;
  while (const qsizetype Part = Read(Target.data() + Got, Target.size() - Got))
    if ((Got += Part) > E.Size)
      ThrowSizeMismatch(E.Size);
  if (Got != E.Size)
    ThrowSizeMismatch(E.Size);
  Target.truncate(Got);
  if (!LinkStaysInside(Rel, DecodeFileName(Target)))
    throw Exception(TranslateFmt(QStringLiteral("Archive.LinkLeaves"), {QuotedName(DecodeFileName(Target))}));
  if (!MayReplace(E, Rel))
    return;
  if (const int Code = FTarget->MakeLink(Rel, Target); Code != 0)
    ThrowTargetError(Code, Rel);
  FileDone(E.Size);
}

void TArchiveExtract::ExtractZip() {
  std::unique_ptr<const TZipArchive> Archive;
  try {
    Archive = std::make_unique<const TZipArchive>(FZipFile, false);
  } catch (const TZipArchive::ERefused& Refused) {
    IndexOfRefusedZip(FZipFile, Refused, [this] { return CancelRequested(); });
    SetTotalsFromIndex();
    ExtractExternal();
    return;
  }
  const qint64 Count = Archive->Count();
  QList<TEntry> Entries;
  QList<qint64> Indexes;
  QList<TIndexEntry> Unread; // in a method libzip does not have: 7-Zip extracts them
  QStringList UnreadNames;
  QString Prefix;
  qint64 Bytes = 0;
  int Files = 0;
  for (qint64 I = 0; I < Count; ++I) {
    const TZipArchive::TEntry Z = Archive->Entry(I);
    // Folder or file by the name as it is used ("d\\" is the folder d, and so is "/"), or by the attributes.
    const QString Name = ZipEntryPath(Z.Name, Z.LiteralBackslash, Z.IsDir);
    const bool IsDir = Name.endsWith(QLatin1Char('/')) || (Name.isEmpty() && !Z.Name.isEmpty());
    const TEntry E{Name, IsDir, IsDir ? 0 : Z.Size, Z.Modified, Z.IsLink && !IsDir};
    if (!MatchSelection(E.Name, FSelection, Prefix))
      continue;
    Bytes = SaturatingAdd(Bytes, E.Size);
    Files += IsDir ? 0 : 1;
    if (IsDir || Z.Readable) {
      Entries << E;
      Indexes << I;
    } else {
      Unread.append({E.Name, E.Size});
      UnreadNames << E.Name;
    }
  }
  SetTotals(Files, Bytes);
  for (qsizetype I = 0; I < Entries.size(); ++I) {
    std::unique_ptr<TZipArchive::TReader> Reader;
    ExtractEntry(Entries[I], [&](char* Into, qsizetype Max) {
      if (!Reader)
        Reader = std::make_unique<TZipArchive::TReader>(*Archive, Indexes[I]);
      return Reader->Read(Into, Max);
    });
  }
  if (!Unread.isEmpty())
    ExtractThroughArchiver(UnreadNames, Unread);
}

void TArchiveExtract::ExtractTar(const QString& TarFile, bool Gzip) {
  TTarReader Reader(TarFile, Gzip);
  bool Broken = false;
  // A read that fails leaves the stream where no header can follow: that entry's error line says so
  // and the extraction ends there.
  const TReadData Read = [&](char* Into, qsizetype Max) {
    try {
      return Reader.Read(Into, Max);
    } catch (const Exception&) {
      Broken = true;
      throw;
    }
  };
  while (Reader.Next()) {
    CheckCancelled();
    if (Reader.IsDir() || Reader.IsFile())
      ExtractEntry({Reader.Name(), Reader.IsDir(), Reader.Size(), Reader.ModifiedSeconds(), false, Reader.Regions()}, Read);
    if (Broken)
      return;
  }
}

void TArchiveExtract::MoveExtracted(TTargetFolder& From, const TEntry& E, const QString& Rel) {
  const QString Produced = WithoutSlash(E.Name);
  const TEntryKind Kind = From.KindOf(Produced);
  if (Kind == ekLink || Kind == ekOther)
    throw Exception(Translate(QStringLiteral("Archive.LinkLeftOut")));
  if (Kind != ekFile) // the archiver's run was a success, yet this entry did not come out
    throw Exception(Translate(QStringLiteral("Archive.NotExtracted")));
  if (!MayReplace(E, Rel))
    return;
  const auto Progress = [this](qint64 Done) {
    AddProgress(Done);
    return !CancelRequested();
  };
  if (const int Code = FTarget->MoveFrom(From, Produced, Rel, Progress); Code != 0) {
    CheckCancelled();
    ThrowTargetError(Code, Rel);
  }
  FileDone(E.Size);
}

void TArchiveExtract::ExtractExternal() {
  QString TarFile;
  ExtractThroughArchiver(FSelection, GetArchiveIndex(FZipFile, TarFile)); // const: shared with the cache
}

void TArchiveExtract::ExtractThroughArchiver(const QStringList& Items, const QList<TIndexEntry>& Entries) {
  // The archiver writes into a private folder inside Dest, so moving into place is a rename and a
  // large archive needs no room elsewhere.
  const QString Temp = MakePrivateFolderIn(FDest, QStringLiteral(".parlane-extract-"));
  if (Temp.isEmpty())
    throw Exception(Translate(QStringLiteral("Archive.TempFailed")));
  const auto RemoveTemp = qScopeGuard([&] { RemoveTree(Temp, [](TRemoveEvent, const QString&, int) {}); });
  SetCurrent(LastComponent(FZipFile));
  ExtractWithArchiver(FZipFile, Items, Temp, [this] { return CancelRequested(); });
  TTargetFolder From(Temp);
  QString Rel;
  for (const TIndexEntry& I : Entries) {
    CheckCancelled();
    const TEntry E{I.Name, I.Name.endsWith(QLatin1Char('/')), I.Size, 0};
    if (!TargetOf(E, Rel))
      continue;
    PerItem(E.Name, [&] {
      if (!E.IsDir)
        return MoveExtracted(From, E, Rel);
      if (const int Code = FTarget->MakeFolder(Rel); Code != 0)
        ThrowTargetError(Code, Rel);
    });
  }
}
