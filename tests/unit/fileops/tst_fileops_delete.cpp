// Deleting permanently and to the trash, counting, and the file-name check.
#include "uFileOps.h"
#include "uFileOpsTest.h"
#include "uLang.h"
#include "uPlatformError.h"

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

using namespace FileOpsTest;

// Runs the delete, trash and count calls of TFileOperation, and IsValidFileName, against small
// trees in temporary folders. MakeTree writes a tree from short strings, the operation runs on
// paths below that folder, and TreeOf reads the result back in the same notation for comparison.
// Qt Test pairs a slot with its twin ending in _data: the twin fills a table, and the slot runs
// once per row and fetches the columns by name. No operation is shared between slots, so totals,
// errors and a cancel never carry over.
class TFileOpsDeleteTest : public QObject {
  Q_OBJECT

private slots:
  void deletePermanently_data();
  void deletePermanently();
  void readOnlyEntriesAsUser();
  void mountPointsLeftAlone_data();
  void mountPointsLeftAlone();
  void linkSwappedInWhileDeleting();
  void fileInUse();
  void deleteToTrash();
  void count_data();
  void count();
  void countDeadlineAndCancel();
  void countUnreadableFolderAsUser();
  void isValidFileName_data();
  void isValidFileName();
};

// In a tree entry "a=A" is a file holding A, a trailing slash marks a folder, "->" a link with its
// target and "p|" a FIFO. Expected is the whole tree afterwards, so an entry wrongly left fails a
// row just as one wrongly removed. DoneItems leaves folders out: "d/.h", "d/s/x" and the empty
// "d/s/e/" give 2.
void TFileOpsDeleteTest::deletePermanently_data() {
  QTest::addColumn<QStringList>("Tree");
  QTest::addColumn<QStringList>("Sources");
  QTest::addColumn<QStringList>("Expected");
  QTest::addColumn<QStringList>("Errors");
  QTest::addColumn<int>("DoneItems");

  QTest::newRow("a file") << QStringList{"a=A", "b=B"} << QStringList{"a"} << QStringList{"b=B"} << QStringList{} << 1;
  QTest::newRow("a tree with hidden entries")
      << QStringList{"d/.h=H", "d/s/x=X", "d/s/e/"} << QStringList{"d/"} << QStringList{} << QStringList{} << 2;
  // The links lead to a file, a folder and nothing. out/ lies beside d within the compared tree,
  // so following lf or ld would show up as a loss there.
  QTest::newRow("links go, what they lead to stays")
      << QStringList{"out/f=F", "out/d/x=X", "d/lf->../out/f", "d/ld->../out/d", "d/dead->nowhere"} << QStringList{"d"}
      << QStringList{"out/", "out/d/", "out/d/x=X", "out/f=F"} << QStringList{} << 3;
  // With a trailing slash the path names the folder behind the link, yet the link has to go and
  // out/d has to keep its file.
  QTest::newRow("a link to a folder named with a trailing slash")
      << QStringList{"out/d/x=X", "ld->out/d"} << QStringList{"ld/"} << QStringList{"out/", "out/d/", "out/d/x=X"}
      << QStringList{} << 1;
  QTest::newRow("a FIFO") << QStringList{"p|"} << QStringList{"p"} << QStringList{} << QStringList{} << 1;
  // The missing source gives an error line and is not counted, so the one done item is b.
  QTest::newRow("missing; the next one still goes")
      << QStringList{"b=B"} << QStringList{"gone", "b"} << QStringList{} << QStringList{"gone: Ops.DeleteFailed"} << 1;
}

void TFileOpsDeleteTest::deletePermanently() {
  QFETCH(QStringList, Tree);
  QFETCH(QStringList, Sources);
  QFETCH(QStringList, Expected);
  QFETCH(QStringList, Errors);
  QFETCH(int, DoneItems);
  QTemporaryDir Dir;
  MakeTree(Dir.path(), Tree);
  TFileOperation Op;
  Op.Delete(Under(Dir.path(), Sources), false);
  // Joined into one string, a failed comparison prints both trees whole and not just the first
  // differing entry.
  QCOMPARE(TreeOf(Dir.path()).join(" | "), Expected.join(" | "));
  CompareErrors(RelativeErrors(Op, Dir.path()), Errors);
  QCOMPARE(Op.DoneItems(), DoneItems);
}

