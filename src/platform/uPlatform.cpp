#include "uPlatform.h"

#include "uPlatformFolder.h"
#include "uPlatformIo.h"
#include "uPlatformNames.h"
#include "uPlatformOps.h"
#include "uPlatformPaths.h"
#include "uPlatformRemove.h"
#include "uPlatformRun.h"

#include "uTypes.h"

#include <QDeadlineTimer>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

// ---- Folders

QString HomeDir() {
  // HOME counts only when absolute, since a relative one would change its meaning with the current
  // folder. The account's entry for the effective user comes next and "/" last, so callers can
  // append to the result.
  const QByteArray Home = qgetenv("HOME");
  if (Home.startsWith('/'))
    return CleanPath(DecodeFileName(Home));
  const passwd* User = ::getpwuid(::geteuid());
  return User && User->pw_dir && User->pw_dir[0] == '/' ? CleanPath(DecodeFileName(User->pw_dir)) : QStringLiteral("/");
}

QString CurrentFolder() {
  // With a null buffer and size 0 glibc allocates as much as the path needs, so no length limit
  // applies; the block is ours to free, and freeing null after a failure does nothing.
  char* Folder = getcwd(nullptr, 0);
  const QString Result = Folder ? DecodeFileName(Folder) : QString();
  free(Folder);
  return Result;
}

QString EnvFolder(const QString& Sub) {
  // The XDG base-directory rules ignore a relative value, as they do an empty one.
  QString Base = DecodeFileName(qgetenv("XDG_CONFIG_HOME"));
  if (!Base.startsWith(u'/'))
    Base = HomeDir() + QStringLiteral("/.config");
  return CleanPath(Base + u'/' + Sub);
}

QString SettingsDir() { return EnvFolder(QStringLiteral("parlane")); }

QString LegacySettingsDir() { return EnvFolder(QStringLiteral("Parlane")); }

namespace {

// Folders usually carry the execute bit too, hence the test for a regular file. AT_EACCESS checks
// with the effective ids, as exec does, where plain access would use the real ones.
bool IsExecutableFile(const QByteArray& Path) {
  struct stat St;
  return stat(Path.constData(), &St) == 0 && S_ISREG(St.st_mode) &&
         faccessat(AT_FDCWD, Path.constData(), X_OK, AT_EACCESS) == 0;
}

} // namespace

bool IsExecutableFile(const QString& Path) { return IsExecutableFile(EncodeFileName(Path)); }

bool EnsureSettingsDir() {
  const QString Dir = SettingsDir();
  // mkdir makes only the last level, so the levels above must exist first.
  if (MakeFolders(ParentFolder(Dir)) != 0)
    return false;
  const QByteArray Path = EncodeFileName(Dir);
  // Creating first and looking afterwards leaves no gap in which another process could make the
  // folder and turn success into failure. EEXIST also comes for a plain file of that name, so
  // IsFolder decides.
  return mkdir(Path.constData(), 0700) == 0 || (errno == EEXIST && IsFolder(Dir));
}

QString FindOnSearchPath(const QString& Name) {
  if (Name.isEmpty())
    return {};
  if (Name.contains(u'/'))
    return IsExecutableFile(EncodeFileName(Name)) ? Name : QString();
  // The C library's own default when PATH is not set at all.
  const QByteArray Path = qEnvironmentVariableIsSet("PATH") ? qgetenv("PATH") : QByteArray("/bin:/usr/bin");
  const QByteArray File = EncodeFileName(Name);
  // Entries are tried in order and the first match wins; "/a::/b" splits into "/a", an empty entry
  // and "/b".
  for (const QByteArray& Dir : Path.split(':')) {
    if (Dir.isEmpty())
      continue; // an empty entry would mean the current folder: never search that
    const QByteArray Candidate = Dir + '/' + File;
    if (IsExecutableFile(Candidate))
      return DecodeFileName(Candidate);
  }
  return {};
}

bool IsOnSearchPath(const QString& Name) { return !FindOnSearchPath(Name).isEmpty(); }

