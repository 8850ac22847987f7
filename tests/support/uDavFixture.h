#pragma once
// A real apache2 with mod_dav on 127.0.0.1 for the life of the object, from a configuration of its
// own in a private folder (modules, pid file, logs, lock database, password files and a test
// certificate made now), so the machine's own apache set-up is neither read nor changed and no
// server outlives the test. One served folder, Root(), is reachable in three areas:
//   /dav/     no login
//   /basic/   HTTP Basic, as User with Password()
//   /digest/  HTTP Digest only, as User with Password()
// each over plain HTTP at Port() and over HTTPS at TlsPort() (the self-signed certificate
// CertificateFile(), which no client trusts by itself).
//
// As root the server runs as www-data: what a test writes into Root() is handed over to that account
// by HandOver() before the server is to change it. As any other user it runs as that user.
//
// Failures never stop the program: Error() says what went wrong, so a benchmark can use the fixture
// as well as a test.

#include "uTestSupport.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class TDavFixture {
public:
  // Starts the server; Running() tells whether that worked.
  TDavFixture();
  ~TDavFixture();
  TDavFixture(const TDavFixture&) = delete;
  TDavFixture& operator=(const TDavFixture&) = delete;

  // This machine has apache2 with the modules, htpasswd and openssl.
  static bool Available();
  bool Running() const { return FServer != nullptr; }
  // What failed last, with the server's own words where it gave any; '' when nothing failed.
  const QString& Error() const { return FError; }
  int Port() const { return FPort; }
  int TlsPort() const { return FTlsPort; }

  static constexpr const char* User = "tester";
  // Set anew for every fixture.
  const QString& Password() const { return FPassword; }
  // The folder every area serves, without a trailing '/'.
  QString Root() const { return FDir.path() + QStringLiteral("/data"); }
  // Root() + '/' + Rel.
  QString Local(const QString& Rel) const { return Root() + u'/' + Rel; }
  // "dav://" (or "davs://" with Tls) + "User@" (unless User is empty) + "127.0.0.1:port" + Path; the
  // port is the one of that scheme unless Port is given.
  QString Url(const QString& Path, bool Tls = false, const QString& AsUser = QString(), int Port = 0) const;
  // The server's certificate in PEM.
  QString CertificateFile() const { return FDir.path() + QStringLiteral("/cert.pem"); }
  // "SHA256:" and the base64 of the SHA-256 of its public key, as openssl gives it; '' on failure.
  QString KeyFingerprint() const;

  // The requests served so far, one line each: the method, the decoded path and the X-OC-Mtime header
  // ("-" without one). A line is written once its reply has gone out, so it may follow a little later.
  QStringList Requests() const;

  // Gives the server's account everything in Root(), so it may replace and remove what the test wrote.
  void HandOver() const;
  // Stops (or lets go on) the server's processes as they stand: connections stay open and nothing is
  // answered, as from a server that hangs.
  void Freeze();
  void Thaw();

private:
  bool Run(const QString& Program, const QStringList& Args, const QByteArray& Input = QByteArray());
  bool WriteFile(const QString& Name, const QByteArray& Data);
  bool PrepareFiles();
  QString RequestLog() const;
  QByteArray Configuration() const;
  bool Start();
  void Stop();
  void Signal(int Number);

  QTemporaryDir FDir;
  QString FError;
  int FPort = 0;
  int FTlsPort = 0;
  QString FPassword;
  std::unique_ptr<QProcess> FServer;
  bool FFrozen = false;
};

// Fails the test (or skips it outside CI) when the machine has no apache2 with mod_dav; fails it when
// the server did not start.
#define REQUIRE_DAV_SERVER(Fixture)                                                                    \
  do {                                                                                                 \
    if (!TDavFixture::Available()) {                                                                   \
      if (qEnvironmentVariable("CI") == QLatin1String("true"))                                        \
        QFAIL("apache2 with mod_dav, htpasswd or openssl is missing (packages apache2, apache2-utils, openssl)"); \
      QSKIP("apache2 with mod_dav, htpasswd or openssl is missing (packages apache2, apache2-utils, openssl)"); \
    }                                                                                                  \
    if (!(Fixture).Running())                                                                          \
      QFAIL(qPrintable((Fixture).Error()));                                                            \
  } while (false)
