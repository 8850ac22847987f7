#include "uPlatformIo.h"

#include "uPlatform.h"
#include "uPlatformFolder.h"
#include "uPlatformNames.h"
#include "uPlatformOps.h"
#include "uPlatformPaths.h"
#include "uRegularFile.h"
#include "uReplacementFile.h"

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

// Step(bytes, count, written so far) until all of Data is written; a signal only interrupts a step.
template <typename TStep> int WriteAll(QByteArrayView Data, TStep Step) {
  qsizetype Done = 0;
  while (Done < Data.size()) {
    const ssize_t N = Step(Data.data() + Done, size_t(Data.size() - Done), Done);
    if (N < 0 && errno == EINTR)
      continue;
    if (N < 0)
      return errno;
    Done += N;
  }
  return 0;
}

} // namespace

int WriteFully(int Fd, QByteArrayView Data) {
  return WriteAll(Data, [Fd](const char* P, size_t N, qsizetype) { return ::write(Fd, P, N); });
}

int WriteFullyAt(int Fd, QByteArrayView Data, qint64 Offset) {
  return WriteAll(Data, [Fd, Offset](const char* P, size_t N, qsizetype Done) {
    return ::pwrite(Fd, P, N, off_t(Offset + Done));
  });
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

int SetModifiedTime(const QString& Path, TDateTime Time) {
  const qint64 MSecs = DateTimeToQDateTime(Time).toMSecsSinceEpoch();
  const qint64 Seconds = MSecs >= 0 ? MSecs / 1000 : -((-MSecs + 999) / 1000);
  const struct timespec Times[2] = {{0, UTIME_OMIT}, {time_t(Seconds), long(MSecs - Seconds * 1000) * 1000000}};
  return ::utimensat(AT_FDCWD, EncodeFileName(Path).constData(), Times, 0) == 0 ? 0 : errno;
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

int AppendToFile(const QString& Path, const QByteArray& Data, quint32 Mode) {
  const int Fd = ::open(EncodeFileName(Path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, mode_t(Mode));
  if (Fd < 0)
    return errno;
  int Code = 0;
  for (qsizetype Done = 0; Done < Data.size() && Code == 0;) {
    const ssize_t N = ::write(Fd, Data.constData() + Done, size_t(Data.size() - Done));
    if (N > 0)
      Done += N;
    else if (errno != EINTR)
      Code = errno;
  }
  if (::close(Fd) != 0 && Code == 0)
    Code = errno;
  return Code;
}

int WriteFileAtomically(const QString& Path, const QByteArray& Data, quint32 Mode) {
  TReplacementFile File(Path, TReplacementFile::rmDurable);
  // A link in the place is replaced too; only a file that stands there itself keeps its mode.
  if (GetEntryInfo(Path, false).Kind != ekFile)
    File.SetMode(Mode);
  if (const int Code = File.OpenError() ? File.OpenError() : File.Write(Data))
    return Code;
  return File.Commit();
}