// Read-only files and folders go without a question; run as a user, for whom the bits count.
void TFileOpsDeleteTest::readOnlyEntriesAsUser() {
  uid_t Uid;
  gid_t Gid;
  if (!NobodyIds(Uid, Gid))
    QSKIP("no user nobody on this machine");
  QTemporaryDir Dir;
  MakeTree(Dir.path(), {"d/ro=R", "d/rodir/x=X", "d/rodir/sub/y=Y", "keep=K"});
  GiveToNobody(Dir.path());
  for (const char* Path : {"d/ro", "d/rodir/x"})
    QVERIFY(::chmod(Native(Dir.filePath(Path)).constData(), 0444) == 0);
  // Unlinking needs write permission on the folder, not on the file, so x and y cannot go until
  // the bits of rodir and sub are changed.
  for (const char* Path : {"d/rodir/sub", "d/rodir"})
    QVERIFY(::chmod(Native(Dir.filePath(Path)).constData(), 0555) == 0);
  // Root is not held back by permission bits, so the deletion runs in a child that has become
  // nobody. Error lines come before the count in the result, so one comparison covers both; the 3
  // are ro, rodir/x and rodir/sub/y.
  const QStringList Lines = RunInChild(BecomeNobody, [&] {
    TFileOperation Op;
    Op.Delete({Dir.filePath("d")}, false);
    return QStringList(Op.Errors()) << QStringLiteral("done %1").arg(Op.DoneItems());
  });
  QCOMPARE(Lines, QStringList{"done 3"});
  QCOMPARE(TreeOf(Dir.path()), QStringList{"keep=K"});
}

// Kept names what must survive, not the whole tree. With d as the source the row leaves open what
// becomes of d/a and d/z/y; with the mount itself as the source they are listed, since nobody
// asked for them to go.
void TFileOpsDeleteTest::mountPointsLeftAlone_data() {
  QTest::addColumn<QStringList>("Tree");
  QTest::addColumn<QString>("Mount"); // "bind": outside/ bound at MountAt; "tmpfs"
  QTest::addColumn<QString>("MountAt");
  QTest::addColumn<QStringList>("OnMount"); // written once it is mounted
  QTest::addColumn<QString>("Source");
  QTest::addColumn<QString>("Error");
  QTest::addColumn<QStringList>("Kept");

  // A bind mount keeps the device, so only the mount itself tells it apart from a plain folder.
  const QStringList Outside = {"outside/keep=K", "outside/s/deep=D", "d/a=A", "d/z/y=Y"};
  // A bind mount shows the same files at both places, so each file of outside/ is listed twice.
  // Deleting one through d/bind would take away both lines.
  const QStringList OutsideKept = {"outside/keep=K", "outside/s/deep=D", "d/bind/keep=K", "d/bind/s/deep=D"};
  QTest::newRow("a bind mount inside") << Outside << "bind"
                                       << "d/bind" << QStringList{} << "d"
                                       << "d: " + TranslateFmt("Ops.MountPointInsideLeft", {QuotedName("d/bind")}) << OutsideKept;
  QTest::newRow("a bind mount as the source")
      << Outside << "bind"
      << "d/bind" << QStringList{} << "d/bind"
      << "d/bind: Ops.MountPointLeft" << (QStringList(OutsideKept) << "d/a=A" << "d/z/y=Y");
  QTest::newRow("a tmpfs inside") << QStringList{"d/a=A", "d/z=Z"} << "tmpfs"
                                  << "d/mnt" << QStringList{"d/mnt/inside=I"} << "d"
                                  << "d: " + TranslateFmt("Ops.MountPointInsideLeft", {QuotedName("d/mnt")})
                                  << QStringList{"d/mnt/inside=I"};
}

