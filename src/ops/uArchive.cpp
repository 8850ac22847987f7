#include "uArchive.h"

#include "uArchiver.h"
#include "uFileOps.h"
#include "uLang.h"
#include "uPlatformEntries.h"
#include "uPlatformPaths.h"
#include "uPlatformRemove.h"
#include "uTarReader.h"
#include "uZipArchive.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QThreadPool>

#include <utility>

namespace {

struct TSuffixKind {
  const char* Suffix;
  TArchiveKind Kind;
};
const TSuffixKind KindSuffixes[] = {
    {".zip", akZip},          {".tar", akTar},           {".tar.gz", akTarGzip},     {".tgz", akTarGzip},
    {".tar.bz2", akTarExternal}, {".tbz2", akTarExternal}, {".tar.xz", akTarExternal}, {".txz", akTarExternal},
    {".tar.zst", akTarExternal}, {".7z", akExternal},      {".rar", akExternal},
};
// Longer suffixes before the shorter ones they end with.
const char* const BaseNameSuffixes[] = {".tar.gz", ".tar.bz2", ".tar.xz", ".tar.zst", ".tgz",
                                        ".tbz2",   ".txz",     ".tar",    ".zip",     ".7z"};

struct TIndexCache {
  QString Stamp;
  QList<TIndexEntry> Entries;
  QString TarFile;
  bool OwnCopy = false; // TarFile is a decompressed copy of the cache's own, in a folder of its own
};

// A decompressed copy goes with the version of the archive it was made from.
void RemoveCopy(const TIndexCache& Value) {
  if (Value.OwnCopy)
    RemoveTree(ParentFolder(Value.TarFile), [](TRemoveEvent, const QString&, int) {});
}

// The index cache and its lock, for the whole process. Keyed by the exact path: two archives whose
// names differ only in letter case are two files here. The copies it holds go when the program ends.
struct TIndexCacheTable {
  QMutex Lock;
  QHash<QString, TIndexCache> Entries;
  ~TIndexCacheTable() {
    for (const TIndexCache& Value : std::as_const(Entries))
      RemoveCopy(Value);
  }
};
TIndexCacheTable& IndexCache() {
  static TIndexCacheTable Cache;
  return Cache;
}

// How often a listing looks whether it is still wanted.
constexpr int CancelCheckEntries = 4096;

QList<TIndexEntry> TarIndex(const QString& TarFile, bool Gzip, const TArchiverCancel& Cancelled) {
  QList<TIndexEntry> Entries;
  TTarReader Reader(TarFile, Gzip);
  // Entries packed together mostly share their second: each second is converted to local time once.
  qint64 Seconds = 0;
  TDateTime Time = 0; // of Seconds
  while (Reader.Next()) {
    if (Cancelled && Entries.size() % CancelCheckEntries == 0 && Cancelled())
      throw EOperationAborted(Translate(QStringLiteral("Ops.Cancelled")));
    if (!Reader.IsDir() && !Reader.IsFile())
      continue;
    if (Reader.ModifiedSeconds() != Seconds) {
      Seconds = Reader.ModifiedSeconds();
      Time = Reader.Time();
    }
    Entries.append({Reader.Name(), Reader.IsDir() ? 0 : Reader.Size(), Time});
  }
  return Entries;
}

// Freeing the names of a replaced index takes a good part of the time the new one took to build: a pool
// thread does it, so the listing does not wait for it.
void DropStaleIndex(TIndexCache&& Stale) {
  RemoveCopy(Stale);
  if (!Stale.Entries.isEmpty())
    QThreadPool::globalInstance()->start([Stale = std::move(Stale)]() mutable { Stale = {}; });
}

// A compressed tar is decompressed into a copy of its own first, unless it is a plain tar under a
// compressed tar's name: then it is read where it is.
void IndexCompressedTar(const QString& ZipFile, const TArchiverCancel& Cancelled, TIndexCache& Value) {
  if (IsPlainTar(ZipFile)) {
    Value.TarFile = ZipFile;
    Value.Entries = TarIndex(ZipFile, false, Cancelled);
    return;
  }
  Value.TarFile = DecompressWithArchiver(ZipFile, Cancelled);
  Value.OwnCopy = true;
  try {
    Value.Entries = TarIndex(Value.TarFile, false, Cancelled);
  } catch (...) {
    RemoveCopy(Value);
    throw;
  }
}

// The entries as libzip reads them, in its order. A ZIP's folder rows show no time, so a folder entry
// keeps time 0.
QList<TIndexEntry> LibzipIndex(const QString& ZipFile, const TArchiverCancel& Cancelled) {
  const TZipArchive Archive(ZipFile, false);
  QList<TIndexEntry> Entries;
  Entries.reserve(Archive.Count());
  qint64 Seconds = 0;
  TDateTime Time = 0; // of Seconds
  for (qint64 I = 0, N = Archive.Count(); I < N; ++I) {
    if (Cancelled && I % CancelCheckEntries == 0 && Cancelled())
      throw EOperationAborted(Translate(QStringLiteral("Ops.Cancelled")));
    const TZipArchive::TEntry E = Archive.Entry(I);
    if (E.Modified != Seconds) {
      Seconds = E.Modified;
      Time = UnixToDateTime(Seconds);
    }
    QString Path = ZipEntryPath(E.Name, E.LiteralBackslash, E.IsDir);
    const bool Folder = Path.endsWith(QLatin1Char('/'));
    Entries.append({std::move(Path), E.Size, Folder ? 0 : Time});
  }
  return Entries;
}

// One that libzip refuses is listed by the external archiver; when that cannot read it either,
// libzip's reason stands.
QList<TIndexEntry> ZipIndex(const QString& ZipFile, const TArchiverCancel& Cancelled) {
  try {
    return LibzipIndex(ZipFile, Cancelled);
  } catch (const TZipArchive::ERefused& Refused) {
    try {
      return ListWithArchiver(ZipFile, Cancelled);
    } catch (const EOperationAborted&) {
      throw;
    } catch (const Exception&) {
      throw Exception(Refused.Message());
    }
  }
}

TIndexCache BuildIndex(const QString& ZipFile, const TArchiverCancel& Cancelled) {
  TIndexCache Value;
  switch (ArchiveKindOf(ZipFile)) {
  case akTar:
    Value.Entries = TarIndex(ZipFile, false, Cancelled);
    break;
  case akTarGzip:
    Value.Entries = TarIndex(ZipFile, true, Cancelled);
    break;
  case akTarExternal:
    IndexCompressedTar(ZipFile, Cancelled, Value);
    break;
  case akZip:
    Value.Entries = ZipIndex(ZipFile, Cancelled);
    break;
  case akExternal:
    Value.Entries = ListWithArchiver(ZipFile, Cancelled);
    break;
  case akNone:
    break;
  }
  return Value;
}

bool IsRowName(QStringView Name) {
  return Name != u".." && Name != u"." && !Name.contains(QChar(0));
}

// The rows of InnerDir from the entries of an archive in their order; a folder row that comes from the
// folder's own entry takes its time.
class TLevelRows {
public:
  explicit TLevelRows(const QString& InnerDir) : FInnerDirs(ArchiveNameForms(InnerDir)) {}

