#pragma once
// Faults that root would not see, made for real in a forked child: a file-size limit (a full disk
// for that process) and the user nobody, for whom permission bits count.

#include "uTestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QStringList>

#include <csignal>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs Work in a forked child after Setup and returns the lines Work gave, or one line starting
// with "child:" when the child failed. For faults that need a limit or another user.
inline QStringList RunInChild(const std::function<void()>& Setup, const std::function<QStringList()>& Work) {
  int Pipe[2];
  if (::pipe(Pipe) != 0)
    return {QStringLiteral("child: no pipe")};
  const pid_t Child = ::fork();
  if (Child == 0) {
    ::close(Pipe[0]);
    QByteArray Out;
    try {
      Setup();
      Out = Work().join(QLatin1Char('\n')).toUtf8();
    } catch (const std::exception& E) {
      Out = QByteArray("child: ") + E.what();
    }
    const bool Written = ::write(Pipe[1], Out.constData(), size_t(Out.size())) == Out.size();
    ::_exit(Written ? 0 : 1);
  }
  ::close(Pipe[1]);
  QByteArray In;
  char Buffer[4096];
  for (ssize_t N; (N = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
    In.append(Buffer, N);
  ::close(Pipe[0]);
  int Status = 0;
  ::waitpid(Child, &Status, 0);
  if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
    return {QStringLiteral("child: ended badly")};
  return QString::fromUtf8(In).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Limits the files the calling process may write (a full disk for that process).
inline void LimitFileSize(rlim_t Bytes) {
  ::signal(SIGXFSZ, SIG_IGN);
  const struct rlimit Limit = {Bytes, Bytes};
  ::setrlimit(RLIMIT_FSIZE, &Limit);
}

// The user nobody, for whom permission bits count (root ignores them).
inline bool NobodyIds(uid_t& Uid, gid_t& Gid) {
  const passwd* Pw = ::getpwnam("nobody");
  if (!Pw)
    return false;
  Uid = Pw->pw_uid;
  Gid = Pw->pw_gid;
  return true;
}

// Hands Root and everything below it to nobody.
inline void GiveToNobody(const QString& Root) {
  uid_t Uid;
  gid_t Gid;
  if (!NobodyIds(Uid, Gid))
    return;
  ::lchown(QFile::encodeName(Root).constData(), Uid, Gid);
  QDirIterator It(Root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (It.hasNext())
    ::lchown(QFile::encodeName(It.next()).constData(), Uid, Gid);
}

// Root becomes nobody; any other user is already one whom the permission bits bind.
inline void BecomeNobody() {
  if (::geteuid() != 0)
    return;
  uid_t Uid;
  gid_t Gid;
  if (!NobodyIds(Uid, Gid) || ::setgroups(0, nullptr) != 0 || ::setgid(Gid) != 0 || ::setuid(Uid) != 0)
    throw std::runtime_error("cannot become nobody");
}

// Makes permission bits bind the calling process: root becomes nobody, anyone else is bound already.
inline void ObeyPermissionBits() {
  if (::geteuid() == 0)
    BecomeNobody();
}
