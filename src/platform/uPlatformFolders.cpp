#include "uPlatformFolders.h"

#include "uPlatformEntries.h"
#include "uPlatformListing.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uPlatformRemove.h"
#include "uPlatformWrite.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

QString HomeDir() {
  const QByteArray Home = qgetenv("HOME");
  if (Home.startsWith('/'))
    return CleanPath(DecodeFileName(Home));
  const passwd* User = ::getpwuid(::geteuid());
  return User && User->pw_dir && User->pw_dir[0] == '/' ? CleanPath(DecodeFileName(User->pw_dir)) : QStringLiteral("/");
}

QString CurrentFolder() {
  char* Folder = getcwd(nullptr, 0);
  const QString Result = Folder ? DecodeFileName(Folder) : QString();
  free(Folder);
  return Result;
}

QString EnvFolder(const QString& Sub) {
  // The XDG base-directory rules ignore a relative value, as they do an empty one.
  QString Base = DecodeFileName(qgetenv("XDG_CONFIG_HOME"));
  if (!Base.startsWith(u'/'))
    Base = HomeDir() + QStringLiteral("/.config");
  return CleanPath(Base + u'/' + Sub);
}

QString SettingsDir() { return EnvFolder(QStringLiteral("parlane")); }

QString LegacySettingsDir() { return EnvFolder(QStringLiteral("Parlane")); }

namespace {

bool IsExecutableFile(const QByteArray& Path) {
  struct stat St;
  return stat(Path.constData(), &St) == 0 && S_ISREG(St.st_mode) &&
         faccessat(AT_FDCWD, Path.constData(), X_OK, AT_EACCESS) == 0;
}

} // namespace

bool IsExecutableFile(const QString& Path) { return IsExecutableFile(EncodeFileName(Path)); }

bool EnsureSettingsDir() {
  const QString Dir = SettingsDir();
  if (MakeFolders(ParentFolder(Dir)) != 0)
    return false;
  const QByteArray Path = EncodeFileName(Dir);
  return mkdir(Path.constData(), 0700) == 0 || (errno == EEXIST && IsFolder(Dir));
}

QString FindOnSearchPath(const QString& Name) {
  if (Name.isEmpty())
    return {};
  if (Name.contains(u'/'))
    return IsExecutableFile(EncodeFileName(Name)) ? Name : QString();
  // The C library's own default when PATH is not set at all.
  const QByteArray Path = qEnvironmentVariableIsSet("PATH") ? qgetenv("PATH") : QByteArray("/bin:/usr/bin");
  const QByteArray File = EncodeFileName(Name);
  for (const QByteArray& Dir : Path.split(':')) {
    if (Dir.isEmpty())
      continue; // an empty entry would mean the current folder: never search that
    const QByteArray Candidate = Dir + '/' + File;
    if (IsExecutableFile(Candidate))
      return DecodeFileName(Candidate);
  }
  return {};
}

bool IsOnSearchPath(const QString& Name) { return !FindOnSearchPath(Name).isEmpty(); }

// ---- Temporary folders

QString MakePrivateFolderIn(const QString& Parent, const QString& Prefix) {
  QByteArray Template = EncodeFileName(Parent + u'/' + Prefix + QStringLiteral("XXXXXX"));
  if (!mkdtemp(Template.data()))
    return {};
  return DecodeFileName(Template);
}

QString TemporaryFolder() {
  // A TMPDIR the user set is kept to even when it is missing: the folder then fails to be made.
  const QByteArray Temp = qgetenv("TMPDIR");
  return Temp.startsWith('/') ? DecodeFileName(Temp) : QStringLiteral("/tmp");
}

namespace {

// The id of the process that made the run folder Name of Prefix; 0 when Name is none.
qint64 RunOfTempFolder(QByteArrayView Name, QByteArrayView Prefix) {
  if (!Name.startsWith(Prefix))
    return 0;
  const QByteArrayView Rest = Name.sliced(Prefix.size());
  const qsizetype Dash = Rest.indexOf('-');
  bool Ok = false;
  const qint64 Pid = Dash > 0 ? Rest.first(Dash).toLongLong(&Ok) : 0;
  return Ok && Pid > 0 ? Pid : 0;
}

// A process of another user answers EPERM: it runs all the same.
bool ProcessRunning(qint64 Pid) { return kill(pid_t(Pid), 0) == 0 || errno == EPERM; }

// Removes this user's run folders of Prefix (folders themselves, never what a link leads to) whose
// process Whose picks.
void RemoveRunTempFolders(const QString& Prefix, const std::function<bool(qint64 Pid)>& Whose) {
  const QByteArray Parent = EncodeFileName(TemporaryFolder());
  const QByteArray Start = EncodeFileName(Prefix);
  QList<QByteArray> Found;
  WalkNativeFolder(Parent, [&](int DirFd, const char* Name, unsigned char) {
    struct stat St;
    const qint64 Pid = RunOfTempFolder(Name, Start);
    if (Pid > 0 && Whose(Pid) && fstatat(DirFd, Name, &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(St.st_mode) &&
        St.st_uid == geteuid())
      Found << QByteArray(Name);
  });
  for (const QByteArray& Name : Found)
    RemoveTree(DecodeFileName(Parent + '/' + Name), [](TRemoveEvent, const QString&, int) {});
}

} // namespace

QString MakeRunTempFolder(const QString& Prefix) {
  return MakePrivateFolderIn(TemporaryFolder(), Prefix + QString::number(getpid()) + u'-');
}

void RemoveOwnTempFolders(const QString& Prefix) {
  const qint64 Own = getpid();
  RemoveRunTempFolders(Prefix, [Own](qint64 Pid) { return Pid == Own; });
}

void RemoveLeftoverTempFolders(const QString& Prefix) {
  RemoveRunTempFolders(Prefix, [](qint64 Pid) { return !ProcessRunning(Pid); });
}
