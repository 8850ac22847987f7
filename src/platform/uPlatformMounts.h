#pragma once
// The mounted file systems: the drive list, the mount that holds a path and whether it is a fixed
// local disk, the roots of mounts that a delete must not go into, and a file system's free room.

#include <QByteArray>
#include <QList>
#include <QString>

struct TMountInfo {
  QString MountPoint;
  QString Device;
  QString FsType;
  QString Label;
  qint64 Total = -1; // bytes; -1 when the file system could not be asked
  qint64 Free = -1;  // bytes free to this user; -1 when unknown
  bool Local = true; // a fixed local disk: not a network, removable or optical file system
};

// The mounts of a mountinfo text that a user would call drives, in mount order; pseudo file systems are
// left out and a mount point mounted over again appears once. Label and sizes are not filled in.
QList<TMountInfo> ParseMountInfo(const QByteArray& Text);
// ParseMountInfo of this process's mount table, with labels and sizes. The functions here that use the
// live table read it again only after the kernel signalled a change; any thread may call them.
QList<TMountInfo> MountedFileSystems();

// The longest mount point of Mounts that contains Path (at a component boundary); empty when none does.
QString MountPointOf(const QString& Path, const QList<TMountInfo>& Mounts);
QString MountPointOf(const QString& Path);

// Path lies on a fixed local disk (judged by the mount that holds it, pseudo file systems included).
bool IsLocalFileSystem(const QString& Path);

// The entry Name of the open folder DirFd (a link not followed) is the root of a mount, a bind mount
// of a folder of the same file system included: a delete must not go into it. The statx attribute
// tells; where the kernel lacks it, IsListedMountRootAt.
bool IsMountRootAt(int DirFd, const char* Name);
// The same judged without that attribute: another device than DirFd's, or a mount point of the table.
bool IsListedMountRootAt(int DirFd, const char* Name);
// IsMountRootAt for a path; the root is one.
bool IsMountRoot(const QString& Path);

// The free room (for this user) and the size of the file system that holds Path, in bytes; false when
// it cannot be asked.
bool FileSystemSpace(const QString& Path, qint64& Free, qint64& Total);
