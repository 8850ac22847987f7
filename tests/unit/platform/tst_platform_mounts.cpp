// The mounted file systems: the mount table parsed and followed as it changes, the mount that holds a
// path, and the roots of mounts, by the kernel's attribute and by the table.
#include "uPlatformMounts.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

// Each slot with a _data partner runs once per row that the partner adds, and the row name shows
// which case failed. Two of the tests feed ParseMountInfo and MountPointOf fixed input, so they
// give the same result on every machine. The others ask the running kernel, and the two that mount
// something themselves skip when they may not. mountRoots puts one question to three functions and
// expects a single answer.
class TPlatformMountsTest : public QObject {
  Q_OBJECT

private slots:
  void parseMountInfo_data();
  void parseMountInfo();
  void mountPointOf_data();
  void mountPointOf();
  void mountedFileSystems();
  void mountTableFollowsChanges();
  void mountRoots_data();
  void mountRoots();
};

void TPlatformMountsTest::parseMountInfo_data() {
  QTest::addColumn<QByteArray>("Text");
  QTest::addColumn<QStringList>("Expected"); // mount point|type|device|local, in mount order

  // The literal's doubled backslashes leave octal escapes in the text, so \040 must come back as a
  // blank, \134 as a backslash and \011 as a tab. The tmpfs on /tmp is kept while those on /run,
  // /run/user/1000 and /dev/shm are dropped. /data is mounted twice and only the later xfs is
  // expected. The fields before the lone dash vary from none to two (shared:14 master:3), so the
  // type cannot be read from a fixed column.
  QTest::newRow("desktop") << QByteArray("22 28 0:21 / /proc rw,nosuid,relatime shared:12 - proc proc rw\n"
                                         "23 28 0:22 / /sys rw,nosuid shared:2 - sysfs sysfs rw\n"
                                         "24 28 0:6 / /dev rw,nosuid shared:8 - devtmpfs udev rw,size=8k\n"
                                         "25 24 0:24 / /dev/shm rw shared:9 - tmpfs tmpfs rw\n"
                                         "26 24 0:25 / /dev/pts rw shared:10 - devpts devpts rw\n"
                                         "27 28 0:26 / /run rw shared:5 - tmpfs tmpfs rw\n"
                                         "28 1 254:1 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
                                         "29 23 0:27 / /sys/fs/cgroup rw shared:4 - cgroup2 cgroup2 rw\n"
                                         "30 23 0:28 / /sys/fs/fuse/connections rw - fusectl fusectl rw\n"
                                         "31 28 0:29 / /tmp rw shared:13 - tmpfs tmpfs rw\n"
                                         "32 28 254:3 / /home rw,relatime shared:14 master:3 - ext4 /dev/nvme0n1p3 rw\n"
                                         "33 32 0:40 / /home/ann/remote rw shared:15 - fuse.sshfs ann@host:/srv rw\n"
                                         "34 28 0:41 / /mnt/nas rw - nfs4 nas:/export rw\n"
                                         "35 28 7:1 / /snap/core22/1033 ro shared:16 - squashfs /dev/loop1 ro\n"
                                         "36 28 0:50 / /var/lib/docker/overlay2/abc/merged rw - overlay overlay rw\n"
                                         "37 27 0:60 / /run/user/1000 rw shared:17 - tmpfs tmpfs rw\n"
                                         "38 37 0:61 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
                                         "39 37 0:62 / /run/user/1000/doc rw - fuse.portal portal rw\n"
                                         "40 27 8:17 / /run/media/ann/My\\040Stick rw - vfat /dev/sdb1 rw\n"
                                         "41 28 8:33 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
                                         "42 28 8:2 / /data rw - ext4 /dev/sda2 rw\n"
                                         "43 28 8:3 / /data rw - xfs /dev/sda3 rw\n"
                                         "44 28 8:4 / /mnt/back\\134slash\\011tab rw - btrfs /dev/sda4 rw\n"
                                         "45 22 0:70 / /proc/sys/fs/binfmt_misc rw - binfmt_misc binfmt_misc rw\n"
                                         "46 28 0:71 / /mnt/win rw - fuseblk /dev/sda5 rw\n"
                                         "47 28 0:72 / /mnt/share rw - cifs //srv/share rw\n"
                                         "garbage line\n"
                                         "\n")
                           << QStringList{"/|ext4|/dev/nvme0n1p2|1",
                                          "/tmp|tmpfs|tmpfs|1",
                                          "/home|ext4|/dev/nvme0n1p3|1",
                                          "/home/ann/remote|fuse.sshfs|ann@host:/srv|0",
                                          "/mnt/nas|nfs4|nas:/export|0",
                                          "/run/user/1000/gvfs|fuse.gvfsd-fuse|gvfsd-fuse|0",
                                          "/run/media/ann/My Stick|vfat|/dev/sdb1|0",
                                          "/media/cdrom|iso9660|/dev/sr0|0",
                                          "/data|xfs|/dev/sda3|1",
                                          "/mnt/back\\slash\ttab|btrfs|/dev/sda4|1",
                                          "/mnt/win|fuseblk|/dev/sda5|0",
                                          "/mnt/share|cifs|//srv/share|0"};

  // An overlay is kept here because it is the root, while the desktop row drops the one below
  // /var/lib/docker. A single file such as /etc/hosts may be a mount point too. For /work the text
  // also names the folder within the source file system, /home/ann/project, which must not be
  // taken for the mount point.
  QTest::newRow("container")
      << QByteArray("500 400 0:90 / / rw,relatime - overlay overlay rw,lowerdir=/a,upperdir=/b\n"
                    "501 500 0:91 / /proc rw - proc proc rw\n"
                    "502 500 0:92 / /dev rw - tmpfs tmpfs rw,mode=755\n"
                    "503 500 254:1 /var/lib/docker/containers/x/hosts /etc/hosts rw - ext4 /dev/vda1 rw\n"
                    "504 500 254:1 /home/ann/project /work rw - ext4 /dev/vda1 rw\n")
      << QStringList{"/|overlay|overlay|1", "/etc/hosts|ext4|/dev/vda1|1", "/work|ext4|/dev/vda1|1"};

  // Containers and automounters make big tables: each mount point once, the newest mount at its place.
  QByteArray Big;
  // Filled by the last loop alone, in the order of its lines, since the newest mount of a point
  // decides both its entry and its place.
  QStringList BigExpected;
  // Appends one line without optional fields. The device numbers are the same in each line, so
  // only the point, type and source tell the mounts apart.
  const auto Line = [&Big](int Id, const QByteArray& Point, const QByteArray& Type, const QByteArray& Source) {
    Big += QByteArray::number(Id) + " 1 8:1 / " + Point + " rw - " + Type + ' ' + Source + " rw\n";
  };
  // Each of these is covered again by the last loop, so /dev/old may not turn up in the result.
  for (int I = 0; I < 10000; ++I)
    Line(I, "/m/" + QByteArray::number(I), "ext4", "/dev/old");
  // The proc mounts add nothing to the expected list; they only put lines to be dropped between
  // the old and the new mounts.
  for (int I = 0; I < 10000; ++I)
    Line(10000 + I, "/proc/p" + QByteArray::number(I), "proc", "proc");
  // Counts down so that place matters: the result must begin with /m/9999 and end with /m/0. A
  // parser that replaced the old entry where it stood would begin with /m/0. The ids still rise,
  // from 20001 to 30000.
  for (int I = 9999; I >= 0; --I) {
    Line(30000 - I, "/m/" + QByteArray::number(I), "xfs", "/dev/new" + QByteArray::number(I));
    // One arg call fills both %1, so 42 gives /m/42|xfs|/dev/new42|1.
    BigExpected << QStringLiteral("/m/%1|xfs|/dev/new%1|1").arg(I);
  }
  QTest::newRow("30,000 lines") << Big << BigExpected;
}

