/*
 * Turns mount table entries into drive rows sorted by path, each with a caption cut from its mount
 * point and a detail line. A negative Total means not ready, and both the detail text and the
 * Ready flag follow from it.
 */
#include "uDrives.h"

#include "uFileOps.h"
#include "uLang.h"
#include "uPlatformMounts.h"
#include "uPlatformNames.h"

#include <algorithm>

namespace {

QString DriveDetail(const TMountInfo& M) {
  if (M.Total < 0)
    return Translate(QStringLiteral("Drive.NotReadyDetail"));
  // A negative Free is shown as zero.
  QStringList Parts{M.Label.isEmpty() ? DisplayFileName(M.Device) : M.Label, M.FsType,
                    TranslateFmt(QStringLiteral("Drive.FreeOfTotal"),
                                 {FormatSize(std::max<qint64>(M.Free, 0)), FormatSize(M.Total)})};
  // An empty part would leave a stray separator in the joined line.
  Parts.removeAll(QString());
  return Parts.join(QStringLiteral(" · "));
}

} // namespace

QList<TDriveInfo> DrivesOf(const QList<TMountInfo>& Mounts) {
  QList<TDriveInfo> Drives;
  for (const TMountInfo& M : Mounts)
    Drives.append({M.MountPoint, DisplayFileName(DriveCaption(M.MountPoint)), DriveDetail(M), M.Total >= 0});
  std::sort(Drives.begin(), Drives.end(), [](const TDriveInfo& A, const TDriveInfo& B) { return A.Path < B.Path; });
  return Drives;
}

QList<TDriveInfo> ListDrives() { return DrivesOf(MountedFileSystems()); }

QString DriveCaption(const QString& MountPoint) {
  QString Point = MountPoint;
  // The size test keeps the root's own slash; "/media/usb/" loses its last one and yields "usb".
  while (Point.size() > 1 && Point.endsWith(QLatin1Char('/')))
    Point.chop(1);
  // Without any slash lastIndexOf gives -1, so the whole text is returned.
  return Point == QLatin1String("/") ? Point : Point.mid(Point.lastIndexOf(QLatin1Char('/')) + 1);
}

QString DriveOfPath(const QString& Path) { return MountPointOf(Path); }

QString DriveNotReadyMessage(const TDriveInfo& Drive) {
  return TranslateFmt(QStringLiteral("Drive.NotReady"), {QuotedName(Drive.Caption)});
}