// A mount point in a tree is never entered: one error line, and nothing on the mount is touched.
void TFileOpsDeleteTest::mountPointsLeftAlone() {
  QFETCH(QStringList, Tree);
  QFETCH(QString, Mount);
  QFETCH(QString, MountAt);
  QFETCH(QStringList, OnMount);
  QFETCH(QString, Source);
  QFETCH(QString, Error);
  QFETCH(QStringList, Kept);
  QTemporaryDir Dir;
  MakeTree(Dir.path(), Tree);
  // Declared after Dir, so it is destroyed before Dir removes the folder that holds the mount
  // point.
  const TScratchMount Mounted = MountFor(Dir.path(), Mount, MountAt);
  if (!Mounted.Mounted())
    QSKIP("mounting needs root");
  // Files written at the mount point any earlier would be hidden beneath the mount.
  MakeTree(Dir.path(), OnMount);
  TFileOperation Op;
  Op.Delete({Dir.filePath(Source)}, false);
  CompareErrors(RelativeErrors(Op, Dir.path()), {Error});
  const QStringList After = TreeOf(Dir.path());
  for (const QString& Item : Kept)
    QVERIFY2(After.contains(Item), qPrintable(Item + " is gone; left: " + After.join(" | ")));
}

// Someone who may write in the tree swaps one of its folders for a link to a folder outside, again
// and again, while the tree is deleted: the deletion never goes through the link.
void TFileOpsDeleteTest::linkSwappedInWhileDeleting() {
  QTemporaryDir Dir;
  // The victim's names are those of the swapped folder: a deletion by path would reach them.
  QStringList Victim, Tree = {"tree/sub/deep/g=G", "tree/z=Z"};
  for (int I = 0; I < 24; ++I) {
    Victim << QStringLiteral("victim/f%1=V").arg(I);
    Tree << QStringLiteral("tree/sub/f%1=F").arg(I);
  }
  MakeTree(Dir.path(), Victim);
  const QStringList VictimBefore = TreeOf(Dir.filePath("victim"));
  const QByteArray Sub = Native(Dir.filePath("tree/sub")), Away = Native(Dir.filePath("tree/away")),
                   Target = Native(Dir.filePath("victim"));
  for (int Round = 0; Round < 200; ++Round) {
    MakeTree(Dir.path(), Tree);
    std::atomic<bool> Stop = false;
    std::thread Swapper([&] {
      // Each state lasts a little, so a deletion in progress meets both.
      const auto Pause = [] { std::this_thread::sleep_for(std::chrono::microseconds(20)); };
      while (!Stop) {
        // The rename has to free the name before the link can take it. Once the deletion has
        // removed tree/sub the rename fails, and the loop keeps trying until Stop is set.
        if (::rename(Sub.constData(), Away.constData()) != 0 || ::symlink(Target.constData(), Sub.constData()) != 0)
          continue;
        Pause();
        ::unlink(Sub.constData());
        ::rename(Away.constData(), Sub.constData());
        Pause();
      }
    });
    TFileOperation Op;
    // The errors are not compared, because they depend on where a swap hits the deletion; what
    // counts is that the victim is unchanged.
    Op.Delete({Dir.filePath("tree")}, false);
    Stop = true;
    // Joined before the check: a failing QVERIFY2 returns from the slot, and destroying a thread
    // that is still joinable ends the whole program.
    Swapper.join();
    QVERIFY2(TreeOf(Dir.filePath("victim")) == VictimBefore,
             qPrintable(QStringLiteral("round %1: %2").arg(Round).arg(TreeOf(Dir.filePath("victim")).join(" | "))));
    // A disturbed deletion may leave sub or away behind, which would get in the way of the next
    // round's tree. The call also returns true if tree is already gone.
    QVERIFY(QDir(Dir.filePath("tree")).removeRecursively());
  }
}

// Linux lets an open file be deleted or moved; whoever holds it open keeps reading it.
void TFileOpsDeleteTest::fileInUse() {
  QTemporaryDir Dir;
  MakeTree(Dir.path(), {"held=data", "moved=more"});
  QFile Held(Dir.filePath("held")), Moved(Dir.filePath("moved"));
  // Both files are opened before the operations and read only afterwards, so the bytes must come
  // through handles whose names are gone or changed.
  QVERIFY(Held.open(QIODevice::ReadOnly) && Moved.open(QIODevice::ReadOnly));
  TFileOperation Op;
  Op.Delete({Dir.filePath("held")}, false);
  Op.Move({Dir.filePath("moved")}, Dir.filePath("elsewhere"));
  QVERIFY(Op.Errors().isEmpty());
  QCOMPARE(TreeOf(Dir.path()), QStringList{"elsewhere=more"});
  QCOMPARE(Held.readAll(), QByteArray("data"));
  QCOMPARE(Moved.readAll(), QByteArray("more"));
}

