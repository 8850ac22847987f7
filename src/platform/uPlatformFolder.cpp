#include "uPlatformFolder.h"

#include "uPlatformFd.h"
#include "uPlatformNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// The getdents64 buffers of a thread, one per nesting level (a walk's callback may walk another
// folder), kept for the thread's life and never cleared: allocating and clearing 256 KiB costs more
// than reading a small folder.
struct TDentCache {
  std::vector<std::unique_ptr<char[]>> Buffers;
  size_t Depth = 0;
  ~TDentCache();
};
thread_local bool DentCacheGone = false; // readable to the thread's very end, unlike the cache
thread_local TDentCache DentCache;
TDentCache::~TDentCache() { DentCacheGone = true; }

// The buffer of one walk.
class TDentBuffer {
public:
  TDentBuffer() {
    if (DentCacheGone) { // a walk from a destructor at the thread's end
      FOwn.reset(new char[DentBufferSize]);
      FData = FOwn.get();
      return;
    }
    if (DentCache.Buffers.size() == DentCache.Depth)
      DentCache.Buffers.emplace_back(new char[DentBufferSize]);
    FData = DentCache.Buffers[DentCache.Depth++].get();
  }
  ~TDentBuffer() {
    if (!FOwn)
      --DentCache.Depth;
  }
  TDentBuffer(const TDentBuffer&) = delete;
  TDentBuffer& operator=(const TDentBuffer&) = delete;
  char* Data() const { return FData; }

private:
  std::unique_ptr<char[]> FOwn;
  char* FData = nullptr;
};

} // namespace

int WalkFolder(const QString& Path, const TFolderWalk& Each) { return WalkNativeFolder(EncodeFileName(Path), Each); }

int WalkNativeFolder(const QByteArray& Path, const TFolderWalk& Each) {
  const TFd DirFd(::open(Path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return DirFd.Get() < 0 ? errno : WalkOpenFolder(DirFd.Get(), Each);
}

int WalkOpenFolder(int DirFd, const TFolderWalk& Each) {
  const TDentBuffer Buffer;
  for (;;) {
    const ssize_t N = ::getdents64(DirFd, Buffer.Data(), DentBufferSize);
    if (N <= 0)
      return N == 0 ? 0 : errno;
    for (ssize_t Offset = 0; Offset < N;) {
      const auto* D = reinterpret_cast<const dirent64*>(Buffer.Data() + Offset);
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
