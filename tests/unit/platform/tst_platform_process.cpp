// Child processes, pipes and RunAndCapture with real programs, found by name on a search path that
// holds exactly these.
#include "uPlatformProcess.h"
#include "uPlatformRun.h"
#include "uTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <QElapsedTimer>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// What a descriptor refers to, as the kernel names it ("pipe:[1234]", "/dev/null").
QString Identity(const QString& ProcFdLink) {
  // readlink adds no terminating zero, so the text is built from the returned length.
  char Buffer[4096];
  const ssize_t N = readlink(QFile::encodeName(ProcFdLink).constData(), Buffer, sizeof(Buffer));
  // A descriptor that is not open gives a null string.
  return N < 0 ? QString() : QString::fromUtf8(Buffer, N);
}
// Both ends of a pipe carry the same name, so equal names prove the same pipe but not which end it
// is.
QString OurIdentity(int Fd) { return Identity(QStringLiteral("/proc/self/fd/%1").arg(Fd)); }
QString ChildIdentity(qint64 Pid, int Fd) { return Identity(QStringLiteral("/proc/%1/fd/%2").arg(Pid).arg(Fd)); }

QStringList ChildDescriptors(qint64 Pid) {
  const QDir Dir(QStringLiteral("/proc/%1/fd").arg(Pid));
  // The entries are links whose targets, such as pipe:[1234], exist under no path. QDir takes them
  // for broken links and lists them only with the System flag.
  QStringList Fds = Dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
  // Sorted as numbers, since as text 10 would come before 2.
  std::sort(Fds.begin(), Fds.end(), [](const QString& A, const QString& B) { return A.toInt() < B.toInt(); });
  return Fds;
}

// The exit code stays -1 when the pipe or the child could not be made, so a test that expects 0
// fails then too.
struct TCaptured {
  int ExitCode = -1;
  QByteArray Output;
};

// Runs Argv with output and error output on one pipe, like RunAndCapture, but with an environment.
TCaptured Capture(const QStringList& Argv, const QStringList& Environment = {}, const QString& Folder = {}) {
  TCaptured Result;
  int ReadEnd, WriteEnd;
  if (!CreatePipe(ReadEnd, WriteEnd))
    return Result;
  const qint64 Pid = CreateChildProcess(Argv, Environment, Folder, NoHandle, WriteEnd, WriteEnd);
  // Our copy of the write end must go before the reading starts: while it is open, the pipe never
  // reports its end and the loop below would wait forever.
  ClosePipe(WriteEnd);
  if (Pid != 0) {
    char Buffer[4096];
    qint64 N;
    // Reads to the end before waiting for the child. The other way round, a child that fills the
    // pipe would block on its write while we wait for it to exit.
    while ((N = ReadPipe(ReadEnd, Buffer, sizeof(Buffer))) > 0)
      Result.Output.append(Buffer, N);
    Result.ExitCode = WaitChildProcess(Pid);
  }
  ClosePipe(ReadEnd);
  return Result;
}

// The process Pid still runs (a zombie has ended).
bool IsRunning(qint64 Pid) {
  QFile Stat(QStringLiteral("/proc/%1/stat").arg(Pid));
  // No such file means that the process has ended and been reaped.
  if (!Stat.open(QIODevice::ReadOnly))
    return false;
  const QByteArray Line = Stat.readAll();
  // The program name stands in parentheses and may itself hold blanks and parentheses, so the last
  // one counts. In "1234 (sleep) S 1" it is at index 11 and the state letter two further on, at
  // 13.
  const qsizetype Close = Line.lastIndexOf(')');
  return Close > 0 && Close + 2 < Line.size() && Line[Close + 2] != 'Z' && Line[Close + 2] != 'X';
}

// Reads byte by byte so that nothing after the line break is taken from the pipe. It blocks until
// the line is complete, and returns what it has, without a line break, when the pipe ends or
// fails.
QByteArray ReadLine(int Fd) {
  QByteArray Line;
  char C;
  while (!Line.endsWith('\n') && ReadPipe(Fd, &C, 1) == 1)
    Line += C;
  return Line;
}

} // namespace

