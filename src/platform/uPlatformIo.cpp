/*
 * Reads, creates and replaces files and answers questions about paths through plain system calls,
 * with EncodeFileName turning a path into the bytes the system gets. The two readers open the file
 * as a TRegularFile and leave the byte count to ReadUpTo; when they fail, Data comes back empty.
 * Writers return 0 or the errno of the first step that failed. WriteFileAtomically builds on
 * TemporaryNameBeside and WriteFully, and its order of write, mode, flush, close and rename is
 * what keeps the old file intact until the new one is complete.
 */
#include "uPlatformIo.h"

#include "uPlatform.h"
#include "uPlatformFolder.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uRegularFile.h"

#include <QDir>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool StatOf(const QString& Path, struct stat& St) {
  return !Path.isEmpty() && ::stat(EncodeFileName(Path).constData(), &St) == 0;
}

// Data := Fd from Offset to its end, at most Limit bytes, read into room for Expected bytes first (a
// file may hold more or fewer than its size says: proc files report 0). False when a read fails.
bool ReadUpTo(int Fd, qint64 Offset, qint64 Expected, qint64 Limit, QByteArray& Data) {
  // The lower bound of 1 gives the doubling below something to grow from; the inner max keeps
  // clamp's bounds in order when Limit is 0.
  Data.resize(qsizetype(std::clamp<qint64>(Expected, 1, std::max<qint64>(Limit, 1))));
  qsizetype Done = 0;
  while (Done < Limit) {
    // Done is below Limit here, so growing adds room: with Limit 100, a full buffer of 60 becomes
    // 100, not 120. A pread for 0 bytes would look like the end of the file.
    if (Done == Data.size())
      Data.resize(qsizetype(std::min<qint64>(qint64(Data.size()) * 2, Limit)));
    const ssize_t N = ::pread(Fd, Data.data() + Done, size_t(Data.size() - Done), off_t(Offset + Done));
    if (N < 0 && errno == EINTR)
      continue;
    if (N < 0)
      return false;
    if (N == 0)
      break;
    Done += N;
  }
  Data.resize(Done);
  return true;
}

} // namespace

int WriteFully(int Fd, QByteArrayView Data) {
  qsizetype Done = 0;
  while (Done < Data.size()) {
    const ssize_t N = ::write(Fd, Data.data() + Done, size_t(Data.size() - Done));
    // Interrupted before a byte was written: Done is unchanged and the same range is tried again.
    if (N < 0 && errno == EINTR)
      continue;
    if (N < 0)
      return errno;
    Done += N;
  }
  return 0;
}

int WriteFullyAt(int Fd, QByteArrayView Data, qint64 Offset) {
  qsizetype Done = 0;
  while (Done < Data.size()) {
    const ssize_t N = ::pwrite(Fd, Data.data() + Done, size_t(Data.size() - Done), off_t(Offset + Done));
    if (N < 0 && errno == EINTR)
      continue;
    if (N < 0)
      return errno;
    Done += N;
  }
  return 0;
}