void TPlatformMountsTest::parseMountInfo() {
  QFETCH(QByteArray, Text);
  QFETCH(QStringList, Expected);
  QStringList Actual;
  for (const TMountInfo& M : ParseMountInfo(Text)) {
    Actual.append(QStringList{M.MountPoint, M.FsType, M.Device, M.Local ? "1" : "0"}.join(QLatin1Char('|')));
    // The text holds no label, so parsing alone must leave the field empty.
    QVERIFY(M.Label.isEmpty());
  }
  // Compares whole lists, so a missing, surplus or misplaced mount fails as well as a wrong field.
  QCOMPARE(Actual, Expected);
}

void TPlatformMountsTest::mountPointOf_data() {
  QTest::addColumn<QString>("Path");
  QTest::addColumn<QString>("MountPoint");
  QTest::newRow("root") << "/"
                        << "/";
  QTest::newRow("plain folder") << "/etc/ssh"
                                << "/";
  QTest::newRow("the mount point itself") << "/home"
                                          << "/home";
  QTest::newRow("trailing slash") << "/home/"
                                  << "/home";
  // The text starts with /home, but the next character is a w and not a slash, so the path belongs
  // to the root.
  QTest::newRow("prefix but not a component") << "/homework"
                                              << "/";
  QTest::newRow("below a mount") << "/home/ann/notes.txt"
                                 << "/home";
  QTest::newRow("nested mount wins") << "/home/ann/remote/x"
                                     << "/home/ann/remote";
  // The same trap one level down: /home/ann/remotes is no part of /home/ann/remote, and the answer
  // falls back to /home, not to the root.
  QTest::newRow("sibling of nested mount") << "/home/ann/remotes"
                                           << "/home";
  QTest::newRow("blank in mount point") << "/mnt/my disk/a"
                                        << "/mnt/my disk";
  // The text begins with /home/, so the dot-dot has to be resolved before the path is compared
  // with the mount points.
  QTest::newRow("dot-dot leaves the mount") << "/home/../etc"
                                            << "/";
  QTest::newRow("relative path") << "home/ann"
                                 << "";
  QTest::newRow("empty path") << ""
                              << "";
}

