#include "uPlatformOps.h"

#include "uPlatformNames.h"

#include "uNameMasks.h"
#include "uPlatformFolder.h"
#include "uPlatformIo.h"
#include "uPlatformPaths.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {


QByteArray Native(const QString& Path) { return EncodeFileName(Path); }

int Result(int Status) { return Status == 0 ? 0 : errno; }

TEntryKind KindOf(mode_t Mode) {
  if (S_ISREG(Mode))
    return ekFile;
  if (S_ISDIR(Mode))
    return ekFolder;
  if (S_ISLNK(Mode))
    return ekLink;
  return ekOther;
}

TEntryKind KindOf(unsigned char DirentType) {
  switch (DirentType) {
  case DT_REG:
    return ekFile;
  case DT_DIR:
    return ekFolder;
  case DT_LNK:
    return ekLink;
  case DT_UNKNOWN:
    return ekMissing;
  default:
    return ekOther;
  }
}


// The folder lists an entry spelt exactly Name.
bool FolderListsName(const QString& Folder, const QString& Name) {
  QList<TDirEntry> Entries;
  ReadFolderEntries(Folder, Entries);
  return std::any_of(Entries.cbegin(), Entries.cend(), [&](const TDirEntry& E) { return E.Name == Name; });
}

} // namespace

TEntryInfo GetEntryInfo(const QString& Path, bool FollowLinks) {
  struct stat St {};
  const QByteArray Name = Native(Path);
  TEntryInfo Info;
  if ((FollowLinks ? ::stat(Name.constData(), &St) : ::lstat(Name.constData(), &St)) != 0)
    return Info;
  Info.Kind = KindOf(St.st_mode);
  Info.Id = {quint64(St.st_dev), quint64(St.st_ino)};
  Info.Size = Info.Kind == ekFolder ? 0 : qint64(St.st_size);
  Info.Mode = St.st_mode & 07777;
  return Info;
}

int ReadNativeFolderEntries(const QByteArray& Folder, TNativeDirEntries& Entries, bool WithSizes) {
  Entries = {};
  const int Code = WalkNativeFolder(Folder, [&Entries, WithSizes](int Fd, const char* Name, unsigned char Type) {
    TNativeDirEntries::TItem Item;
    Item.NameOffset = Entries.Names.size();
    Item.NameSize = qsizetype(std::strlen(Name));
    Item.Kind = KindOf(Type);
    Entries.Names.append(Name, Item.NameSize + 1);
    if (Item.Kind == ekMissing || (WithSizes && Item.Kind != ekFolder)) {
      struct stat St {};
      if (::fstatat(Fd, Name, &St, AT_SYMLINK_NOFOLLOW) == 0) {
        Item.Kind = KindOf(St.st_mode);
        Item.Size = Item.Kind == ekFolder ? 0 : qint64(St.st_size);
      } else if (Item.Kind == ekMissing) {
        Item.Kind = ekOther; // gone meanwhile; whoever uses it next gets the real error
      }
    }
    Entries.Items.append(Item);
  });
  if (Code != 0)
    Entries = {};
  return Code;
}

int ReadFolderEntries(const QString& Folder, QList<TDirEntry>& Entries, bool WithSizes) {
  Entries.clear();
  TNativeDirEntries Raw;
  const int Code = ReadNativeFolderEntries(Native(Folder), Raw, WithSizes);
  Entries.reserve(Raw.Items.size());
  for (const TNativeDirEntries::TItem& Item : Raw.Items)
    Entries.append({DecodeFileName(Raw.NameOf(Item)), Item.Kind, Item.Size});
  return Code;
}

int MakeFolders(const QString& Path, quint32 Mode) {
  const QByteArray Name = Native(Path);
  if (::mkdir(Name.constData(), mode_t(Mode)) == 0)
    return 0;
  int Code = errno;
  if (const QString Parent = ParentFolder(Path); Code == ENOENT && !Parent.isEmpty()) {
    Code = MakeFolders(Parent);
    if (Code == 0)
      Code = Result(::mkdir(Name.constData(), mode_t(Mode)));
  }
  if (Code == EEXIST) {
    struct stat St {};
    return ::stat(Name.constData(), &St) == 0 && S_ISDIR(St.st_mode) ? 0 : EEXIST;
  }
  return Code;
}

int RenameEntry(const QString& From, const QString& To, bool Replace) {
  const QByteArray Old = Native(From), New = Native(To);
  if (Replace)
    return Result(::rename(Old.constData(), New.constData()));
  if (::renameat2(AT_FDCWD, Old.constData(), AT_FDCWD, New.constData(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL)
    return errno;
  // A file system without RENAME_NOREPLACE: check first, then rename.
  struct stat St {};
  if (::lstat(New.constData(), &St) == 0)
    return EEXIST;
  return Result(::rename(Old.constData(), New.constData()));
}

int RemoveEntry(const QString& Path) {
  const QByteArray Name = Native(Path);
  if (::unlink(Name.constData()) == 0)
    return 0;
  const int FileCode = errno;
  if (FileCode != EISDIR && FileCode != EPERM)
    return FileCode;
  if (::rmdir(Name.constData()) == 0)
    return 0;
  return errno == ENOTDIR ? FileCode : errno;
}

int CopyLink(const QString& From, const QString& To) {
  std::vector<char> Text(256);
  for (;;) {
    const ssize_t N = ::readlink(Native(From).constData(), Text.data(), Text.size());
    if (N < 0)
      return errno;
    if (size_t(N) < Text.size()) {
      Text[size_t(N)] = 0;
      break;
    }
    Text.resize(Text.size() * 2);
  }
  const QByteArray Target = Native(To);
  if (::symlink(Text.data(), Target.constData()) == 0)
    return 0;
  if (errno != EEXIST)
    return errno;
  // Replace what is there in one step: a link under a free name, renamed over it.
  const QByteArray Temp = Native(TemporaryNameBeside(To));
  if (::symlink(Text.data(), Temp.constData()) != 0)
    return errno;
  if (::rename(Temp.constData(), Target.constData()) == 0)
    return 0;
  const int Code = errno;
  ::unlink(Temp.constData());
  return Code;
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

bool MatchesMask(const QString& Name, const QString& Mask) { return TNameMasks({Mask}).Matches(Name); }

bool IsOtherFileSystemError(int Code) { return Code == EXDEV; }

QString SystemErrorText(int Code) { return QString::fromLocal8Bit(std::strerror(Code)); }
