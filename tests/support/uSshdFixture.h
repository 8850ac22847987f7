#pragma once
// A real OpenSSH server on 127.0.0.1 at a free port for the life of the object. Its host key,
// configuration, authorized keys, pid file and log live in a private folder, so nothing of the
// machine's own ssh set-up is read or changed. PARLANE_SSH names a stand-in "ssh" in that folder that
// runs the real client with a configuration file of the folder: its known-hosts file (which knows
// the server's key from the start) and either the fixture's client key or no key at all. Options
// the session passes win over those, as over a user's own configuration.
//
// Key logins are for the user running the program (sshd runs unprivileged then and can log in no
// one else). Password logins need root: sshd reads the password database, and the account
// PasswordUser is made for them.
//
// Failures never stop the program: Error() says what went wrong, so a benchmark can use the
// fixture as well as a test.

#include "uTestSupport.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class TSshdFixture {
public:
  // Starts the server; Running() tells whether that worked.
  TSshdFixture();
  ~TSshdFixture();
  TSshdFixture(const TSshdFixture&) = delete;
  TSshdFixture& operator=(const TSshdFixture&) = delete;

  // This machine has an sshd to start.
  static bool Available();
  bool Running() const { return FServer != nullptr; }
  // What failed last, with the server's own words where it gave any; '' when nothing failed.
  const QString& Error() const { return FError; }
  int Port() const { return FPort; }
  // The user that key logins log in as: the one running this program.
  static QString KeyUser();
  // sftp://User@127.0.0.1:Port followed by Path; Port 0 is the server's own.
  QString Url(const QString& User, const QString& Path = QString(), int Port = 0) const;
  // The folder of the server's files, where a test may keep its own as well.
  QString Folder() const { return FDir.path(); }
  // The stand-in client, for another program that runs ssh (OpenSSH's sftp -S).
  QString SshProgram() const { return Folder() + QStringLiteral("/ssh"); }

  // From the next ssh start on, the client offers the fixture's key (the default) or only a password.
  void UseKeyLogin() { WriteSshProgram(true); }
  void UsePasswordLogin() { WriteSshProgram(false); }

  // Ends every connection the server holds (its per-connection processes), as a server that went away
  // while it was idle would; the server itself keeps listening.
  void DropConnections();

  // Stops the server and starts it on the same port with a new host key, so that a client that
  // knows this host sees a changed key. False (with Error()) when it did not come back.
  bool RestartWithNewHostKey();
  // The client's known-hosts file; the server's key line as the client writes it unhashed; writing
  // that line as the file's only one, and removing the file, so the server is new to the client.
  QString KnownHostsFile() const;
  QString HostKeyLine(int Port = 0) const;
  void KnowHostKey();
  void ForgetHostKey();
  // The client knows the server's key at Port too: a relay in front of the server.
  void KnowHostKeyAt(int Port);

  // The account of password logins and its password, set anew for every fixture. False (with
  // Error()) when not running as root or the account cannot be prepared.
  static constexpr const char* PasswordUser = "parlanetest";
  bool PreparePasswordUser();
  const QString& Password() const { return FPassword; }

private:
  bool Run(const QString& Program, const QStringList& Args, const QByteArray& Input = QByteArray());
  bool MakeHostKey();
  bool WriteFile(const QString& Name, const QByteArray& Data);
  void WriteSshProgram(bool WithKey);
  bool Start();
  void Stop();

  QTemporaryDir FDir;
  TEnvVar FSsh;
  QString FError;
  int FPort = 0;
  QString FPassword;
  std::unique_ptr<QProcess> FServer;
};

// Fails the test (or skips it outside CI) when the machine has no sshd; fails it when the server
// did not start.
#define REQUIRE_SSHD(Fixture)                                                                          \
  do {                                                                                                 \
    if (!TSshdFixture::Available()) {                                                                  \
      if (qEnvironmentVariable("CI") == QLatin1String("true"))                                        \
        QFAIL("/usr/sbin/sshd is missing (package openssh-server)");                                  \
      QSKIP("/usr/sbin/sshd is missing (package openssh-server)");                                    \
    }                                                                                                  \
    if (!(Fixture).Running())                                                                          \
      QFAIL(qPrintable((Fixture).Error()));                                                            \
  } while (false)
