#include "uPlatformMounts.h"

#include "uPlatformEntries.h"
#include "uPlatformFd.h"
#include "uPlatformListing.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

// Path is Folder itself or lies below it. Both are clean absolute paths.
bool IsInFolder(const QString& Path, const QString& Folder) {
  if (Folder == QLatin1String("/"))
    return Path.startsWith(QLatin1Char('/'));
  return Path == Folder || (Path.startsWith(Folder) && Path.at(Folder.size()) == QLatin1Char('/'));
}

// Replaces each backslash + Marker + Digits digits in Base by the byte it stands for: mountinfo writes
// blank, tab, newline and backslash as \ooo, udev names its /dev/disk links with \xNN.
QByteArray Unescape(const QByteArray& In, const QByteArray& Marker, int Base, int Digits) {
  QByteArray Out;
  Out.reserve(In.size());
  for (qsizetype I = 0; I < In.size(); ++I) {
    const QByteArray Code = In.mid(I + 1 + Marker.size(), Digits);
    bool Ok = In[I] == '\\' && In.mid(I + 1, Marker.size()) == Marker && Code.size() == Digits &&
              std::all_of(Code.begin(), Code.end(), [](char C) { return std::isxdigit(uchar(C)); });
    const int Value = Ok ? Code.toInt(&Ok, Base) : 0;
    if (Ok && Value < 256) {
      Out += char(Value);
      I += Marker.size() + Digits;
    } else {
      Out += In[I];
    }
  }
  return Out;
}

QString DecodeMountField(const QByteArray& Field) { return DecodeFileName(Unescape(Field, QByteArray(), 8, 3)); }

bool IsFixedLocal(const QString& FsType, const QString& MountPoint) {
  static const QSet<QString> NotFixed = {QStringLiteral("nfs"),   QStringLiteral("nfs4"),  QStringLiteral("cifs"),
                                         QStringLiteral("smb3"),  QStringLiteral("smbfs"), QStringLiteral("ncpfs"),
                                         QStringLiteral("afs"),   QStringLiteral("ceph"),  QStringLiteral("glusterfs"),
                                         QStringLiteral("davfs"), QStringLiteral("9p"),    QStringLiteral("iso9660"),
                                         QStringLiteral("udf")};
  return !NotFixed.contains(FsType) && !FsType.startsWith(QLatin1String("fuse")) &&
         !IsInFolder(MountPoint, QStringLiteral("/media")) && !IsInFolder(MountPoint, QStringLiteral("/run/media"));
}

// Every mount of the table; a mount point mounted over again keeps only its newest mount, at that
// mount's place. Linear in the table's size: containers and automounters make tables of many
// thousand lines.
QList<TMountInfo> ParseMountTable(const QByteArray& Text) {
  QList<TMountInfo> Mounts;
  QHash<QString, qsizetype> Newest; // mount point -> index in Mounts
  std::vector<bool> Superseded;
  for (const QByteArray& Line : Text.split('\n')) {
    // ID parent major:minor root mount-point options [optional fields...] - type source super-options
    const QList<QByteArray> Fields = Line.simplified().split(' ');
    const qsizetype Dash = Fields.indexOf("-");
    if (Dash < 6 || Dash + 2 >= Fields.size())
      continue;
    TMountInfo M;
    M.MountPoint = DecodeMountField(Fields[4]);
    M.FsType = DecodeMountField(Fields[Dash + 1]);
    M.Device = DecodeMountField(Fields[Dash + 2]);
    M.Local = IsFixedLocal(M.FsType, M.MountPoint);
    if (const auto Old = Newest.find(M.MountPoint); Old != Newest.end()) {
      Superseded[size_t(*Old)] = true;
      *Old = Mounts.size();
    } else {
      Newest.insert(M.MountPoint, Mounts.size());
    }
    Mounts.append(std::move(M));
    Superseded.push_back(false);
  }
  QList<TMountInfo> Current;
  Current.reserve(Newest.size());
  for (qsizetype I = 0; I < Mounts.size(); ++I)
    if (!Superseded[size_t(I)])
      Current.append(std::move(Mounts[I]));
  return Current;
}

