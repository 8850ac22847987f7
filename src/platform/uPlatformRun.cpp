#include "uPlatformRun.h"

#include "uPlatformProcess.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <poll.h>
#include <unistd.h>

namespace {

// How often a running child's cancel and time limits are looked at.
constexpr int PollMs = 25;
// How long the output may stay open once the program ended: only something it started can hold it.
constexpr int DrainMs = 500;
constexpr qsizetype MaxErrors = 1 << 20;
constexpr qsizetype Piece = 65536;

void SleepMs(int Ms) {
  const timespec Pause{0, long(Ms) * 1000000L};
  ::nanosleep(&Pause, nullptr);
}

int MsUntil(const QDeadlineTimer& Deadline) {
  return Deadline.isForever() ? PollMs : int(std::clamp<qint64>(Deadline.remainingTime(), 0, PollMs));
}

// One read of Fd appended to Into; false at the end of the stream (Fd is then closed).
bool ReadPiece(int& Fd, QByteArray& Into, qsizetype Keep) {
  const qsizetype Used = Into.size();
  Into.resize(Used + Piece);
  const qint64 Got = ReadPipe(Fd, Into.data() + Used, Piece);
  Into.resize(Used + std::max<qint64>(Got, 0));
  if (Into.size() > Keep)
    Into.resize(Keep);
  if (Got > 0)
    return true;
  ClosePipe(Fd);
  return false;
}

// Reads both streams until the child ended and its output closed, or until a limit or the cancel
// ends the run.
TCaptureEnd Watch(pid_t Pid, int& OutFd, int& ErrFd, const TCaptureOptions& O, TCaptureResult& R) {
  const QDeadlineTimer Limit = O.TimeLimitMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(O.TimeLimitMs);
  QDeadlineTimer AfterOutput(QDeadlineTimer::Forever), Drain(QDeadlineTimer::Forever);
  const qsizetype OutputKeep = O.OutputLimit < 0 ? qsizetype(1) << 62 : qsizetype(O.OutputLimit);
  bool Ended = false;
  int Pause = 1;
  for (;;) {
    if (O.Cancelled && O.Cancelled())
      return ceCancelled;
    if (Limit.hasExpired())
      return ceTimedOut;
    const bool Open = OutFd >= 0 || ErrFd >= 0;
    Ended = Ended || HasChildEnded(Pid);
    if (Ended && (!Open || Drain.hasExpired()))
      return ceExited;
    if (Ended && Drain.isForever())
      Drain.setRemainingTime(DrainMs);
    if (!Open) {
      if (AfterOutput.isForever() && O.ExitWaitMs >= 0)
        AfterOutput.setRemainingTime(O.ExitWaitMs);
      if (AfterOutput.hasExpired())
        return ceTimedOut;
      SleepMs(std::min(Pause, MsUntil(Limit)));
      Pause = std::min(Pause * 2, PollMs);
      continue;
    }
    pollfd Fds[2];
    nfds_t Count = 0;
    for (const int Fd : {OutFd, ErrFd})
      if (Fd >= 0)
        Fds[Count++] = {Fd, POLLIN, 0};
    if (::poll(Fds, Count, std::min(MsUntil(Limit), MsUntil(Drain))) <= 0)
      continue;
    for (nfds_t I = 0; I < Count; ++I) {
      if (Fds[I].revents == 0)
        continue;
      if (Fds[I].fd == OutFd) {
        ReadPiece(OutFd, R.Output, OutputKeep + 1);
        if (R.Output.size() > OutputKeep) {
          R.Output.resize(OutputKeep);
          return ceOutputLimit;
        }
      } else {
        ReadPiece(ErrFd, R.Errors, MaxErrors);
      }
    }
  }
}

} // namespace

TCaptureResult RunCaptured(const QStringList& Argv, const TCaptureOptions& Options) {
  TCaptureResult R;
  int OutRead = NoHandle, OutWrite = NoHandle, ErrRead = NoHandle, ErrWrite = NoHandle;
  qint64 Pid = 0;
  if (CreatePipe(OutRead, OutWrite) && (!Options.SeparateErrors || CreatePipe(ErrRead, ErrWrite)))
    Pid = CreateChildProcess(Argv, Options.Environment, Options.Folder, NoHandle, OutWrite,
                             Options.SeparateErrors ? ErrWrite : OutWrite, true);
  R.StartError = Pid == 0 ? errno : 0;
  // The reads below end once the child's copies of the write ends are gone.
  ClosePipe(OutWrite);
  ClosePipe(ErrWrite);
  if (Pid != 0) {
    R.End = Watch(pid_t(Pid), OutRead, ErrRead, Options, R);
    TerminateProcessGroup(Pid); // the child itself after a limit or a cancel, and whatever it left running
    const int Code = WaitChildProcess(Pid);
    if (R.End == ceExited)
      R.ExitCode = Code;
  }
  ClosePipe(OutRead);
  ClosePipe(ErrRead);
  return R;
}

int RunAndCapture(const QString& Exe, const QStringList& Args, const QString& Folder, QString& Output) {
  TCaptureOptions Options;
  Options.Folder = Folder;
  const TCaptureResult Run = RunCaptured(QStringList{Exe} + Args, Options);
  Output = QString::fromUtf8(Run.Output);
  return Run.End == ceExited ? Run.ExitCode : -1;
}
