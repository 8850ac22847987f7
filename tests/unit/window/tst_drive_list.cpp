// The drive list built from mounts, and which drive holds a path.
#include "uDrives.h"
#include "uFileOps.h"
#include "uLang.h"
#include "uPlatformFolders.h"
#include "uPlatformMounts.h"
#include "uTestSupport.h"

#include <QDir>
#include <QTest>

#include <memory>

namespace {

// Total comes before Free, and both are qint64, so swapped arguments would still compile. A pair
// of -1 stands for a file system whose sizes could not be read.
TMountInfo Mount(const QString& Point, const QString& Device, const QString& Type, const QString& Label, qint64 Total,
                 qint64 Free) {
  TMountInfo M;
  M.MountPoint = Point;
  M.Device = Device;
  M.FsType = Type;
  M.Label = Label;
  M.Total = Total;
  M.Free = Free;
  return M;
}

} // namespace

// FHome is made once before the first case and lives as long as the test object, so the cases
// share one test home.
class TDriveListTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TTestHome> FHome;

private slots:
  void initTestCase() {
    FHome = std::make_unique<TTestHome>();
    // The expected texts below, such as "not ready", are the English ones.
    SetLanguage(QStringLiteral("en"));
  }

  void drivesOfMounts() {
    // The cast comes before the multiplication: 8 * G is 2^33, which would overflow a 32-bit int.
    const qint64 G = qint64(1) << 30;
    // The mounts are given out of order on purpose; the list must come back sorted by path: /,
    // /home, /media/ann/USB STICK, /mnt/nas.
    const QList<TDriveInfo> Drives = DrivesOf({
        Mount("/media/ann/USB STICK", "/dev/sdb1", "vfat", "USB STICK", 8 * G, 3 * G),
        Mount("/", "/dev/sda2", "ext4", "", 100 * G, 40 * G),
        Mount("/mnt/nas", "nas:/share", "nfs4", "", -1, -1),
        Mount("/home", "/dev/sda3", "ext4", "HOME", 200 * G, 0),
    });
    // A failing QCOMPARE leaves the function, so the indexes up to 3 below are never read from a
    // shorter list.
    QCOMPARE(Drives.size(), 4);
    const auto FreeOf = [](qint64 Free, qint64 Total) {
      return QStringLiteral("%1 free of %2").arg(FormatSize(Free), FormatSize(Total));
    };

    QCOMPARE(Drives[0].Path, QStringLiteral("/"));
    QCOMPARE(Drives[0].Caption, QStringLiteral("/"));
    // Without a label, the device takes the first place in the detail.
    QCOMPARE(Drives[0].Detail, QStringLiteral("/dev/sda2 · ext4 · ") + FreeOf(40 * G, 100 * G));
    QVERIFY(Drives[0].Ready);

    // The caption comes from the mount point ("home"), while the label HOME goes into the detail
    // in place of the device. No free space at all is still a known value and is shown as such.
    QCOMPARE(Drives[1].Caption, QStringLiteral("home"));
    QCOMPARE(Drives[1].Detail, QStringLiteral("HOME · ext4 · ") + FreeOf(0, 200 * G));

    QCOMPARE(Drives[2].Path, QStringLiteral("/media/ann/USB STICK"));
    QCOMPARE(Drives[2].Caption, QStringLiteral("USB STICK"));
    QVERIFY(Drives[2].Detail.startsWith(QStringLiteral("USB STICK · vfat · ")));

    // A file system that could not be asked is listed, but not ready.
    QCOMPARE(Drives[3].Caption, QStringLiteral("nas"));
    QVERIFY(!Drives[3].Ready);
    QCOMPARE(Drives[3].Detail, QStringLiteral("not ready"));
    QCOMPARE(DriveNotReadyMessage(Drives[3]), QStringLiteral("The drive \u201Cnas\u201D is not ready."));
  }

  void caption_data() {
    QTest::addColumn<QString>("MountPoint");
    QTest::addColumn<QString>("Caption");
    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("one level") << "/boot"
                               << "boot";
    QTest::newRow("deep") << "/run/media/ann/Backup"
                          << "Backup";
    QTest::newRow("trailing delimiter") << "/mnt/data/"
                                        << "data";
  }
  void caption() {
    QFETCH(QString, MountPoint);
    QFETCH(QString, Caption);
    QCOMPARE(DriveCaption(MountPoint), Caption);
  }

  // This reads the mounts of the machine it runs on, so it checks only what holds on any of them.
  void realDrives() {
    const QList<TDriveInfo> Drives = ListDrives();
    QStringList Paths;
    for (const TDriveInfo& D : Drives)
      Paths << D.Path;
    QVERIFY2(Paths.contains(QStringLiteral("/")), qPrintable(Paths.join(QLatin1Char(' '))));
    for (const char* Pseudo : {"/proc", "/sys", "/dev/pts"})
      QVERIFY(!Paths.contains(QLatin1String(Pseudo)));
    QStringList Sorted = Paths;
    Sorted.sort();
    QCOMPARE(Paths, Sorted);
  }

  void driveOfPath_data() {
    QTest::addColumn<QString>("Path");
    QTest::addColumn<QString>("Drive");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("relative") << "some/folder"
                              << "";
    QTest::newRow("root") << "/"
                          << "/";
    // The path need not exist.
    QTest::newRow("missing folder below root") << "/no-such-top-folder/x"
                                               << "/";
    // /proc is not a listed drive, so its paths fall to the drive above it.
    QTest::newRow("pseudo file system") << "/proc/self"
                                        << "/";
  }
  void driveOfPath() {
    QFETCH(QString, Path);
    QFETCH(QString, Drive);
    QCOMPARE(DriveOfPath(Path), Drive);
  }

  // Every listed drive holds itself and what lies below it, but not a sibling that shares its name's start.
  void driveOfPathMatchesTheList() {
    for (const TDriveInfo& D : ListDrives()) {
      QCOMPARE(DriveOfPath(D.Path), D.Path);
      // The root already ends in its delimiter; appending to it would give "//x/y".
      const QString Below = D.Path == QLatin1String("/") ? QStringLiteral("/x/y") : D.Path + QStringLiteral("/x/y");
      QCOMPARE(DriveOfPath(Below), D.Path);
      QCOMPARE(DriveOfPath(D.Path + QLatin1Char('/')), D.Path);
      // With /home this asks for "/homex", which a plain prefix comparison would wrongly accept.
      // The root is left out because "/x" does lie below it.
      if (D.Path != QLatin1String("/"))
        QVERIFY(DriveOfPath(D.Path + QStringLiteral("x")) != D.Path);
    }
    QVERIFY(!DriveOfPath(HomeDir()).isEmpty());
  }
};

QTEST_GUILESS_MAIN(TDriveListTest)
#include "tst_drive_list.moc"
