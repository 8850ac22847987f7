#pragma once
// The machine's ssh client as a child process whose standard input and output carry the SFTP stream.
// Its error output is drained by a thread of its own, so a chatty client never stalls the channel, and
// what it said last explains a failed connection.

#include "uRemote.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class TSecretHandOver;

class TSshProcess {
public:
  // Starts Exe with Args. With a Password the client is told to ask this program for it, which
  // fetches it from this object until EndPasswordHandOver: the password never stands on a command
  // line or in an environment. Throws Exception when the pipes or the process cannot be made.
  TSshProcess(const QString& Exe, const QStringList& Args, const QString& Password);
  // Stop.
  ~TSshProcess();
  TSshProcess(const TSshProcess&) = delete;
  TSshProcess& operator=(const TSshProcess&) = delete;

  // All Count bytes to the client's input; false as soon as a write fails.
  bool Write(const char* Data, qint64 Count);
  // Exactly Count bytes of the client's output; false when a read fails, the output ends first or
  // Terminate was called.
  bool Read(char* Buffer, qint64 Count);
  // Up to Max bytes of output that arrive within TimeoutMs, without waiting for more.
  QByteArray ReadArriving(qint64 Max, int TimeoutMs);
  // The client still runs and its output is still open: a connection that dropped while nothing was
  // asked shows here, before a request is sent into it.
  bool IsAlive() const;
  // Kills the client and what it started (it leads a process group of its own); a blocked read fails
  // at once, whoever still holds the client's output. From any thread, never at the same time as Stop.
  void Terminate();
  // The orderly stop: closes the client's input, gives it 2 seconds to end by itself, kills it and what
  // it started after that, and waits until its error output is read to the end (or, when something it
  // started escaped and holds it, until the kill). Once stopped, ErrorText is complete.
  void Stop();
  // The end of what the client wrote to its error output, as UTF-8.
  QString ErrorText() const;
  // The login is over: the password is served no more.
  void EndPasswordHandOver();

private:
  void DrainErrorOutput();
  // Waits until Fd can be read; false once Terminate was called.
  bool WaitReadable(int Fd) const;

  std::unique_ptr<TSecretHandOver> FPasswordHandOver;
  std::atomic<qint64> FPid{0};
  int FStdinWrite = -1;
  int FStdoutRead = -1;
  int FStderrRead = -1;
  // Written once by Terminate and never read: it stays readable, so every wait on the client's output
  // that also waits on it ends.
  int FAbortRead = -1;
  int FAbortWrite = -1;
  std::atomic<bool> FAborted = false;
  QByteArray FStderr; // guarded by FLock
  mutable std::mutex FLock;
  std::thread FStderrReader;
};

// The program named by PARLANE_SSH when that is set (a name is looked up along PATH; '' when it names
// nothing executable), else /usr/bin/ssh, else ssh along PATH; '' when there is none.
QString FindSshExecutable();
// The line of the client's error output to show: the last one that is not blank and not a warning.
QString LastErrorLine(const QString& Text);
// Line (LastErrorLine) says that the server refused the login, so a password may help.
bool IsRefusedLogin(const QString& Line);
// The client's arguments for an SFTP channel to Address: settings that never stop to ask on a console,
// then port, login name, and the subsystem request for the host, each value an argument of its own.
QStringList SshArguments(const TRemoteAddress& Address);
// Our environment, then the Extra "NAME=value" entries; an inherited entry of one of those names is
// left out, since the first of two equal names is the one a program sees.
QStringList BuildEnvironmentBlock(const QStringList& Extra);
