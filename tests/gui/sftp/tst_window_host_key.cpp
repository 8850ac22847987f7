// The first connection to a real sshd through the running window: the server's key is shown before
// anything is trusted, a yes writes it to the client's known hosts and opens the server's home
// folder, a no leaves the panel where it was and writes nothing.
// labels: window
#include "../commands/tst_window_commands.h"

#include "uSshdFixture.h"

#include <QProcess>

class TWindowHostKeyTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void firstConnectionAsks_data() {
    QTest::addColumn<bool>("trust");
    QTest::newRow("trusted") << true;
    QTest::newRow("not trusted") << false;
  }

  void firstConnectionAsks() {
    QFETCH(bool, trust);
    TSshdFixture Server;
    REQUIRE_SSHD(Server);
    Server.ForgetHostKey();
    QProcess Keygen;
    Keygen.start(QStringLiteral("/usr/bin/ssh-keygen"), {"-l", "-f", Server.Folder() + "/host_ed25519.pub"});
    QVERIFY(Keygen.waitForFinished(10000));
    const QString Fingerprint = QString::fromLatin1(Keygen.readAllStandardOutput()).split(u' ').value(1);
    QVERIFY(Fingerprint.startsWith(QLatin1String("SHA256:")));

    TCommandWindow F;
    const QString Local = F.Dir(QStringLiteral("local"));
    F.WriteSettings(Local, Local);
    QVERIFY(F.Start());
    TDialogScript Script({{IsQuestion, Click(trust ? "Dialog.Yes" : "Dialog.No")}});
    F.TypePath(Server.Url(TSshdFixture::KeyUser()));
    QTRY_VERIFY(Script.Finished());
    QVERIFY2(Script.Texts.first().contains(Fingerprint), qPrintable(Script.Texts.first()));
    QVERIFY(Script.Texts.first().contains(QStringLiteral("[127.0.0.1]:%1").arg(Server.Port())));
    QCOMPARE(Script.Defaults.first(), Tr("Dialog.No"));
    if (trust) {
      QTRY_VERIFY(IsRemote(F.Left()));
      QCOMPARE(ReadTestFile(Server.KnownHostsFile()).trimmed(), Server.HostKeyLine().toLatin1());
    } else {
      QVERIFY(!IsRemote(F.Left()));
      QCOMPARE(F.Left()->Path(), Local);
      QVERIFY(!QFile::exists(Server.KnownHostsFile()));
    }
  }
};

QTEST_MAIN(TWindowHostKeyTest)
#include "tst_window_host_key.moc"
