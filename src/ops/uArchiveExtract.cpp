/*
 * Brings each kind of archive down to TEntry values and puts them below one TTargetFolder. Extract
 * sets the selection and the target that the other methods share, then chooses the ZIP, tar or
 * external route by the archive's kind. ZIP and tar entries pass through ExtractEntry with a
 * callback that delivers their bytes to WriteFile; the external archiver fills a temporary folder
 * first, and MoveExtracted takes its files from there. Both routes use TargetOf and MayReplace, so
 * selection, path check and overwrite question work alike.
 */
#include "uArchiveExtract.h"

#include "uArchive.h"
#include "uArchiver.h"
#include "uLang.h"
#include "uPlatform.h"
#include "uPlatformIo.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uPlatformRemove.h"
#include "uTarReader.h"
#include "uTargetFolder.h"
#include "uZipArchive.h"

#include <QScopeGuard>

#include <cerrno>
#include <unistd.h>

namespace {

// Bytes asked for per read, 1 MiB; a cancel is noticed and progress moves once per piece.
constexpr qsizetype Piece = 1 << 20;

// ELOOP means a symbolic link was met, so its message names the entry; other codes show the
// system's own text.
[[noreturn]] void ThrowTargetError(int Code, const QString& Rel) {
  if (Code == ELOOP)
    throw Exception(TranslateFmt(QStringLiteral("Archive.LinkInTheWay"), {QuotedName(Rel)}));
  throw Exception(TranslateFmt(QStringLiteral("Archive.WriteFailed"), {SystemErrorText(Code)}));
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
    FSelection << NormalizeArchiveName(Item);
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
    // Called for TarFile; a failure here ends the job, while SetTotalsFromIndex swallows the same
    // failure. The second lookup comes from the cache while the archive's stamp is unchanged.
    GetArchiveIndex(ZipFile, TarFile);
    SetTotalsFromIndex();
    ExtractTar(TarFile, false);
    break;
  }
  case akExternal:
    SetTotalsFromIndex();
    ExtractExternal();
    break;
  // A name without a known suffix is tried as a ZIP too.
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
    Index = GetArchiveIndex(FZipFile, TarFile);
  } catch (const Exception&) {
    return; // a damaged archive still gives its good entries; the extraction reports the damage
  }
  int Files = 0;
  qint64 Bytes = 0;
  for (const TIndexEntry& E : std::as_const(Index)) // shared with the cache: no detach
    if (MatchSelection(E.Name, FSelection, Prefix)) {
      // Folders count as items of size 0: a folder with files of 10 and 20 bytes gives 3 items and
      // 30 bytes.
      ++Files;
      Bytes += E.Size;
    }
  SetTotals(Files, Bytes);
}

// Rel keeps the selected item's own name but not the folders above it: with "a/b/" selected, the
// entry "a/b/c.txt" has the prefix "a/" and Rel becomes "b/c.txt". Use Rel only when the result is
// true; an unselected entry leaves its old value.
bool TArchiveExtract::TargetOf(const TEntry& E, QString& Rel) {
  QString Prefix;
  if (!MatchSelection(E.Name, FSelection, Prefix))
    return false;
  Rel = WithoutSlash(E.Name.mid(Prefix.size()));
  SetCurrent(E.Name);
  if (SafeTargetPath(FDest, Rel).isEmpty()) {
    AddError(E.Name, Translate(QStringLiteral("Archive.UnsafePath")));
    FileDone(0);
    return false;
  }
  return true;
}

void TArchiveExtract::ExtractEntry(const TEntry& E, const TReadData& Read) {
  QString Rel;
  if (!TargetOf(E, Rel))
    return;
  // Read is called only for a file that will be written, so folders and declined files cost no
  // decompression.
  PerItem(E.Name, [&] {
    if (E.IsDir) {
      if (const int Code = FTarget->MakeFolder(Rel); Code != 0)
        ThrowTargetError(Code, Rel);
      FileDone(0);
    } else {
      WriteFile(E, Rel, Read);
    }
  });
}

bool TArchiveExtract::MayReplace(const TEntry& E, const QString& Rel) {
  const TEntryKind Kind = FTarget->KindOf(Rel);
  if (Kind == ekMissing)
    return true;
  if (!AskOverwrite(FZipFile + QLatin1Char('/') + E.Name, JoinPath(FDest, Rel))) {
    // Declined files count with their full size, and callers must not report them again.
    FileDone(E.Size);
    return false;
  }
  // A link in the place goes itself; what it leads to is never written.
  if (Kind == ekLink)
    if (const int Code = FTarget->RemoveFile(Rel); Code != 0)
      ThrowTargetError(Code, Rel);
  return true;
}