  // Name: normalised.
  void Add(QStringView Name, qint64 Size, TDateTime Time) {
    // Entries come folder by folder: most lie below the folder row just made.
    if (!FLastFolder.isEmpty() && Name.startsWith(FLastFolder))
      return;
    const auto Inner = std::find_if(FInnerDirs.cbegin(), FInnerDirs.cend(), [&](const QString& Dir) {
      return Name.startsWith(Dir) && Name.size() > Dir.size();
    });
    if (Inner == FInnerDirs.cend())
      return;
    const QStringView Rest = Name.sliced(Inner->size());
    const qsizetype Slash = Rest.indexOf(QLatin1Char('/'));
    const bool IsDir = Slash >= 0;
    const QStringView RowName = IsDir ? Rest.first(Slash) : Rest;
    if (IsDir)
      FLastFolder = Name.first(Inner->size() + Slash + 1).toString();
    if (RowName.isEmpty() || !IsRowName(RowName))
      return;
    const QString Key = RowName.toString() + (IsDir ? QLatin1Char('/') : QLatin1Char(':'));
    if (FRowOf.contains(Key))
      return; // the first entry decides: a folder first seen through a deeper entry keeps time 0
    FRowOf.insert(Key);
    const bool OwnEntry = IsDir && Slash == Rest.size() - 1;
    FRows.append({RowName.toString(), IsDir, IsDir ? 0 : Size, IsDir && !OwnEntry ? 0 : Time});
  }
  QList<TArchiveItem> Rows() const { return FRows; }

private:
  QStringList FInnerDirs; // the forms InnerDir may stand for, the literal one first
  QString FLastFolder; // InnerDir and the folder row last met with its '/'
  QList<TArchiveItem> FRows;
  QSet<QString> FRowOf; // the names with a row; a folder and a file of one name are two rows
};

} // namespace

TArchiveKind ArchiveKindOf(const QString& FileName) {
  const QString Lower = LastComponent(FileName).toLower();
  for (const TSuffixKind& S : KindSuffixes)
    if (Lower.endsWith(QLatin1String(S.Suffix)) && Lower.size() > qsizetype(qstrlen(S.Suffix)))
      return S.Kind;
  return akNone;
}

bool IsArchiveFile(const QString& FileName) { return ArchiveKindOf(FileName) != akNone; }

bool IsZipFile(const QString& FileName) { return ArchiveKindOf(FileName) == akZip; }

