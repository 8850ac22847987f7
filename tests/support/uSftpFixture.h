#pragma once
// An SFTP server without a network: PARLANE_SSH names a stand-in for the ssh client that serves a
// private folder with the system's sftp-server over its standard input and output. With a required
// password it first asks SSH_ASKPASS, as the ssh client does, and refuses a wrong answer with the
// client's own words. Every start is logged with its arguments, one per line, after a "--" line.

#include "uTestSupport.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TSftpServerFixture {
public:
  TSftpServerFixture();
  // False when this machine has no sftp-server (the test then skips or, in CI, fails).
  bool Available() const;
  // The folder the server starts in (its home), without a trailing '/'; every remote path is the
  // real absolute local path below it.
  QString Root() const { return FDir.path() + QStringLiteral("/root"); }
  // sftp://tester@localhost followed by Path ('' = the home folder).
  QString Url(const QString& Path = QString()) const;
  // From the next start on, the login needs Password ('' = no password asked).
  void SetRequiredPassword(const QByteArray& Password);
  // The argument lists of every start so far, in order.
  QList<QStringList> Starts() const;
  // The process id of the server started last (0 before the first start).
  qint64 ServerPid() const;

private:
  void WriteScript(const QByteArray& Password);

  QTemporaryDir FDir;
  TEnvVar FSsh;
};

// S as one word of a shell script, whatever bytes it holds.
QByteArray ShellQuoted(const QByteArray& S);

// Fails the test (or skips it outside CI) when the machine has no sftp-server.
#define REQUIRE_SFTP_SERVER(Fixture)                                                                   \
  do {                                                                                                 \
    if (!(Fixture).Available()) {                                                                      \
      if (qEnvironmentVariable("CI") == QLatin1String("true"))                                        \
        QFAIL("/usr/lib/openssh/sftp-server is missing (package openssh-sftp-server)");               \
      QSKIP("/usr/lib/openssh/sftp-server is missing (package openssh-sftp-server)");                 \
    }                                                                                                  \
  } while (false)
