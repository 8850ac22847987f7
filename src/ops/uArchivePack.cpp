/*
 * Packs in two passes: the sources are first walked into a flat list of pairs, then each pair is
 * checked against the names known so far and queued in the archive. The contents are written when
 * the archive is closed, so progress and cancelling during that stage go through the callback
 * given to Close.
 */
#include "uArchivePack.h"

#include "uArchive.h"
#include "uLang.h"
#include "uPlatformEntries.h"
#include "uPlatformError.h"
#include "uPlatformListing.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uPlatformWrite.h"
#include "uRegularFile.h"
#include "uZipArchive.h"

#include <QSet>

#include <algorithm>

void TArchivePack::Pack(const QString& ZipFile, const QStringList& Sources, const QString& InnerDir) {
  QString Inner = NormalizeArchiveName(InnerDir, true); // a folder as the listing names it
  // An empty Inner stays empty, so the sources land at the top; "docs" becomes "docs/" and a.txt
  // is stored as "docs/a.txt".
  if (!Inner.isEmpty() && !Inner.endsWith(QLatin1Char('/')))
    Inner += QLatin1Char('/');
  QList<TPair> Pairs;
  for (const QString& S : Sources) {
    const QString Source = NormalizeFolder(S);
    PerItem(Source, [&] { Collect(Source, Inner + LastComponent(Source), Pairs); });
  }
  CountForProgress(Sources);
  if (!PathExists(ZipFile))
    if (const int Code = MakeFolders(ParentFolder(ZipFile)); Code != 0)
      throw Exception(TranslateFmt(QStringLiteral("Ops.CreateFolderFailed"),
                                   {QuotedName(ParentFolder(ZipFile)), SystemErrorText(Code)}));
  TZipArchive Archive(ZipFile, true);
  QSet<QString> Names;
  for (qint64 I = 0, N = Archive.Count(); I < N; ++I) {
    const TZipArchive::TEntry E = Archive.Entry(I);
    Names.insert(NormalizeArchiveName(E.Name, E.LiteralBackslash));
  }
  QList<qint64> Added; // the sizes of the files added, which count as done once they are written
  for (const TPair& Pair : Pairs) {
    SetCurrent(Pair.Name);
    PerItem(Pair.Name, [&] { AddPair(Archive, Pair, Names, Added); });
  }
  SetCurrent(ZipFile);
  const bool Written = Archive.Close([&](qint64 BytesRead) {
    AddProgress(BytesRead);
    return !CancelRequested();
  });
  if (!Written)
    CheckCancelled();
  for (const qint64 Size : Added)
    FileDone(Size);
}

void TArchivePack::Collect(const QString& Path, const QString& Name, QList<TPair>& Pairs) {
  CheckCancelled();
  // Whatever is not a folder becomes a file pair here, even a FIFO; AddPair later sorts out what
  // cannot be read.
  if (GetEntryInfo(Path, false).Kind != ekFolder) {
    Pairs.append({Path, Name});
    return;
  }
  // The empty local path is what marks a folder for AddPair.
  Pairs.append({QString(), Name + QLatin1Char('/')});
  QList<TDirEntry> Entries;
  if (const int Code = ReadFolderEntries(Path, Entries); Code != 0)
    throw Exception(TranslateFmt(QStringLiteral("Ops.ReadFolderFailed"), {SystemErrorText(Code)}));
  // Sorted so that the order in the archive does not depend on how the file system lists the
  // folder.
  std::sort(Entries.begin(), Entries.end(), [](const TDirEntry& A, const TDirEntry& B) { return A.Name < B.Name; });
  for (const TDirEntry& E : Entries) {
    const QString Child = JoinPath(Path, E.Name);
    PerItem(Child, [&] { Collect(Child, Name + QLatin1Char('/') + E.Name, Pairs); });
  }
}

void TArchivePack::AddPair(TZipArchive& Archive, const TPair& Pair, QSet<QString>& Names, QList<qint64>& Added) {
  const bool IsFolder = Pair.LocalPath.isEmpty();
  // Names also holds what this job has added: of /a/x.txt and /b/x.txt the second is reported,
  // while folders of one name merge silently.
  if (Names.contains(Pair.Name)) {
    if (IsFolder)
      return;
    AddError(Pair.Name, Translate(QStringLiteral("Archive.NameExists")));
    // The skipped file still counts as done, as CountForProgress was given its source too.
    FileDone(GetEntryInfo(Pair.LocalPath, true).Size);
    return;
  }
  if (IsFolder) {
    Archive.AddFolder(Pair.Name);
  } else {
    // libzip reads the file only when the archive is written, where one unreadable file would fail
    // them all: what cannot be read (or is no regular file, such as a FIFO) is left out now.
    const TRegularFile File(EncodeFileName(Pair.LocalPath));
    if (!File.IsOpen())
      throw Exception(Translate(QStringLiteral("Archive.SourceUnreadable")));
    Archive.AddFile(Pair.Name, Pair.LocalPath);
    Added.append(File.Size());
  }
  // Reached only when nothing above threw, so an unreadable file does not block a later one of the
  // same name.
  Names.insert(Pair.Name);
}
