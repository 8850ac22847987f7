#include "uPlatformRemove.h"

#include "uPlatformFd.h"
#include "uPlatformListing.h"
#include "uPlatformMounts.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"

#include <QByteArray>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

class TTreeRemover {
public:
  explicit TTreeRemover(const TRemoveReport& Report) : FReport(Report) {}

  // Removes the entry Name of the open folder DirFd; Type is its directory-entry type (DT_UNKNOWN
  // when not listed).
  bool Remove(int DirFd, const char* Name, const QString& Path, unsigned char Type) {
    FReport(reItem, Path, 0);
    // The listed type spares a stat for all but folders; a folder put there meanwhile answers EISDIR.
    if (Type != DT_DIR && Type != DT_UNKNOWN) {
      if (::unlinkat(DirFd, Name, 0) == 0)
        return Removed(Path);
      if (errno != EISDIR)
        return Fail(reFailed, Path, errno);
    }
    struct statx Listed {};
    if (::statx(DirFd, Name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_INO, &Listed) != 0)
      return Fail(reFailed, Path, errno);
    if (!S_ISDIR(Listed.stx_mode))
      return ::unlinkat(DirFd, Name, 0) == 0 ? Removed(Path) : Fail(reFailed, Path, errno);
    if (IsMountRootAt(DirFd, Name))
      return Fail(reMountPoint, Path);
    if (!RemoveFolder(DirFd, Name, Path, Listed))
      return false;
    // ENOTDIR: something else took the emptied folder's name.
    return ::unlinkat(DirFd, Name, AT_REMOVEDIR) == 0 || Fail(errno == ENOTDIR ? reChanged : reFailed, Path, errno);
  }

private:
  // Empties the folder Name, which was listed as Listed.
  bool RemoveFolder(int DirFd, const char* Name, const QString& Path, const struct statx& Listed) {
    const TFd Fd(::openat(DirFd, Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (Fd.Get() < 0)
      return Fail(errno == ELOOP || errno == ENOTDIR ? reChanged : reFailed, Path, errno);
    struct stat Opened {};
    if (::fstat(Fd.Get(), &Opened) != 0)
      return Fail(reFailed, Path, errno);
    if (Opened.st_ino != Listed.stx_ino || Opened.st_dev != makedev(Listed.stx_dev_major, Listed.stx_dev_minor))
      return Fail(reChanged, Path);
    // Removing entries needs a writable folder; a refusal shows in the removal.
    if (!(Opened.st_mode & S_IWUSR))
      ::fchmod(Fd.Get(), (Opened.st_mode & 07777) | S_IWUSR);
    std::vector<std::pair<QByteArray, unsigned char>> Entries;
    if (const int Code = WalkOpenFolder(Fd.Get(), [&Entries](int, const char* Entry, unsigned char Type) {
          Entries.emplace_back(QByteArray(Entry), Type);
        }))
      return Fail(reFailed, Path, Code);
    for (const auto& [Entry, Type] : Entries)
      if (!Remove(Fd.Get(), Entry.constData(), JoinPath(Path, DecodeFileName(Entry)), Type))
        return false;
    return true;
  }

  bool Removed(const QString& Path) {
    FReport(reRemoved, Path, 0);
    return true;
  }

  bool Fail(TRemoveEvent Event, const QString& Path, int Code = 0) {
    FReport(Event, Path, Code);
    return false;
  }

  const TRemoveReport& FReport;
};

} // namespace

bool RemoveTree(const QString& Path, const TRemoveReport& Report) {
  TTreeRemover Remover(Report);
  const QString Holder = ParentFolder(Path);
  if (Holder.isEmpty()) { // the root
    Report(reItem, Path, 0);
    Report(reMountPoint, Path, 0);
    return false;
  }
  // O_PATH: a folder that may be written but not read still lets its entries be removed.
  const TFd HolderFd(::open(EncodeFileName(Holder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (HolderFd.Get() < 0) {
    Report(reItem, Path, 0);
    Report(reFailed, Path, errno);
    return false;
  }
  return Remover.Remove(HolderFd.Get(), EncodeFileName(LastComponent(Path)).constData(), Path, DT_UNKNOWN);
}
