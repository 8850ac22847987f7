#include "uSshProcess.h"

#include "uAskPass.h"
#include "uSecretHandOver.h"
#include "uLang.h"
#include "uPlatformFolders.h"
#include "uPlatformNames.h"
#include "uPlatformProcess.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <array>
#include <cerrno>
#include <poll.h>

namespace {

// Only the end of the error output explains anything; a client (or a server talking through it)
// that writes without end must not grow the memory without end.
constexpr qsizetype KeptErrorBytes = 64 * 1024;

constexpr const char* WarningPrefix = "Warning:";

// How the ssh client words a login the server refused. "Permission denied" alone is not one: the
// system says it too, of a connection it may not make ("connect to host h port 22: Permission
// denied"); the server's refusal always lists the methods it would take.
constexpr std::array<const char*, 3> AuthFailurePhrases = {"Permission denied (", "Authentication failed",
                                                           "Too many authentication failures"};

// The client runs without a console and its input carries SFTP packets: nothing may stop to ask.
// A host whose key it does not know is refused as well as a changed key; the session asks the user
// about a new one (uSshHostKeys).
constexpr std::array<const char*, 8> FixedSettings = {
    "StrictHostKeyChecking=yes", "ConnectTimeout=20", "ServerAliveInterval=15", "ServerAliveCountMax=3",
    "ClearAllForwardings=yes",          "ForwardAgent=no",   "ForwardX11=no",          "RequestTTY=no"};
// One try, so a wrong password ends the login at once instead of asking the helper again.
constexpr std::array<const char*, 2> PasswordSettings = {"NumberOfPasswordPrompts=1",
                                                         "PreferredAuthentications=publickey,password,keyboard-interactive"};
// Keys and agents only; this also keeps the client from running any password helper.
constexpr const char* NoPasswordSetting = "BatchMode=yes";

[[noreturn]] void ThrowStartError(const QString& Exe, int Error) {
  throw Exception(TranslateFmt(QStringLiteral("Sftp.StartFailed"), {QuotedName(Exe), qt_error_string(Error)}));
}

// The most an ordinary process may ask for by default (pipe-max-size).
constexpr int PacketPipeSize = 1 << 20;

QString EntryName(const QString& Entry) { return Entry.left(Entry.indexOf(u'=')); }

} // namespace

TSshProcess::TSshProcess(const QString& Exe, const QStringList& Args, const QString& Password) {
  int StdinRead = NoHandle, StdoutWrite = NoHandle, StderrWrite = NoHandle;
  if (!CreatePipe(StdinRead, FStdinWrite) || !CreatePipe(FStdoutRead, StdoutWrite) ||
      !CreatePipe(FStderrRead, StderrWrite) || !CreatePipe(FAbortRead, FAbortWrite)) {
    const int Error = errno;
    for (int* Fd : {&StdinRead, &FStdinWrite, &FStdoutRead, &StdoutWrite, &FStderrRead, &StderrWrite, &FAbortRead,
                    &FAbortWrite})
      ClosePipe(*Fd);
    ThrowStartError(Exe, Error);
  }
  // A pipe of the default 64 KiB holds a quarter of one large DATA reply or WRITE: ssh and we would
  // wake each other four times per packet instead of working side by side.
  EnlargePipe(FStdinWrite, PacketPipeSize);
  EnlargePipe(FStdoutRead, PacketPipeSize);
  // The password is served on a socket only this user can reach while the login lasts; the client's
  // environment, which /proc shows for as long as it runs, names only the socket.
  if (!Password.isEmpty())
    FPasswordHandOver = std::make_unique<TSecretHandOver>(Password.toUtf8());
  const QStringList Environment =
      Password.isEmpty() ? QStringList()
                         : BuildEnvironmentBlock({QStringLiteral("SSH_ASKPASS=") + OwnRunningExecutable(),
                                                  QStringLiteral("SSH_ASKPASS_REQUIRE=force"),
                                                  QString::fromLatin1(AskPassSocketVariable) + u'=' +
                                                      FPasswordHandOver->SocketPath()});
  // A group of its own: a stop or an abort ends whatever the client started too (a proxy command),
  // which would otherwise hold its output open.
  FPid = CreateChildProcess(QStringList{Exe} + Args, Environment, QString(), StdinRead, StdoutWrite, StderrWrite, true);
  const int Error = errno;
  // The child holds its own copies: the end of our reads then means the client is gone.
  for (int* Fd : {&StdinRead, &StdoutWrite, &StderrWrite})
    ClosePipe(*Fd);
  if (FPid == 0) {
    for (int* Fd : {&FStdinWrite, &FStdoutRead, &FStderrRead, &FAbortRead, &FAbortWrite})
      ClosePipe(*Fd);
    ThrowStartError(Exe, Error);
  }
  FStderrReader = std::thread([this] { DrainErrorOutput(); });
}

TSshProcess::~TSshProcess() { Stop(); }

bool TSshProcess::WaitReadable(int Fd) const {
  pollfd Fds[2] = {{Fd, POLLIN, 0}, {FAbortRead, POLLIN, 0}};
  for (;;) {
    const int Rc = ::poll(Fds, 2, -1);
    if (Rc < 0 && errno == EINTR)
      continue;
    // What is there is read first: the client's last words come before the end.
    return Rc > 0 && (Fds[0].revents != 0 || Fds[1].revents == 0);
  }
}

