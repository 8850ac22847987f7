#include "uPlatformFolder.h"

#include "uPlatformFd.h"
#include "uPlatformNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t DentBufferSize = 256 * 1024;
constexpr unsigned StatMask = STATX_TYPE | STATX_SIZE | STATX_MTIME;

bool IsDotOrDotDot(const char* Name) {
  return Name[0] == '.' && (Name[1] == 0 || (Name[1] == '.' && Name[2] == 0));
}

// Follows links so a link to a folder lists as a folder; a dangling link lists as itself.
bool FillFromStat(int DirFd, const char* Name, TFolderItem& Item) {
  struct statx St {};
  if (::statx(DirFd, Name, AT_STATX_DONT_SYNC, StatMask, &St) != 0 &&
      ::statx(DirFd, Name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, StatMask, &St) != 0)
    return false;
  Item.IsDir = S_ISDIR(St.stx_mode);
  Item.Size = Item.IsDir ? 0 : qint64(St.stx_size);
  Item.MTimeSec = St.stx_mtime.tv_sec;
  Item.MTimeNsec = qint32(St.stx_mtime.tv_nsec);
  return true;
}

} // namespace

int WalkFolder(const QString& Path, const TFolderWalk& Each) {
  const TFd DirFd(::open(EncodeFileName(Path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return DirFd.Get() < 0 ? errno : WalkOpenFolder(DirFd.Get(), Each);
}

int WalkOpenFolder(int DirFd, const TFolderWalk& Each) {
  // Not cleared: getdents64 fills only what it reads, and clearing 256 KiB for each folder of a tree
  // cost a count a tenth of its time.
  const std::unique_ptr<char[]> Buffer(new char[DentBufferSize]);
  for (;;) {
    const ssize_t N = ::getdents64(DirFd, Buffer.get(), DentBufferSize);
    if (N <= 0)
      return N == 0 ? 0 : errno;
    for (ssize_t Offset = 0; Offset < N;) {
      const auto* D = reinterpret_cast<const dirent64*>(Buffer.get() + Offset);
      Offset += D->d_reclen;
      if (D->d_name[0] != 0 && !IsDotOrDotDot(D->d_name))
        Each(DirFd, D->d_name, D->d_type);
    }
  }
}

bool ReadFolderItems(const QString& Path, QList<TFolderItem>& Items) {
  Items.clear();
  const int Code = WalkFolder(Path, [&Items](int DirFd, const char* Name, unsigned char Type) {
    TFolderItem Item;
    Item.Name = DecodeFileName(Name);
    Item.IsDir = Type == DT_DIR;
    FillFromStat(DirFd, Name, Item);
    Items.append(std::move(Item));
  });
  if (Code != 0)
    Items.clear();
  return Code == 0;
}

bool ReadItemInfo(const QString& Path, TFolderItem& Item) {
  Item = TFolderItem();
  Item.Name = Path;
  return FillFromStat(AT_FDCWD, EncodeFileName(Path).constData(), Item);
}
