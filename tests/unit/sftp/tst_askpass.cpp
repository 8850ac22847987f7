// The program started by the ssh client as its password helper: it answers and ends without a window.
#include "uAskPass.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

// Runs the program named by PARLANE_EXE as a child process, with the password in an environment
// variable and the prompt as its argument. A password prompt must yield the password with a
// newline and exit code 0; the host key question and a missing prompt must yield no output and
// exit code 1.
class TAskPassTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void answers_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("password prompt") << "s3cret" << QStringList{"parlanetest@127.0.0.1's password: "} << 0
                                     << QByteArray("s3cret\n");
    QTest::newRow("marker in other case") << "pw" << QStringList{"Password: "} << 0 << QByteArray("pw\n");
    QTest::newRow("non-ASCII password as UTF-8") << QString::fromUtf8("wachtwoord-\xc3\xa9\xe2\x82\xac")
                                                 << QStringList{"u@h's password: "} << 0
                                                 << QByteArray("wachtwoord-\xc3\xa9\xe2\x82\xac\n");
    // Printing the password here would hand it over as the reply to a yes/no question, so the
    // helper has to fail with empty output.
    QTest::newRow("host key question refused")
        << "s3cret"
        << QStringList{"The authenticity of host '127.0.0.1' can't be established.\nAre you sure you want to continue "
                       "connecting (yes/no/[fingerprint])? "}
        << 1 << QByteArray();
    QTest::newRow("no prompt at all") << "s3cret" << QStringList{} << 1 << QByteArray();
  }

  void answers() {
    QFETCH(QString, password);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QProcess P;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    // No display of any kind: a helper that tried to open a window would abort instead of answering.
    Env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    Env.remove(QStringLiteral("DISPLAY"));
    Env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Inserted into the copied environment, so it replaces a value inherited from the caller.
    Env.insert(QString::fromLatin1(AskPassPasswordVariable), password);
    P.setProcessEnvironment(Env);
    P.start(qEnvironmentVariable("PARLANE_EXE"), args);
    // The exit status, exit code and complete output are available only once the process has
    // ended; a program that cannot be started fails here too.
    QVERIFY(P.waitForFinished(10000));
    QCOMPARE(P.exitStatus(), QProcess::NormalExit);
    QCOMPARE(P.exitCode(), exitCode);
    QCOMPARE(P.readAllStandardOutput(), output);
  }
};

QTEST_GUILESS_MAIN(TAskPassTest)
#include "tst_askpass.moc"
