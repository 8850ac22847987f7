#include "uPlatformTrash.h"

#include "uPlatformFolders.h"
#include "uPlatformMounts.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uPlatformWrite.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MaxNameAttempts = 10000;

// Folder exists as a real folder (not a link) owned by us, or was created so with mode 0700.
int EnsurePrivateFolder(const QByteArray& Folder) {
  if (::mkdir(Folder.constData(), 0700) != 0 && errno != EEXIST)
    return errno;
  struct stat St {};
  if (::lstat(Folder.constData(), &St) != 0)
    return errno;
  if (!S_ISDIR(St.st_mode) || St.st_uid != ::geteuid())
    return EPERM; // a link or someone else's folder could hand our files to another user
  return 0;
}

// The top folder of the file system that holds Path's entry: the nearest folder above it that is a
// mount's root.
QByteArray TopFolderOf(const QString& Path) {
  QString Top = ParentFolder(Path);
  while (!ParentFolder(Top).isEmpty() && !IsMountRoot(Top))
    Top = ParentFolder(Top);
  return EncodeFileName(Top);
}

QByteArray DeletionDate() {
  const time_t Now = ::time(nullptr);
  struct tm Local {};
  ::localtime_r(&Now, &Local);
  char Text[32];
  ::strftime(Text, sizeof Text, "%Y-%m-%dT%H:%M:%S", &Local);
  return QByteArray(Text);
}

// "name", "name.2", "name.3" ... with the extension kept at the end: "a.txt", "a.2.txt".
QByteArray CandidateName(const QByteArray& Name, int Attempt) {
  if (Attempt == 1)
    return Name;
  const qsizetype Dot = Name.lastIndexOf('.');
  const bool HasExtension = Dot > 0;
  const QByteArray Stem = HasExtension ? Name.left(Dot) : Name;
  const QByteArray Extension = HasExtension ? Name.mid(Dot) : QByteArray();
  return Stem + '.' + QByteArray::number(Attempt) + Extension;
}

// Moves Source into the trash folder Trash, recording InfoPath. 0 or the error code.
int MoveInto(const QByteArray& Trash, const QByteArray& Source, const QByteArray& InfoPath) {
  const QByteArray Files = Trash + "/files", Info = Trash + "/info";
  for (const QByteArray& Folder : {Trash, Files, Info})
    if (const int Code = EnsurePrivateFolder(Folder))
      return Code;
  const qsizetype Slash = Source.lastIndexOf('/');
  const QByteArray Name = Source.mid(Slash + 1);
  const QByteArray Record = "[Trash Info]\nPath=" + TrashInfoPath(InfoPath) + "\nDeletionDate=" + DeletionDate() + '\n';
  for (int Attempt = 1; Attempt <= MaxNameAttempts; ++Attempt) {
    const QByteArray Candidate = CandidateName(Name, Attempt);
    const QByteArray InfoFile = Info + '/' + Candidate + ".trashinfo";
    // The info file claims the name: created exclusively, so two programs never pick the same one.
    const int Fd = ::open(InfoFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (Fd < 0 && errno == EEXIST)
      continue;
    if (Fd < 0)
      return errno;
    const bool Written = WriteFully(Fd, Record) == 0;
    const bool Closed = ::close(Fd) == 0;
    const QByteArray Target = Files + '/' + Candidate;
    struct stat St {};
    const bool Free = ::lstat(Target.constData(), &St) != 0 && errno == ENOENT;
    int Code = !Written || !Closed ? EIO : 0;
    if (Code == 0 && Free)
      Code = ::renameat2(AT_FDCWD, Source.constData(), AT_FDCWD, Target.constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
    if (Code == 0 && Free)
      return 0;
    ::unlink(InfoFile.constData());
    if (Code != 0 && Code != EEXIST)
      return Code;
  }
  return EEXIST;
}

// The trash of the file system whose top folder is Top, for the user: the shared .Trash folder when it is
// a real sticky folder, else one of our own.
int MoveToTopTrash(const QByteArray& Top, const QByteArray& Source) {
  const QByteArray Uid = QByteArray::number(::geteuid());
  const QByteArray Relative = Top == "/" ? Source.mid(1) : Source.mid(Top.size() + 1);
  const QByteArray Base = Top == "/" ? QByteArray() : Top;
  struct stat St {};
  const QByteArray Shared = Base + "/.Trash";
  if (::lstat(Shared.constData(), &St) == 0 && S_ISDIR(St.st_mode) && (St.st_mode & S_ISVTX))
    if (MoveInto(Shared + '/' + Uid, Source, Relative) == 0)
      return 0;
  return MoveInto(Base + "/.Trash-" + Uid, Source, Relative);
}

} // namespace

QString HomeTrashDir() {
  const QString DataHome = qEnvironmentVariable("XDG_DATA_HOME");
  const QString Base = DataHome.startsWith(u'/') ? DecodeFileName(qgetenv("XDG_DATA_HOME"))
                                                 : JoinPath(HomeDir(), QStringLiteral(".local/share"));
  return JoinPath(NormalizeFolder(Base), QStringLiteral("Trash"));
}

QByteArray TrashInfoPath(const QByteArray& Path) { return Path.toPercentEncoding("/"); }

int MoveToTrash(const QString& Path) {
  const QString Clean = NormalizeFolder(Path);
  const QByteArray Source = EncodeFileName(Clean);
  struct stat St {};
  if (::lstat(Source.constData(), &St) != 0)
    return errno;
  if (!Clean.startsWith(u'/') || ParentFolder(Clean).isEmpty())
    return EINVAL;
  const QString Home = HomeTrashDir();
  if (const int Code = MakeFolders(ParentFolder(Home), 0700))
    return Code;
  struct stat HomeSt {};
  if (::stat(EncodeFileName(ParentFolder(Home)).constData(), &HomeSt) == 0 && HomeSt.st_dev == St.st_dev) {
    const int Code = MoveInto(EncodeFileName(Home), Source, Source);
    if (Code != EXDEV) // the same device behind another mount: that mount's own trash then
      return Code;
  }
  return MoveToTopTrash(TopFolderOf(Clean), Source);
}
