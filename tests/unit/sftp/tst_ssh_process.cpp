// The ssh client as a child process, played by stand-in scripts on a search path of the test's own.
#include "uLang.h"
#include "uPlatform.h"
#include "uPlatformNames.h"
#include "uSshProcess.h"
#include "uTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cerrno>
#include <thread>

// The tests that run a client write it as a shell script with Script, give the returned path to
// TSshProcess and judge it through Read, Write, Stop and ErrorText. The others call the free
// functions for the error line, the client's path and its arguments directly. Path is made anew
// for every test function and data row, so no script is left over from the one before.
class TSshProcessTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TTestPath> Path;

  QString Script(const QString& Name, const QByteArray& Body) const {
    return Path->AddScript(Name, "#!/bin/sh\n" + Body + "\n");
  }
  QString Output(const QString& Name) const { return Path->Folder() + u'/' + Name; }

private Q_SLOTS:
  // Scripts call these four programs by bare name; a script that needs another one must have it
  // added here. What else they use (echo, trap, exec, exit) is built into the shell.
  void init() {
    Path = std::make_unique<TTestPath>();
    for (const char* Program : {"cat", "head", "sleep", "tr"})
      QVERIFY(Path->AddSystem(QString::fromLatin1(Program)));
  }
  void cleanup() { Path.reset(); }

  void lastErrorLine_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("nothing") << "" << "";
    QTest::newRow("one line") << "ssh: Could not resolve hostname x: Name or service not known\n"
                              << "ssh: Could not resolve hostname x: Name or service not known";
    QTest::newRow("warnings before the error")
        << "Warning: Permanently added 'h' (ED25519) to the list of known hosts.\r\nu@h: Permission denied (password).\r\n"
        << "u@h: Permission denied (password).";
    // The last line with any text is a warning, so the search has to go on backwards past it and
    // the blank lines to the first line.
    QTest::newRow("a warning and blank lines after the error")
        << "Connection closed by 127.0.0.1 port 22\n\n   \nWarning: something\n\n"
        << "Connection closed by 127.0.0.1 port 22";
    QTest::newRow("only warnings and blanks") << "Warning: a\n \t \nWarning: b" << "";
    QTest::newRow("surrounding blanks go") << "  kex_exchange_identification: read: Connection reset  \r"
                                           << "kex_exchange_identification: read: Connection reset";
    // Only a line that starts with "Warning:" is passed over. This one has the word further in, so
    // it counts, and being the later one it wins over "first".
    QTest::newRow("a line that only mentions a warning") << "first\nNo Warning: here\n" << "No Warning: here";
  }
  void lastErrorLine() {
    QFETCH(QString, text);
    QTEST(LastErrorLine(text), "line");
  }

  void findsTheClient_data() {
    QTest::addColumn<QByteArray>("named");
    QTest::addColumn<QString>("found");
    // The folder is known only at run time, so @ stands for it in both columns until the test
    // replaces it. The space in the name shows that the variable's value is one file name, not a
    // command line to be split.
    QTest::newRow("a path") << QByteArray("@/my ssh") << "@/my ssh";
    QTest::newRow("a name along the search path") << QByteArray("my ssh") << "@/my ssh";
    QTest::newRow("a missing path") << QByteArray("@/missing") << "";
    QTest::newRow("a name found nowhere") << QByteArray("missing") << "";
  }
  void findsTheClient() {
    QFETCH(QByteArray, named);
    QFETCH(QString, found);
    Script("my ssh", "exit 0");
    const TEnvVar Ssh("PARLANE_SSH", named.replace("@", EncodeFileName(Path->Folder())));
    QCOMPARE(FindSshExecutable(), found.replace(u'@', Path->Folder()));
  }

  void argumentsNeverAsk_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("tail");
    QTest::newRow("password, port and user") << "pw" << 2222 << "ann"
                                             << QStringList{"-p", "2222", "-l", "ann", "-s", "host", "sftp"};
    // Port 0 and an empty user mean "not given": -p and -l must be left out entirely, not passed
    // with empty values.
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
    // The tail is compared from the end, so options may be added in front without touching the
    // rows. For the first row these are the last seven arguments; with -s, ssh takes the word
    // after the host as a subsystem name.
    QCOMPARE(Args.mid(Args.size() - tail.size()), tail);
    QVERIFY(Args.contains("StrictHostKeyChecking=accept-new"));
    // Batch mode stops ssh from asking for a password at all, so it may be set only when there is
    // none to give. With a password, one prompt is allowed, which keeps a wrong one from being
    // tried again.
    QCOMPARE(Args.contains("BatchMode=yes"), password.isEmpty());
    QCOMPARE(Args.contains("NumberOfPasswordPrompts=1"), !password.isEmpty());
    // Each string contains the empty string, so without this condition the check would fail in the
    // row without a password.
    if (!password.isEmpty())
      QVERIFY(!Args.join(u' ').contains(password));
  }

  // The password reaches the client through its environment alone: the helper's three entries come
  // after everything inherited, and one inherited under the same name does not shadow them.
  void environment_data() {
    QTest::addColumn<QString>("password");
    QTest::newRow("with a password") << QString::fromUtf8("p\xc3\xa4ss word");
    QTest::newRow("without") << "";
  }
  void environment() {
    QFETCH(QString, password);
    const TEnvVar Inherited("SSH_ASKPASS", QByteArray("/usr/bin/some-desktop-askpass"));
    // $$ is the shell's own process number, and its environ file holds the environment as it was
    // when the shell was started. Variables the shell sets later do not show up there.
    const QString Client = Script("ssh", "cat /proc/$$/environ > '" + EncodeFileName(Output("env")) + "'");
    TSshProcess(Client, {}, password).Stop();
    QStringList Entries;
    // Entries end with a zero byte, so the split leaves an empty last piece, which is dropped.
    for (const QByteArray& Entry : ReadTestFile(Output("env")).split('\0'))
      if (!Entry.isEmpty())
        Entries << QString::fromUtf8(Entry);
    QStringList Expected = CurrentEnvironment();
    if (!password.isEmpty()) {
      // Without a password the inherited helper stays where it was. With one it has to be gone,
      // not merely followed by the new entry; the lists are compared in order.
      Expected.removeAll(QStringLiteral("SSH_ASKPASS=/usr/bin/some-desktop-askpass"));
      Expected << "SSH_ASKPASS=" + QCoreApplication::applicationFilePath() << "SSH_ASKPASS_REQUIRE=force"
               << "PARLANE_ASKPASS_PASSWORD=" + password;
    }
    QCOMPARE(Entries, Expected);
  }

  void carriesTheStream() {
    TSshProcess Client(Script("ssh", "exec cat"), {}, QString());
    QVERIFY(Client.Write("0123456789", 10));
    char Buffer[10];
    QVERIFY(Client.Read(Buffer, 4));
    // Read has to deliver exactly the count asked for: the first call takes "0123", and this one
    // goes on at the fifth byte with "456789".
    QVERIFY(Client.Read(Buffer + 4, 6));
    QCOMPARE(QByteArray(Buffer, 10), QByteArray("0123456789"));
  }

  // Megabytes on the error output must not block the client before it gets to the stream.
  void aChattyClientNeverStalls() {
    // The script reaches cat only after 8,000,000 bytes have gone to the error output, far more
    // than a pipe holds, so "ping" comes back only if that output is drained meanwhile. The bare
    // echo ends the long line of x.
    TSshProcess Client(Script("ssh", "head -c 8000000 /dev/zero | tr '\\0' x >&2\necho >&2\necho 'last words' >&2\n"
                                     "exec cat"),
                       {}, QString());
    QVERIFY(Client.Write("ping", 4));
    char Buffer[4];
    QVERIFY(Client.Read(Buffer, 4));
    QCOMPARE(QByteArray(Buffer, 4), QByteArray("ping"));
    Client.Stop();
    QCOMPARE(LastErrorLine(Client.ErrorText()), QStringLiteral("last words"));
    // Only the end of the text is checked, so the test does not demand that all the megabytes are
    // kept.
    QVERIFY(Client.ErrorText().endsWith(QStringLiteral("xxx\nlast words\n")));
  }

  void aClientThatEndsFailsReadsAndWrites() {
    TSshProcess Client(Script("ssh", "echo 'ssh: connect to host h port 22: Connection refused' >&2\nexit 255"), {},
                       QString());
    char Buffer[4];
    QVERIFY(!Client.Read(Buffer, 4));
    // Its input has no reader any more: the write fails instead of ending this program. More than the
    // pipe holds, so the write cannot slip into the buffer in the moment before the client's input
    // closes after its output.
    QByteArray Big(8 * 1024 * 1024, 'x');
    QVERIFY(!Client.Write(Big.constData(), Big.size()));
    Client.Stop();
    QCOMPARE(LastErrorLine(Client.ErrorText()), QStringLiteral("ssh: connect to host h port 22: Connection refused"));
  }

  void terminateBreaksABlockedRead() {
    TSshProcess Client(Script("ssh", "exec cat"), {}, QString());
    // cat gets no input and so sends nothing: only Terminate can end the read. The thread may get
    // there before or during Read, and the read has to fail either way.
    std::thread Other([&Client] { Client.Terminate(); });
    char Buffer[4];
    QVERIFY(!Client.Read(Buffer, 4));
    Other.join();
  }

  // The client ignores the end of its input and every polite signal: it is killed after its grace time.
  void aClientThatHangsOnExitIsStopped() {
    QElapsedTimer Timer;
    Timer.start();
    // Signals ignored by the shell stay ignored in the program it turns into with exec, and sleep
    // never reads its input, so closing that does not end it either.
    TSshProcess(Script("ssh", "trap '' HUP INT TERM PIPE\nexec sleep 600"), {}, QString()).Stop();
    QVERIFY2(Timer.elapsed() >= 2000, "the client did not hang: nothing was tested");
    QVERIFY2(Timer.elapsed() < 30000, "the client was not killed");
  }

  void aClientThatCannotStart() {
    // No script is written under this name, so starting it fails with ENOENT. The constructor
    // itself has to throw, with the path and the system's words for that error in the message.
    const QString Missing = Output("missing");
    try {
      TSshProcess Client(Missing, {}, QString());
      QFAIL("started");
    } catch (const Exception& E) {
      QCOMPARE(E.Message(), TranslateFmt("Sftp.StartFailed", {QuotedName(Missing), qt_error_string(ENOENT)}));
    }
  }
};

QTEST_GUILESS_MAIN(TSshProcessTest)
#include "tst_ssh_process.moc"
