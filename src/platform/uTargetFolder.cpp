/*
 * Creates, inspects, moves and removes entries below one root folder, walking each relative name
 * with openat, one component at a time. Calls on a single entry go through OpenHolder, which
 * yields the parent folder's descriptor and the last name, and then act on that pair. The holder
 * descriptor stays open between calls and belongs to the object: callers must not close it, and a
 * request for another folder replaces it. Failures travel up as errno values.
 */
#include "uTargetFolder.h"

#include "uPlatformFiles.h"
#include "uPlatformIo.h"
#include "uPlatformNames.h"

#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Reads errno, so it must wrap the system call directly with nothing run in between.
int Result(int Rc) { return Rc == 0 ? 0 : errno; }

void CloseFd(int& Fd) {
  if (Fd >= 0)
    ::close(Fd);
  Fd = -1;
}

// Opens the folder Name of Parent without following a link, creating it first with Create.
int OpenChild(int Parent, const QByteArray& Name, bool Create, int& Fd) {
  Fd = ::openat(Parent, Name.constData(), FolderFlags);
  if (Fd >= 0)
    return 0;
  if (errno != ENOENT || !Create)
    return errno == ENOTDIR ? ELOOP : errno; // O_NOFOLLOW on a link to a folder says ENOTDIR on some kernels
  // EEXIST is no failure: someone else may have created the folder since the first open. The
  // second open uses the same flags, so a link put there is still refused.
  if (::mkdirat(Parent, Name.constData(), 0777) != 0 && errno != EEXIST)
    return errno;
  Fd = ::openat(Parent, Name.constData(), FolderFlags);
  return Fd >= 0 ? 0 : errno;
}

int CopyData(int From, int To) {
  static constexpr qsizetype Piece = 1 << 20;
  QByteArray Buffer(Piece, Qt::Uninitialized);
  for (;;) {
    const ssize_t Got = ::read(From, Buffer.data(), size_t(Piece));
    if (Got < 0 && errno == EINTR)
      continue;
    // Zero is the end of the file and the only successful way out of the loop.
    if (Got <= 0)
      return Got == 0 ? 0 : errno;
    if (const int Code = WriteFully(To, QByteArrayView(Buffer.constData(), Got)); Code != 0)
      return Code;
  }
}

} // namespace

