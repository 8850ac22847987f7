#include "uPlatformListing.h"

#include "uPlatformEntries.h"
#include "uPlatformFd.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

// ---- The walk

namespace {

constexpr size_t DentBufferSize = 256 * 1024;

bool IsDotOrDotDot(const char* Name) {
  return Name[0] == '.' && (Name[1] == 0 || (Name[1] == '.' && Name[2] == 0));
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

// ---- The entries

namespace {

TEntryKind KindOfType(unsigned char DirentType) {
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

} // namespace

int ReadNativeFolderEntries(const QByteArray& Folder, TNativeDirEntries& Entries) {
  Entries = {};
  const int Code = WalkNativeFolder(Folder, [&Entries](int Fd, const char* Name, unsigned char Type) {
    TNativeDirEntries::TItem Item;
    Item.NameOffset = Entries.Names.size();
    Item.NameSize = qsizetype(std::strlen(Name));
    Item.Kind = KindOfType(Type);
    Entries.Names.append(Name, Item.NameSize + 1);
    if (Item.Kind == ekMissing) {
      struct stat St {};
      // Gone meanwhile: whoever uses it next gets the real error.
      Item.Kind = ::fstatat(Fd, Name, &St, AT_SYMLINK_NOFOLLOW) == 0 ? KindOfMode(St.st_mode) : ekOther;
    }
    Entries.Items.append(Item);
  });
  if (Code != 0)
    Entries = {};
  return Code;
}

int ReadFolderEntries(const QString& Folder, QList<TDirEntry>& Entries) {
  Entries.clear();
  TNativeDirEntries Raw;
  const int Code = ReadNativeFolderEntries(EncodeFileName(Folder), Raw);
  Entries.reserve(Raw.Items.size());
  for (const TNativeDirEntries::TItem& Item : Raw.Items)
    Entries.append({DecodeFileName(Raw.NameOf(Item)), Item.Kind});
  return Code;
}

// ---- The items

namespace {

constexpr unsigned StatMask = STATX_TYPE | STATX_SIZE | STATX_MTIME;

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

// Entries named by the folder walk, collected so that their statx calls can run side by side: on a
// big folder the kernel's per-name lookups are most of a listing's time.
class TItemBatch {
public:
  static constexpr size_t Size = 4096;
  // Below this many entries one thread does it all: starting threads would cost more.
  static constexpr size_t ParallelFrom = 512;

  void Add(const char* Name, unsigned char Type) {
    FOffsets.push_back(quint32(FNames.size()));
    FTypes.push_back(Type);
    FNames.insert(FNames.end(), Name, Name + std::strlen(Name) + 1);
  }
  bool Full() const { return FTypes.size() >= Size; }

  // Decodes and stats every entry, then hands them to Each in order until it says stop.
  bool Flush(int DirFd, const std::function<bool(TFolderItem& Item)>& Each) {
    std::vector<TFolderItem> Items(FTypes.size());
    const auto Fill = [&](size_t From, size_t To) {
      for (size_t I = From; I < To; ++I) {
        const char* Name = FNames.data() + FOffsets[I];
        Items[I].Name = DecodeFileName(Name);
        Items[I].IsDir = FTypes[I] == DT_DIR;
        FillFromStat(DirFd, Name, Items[I]);
      }
    };
    const size_t Threads =
        Items.size() < ParallelFrom ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    std::vector<std::thread> Helpers;
    for (size_t T = 1; T < Threads; ++T)
      Helpers.emplace_back(Fill, Items.size() * T / Threads, Items.size() * (T + 1) / Threads);
    Fill(0, Items.size() / Threads);
    for (std::thread& H : Helpers)
      H.join();
    FNames.clear();
    FOffsets.clear();
    FTypes.clear();
    return std::all_of(Items.begin(), Items.end(), [&Each](TFolderItem& Item) { return Each(Item); });
  }

private:
  std::vector<char> FNames;
  std::vector<quint32> FOffsets;
  std::vector<unsigned char> FTypes;
};

} // namespace

bool ReadFolderItems(const QString& Path, bool DotEntries, const std::function<bool(TFolderItem& Item)>& Each) {
  const TFd DirFd(::open(EncodeFileName(Path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (DirFd.Get() < 0)
    return false;
  TItemBatch Batch;
  bool Wanted = true;
  const int Code = WalkOpenFolder(DirFd.Get(), [&](int, const char* Name, unsigned char Type) {
    if (!Wanted || (!DotEntries && Name[0] == '.'))
      return;
    Batch.Add(Name, Type);
    if (Batch.Full())
      Wanted = Batch.Flush(DirFd.Get(), Each);
  });
  if (Wanted)
    Batch.Flush(DirFd.Get(), Each);
  return Code == 0;
}

bool ReadItemInfo(const QString& Path, TFolderItem& Item) {
  Item = TFolderItem();
  Item.Name = Path;
  return FillFromStat(AT_FDCWD, EncodeFileName(Path).constData(), Item);
}

// ---- Trees

namespace {

constexpr int FolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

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
    std::vector<QByteArray> Folders;
    if (const int Code = WalkOpenFolder(Fd.Get(), [&](int DirFd, const char* Entry, unsigned char Type) {
          const TEntryInfo Info = InfoAt(DirFd, Entry, KindOfType(Type));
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
    const TEntryKind Kind = KindOfMode(St.st_mode);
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
  TSizeWalker(Visit, Unreadable).Descend(AT_FDCWD, EncodeFileName(Path).constData(), Path);
}
