#pragma once
// The drive list: the mounted file systems a user can browse, and the drive that holds a path.

#include <QList>
#include <QString>

struct TMountInfo;

struct TDriveInfo {
  QString Path;    // the mount point
  QString Caption; // "/" or the mount point's last name, as DisplayFileName shows it
  QString Detail;  // label or device, type, free of total; a not-ready text when it cannot be asked
  bool Ready = false;
};

// One drive per mount of Mounts, ordered by mount point. A drive is ready when its size could be read.
QList<TDriveInfo> DrivesOf(const QList<TMountInfo>& Mounts);
// DrivesOf(MountedFileSystems()): pseudo file systems are left out.
QList<TDriveInfo> ListDrives();

// "/" for the root, else the last name of the mount point.
QString DriveCaption(const QString& MountPoint);

// The drive (mount point) holding Path: the longest mount point prefixing it at a component boundary;
// '' for a relative or empty path. Reads the mount table but asks no file system, so it never blocks on
// an unreachable network mount.
QString DriveOfPath(const QString& Path);

// The message for a chosen drive that cannot be opened.
QString DriveNotReadyMessage(const TDriveInfo& Drive);
