/*
 * Looks up, lists, creates, renames and removes directory entries, and walks a tree to report
 * sizes. GetEntryInfo supplies the kind and identity that IsSameEntry and IsWithinFolder compare.
 * Listings are gathered as native bytes first, and ReadFolderEntries decodes them. The size walk
 * instead moves from one open folder descriptor to the next and reports through the caller's two
 * callbacks.
 */
#include "uPlatformOps.h"

#include "uPlatformNames.h"

#include "uNameMasks.h"
#include "uPlatformFd.h"
#include "uPlatformFolder.h"
#include "uPlatformIo.h"
#include "uPlatformNames.h"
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

// Callers make the system call in the argument itself, so errno is read before another call can
// change it.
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
  // Some file systems do not give the type in the listing. ekMissing marks such an entry as still
  // to be looked up, which ReadNativeFolderEntries and TSizeWalker::InfoAt do.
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
  // Any failure leaves the default ekMissing, so a path that may not be searched looks the same as
  // one that does not exist.
  if ((FollowLinks ? ::stat(Name.constData(), &St) : ::lstat(Name.constData(), &St)) != 0)
    return Info;
  Info.Kind = KindOf(St.st_mode);
  // Inode numbers are unique only within one device, so both make up the identity.
  Info.Id = {quint64(St.st_dev), quint64(St.st_ino)};
  Info.Size = Info.Kind == ekFolder ? 0 : qint64(St.st_size);
  Info.Mode = St.st_mode & 07777;
  return Info;
}

int ReadNativeFolderEntries(const QByteArray& Folder, TNativeDirEntries& Entries) {
  Entries = {};
  const int Code = WalkNativeFolder(Folder, [&Entries](int Fd, const char* Name, unsigned char Type) {
    TNativeDirEntries::TItem Item;
    // An offset stays valid when a later append moves the buffer. The names "ab" and "c" are
    // stored as "ab", NUL, "c", NUL, with offsets 0 and 3.
    Item.NameOffset = Entries.Names.size();
    Item.NameSize = qsizetype(std::strlen(Name));
    Item.Kind = KindOf(Type);
    Entries.Names.append(Name, Item.NameSize + 1);
    if (Item.Kind == ekMissing) {
      struct stat St {};
      // Gone meanwhile: whoever uses it next gets the real error.
      Item.Kind = ::fstatat(Fd, Name, &St, AT_SYMLINK_NOFOLLOW) == 0 ? KindOf(St.st_mode) : ekOther;
    }
    Entries.Items.append(Item);
  });
  // A listing that broke off halfway is dropped, so callers get all entries or none.
  if (Code != 0)
    Entries = {};
  return Code;
}

int ReadFolderEntries(const QString& Folder, QList<TDirEntry>& Entries) {
  Entries.clear();
  TNativeDirEntries Raw;
  const int Code = ReadNativeFolderEntries(Native(Folder), Raw);
  Entries.reserve(Raw.Items.size());
  for (const TNativeDirEntries::TItem& Item : Raw.Items)
    Entries.append({DecodeFileName(Raw.NameOf(Item)), Item.Kind});
  return Code;
}

namespace {

// O_NOFOLLOW and O_DIRECTORY make the open fail when a listed folder has meanwhile been replaced
// by a link or a file, so the walk does not leave the tree.
constexpr int FolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Holds only references to the callbacks, so it must not outlive them; WalkTreeSizes uses it as a
// temporary within one statement.
class TSizeWalker {
public:
  TSizeWalker(const TSizeVisit& Visit, const TUnreadableFolder& Unreadable) : FVisit(Visit), FUnreadable(Unreadable) {}

  // The folder Name of the folder open at HolderFd, whose path is Path, and everything below it.
  void Descend(int HolderFd, const char* Name, const QString& Path) {
    const TFd Fd(::openat(HolderFd, Name, FolderOpenFlags));
    if (Fd.Get() < 0) {
      FUnreadable(Path, errno);
      return;
    }
    // Subfolders are remembered and entered once the listing is over, so this folder's entries are
    // all visited before anything deeper. Fd stays open meanwhile, since the subfolders are opened
    // relative to it.
    std::vector<QByteArray> Folders;
    // When the listing fails partway, the folder is reported, and unless the callback throws, the
    // subfolders found so far are still walked.
    if (const int Code = WalkOpenFolder(Fd.Get(), [&](int DirFd, const char* Entry, unsigned char Type) {
          const TEntryInfo Info = InfoAt(DirFd, Entry, KindOf(Type));
          FVisit(Info.Kind, Info.Size);
          if (Info.Kind == ekFolder)
            Folders.emplace_back(Entry);
        }))
      FUnreadable(Path, Code);
    for (const QByteArray& Folder : Folders)
      Descend(Fd.Get(), Folder.constData(), JoinPath(Path, DecodeFileName(Folder)));
  }

private:
  // A listed folder needs no look-up; an entry gone meanwhile counts as an empty file.
  static TEntryInfo InfoAt(int DirFd, const char* Name, TEntryKind Listed) {
    if (Listed == ekFolder)
      return {ekFolder, {}, 0, 0};
    struct stat St {};
    if (::fstatat(DirFd, Name, &St, AT_SYMLINK_NOFOLLOW) != 0)
      return {Listed == ekMissing ? ekOther : Listed, {}, 0, 0};
    const TEntryKind Kind = KindOf(St.st_mode);
    return {Kind, {}, Kind == ekFolder ? 0 : qint64(St.st_size), 0};
  }