void TFileOpsDeleteTest::deleteToTrash() {
  TTestHome Home;
  const QString DataHome = Home.Path() + QStringLiteral("/.local/share"); // not there yet
  qputenv("XDG_DATA_HOME", DataHome.toUtf8());
  // Below Home, the sources share a file system with DataHome, so they belong in the trash there
  // and not in one of another volume.
  QTemporaryDir Dir(Home.Path() + QStringLiteral("/work-XXXXXX"));
  QTemporaryDir WorkingFolder;
  const QString OldWorkingFolder = QDir::currentPath();
  // An empty folder becomes the working folder, so a trash set up by a relative path would be seen
  // in the last check.
  QDir::setCurrent(WorkingFolder.path());
  MakeTree(Dir.path(), {"f=F", "d/x=X", "keep/y=Y", "ld->keep", "dead->nowhere"});

  TFileOperation Op;
  Op.SetTotalEntries(5);
  Op.Delete(Under(Dir.path(), {"f", "d/", "ld", "dead", "gone"}), true);
  // The process-wide settings are put back before the first comparison, since a failed one returns
  // from the slot.
  QDir::setCurrent(OldWorkingFolder);
  qunsetenv("XDG_DATA_HOME");

  CompareErrors(RelativeErrors(Op, Dir.path()), {"gone: Ops.TrashFailed"});
  QCOMPARE(Op.DoneItems(), 4);
  QCOMPARE(TreeOf(Dir.path()), (QStringList{"keep/", "keep/y=Y"}));
  const QString Trash = DataHome + QStringLiteral("/Trash");
  QCOMPARE(TreeOf(Trash + "/files"), (QStringList{"d/", "d/x=X", "dead->nowhere", "f=F", "ld->keep"}));
  // One info file for each trashed source, f, d, ld and dead; d/x went along inside d and has none
  // of its own.
  QCOMPARE(QDir(Trash + "/info").entryList(QDir::Files).size(), 4);
  QCOMPARE(TreeOf(WorkingFolder.path()), QStringList{}); // the trash was not set up in the working folder
}

// "a#100" is a file of 100 bytes. Bytes are given as qint64(...) because Qt Test insists that a
// value has exactly the type of its column.
void TFileOpsDeleteTest::count_data() {
  QTest::addColumn<QStringList>("Tree");
  QTest::addColumn<QStringList>("Sources");
  QTest::addColumn<int>("Items");
  QTest::addColumn<qint64>("Bytes");
  // a, s/b, the empty s/e and .h make 4 items and 100 + 50 + 0 + 2 = 152 bytes; s and t add
  // nothing.
  QTest::newRow("files in folders; folders do not count")
      << QStringList{"d/a#100", "d/s/b#50", "d/s/e=", "d/.h=HH", "d/t/"} << QStringList{"d/"} << 4 << qint64(152);
  // A link's size is the length of its target text: "big" is 3 and "d" is 1, so 4 bytes, whatever
  // the targets hold.
  QTest::newRow("links count as themselves")
      << QStringList{"big#5000", "l->big", "dl->d", "d/x#10"} << QStringList{"l", "dl"} << 2 << qint64(4);
  // 100 for a, 1 for the link text "a" and 7 for "../../e" make 108.
  QTest::newRow("links inside a folder count as themselves")
      << QStringList{"d/a#100", "d/l->a", "d/s/dl->../../e", "e/big#5000"} << QStringList{"d"} << 3 << qint64(108);
  QTest::newRow("a missing path is one empty file") << QStringList{} << QStringList{"gone"} << 1 << qint64(0);
  QTest::newRow("a FIFO is one empty file") << QStringList{"p|"} << QStringList{"p"} << 1 << qint64(0);
  QTest::newRow("several sources add up") << QStringList{"a#7", "d/b#8"} << QStringList{"a", "d"} << 2 << qint64(15);
}

void TFileOpsDeleteTest::count() {
  QFETCH(QStringList, Tree);
  QFETCH(QStringList, Sources);
  QFETCH(int, Items);
  QFETCH(qint64, Bytes);
  QTemporaryDir Dir;
  MakeTree(Dir.path(), Tree);
  TFileOperation Op;
  for (int Round = 0; Round < 2; ++Round) { // a second count starts again from zero
    Op.Count(Under(Dir.path(), Sources));
    QCOMPARE(Op.TotalItems(), Items);
    QCOMPARE(Op.TotalBytes(), Bytes);
  }
}

