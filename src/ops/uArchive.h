#pragma once
// Archives as folders: what kind a file is, the rows of one folder level inside it, and the process-wide
// index of archives (built once per version of the file, shared by every thread).

#include "uTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// By file-name suffix, tested in this order on the lower-cased name.
enum TArchiveKind {
  akNone,        // not an archive
  akZip,         // .zip
  akTar,         // .tar
  akTarGzip,     // .tar.gz, .tgz
  akTarExternal, // .tar.bz2, .tbz2, .tar.xz, .txz, .tar.zst: decompressed by the external archiver
  akExternal     // .7z, .rar: listed and extracted by the external archiver
};

// One row of a folder level inside an archive.
struct TArchiveItem {
  QString Name; // the name at this level, no '/'
  bool IsDir = false;
  qint64 Size = 0; // uncompressed; 0 for folders
  TDateTime Time = 0;
};
Q_DECLARE_TYPEINFO(TArchiveItem, Q_RELOCATABLE_TYPE);

// One entry of the index of an archive.
struct TIndexEntry {
  QString Name; // the full path inside the archive, '/' separated, no leading '/', folders end with '/'
  qint64 Size = 0;
  TDateTime Time = 0;
};
Q_DECLARE_TYPEINFO(TIndexEntry, Q_RELOCATABLE_TYPE); // an index grows by realloc, not entry by entry

TArchiveKind ArchiveKindOf(const QString& FileName);
bool IsArchiveFile(const QString& FileName);
bool IsZipFile(const QString& FileName);
// The file name of Path without its archive suffix (the last extension when it has none of them): the
// folder name for extracting the whole archive.
QString ArchiveBaseName(const QString& Path);

// Backslashes become '/' (unless LiteralBackslash: a Unix writer's backslash is part of a name, as
// unzip reads it), then leading '/' go.
QString NormalizeArchiveName(const QString& Name, bool LiteralBackslash = false);
// What a typed or selected name inside an archive may stand for: the name as it is (leading '/' gone),
// then, where it holds a backslash, the name with its backslashes as separators.
QStringList ArchiveNameForms(const QString& Name);
// A ZIP entry's name as it is listed and extracted: normalised, a folder's with its '/' also when
// only its attributes (IsDir) say it is one.
QString ZipEntryPath(const QString& Name, bool LiteralBackslash, bool IsDir);
// The rows directly inside the folder InnerDir ('' for the root, else ending with '/') of the archive.
// Entries that differ in name stay apart, one name in other letter case too; names that could not be a
// row ("..", ".", a NUL) are left out. Throws Exception when the archive cannot be read.
// Cancelled is asked along the way (while an index is built); answering true ends it with EOperationAborted.
QList<TArchiveItem> ListArchiveLevel(const QString& ZipFile, const QString& InnerDir,
                                     const std::function<bool()>& Cancelled = {});

// The identity of one version of a file: its size and modification time.
QString ArchiveStamp(const QString& Path);
// The index of an archive, from the cache while the file's stamp is unchanged: a ZIP's entries in
// libzip's order (as ZipEntryPath names them; a folder's time 0), or as the external archiver lists
// one that libzip refuses, libzip's reason standing when that cannot read it either. TarFile
// receives the decompressed plain tar of an akTarExternal archive ('' otherwise). Throws Exception;
// EOperationAborted when Cancelled (asked while the external archiver runs) answers true.
QList<TIndexEntry> GetArchiveIndex(const QString& ZipFile, QString& TarFile,
                                   const std::function<bool()>& Cancelled = {});

// The index of a ZIP archive that libzip refused (ERefused, passed in as Refused), as the external
// archiver lists it; when that cannot read it either, Refused is thrown, libzip's reason standing.
QList<TIndexEntry> IndexOfRefusedZip(const QString& ZipFile, const Exception& Refused,
                                     const std::function<bool()>& Cancelled = {});

// EntryName (normalised) is selected by Selection (normalised items; folders end with '/'; empty means
// everything). Prefix receives the folder inside the archive that holds the selected item: the part of
// the entry after it is its path below the destination. Names compare exactly.
bool MatchSelection(const QString& EntryName, const QStringList& Selection, QString& Prefix);
// Dest + '/' + RelName, or '' when RelName could leave Dest or is no name: empty, absolute, with a ".."
// or "." component or a NUL.
QString SafeTargetPath(const QString& Dest, const QString& RelName);
// The link Rel (a safe name below the destination) to Target stays inside the destination, wherever
// its folder lies: Target is relative, climbs with its ".." first, no higher than Rel's folder lies
// deep, and then only descends. (A ".." after a name would climb out of wherever that name leads.)
bool LinkStaysInside(const QString& Rel, const QString& Target);
