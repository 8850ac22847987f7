// The program started by the ssh client as its password helper: it fetches the password from the
// login's socket, answers and ends without a window.
#include "uAskPass.h"
#include "uSecretHandOver.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <memory>

// Runs the real program as a child process, once per row, and checks its exit code and standard
// output. The password waits in a TSecretHandOver; the child gets the path of its socket through
// an environment variable and the prompt as its argument. The hand-over has to outlive the child,
// except in the row where it is destroyed beforehand to play a login that has ended.
class TAskPassTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void answers_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<bool>("served"); // the login still serves the password
    QTest::newRow("password prompt") << "s3cret" << QStringList{"parlanetest@127.0.0.1's password: "} << 0
                                     << QByteArray("s3cret\n") << true;
    QTest::newRow("marker in other case") << "pw" << QStringList{"Password: "} << 0 << QByteArray("pw\n") << true;
    QTest::newRow("non-ASCII password as UTF-8") << QString::fromUtf8("wachtwoord-\xc3\xa9\xe2\x82\xac")
                                                 << QStringList{"u@h's password: "} << 0
                                                 << QByteArray("wachtwoord-\xc3\xa9\xe2\x82\xac\n") << true;
    // The password is available here, yet a yes/no question must get exit code 1 and no output.
    QTest::newRow("host key question refused")
        << "s3cret"
        << QStringList{"The authenticity of host '127.0.0.1' can't be established.\nAre you sure you want to continue "
                       "connecting (yes/no/[fingerprint])? "}
        << 1 << QByteArray() << true;
    QTest::newRow("no prompt at all") << "s3cret" << QStringList{} << 1 << QByteArray() << true;
    QTest::newRow("the login is over") << "s3cret" << QStringList{"u@h's password: "} << 1 << QByteArray() << false;
  }

  void answers() {
    QFETCH(QString, password);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(bool, served);
    auto HandOver = std::make_unique<TSecretHandOver>(password.toUtf8());
    QVERIFY(HandOver->Serving());
    // Read before the reset below, as the path is still passed on when the object is gone.
    const QString Socket = HandOver->SocketPath();
    if (!served)
      HandOver.reset();
    QProcess P;
    // A copy: the changes reach the child, not the test's own environment.
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    // No display of any kind: a helper that tried to open a window would abort instead of answering.
    Env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    Env.remove(QStringLiteral("DISPLAY"));
    Env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    Env.insert(QString::fromLatin1(AskPassSocketVariable), Socket);
    P.setProcessEnvironment(Env);
    P.start(qEnvironmentVariable("PARLANE_EXE"), args);
    // Also false if the program could not be started, for instance when PARLANE_EXE is not set.
    QVERIFY(P.waitForFinished(10000));
    // Checked first because the exit code means nothing after a crash.
    QCOMPARE(P.exitStatus(), QProcess::NormalExit);
    QCOMPARE(P.exitCode(), exitCode);
    QCOMPARE(P.readAllStandardOutput(), output);
  }
};

QTEST_GUILESS_MAIN(TAskPassTest)
#include "tst_askpass.moc"