void TFileOpsDeleteTest::countDeadlineAndCancel() {
  QTemporaryDir Dir;
  MakeTree(Dir.path(), {"a=A", "d/b=B"});
  TFileOperation Late;
  // One second in the past, so the count must stop before its first item; the total of 0 below
  // confirms it.
  Late.SetDeadline(QDateTime::currentMSecsSinceEpoch() - 1000);
  try {
    Late.Count(Under(Dir.path(), {"a", "d"}));
    QFAIL("the count went past its deadline");
  } catch (const EOperationAborted& E) {
    QCOMPARE(E.Message(), Translate("Ops.TimeLimit"));
  }
  QCOMPARE(Late.TotalItems(), 0);

  TFileOperation Cancelled;
  // Cancelled before the count begins: starting a count must not clear the request.
  Cancelled.Cancel();
  QVERIFY_THROWS_EXCEPTION(EOperationAborted, Cancelled.Count({Dir.filePath("a")}));
}

// An unreadable folder ends a count with a message naming it, so no total looks complete; the count
// for a job's progress goes past it, since the job reports it.
void TFileOpsDeleteTest::countUnreadableFolderAsUser() {
  uid_t Uid;
  gid_t Gid;
  if (::geteuid() == 0 && !NobodyIds(Uid, Gid))
    QSKIP("no user nobody on this machine");
  QTemporaryDir Dir;
  MakeTree(Dir.path(), {"d/a#100", "d/secret/x#1000", "d/z#5"});
  GiveToNobody(Dir.path());
  const QString Secret = Dir.filePath("d/secret");
  QVERIFY(::chmod(Native(Secret).constData(), 0) == 0);
  const QStringList Lines = RunInChild(ObeyPermissionBits, [&] {
    TFileOperation Op;
    QString Message;
    try {
      Op.Count({Dir.filePath("d")});
    } catch (const Exception& E) {
      Message = E.Message();
    }
    // The same operation counts again after the failure. 100 + 5 bytes in 2 files shows that
    // nothing of the broken-off count is added in and that the 1000 bytes in secret are left out.
    Op.CountForProgress({Dir.filePath("d")});
    return QStringList{Message, QStringLiteral("%1 files, %2 bytes").arg(Op.TotalItems()).arg(Op.TotalBytes())};
  });
  // Access is given back before the comparison, which may return early, so that Dir can still
  // clear the folder away.
  QVERIFY(::chmod(Native(Secret).constData(), 0700) == 0);
  QCOMPARE(Lines, (QStringList{TranslateFmt("Ops.CountFolderFailed", {Secret, SystemErrorText(EACCES)}),
                               "2 files, 105 bytes"}));
}

// Linux itself bars only the slash and the zero byte from names and reserves "." and "..". Blank
// names and control characters are refused on top of that, while signs such as ':' or a backslash
// stay valid.
void TFileOpsDeleteTest::isValidFileName_data() {
  QTest::addColumn<QString>("Name");
  QTest::addColumn<bool>("Valid");
  QTest::newRow("empty") << "" << false;
  QTest::newRow("blanks only") << "   " << false;
  QTest::newRow("current folder") << "." << false;
  QTest::newRow("parent folder") << ".." << false;
  QTest::newRow("a path") << "a/b" << false;
  QTest::newRow("newline") << "a\nb" << false;
  QTest::newRow("tab") << "a\tb" << false;
  QTest::newRow("signs other systems refuse") << "a:b*c?d<e>f|g\"h\\i" << true;
  QTest::newRow("three dots") << "..." << true;
  QTest::newRow("hidden") << ".profile" << true;
  QTest::newRow("leading blank and dash") << " -rf" << true;
  QTest::newRow("letters beyond ASCII") << QString::fromUtf8("é漢😀") << true;
}

void TFileOpsDeleteTest::isValidFileName() {
  QFETCH(QString, Name);
  QFETCH(bool, Valid);
  QCOMPARE(IsValidFileName(Name), Valid);
}

// Supplies a main without a GUI; the .moc below is needed because the Q_OBJECT class is defined in
// a source file.
QTEST_GUILESS_MAIN(TFileOpsDeleteTest)
#include "tst_fileops_delete.moc"
