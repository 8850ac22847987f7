/*
 * Reads a regular file through one descriptor that the constructor opens and the destructor
 * closes. Read and Skip share the descriptor's file position, while ReadAt leaves it alone.
 * Without an open file the reads return -1 and Skip returns false.
 */
#include "uRegularFile.h"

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