// Starts small real programs and checks them from outside, through their output, their exit code
// and what /proc shows of them. initTestCase fills the search path and opens descriptors that a
// child could inherit by mistake; they stay open through all tests until cleanupTestCase closes
// them. The data functions run after initTestCase, so they can put files into the shared folder.
class TPlatformProcessTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanupTestCase();
  void childGetsExactlyTheStandardDescriptors_data();
  void childGetsExactlyTheStandardDescriptors();
  void startFailuresReturnZero_data();
  void startFailuresReturnZero();
  void exitCodesPassThrough_data();
  void exitCodesPassThrough();
  void waitWithTimeoutAndTerminate();
  void environmentAndFolderHonoured();
  void runAndCapture_data();
  void runAndCapture();
  void runAndCaptureOnManyThreads();
  void runCapturedWithExitWait_data();
  void runCapturedWithExitWait();
  void writeToClosedPipeFailsWithoutSignal();
  void runCapturedEnds_data();
  void runCapturedEnds();

private:
  const TTestPath FPrograms;
  // Shared by all tests, so a file written by one row is still there for the next.
  QTemporaryDir FDir;
  int FPlainFd = -1; // descriptors without close-on-exec that no child may see
  int FPlainPipe[2] = {-1, -1};
};

void TPlatformProcessTest::initTestCase() {
  QVERIFY(FDir.isValid());
  // printf is listed because one test starts it directly and not through a shell. A new script
  // that calls a further program needs that name here.
  for (const char* Name : {"cat", "sleep", "sh", "printf", "true", "head", "tr"})
    QVERIFY2(FPrograms.AddSystem(QString::fromLatin1(Name)), Name);
  // Opened without O_CLOEXEC, and the pipe below made with pipe and no flags, so exec alone would
  // not close them. Unless the start code keeps them out, they show up in ChildDescriptors.
  FPlainFd = ::open("/dev/null", O_RDONLY);
  QVERIFY(FPlainFd >= 0);
  QCOMPARE(::pipe(FPlainPipe), 0);
}

void TPlatformProcessTest::cleanupTestCase() {
  ::close(FPlainFd);
  ::close(FPlainPipe[0]);
  ::close(FPlainPipe[1]);
}

void TPlatformProcessTest::childGetsExactlyTheStandardDescriptors_data() {
  QTest::addColumn<QString>("Layout");
  QTest::newRow("separate pipes") << "separate";
  QTest::newRow("output and error on one pipe") << "shared";
  QTest::newRow("no error output") << "none";
  // The pipes sit on our own 0 and 1, crosswise to where the child wants them.
  QTest::newRow("descriptors 0 and 1 swapped") << "swapped";
}

void TPlatformProcessTest::childGetsExactlyTheStandardDescriptors() {
  QFETCH(QString, Layout);
  // All three pipes exist in each layout; where the child gets no error pipe, that one is one more
  // descriptor it must not have.
  int InR, InW, OutR, OutW, ErrR, ErrW;
  QVERIFY(CreatePipe(InR, InW));
  QVERIFY(CreatePipe(OutR, OutW));
  QVERIFY(CreatePipe(ErrR, ErrW));
  // Noted now, while the ends are still open; the child's side is compared after ours are closed.
  const QString In = OurIdentity(InR), Out = OurIdentity(OutW), Err = OurIdentity(ErrW);
  QString ExpectedErr = Err;
  qint64 Pid = 0;
  if (Layout == QLatin1String("swapped")) {
    // The originals of 0 and 1 are put back right after the start, before any check can leave the
    // test, so the test program keeps its own input and output.
    const int Saved0 = ::dup(0), Saved1 = ::dup(1); // plain descriptors: leak candidates as well
    ::dup2(OutW, 0);
    ::dup2(InR, 1);
    // The child's input is our 1, and its output and error are our 0. Copying 1 to 0 first would
    // overwrite the output pipe before it reaches 1 and 2, so the start code has to move one of
    // them out of the way.
    Pid = CreateChildProcess({QStringLiteral("cat")}, {}, {}, 1, 0, 0);
    ::dup2(Saved0, 0);
    ::dup2(Saved1, 1);
    ::close(Saved0);
    ::close(Saved1);
    ExpectedErr = Out;
  } else if (Layout == QLatin1String("shared")) {
    Pid = CreateChildProcess({QStringLiteral("cat")}, {}, {}, InR, OutW, OutW);
    ExpectedErr = Out;
  } else if (Layout == QLatin1String("none")) {
    // A stream without a handle must lead to /dev/null and not be left closed, or the next file
    // the child opens would take number 2.
    Pid = CreateChildProcess({QStringLiteral("cat")}, {}, {}, InR, OutW, NoHandle);
    ExpectedErr = QStringLiteral("/dev/null");
  } else {
    Pid = CreateChildProcess({QStringLiteral("cat")}, {}, {}, InR, OutW, ErrW);
  }
  // With our copies closed, the child holds the only write end of the output, so ReadLine returns
  // instead of hanging if cat dies early.
  ClosePipe(InR);
  ClosePipe(OutW);
  ClosePipe(ErrW);
  QVERIFY(Pid > 0);
  // Once the echo is back, cat is past its start-up and sits in its read loop.
  QVERIFY(WritePipe(InW, "ping\n", 5));
  QCOMPARE(ReadLine(OutR), QByteArray("ping\n"));
  // The directory is read by us and not by the child, so the listing adds no descriptor of its
  // own.
  QCOMPARE(ChildDescriptors(Pid), QStringList({"0", "1", "2"}));
  QCOMPARE(ChildIdentity(Pid, 0), In);
  QCOMPARE(ChildIdentity(Pid, 1), Out);
  QCOMPARE(ChildIdentity(Pid, 2), ExpectedErr);
  // Closes the last write end of cat's input. cat then reads the end and exits with 0; without
  // this the wait below would not return.
  ClosePipe(InW);
  QCOMPARE(WaitChildProcess(Pid), 0);
  ClosePipe(OutR);
  ClosePipe(ErrR);
}