void TPlatformMountsTest::mountPointOf() {
  QFETCH(QString, Path);
  QFETCH(QString, MountPoint);
  QList<TMountInfo> Mounts;
  // The order defeats any search that goes by position. For /home/ann/notes.txt the first match is
  // the root, for /home/ann/remote/x the last match is /home, and both are wrong: the longest
  // match has to win.
  for (const char* Point : {"/home/ann/remote", "/", "/home", "/mnt/my disk"}) {
    TMountInfo M;
    M.MountPoint = QString::fromUtf8(Point);
    Mounts.append(M);
  }
  QCOMPARE(MountPointOf(Path, Mounts), MountPoint);
  // Without mounts nothing holds a path, not even the root.
  QCOMPARE(MountPointOf(Path, {}), QString());
}

// The live table: the root is there with sizes, nothing pseudo slips in, every drive is a folder.
void TPlatformMountsTest::mountedFileSystems() {
  const QList<TMountInfo> Mounts = MountedFileSystems();
  const auto Root =
      std::find_if(Mounts.cbegin(), Mounts.cend(), [](const TMountInfo& M) { return M.MountPoint == "/"; });
  // QVERIFY leaves the test on failure, so the lines below never dereference the end iterator.
  QVERIFY(Root != Mounts.cend());
  QVERIFY(Root->Total > 0);
  QVERIFY(Root->Free >= 0 && Root->Free <= Root->Total);
  for (const TMountInfo& M : Mounts) {
    // tmpfs is not in this list, since a tmpfs such as the one on /tmp may rightly be shown.
    QVERIFY2(!QStringList({"proc", "sysfs", "devpts", "cgroup", "cgroup2", "mqueue"}).contains(M.FsType),
             qPrintable(M.MountPoint));
    // ParseMountInfo keeps files such as /etc/hosts, so they have to be sorted out on the way from
    // the parsed table to this list.
    QVERIFY2(QFileInfo(M.MountPoint).isDir(), qPrintable(M.MountPoint));
  }
  QVERIFY(!MountPointOf(QDir::tempPath()).isEmpty());
  QCOMPARE(MountPointOf(QStringLiteral("/")), QStringLiteral("/"));
  QVERIFY(IsLocalFileSystem(QStringLiteral("/")));
  // A relative path has no mount that holds it, and the answer then is not local.
  QVERIFY(!IsLocalFileSystem(QStringLiteral("relative/path")));
}