void TArchiveExtract::WriteFile(const TEntry& E, const QString& Rel, const TReadData& Read) {
  if (!MayReplace(E, Rel))
    return;
  int Fd = -1;
  if (const int Code = FTarget->CreateFile(Rel, Fd); Code != 0)
    ThrowTargetError(Code, Rel);
  // Set only after the last step, so leaving early by any exception makes the guard remove the
  // file.
  bool Complete = false;
  // A half-written file would pass for the entry: it goes on a cancel and on any failure.
  const auto Cleanup = qScopeGuard([&] {
    ::close(Fd);
    if (!Complete)
      FTarget->RemoveFile(Rel);
  });
  QByteArray Buffer(Piece, Qt::Uninitialized);
  qint64 Written = 0;
  for (;;) {
    CheckCancelled();
    const qsizetype Got = Read(Buffer.data(), Piece);
    if (Got == 0)
      break;
    if (const int Code = WriteFully(Fd, QByteArrayView(Buffer.constData(), Got)); Code != 0)
      ThrowTargetError(Code, Rel);
    Written += Got;
    // Takes the running total of this entry, not the size of the last piece.
    AddProgress(Written);
  }
  // Set after the last write, because writing would change the time again.
  if (E.Modified > 0)
    SetModifiedTime(Fd, E.Modified);
  Complete = true;
  FileDone(Written);
}

// The entries are walked twice because the totals must be known before the first file is written.
void TArchiveExtract::ExtractZip() {
  const TZipArchive Archive(FZipFile, false);
  const qint64 Count = Archive.Count();
  QList<TEntry> Entries;
  // Runs parallel to Entries: if archive entries 2 and 4 are selected, Entries[1] belongs to
  // Indexes[1], which is 4.
  QList<qint64> Indexes;
  QString Prefix;
  qint64 Bytes = 0;
  for (qint64 I = 0; I < Count; ++I) {
    const TZipArchive::TEntry Z = Archive.Entry(I);
    const TEntry E{NormalizeArchiveName(Z.Name), Z.Name.endsWith(QLatin1Char('/')), Z.Size, Z.Modified};
    if (MatchSelection(E.Name, FSelection, Prefix)) {
      Entries << E;
      Indexes << I;
      Bytes += E.Size;
    }
  }
  SetTotals(int(Entries.size()), Bytes);
  for (qsizetype I = 0; I < Entries.size(); ++I) {
    // Opened at the first read, inside PerItem, so a failure to open belongs to this entry.
    std::unique_ptr<TZipArchive::TReader> Reader;
    ExtractEntry(Entries[I], [&](char* Into, qsizetype Max) {
      if (!Reader)
        Reader = std::make_unique<TZipArchive::TReader>(Archive, Indexes[I]);
      return Reader->Read(Into, Max);
    });
  }
}

// The reader is a single forward stream and Read serves its current entry, so each entry has to be
// finished before Next is called.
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
    // TarIndex leaves out the same other kinds, so the totals match what is extracted here.
    if (Reader.IsDir() || Reader.IsFile())
      ExtractEntry({Reader.Name(), Reader.IsDir(), Reader.Size(), Reader.ModifiedSeconds()}, Read);
    if (Broken)
      return;
  }
}

void TArchiveExtract::MoveExtracted(TTargetFolder& From, const TEntry& E, const QString& Rel) {
  const QString Produced = WithoutSlash(E.Name);
  // The kind comes from what the archiver really wrote, since the index does not tell links from
  // files.
  const TEntryKind Kind = From.KindOf(Produced);
  if (Kind == ekLink || Kind == ekOther)
    throw Exception(Translate(QStringLiteral("Archive.LinkLeftOut")));
  if (Kind == ekFile) {
    if (!MayReplace(E, Rel))
      return;
    if (const int Code = FTarget->MoveFrom(From, Produced, Rel); Code != 0)
      ThrowTargetError(Code, Rel);
  }
  FileDone(E.Size);
}

void TArchiveExtract::ExtractExternal() {
  // The archiver writes into a private folder inside Dest, so moving into place is a rename and a
  // large archive needs no room elsewhere.
  const QString Temp = MakePrivateFolderIn(FDest, QStringLiteral(".parlane-extract-"));
  if (Temp.isEmpty())
    throw Exception(Translate(QStringLiteral("Archive.TempFailed")));
  // Declared before From, so From is destroyed first and the folder is removed after it, on errors
  // and cancels too.
  const auto RemoveTemp = qScopeGuard([&] { RemoveTree(Temp, [](TRemoveEvent, const QString&, int) {}); });
  SetCurrent(LastComponent(FZipFile));
  ExtractWithArchiver(FZipFile, FSelection, Temp);
  TTargetFolder From(Temp);
  QString TarFile, Rel;
  const QList<TIndexEntry> Index = GetArchiveIndex(FZipFile, TarFile); // const: shared with the cache
  for (const TIndexEntry& I : Index) {
    CheckCancelled();
    const TEntry E{I.Name, I.Name.endsWith(QLatin1Char('/')), I.Size, 0};
    if (!TargetOf(E, Rel))
      continue;
    PerItem(E.Name, [&] {
      if (!E.IsDir)
        return MoveExtracted(From, E, Rel);
      // Folders are created rather than moved: the target may already exist, and the files below
      // are moved one by one.
      if (const int Code = FTarget->MakeFolder(Rel); Code != 0)
        ThrowTargetError(Code, Rel);
      FileDone(0);
    });
  }
}