QString OwnExecutablePath() {
  char Buffer[PATH_MAX];
  // readlink adds no terminating zero and cuts a long path silently. A result that fills the whole
  // buffer may be cut, so it is given up as unknown.
  const ssize_t N = readlink("/proc/self/exe", Buffer, sizeof(Buffer));
  return N > 0 && size_t(N) < sizeof(Buffer) ? DecodeFileName(QByteArrayView(Buffer, N)) : QString();
}

QString OwnRunningExecutable() {
  const QString Running = QStringLiteral("/proc/%1/exe").arg(::getpid());
  return IsExecutableFile(EncodeFileName(Running)) ? Running : OwnExecutablePath();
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
  // The pointers are taken in a second pass, once FBytes has stopped growing. The non-const data()
  // also gives each entry a buffer shared with no other QByteArray.
  explicit TCStrings(const QStringList& Items) {
    for (const QString& Item : Items)
      FBytes.push_back(EncodeFileName(Item));
    for (QByteArray& Bytes : FBytes)
      FPointers.push_back(Bytes.data());
    FPointers.push_back(nullptr);
  }
  // Valid only while this object lives, so it has to outlast the spawn call that reads it.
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
      // Looks for the same descriptor among the earlier places. With {-1, 5, 5}, place 1 gets a
      // new copy, say 7, and place 2 reuses that 7.
      const auto Same = std::find(Std.begin(), Std.begin() + I, Std[I]);
      FCopy[I] = Same != Std.begin() + I ? FCopy[Same - Std.begin()] : fcntl(Std[I], F_DUPFD_CLOEXEC, 3);
      if (FCopy[I] < 0) {
        // The copies made so far stay in FCopy, and the destructor closes them; the failed place
        // holds -1 and is skipped.
        FError = errno;
        return;
      }
    }
  }
  ~TStdCopies() {
    // A shared copy is closed at its first place only: a second close could hit a descriptor
    // another thread has just been given under the same number.
    for (size_t I = 0; I < 3; ++I)
      if (FCopy[I] >= 0 && std::find(FCopy.begin(), FCopy.begin() + I, FCopy[I]) == FCopy.begin() + I)
        close(FCopy[I]);
  }
  TStdCopies(const TStdCopies&) = delete;
  TStdCopies& operator=(const TStdCopies&) = delete;
  int Error() const { return FError; }
  int operator[](size_t I) const { return FCopy[I]; }

private:
  // -1 means no copy was made; AddFileActions then opens /dev/null in that place.
  std::array<int, 3> FCopy{-1, -1, -1};
  int FError = 0;
};