// The live table is kept, yet a mount and an unmount show at once: the kernel signals each change.
void TPlatformMountsTest::mountTableFollowsChanges() {
  // Declared before the scratch mount, so it is destroyed after it.
  QTemporaryDir Dir;
  // If the temporary folder were reached through a link, the plain path would differ from the one
  // in the table and the comparison with Point would fail.
  const QString Point = QFileInfo(Dir.path()).canonicalFilePath() + QStringLiteral("/m"); // as the table has it
  // Nothing here creates x, so the lookup must also answer for a path that does not exist.
  const QString Inside = Point + QStringLiteral("/x");
  const QString Holder = MountPointOf(Inside); // the table is read here
  // The holder must differ from Point, or the change below could not be seen.
  QVERIFY(!Holder.isEmpty() && Holder != Point);
  TScratchMount Mount(Point);
  if (!Mount.Mounted())
    QSKIP("mounting needs root");
  // The same question as before the mount, with no call in between that asks for a fresh read.
  QCOMPARE(MountPointOf(Inside), Point);
  QVERIFY(IsLocalFileSystem(Inside));
  Mount.Unmount();
  // After the unmount the answer must fall back to the mount that held the path at first.
  QCOMPARE(MountPointOf(Inside), Holder);
  QVERIFY(IsLocalFileSystem(Inside));
}

void TPlatformMountsTest::mountRoots_data() {
  QTest::addColumn<QString>("Entry");
  QTest::addColumn<bool>("Root");
  // Source and target have the same device number, so comparing a folder's device with its
  // parent's would miss this mount.
  QTest::newRow("a bind mount of a folder of the same file system") << "bind" << true;
  QTest::newRow("a tmpfs") << "tmpfs" << true;
  QTest::newRow("a plain folder") << "plain" << false;
  // Its parent lies on the same mount, so being inside a mounted tree does not make it a root.
  QTest::newRow("a folder on a bind mount") << "bind/inside" << false;
  // The link itself is asked about; following it would lead to bind and wrongly give true.
  QTest::newRow("a link to a mount point") << "link" << false;
}

// Whether the kernel tells by the statx attribute or only the mount table and the device do, a mount
// root is one and nothing else is.
void TPlatformMountsTest::mountRoots() {
  QFETCH(QString, Entry);
  QFETCH(bool, Root);
  QTemporaryDir Dir;
  // outside is the source of the bind mount, so its folder inside shows up as bind/inside.
  QVERIFY(QDir().mkpath(Dir.filePath("outside/inside")) && QDir().mkpath(Dir.filePath("plain")));
  const TScratchMount Bind = TScratchMount::BindOf(Dir.filePath("outside"), Dir.filePath("bind"));
  const TScratchMount Tmpfs(Dir.filePath("tmpfs"));
  // Both mounts are needed even for the plain folder, as every row runs on the same layout.
  if (!Bind.Mounted() || !Tmpfs.Mounted())
    QSKIP("mounting needs root");
  // The target is relative and resolves against the folder the link lies in.
  QVERIFY(::symlink("bind", EncodeFileName(Dir.filePath("link")).constData()) == 0);
  const QString Path = Dir.filePath(Entry);
  QCOMPARE(IsMountRoot(Path), Root);
  // Opens the parent, since the two functions below take a folder and a name in it: for
  // bind/inside that is the folder bind and the name inside. O_PATH is enough to name a place
  // without reading it.
  const int Holder = ::open(EncodeFileName(ParentFolder(Path)).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  QVERIFY(Holder >= 0);
  const QByteArray Name = EncodeFileName(LastComponent(Path));
  // Both answers are stored first, so that a failing comparison cannot return before the
  // descriptor is closed.
  const bool ByAttribute = IsMountRootAt(Holder, Name.constData());
  const bool ByTable = IsListedMountRootAt(Holder, Name.constData());
  ::close(Holder);
  QCOMPARE(ByAttribute, Root);
  QCOMPARE(ByTable, Root);
}

// Needs no display. The moc file is included after it because a class with Q_OBJECT is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TPlatformMountsTest)
#include "tst_platform_mounts.moc"
