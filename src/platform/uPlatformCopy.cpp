#include "uPlatformCopy.h"

#include "uPlatformFd.h"
#include "uPlatformNames.h"
#include "uPlatformWrite.h"
#include "uReplacementFile.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t RangeChunk = 8 * 1024 * 1024;
constexpr size_t BufferSize = 1024 * 1024;

// The ways to move data from In to Out, fastest first: copy_file_range, which the kernel refuses between
// file systems of different kinds; sendfile, which still spares the copy into and out of our memory;
// and a read/write loop that any file allows.
enum TCopyWay { cwRange, cwSend, cwReadWrite };

// Size bytes from Offset of In to the same offset of Out by a fast way; sendfile writes at Out's own
// offset, which is put where the copy stands first.
ssize_t FastChunk(TCopyWay Way, int In, int Out, qint64 Offset, size_t Size) {
  off64_t InOffset = Offset, OutOffset = Offset;
  if (Way == cwRange)
    return ::copy_file_range(In, &InOffset, Out, &OutOffset, Size, 0);
  return ::lseek(Out, off_t(Offset), SEEK_SET) < 0 ? -1 : ::sendfile(Out, In, &InOffset, Size);
}

// Copies In to Out at the same offsets from Offset up to End, or to the end of In when End < 0;
// Offset follows, and Report runs after every chunk (false cancels). The two fast ways are only
// faster: on any error the next way takes over from the same offset, and the read/write loop reports
// the precise read or write failure if there is a real one. Nothing copied at all is checked by the
// next way too, since some kernels answer 0 for files that report no size (proc files).
TCopyResult CopyRange(int In, int Out, qint64& Offset, qint64 End, const std::function<bool()>& Report,
                      TCopyFailure& Failure) {
  const auto Piece = [&](size_t Chunk) {
    return End < 0 ? Chunk : size_t(std::min<qint64>(qint64(Chunk), End - Offset));
  };
  const qint64 Start = Offset;
  TCopyWay Way = cwRange;
  std::vector<char> Buffer;
  while (End < 0 || Offset < End) {
    ssize_t N;
    if (Way != cwReadWrite) {
      N = FastChunk(Way, In, Out, Offset, Piece(RangeChunk));
      if (N == 0 && Offset > Start)
        break; // the end of In
      if (N <= 0) {
        Way = TCopyWay(Way + 1);
        continue;
      }
    } else {
      Buffer.resize(BufferSize);
      N = ::pread(In, Buffer.data(), Piece(BufferSize), off_t(Offset));
      if (N < 0 && errno == EINTR)
        continue;
      if (N < 0) {
        Failure = {csReadSource, errno};
        return crFailed;
      }
      if (N == 0)
        break;
      if (const int Code = WriteFullyAt(Out, QByteArrayView(Buffer.data(), N), Offset)) {
        Failure = {csWriteTarget, Code};
        return crFailed;
      }
    }
    Offset += N;
    if (!Report())
      return crCancelled;
  }
  return crOk;
}

// Fewer blocks than its size needs: the file has holes.
bool IsSparse(const struct stat& St) { return qint64(St.st_blocks) * 512 < qint64(St.st_size); }

// Only the data regions of In, each at its offset, so the holes stay holes in Out; a hole counts as
// copied once passed. The size is set at the end, which also makes a trailing hole.
TCopyResult CopyDataRegions(int In, int Out, qint64 Size, qint64& Offset, const std::function<bool()>& Report,
                            TCopyFailure& Failure) {
  const auto ReadFailed = [&Failure] {
    Failure = {csReadSource, errno};
    return crFailed;
  };
  while (Offset < Size) {
    const off_t Data = ::lseek(In, off_t(Offset), SEEK_DATA);
    if (Data < 0 && errno == ENXIO)
      break; // only a hole is left
    if (Data < 0 && Offset == 0)
      return CopyRange(In, Out, Offset, -1, Report, Failure); // the file system cannot tell its holes
    if (Data < 0)
      return ReadFailed();
    const off_t Hole = ::lseek(In, Data, SEEK_HOLE);
    if (Hole < 0)
      return ReadFailed();
    Offset = Data;
    if (const TCopyResult Result = CopyRange(In, Out, Offset, std::min<qint64>(Hole, Size), Report, Failure);
        Result != crOk)
      return Result;
  }
  Offset = Size;
  if (::ftruncate(Out, off_t(Size)) != 0) {
    Failure = {csWriteTarget, errno};
    return crFailed;
  }
  return crOk;
}

// Moves the data of In to Out: a reflink when the file system shares blocks, else the data regions
// of a sparse file, else the whole file; reported at least once, and at the end of a trailing hole.
TCopyResult CopyData(int In, int Out, const struct stat& Source, const TCopyProgress& Progress,
                     TCopyFailure& Failure) {
  const qint64 Size = Source.st_size;
  qint64 Done = 0, Reported = -1;
  const std::function<bool()> Report = [&] {
    Reported = Done;
    return !Progress || Progress(Done, qMax(Size, Done));
  };
  if (::ioctl(Out, FICLONE, In) == 0) {
    Done = Size;
  } else {
    const TCopyResult Result = IsSparse(Source) ? CopyDataRegions(In, Out, Size, Done, Report, Failure)
                                                : CopyRange(In, Out, Done, -1, Report, Failure);
    if (Result != crOk)
      return Result;
  }
  return Done == Reported || Report() ? crOk : crCancelled;
}

} // namespace

TCopyResult CopyFileWithProgress(const QString& Source, const QString& Target, const TCopyProgress& Progress,
                                 TCopyFailure& Failure) {
  Failure = {};
  const QByteArray SourceName = EncodeFileName(Source);
  struct stat St {};
  // The type is checked before opening: opening a FIFO would wait for a writer, opening a device can act
  // on it. O_NONBLOCK keeps a source swapped for a FIFO in between from blocking; fstat then sees it.
  const bool Found = ::stat(SourceName.constData(), &St) == 0;
  TFd In(Found && S_ISREG(St.st_mode) ? ::open(SourceName.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1);
  if (!Found || (S_ISREG(St.st_mode) && (In.Get() < 0 || ::fstat(In.Get(), &St) != 0))) {
    Failure = {csOpenSource, errno};
    return crFailed;
  }
  if (!S_ISREG(St.st_mode)) {
    Failure = {csSourceNotRegular, 0};
    return crFailed;
  }
  ::fcntl(In.Get(), F_SETFL, ::fcntl(In.Get(), F_GETFL) & ~O_NONBLOCK);
  // Read once from start to end: the kernel may read further ahead, which a source not in the cache needs.
  ::posix_fadvise(In.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);

  TReplacementFile Out(Target);
  if (Out.OpenError() != 0) {
    Failure = {csCreateTarget, Out.OpenError()};
    return crFailed;
  }
  const TCopyResult Result = CopyData(In.Get(), Out.Descriptor(), St, Progress, Failure);
  if (Result != crOk)
    return Result;

  // Mode and times are kept where the target file system can hold them; one that cannot (FAT has no
  // permission bits) still gets the data.
  Out.SetMode(St.st_mode & 0777);
  const struct timespec Times[2] = {St.st_atim, St.st_mtim};
  ::futimens(Out.Descriptor(), Times);
  if (const int Code = Out.Close()) {
    Failure = {csWriteTarget, Code};
    return crFailed;
  }
  if (const int Code = Out.Commit()) {
    Failure = {csReplaceTarget, Code};
    return crFailed;
  }
  return crOk;
}

void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }
