// The SFTP session through the real ssh client against a real sshd on 127.0.0.1: logins with a key
// and with a password, the client's own refusals, and breaking off a transfer.
#include "uLang.h"
#include "uRemote.h"
#include "uSshdFixture.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <arpa/inet.h>
#include <atomic>
#include <future>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

std::unique_ptr<TRemoteSession> OpenSession(const QString& Url) {
  TRemoteAddress Address;
  return ParseRemoteAddress(Url, Address) ? Address.CreateSession() : nullptr;
}

// The message of a Connect that ssh ends before any login; '' when it connected or called it a
// refused login (which would make the program ask for a password that cannot help).
QString RefusedBeforeLogin(TRemoteSession& Session) {
  try {
    Session.Connect();
  } catch (const ERemoteAuthError&) {
    return QString();
  } catch (const Exception& E) {
    return E.Message();
  }
  return QString();
}

QString HomeOf(const char* User) {
  const passwd* Entry = ::getpwnam(User);
  const QString Dir = Entry ? QString::fromLocal8Bit(Entry->pw_dir) : QString();
  return Dir.endsWith('/') ? Dir : Dir + '/';
}

QByteArray RandomBytes(qsizetype Size) {
  QByteArray Data(Size, Qt::Uninitialized);
  QRandomGenerator Generator(Size);
  Generator.fillRange(reinterpret_cast<quint32*>(Data.data()), Size / 4);
  return Data;
}

// A port that refuses connections for the object's life: bound, so nobody else takes it, but not listening.
class TRefusingPort {
public:
  TRefusingPort() : FFd(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof Address;
    if (::bind(FFd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0 &&
        ::getsockname(FFd, reinterpret_cast<sockaddr*>(&Address), &Length) == 0)
      FPort = ntohs(Address.sin_port);
  }
  ~TRefusingPort() { ::close(FFd); }
  int Port() const { return FPort; }

private:
  int FFd;
  int FPort = 0;
};

} // namespace

class TSftpSshdTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void keyLogin() {
    TSshdFixture Server;
    REQUIRE_SSHD(Server);
    const QString Dir = Server.Folder() + QStringLiteral("/files/");
    WriteTestFile(Dir + QStringLiteral("sub/inner.txt"), "inner");
    const QByteArray Data = RandomBytes(5 * 1024 * 1024 + 3);
    WriteTestFile(Dir + QStringLiteral("data.bin"), Data);

    auto Session = OpenSession(Server.Url(TSshdFixture::KeyUser()));
    QVERIFY(Session);
    Session->Connect();
    QCOMPARE(Session->Home(), HomeOf(qPrintable(TSshdFixture::KeyUser())));

    QList<TRemoteItem> Items = Session->List(Dir);
    std::sort(Items.begin(), Items.end(), [](const auto& A, const auto& B) { return A.Name < B.Name; });
    QCOMPARE(Items.size(), 2);
    QCOMPARE(Items[0].Name, QStringLiteral("data.bin"));
    QCOMPARE(Items[0].Size, Data.size());
    QVERIFY(!Items[0].IsDir);
    QCOMPARE(Items[1].Name, QStringLiteral("sub"));
    QVERIFY(Items[1].IsDir);

