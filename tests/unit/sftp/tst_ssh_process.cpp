// The ssh client as a child process, played by stand-in scripts on a search path of the test's own.
#include "uLang.h"
#include "uPlatformEntries.h"
#include "uPlatformNames.h"
#include "uPlatformProcess.h"
#include "uAskPass.h"
#include "uSshProcess.h"
#include "uSshReaper.h"
#include "uTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <future>
#include <thread>

namespace {

// The command name in /proc/PID/stat stands in parentheses and may hold blanks or a ')' itself, so
// the search runs from the end. In "42 (sleep) Z" the last ')' is at 9 and the state letter at 9 +
// 2 = 11. A text without any ')', such as an empty one, counts as ended too.
bool IsZombie(qint64 Pid) {
  const QByteArray Stat = ReadTestFile(QStringLiteral("/proc/%1/stat").arg(Pid));
  const qsizetype Close = Stat.lastIndexOf(')');
  return Close < 0 || Stat.mid(Close + 2, 1) == "Z";
}

} // namespace

// Qt Test calls init() and cleanup() around each test and each of its data rows, so Path points to
// a new object every time. It is null outside them, which is why Script() and Output() may be
// called only while a test runs.
class TSshProcessTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TTestPath> Path;

  // Body starts with the first command, as the interpreter line is put before it here. The result
  // is what the tests hand to TSshProcess as the program to start.
  QString Script(const QString& Name, const QByteArray& Body) const {
    return Path->AddScript(Name, "#!/bin/sh\n" + Body + "\n");
  }
  // The scripts create these files by redirection in the folder that also holds the scripts, so an
  // output must not have the name of a script in the same test.
  QString Output(const QString& Name) const { return Path->Folder() + u'/' + Name; }

private Q_SLOTS:
  void init() {
    Path = std::make_unique<TTestPath>();
    // The scripts call these programs by bare name; one that needs another program needs it in
    // this list. When a check fails in init(), Qt Test does not run the test after it.
    for (const char* Program : {"cat", "head", "sleep", "tr"})
      QVERIFY(Path->AddSystem(QString::fromLatin1(Program)));
  }
  void cleanup() { Path.reset(); }

  void lastErrorLine_data() {
    // The rows fix the rule: the last line that is neither blank nor starts with "Warning:" is
    // taken, without the blanks around it. If no line is left, the result is empty.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("nothing") << "" << "";
    QTest::newRow("one line") << "ssh: Could not resolve hostname x: Name or service not known\n"
                              << "ssh: Could not resolve hostname x: Name or service not known";
    QTest::newRow("warnings before the error")
        << "Warning: Permanently added 'h' (ED25519) to the list of known hosts.\r\nu@h: Permission denied (password).\r\n"
        << "u@h: Permission denied (password).";
    QTest::newRow("a warning and blank lines after the error")
        << "Connection closed by 127.0.0.1 port 22\n\n   \nWarning: something\n\n"
        << "Connection closed by 127.0.0.1 port 22";
    QTest::newRow("only warnings and blanks") << "Warning: a\n \t \nWarning: b" << "";
    QTest::newRow("surrounding blanks go") << "  kex_exchange_identification: read: Connection reset  \r"
                                           << "kex_exchange_identification: read: Connection reset";
    QTest::newRow("a line that only mentions a warning") << "first\nNo Warning: here\n" << "No Warning: here";
  }
  void lastErrorLine() {
    QFETCH(QString, text);
    QTEST(LastErrorLine(text), "line");
  }

  void refusedLogins_data() {
    // "Permission denied" stands in rows of both kinds, so these words alone must not decide. What
    // counts is whether the server turned the login down, as only then can another password help.
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("refused");
    QTest::newRow("the server's refusal") << "u@h: Permission denied (publickey,password)." << true;
    QTest::newRow("too many keys tried") << "Received disconnect from 10.0.0.1 port 22:2: Too many authentication failures"
                                         << true;
    QTest::newRow("authentication failed") << "Disconnected from 10.0.0.1: Authentication failed." << true;
    // The system refuses the connection itself: no password helps there.
    QTest::newRow("a local refusal to connect") << "ssh: connect to host h port 22: Permission denied" << false;
    // The key file is on this machine, so this is not yet the server's answer to the login.
    QTest::newRow("a key file it may not read") << "Load key \"/k\": Permission denied" << false;
    QTest::newRow("a refused connection") << "ssh: connect to host h port 22: Connection refused" << false;
  }
  void refusedLogins() {
    QFETCH(QString, line);
    QTEST(IsRefusedLogin(line), "refused");
  }

  void findsTheClient_data() {
    // The '@' stands for the test's folder. Qt Test runs this function before init(), while Path
    // is still null, so the folder can be filled in only by the test itself.
    QTest::addColumn<QByteArray>("named");
    QTest::addColumn<QString>("found");
    // The blank in the name shows that the value is taken as one name and not split into words.
    QTest::newRow("a path") << QByteArray("@/my ssh") << "@/my ssh";
    QTest::newRow("a name along the search path") << QByteArray("my ssh") << "@/my ssh";
    QTest::newRow("a missing path") << QByteArray("@/missing") << "";
    QTest::newRow("a name found nowhere") << QByteArray("missing") << "";
  }
  void findsTheClient() {
    QFETCH(QByteArray, named);
    QFETCH(QString, found);
    Script("my ssh", "exit 0");
    // An environment variable holds bytes, so the folder goes in with the encoding of file names,
    // while the expected result below is compared as text.
    const TEnvVar Ssh("PARLANE_SSH", named.replace("@", EncodeFileName(Path->Folder())));
    QCOMPARE(FindSshExecutable(), found.replace(u'@', Path->Folder()));
  }

  void argumentsNeverAsk_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    // The tail is how the argument list has to end. Port 0 and an empty user mean "not given":
    // neither -p nor -l may appear then, and ssh falls back on its own settings.
    QTest::addColumn<QStringList>("tail");
    QTest::newRow("password, port and user") << "pw" << 2222 << "ann"
                                             << QStringList{"-p", "2222", "-l", "ann", "-s", "host", "sftp"};
    QTest::newRow("neither port nor user") << "" << 0 << "" << QStringList{"-s", "host", "sftp"};
  }
  void argumentsNeverAsk() {
    QFETCH(QString, password);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QStringList, tail);
    TRemoteAddress Address;
    Address.Kind = rkSftp;
    Address.Host = QStringLiteral("host");
    Address.Port = port;
    Address.User = user;
    Address.Password = password;
    const QStringList Args = SshArguments(Address);
    // Only the end is compared, so options may be added in front without touching the rows. The
    // order inside the tail matters: ssh takes the first word that is no option as the host, and
    // with -s the word after it as the subsystem.
    QCOMPARE(Args.mid(Args.size() - tail.size()), tail);
    // With this setting ssh refuses a host key it does not know instead of asking about it.
    QVERIFY(Args.contains("StrictHostKeyChecking=yes"));
    // Exactly one of the two options is present. Batch mode keeps ssh from asking for anything,
    // which would also rule out a login by password; with a password at hand, one prompt is
    // allowed instead, so a wrong password is not tried again.
    QCOMPARE(Args.contains("BatchMode=yes"), password.isEmpty());
    QCOMPARE(Args.contains("NumberOfPasswordPrompts=1"), !password.isEmpty());
    // The arguments are joined because the password could also be part of a longer one. Without a
    // password the check has to be skipped, as every string contains the empty string.
    if (!password.isEmpty())
      QVERIFY(!Args.join(u' ').contains(password));
  }

  // The client learns where to ask for the password, never the password: the helper's three entries
  // come after everything inherited, and one inherited under the same name does not shadow them.
  void environment_data() {
    QTest::addColumn<QString>("password");
    QTest::newRow("with a password") << QString::fromUtf8("p\xc3\xa4ss word");
    QTest::newRow("without") << "";
  }
  void environment() {
    QFETCH(QString, password);
    const TEnvVar Inherited("SSH_ASKPASS", QByteArray("/usr/bin/some-desktop-askpass"));
    // $$ is the shell's own process number, also for cat. So the file shows the environment the
    // client was started with, not the one the shell passes on to cat.
    const QString Client = Script("ssh", "cat /proc/$$/environ > '" + EncodeFileName(Output("env")) + "'");
    // The file is read right after this line, so the test relies on Stop() returning only once the
    // script has written it.
    TSshProcess(Client, {}, password).Stop();
    QStringList Entries;
    // Each entry in environ ends with a zero byte, so "A=1\0B=2\0" splits into three pieces, the
    // last one empty.
    for (const QByteArray& Entry : ReadTestFile(Output("env")).split('\0'))
      if (!Entry.isEmpty())
        Entries << QString::fromUtf8(Entry);
    // Lists are compared in order: what is inherited has to come through unchanged and in its old
    // sequence. Without a password that includes the inherited SSH_ASKPASS.
    QStringList Expected = CurrentEnvironment();
    if (!password.isEmpty()) {
      Expected.removeAll(QStringLiteral("SSH_ASKPASS=/usr/bin/some-desktop-askpass"));
      // The running program itself, which stays reachable after its file is replaced.
      Expected << QStringLiteral("SSH_ASKPASS=/proc/%1/exe").arg(QCoreApplication::applicationPid())
               << "SSH_ASKPASS_REQUIRE=force";
      QVERIFY(!Entries.isEmpty());
      // The socket's name is not known here, so its entry is checked by the variable alone and
      // then taken off, which lets all the others be compared exactly.
      QVERIFY(Entries.last().startsWith(QLatin1String(AskPassSocketVariable) + u'='));
      Entries.removeLast();
    }
    QCOMPARE(Entries, Expected);
    // The pure ASCII end of the password is searched for, which would be found whatever the
    // encoding of the letter before it.
    QVERIFY(!ReadTestFile(Output("env")).contains("ss word"));
  }

  // The program as the client's helper gets the password while the login lasts, and nothing after it.
  void theHelperIsAnsweredWhileTheLoginLasts() {
    // The order in the script matters: the socket's name is in its file before "asked" is printed,
    // and cat then keeps the client running until the test stops it.
    const QString Client = Script("ssh", "printf '%s' \"$" + QByteArray(AskPassSocketVariable) + "\" > '" +
                                             EncodeFileName(Output("socket")) + "'\necho asked\nexec cat");
    TSshProcess Process(Client, {}, QStringLiteral("s3cret"));
    char Line[6];
    // These six bytes are "asked" and its line end. Nobody looks at them; their arrival tells that
    // the file with the socket's name is complete.
    QVERIFY(Process.Read(Line, 6));
    const QString Socket = QString::fromUtf8(ReadTestFile(Output("socket")));
    // Starts the program the way ssh starts a password helper: the prompt as its only argument,
    // the socket in its environment, the answer on its standard output. The exit code is returned,
    // the output goes to Answer.
    const auto Ask = [&Socket](QByteArray& Answer) {
      QProcess Helper;
      QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
      Env.insert(QString::fromLatin1(AskPassSocketVariable), Socket);
      Helper.setProcessEnvironment(Env);
      Helper.start(qEnvironmentVariable("PARLANE_EXE"), {QStringLiteral("u@h's password: ")});
      Helper.waitForFinished(10000);
      Answer = Helper.readAllStandardOutput();
      return Helper.exitCode();
    };
    QByteArray Answer;
    QCOMPARE(Ask(Answer), 0);
    QCOMPARE(Answer, QByteArray("s3cret\n"));
    // The client is still running here, so it is this call and not the client's end that takes the
    // socket away. The helper then has to fail with 1 and print nothing, which is not the same as
    // answering with an empty password.
    Process.EndPasswordHandOver();
    QVERIFY(!QFile::exists(Socket));
    QCOMPARE(Ask(Answer), 1);
    QCOMPARE(Answer, QByteArray());
    Process.Stop();
  }

  void carriesTheStream() {
    TSshProcess Client(Script("ssh", "exec cat"), {}, QString());
    QVERIFY(Client.Write("0123456789", 10));
    char Buffer[10];
    // Ten bytes are written at once and taken back as 4 and 6: a read must leave what it was not
    // asked for to the next one.
    QVERIFY(Client.Read(Buffer, 4));
    QVERIFY(Client.Read(Buffer + 4, 6));
    QCOMPARE(QByteArray(Buffer, 10), QByteArray("0123456789"));
  }

  // Megabytes on the error output must not block the client before it gets to the stream.
  void aChattyClientNeverStalls() {
    // Eight million bytes are far more than a pipe holds. The script gets to cat only if someone
    // empties the error output while the test waits in Read().
    TSshProcess Client(Script("ssh", "head -c 8000000 /dev/zero | tr '\\0' x >&2\necho >&2\necho 'last words' >&2\n"
                                     "exec cat"),
                       {}, QString());
    QVERIFY(Client.Write("ping", 4));
    char Buffer[4];
    QVERIFY(Client.Read(Buffer, 4));
    QCOMPARE(QByteArray(Buffer, 4), QByteArray("ping"));
    // The error text is looked at after the stop, when no more of it can come.
    Client.Stop();
    QCOMPARE(LastErrorLine(Client.ErrorText()), QStringLiteral("last words"));
    QVERIFY(Client.ErrorText().endsWith(QStringLiteral("xxx\nlast words\n")));
  }

  void aClientThatEndsFailsReadsAndWrites() {
    TSshProcess Client(Script("ssh", "echo 'ssh: connect to host h port 22: Connection refused' >&2\nexit 255"), {},
                       QString());
    char Buffer[4];
    // The script prints nothing on its standard output, so the read meets its end with none of the
    // four bytes there and has to fail.
    QVERIFY(!Client.Read(Buffer, 4));
    // Its input has no reader any more: the write fails instead of ending this program. More than the
    // pipe holds, so the write cannot slip into the buffer in the moment before the client's input
    // closes after its output.
    QByteArray Big(8 * 1024 * 1024, 'x');
    QVERIFY(!Client.Write(Big.constData(), Big.size()));
    Client.Stop();
    QCOMPARE(LastErrorLine(Client.ErrorText()), QStringLiteral("ssh: connect to host h port 22: Connection refused"));
  }

  // What the client started (a proxy command) keeps its output open after the client is gone: an abort
  // still ends a blocked read at once, and the stop does not wait for the child either.
  void terminateEndsWhatTheClientStarted() {
    const QString PidFile = Output("child.pid");
    // The sleep in the background inherits the client's output. As long as it holds that end of
    // the pipe, a reader sees no end of the stream, even after the client itself is dead.
    TSshProcess Client(Script("ssh", "sleep 600 & echo $! > '" + EncodeFileName(PidFile) + "'\nexec cat"), {}, QString());
    // The shell creates the file before echo writes into it. Waiting for the line end makes sure
    // that the whole number is read, not an empty or half-written one.
    QVERIFY(QTest::qWaitFor([&] { return PathExists(PidFile) && ReadTestFile(PidFile).endsWith('\n'); }, 5000));
    const qint64 Child = ReadTestFile(PidFile).trimmed().toLongLong();
    // A failed QVERIFY leaves the function by return; the guard then still ends the ten-minute
    // sleep.
    const auto KillChild = qScopeGuard([Child] { ::kill(pid_t(Child), SIGKILL); });
    auto Reading = std::async(std::launch::async, [&Client] {
      char Buffer[4];
      return Client.Read(Buffer, 4);
    });
    // Gives the other thread time to block in Read(), so that Terminate() has a waiting read to
    // break.
    QTest::qWait(100);
    Client.Terminate();
    QVERIFY2(Reading.wait_for(std::chrono::seconds(5)) == std::future_status::ready, "the read went on");
    QVERIFY(!Reading.get());
    // Signal 0 sends nothing and only asks whether the process exists. A killed process exists
    // until its parent collects it, so a zombie counts as ended as well.
    QVERIFY2(QTest::qWaitFor([&] { return ::kill(pid_t(Child), 0) != 0 || IsZombie(Child); }, 5000),
             "what the client started still runs");
  }

  void aClientThatLeavesAChildBehindIsStopped() {
    const QString PidFile = Output("left.pid");
    // The empty list is spelled out because make_unique cannot deduce a type from bare braces.
    // Here the client ends by itself with 3 while its sleep still holds the output: a stop that
    // waited for the end of the streams would take ten minutes.
    auto Client = std::make_unique<TSshProcess>(
        Script("ssh", "sleep 600 & echo $! > '" + EncodeFileName(PidFile) + "'\nexit 3"), std::initializer_list<QString>{},
        QString());
    QVERIFY(QTest::qWaitFor([&] { return PathExists(PidFile) && ReadTestFile(PidFile).endsWith('\n'); }, 5000));
    const qint64 Child = ReadTestFile(PidFile).trimmed().toLongLong();
    const auto KillChild = qScopeGuard([Child] { ::kill(pid_t(Child), SIGKILL); });
    auto Stopping = std::async(std::launch::async, [&Client] { Client->Stop(); });
    QVERIFY2(Stopping.wait_for(std::chrono::seconds(5)) == std::future_status::ready,
             "the stop waits for what the client left running");
  }

  void aliveUntilItEnds() {
    TSshProcess Running(Script("ssh", "exec cat"), {}, QString());
    QVERIFY(Running.IsAlive());
    // The second script needs a name of its own, because both clients exist at the same time in
    // one folder.
    TSshProcess Ending(Script("ssh2", "exit 0"), {}, QString());
    QVERIFY(QTest::qWaitFor([&] { return !Ending.IsAlive(); }, 5000));
    Running.Terminate();
    // There is no waiting here, unlike above: once Terminate() has returned, the client must not
    // count as alive.
    QVERIFY(!Running.IsAlive());
  }

  // The client takes its grace time to end; whoever lets go of it does not wait for that.
  void theReaperStopsElsewhere() {
    const QString PidFile = Output("hang.pid");
    // An ignored signal stays ignored across exec, so the sleep cannot be ended politely either.
    // Since exec also keeps the process number, the number in the file is that of the sleep.
    auto Client = std::make_unique<TSshProcess>(
        Script("ssh", "echo $$ > '" + EncodeFileName(PidFile) + "'\ntrap '' HUP INT TERM PIPE\nexec sleep 600"),
        std::initializer_list<QString>{}, QString());
    QVERIFY(QTest::qWaitFor([&] { return PathExists(PidFile) && ReadTestFile(PidFile).endsWith('\n'); }, 5000));
    const qint64 Pid = ReadTestFile(PidFile).trimmed().toLongLong();
    QElapsedTimer Timer;
    Timer.start();
    // Ownership goes to the reaper, and Client is null from here on.
    TSshReaper::Stop(std::move(Client));
    QVERIFY2(Timer.elapsed() < 1000, "the caller waited for the stop");
    // A zombie does not pass this time: the client is a child of this program, so the process
    // number disappears only when the stop has also collected it.
    QVERIFY2(QTest::qWaitFor([&] { return ::kill(pid_t(Pid), 0) != 0; }, 10000), "the client was not stopped");
  }

  void terminateBreaksABlockedRead() {
    TSshProcess Client(Script("ssh", "exec cat"), {}, QString());
    // Without a pause, Terminate() may come before the read or during it; the read has to fail in
    // both cases. Nothing was written to cat, so no data can end the read.
    std::thread Other([&Client] { Client.Terminate(); });
    char Buffer[4];
    QVERIFY(!Client.Read(Buffer, 4));
    Other.join();
  }

  // The client ignores the end of its input and every polite signal: it is killed after its grace time.
  void aClientThatHangsOnExitIsStopped() {
    QElapsedTimer Timer;
    Timer.start();
    TSshProcess(Script("ssh", "trap '' HUP INT TERM PIPE\nexec sleep 600"), {}, QString()).Stop();
    // The lower limit proves that the client outlived the polite attempts; the upper one is far
    // below the 600 seconds of the sleep, so only a kill explains it.
    QVERIFY2(Timer.elapsed() >= 2000, "the client did not hang: nothing was tested");
    QVERIFY2(Timer.elapsed() < 30000, "the client was not killed");
  }

  void aClientThatCannotStart() {
    const QString Missing = Output("missing");
    try {
      // The constructor itself has to throw, with the program's name and the system's text for a
      // missing file, rather than leave the failure to the first read.
      TSshProcess Client(Missing, {}, QString());
      QFAIL("started");
    } catch (const Exception& E) {
      QCOMPARE(E.Message(), TranslateFmt("Sftp.StartFailed", {QuotedName(Missing), qt_error_string(ENOENT)}));
    }
  }
};

QTEST_GUILESS_MAIN(TSshProcessTest)
#include "tst_ssh_process.moc"
