#pragma once
// Child processes and the pipes to them, and what a child of ours inherits: the program's own
// executable and its environment. Descriptors are plain POSIX file descriptors. Everything here is
// free of shared state.

#include <QString>
#include <QStringList>

// The full path of this program's own executable file; '' when the system cannot tell.
QString OwnExecutablePath();
// A path by which a child can start this very program for as long as it runs, even after its file was
// replaced or removed (a package upgrade): the system's link to the running image where it has one.
QString OwnRunningExecutable();
// This process's environment as "NAME=value" entries, in its own order.
QStringList CurrentEnvironment();

// "No descriptor" for CreateChildProcess: the child gets /dev/null in that place.
inline constexpr int NoHandle = -1;
// WaitChildProcess: the time ran out and the child is still running (it is not reaped).
inline constexpr int ChildStillRunning = -2;

// Starts Argv[0] (searched along $PATH when it has no '/') with the arguments Argv, never through a
// shell. The child gets exactly StdIn, StdOut and StdErr as its descriptors 0, 1 and 2 and no other
// descriptor of ours. Environment holds "NAME=value" entries (empty: our own environment); Folder is
// the working folder ('': ours). Returns the child's pid, 0 on failure with errno telling why (also
// when the program is missing or cannot be executed). The caller waits for the child. OwnGroup: the
// child leads a process group of its own (its pid), which TerminateProcessGroup ends with all it started.
qint64 CreateChildProcess(const QStringList& Argv, const QStringList& Environment, const QString& Folder,
                          int StdIn, int StdOut, int StdErr, bool OwnGroup = false);
// Starts Argv like CreateChildProcess, in a session of its own and without our descriptors, and lets
// it run on after us; nothing waits for it. False (errno telling why) when it cannot be started.
bool StartDetached(const QStringList& Argv, const QString& Folder);
// Reaps the child: its exit code, -1 when a signal ended it or on error, ChildStillRunning when
// TimeoutMs (>= 0) passed first. A negative TimeoutMs waits as long as it takes.
int WaitChildProcess(qint64 Pid, int TimeoutMs = -1);
// The child ended (or there is nothing to wait for). It is not reaped: its pid, and the group it leads,
// stay its own until WaitChildProcess, so TerminateProcessGroup can still reach what it started.
bool HasChildEnded(qint64 Pid);
// Waits up to TimeoutMs (< 0: as long as it takes) for the child to end, without reaping it; true when
// it ended.
bool WaitChildProcessToEnd(qint64 Pid, int TimeoutMs);
// Kills a child that has not been reaped yet (SIGKILL, it cannot refuse). Callable from any thread.
void TerminateChildProcess(qint64 Pid);
// Kills every process of the group that the child Pid (started with OwnGroup, not reaped yet) leads.
void TerminateProcessGroup(qint64 Pid);

// A pipe whose two ends are close-on-exec (CreateChildProcess hands them over explicitly).
bool CreatePipe(int& ReadEnd, int& WriteEnd);
// Asks for a pipe buffer of Bytes (the system may cap it at its own limit); a pipe that stays at the
// default size still works, only with more wake-ups per large message.
void EnlargePipe(int Fd, int Bytes);
// One read of at most Count bytes: the number read, 0 at the end of the data, -1 on error.
qint64 ReadPipe(int Fd, char* Buffer, qint64 Count);
// Writes all Count bytes; false on error (errno set). A reader that has gone away gives EPIPE,
// never a SIGPIPE that would end the program.
bool WritePipe(int Fd, const char* Data, qint64 Count);
// True when a read of Fd would not wait (data, the end of the data or an error is there), waiting up
// to TimeoutMs for it.
bool PipeReadable(int Fd, int TimeoutMs);
// Closes Fd when it is open and sets it to NoHandle.
void ClosePipe(int& Fd);
