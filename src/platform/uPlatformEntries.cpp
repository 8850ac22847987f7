#include "uPlatformEntries.h"

#include "uPlatformFolders.h"
#include "uPlatformListing.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool StatOf(const QString& Path, struct stat& St) {
  return !Path.isEmpty() && ::stat(EncodeFileName(Path).constData(), &St) == 0;
}

// The folder lists an entry spelt exactly Name.
bool FolderListsName(const QString& Folder, const QString& Name) {
  QList<TDirEntry> Entries;
  ReadFolderEntries(Folder, Entries);
  return std::any_of(Entries.cbegin(), Entries.cend(), [&](const TDirEntry& E) { return E.Name == Name; });
}

} // namespace

TEntryKind KindOfMode(quint32 Mode) {
  if (S_ISREG(Mode))
    return ekFile;
  if (S_ISDIR(Mode))
    return ekFolder;
  if (S_ISLNK(Mode))
    return ekLink;
  return ekOther;
}

TEntryInfo GetEntryInfo(const QString& Path, bool FollowLinks) {
  struct stat St {};
  const QByteArray Name = EncodeFileName(Path);
  TEntryInfo Info;
  if ((FollowLinks ? ::stat(Name.constData(), &St) : ::lstat(Name.constData(), &St)) != 0)
    return Info;
  Info.Kind = KindOfMode(St.st_mode);
  Info.Id = {quint64(St.st_dev), quint64(St.st_ino)};
  Info.Size = Info.Kind == ekFolder ? 0 : qint64(St.st_size);
  Info.Mode = St.st_mode & 07777;
  return Info;
}

bool IsFolder(const QString& Path) {
  struct stat St {};
  return StatOf(Path, St) && S_ISDIR(St.st_mode);
}

bool IsFile(const QString& Path) {
  struct stat St {};
  return StatOf(Path, St) && S_ISREG(St.st_mode);
}

bool PathExists(const QString& Path) {
  struct stat St {};
  return !Path.isEmpty() && ::lstat(EncodeFileName(Path).constData(), &St) == 0;
}

TDateTime ModifiedTime(const QString& Path) {
  TFolderItem Item;
  return !Path.isEmpty() && ReadItemInfo(Path, Item) ? UnixToDateTime(Item.MTimeSec, Item.MTimeNsec) : 0;
}

int SetModifiedTime(const QString& Path, TDateTime Time) {
  const qint64 MSecs = DateTimeToQDateTime(Time).toMSecsSinceEpoch();
  const qint64 Seconds = MSecs >= 0 ? MSecs / 1000 : -((-MSecs + 999) / 1000);
  const struct timespec Times[2] = {{0, UTIME_OMIT}, {time_t(Seconds), long(MSecs - Seconds * 1000) * 1000000}};
  return ::utimensat(AT_FDCWD, EncodeFileName(Path).constData(), Times, 0) == 0 ? 0 : errno;
}

QString RealPath(const QString& Path) {
  char* Resolved = ::realpath(EncodeFileName(Path).constData(), nullptr);
  if (!Resolved)
    return {};
  const QString Result = DecodeFileName(Resolved);
  ::free(Resolved);
  return Result;
}

QString AbsolutePath(const QString& Path) {
  // cleanPath works on the text alone, so the escaped bytes of a name pass through it unchanged.
  if (Path.startsWith(u'/'))
    return CleanPath(Path);
  const QString Folder = CurrentFolder();
  return CleanPath(JoinPath(Folder.isEmpty() ? QStringLiteral("/") : Folder, Path));
}

bool IsOwnedByUser(const QString& Path) {
  struct stat St {};
  return ::stat(EncodeFileName(Path).constData(), &St) == 0 && St.st_uid == ::geteuid();
}

bool IsSameEntry(const QString& A, const QString& B) {
  const TEntryInfo IA = GetEntryInfo(A, false), IB = GetEntryInfo(B, false);
  if (IA.Kind == ekMissing || IB.Kind == ekMissing || !(IA.Id == IB.Id))
    return false;
  if (A == B || IA.Kind == ekFolder)
    return true; // a folder has one entry
  // Hard links share the file too: one entry only when both paths lead through the same folder to a
  // name that folder does not list as spelt in B (it found it by another spelling).
  const QString FolderB = ParentFolder(B);
  const TEntryInfo PA = GetEntryInfo(ParentFolder(A), true), PB = GetEntryInfo(FolderB, true);
  if (!(PA.Id == PB.Id))
    return false;
  return LastComponent(A) == LastComponent(B) || !FolderListsName(FolderB, LastComponent(B));
}

bool IsWithinFolder(const QString& Path, const TFileId& Folder) {
  QString P = CleanPath(Path);
  for (;;) {
    const TEntryInfo Info = GetEntryInfo(P, true);
    if (Info.Kind != ekMissing && Info.Id == Folder)
      return true;
    P = ParentFolder(P);
    if (P.isEmpty())
      return false;
  }
}
