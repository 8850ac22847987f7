#include "uPlatformOps.h"

#include "uPlatformNames.h"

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
#include <fnmatch.h>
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

int ReadFolderEntries(const QString& Folder, QList<TDirEntry>& Entries, bool WithSizes) {
  Entries.clear();
  const int Code = WalkFolder(Folder, [&Entries, WithSizes](int DirFd, const char* Name, unsigned char Type) {
    TDirEntry E;
    E.Name = DecodeFileName(Name);
    E.Kind = KindOf(Type);
    if (E.Kind == ekMissing || (WithSizes && E.Kind != ekFolder)) {
      struct stat St {};
      if (::fstatat(DirFd, Name, &St, AT_SYMLINK_NOFOLLOW) == 0) {
        E.Kind = KindOf(St.st_mode);
        E.Size = E.Kind == ekFolder ? 0 : qint64(St.st_size);
      } else if (E.Kind == ekMissing) {
        E.Kind = ekOther; // gone meanwhile; whoever uses it next gets the real error
      }
    }
    Entries.append(std::move(E));
  });
  if (Code != 0)
    Entries.clear();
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

bool MatchesMask(const QString& Name, const QString& Mask) {
  // fnmatch also knows [...] sets; "[[]" makes a '[' stand for itself.
  QString Pattern = Mask;
  Pattern.replace(QLatin1Char('['), QLatin1String("[[]"));
  return ::fnmatch(Native(Pattern).constData(), Native(Name).constData(), FNM_CASEFOLD | FNM_NOESCAPE) == 0;
}

bool IsOtherFileSystemError(int Code) { return Code == EXDEV; }

QString SystemErrorText(int Code) { return QString::fromLocal8Bit(std::strerror(Code)); }