TTargetFolder::TTargetFolder(const QString& Root) {
  FOpenError = MakeFolders(Root);
  if (FOpenError == 0) {
    FRoot = ::open(EncodeFileName(Root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    FOpenError = FRoot >= 0 ? 0 : errno;
  }
}

TTargetFolder::~TTargetFolder() {
  CloseFd(FHolder);
  CloseFd(FRoot);
}

int TTargetFolder::OpenFolderChain(const QString& RelFolder, bool Create, int& Fd) {
  // The walk starts on a duplicate because it closes each parent as it descends; FRoot itself must
  // stay open. For an empty RelFolder the duplicate is the result.
  Fd = ::fcntl(FRoot, F_DUPFD_CLOEXEC, 0);
  if (Fd < 0)
    return errno;
  for (const QString& Part : RelFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    int Child = -1;
    const int Code = OpenChild(Fd, EncodeFileName(Part), Create, Child);
    // The child's descriptor stays valid without its parent's. Closing also sets Fd to -1, so a
    // failed step leaves the caller no stale descriptor.
    CloseFd(Fd);
    if (Code != 0)
      return Code;
    Fd = Child;
  }
  return 0;
}

int TTargetFolder::OpenHolder(const QString& Rel, bool Create, int& Holder, QByteArray& Name) {
  if (FRoot < 0)
    return FOpenError;
  const qsizetype Slash = Rel.lastIndexOf(QLatin1Char('/'));
  const QString Folder = Slash < 0 ? QString() : Rel.left(Slash);
  // "a/b/c.txt" gives folder "a/b" and name "c.txt"; without a slash, Slash is -1, so the whole of
  // Rel is the name and the folder is the root.
  Name = EncodeFileName(QStringView(Rel).mid(Slash + 1));
  // FHolderRel counts only while FHolder is open: after a failed walk FHolder is -1, which forces
  // a new walk even for the same folder.
  if (FHolder < 0 || Folder != FHolderRel) {
    CloseFd(FHolder);
    if (const int Code = OpenFolderChain(Folder, Create, FHolder); Code != 0) {
      CloseFd(FHolder);
      return Code;
    }
    FHolderRel = Folder;
  }
  Holder = FHolder;
  return 0;
}

int TTargetFolder::MakeFolder(const QString& Rel) {
  int Fd = -1;
  const int Code = FRoot < 0 ? FOpenError : OpenFolderChain(Rel, true, Fd);
  CloseFd(Fd);
  return Code;
}

TEntryKind TTargetFolder::KindOf(const QString& Rel) {
  int Holder = -1;
  QByteArray Name;
  struct stat St {};
  // Any error ends as ekMissing, a refused access included.
  if (OpenHolder(Rel, false, Holder, Name) != 0 || ::fstatat(Holder, Name.constData(), &St, AT_SYMLINK_NOFOLLOW) != 0)
    return ekMissing;
  return S_ISLNK(St.st_mode) ? ekLink : S_ISDIR(St.st_mode) ? ekFolder : S_ISREG(St.st_mode) ? ekFile : ekOther;
}

int TTargetFolder::CreateFile(const QString& Rel, int& File) {
  File = -1;
  int Holder = -1;
  QByteArray Name;
  if (const int Code = OpenHolder(Rel, true, Holder, Name); Code != 0)
    return Code;
  // O_NONBLOCK: a FIFO in the way must not stop the extraction; it is refused below.
  const int Fd =
      ::openat(Holder, Name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (Fd < 0)
    return errno;
  struct stat St {};
  // The check is made on the open descriptor, so the name cannot be swapped between check and use.
  if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
    ::close(Fd);
    return EEXIST;
  }
  ::fcntl(Fd, F_SETFL, 0);
  File = Fd;
  return 0;
}

int TTargetFolder::RemoveFile(const QString& Rel) {
  int Holder = -1;
  QByteArray Name;
  if (const int Code = OpenHolder(Rel, false, Holder, Name); Code != 0)
    return Code;
  return Result(::unlinkat(Holder, Name.constData(), 0));
}

int TTargetFolder::MoveFrom(TTargetFolder& From, const QString& FromRel, const QString& Rel) {
  int FromHolder = -1, Holder = -1;
  QByteArray FromName, Name;
  if (const int Code = From.OpenHolder(FromRel, false, FromHolder, FromName); Code != 0)
    return Code;
  struct stat St {};
  if (::fstatat(FromHolder, FromName.constData(), &St, AT_SYMLINK_NOFOLLOW) != 0)
    return errno;
  if (!S_ISREG(St.st_mode))
    return S_ISLNK(St.st_mode) ? ELOOP : EINVAL;
  if (const int Code = OpenHolder(Rel, true, Holder, Name); Code != 0)
    return Code;
  struct stat Old {};
  if (::fstatat(Holder, Name.constData(), &Old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(Old.st_mode))
    return EISDIR;
  if (::renameat(FromHolder, FromName.constData(), Holder, Name.constData()) == 0)
    return 0;
  // Only a rename across file systems goes on to the copy, which leaves the source in place; other
  // errors are returned.
  if (!IsOtherFileSystemError(errno))
    return errno;
  // The type was checked by name, so O_NOFOLLOW guards again against a link that appeared since.
  const int Source = ::openat(FromHolder, FromName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (Source < 0)
    return errno;
  int Target = -1;
  int Code = CreateFile(Rel, Target);
  if (Code == 0) {
    Code = CopyData(Source, Target);
    ::close(Target);
    // A failed copy must not leave a truncated file under the final name; Code keeps the copy's
    // error whatever the removal returns.
    if (Code != 0)
      RemoveFile(Rel);
  }
  ::close(Source);
  return Code;
}

int SetModifiedTime(int Fd, qint64 Seconds) {
  const struct timespec Times[2] = {{time_t(Seconds), 0}, {time_t(Seconds), 0}};
  return Result(::futimens(Fd, Times));
}
