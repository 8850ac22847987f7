#include "uPlatformProcess.h"

#include "uPlatformFolders.h"
#include "uPlatformNames.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

QString OwnExecutablePath() {
  char Buffer[PATH_MAX];
  const ssize_t N = readlink("/proc/self/exe", Buffer, sizeof(Buffer));
  return N > 0 && size_t(N) < sizeof(Buffer) ? DecodeFileName(QByteArrayView(Buffer, N)) : QString();
}

QString OwnRunningExecutable() {
  const QString Running = QStringLiteral("/proc/%1/exe").arg(::getpid());
  return IsExecutableFile(Running) ? Running : OwnExecutablePath();
}

QStringList CurrentEnvironment() {
  QStringList Entries;
  for (char** Entry = environ; *Entry; ++Entry)
    Entries << DecodeFileName(*Entry);
  return Entries;
}

// ---- Child processes

namespace {

// A list of strings as the NULL-terminated char* array exec wants; owns the bytes.
class TCStrings {
public:
  explicit TCStrings(const QStringList& Items) {
    for (const QString& Item : Items)
      FBytes.push_back(EncodeFileName(Item));
    for (QByteArray& Bytes : FBytes)
      FPointers.push_back(Bytes.data());
    FPointers.push_back(nullptr);
  }
  char* const* Data() const { return FPointers.data(); }

private:
  std::vector<QByteArray> FBytes;
  std::vector<char*> FPointers;
};

// Private close-on-exec copies above 2 of the descriptors that become the child's 0, 1 and 2.
// Moving copies never overwrites a descriptor still to be moved (think of StdIn = 1, StdOut = 0);
// a descriptor given twice is copied once and moved twice.
class TStdCopies {
public:
  explicit TStdCopies(const std::array<int, 3>& Std) {
    for (size_t I = 0; I < 3; ++I) {
      if (Std[I] < 0)
        continue;
      const auto Same = std::find(Std.begin(), Std.begin() + I, Std[I]);
      FCopy[I] = Same != Std.begin() + I ? FCopy[Same - Std.begin()] : fcntl(Std[I], F_DUPFD_CLOEXEC, 3);
      if (FCopy[I] < 0) {
        FError = errno;
        return;
      }
    }
  }
  ~TStdCopies() {
    for (size_t I = 0; I < 3; ++I)
      if (FCopy[I] >= 0 && std::find(FCopy.begin(), FCopy.begin() + I, FCopy[I]) == FCopy.begin() + I)
        close(FCopy[I]);
  }
  TStdCopies(const TStdCopies&) = delete;
  TStdCopies& operator=(const TStdCopies&) = delete;
  int Error() const { return FError; }
  int operator[](size_t I) const { return FCopy[I]; }

private:
  std::array<int, 3> FCopy{-1, -1, -1};
  int FError = 0;
};

int AddFileActions(posix_spawn_file_actions_t& Actions, const TStdCopies& Copies, const QByteArray& Folder) {
  static const char DevNull[] = "/dev/null";
  int Rc = 0;
  for (int Target = 0; Target < 3 && Rc == 0; ++Target)
    Rc = Copies[Target] >= 0
             ? posix_spawn_file_actions_adddup2(&Actions, Copies[Target], Target)
             : posix_spawn_file_actions_addopen(&Actions, Target, DevNull, Target == 0 ? O_RDONLY : O_WRONLY, 0);
  if (Rc == 0)
    Rc = posix_spawn_file_actions_addclosefrom_np(&Actions, 3);
  if (Rc == 0 && !Folder.isEmpty())
    Rc = posix_spawn_file_actions_addchdir_np(&Actions, Folder.constData());
  return Rc;
}

// Where a child stands among the processes: in ours, leading a group of its own, or leading a session
// of its own (detached from our terminal too).
enum TSpawnPlace { spOurGroup, spOwnGroup, spOwnSession };

// The child starts with no signal blocked and SIGPIPE at its default, whatever this thread and the
// libraries in this process changed.
int SetAttributes(posix_spawnattr_t& Attributes, TSpawnPlace Place) {
  sigset_t None, Defaults;
  sigemptyset(&None);
  sigemptyset(&Defaults);
  sigaddset(&Defaults, SIGPIPE);
  short Flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (Place == spOwnSession)
    Flags |= POSIX_SPAWN_SETSID;
  if (Place == spOwnGroup)
    Flags |= POSIX_SPAWN_SETPGROUP; // group 0: the child's own pid
  int Rc = posix_spawnattr_setsigmask(&Attributes, &None);
  if (Rc == 0)
    Rc = posix_spawnattr_setsigdefault(&Attributes, &Defaults);
  if (Rc == 0)
    Rc = posix_spawnattr_setflags(&Attributes, Flags);
  return Rc;
}

// posix_spawn of glibc reports a failed exec (missing program, no permission, no executable format)
// as its result, so a start either succeeds or returns the reason here.
pid_t SpawnChild(const QStringList& Argv, const QStringList& Environment, const QString& Folder,
                 const std::array<int, 3>& Std, TSpawnPlace Place, int& Error) {
  if (Argv.isEmpty()) {
    Error = EINVAL;
    return 0;
  }
  const TStdCopies Copies(Std);
  if ((Error = Copies.Error()) != 0)
    return 0;
  const TCStrings Args(Argv);
  const TCStrings Env(Environment);
  posix_spawn_file_actions_t Actions;
  posix_spawnattr_t Attributes;
  if ((Error = posix_spawn_file_actions_init(&Actions)) != 0)
    return 0;
  if ((Error = posix_spawnattr_init(&Attributes)) != 0) {
    posix_spawn_file_actions_destroy(&Actions);
    return 0;
  }
  pid_t Pid = 0;
  Error = AddFileActions(Actions, Copies, EncodeFileName(Folder));
  if (Error == 0)
    Error = SetAttributes(Attributes, Place);
  if (Error == 0) {
    const QByteArray Program = EncodeFileName(Argv.first());
    char* const* EnvP = Environment.isEmpty() ? environ : Env.Data();
    Error = Program.contains('/') ? posix_spawn(&Pid, Program.constData(), &Actions, &Attributes, Args.Data(), EnvP)
                                  : posix_spawnp(&Pid, Program.constData(), &Actions, &Attributes, Args.Data(), EnvP);
  }
  posix_spawnattr_destroy(&Attributes);
  posix_spawn_file_actions_destroy(&Actions);
  return Error == 0 ? Pid : 0;
}

} // namespace