// Records steps that the child carries out in the order they are added here. Since copies are 3 or
// higher and targets 0 to 2, dup2 never meets equal numbers, and the duplicate it makes has
// close-on-exec cleared.
int AddFileActions(posix_spawn_file_actions_t& Actions, const TStdCopies& Copies, const QByteArray& Folder) {
  static const char DevNull[] = "/dev/null";
  int Rc = 0;
  for (int Target = 0; Target < 3 && Rc == 0; ++Target)
    Rc = Copies[Target] >= 0
             ? posix_spawn_file_actions_adddup2(&Actions, Copies[Target], Target)
             : posix_spawn_file_actions_addopen(&Actions, Target, DevNull, Target == 0 ? O_RDONLY : O_WRONLY, 0);
  // Has to follow the dup2 steps, because it closes the copies they read from. It also catches
  // descriptors that libraries opened without close-on-exec.
  if (Rc == 0)
    Rc = posix_spawn_file_actions_addclosefrom_np(&Actions, 3);
  // The exec comes after this step, so a relative program path containing '/' is looked up from
  // Folder, not from our current folder.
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

// Real exit codes are 0 to 255, so -1 and ChildStillRunning (-2) cannot be mistaken for one.
int ExitCodeOf(int Status) { return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1; }

void SleepMs(qint64 Ms) {
  // The nanosecond part must stay below one second: 1500 ms becomes 1 s and 500000000 ns. A signal
  // may end the sleep early, which only makes the caller poll sooner.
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
  // The pauses run 1, 2, 4, 8, 16 and then 20 ms: a short-lived child is noticed quickly, a long
  // one costs few wake-ups.
  qint64 Pause = 1;
  for (;;) {
    const pid_t Rc = waitpid(pid_t(Pid), &Status, WNOHANG);
    if (Rc == Pid)
      return ExitCodeOf(Status);
    if (Rc < 0 && errno != EINTR)
      return -1;
    // Tested after waitpid, so a timeout of 0 still makes one check and a child that ended right
    // at the deadline is still reaped.
    if (Deadline.hasExpired())
      return ChildStillRunning;
    // The last pause shrinks to the time left: with 5 ms to go and Pause at 16 it sleeps 5. The
    // minimum of 1 avoids a busy loop.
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
  // kill with 0 would signal our own process group and with -1 every process we may signal. The
  // number belongs to the child only until it is reaped, so call this before the final wait.
  if (Pid > 0)
    kill(pid_t(Pid), SIGKILL);
}

void TerminateProcessGroup(qint64 Pid) {
  if (Pid > 1)
    kill(-pid_t(Pid), SIGKILL);
}

bool CreatePipe(int& ReadEnd, int& WriteEnd) {
  int Fds[2];
  // pipe2 sets close-on-exec in the same step; setting it afterwards would leave a moment in which
  // another thread's child could inherit the ends.
  if (pipe2(Fds, O_CLOEXEC) != 0) {
    ReadEnd = WriteEnd = NoHandle;
    return false;
  }
  ReadEnd = Fds[0];
  WriteEnd = Fds[1];
  return true;
}

void EnlargePipe(int Fd, int Bytes) {
  // Halves the request until the system accepts one: 1 MiB, 512 KiB and so on down to 64 KiB. A
  // smaller request does nothing.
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
  // A SIGPIPE that was already pending is not ours to consume. Ordinary signals do not queue, so
  // one raised by the write would merge with it.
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
    // A write may take only part: if 65536 of 100000 bytes went, the loop continues with the
    // remaining 34464.
    Data += Rc;
    Count -= Rc;
  }
  // Kept because the signal calls below may change errno, which the caller reads after a failure.
  const int Error = errno;
  if (!Ok && Error == EPIPE && !WasPending) {
    const timespec NoWait{0, 0};
    while (sigtimedwait(&PipeSignal, nullptr, &NoWait) < 0 && errno == EINTR) {
    }
  }
  // Must come after the signal was consumed; unblocking with it still pending would deliver it at
  // once.
  pthread_sigmask(SIG_SETMASK, &Old, nullptr);
  errno = Error;
  return Ok;
}

bool PipeReadable(int Fd, int TimeoutMs) {
  pollfd Poll{Fd, POLLIN, 0};
  int Rc;
  while ((Rc = poll(&Poll, 1, TimeoutMs)) < 0 && errno == EINTR) {
  }
  // poll reports a hang-up or an error even though only POLLIN was asked for, so these count as
  // readable too.
  return Rc > 0;
}

void ClosePipe(int& Fd) {
  if (Fd >= 0)
    close(Fd);
  // Makes a second call harmless, where closing the old number again could hit a descriptor opened
  // since.
  Fd = NoHandle;
}

int RunAndCapture(const QString& Exe, const QStringList& Args, const QString& Folder, QString& Output) {
  TCaptureOptions Options;
  Options.Folder = Folder;
  const TCaptureResult Run = RunCaptured(QStringList{Exe} + Args, Options);
  Output = QString::fromUtf8(Run.Output);
  return Run.End == ceExited ? Run.ExitCode : -1;
}

// ---- Command lines

namespace {

// Lists ASCII ranges because QChar's own letter test would also accept letters outside ASCII.
bool IsShellSafe(QChar C) {
  return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9') ||
         QStringView(u"@%+=:,./-_").contains(C);
}

} // namespace

QString QuoteForCommandLine(const QString& Arg) {
  if (!Arg.isEmpty() && std::all_of(Arg.begin(), Arg.end(), IsShellSafe))
    return Arg;
  QString Inner = Arg;
  // A quote cannot be escaped inside single quotes, so each one closes the string, adds an escaped
  // quote and reopens it: it's becomes 'it'\''s'. An empty argument becomes '' and so remains a
  // word.
  return u'\'' + Inner.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

namespace {

QStringList SplitWords(const QString& Template) {
  enum class TQuote { None, Single, Double };
  QStringList Words;
  QString Word;
  // Tells an empty quoted word from no word: a '' b gives three words, the middle one empty.
  bool InWord = false;
  TQuote Quote = TQuote::None;
  for (qsizetype I = 0; I < Template.size(); ++I) {
    const QChar C = Template[I];
    if (Quote == TQuote::Single) {
      if (C == u'\'')
        Quote = TQuote::None;
      else
        Word += C;
    } else if (Quote == TQuote::Double) {
      if (C == u'"')
        Quote = TQuote::None;
      else if (C == u'\\' && I + 1 < Template.size() && QStringView(u"\"\\$`").contains(Template[I + 1]))
        Word += Template[++I];
      else
        Word += C;
    } else if (C.isSpace()) {
      if (InWord)
        Words << Word;
      Word.clear();
      InWord = false;
    } else {
      // An opening quote starts or continues a word, so x"a b"c is the single word xa bc. A
      // backslash outside quotes is an ordinary character.
      InWord = true;
      if (C == u'\'')
        Quote = TQuote::Single;
      else if (C == u'"')
        Quote = TQuote::Double;
      else
        Word += C;
    }
  }
  // An unclosed quote runs to the end of the template, and its word is kept.
  if (InWord)
    Words << Word;
  return Words;
}

} // namespace

QStringList SplitCommandTemplate(const QString& Template, const QString& FileName) {
  // The file name is put in after splitting, so nothing in it is ever parsed.
  QStringList Words = SplitWords(Template);
  const QString Placeholder = QString::fromUtf16(EditorFilePlaceholder);
  bool HasPlaceholder = false;
  for (QString& Word : Words)
    if (Word.contains(Placeholder)) {
      // replace does not look again at the text it inserted, so a file name that itself contains
      // the placeholder stays intact.
      Word.replace(Placeholder, FileName);
      HasPlaceholder = true;
    }
  if (!Words.isEmpty() && !HasPlaceholder)
    Words << FileName;
  return Words;
}

namespace {

[[noreturn]] void ThrowStartError(const QString& Program, int Error) {
  // The two-argument form of arg fills both places in one pass, so a "%2" inside Program is not
  // replaced.
  throw Exception(QStringLiteral("%1: %2").arg(Program, qt_error_string(Error)));
}

} // namespace

void RunEditor(const QString& EditorCommand, const QString& FileName) {
  // The absolute name still names the file in the editor's working folder, and never looks like
  // an option.
  const QString File = AbsolutePath(FileName);
  const QStringList Argv = SplitCommandTemplate(EditorCommand, File);
  if (Argv.isEmpty())
    ThrowStartError(EditorCommand.trimmed(), ENOENT);
  if (!StartDetached(Argv, ParentFolder(File)))
    ThrowStartError(Argv.first(), errno);
}

// ---- Temporary folders

QString MakePrivateFolderIn(const QString& Parent, const QString& Prefix) {
  // mkdtemp needs the six X at the very end and overwrites them in place, so the finished name is
  // read back from this same buffer.
  QByteArray Template = EncodeFileName(Parent + u'/' + Prefix + QStringLiteral("XXXXXX"));
  if (!mkdtemp(Template.data()))
    return {};
  return DecodeFileName(Template);
}

QString TemporaryFolder() {
  // A TMPDIR the user set is kept to even when it is missing: the folder then fails to be made.
  const QByteArray Temp = qgetenv("TMPDIR");
  return Temp.startsWith('/') ? DecodeFileName(Temp) : QStringLiteral("/tmp");
}

namespace {

// The id of the process that made the run folder Name of Prefix; 0 when Name is none.
qint64 RunOfTempFolder(QByteArrayView Name, QByteArrayView Prefix) {
  if (!Name.startsWith(Prefix))
    return 0;
  const QByteArrayView Rest = Name.sliced(Prefix.size());
  const qsizetype Dash = Rest.indexOf('-');
  bool Ok = false;
  const qint64 Pid = Dash > 0 ? Rest.first(Dash).toLongLong(&Ok) : 0;
  return Ok && Pid > 0 ? Pid : 0;
}

// A process of another user answers EPERM: it runs all the same.
bool ProcessRunning(qint64 Pid) { return kill(pid_t(Pid), 0) == 0 || errno == EPERM; }

// Removes this user's run folders of Prefix (folders themselves, never what a link leads to) whose
// process Whose picks.
void RemoveRunTempFolders(const QString& Prefix, const std::function<bool(qint64 Pid)>& Whose) {
  const QByteArray Parent = EncodeFileName(TemporaryFolder());
  const QByteArray Start = EncodeFileName(Prefix);
  QList<QByteArray> Found;
  WalkNativeFolder(Parent, [&](int DirFd, const char* Name, unsigned char) {
    struct stat St;
    const qint64 Pid = RunOfTempFolder(Name, Start);
    if (Pid > 0 && Whose(Pid) && fstatat(DirFd, Name, &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(St.st_mode) &&
        St.st_uid == geteuid())
      Found << QByteArray(Name);
  });
  for (const QByteArray& Name : Found)
    RemoveTree(DecodeFileName(Parent + '/' + Name), [](TRemoveEvent, const QString&, int) {});
}

} // namespace

QString MakeRunTempFolder(const QString& Prefix) {
  return MakePrivateFolderIn(TemporaryFolder(), Prefix + QString::number(getpid()) + u'-');
}

void RemoveOwnTempFolders(const QString& Prefix) {
  const qint64 Own = getpid();
  RemoveRunTempFolders(Prefix, [Own](qint64 Pid) { return Pid == Own; });
}

void RemoveLeftoverTempFolders(const QString& Prefix) {
  RemoveRunTempFolders(Prefix, [](qint64 Pid) { return !ProcessRunning(Pid); });
}

// ---- Text decoding

QString DecodeAnsi(const QByteArray& Bytes) {
  // Windows-1252 differs from Latin-1 only in 0x80..0x9F.
  static constexpr char16_t High[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  QString Text(Bytes.size(), Qt::Uninitialized);
  QChar* Out = Text.data();
  for (const char Byte : Bytes) {
    // char may be signed; without the cast a byte from 0x80 up could turn negative and miss the
    // table. 0x93 takes entry 19, U+201C.
    const uchar B = uchar(Byte);
    *Out++ = QChar(B >= 0x80 && B < 0xA0 ? High[B - 0x80] : char16_t(B));
  }
  return Text;
}

namespace {

QString DecodeWith(QStringConverter::Encoding Encoding, QByteArrayView Bytes, bool* Valid = nullptr) {
  // Stateless: a sequence cut off at the end counts as invalid; a mark was already taken off.
  QStringDecoder Decoder(Encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
  // decode converts only when its result is stored as a QString, so the error state must be read
  // after this line.
  QString Text = Decoder.decode(Bytes);
  if (Valid)
    *Valid = !Decoder.hasError();
  return Text;
}

} // namespace

QString DecodeText(const QByteArray& Bytes, TTextEncoding& Encoding) {
  static constexpr struct {
    const char* Mark;
    QStringConverter::Encoding Converter;
    TTextEncoding Encoding;
  } Marks[] = {{"\xEF\xBB\xBF", QStringConverter::Utf8, teUtf8},
               {"\xFF\xFE", QStringConverter::Utf16LE, teUtf16LE},
               {"\xFE\xFF", QStringConverter::Utf16BE, teUtf16BE}};
  for (const auto& M : Marks)
    if (Bytes.startsWith(M.Mark)) {
      Encoding = M.Encoding;
      // A mark settles the encoding: invalid bytes after it do not lead to the Windows-1252
      // fallback.
      return DecodeWith(M.Converter, QByteArrayView(Bytes).sliced(qsizetype(qstrlen(M.Mark))));
    }
  bool Valid = false;
  QString Text = DecodeWith(QStringConverter::Utf8, Bytes, &Valid);
  // Plain ASCII and empty input count as UTF-8. The bytes 63 61 66 E9 do not, since E9 begins a
  // longer sequence that is cut off, so they are read as Windows-1252 and give "café".
  Encoding = Valid ? teUtf8 : teAnsi;
  return Valid ? Text : DecodeAnsi(Bytes);
}

QString DecodeText(const QByteArray& Bytes) {
  TTextEncoding Encoding = teUtf8;
  return DecodeText(Bytes, Encoding);
}