  const TSizeVisit& FVisit;
  const TUnreadableFolder& FUnreadable;
};

} // namespace

void WalkTreeSizes(const QString& Path, const TSizeVisit& Visit, const TUnreadableFolder& Unreadable) {
  const TEntryInfo Info = GetEntryInfo(Path, false);
  Visit(Info.Kind, Info.Size);
  if (Info.Kind != ekFolder)
    return;
  // AT_FDCWD resolves a relative Path against the working folder, as an ordinary open would; an
  // absolute one ignores it.
  TSizeWalker(Visit, Unreadable).Descend(AT_FDCWD, Native(Path).constData(), Path);
}

int MakeFolders(const QString& Path, quint32 Mode) {
  const QByteArray Name = Native(Path);
  if (::mkdir(Name.constData(), mode_t(Mode)) == 0)
    return 0;
  int Code = errno;
  // Only a missing parent starts the recursion. With just /a present, /a/b/c fails with ENOENT,
  // the inner call makes /a/b, and then c is tried again.
  if (const QString Parent = ParentFolder(Path); Code == ENOENT && !Parent.isEmpty()) {
    Code = MakeFolders(Parent);
    if (Code == 0)
      Code = Result(::mkdir(Name.constData(), mode_t(Mode)));
  }
  // Something is there already, perhaps made by another process since the first try. stat follows
  // links, so a link to a folder counts as success, while a file stays EEXIST.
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
  // The kernel checks for To and renames in one step, so an entry that appears in between cannot
  // be overwritten.
  if (::renameat2(AT_FDCWD, Old.constData(), AT_FDCWD, New.constData(), RENAME_NOREPLACE) == 0)
    return 0;
  // EINVAL also comes from moving a folder into itself; the plain rename below then fails with it
  // again.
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
  // These two codes can mean that Path is a folder, which unlink refuses; with any other code
  // rmdir is not tried.
  if (FileCode != EISDIR && FileCode != EPERM)
    return FileCode;
  if (::rmdir(Name.constData()) == 0)
    return 0;
  // ENOTDIR shows that Path is no folder after all, so the reason unlink gave is the useful one:
  // EPERM followed by ENOTDIR returns EPERM. A folder that still has entries returns rmdir's own
  // code.
  return errno == ENOTDIR ? FileCode : errno;
}

int CopyLink(const QString& From, const QString& To) {
  std::vector<char> Text(256);
  for (;;) {
    const ssize_t N = ::readlink(Native(From).constData(), Text.data(), Text.size());
    if (N < 0)
      return errno;
    // readlink adds no NUL and does not tell when it cuts the text. A result that fills the buffer
    // may be cut, so 256 bytes in a buffer of 256 are read again with 512; a shorter one leaves
    // room for the NUL.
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
  // Saved first, because unlink may change errno.
  const int Code = errno;
  ::unlink(Temp.constData());
  return Code;
}

bool IsSameEntry(const QString& A, const QString& B) {
  const TEntryInfo IA = GetEntryInfo(A, false), IB = GetEntryInfo(B, false);
  // Links are not followed here, so a link and the file it leads to are different entries.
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
  // If the folder lists only "Read.txt", a B of "READ.TXT" found it by another spelling and is the
  // same entry. If it lists both names, they are two hard links.
  return LastComponent(A) == LastComponent(B) || !FolderListsName(FolderB, LastComponent(B));
}

bool IsWithinFolder(const QString& Path, const TFileId& Folder) {
  QString P = CleanPath(Path);
  for (;;) {
    // A missing level is passed over: for a new name in /a/b, the search goes on with /a/b, then
    // /a, until ParentFolder gives nothing more.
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

// strerror answers in the locale's encoding, and its buffer may be reused, so the text is
// converted into a QString of its own at once.
QString SystemErrorText(int Code) { return QString::fromLocal8Bit(std::strerror(Code)); }