void TPlatformProcessTest::startFailuresReturnZero_data() {
  QTest::addColumn<QStringList>("Argv");
  QTest::addColumn<QString>("Folder");
  QTest::addColumn<int>("Error");
  const QString NotExecutable = FDir.filePath(QStringLiteral("plain.txt"));
  WriteTestFile(NotExecutable, "echo hi\n");
  const QString NoFormat = FDir.filePath(QStringLiteral("garbage"));
  // The hex escape ends at the g, which is no hex digit; a letter from a to f there would become
  // part of the number.
  WriteTestFile(NoFormat, "\x01\x02garbage\n");
  // With the execute bit set, the start gets past the permission check and fails on the content.
  QFile::setPermissions(NoFormat, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QTest::newRow("name not on the search path") << QStringList{"parlane-no-such-program"} << QString() << ENOENT;
  QTest::newRow("missing path") << QStringList{"/nonexistent/program"} << QString() << ENOENT;
  QTest::newRow("file without execute permission") << QStringList{NotExecutable} << QString() << EACCES;
  // execvp would hand such a file to a shell; here the error must come through instead.
  QTest::newRow("executable without a known format") << QStringList{NoFormat} << QString() << ENOEXEC;
  QTest::newRow("a folder") << QStringList{FDir.path()} << QString() << EACCES;
  // true is on the search path, so ENOENT can only come from the folder.
  QTest::newRow("missing working folder") << QStringList{"true"} << QStringLiteral("/nonexistent/folder") << ENOENT;
  QTest::newRow("no program at all") << QStringList{} << QString() << EINVAL;
}

void TPlatformProcessTest::startFailuresReturnZero() {
  QFETCH(QStringList, Argv);
  QFETCH(QString, Folder);
  QFETCH(int, Error);
  // Cleared so that an error left by an earlier call cannot pass for the expected one.
  errno = 0;
  QCOMPARE(CreateChildProcess(Argv, {}, Folder, NoHandle, NoHandle, NoHandle), 0);
  QCOMPARE(errno, Error);
  // RunAndCapture takes the program apart from its arguments, and an empty list has no first entry
  // to give it.
  if (!Argv.isEmpty()) {
    // Filled beforehand to show that a failed start empties the output and does not leave the old
    // text.
    QString Output = QStringLiteral("stale");
    QCOMPARE(RunAndCapture(Argv.first(), Argv.mid(1), Folder, Output), -1);
    QCOMPARE(Output, QString());
  }
}

void TPlatformProcessTest::exitCodesPassThrough_data() {
  QTest::addColumn<QString>("Script");
  QTest::addColumn<int>("ExitCode");
  QTest::newRow("success") << "exit 0" << 0;
  QTest::newRow("one") << "exit 1" << 1;
  QTest::newRow("forty-two") << "exit 42" << 42;
  QTest::newRow("255") << "exit 255" << 255;
  // $$ is the shell's own process id. A child ended by a signal has no exit code and gives -1, the
  // same value as a failed start.
  QTest::newRow("killed by a signal") << "kill -KILL $$" << -1;
}

void TPlatformProcessTest::exitCodesPassThrough() {
  QFETCH(QString, Script);
  QFETCH(int, ExitCode);
  QString Output;
  QCOMPARE(RunAndCapture(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), Script}, {}, Output), ExitCode);
}

