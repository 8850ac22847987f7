/*
 * Stands in for the ssh client with a generated shell script that logs its arguments, checks a
 * password if one is set, and then becomes the system's sftp-server. The script is the only link
 * between fixture and session: setting a password rewrites it, so running servers are untouched.
 * The log and process id files it writes are what Starts and ServerPid read back.
 */
#include "uSftpFixture.h"

#include "uAskPass.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString SftpServer = QStringLiteral("/usr/lib/openssh/sftp-server");

} // namespace

QByteArray ShellQuoted(const QByteArray& S) {
  QByteArray Out = "'";
  // A single quote can't stand inside single quotes, so each one closes the word, adds an escaped
  // quote and reopens it: it's becomes 'it'\''s'.
  for (char C : S)
    Out += C == '\'' ? QByteArray("'\\''") : QByteArray(1, C);
  return Out + "'";
}

// A test program is the program the session names as the ssh client's password helper: started so,
// it answers before any test runs. glibc hands the arguments to constructors.
__attribute__((constructor)) static void AnswerAsPasswordHelper(int Argc, char** Argv, char**) {
  AskPassInitialization(Argc, Argv);
}

TSftpServerFixture::TSftpServerFixture()
    : FSsh("PARLANE_SSH", QFile::encodeName(FDir.path() + QStringLiteral("/ssh"))) {
  QDir().mkpath(Root());
  WriteScript(QByteArray());
}

bool TSftpServerFixture::Available() const { return QFileInfo(SftpServer).isExecutable(); }

QString TSftpServerFixture::Url(const QString& Path) const {
  return QStringLiteral("sftp://tester@localhost") + Path;
}

void TSftpServerFixture::SetRequiredPassword(const QByteArray& Password) { WriteScript(Password); }

void TSftpServerFixture::WriteScript(const QByteArray& Password) {
  const QByteArray Log = ShellQuoted(QFile::encodeName(FDir.path() + QStringLiteral("/starts.log")));
  const QByteArray Refuse = "echo 'tester@localhost: Permission denied (publickey,password).' >&2; exit 255";
  // Logging comes before the password check, so refused starts are listed too.
  QByteArray Script = "#!/bin/sh\n{ echo --; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } >> " + Log + "\n";
  // A missing helper, a failing helper and a wrong answer all end alike, with status 255, which
  // ssh uses for its own errors.
  if (!Password.isEmpty())
    Script += "[ -n \"$SSH_ASKPASS\" ] || { " + Refuse + "; }\n"
              "answer=$(\"$SSH_ASKPASS\" \"tester@localhost's password: \") || { " + Refuse + "; }\n"
              "[ \"$answer\" = " + ShellQuoted(Password) + " ] || { " + Refuse + "; }\n";
  // exec keeps the process id, so the shell's $$ is also the server's. A refused start never gets
  // here and leaves the earlier id in place.
  Script += "echo $$ > " + ShellQuoted(QFile::encodeName(FDir.path() + QStringLiteral("/server.pid"))) + "\n";
  Script += "exec " + QFile::encodeName(SftpServer) + " -d " + ShellQuoted(QFile::encodeName(Root())) + "\n";
  WriteTestFile(FDir.path() + QStringLiteral("/ssh"), Script);
  QFile::setPermissions(FDir.path() + QStringLiteral("/ssh"),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

qint64 TSftpServerFixture::ServerPid() const {
  return ReadTestFile(FDir.path() + QStringLiteral("/server.pid")).trimmed().toLongLong();
}

QList<QStringList> TSftpServerFixture::Starts() const {
  QList<QStringList> Result;
  // The lines --, -s, host, -- give two starts, the first with -s and host, the second with none.
  // Empty lines are skipped, so an empty argument doesn't show.
  for (const QByteArray& Line : ReadTestFile(FDir.path() + QStringLiteral("/starts.log")).split('\n')) {
    if (Line == "--")
      Result.append(QStringList());
    else if (!Result.isEmpty() && !Line.isEmpty())
      Result.last().append(QString::fromUtf8(Line));
  }
  return Result;
}