bool IsPseudoMount(const TMountInfo& M) {
  static const QSet<QString> PseudoTypes = {
      QStringLiteral("proc"),        QStringLiteral("sysfs"),       QStringLiteral("cgroup"),
      QStringLiteral("cgroup2"),     QStringLiteral("devpts"),      QStringLiteral("devtmpfs"),
      QStringLiteral("mqueue"),      QStringLiteral("debugfs"),     QStringLiteral("tracefs"),
      QStringLiteral("securityfs"),  QStringLiteral("pstore"),      QStringLiteral("bpf"),
      QStringLiteral("autofs"),      QStringLiteral("configfs"),    QStringLiteral("fusectl"),
      QStringLiteral("hugetlbfs"),   QStringLiteral("binfmt_misc"), QStringLiteral("nsfs"),
      QStringLiteral("efivarfs"),    QStringLiteral("rpc_pipefs"),  QStringLiteral("selinuxfs"),
      QStringLiteral("fuse.portal"), QStringLiteral("fuse.lxcfs")};
  const QString& P = M.MountPoint;
  if (PseudoTypes.contains(M.FsType) || IsInFolder(P, QStringLiteral("/proc")) || IsInFolder(P, QStringLiteral("/sys")))
    return true;
  if (M.FsType == QLatin1String("tmpfs"))
    return IsInFolder(P, QStringLiteral("/run")) || IsInFolder(P, QStringLiteral("/dev"));
  if (M.FsType == QLatin1String("overlay"))
    return P != QLatin1String("/");
  if (M.FsType == QLatin1String("squashfs"))
    return IsInFolder(P, QStringLiteral("/snap"));
  return false;
}

QList<TMountInfo> WithoutPseudoMounts(QList<TMountInfo> Mounts) {
  Mounts.removeIf(IsPseudoMount);
  return Mounts;
}

// This process's mount table, parsed. An open mountinfo file polls POLLPRI | POLLERR once the table
// changed, so the table is read again only then: the panels and the folder watchers ask on every
// change of folder, from several threads.
class TMountTable {
public:
  struct TSnapshot {
    QList<TMountInfo> All;    // pseudo file systems included
    QList<TMountInfo> Drives; // ParseMountInfo's choice
    QSet<QString> Points;     // the mount points of All
  };

  static TSnapshot Current() {
    static TMountTable Table;
    const QMutexLocker Lock(&Table.FLock);
    Table.Refresh();
    return Table.FSnapshot;
  }

private:
  TMountTable() = default;
  ~TMountTable() {
    if (FFd >= 0)
      ::close(FFd);
  }

  void Refresh() {
    if (FFd < 0) {
      FFd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
      FRead = false;
    }
    // The poll also clears the mark: a change while the table is read below shows at the next poll.
    pollfd Mark{FFd, POLLPRI, 0};
    const bool Changed = FFd >= 0 && ::poll(&Mark, 1, 0) > 0 && (Mark.revents & (POLLPRI | POLLERR)) != 0;
    if (FRead && !Changed)
      return;
    QByteArray Text;
    FRead = FFd >= 0 && ReadFromStart(Text);
    if (!FRead && FFd >= 0) {
      ::close(FFd);
      FFd = -1;
    }
    FSnapshot.All = ParseMountTable(Text);
    FSnapshot.Drives = WithoutPseudoMounts(FSnapshot.All);
    FSnapshot.Points.clear();
    for (const TMountInfo& M : std::as_const(FSnapshot.All))
      FSnapshot.Points.insert(M.MountPoint);
  }

  // A proc file reports size 0, so it is read until its end; pread leaves the shared offset alone.
  bool ReadFromStart(QByteArray& Text) const {
    char Buffer[65536];
    for (;;) {
      const ssize_t N = ::pread(FFd, Buffer, sizeof Buffer, off_t(Text.size()));
      if (N < 0 && errno == EINTR)
        continue;
      if (N <= 0)
        return N == 0;
      Text.append(Buffer, N);
    }
  }

  QMutex FLock;
  int FFd = -1;
  bool FRead = false;
  TSnapshot FSnapshot;
};