void TPlatformProcessTest::waitWithTimeoutAndTerminate() {
  const qint64 Sleeper = CreateChildProcess({"sleep", "60"}, {}, {}, NoHandle, NoHandle, NoHandle);
  QVERIFY(Sleeper > 0);
  // A limit of 0 only looks and returns at once.
  QCOMPARE(WaitChildProcess(Sleeper, 0), ChildStillRunning);
  QCOMPARE(WaitChildProcess(Sleeper, 30), ChildStillRunning);
  TerminateChildProcess(Sleeper);
  // Without a limit this waits until the signal has taken effect, and it reaps the child.
  QCOMPARE(WaitChildProcess(Sleeper), -1);
  QCOMPARE(WaitChildProcess(Sleeper), -1); // already reaped

  const qint64 Quick = CreateChildProcess({"/bin/sh", "-c", "exit 7"}, {}, {}, NoHandle, NoHandle, NoHandle);
  QVERIFY(Quick > 0);
  // The minute is only an upper bound; the wait returns as soon as the child ends, with its code.
  QCOMPARE(WaitChildProcess(Quick, 60000), 7);
}

void TPlatformProcessTest::runCapturedWithExitWait_data() {
  QTest::addColumn<QString>("Script");
  QTest::addColumn<int>("WaitMs");
  QTest::addColumn<int>("End");
  QTest::addColumn<int>("ExitCode");
  QTest::addColumn<QByteArray>("Output");
  // Both streams land in Output because SeparateErrors is not set here, in the order written:
  // first "a b|", then "err".
  QTest::newRow("ends in time, own environment")
      << "printf '%s|' \"$PARLANE_T\"; echo err >&2; exit 3" << 60000 << int(ceExited) << 3 << QByteArray("a b|err\n");
  // The output has ended but the child runs on: killed when the limit is up, what it wrote is kept.
  QTest::newRow("hangs after its output") << "echo before; exec >&- 2>&-; exec sleep 60" << 50 << int(ceTimedOut)
                                          << -1 << QByteArray("before\n");
}

void TPlatformProcessTest::runCapturedWithExitWait() {
  QFETCH(QString, Script);
  QFETCH(int, WaitMs);
  QFETCH(int, End);
  QFETCH(int, ExitCode);
  QFETCH(QByteArray, Output);
  TCaptureOptions Options;
  // Adds to the current environment and does not replace it, so the shell still has a PATH to find
  // sleep on.
  Options.Environment = CurrentEnvironment() << QStringLiteral("PARLANE_T=a b");
  Options.ExitWaitMs = WaitMs;
  const TCaptureResult Run = RunCaptured({QStringLiteral("/bin/sh"), QStringLiteral("-c"), Script}, Options);
  // Compared as int because the column holds the enum as an int.
  QCOMPARE(int(Run.End), End);
  QCOMPARE(Run.ExitCode, ExitCode);
  QCOMPARE(Run.Output, Output);
}

void TPlatformProcessTest::environmentAndFolderHonoured() {
  // The form ${NAME-unset} prints unset only when the variable does not exist, not when it is
  // empty. pwd -P prints the path with links resolved, which is why the expected folders are
  // canonical.
  const QString Script = QStringLiteral("printf '%s|%s|' \"${PARLANE_T-unset}\" \"${PARLANE_PARENT-unset}\"; pwd -P");
  qputenv("PARLANE_PARENT", "from parent");
  const QString Folder = QDir(FDir.path()).canonicalPath();

  // A given environment replaces the parent's completely, so PARLANE_PARENT must be unset in the
  // child. Only the first equals sign separates name and value: the value is "a b=c".
  const TCaptured Own = Capture({"/bin/sh", "-c", Script}, {QStringLiteral("PARLANE_T=a b=c")}, Folder);
  QCOMPARE(Own.ExitCode, 0);
  QCOMPARE(Own.Output, ("a b=c|unset|" + Folder + "\n").toUtf8());

  // An empty environment list means the parent's own, and an empty folder means the current one.
  const TCaptured Inherited = Capture({"/bin/sh", "-c", Script});
  QCOMPARE(Inherited.ExitCode, 0);
  QCOMPARE(Inherited.Output, ("unset|from parent|" + QDir::current().canonicalPath() + "\n").toUtf8());
  qunsetenv("PARLANE_PARENT");
}