qint64 CreateChildProcess(const QStringList& Argv, const QStringList& Environment, const QString& Folder,
                          int StdIn, int StdOut, int StdErr, bool OwnGroup) {
  int Error = 0;
  const pid_t Pid =
      SpawnChild(Argv, Environment, Folder, {StdIn, StdOut, StdErr}, OwnGroup ? spOwnGroup : spOurGroup, Error);
  if (Pid == 0)
    errno = Error;
  return Pid;
}

bool StartDetached(const QStringList& Argv, const QString& Folder) {
  int Error = 0;
  const pid_t Pid = SpawnChild(Argv, {}, Folder, {NoHandle, NoHandle, NoHandle}, spOwnSession, Error);
  if (Pid == 0) {
    errno = Error;
    return false;
  }
  // The program lives on its own; this thread only collects its exit status so no zombie remains.
  std::thread([Pid] { WaitChildProcess(Pid); }).detach();
  return true;
}

namespace {

int ExitCodeOf(int Status) { return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1; }

void SleepMs(qint64 Ms) {
  const timespec Pause{time_t(Ms / 1000), long(Ms % 1000) * 1000000L};
  nanosleep(&Pause, nullptr);
}

} // namespace

int WaitChildProcess(qint64 Pid, int TimeoutMs) {
  if (Pid <= 0) // 0 and negative pids would mean whole process groups
    return -1;
  int Status = 0;
  if (TimeoutMs < 0) {
    pid_t Rc;
    while ((Rc = waitpid(pid_t(Pid), &Status, 0)) < 0 && errno == EINTR) {
    }
    return Rc == Pid ? ExitCodeOf(Status) : -1;
  }
  // Polling keeps this free of SIGCHLD handlers and of any state shared between threads.
  const QDeadlineTimer Deadline(TimeoutMs);
  qint64 Pause = 1;
  for (;;) {
    const pid_t Rc = waitpid(pid_t(Pid), &Status, WNOHANG);
    if (Rc == Pid)
      return ExitCodeOf(Status);
    if (Rc < 0 && errno != EINTR)
      return -1;
    if (Deadline.hasExpired())
      return ChildStillRunning;
    SleepMs(std::min(Pause, std::max<qint64>(Deadline.remainingTime(), 1)));
    Pause = std::min<qint64>(Pause * 2, 20);
  }
}