void TSshProcess::DrainErrorOutput() {
  char Buffer[1024];
  qint64 N;
  while (WaitReadable(FStderrRead) && (N = ReadPipe(FStderrRead, Buffer, sizeof(Buffer))) > 0) {
    const std::lock_guard<std::mutex> Guard(FLock);
    FStderr.append(Buffer, N);
    if (FStderr.size() > 2 * KeptErrorBytes)
      FStderr.remove(0, FStderr.size() - KeptErrorBytes);
  }
}

void TSshProcess::EndPasswordHandOver() { FPasswordHandOver.reset(); }

bool TSshProcess::Write(const char* Data, qint64 Count) { return WritePipe(FStdinWrite, Data, Count); }

bool TSshProcess::Read(char* Buffer, qint64 Count) {
  while (Count > 0) {
    if (!WaitReadable(FStdoutRead))
      return false;
    const qint64 N = ReadPipe(FStdoutRead, Buffer, Count);
    if (N <= 0)
      return false;
    Buffer += N;
    Count -= N;
  }
  return true;
}

QByteArray TSshProcess::ReadArriving(qint64 Max, int TimeoutMs) {
  QByteArray Data(Max, Qt::Uninitialized);
  qint64 Done = 0;
  const QDeadlineTimer Deadline(TimeoutMs);
  while (Done < Max && PipeReadable(FStdoutRead, int(Deadline.remainingTime()))) {
    const qint64 N = ReadPipe(FStdoutRead, Data.data() + Done, Max - Done);
    if (N <= 0)
      break;
    Done += N;
  }
  Data.truncate(Done);
  return Data;
}

bool TSshProcess::IsAlive() const {
  const qint64 Pid = FPid;
  if (Pid == 0 || FAborted || HasChildEnded(Pid))
    return false;
  pollfd Output{FStdoutRead, POLLIN, 0};
  return ::poll(&Output, 1, 0) == 0 || (Output.revents & POLLHUP) == 0;
}

void TSshProcess::Terminate() {
  TerminateProcessGroup(FPid);
  if (!FAborted.exchange(true))
    WritePipe(FAbortWrite, "x", 1);
}

void TSshProcess::Stop() {
  ClosePipe(FStdinWrite);
  if (const qint64 Pid = FPid.load()) {
    const bool Ended = WaitChildProcessToEnd(Pid, 2000);
    // What the client started goes with it; then nothing can hold its error output any longer.
    Terminate();
    if (!Ended)
      WaitChildProcessToEnd(Pid, -1);
    FPid = 0; // before the reap: a Terminate from elsewhere must never reach a pid used again
    WaitChildProcess(Pid);
  }
  if (FStderrReader.joinable())
    FStderrReader.join();
  for (int* Fd : {&FStdoutRead, &FStderrRead, &FAbortRead, &FAbortWrite})
    ClosePipe(*Fd);
}

QString TSshProcess::ErrorText() const {
  const std::lock_guard<std::mutex> Guard(FLock);
  return QString::fromUtf8(FStderr);
}

QString FindSshExecutable() {
  const QString Named = DecodeFileName(qgetenv("PARLANE_SSH"));
  if (!Named.isEmpty())
    return FindOnSearchPath(Named);
  const QString System = FindOnSearchPath(QStringLiteral("/usr/bin/ssh"));
  return System.isEmpty() ? FindOnSearchPath(QStringLiteral("ssh")) : System;
}

QString LastErrorLine(const QString& Text) {
  QString Lines = Text;
  const QStringList Pieces = Lines.replace(u'\r', u'\n').split(u'\n', Qt::SkipEmptyParts);
  for (auto It = Pieces.crbegin(); It != Pieces.crend(); ++It) {
    const QString Line = It->trimmed();
    if (!Line.isEmpty() && !Line.startsWith(QLatin1String(WarningPrefix)))
      return Line;
  }
  return QString();
}

bool IsRefusedLogin(const QString& Line) {
  return std::any_of(AuthFailurePhrases.begin(), AuthFailurePhrases.end(),
                     [&](const char* Phrase) { return Line.contains(QLatin1String(Phrase)); });
}

QStringList SshArguments(const TRemoteAddress& Address) {
  QStringList Args;
  const auto AddSetting = [&Args](const char* Setting) { Args << QStringLiteral("-o") << QLatin1String(Setting); };
  for (const char* Setting : FixedSettings)
    AddSetting(Setting);
  if (Address.Password.isEmpty())
    AddSetting(NoPasswordSetting);
  else
    for (const char* Setting : PasswordSettings)
      AddSetting(Setting);
  if (Address.Port != 0)
    Args << QStringLiteral("-p") << QString::number(Address.Port);
  if (!Address.User.isEmpty())
    Args << QStringLiteral("-l") << Address.User;
  Args << QStringLiteral("-s") << Address.Host << QStringLiteral("sftp");
  return Args;
}

QStringList BuildEnvironmentBlock(const QStringList& Extra) {
  QStringList Names;
  for (const QString& Entry : Extra)
    Names << EntryName(Entry);
  QStringList Block;
  for (const QString& Entry : CurrentEnvironment())
    if (!Names.contains(EntryName(Entry)))
      Block << Entry;
  return Block + Extra;
}