void TPlatformProcessTest::runAndCapture_data() {
  QTest::addColumn<QString>("Script");
  QTest::addColumn<QString>("Expected");
  QTest::newRow("output and error interleaved as written")
      << "printf out1; printf err1 >&2; printf out2; printf err2 >&2" << "out1err1out2err2";
  // 200,000 bytes are more than a Linux pipe holds by default, so the output has to be drained
  // while the child still runs.
  QTest::newRow("more than one read piece") << "head -c 200000 /dev/zero | tr '\\0' a" << QString(200000, u'a');
  // The octal bytes 303 274 are ü, 303 237 are ß and 342 202 254 are the euro sign, so a decoder
  // that went byte by byte would give more characters.
  QTest::newRow("UTF-8 decoded") << "printf 'gr\\303\\274\\303\\237e \\342\\202\\254'" << QStringLiteral("grüße €");
  QTest::newRow("no output") << "true" << QString();
  // cat must meet the end of its input at once; if it inherited ours, it could wait there forever.
  QTest::newRow("no standard input") << "cat; printf done" << "done";
}

void TPlatformProcessTest::runAndCapture() {
  QFETCH(QString, Script);
  QFETCH(QString, Expected);
  QString Output;
  QCOMPARE(RunAndCapture(QStringLiteral("sh"), {QStringLiteral("-c"), Script}, {}, Output), 0);
  QCOMPARE(Output, Expected);
}

void TPlatformProcessTest::runAndCaptureOnManyThreads() {
  // The threads only count failures. QCOMPARE would merely return from the lambda, so the check
  // comes after the joins.
  std::atomic<int> Failures{0};
  std::vector<std::thread> Threads;
  for (int T = 0; T < 8; ++T)
    Threads.emplace_back([T, &Failures] {
      for (int Run = 0; Run < 10; ++Run) {
        // Each of the 80 runs has its own word, such as t3r7, so output that strays into another
        // run is noticed.
        const QString Word = QStringLiteral("t%1r%2").arg(T).arg(Run);
        QString Output;
        if (RunAndCapture(QStringLiteral("printf"), {QStringLiteral("%s"), Word}, {}, Output) != 0 || Output != Word)
          ++Failures;
      }
    });
  // The threads use Failures by reference, and destroying a thread that was not joined would end
  // the program.
  for (std::thread& Thread : Threads)
    Thread.join();
  QCOMPARE(Failures.load(), 0);
}

void TPlatformProcessTest::writeToClosedPipeFailsWithoutSignal() {
  int ReadEnd, WriteEnd;
  QVERIFY(CreatePipe(ReadEnd, WriteEnd));
  // Both ends must be closed on exec. Otherwise a child started at the same moment by another
  // thread could keep a write end, and the reader would not see the end of its pipe.
  QVERIFY(fcntl(ReadEnd, F_GETFD) & FD_CLOEXEC);
  QVERIFY(fcntl(WriteEnd, F_GETFD) & FD_CLOEXEC);
  ClosePipe(ReadEnd);
  // ClosePipe resets the caller's variable, so the old number, which the system may hand out
  // again, cannot be used by mistake.
  QCOMPARE(ReadEnd, NoHandle);
  errno = 0;
  QVERIFY(!WritePipe(WriteEnd, "x", 1)); // a SIGPIPE would end this test program here
  QCOMPARE(errno, EPIPE);
  // Blocking SIGPIPE during the write would not be enough: the signal would stay pending and
  // strike once it is unblocked. So none may be left waiting.
  sigset_t Pending;
  sigpending(&Pending);
  QVERIFY(!sigismember(&Pending, SIGPIPE));
  ClosePipe(WriteEnd);
}