// Canonical device path -> volume label.
QHash<QString, QString> VolumeLabels() {
  QHash<QString, QString> Labels;
  const QString Folder = QStringLiteral("/dev/disk/by-label");
  WalkFolder(Folder, [&](int, const char* Name, unsigned char) {
    const QString Device = RealPath(JoinPath(Folder, DecodeFileName(Name)));
    if (!Device.isEmpty())
      Labels.insert(Device, QString::fromUtf8(Unescape(QByteArray(Name), "x", 16, 2)));
  });
  return Labels;
}

} // namespace

QList<TMountInfo> ParseMountInfo(const QByteArray& Text) { return WithoutPseudoMounts(ParseMountTable(Text)); }

QList<TMountInfo> MountedFileSystems() {
  QList<TMountInfo> Mounts = TMountTable::Current().Drives;
  // Containers bind-mount single files (/etc/hosts ...): a drive is a folder.
  Mounts.removeIf([](const TMountInfo& M) { return !IsFolder(M.MountPoint); });
  const QHash<QString, QString> Labels = VolumeLabels();
  for (TMountInfo& M : Mounts) {
    if (M.Device.startsWith(QLatin1String("/dev/")))
      M.Label = Labels.value(RealPath(M.Device));
    FileSystemSpace(M.MountPoint, M.Free, M.Total);
  }
  return Mounts;
}

QString MountPointOf(const QString& Path, const QList<TMountInfo>& Mounts) {
  if (!Path.startsWith(QLatin1Char('/')))
    return {};
  const QString Clean = CleanPath(Path);
  QString Best;
  for (const TMountInfo& M : Mounts)
    if (M.MountPoint.size() > Best.size() && IsInFolder(Clean, M.MountPoint))
      Best = M.MountPoint;
  return Best;
}

QString MountPointOf(const QString& Path) { return MountPointOf(Path, TMountTable::Current().Drives); }

bool IsLocalFileSystem(const QString& Path) {
  const QList<TMountInfo> Mounts = TMountTable::Current().All;
  const QString Point = MountPointOf(Path, Mounts);
  const auto Holder =
      std::find_if(Mounts.cbegin(), Mounts.cend(), [&](const TMountInfo& M) { return M.MountPoint == Point; });
  return Holder != Mounts.cend() && Holder->Local;
}

bool IsMountRootAt(int DirFd, const char* Name) {
  struct statx St {};
  if (::statx(DirFd, Name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &St) != 0)
    return false;
  if (St.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
    return (St.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  return IsListedMountRootAt(DirFd, Name);
}

bool IsListedMountRootAt(int DirFd, const char* Name) {
  struct stat Holder {}, Entry{};
  if (::fstat(DirFd, &Holder) != 0 || ::fstatat(DirFd, Name, &Entry, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0)
    return false;
  // Another device is a mount, or a btrfs subvolume, which is left alone as well to be safe.
  if (Entry.st_dev != Holder.st_dev)
    return true;
  // A bind mount keeps the device: only the table knows it, by the path the kernel has for the folder.
  char Link[PATH_MAX];
  const ssize_t N = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(DirFd)).constData(), Link, sizeof Link);
  if (N <= 0 || size_t(N) == sizeof Link)
    return false;
  const QString Path = JoinPath(DecodeFileName(QByteArrayView(Link, N)), DecodeFileName(Name));
  return TMountTable::Current().Points.contains(Path);
}

bool IsMountRoot(const QString& Path) {
  const QString Holder = ParentFolder(Path);
  if (Holder.isEmpty())
    return NormalizeFolder(Path) == QLatin1String("/");
  const TFd HolderFd(::open(EncodeFileName(Holder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  return HolderFd.Get() >= 0 && IsMountRootAt(HolderFd.Get(), EncodeFileName(LastComponent(Path)).constData());
}

bool FileSystemSpace(const QString& Path, qint64& Free, qint64& Total) {
  struct statvfs Vfs {};
  if (::statvfs(EncodeFileName(Path).constData(), &Vfs) != 0)
    return false;
  Total = qint64(Vfs.f_blocks) * qint64(Vfs.f_frsize);
  Free = qint64(Vfs.f_bavail) * qint64(Vfs.f_frsize);
  return true;
}
