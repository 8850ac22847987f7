// A panel on a real FTP server, driven through the running window: the typed address logs in (asking
// for the password where the server wants one), files are copied both ways with F5, the status line
// says that plain FTP is not encrypted, and a certificate that cannot be verified is shown before
// anything is trusted.
// labels: window remote
#include "../commands/tst_window_commands.h"

#include "uFtpFixture.h"
#include "uServerCertificates.h"

namespace {

// The window with the left panel on Root/local and the right one free for the server.
struct TFtpWindow : TCommandWindow {
  explicit TFtpWindow(TFtpFixture::TServer Kind) : Server(Kind) {}
  ~TFtpWindow() { Form.reset(); } // its sessions end before their server goes

  TFtpFixture Server;
  QString Local() const { return Root + QStringLiteral("/local"); }
  bool Open() {
    WriteSettings(Dir(QStringLiteral("local")), Dir(QStringLiteral("other")));
    return Start();
  }
  // The right panel active and showing the server (false when it does not). The login and its
  // questions are over when the typed address is taken.
  bool ShowServer(const QString& Url) {
    Press(Qt::Key_Tab);
    TypePath(Url);
    if (!IsRemote(Right()) || !WaitListed(Right()))
      return false;
    Right()->FocusList();
    return WaitActive();
  }
};

// F5 on the file Name of the active panel, the proposed target taken with Enter.
void CopyWithF5(TFtpWindow& F, const QString& Name) {
  QVERIFY(F.MoveTo(Name));
  TDialogScript Script({{IsInput, PressReturn}});
  F.Press(Qt::Key_F5);
  QVERIFY(Script.Finished());
  QVERIFY(F.WaitActive());
}

} // namespace

class TWindowFtpTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // pyftpdlib with a user and a password, vsftpd anonymously.
  void copyBothWays_data() { AddPlainServerRows(); }

  void copyBothWays() {
    QFETCH(TFtpFixture::TServer, server);
    TFtpWindow F(server);
    REQUIRE_FTP_SERVER(F.Server, server);
    WriteTestFile(F.Server.Root() + QStringLiteral("/down.txt"), "from there");
    QVERIFY(F.Open());
    WriteTestFile(F.Local() + QStringLiteral("/up.txt"), "from here");
    const bool WithUser = server == TFtpFixture::fsPyftpdlib;
    const QString Url = F.Server.Url(WithUser ? QLatin1String(TFtpFixture::User) : QString());
    {
      TDialogScript Script(WithUser ? QList<TDialogStep>{{IsPasswordPrompt, TypeValues({F.Server.Password()})}}
                                    : QList<TDialogStep>{});
      QVERIFY(F.ShowServer(Url));
      QVERIFY(Script.Finished());
    }
    QCOMPARE(RemoteDir(F.Right()), F.Server.Home());
    QCOMPARE(TCommandWindow::Names(F.Right()), QStringList{QStringLiteral("down.txt")});
    QCOMPARE(F.Right()->StatusText(), QStringLiteral("0 folders, 1 file, 10 B — not encrypted"));

    CopyWithF5(F, QStringLiteral("down.txt"));
    QCOMPARE(ReadTestFile(F.Local() + QStringLiteral("/down.txt")), QByteArray("from there"));
    F.Press(Qt::Key_Tab);
    QTRY_VERIFY(TCommandWindow::Names(F.Left()).contains(QStringLiteral("down.txt")));
    CopyWithF5(F, QStringLiteral("up.txt"));
    QCOMPARE(ReadTestFile(F.Server.Root() + QStringLiteral("/up.txt")), QByteArray("from here"));
    QTRY_COMPARE(TCommandWindow::Names(F.Right()), (QStringList{QStringLiteral("down.txt"), QStringLiteral("up.txt")}));
  }

  void changesOnTheServer_data() { AddPlainServerRows(); }

  // The window's own commands on the server: a new folder (F7), a rename (Shift+F6), a move down
  // (F6) that takes the file off the server once it arrived, and a delete of a tree (F8).
  void changesOnTheServer() {
    QFETCH(TFtpFixture::TServer, server);
    TFtpWindow F(server);
    REQUIRE_FTP_SERVER(F.Server, server);
    WriteTestFile(F.Server.Root() + QStringLiteral("/old.txt"), "old");
    WriteTestFile(F.Server.Root() + QStringLiteral("/tree/inner/x.txt"), "x");
    QVERIFY(F.Open());
    const bool WithUser = server == TFtpFixture::fsPyftpdlib;
    const QString Login = WithUser ? QLatin1String(TFtpFixture::User) + u':' + F.Server.Password() : QString();
    QVERIFY(F.ShowServer(F.Server.Url(Login)));
    {
      TDialogScript Script({{IsInput, TypeValues({QStringLiteral("made")})}});
      F.Press(Qt::Key_F7);
      QVERIFY(Script.Finished());
    }
    QVERIFY(QFileInfo(F.Server.Root() + QStringLiteral("/made")).isDir());
    QVERIFY(F.WaitActive());
    QVERIFY(F.MoveTo(QStringLiteral("old.txt")));
    {
      QString Selected;
      TDialogScript Script({RenameStep(Selected, QStringLiteral("renamed.txt"))});
      F.Press(Qt::Key_F6, Qt::ShiftModifier);
      QVERIFY(Script.Finished());
    }
    QVERIFY(F.WaitActive());
    QVERIFY(F.MoveTo(QStringLiteral("renamed.txt")));
    {
      TDialogScript Script({{IsInput, PressReturn}});
      F.Press(Qt::Key_F6);
      QVERIFY(Script.Finished());
    }
    QCOMPARE(ReadTestFile(F.Local() + QStringLiteral("/renamed.txt")), QByteArray("old"));
    QVERIFY(F.WaitActive());
    QVERIFY(F.MoveTo(QStringLiteral("tree")));
    {
      TDialogScript Script({{IsQuestion, Click("Dialog.Yes")}});
      F.Press(Qt::Key_F8);
      QVERIFY(Script.Finished());
    }
    QCOMPARE(QDir(F.Server.Root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"made"});
    QTRY_COMPARE(TCommandWindow::Names(F.Right()), QStringList{QStringLiteral("made")});
  }

  void certificateIsAskedAbout_data() {
    QTest::addColumn<bool>("trust");
    QTest::newRow("trusted") << true;
    QTest::newRow("not trusted") << false;
  }

  // The question shows the key's fingerprint with No as the default; a yes pins it and opens the
  // server, encrypted; a no leaves the panel where it was and writes nothing.
  void certificateIsAskedAbout() {
    QFETCH(bool, trust);
    TFtpWindow F(TFtpFixture::fsVsftpdTls);
    REQUIRE_FTP_SERVER(F.Server, TFtpFixture::fsVsftpdTls);
    QFile Certificate(F.Server.CertificateFile());
    QVERIFY(Certificate.open(QIODevice::ReadOnly));
    const QString Pin = PublicKeyPin(Certificate.readAll());
    QVERIFY(F.Open());
    TDialogScript Script({{IsQuestion, Click(trust ? "Dialog.Yes" : "Dialog.No")}});
    const bool Shown = F.ShowServer(F.Server.Url());
    QVERIFY(Script.Finished());
    const QString Key = QStringLiteral("127.0.0.1:%1").arg(F.Server.Port());
    QVERIFY2(Script.Texts.first().contains(QStringLiteral("SHA256:") + Pin.mid(8)), qPrintable(Script.Texts.first()));
    QVERIFY(Script.Texts.first().contains(Key));
    QCOMPARE(Script.Defaults.first(), Tr("Dialog.No"));
    QCOMPARE(Shown, trust);
    if (trust) {
      QCOMPARE(ReadTestFile(TrustedCertificatesFile()), (Key + u' ' + Pin + u'\n').toLatin1());
      QCOMPARE(F.Right()->StatusText(), QStringLiteral("0 folders, 0 files, 0 B"));
    } else {
      QVERIFY(!QFile::exists(TrustedCertificatesFile()));
      QCOMPARE(F.Right()->Path(), F.Dir(QStringLiteral("other")));
    }
  }
};

QTEST_MAIN(TWindowFtpTest)
#include "tst_window_ftp.moc"