void TPlatformProcessTest::runCapturedEnds_data() {
  QTest::addColumn<QString>("Script"); // $1 is a file that receives the pid of a child it leaves running
  QTest::addColumn<int>("TimeLimitMs");
  QTest::addColumn<int>("CancelAfterMs"); // -1: never
  QTest::addColumn<qint64>("OutputLimit");
  QTest::addColumn<int>("End");
  QTest::addColumn<int>("ExitCode");
  QTest::addColumn<QByteArray>("Output");
  QTest::addColumn<QByteArray>("Errors");

  // A -1 in the first three numbers means no time limit, no cancel and no output limit.
  QTest::newRow("ends by itself: its code, the two streams apart")
      << "printf out; printf err >&2; exit 4" << -1 << -1 << qint64(-1) << int(ceExited) << 4 << QByteArray("out")
      << QByteArray("err");
  // The shell starts one sleeper in the background, notes its pid and then waits on a second one.
  // Both would last a minute, so the run can end early only through the limit of 300 ms, and
  // "early" must survive it.
  QTest::newRow("the time limit ends it and what it started")
      << "sleep 60 & echo $! > \"$1\"; printf early; sleep 60" << 300 << -1 << qint64(-1) << int(ceTimedOut) << -1
      << QByteArray("early") << QByteArray();
  QTest::newRow("a cancel ends it and what it started")
      << "sleep 60 & echo $! > \"$1\"; sleep 60" << -1 << 300 << qint64(-1) << int(ceCancelled) << -1 << QByteArray()
      << QByteArray();
  // Of a million bytes exactly the first 1000 are kept. The script writes no pid file, so the
  // check on a process left behind does not apply to this row.
  QTest::newRow("too much output ends it with what fits")
      << "head -c 1000000 /dev/zero | tr '\\0' a; sleep 60" << -1 << -1 << qint64(1000) << int(ceOutputLimit) << -1
      << QByteArray(1000, 'a') << QByteArray();
  // The child it leaves behind holds the output open: the run ends all the same, and so does the child.
  QTest::newRow("ended, but its child holds the output")
      << "sleep 60 & echo $! > \"$1\"; echo done" << -1 << -1 << qint64(-1) << int(ceExited) << 0
      << QByteArray("done\n") << QByteArray();
}

void TPlatformProcessTest::runCapturedEnds() {
  QFETCH(QString, Script);
  QFETCH(int, TimeLimitMs);
  QFETCH(int, CancelAfterMs);
  QFETCH(qint64, OutputLimit);
  QFETCH(int, End);
  QFETCH(int, ExitCode);
  QFETCH(QByteArray, Output);
  QFETCH(QByteArray, Errors);
  const QString PidFile = FDir.filePath(QStringLiteral("left.pid"));
  // The rows share one file name. Without the removal, a row that writes no pid would check the
  // process of an earlier row.
  QFile::remove(PidFile);
  TCaptureOptions Options;
  Options.TimeLimitMs = TimeLimitMs;
  Options.OutputLimit = OutputLimit;
  Options.SeparateErrors = true;
  QElapsedTimer Clock;
  Clock.start();
  // Without a cancel time the callback stays unset. It reads the clock by reference, which lives
  // until after RunCaptured has returned.
  if (CancelAfterMs >= 0)
    Options.Cancelled = [&] { return Clock.elapsed() >= CancelAfterMs; };
  // After the script, sh takes the next argument as $0 and the one after it as $1, so the second
  // "sh" is only a name and PidFile becomes $1.
  const TCaptureResult Run = RunCaptured({QStringLiteral("sh"), QStringLiteral("-c"), Script, QStringLiteral("sh"), PidFile}, Options);
  // Ten seconds leave room for a slow machine, yet lie far below the 60 seconds of the sleepers,
  // so a run that waited for one of them is caught.
  QVERIFY2(Clock.elapsed() < 10000, "the run was not ended");
  QCOMPARE(int(Run.End), End);
  QCOMPARE(Run.ExitCode, ExitCode);
  QCOMPARE(Run.Output, Output);
  QCOMPARE(Run.Errors, Errors);
  QFile Left(PidFile);
  // Only the scripts that leave a process behind create this file.
  if (Left.open(QIODevice::ReadOnly)) {
    const qint64 Pid = Left.readAll().trimmed().toLongLong();
    QVERIFY(Pid > 0);
    // A killed process may take a moment to go, hence the wait of up to two seconds. IsRunning
    // counts a zombie as ended, so it does not matter when the process is reaped.
    QVERIFY2(QTest::qWaitFor([&] { return !IsRunning(Pid); }, 2000), "a process it started still runs");
  }
}

QTEST_GUILESS_MAIN(TPlatformProcessTest)
#include "tst_platform_process.moc"
