#include "uRegularFile.h"

#include "uPlatformNames.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TRegularFile::TRegularFile(const QByteArray& NativePath) {
  // Opening a FIFO would wait for a writer or release one, so its type is looked at first.
  struct stat St {};
  if (NativePath.isEmpty())
    return;
  if (::stat(NativePath.constData(), &St) != 0) {
    FOpenError = errno;
    return;
  }
  if (!S_ISREG(St.st_mode))
    return;
  // O_NONBLOCK keeps this open from hanging if a FIFO took the name after the stat; the fstat
  // below then rejects it.
  FFd = ::open(NativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (FFd < 0)
    FOpenError = errno;
  else if ((::fstat(FFd, &St) != 0 || !S_ISREG(St.st_mode))) {
    ::close(FFd);
    FFd = -1;
  }
  FSize = FFd >= 0 ? qint64(St.st_size) : 0;
}

TRegularFile::~TRegularFile() {
  if (FFd >= 0)
    ::close(FFd);
}

qsizetype TRegularFile::Read(char* Into, qsizetype Max) {
  if (FFd < 0)
    return -1;
  for (;;) {
    const ssize_t N = ::read(FFd, Into, size_t(Max));
    if (N >= 0 || errno != EINTR)
      return N;
  }
}

qsizetype TRegularFile::ReadAt(char* Into, qsizetype Max, qint64 Offset) const {
  if (FFd < 0)
    return -1;
  for (;;) {
    const ssize_t N = ::pread(FFd, Into, size_t(Max), off_t(Offset));
    if (N >= 0 || errno != EINTR)
      return N;
  }
}

bool TRegularFile::Skip(qint64 Count) {
  if (FFd < 0)
    return false;
  const off_t Here = ::lseek(FFd, 0, SEEK_CUR);
  struct stat St {};
  if (Here < 0 || ::fstat(FFd, &St) != 0)
    return false;
  // At position 90 of a 100-byte file, Count 10 fits but 11 does not, and the position becomes
  // 100.
  const bool Fits = Count <= qint64(St.st_size) - qint64(Here);
  ::lseek(FFd, Fits ? off_t(Here + Count) : St.st_size, SEEK_SET);
  return Fits;
}

namespace {

// Data := Fd from Offset to its end, at most Limit bytes, read into room for Expected bytes first (a
// file may hold more or fewer than its size says: proc files report 0). False when a read fails.
bool ReadUpTo(int Fd, qint64 Offset, qint64 Expected, qint64 Limit, QByteArray& Data) {
  Data.resize(qsizetype(std::clamp<qint64>(Expected, 1, std::max<qint64>(Limit, 1))));
  qsizetype Done = 0;
  while (Done < Limit) {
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

bool ReadRegularFile(const QString& Path, qint64 MaxSize, QByteArray& Data) {
  Data.clear();
  const TRegularFile File(EncodeFileName(Path));
  // One byte more than allowed shows a file that is too big, or grew past the limit meanwhile.
  const bool Ok = File.IsOpen() && File.Size() <= MaxSize &&
                  ReadUpTo(File.Descriptor(), 0, File.Size() + 1, MaxSize + 1, Data) && Data.size() <= MaxSize;
  if (!Ok)
    Data.clear();
  return Ok;
}

bool ReadFileSlice(const QString& Path, bool FromEnd, qint64 MaxBytes, QByteArray& Data) {
  Data.clear();
  const TRegularFile File(EncodeFileName(Path));
  const qint64 Offset = FromEnd && File.Size() > MaxBytes ? File.Size() - MaxBytes : 0;
  const bool Ok = File.IsOpen() && ReadUpTo(File.Descriptor(), Offset, MaxBytes, MaxBytes, Data);
  if (!Ok)
    Data.clear();
  return Ok;
}