int OpenForReplace(const QString& Path, int& Fd) {
  // O_TRUNC empties an existing file at once, so a later failed write cannot bring the old
  // contents back. O_NOCTTY keeps a terminal at Path from becoming the controlling one.
  Fd = ::open(EncodeFileName(Path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  return Fd < 0 ? errno : 0;
}

QString TemporaryNameBeside(const QString& Target) {
  const QString Folder = ParentFolder(Target).isEmpty() ? QStringLiteral("/") : ParentFolder(Target);
  const quint64 Random = QRandomGenerator::system()->generate64();
  // Padded to 16 hex digits: a random value of 255 gives ".parlane-00000000000000ff.tmp".
  return JoinPath(Folder, QStringLiteral(".parlane-%1.tmp").arg(Random, 16, 16, QLatin1Char('0')));
}

bool IsFolder(const QString& Path) {
  struct stat St {};
  return StatOf(Path, St) && S_ISDIR(St.st_mode);
}

bool IsFile(const QString& Path) {
  struct stat St {};
  return StatOf(Path, St) && S_ISREG(St.st_mode);
}

bool PathExists(const QString& Path) {
  struct stat St {};
  return !Path.isEmpty() && ::lstat(EncodeFileName(Path).constData(), &St) == 0;
}

TDateTime ModifiedTime(const QString& Path) {
  TFolderItem Item;
  return !Path.isEmpty() && ReadItemInfo(Path, Item) ? UnixToDateTime(Item.MTimeSec, Item.MTimeNsec) : 0;
}

QString RealPath(const QString& Path) {
  // Given a null buffer, realpath allocates the result with malloc, so it must be released with
  // free after decoding.
  char* Resolved = ::realpath(EncodeFileName(Path).constData(), nullptr);
  if (!Resolved)
    return {};
  const QString Result = DecodeFileName(Resolved);
  ::free(Resolved);
  return Result;
}

bool ReadRegularFile(const QString& Path, qint64 MaxSize, QByteArray& Data) {
  Data.clear();
  const TRegularFile File(EncodeFileName(Path));
  // One byte more than allowed shows a file that is too big, or grew past the limit meanwhile.
  const bool Ok = File.IsOpen() && File.Size() <= MaxSize &&
                  ReadUpTo(File.Descriptor(), 0, File.Size() + 1, MaxSize + 1, Data) && Data.size() <= MaxSize;
  // With MaxSize 100, a file that has grown to 150 bytes leaves 101 in Data; they are dropped
  // here.
  if (!Ok)
    Data.clear();
  return Ok;
}

bool ReadFileSlice(const QString& Path, bool FromEnd, qint64 MaxBytes, QByteArray& Data) {
  Data.clear();
  const TRegularFile File(EncodeFileName(Path));
  // A file of 1000 bytes with MaxBytes 300 is read from 700; one no larger than MaxBytes is read
  // from 0.
  const qint64 Offset = FromEnd && File.Size() > MaxBytes ? File.Size() - MaxBytes : 0;
  const bool Ok = File.IsOpen() && ReadUpTo(File.Descriptor(), Offset, MaxBytes, MaxBytes, Data);
  if (!Ok)
    Data.clear();
  return Ok;
}

QString AbsolutePath(const QString& Path) {
  // cleanPath works on the text alone, so the escaped bytes of a name pass through it unchanged.
  if (Path.startsWith(u'/'))
    return CleanPath(Path);
  const QString Folder = CurrentFolder();
  return CleanPath(JoinPath(Folder.isEmpty() ? QStringLiteral("/") : Folder, Path));
}

int CreateNewFile(const QString& Path, quint32 Mode) {
  // O_EXCL makes the test and the creation one step, and a link at Path, even a dangling one,
  // counts as existing.
  const int Fd = ::open(EncodeFileName(Path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(Mode));
  if (Fd < 0)
    return errno;
  return ::close(Fd) == 0 ? 0 : errno;
}

int WriteFileAtomically(const QString& Path, const QByteArray& Data, quint32 Mode) {
  const QByteArray Target = EncodeFileName(Path);
  struct stat Old {};
  const bool Replaces = ::stat(Target.constData(), &Old) == 0;
  const mode_t NewMode = Replaces ? (Old.st_mode & 07777) : mode_t(Mode);
  int Fd = -1;
  QByteArray Temp;
  for (int Attempt = 0; Attempt < 16 && Fd < 0; ++Attempt) {
    Temp = EncodeFileName(TemporaryNameBeside(Path));
    // The owner alone can open the file until it is filled. Only a taken name (EEXIST) leads to
    // another attempt, with a new random name.
    Fd = ::open(Temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (Fd < 0 && errno != EEXIST)
      return errno;
  }
  if (Fd < 0)
    return EEXIST;
  int Code = WriteFully(Fd, Data);
  // Unlike the mode given to open, fchmod ignores the umask, so the file gets exactly NewMode.
  if (Code == 0 && ::fchmod(Fd, NewMode) != 0)
    Code = errno;
  // Flushed before the rename, so that the name does not come to lead to data the disk has not
  // received.
  if (Code == 0 && ::fsync(Fd) != 0)
    Code = errno;
  // The descriptor is closed after a failure too, but an earlier error code is kept.
  if (::close(Fd) != 0 && Code == 0)
    Code = errno;
  if (Code == 0 && ::rename(Temp.constData(), Target.constData()) != 0)
    Code = errno;
  if (Code != 0)
    ::unlink(Temp.constData());
  return Code;
}
