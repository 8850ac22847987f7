#include "uReplacementFile.h"

#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uPlatformWrite.h"
#include "uRegularFile.h"


#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process's umask, read without changing it (umask(2) can only be asked by setting it, which
// would race with other threads creating files). Linux has told it in the status file since 4.7.
mode_t ProcessUmask() {
  static const mode_t Mask = [] {
    QByteArray Status;
    if (ReadRegularFile(QStringLiteral("/proc/self/status"), 1 << 16, Status))
      for (const QByteArray& Line : Status.split('\n'))
        if (Line.startsWith("Umask:")) {
          bool Ok = false;
          const uint Value = Line.mid(6).trimmed().toUInt(&Ok, 8);
          if (Ok)
            return mode_t(Value & 0777);
        }
    return mode_t(022);
  }();
  return Mask;
}

} // namespace

TReplacementFile::TReplacementFile(const QString& Target, TMode Mode) : FTargetName(Target), FDurable(Mode == rmDurable) {
  const QString Parent = ParentFolder(Target);
  FFolder = ::open(EncodeFileName(Parent.isEmpty() ? QStringLiteral("/") : Parent).constData(),
                   O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (FFolder < 0) {
    FOpenError = errno;
    return;
  }
  Create(EncodeFileName(LastComponent(Target)));
}

TReplacementFile::TReplacementFile(int FolderFd, const QByteArray& Name) : FTargetName(DecodeFileName(Name)) {
  FFolder = ::fcntl(FolderFd, F_DUPFD_CLOEXEC, 0);
  if (FFolder < 0) {
    FOpenError = errno;
    return;
  }
  Create(Name);
}

void TReplacementFile::Create(const QByteArray& Name) {
  FName = Name;
  if (FName.isEmpty() || FName.contains('/')) {
    FOpenError = EINVAL;
    return;
  }
  // Where nothing stands yet the file is made in its own place: there is nothing to keep, a file that
  // appears there meanwhile is never taken over (O_EXCL), and it goes again unless committed.
  if (!FDurable) {
    FFd = ::openat(FFolder, FName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (FFd >= 0) {
      FTemp = FName;
      return;
    }
    if (errno != EEXIST) {
      FOpenError = errno;
      return;
    }
  }
  for (int Attempt = 0; Attempt < 16; ++Attempt) {
    const QByteArray Temp = TemporarySiblingName();
    // 0600 until Commit: the new data are nobody else's business before they replace the old.
    FFd = ::openat(FFolder, Temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (FFd >= 0) {
      FTemp = Temp;
      return;
    }
    if (errno != EEXIST)
      break;
  }
  FOpenError = errno;
}

TReplacementFile::~TReplacementFile() {
  if (FFd >= 0)
    ::close(FFd);
  if (!FTemp.isEmpty())
    ::unlinkat(FFolder, FTemp.constData(), 0);
  if (FFolder >= 0)
    ::close(FFolder);
}

int TReplacementFile::Write(QByteArrayView Data) {
  const int Code = WriteAt(Data, FOffset);
  if (Code == 0)
    FOffset += Data.size();
  return Code;
}

int TReplacementFile::WriteAt(QByteArrayView Data, qint64 Offset) {
  return FFd < 0 ? EBADF : WriteFullyAt(FFd, Data, Offset);
}

int TReplacementFile::SetSize(qint64 Size) {
  return FFd < 0 ? EBADF : ::ftruncate(FFd, off_t(Size)) == 0 ? 0 : errno;
}

int TReplacementFile::SetModifiedTimeMs(qint64 UnixMs) {
  const qint64 Seconds = UnixMs >= 0 ? UnixMs / 1000 : -((-UnixMs + 999) / 1000);
  const struct timespec Times[2] = {{0, UTIME_OMIT}, {time_t(Seconds), long(UnixMs - Seconds * 1000) * 1000000L}};
  return FFd < 0 ? EBADF : ::futimens(FFd, Times) == 0 ? 0 : errno;
}

quint32 TReplacementFile::FinalMode() const {
  if (FMode >= 0)
    return quint32(FMode);
  struct stat Old {};
  if (FTemp != FName && ::fstatat(FFolder, FName.constData(), &Old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(Old.st_mode))
    return Old.st_mode & 0777; // never the set-id bits: they belonged to the old contents
  return 0666 & ~ProcessUmask();
}

int TReplacementFile::Close() {
  if (FFd < 0)
    return FOpenError != 0 ? FOpenError : EBADF;
  // A file system without permission bits (FAT) still takes the data.
  ::fchmod(FFd, mode_t(FinalMode()));
  int Code = FDurable && ::fsync(FFd) != 0 ? errno : 0;
  if (::close(FFd) != 0 && Code == 0)
    Code = errno;
  FFd = -1;
  FClosed = Code == 0;
  return Code;
}

int TReplacementFile::Commit() {
  if (!FClosed)
    if (const int Code = Close())
      return Code;
  if (FTemp.isEmpty())
    return EBADF;
  if (FTemp != FName && ::renameat(FFolder, FTemp.constData(), FFolder, FName.constData()) != 0)
    return errno;
  FTemp.clear();
  return 0;
}