QString ArchiveBaseName(const QString& Path) {
  const QString Name = LastComponent(Path);
  const QString Lower = Name.toLower();
  for (const char* Suffix : BaseNameSuffixes)
    if (Lower.endsWith(QLatin1String(Suffix)))
      return Name.chopped(qsizetype(qstrlen(Suffix)));
  const qsizetype Dot = Name.lastIndexOf(QLatin1Char('.'));
  return Dot > 0 ? Name.left(Dot) : Name;
}

QString NormalizeArchiveName(const QString& Name, bool LiteralBackslash) {
  QString Result = Name;
  if (!LiteralBackslash)
    Result.replace(QLatin1Char('\\'), QLatin1Char('/'));
  qsizetype Start = 0;
  while (Start < Result.size() && Result[Start] == QLatin1Char('/'))
    ++Start;
  return Result.mid(Start);
}

QStringList ArchiveNameForms(const QString& Name) {
  QStringList Forms{NormalizeArchiveName(Name, true)};
  if (Name.contains(QLatin1Char('\\')))
    Forms << NormalizeArchiveName(Name);
  return Forms;
}

QString ArchiveStamp(const QString& Path) {
  const TEntryInfo Info = GetEntryInfo(Path, true);
  return QString::number(Info.Size) + QLatin1Char('|') + QString::number(ModifiedTime(Path), 'g', 17);
}

QList<TIndexEntry> GetArchiveIndex(const QString& ZipFile, QString& TarFile, const std::function<bool()>& Cancelled) {
  const QString Stamp = ArchiveStamp(ZipFile);
  TIndexCacheTable& Cache = IndexCache();
  {
    const QMutexLocker Lock(&Cache.Lock);
    if (const auto Hit = Cache.Entries.constFind(ZipFile); Hit != Cache.Entries.cend() && Hit->Stamp == Stamp) {
      TarFile = Hit->TarFile;
      return Hit->Entries;
    }
  }
  TIndexCache Value = BuildIndex(ZipFile, Cancelled);
  Value.Stamp = Stamp;
  TarFile = Value.TarFile;
  const QList<TIndexEntry> Entries = Value.Entries;
  TIndexCache Stale;
  {
    const QMutexLocker Lock(&Cache.Lock);
    Stale = std::exchange(Cache.Entries[ZipFile], std::move(Value));
  }
  DropStaleIndex(std::move(Stale));
  return Entries;
}

QString ZipEntryPath(const QString& Name, bool LiteralBackslash, bool IsDir) {
  QString Path = NormalizeArchiveName(Name, LiteralBackslash);
  if (IsDir && !Path.isEmpty() && !Path.endsWith(QLatin1Char('/')))
    Path += QLatin1Char('/');
  return Path;
}

QList<TIndexEntry> IndexOfRefusedZip(const QString& ZipFile, const Exception& Refused,
                                     const std::function<bool()>& Cancelled) {
  QString TarFile;
  try {
    return GetArchiveIndex(ZipFile, TarFile, Cancelled);
  } catch (const EOperationAborted&) {
    throw;
  } catch (const Exception&) {
    throw Exception(Refused.Message()); // no archive to 7-Zip either (or no 7-Zip): libzip said why
  }
}

QList<TArchiveItem> ListArchiveLevel(const QString& ZipFile, const QString& InnerDir,
                                     const std::function<bool()>& Cancelled) {
  QString TarFile;
  const QList<TIndexEntry> Index = GetArchiveIndex(ZipFile, TarFile, Cancelled);
  TLevelRows Rows(InnerDir);
  // Read through a const list: the index is shared with the cache, and a detach would copy it whole.
  for (const TIndexEntry& E : Index)
    Rows.Add(E.Name, E.Size, E.Time);
  return Rows.Rows();
}

bool MatchSelection(const QString& EntryName, const QStringList& Selection, QString& Prefix) {
  Prefix.clear();
  if (Selection.isEmpty())
    return true;
  for (const QString& S : Selection) {
    if (EntryName == S || (S.endsWith(QLatin1Char('/')) && EntryName.startsWith(S))) {
      Prefix = S.left(S.lastIndexOf(QLatin1Char('/'), S.size() - 2) + 1);
      return true;
    }
  }
  return false;
}

QString SafeTargetPath(const QString& Dest, const QString& RelName) {
  if (RelName.isEmpty() || RelName.startsWith(QLatin1Char('/')) || RelName.contains(QChar(0)))
    return {};
  for (const QStringView Part : QStringView(RelName).tokenize(QLatin1Char('/')))
    if (Part == u".." || Part == u".")
      return {};
  return JoinPath(Dest, RelName);
}

bool LinkStaysInside(const QString& Rel, const QString& Target) {
  if (Target.isEmpty() || Target.startsWith(QLatin1Char('/')) || Target.contains(QChar(0)))
    return false;
  qsizetype Depth = Rel.count(QLatin1Char('/')); // of the link's folder below the destination
  bool Descending = false;
  for (const QStringView Part : QStringView(Target).tokenize(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (Part == u".")
      continue;
    if (Part != u"..")
      Descending = true;
    else if (Descending || --Depth < 0)
      return false;
  }
  return true;
}
