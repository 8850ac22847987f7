#pragma once
// A real FTP server on 127.0.0.1 at a free port for the life of the object, serving Root(), a private
// folder of the test, as the login's home:
// - pyftpdlib: MLSD and MLST; the user User with Password() and the anonymous login; a wrong password
//   answered with 530 at once; and folders EndlessFolder and SlowlyEndlessFolder whose MLSD listings never
//   end, at full speed and at a trickle (they are not in Root and show in no listing). NoTimeUser,
//   with the same password, may not set a file's time (MFMT is refused). pyftpdlibUsersOnly refuses
//   the anonymous login.
// - vsftpd: LIST only, the anonymous login only (it cannot log in users without root); with
//   vsftpdTls it offers TLS (AUTH TLS) on a certificate made for it, whose file CertificateFile() names.
// The server runs as the user running the test, root included, and is stopped with every process it
// started; the folder goes with the object. Remote paths: Home() + a path relative to Root().
//
// Failures never stop the program: Error() says what went wrong, so a benchmark can use the fixture
// as well as a test.

#include "uTestSupport.h"

#include <QProcess>
#include <QTest>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class TFtpFixture {
public:
  enum TServer { fsPyftpdlib, fsPyftpdlibUsersOnly, fsVsftpd, fsVsftpdTls };

  explicit TFtpFixture(TServer Server);
  ~TFtpFixture();
  TFtpFixture(const TFtpFixture&) = delete;
  TFtpFixture& operator=(const TFtpFixture&) = delete;

  // This machine has what Server needs; else the packages to install.
  static bool Available(TServer Server);
  static QString Missing(TServer Server);
  TServer Kind() const { return FServer; }
  bool Running() const { return FProcess != nullptr; }
  const QString& Error() const { return FError; }
  int Port() const { return FPort; }

  // The folder served, without a trailing '/'; and what the server calls it, ending with '/'.
  QString Root() const { return FDir.path() + QStringLiteral("/root"); }
  QString Home() const;
  static constexpr const char* User = "tester";
  static constexpr const char* NoTimeUser = "notime";
  const QString& Password() const { return FPassword; }
  // ftp://UserInfo@127.0.0.1:Port followed by Path; no UserInfo: the anonymous login.
  QString Url(const QString& UserInfo = QString(), const QString& Path = QString()) const;
  // The server's certificate (vsftpdTls): what a client trusts it by.
  QString CertificateFile() const { return FDir.path() + QStringLiteral("/cert.pem"); }
  static constexpr const char* EndlessFolder = "endless";
  static constexpr const char* SlowlyEndlessFolder = "endless-slowly";

  // How many logins pyftpdlib took so far.
  int Logins() const;
  // The server stops answering, as one that hangs; and answers again. From any thread.
  void Pause();
  void Resume();

private:
  bool Run(const QString& Program, const QStringList& Args);
  bool WriteFile(const QString& Name, const QByteArray& Data);
  bool StartPyftpdlib();
  bool StartVsftpd(bool Tls);
  bool Launch(const QString& Program, const QStringList& Args);
  void Stop();

  QTemporaryDir FDir;
  TServer FServer;
  QString FError;
  QString FPassword;
  int FPort = 0;
  std::unique_ptr<QProcess> FProcess;
};

Q_DECLARE_METATYPE(TFtpFixture::TServer)

// A column "server" with a row for each server without TLS: "pyftpdlib" and "vsftpd".
inline void AddPlainServerRows() {
  QTest::addColumn<TFtpFixture::TServer>("server");
  QTest::newRow("pyftpdlib") << TFtpFixture::fsPyftpdlib;
  QTest::newRow("vsftpd") << TFtpFixture::fsVsftpd;
}

// Fails the test (or skips it outside CI) when the machine lacks the server; fails it when the server
// did not start.
#define REQUIRE_FTP_SERVER(Fixture, Server)                                                            \
  do {                                                                                                 \
    if (!TFtpFixture::Available(Server)) {                                                             \
      if (qEnvironmentVariable("CI") == QLatin1String("true"))                                        \
        QFAIL(qPrintable(TFtpFixture::Missing(Server)));                                               \
      QSKIP(qPrintable(TFtpFixture::Missing(Server)));                                                 \
    }                                                                                                  \
    if (!(Fixture).Running())                                                                          \
      QFAIL(qPrintable((Fixture).Error()));                                                            \
  } while (false)