    qint64 Reported = 0;
    Session->DownloadFile(Dir + QStringLiteral("data.bin"), Dir + QStringLiteral("down.bin"),
                      [&Reported](qint64 Done) { Reported = Done; });
    QCOMPARE(Reported, Data.size());
    QVERIFY(ReadTestFile(Dir + QStringLiteral("down.bin")) == Data);
    Session->UploadFile(Dir + QStringLiteral("down.bin"), Dir + QStringLiteral("sub/up.bin"), false, {});
    QVERIFY(ReadTestFile(Dir + QStringLiteral("sub/up.bin")) == Data);
  }

  // The password reaches ssh only through the password helper, which is this test program.
  void passwordLogin() {
    TSshdFixture Server;
    REQUIRE_SSHD(Server);
    if (::geteuid() != 0)
      QSKIP("password logins need root: sshd reads the password database");
    QVERIFY2(Server.PreparePasswordUser(), qPrintable(Server.Error()));
    Server.UsePasswordLogin();
    auto Session = OpenSession(Server.Url(TSshdFixture::PasswordUser));
    QVERIFY(Session);

    Session->SetPassword(Server.Password() + QStringLiteral("-wrong"));
    try {
      Session->Connect();
      QFAIL("a wrong password was taken");
    } catch (const ERemoteAuthError& E) {
      QVERIFY2(E.Message().contains(QStringLiteral("Permission denied")), qPrintable(E.Message()));
    }
    QVERIFY(!Session->IsConnected());

    Session->SetPassword(Server.Password());
    Session->Connect();
    QCOMPARE(Session->Home(), HomeOf(TSshdFixture::PasswordUser));
    Session->List(Session->Home());
  }

  // What ssh refuses before any login is reported in ssh's words, and not as a refused login (that
  // would make the program ask for a password that cannot help).
  void refusedPort() {
    TRefusingPort Refusing;
    QVERIFY(Refusing.Port());
    auto Session = OpenSession(QStringLiteral("sftp://%1@127.0.0.1:%2").arg(TSshdFixture::KeyUser()).arg(Refusing.Port()));
    QVERIFY(Session);
    const QString Message = RefusedBeforeLogin(*Session);
    QVERIFY2(Message.contains(QLatin1String("Connection refused")), qPrintable(Message));
    QVERIFY(!Session->IsConnected());
  }

  // A server whose key changed since the last connection is refused: the message says so and where
  // the old key is kept, and the client never learns the new one by itself.
  void changedHostKeyIsRefused() {
    TSshdFixture Server;
    REQUIRE_SSHD(Server);
    auto Session = OpenSession(Server.Url(TSshdFixture::KeyUser()));
    QVERIFY(Session);
    const QByteArray Known = ReadTestFile(Server.KnownHostsFile());
    QVERIFY2(Server.RestartWithNewHostKey(), qPrintable(Server.Error()));
    QCOMPARE(RefusedBeforeLogin(*Session), TranslateFmt(QStringLiteral("Sftp.HostKeyChanged"),
                                                       {QStringLiteral("127.0.0.1"), QuotedName(Server.KnownHostsFile()), "1"}));
    QVERIFY(!Session->IsConnected());
    QCOMPARE(ReadTestFile(Server.KnownHostsFile()), Known);
  }

  // A server met for the first time stops the login with its key's fingerprint, as ssh-keygen prints
  // it, and writes nothing down; once trusted, its key is in the client's known-hosts file and the
  // next connection logs in.
  void firstConnectionShowsTheKey() {
    TSshdFixture Server;
    REQUIRE_SSHD(Server);
    Server.ForgetHostKey();
    auto Session = OpenSession(Server.Url(TSshdFixture::KeyUser()));
    QVERIFY(Session);
    TUnknownHost Host;
    try {
      Session->Connect();
      QFAIL("the connection was made");
    } catch (const ERemoteUnknownHost& E) {
      Host = E.Host();
    }
    QVERIFY(!Session->IsConnected());
    QVERIFY(!QFile::exists(Server.KnownHostsFile()));
    QProcess Keygen;
    Keygen.start(QStringLiteral("/usr/bin/ssh-keygen"), {"-l", "-f", Server.Folder() + "/host_ed25519.pub"});
    QVERIFY(Keygen.waitForFinished(10000));
    const QString Printed = QString::fromLatin1(Keygen.readAllStandardOutput()).split(u' ').value(1);
    QCOMPARE(Host.Fingerprints, QStringList{QStringLiteral("ssh-ed25519 ") + Printed});
    QCOMPARE(Host.Where, QStringLiteral("[127.0.0.1]:%1").arg(Server.Port()));
    QCOMPARE(Host.KnownFile, Server.KnownHostsFile());

    Session->TrustHost(Host);
    QCOMPARE(ReadTestFile(Server.KnownHostsFile()).trimmed(), Server.HostKeyLine().toLatin1());
    Session->Connect();
    QVERIFY(Session->IsConnected());
  }

  // The server ends the connection while nothing is asked: the client goes with it, the session sees
  // that, and its next request logs in again by itself.
  void reconnectsAfterTheServerDroppedTheConnection() {
    TSshdFixture Server;
    REQUIRE_SSHD(Server);
    const QString Dir = Server.Folder() + QStringLiteral("/files/");
    WriteTestFile(Dir + QStringLiteral("a.txt"), "a");
    auto Session = OpenSession(Server.Url(TSshdFixture::KeyUser()));
    QVERIFY(Session);
    QCOMPARE(Session->List(Dir).size(), 1);
    Server.DropConnections();
    QVERIFY(QTest::qWaitFor([&] { return !Session->IsConnected(); }, 10000));
    QCOMPARE(Session->List(Dir).size(), 1);
  }

  // Abort comes from the window's thread while the worker waits for data; the worker's request
  // then fails at once and the next request logs in again.
  void abortDuringDownload() {
    TSshdFixture Server;
    REQUIRE_SSHD(Server);
    const QString Dir = Server.Folder() + '/';
    const qint64 BigSize = qint64(2) << 30; // far more than arrives before the abort takes effect
    {
      QFile Big(Dir + QStringLiteral("big.bin"));
      QVERIFY(Big.open(QIODevice::WriteOnly) && Big.resize(BigSize));
    }
    WriteTestFile(Dir + QStringLiteral("small.txt"), "after the abort");
    auto Session = OpenSession(Server.Url(TSshdFixture::KeyUser()));
    QVERIFY(Session);
    Session->Connect();

    std::promise<void> Started;
    std::atomic<bool> Signalled = false;
    std::thread Aborter([&Session, Arrived = Started.get_future()] {
      Arrived.wait();
      Session->Abort();
    });
    const auto Progress = [&](qint64 Done) {
      if (Done >= (1 << 20) && !Signalled.exchange(true))
        Started.set_value();
    };
    bool Thrown = false;
    try {
      Session->DownloadFile(Dir + QStringLiteral("big.bin"), Dir + QStringLiteral("big.part"), Progress);
    } catch (const Exception&) {
      Thrown = true;
    }
    if (!Signalled.exchange(true))
      Started.set_value();
    Aborter.join();
    QVERIFY(Thrown);
    QVERIFY(QFile(Dir + QStringLiteral("big.part")).size() < BigSize);

    Session->DownloadFile(Dir + QStringLiteral("small.txt"), Dir + QStringLiteral("small.copy"), {});
    QCOMPARE(ReadTestFile(Dir + QStringLiteral("small.copy")), QByteArray("after the abort"));
  }
};

QTEST_GUILESS_MAIN(TSftpSshdTest)
#include "tst_sftp_sshd.moc"
