#pragma once
// Operating-system services (core part, no GUI). Everything here is free of shared state.

#include <QByteArray>
#include <QString>
#include <QStringList>

QString HomeDir();
// The process's current folder; '' when it cannot be told (it was removed, for one).
QString CurrentFolder();
// A folder below the per-user configuration folder ($XDG_CONFIG_HOME, default ~/.config).
QString EnvFolder(const QString& Sub);
QString SettingsDir();
QString LegacySettingsDir();
// Creates SettingsDir with mode 0700 when it is missing (an existing folder is left as it is).
// False when it cannot be created.
bool EnsureSettingsDir();

// The full path of the executable regular file Name along $PATH, '' when there is none.
// A Name containing '/' is checked as a path of its own.
QString FindOnSearchPath(const QString& Name);
bool IsOnSearchPath(const QString& Name);
// Path is a regular file (links followed) that we may run.
bool IsExecutableFile(const QString& Path);
// The full path of this program's own executable file; '' when the system cannot tell.
QString OwnExecutablePath();
// A path by which a child can start this very program for as long as it runs, even after its file was
// replaced or removed (a package upgrade): the system's link to the running image where it has one.
QString OwnRunningExecutable();
// This process's environment as "NAME=value" entries, in its own order.
QStringList CurrentEnvironment();

// ---- Child processes and pipes. Descriptors are plain POSIX file descriptors.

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

// RunCaptured of Exe with Args in Folder ('' = ours), both streams interleaved in Output as UTF-8 text:
// the exit code, -1 when the program could not be started (or a signal ended it).
int RunAndCapture(const QString& Exe, const QStringList& Args, const QString& Folder, QString& Output);

// Arg in the POSIX shell's single-quote form, unchanged when it is a plain word.
QString QuoteForCommandLine(const QString& Arg);

// The placeholder of editor command templates that stands for the file name.
inline constexpr char16_t EditorFilePlaceholder[] = u"%f";
// Splits an editor command template into an argument vector: blanks separate words, '...' and "..."
// quote (a backslash escapes " \ $ ` inside double quotes), nothing is expanded. Every %f, quoted or
// not, becomes FileName inside its word; without any, FileName is appended as the last word.
// A template without words gives an empty list.
QStringList SplitCommandTemplate(const QString& Template, const QString& FileName);
// Starts the editor command template on FileName, detached, in the file's folder. Throws Exception
// "<program>: <system error text>" when it cannot be started.
void RunEditor(const QString& EditorCommand, const QString& FileName);

// A new folder only we can enter (mode 0700) with a unique name beginning with Prefix, directly inside
// the folder Parent; '' on failure.
QString MakePrivateFolderIn(const QString& Parent, const QString& Prefix);
// The temporary folder for large files: $TMPDIR when set, else /tmp (never the small runtime folder).
QString TemporaryFolder();

// Run folders: private folders under TemporaryFolder() named Prefix, the id of the process that made
// them, '-' and a unique part, so that a later start tells what a crashed run left from the folders of
// a run still going. Prefix names the kind of content (say "parlane-remote-").
// A new run folder of this process; '' on failure.
QString MakeRunTempFolder(const QString& Prefix);
// Removes, with all they hold, this user's run folders of Prefix that this process made: at its end.
void RemoveOwnTempFolders(const QString& Prefix);
// The same for those whose process no longer runs: at the start. A folder of another user, and a link
// or file under such a name, stay.
void RemoveLeftoverTempFolders(const QString& Prefix);

// Windows-1252 bytes as text; its five undefined bytes stand for the control characters of their value.
QString DecodeAnsi(const QByteArray& Bytes);
enum TTextEncoding { teUtf8, teUtf16LE, teUtf16BE, teAnsi };
// Text file contents: by byte-order mark (UTF-8, UTF-16 LE or BE; the mark removed), else UTF-8 when
// the bytes are valid UTF-8, else Windows-1252. Encoding tells which of them it was.
QString DecodeText(const QByteArray& Bytes, TTextEncoding& Encoding);
QString DecodeText(const QByteArray& Bytes);