bool HasChildEnded(qint64 Pid) {
  siginfo_t Info{};
  while (waitid(P_PID, id_t(Pid), &Info, WEXITED | WNOHANG | WNOWAIT) != 0)
    if (errno != EINTR)
      return true; // nothing left to wait for
  return Info.si_pid == Pid;
}

bool WaitChildProcessToEnd(qint64 Pid, int TimeoutMs) {
  const QDeadlineTimer Deadline = TimeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(TimeoutMs);
  qint64 Pause = 1;
  while (!HasChildEnded(Pid)) {
    if (Deadline.hasExpired())
      return false;
    SleepMs(Deadline.isForever() ? Pause : std::min(Pause, std::max<qint64>(Deadline.remainingTime(), 1)));
    Pause = std::min<qint64>(Pause * 2, 20);
  }
  return true;
}

void TerminateChildProcess(qint64 Pid) {
  if (Pid > 0)
    kill(pid_t(Pid), SIGKILL);
}

void TerminateProcessGroup(qint64 Pid) {
  if (Pid > 1)
    kill(-pid_t(Pid), SIGKILL);
}

bool CreatePipe(int& ReadEnd, int& WriteEnd) {
  int Fds[2];
  if (pipe2(Fds, O_CLOEXEC) != 0) {
    ReadEnd = WriteEnd = NoHandle;
    return false;
  }
  ReadEnd = Fds[0];
  WriteEnd = Fds[1];
  return true;
}

void EnlargePipe(int Fd, int Bytes) {
  for (int Size = Bytes; Size >= 65536; Size /= 2)
    if (::fcntl(Fd, F_SETPIPE_SZ, Size) >= 0)
      return;
}

qint64 ReadPipe(int Fd, char* Buffer, qint64 Count) {
  ssize_t Rc;
  while ((Rc = read(Fd, Buffer, size_t(Count))) < 0 && errno == EINTR) {
  }
  return Rc;
}

bool WritePipe(int Fd, const char* Data, qint64 Count) {
  // SIGPIPE goes to the writing thread: block it here for the write and consume the one the write
  // raised, so the program survives a reader that ended (EPIPE is returned instead).
  sigset_t PipeSignal, Old, Pending;
  sigemptyset(&PipeSignal);
  sigaddset(&PipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &PipeSignal, &Old);
  sigpending(&Pending);
  const bool WasPending = sigismember(&Pending, SIGPIPE);
  bool Ok = true;
  while (Count > 0) {
    const ssize_t Rc = write(Fd, Data, size_t(Count));
    if (Rc < 0 && errno == EINTR)
      continue;
    if (Rc < 0) {
      Ok = false;
      break;
    }
    Data += Rc;
    Count -= Rc;
  }
  const int Error = errno;
  if (!Ok && Error == EPIPE && !WasPending) {
    const timespec NoWait{0, 0};
    while (sigtimedwait(&PipeSignal, nullptr, &NoWait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &Old, nullptr);
  errno = Error;
  return Ok;
}

bool PipeReadable(int Fd, int TimeoutMs) {
  pollfd Poll{Fd, POLLIN, 0};
  int Rc;
  while ((Rc = poll(&Poll, 1, TimeoutMs)) < 0 && errno == EINTR) {
  }
  return Rc > 0;
}

void ClosePipe(int& Fd) {
  if (Fd >= 0)
    close(Fd);
  Fd = NoHandle;
}
