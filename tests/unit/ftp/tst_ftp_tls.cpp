// FTP over TLS against vsftpd with a certificate of its own: a certificate that cannot be verified is
// shown with its key's fingerprint and trusted only on request, a trusted key that changed is
// refused, an authority named by the environment is trusted as the system's are; a server without
// TLS is spoken to in plain FTP and said to be so. Ending a session never waits for its server.
// labels: remote
#include "uFtpFixture.h"
#include "uLang.h"
#include "uRemote.h"
#include "uServerCertificates.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

std::unique_ptr<TRemoteSession> SessionFor(const QString& Url) {
  TRemoteAddress Address;
  return ParseRemoteAddress(Url, Address) ? Address.CreateSession() : nullptr;
}

// The SHA-256 of the certificate's public key as openssl's own tools compute it, in base64.
QString OpensslKeyHash(const QString& Certificate) {
  QProcess PublicKey;
  PublicKey.start(QStringLiteral("/usr/bin/openssl"), {"x509", "-in", Certificate, "-pubkey", "-noout"});
  PublicKey.waitForFinished(10000);
  QProcess Der;
  Der.start(QStringLiteral("/usr/bin/openssl"), {"pkey", "-pubin", "-outform", "der"});
  Der.write(PublicKey.readAllStandardOutput());
  Der.closeWriteChannel();
  Der.waitForFinished(10000);
  return QString::fromLatin1(QCryptographicHash::hash(Der.readAllStandardOutput(), QCryptographicHash::Sha256).toBase64());
}

TUnknownHost UnknownHostOf(TRemoteSession& Session) {
  try {
    Session.Connect();
  } catch (const ERemoteUnknownHost& E) {
    return E.Host();
  }
  return {};
}

QString Key(const TFtpFixture& Server) { return QStringLiteral("127.0.0.1:%1").arg(Server.Port()); }

} // namespace

class TFtpTlsTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The first connection stops before any login with the key's fingerprint and the certificate's
  // names, and writes nothing; trusted, the key is pinned, and the session logs in, lists and fetches
  // over TLS.
  void unverifiableCertificateIsAskedAbout() {
    TTestHome Home;
    TFtpFixture Server(TFtpFixture::fsVsftpdTls);
    REQUIRE_FTP_SERVER(Server, TFtpFixture::fsVsftpdTls);
    WriteTestFile(Server.Root() + QStringLiteral("/a.txt"), "over TLS");
    auto Session = SessionFor(Server.Url());
    const TUnknownHost Host = UnknownHostOf(*Session);
    const QString Hash = OpensslKeyHash(Server.CertificateFile());
    QCOMPARE(Host.Where, Key(Server));
    QCOMPARE(Host.Fingerprints.value(0), QStringLiteral("SHA256:") + Hash);
    QVERIFY2(Host.Fingerprints.value(1).contains(QLatin1String("CN = 127.0.0.1")), qPrintable(Host.Fingerprints.value(1)));
    QVERIFY2(Host.Fingerprints.value(1).contains(QLatin1String("self-signed")), qPrintable(Host.Fingerprints.value(1)));
    QCOMPARE(Host.KnownFile, TrustedCertificatesFile());
    QVERIFY(Host.KnownFile.startsWith(Home.ConfigDir()));
    QVERIFY(!QFile::exists(Host.KnownFile));
    QVERIFY(!Session->IsConnected());

    Session->TrustHost(Host);
    QCOMPARE(ReadTestFile(Host.KnownFile), (Key(Server) + QStringLiteral(" sha256//") + Hash + u'\n').toLatin1());
    Session->Connect();
    QVERIFY(Session->IsEncrypted());
    QCOMPARE(Session->List(Session->Home()).size(), 1);
    Session->DownloadFile(Session->Home() + QStringLiteral("a.txt"), Home.Path() + QStringLiteral("/a.txt"), {});
    QCOMPARE(ReadTestFile(Home.Path() + QStringLiteral("/a.txt")), QByteArray("over TLS"));

    // A new session of the same server trusts it by the pin, without asking.
    auto Again = SessionFor(Server.Url());
    Again->Connect();
    QVERIFY(Again->IsEncrypted());
  }

  // A server that shows another key than the one trusted is refused, with where that one is kept.
  void changedKeyIsRefused() {
    TTestHome Home;
    TFtpFixture Server(TFtpFixture::fsVsftpdTls);
    REQUIRE_FTP_SERVER(Server, TFtpFixture::fsVsftpdTls);
    const QByteArray Pins = "other.example:21 sha256//" + QByteArray(44, 'B') + '\n' + Key(Server).toLatin1() +
                            " sha256//" + QByteArray(43, 'A') + "=\n";
    WriteTestFile(TrustedCertificatesFile(), Pins);
    auto Session = SessionFor(Server.Url());
    try {
      Session->Connect();
      QFAIL("a changed key was taken");
    } catch (const ERemoteUnknownHost&) {
      QFAIL("a changed key was asked about as a new one");
    } catch (const Exception& E) {
      QCOMPARE(E.Message(), TranslateFmt(QStringLiteral("Sftp.HostKeyChanged"),
                                        {Key(Server), QuotedName(TrustedCertificatesFile()), QStringLiteral("2")}));
    }
    QVERIFY(!Session->IsConnected());
    QCOMPARE(ReadTestFile(TrustedCertificatesFile()), Pins);
  }

  // An authority the environment names verifies the certificate: no question, nothing pinned.
  void extraAuthorityIsTrusted() {
    TTestHome Home;
    TFtpFixture Server(TFtpFixture::fsVsftpdTls);
    REQUIRE_FTP_SERVER(Server, TFtpFixture::fsVsftpdTls);
    const TEnvVar Authority("PARLANE_EXTRA_CA_FILE", QFile::encodeName(Server.CertificateFile()));
    auto Session = SessionFor(Server.Url());
    Session->Connect();
    QVERIFY(Session->IsEncrypted());
    QVERIFY(!QFile::exists(TrustedCertificatesFile()));
  }

  void plainServersAreSaidToBe_data() { AddPlainServerRows(); }

  void plainServersAreSaidToBe() {
    QFETCH(TFtpFixture::TServer, server);
    TTestHome Home;
    TFtpFixture Server(server);
    REQUIRE_FTP_SERVER(Server, server);
    auto Session = SessionFor(Server.Url());
    Session->Connect();
    QVERIFY(!Session->IsEncrypted());
    Session->List(Session->Home());
    QVERIFY(!Session->IsEncrypted());
  }

  // A session ends at once, even while its server has stopped answering.
  void endingNeverWaitsForTheServer() {
    TTestHome Home;
    TFtpFixture Server(TFtpFixture::fsPyftpdlib);
    REQUIRE_FTP_SERVER(Server, TFtpFixture::fsPyftpdlib);
    auto Session = SessionFor(Server.Url());
    Session->Connect();
    Server.Pause();
    std::atomic<bool> Ended = false;
    std::thread Ending([&] {
      Session.reset();
      Ended = true;
    });
    QTRY_VERIFY(Ended); // a goodbye would wait up to a minute for the answer
    Ending.join();
    Server.Resume();
  }
};

QTEST_GUILESS_MAIN(TFtpTlsTest)
#include "tst_ftp_tls.moc"
