/*
 * Creates folders, files and links below one root folder and moves files into it, working on
 * folder descriptors instead of whole paths. The constructor opens the root once, and a failure
 * there is kept and returned by the later calls that report a code. Names are split into a holding
 * folder and a last component; the holder is walked to from the root and stays open between calls,
 * so consecutive names in one folder share a single walk. New content is put in place by a
 * replacement or a rename, so it takes over a name in one step.
 */
#include "uTargetFolder.h"

#include "uPlatformEntries.h"
#include "uPlatformFd.h"
#include "uPlatformNames.h"
#include "uPlatformWrite.h"
#include "uReplacementFile.h"

#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Resetting to -1 makes a second call harmless, which the error paths and the destructor rely on.
void CloseFd(int& Fd) {
  if (Fd >= 0)
    ::close(Fd);
  Fd = -1;
}

// Why Name of Parent could not be opened as a folder: ELOOP for a link (O_NOFOLLOW on a link to a
// folder says ENOTDIR on some kernels), ENOTDIR for anything else that is no folder.
int OpenFailure(int Parent, const QByteArray& Name, int Code) {
  struct stat St {};
  if (Code != ENOTDIR && Code != ELOOP)
    return Code;
  return ::fstatat(Parent, Name.constData(), &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(St.st_mode) ? ELOOP : ENOTDIR;
}

// Opens the folder Name of Parent without following a link, creating it first with Create.
int OpenChild(int Parent, const QByteArray& Name, bool Create, int& Fd) {
  Fd = ::openat(Parent, Name.constData(), FolderFlags);
  if (Fd >= 0)
    return 0;
  if (errno != ENOENT || !Create)
    return OpenFailure(Parent, Name, errno);
  // EEXIST is no failure here: someone else may have made the name since the first open. The
  // second open then decides whether it is a folder.
  if (::mkdirat(Parent, Name.constData(), 0777) != 0 && errno != EEXIST)
    return errno;
  Fd = ::openat(Parent, Name.constData(), FolderFlags);
  return Fd >= 0 ? 0 : OpenFailure(Parent, Name, errno);
}

int CopyData(int From, TReplacementFile& To, const std::function<bool(qint64)>& Progress) {
  static constexpr qsizetype Piece = 1 << 20;
  QByteArray Buffer(Piece, Qt::Uninitialized);
  qint64 Done = 0;
  for (;;) {
    const ssize_t Got = ::read(From, Buffer.data(), size_t(Piece));
    if (Got < 0 && errno == EINTR)
      continue;
    if (Got <= 0)
      return Got == 0 ? 0 : errno;
    if (const int Code = To.Write(QByteArrayView(Buffer.constData(), Got)); Code != 0)
      return Code;
    Done += Got;
    // Asked after the piece is written, so Done counts bytes already handed over: a file of 2.5
    // MiB read in full pieces reports 1048576, 2097152 and 2621440. An empty file reports nothing.
    if (Progress && !Progress(Done))
      return ECANCELED;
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
  // The walk starts on a duplicate because the loop closes each parent once its child is open;
  // FRoot itself must stay open. An empty RelFolder yields just this duplicate. After a failed
  // step Fd is -1.
  Fd = ::fcntl(FRoot, F_DUPFD_CLOEXEC, 0);
  if (Fd < 0)
    return errno;
  for (const QString& Part : RelFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    int Child = -1;
    const int Code = OpenChild(Fd, EncodeFileName(Part), Create, Child);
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
  // "a/b/c.txt" gives the folder "a/b" and the name "c.txt"; a name without a slash gives an empty
  // folder, the root itself.
  const qsizetype Slash = Rel.lastIndexOf(QLatin1Char('/'));
  const QString Folder = Slash < 0 ? QString() : Rel.left(Slash);
  Name = EncodeFileName(QStringView(Rel).mid(Slash + 1));
  if (FHolder < 0 || Folder != FHolderRel) {
    CloseFd(FHolder);
    if (const int Code = OpenFolderChain(Folder, Create, FHolder); Code != 0) {
      CloseFd(FHolder);
      return Code;
    }
    FHolderRel = Folder;
  }
  // The descriptor is only lent: it stays owned by this object and is closed when a name in a
  // different folder is asked for. Callers must not close or keep it.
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
  if (OpenHolder(Rel, false, Holder, Name) != 0 || ::fstatat(Holder, Name.constData(), &St, AT_SYMLINK_NOFOLLOW) != 0)
    return ekMissing;
  return KindOfMode(St.st_mode);
}

int TTargetFolder::CreateFile(const QString& Rel, std::unique_ptr<TReplacementFile>& File) {
  // Emptied first, so File is null whenever an error code is returned.
  File.reset();
  int Holder = -1;
  QByteArray Name;
  if (const int Code = OpenHolder(Rel, true, Holder, Name); Code != 0)
    return Code;
  struct stat Old {};
  if (::fstatat(Holder, Name.constData(), &Old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(Old.st_mode))
    return EISDIR;
  auto Replacement = std::make_unique<TReplacementFile>(Holder, Name);
  if (const int Code = Replacement->OpenError(); Code != 0)
    return Code;
  File = std::move(Replacement);
  return 0;
}

int TTargetFolder::MakeLink(const QString& Rel, const QByteArray& Target) {
  int Holder = -1;
  QByteArray Name;
  if (const int Code = OpenHolder(Rel, true, Holder, Name); Code != 0)
    return Code;
  struct stat Old {};
  if (::fstatat(Holder, Name.constData(), &Old, AT_SYMLINK_NOFOLLOW) != 0)
    return ::symlinkat(Target.constData(), Holder, Name.constData()) == 0 ? 0 : errno;
  if (S_ISDIR(Old.st_mode))
    return EISDIR;
  // Made beside what stands there and renamed over it: a failure leaves the old entry.
  const QByteArray Temp = TemporarySiblingName();
  if (::symlinkat(Target.constData(), Holder, Temp.constData()) != 0)
    return errno;
  if (::renameat(Holder, Temp.constData(), Holder, Name.constData()) == 0)
    return 0;
  // Saved before the cleanup, which may overwrite errno.
  const int Code = errno;
  ::unlinkat(Holder, Temp.constData(), 0);
  return Code;
}

int TTargetFolder::MoveFrom(TTargetFolder& From, const QString& FromRel, const QString& Rel,
                            const std::function<bool(qint64)>& Progress) {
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
  // Within one file system this is the whole move, and Progress is never called.
  if (::renameat(FromHolder, FromName.constData(), Holder, Name.constData()) == 0)
    return 0;
  if (!IsOtherFileSystemError(errno))
    return errno;
  const TFd Source(::openat(FromHolder, FromName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (Source.Get() < 0)
    return errno;
  std::unique_ptr<TReplacementFile> Target;
  if (const int Code = CreateFile(Rel, Target); Code != 0)
    return Code;
  // Only the permission bits are carried over; set-user-ID, set-group-ID and sticky bits are
  // dropped.
  Target->SetMode(St.st_mode & 0777);
  if (const int Code = CopyData(Source.Get(), *Target, Progress); Code != 0)
    return Code;
  // Set after the last write, since writing would renew the modification time. The result is
  // ignored, so a file system that refuses the times does not fail the move.
  const struct timespec Times[2] = {St.st_atim, St.st_mtim};
  ::futimens(Target->Descriptor(), Times);
  return Target->Commit();
}
