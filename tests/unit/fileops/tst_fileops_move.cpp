// Moving and renaming: renames on one file system, merges, collisions, links, case variants, and
// moves to another file system where one item fails and nothing may be lost.
#include "uFileOps.h"
#include "uFileOpsTest.h"
#include "uLang.h"

#include <QTemporaryDir>

using namespace FileOpsTest;

namespace {

// Checks TFileOperation's Move by building a tree, moving parts of it and comparing what is left,
// what arrived and the error lines, in some slots also the questions asked or the progress.
// Resolve puts a row's destination with a leading slash below the test folder and passes a bare
// name on unchanged, which Move takes as a new name beside the source: "src/a" with "b" becomes
// "src/b". Moves across file systems aim at a TOtherFileSystem, and the slots skip where it turns
// out to share the test folder's device.
QString Resolve(const QString& Root, const QString& Dest) {
  return Dest.startsWith(QLatin1Char('/')) ? Root + Dest : Dest;
}

// A folder on another file system than the test folders: a tmpfs of its own, else one in /dev/shm.
class TOtherFileSystem {
public:
  explicit TOtherFileSystem(const QByteArray& Options = "size=64m") : FMount(FHolder.path(), Options) {}
  QString Path() const { return FMount.Mounted() ? FHolder.path() : FShm.path(); }
  // Compares device numbers, since a rename cannot cross from one to another. A failing stat also
  // gives false, so a target that could not be set up leads to a skip and not to a failed test.
  bool IsOther(const QString& From) const {
    struct stat A {
    }, B{};
    return ::stat(Native(From).constData(), &A) == 0 && ::stat(Native(Path()).constData(), &B) == 0 &&
           A.st_dev != B.st_dev;
  }
  // The room on it is the one asked for.
  bool Limited() const { return FMount.Mounted(); }

private:
  // The order of these members matters: FMount is built from FHolder's path, so FHolder must come
  // first, and being last, FMount is destroyed before the folder it is mounted on.
  QTemporaryDir FHolder;
  // Made even when the mount succeeds; Path chooses between the two.
  QTemporaryDir FShm{QStringLiteral("/dev/shm/parlane-test-XXXXXX")};
  TScratchMount FMount;
};

} // namespace

class TFileOpsMoveTest : public QObject {
  Q_OBJECT

private slots:
  void move_data();
  void move();
  void caseVariantsAreTwoFiles_data();
  void caseVariantsAreTwoFiles();
  void caseOnlyRenameInPlace();
  void renameAdvancesProgress();
  void mountPointsStay_data();
  void mountPointsStay();
  void acrossFileSystems_data();
  void acrossFileSystems();
  void acrossOutOfRoom();
  void readOnlyTarget();
};

// Expected is the whole tree after the move, so it shows both that an item arrived and that its
// source is gone. "src/" stays in the rows because the sources lie inside it and are never src
// itself. Errors holds "source: message" lines, and an empty list means that none may be reported.
void TFileOpsMoveTest::move_data() {
  QTest::addColumn<QStringList>("Tree");
  QTest::addColumn<QStringList>("Sources");
  QTest::addColumn<QString>("Dest"); // a leading '/' means below the test folder
  QTest::addColumn<QStringList>("Expected");
  QTest::addColumn<QStringList>("Errors");

  QTest::newRow("rename a file") << QStringList{"src/a=A"} << QStringList{"src/a"} << "/src/b"
                                 << QStringList{"src/", "src/b=A"} << QStringList{};
  QTest::newRow("rename by a bare name") << QStringList{"src/a=A"} << QStringList{"src/a"} << "b"
                                         << QStringList{"src/", "src/b=A"} << QStringList{};
  QTest::newRow("rename a folder") << QStringList{"src/d/x=X"} << QStringList{"src/d/"} << "e"
                                   << QStringList{"src/", "src/e/", "src/e/x=X"} << QStringList{};
  QTest::newRow("into an existing folder") << QStringList{"src/a=A", "dst/"} << QStringList{"src/a"} << "/dst"
                                           << QStringList{"dst/", "dst/a=A", "src/"} << QStringList{};
  // dst does not exist here. With two sources it has to become a folder, whereas a single source
  // would take it as its new name, as src/b does in the first row.
  QTest::newRow("two sources into a new folder")
      << QStringList{"src/a=A", "src/b=B"} << QStringList{"src/a", "src/b"} << "/dst"
      << QStringList{"dst/", "dst/a=A", "dst/b=B", "src/"} << QStringList{};
  // The merge goes on below the top: s exists on both sides and ends up with x and y. Only then
  // are src/d/s and src/d empty and can go.
  QTest::newRow("folders merge; the emptied source goes")
      << QStringList{"src/d/a=A", "src/d/s/x=X", "dst/d/b=B", "dst/d/s/y=Y"} << QStringList{"src/d"} << "/dst"
      << QStringList{"dst/", "dst/d/", "dst/d/a=A", "dst/d/b=B", "dst/d/s/", "dst/d/s/x=X", "dst/d/s/y=Y", "src/"}
      << QStringList{};
  // The slot sets no OnOverwrite, and without an answer the existing file wins: dst/d/a keeps
  // "old", src/d/a keeps "new", and no error is reported. c still moves, but src/d has to stay
  // because a is in it.
  QTest::newRow("a skipped conflict keeps the source folder")
      << QStringList{"src/d/a=new", "src/d/c=C", "dst/d/a=old"} << QStringList{"src/d"} << "/dst"
      << QStringList{"dst/", "dst/d/", "dst/d/a=old", "dst/d/c=C", "src/", "src/d/", "src/d/a=new"} << QStringList{};
  QTest::newRow("file onto a folder collides")
      << QStringList{"src/x=X", "dst/x/"} << QStringList{"src/x"} << "/dst"
      << QStringList{"dst/", "dst/x/", "src/", "src/x=X"} << QStringList{"src/x: Ops.NameCollision"};
  QTest::newRow("folder onto a file collides")
      << QStringList{"src/x/", "dst/x=X"} << QStringList{"src/x"} << "/dst"
      << QStringList{"dst/", "dst/x=X", "src/", "src/x/"} << QStringList{"src/x: Ops.NameCollision"};
  // A folder cannot be placed below itself, so the move is refused before anything changes; a,
  // which could have moved alone, is still in place.
  QTest::newRow("folder into its own subfolder")
      << QStringList{"src/d/sub/", "src/d/a=A"} << QStringList{"src/d"} << "/src/d/sub"
      << QStringList{"src/", "src/d/", "src/d/a=A", "src/d/sub/"} << QStringList{"src/d: Ops.IntoItself"};
  // Looks like the row before, since l leads to the very folder it is moved into, but a link is an
  // entry of its own. Its target text "d" is carried over as it stands.
  QTest::newRow("a link to a folder moves into that folder as a link")
      << QStringList{"src/d/a=A", "src/l->d"} << QStringList{"src/l"} << "/src/d"
      << QStringList{"src/", "src/d/", "src/d/a=A", "src/d/l->d"} << QStringList{};
  QTest::newRow("a link is moved, never what it leads to")
      << QStringList{"src/d/a=A", "src/l->d", "dst/"} << QStringList{"src/l"} << "/dst"
      << QStringList{"dst/", "dst/l->d", "src/", "src/d/", "src/d/a=A"} << QStringList{};
  // Both names belong to one inode, and a plain rename between two such names does nothing and
  // still reports success. The error makes that visible, and both names keep the content.
  QTest::newRow("a hard link onto its twin: the same file")
      << QStringList{"src/a=A", "src/b=>src/a"} << QStringList{"src/a"} << "/src/b"
      << QStringList{"src/", "src/a=A", "src/b=A"} << QStringList{"src/a: Ops.SameSourceTarget"};
  // Moving a into the folder it is already in gives the same path for source and target. Unlike
  // with the hard link above, this is no error.
  QTest::newRow("onto its own name: nothing happens")
      << QStringList{"src/a=A"} << QStringList{"src/a"} << "/src" << QStringList{"src/", "src/a=A"} << QStringList{};
  // Again two sources, so dst is made as a folder although the first of them is missing.
  QTest::newRow("missing source; the next one still goes")
      << QStringList{"src/b=B"} << QStringList{"src/gone", "src/b"} << "/dst" << QStringList{"dst/", "dst/b=B", "src/"}
      << QStringList{"src/gone: Ops.MoveFailed"};
}

// The operation gets no OnOverwrite handler, so a row in which a file meets an existing file shows
// what happens when nobody answers.
void TFileOpsMoveTest::move() {
  QFETCH(QStringList, Tree);
  QFETCH(QStringList, Sources);
  QFETCH(QString, Dest);
  QFETCH(QStringList, Expected);
  QFETCH(QStringList, Errors);
  QTemporaryDir Dir;
  MakeTree(Dir.path(), Tree);
  TFileOperation Op;
  Op.Move(Under(Dir.path(), Sources), Resolve(Dir.path(), Dest));
  QCOMPARE(TreeOf(Dir.path()).join(" | "), Expected.join(" | "));
  CompareErrors(RelativeErrors(Op, Dir.path()), Errors);
}

// Answer is what the handler returns and Questions how often it may be asked. In the first row the
// answer is yes but the count 0, so a needless question fails even though the tree would come out
// right. The enum travels as int to match the column type.
void TFileOpsMoveTest::caseVariantsAreTwoFiles_data() {
  QTest::addColumn<QStringList>("Tree");
  QTest::addColumn<int>("Answer");
  QTest::addColumn<int>("Questions");
  QTest::addColumn<QStringList>("Expected");
  QTest::newRow("no such variant: a plain rename")
      << QStringList{"a.txt=lower"} << int(oaYes) << 0 << QStringList{"A.txt=lower"};
  QTest::newRow("the variant exists: asked, kept on no")
      << QStringList{"a.txt=lower", "A.txt=upper"} << int(oaNo) << 1 << QStringList{"A.txt=upper", "a.txt=lower"};
  QTest::newRow("the variant exists: asked, replaced on yes")
      << QStringList{"a.txt=lower", "A.txt=upper"} << int(oaYes) << 1 << QStringList{"A.txt=lower"};
}

// Here names that differ by case are two files, so renaming to a case variant is an ordinary move.
void TFileOpsMoveTest::caseVariantsAreTwoFiles() {
  QFETCH(QStringList, Tree);
  QFETCH(int, Answer);
  QFETCH(int, Questions);
  QFETCH(QStringList, Expected);
  QTemporaryDir Dir;
  MakeTree(Dir.path(), Tree);
  // No row makes a file spelled "A.TXT", so finding one next to a lone "a.txt" means that the file
  // system ignores case, and the expectations would not hold.
  if (!Tree.contains("A.txt=upper") && QFileInfo::exists(Dir.filePath("A.TXT")))
    QSKIP("the temporary folder is on a case-insensitive file system");
  TFileOperation Op;
  int Asked = 0;
  Op.OnOverwrite = [&](const TOverwriteItem&, const TOverwriteItem&) {
    ++Asked;
    return TOverwriteAnswer(Answer);
  };
  Op.Move({Dir.filePath("a.txt")}, QStringLiteral("A.txt"));
  QCOMPARE(Asked, Questions);
  QCOMPARE(TreeOf(Dir.path()), Expected);
  QVERIFY(Op.Errors().isEmpty());
}

// On a case-insensitive file system "a.txt" and "A.txt" are one entry: renaming to the variant
// renames in place without a question. This machine may have none; PARLANE_CASEFOLD_DIR names one.
void TFileOpsMoveTest::caseOnlyRenameInPlace() {
  const QString Folder = qEnvironmentVariable("PARLANE_CASEFOLD_DIR");
  if (Folder.isEmpty())
    QSKIP("no case-insensitive file system here (set PARLANE_CASEFOLD_DIR to a folder on one)");
  QTemporaryDir Dir(Folder + QStringLiteral("/case-XXXXXX"));
  MakeTree(Dir.path(), {"a.txt=data", "d/x=X"});
  TFileOperation Op;
  // Answers with cancel and not with yes, so a rename that wrongly asks is not simply waved
  // through.
  Op.OnOverwrite = [](const TOverwriteItem&, const TOverwriteItem&) { return oaCancel; };
  Op.Move({Dir.filePath("a.txt")}, QStringLiteral("A.txt"));
  // The same for a folder, whose target would otherwise look like an existing folder to merge
  // into.
  Op.Move({Dir.filePath("d")}, QStringLiteral("D"));
  QVERIFY(Op.Errors().isEmpty());
  QCOMPARE(TreeOf(Dir.path()), (QStringList{"A.txt=data", "D/", "D/x=X"}));
}

// A move on one file system is a rename whatever the size (the folder keeps its inode), and the
// progress still reaches the totals, also for what a merge renames.
void TFileOpsMoveTest::renameAdvancesProgress() {
  QTemporaryDir Dir;
  // d is missing in dst and can be renamed whole, while m exists there and must be merged, so both
  // ways of moving are covered in one run. keep is not part of the sources and must not enter the
  // totals.
  MakeTree(Dir.path(), {"src/d/a#5000", "src/d/s/b#7000", "src/m/c#100", "src/e=EEE", "dst/m/keep=K"});
  const auto Inode = [&](const char* Path) {
    // Zeroed first, so a path that cannot be read gives 0 and not a random number that might
    // happen to match.
    struct stat St {};
    ::stat(Native(Dir.filePath(Path)).constData(), &St);
    return St.st_ino;
  };
  const auto Before = Inode("src/d");
  TFileOperation Op;
  const QStringList Sources = Under(Dir.path(), {"src/d", "src/m", "src/e"});
  Op.Count(Sources);
  QCOMPARE(Op.TotalItems(), 4);
  Op.Move(Sources, Dir.filePath("dst"));
  QCOMPARE(Op.DoneItems(), 4);
  // 5000 + 7000 + 100 + 3 bytes. a and b are counted although only their folder d was renamed, so
  // the progress must learn of them without touching each one.
  QCOMPARE(Op.DoneBytes(), qint64(12103));
  // An unchanged inode proves a rename; a copy would have made a new folder with a number of its
  // own.
  QCOMPARE(Inode("dst/d"), Before);
  QCOMPARE(TreeOf(Dir.filePath("dst")),
           (QStringList{"d/", "d/a#5000", "d/s/", "d/s/b#7000", "e=EEE", "m/", "m/c#100", "m/keep=K"}));
  QCOMPARE(TreeOf(Dir.filePath("src")), QStringList{});
}

// ExpectedHere and ExpectedOther are whole trees. What lies on a bind mount appears both in
// outside/ and at src/d/bind, so emptying the mount would show up twice.
void TFileOpsMoveTest::mountPointsStay_data() {
  QTest::addColumn<QStringList>("Tree");
  QTest::addColumn<QString>("Mount"); // "bind": outside/ bound at MountAt; "tmpfs"
  QTest::addColumn<QString>("MountAt");
  QTest::addColumn<QStringList>("OnMount"); // written once it is mounted
  QTest::addColumn<QStringList>("Sources");
  QTest::addColumn<bool>("ToOther"); // to another file system, else into dst/ here
  QTest::addColumn<QStringList>("ExpectedHere");
  QTest::addColumn<QStringList>("ExpectedOther");
  QTest::addColumn<QStringList>("Errors");

  const QStringList Outside = {"outside/keep=K", "src/d/a=A"};
  const QStringList Stays = {"outside/", "outside/keep=K", "src/", "src/d/", "src/d/bind/", "src/d/bind/keep=K"};
  // src/d has to stay as well, because the mount point is still inside it. The other side gets d/a
  // but no d/bind, not even an empty folder.
  QTest::newRow("a bind mount inside a folder moved to another file system")
      << Outside << "bind"
      << "src/d/bind" << QStringList{} << QStringList{"src/d"} << true << Stays << QStringList{"d/", "d/a=A"}
      << QStringList{"src/d/bind: Ops.MountPointLeft"};
  QTest::newRow("a bind mount moved to another file system")
      << Outside << "bind"
      << "src/d/bind" << QStringList{} << QStringList{"src/d/bind"} << true
      << (QStringList(Stays) << "src/d/a=A") << QStringList{} << QStringList{"src/d/bind: Ops.MountPointLeft"};
  // dst/d/bind exists beforehand, so the merge finds a folder of the same name on both sides and
  // could be led into the mount. keep must not turn up beside x.
  QTest::newRow("a bind mount inside a folder merged into another")
      << (QStringList(Outside) << "dst/d/bind/x=X") << "bind"
      << "src/d/bind" << QStringList{} << QStringList{"src/d"} << false
      << (QStringList(Stays) << "dst/" << "dst/d/" << "dst/d/a=A" << "dst/d/bind/" << "dst/d/bind/x=X")
      << QStringList{} << QStringList{"src/d/bind: Ops.MountPointLeft"};
  // The mount comes first among the sources, so src/a arriving in dst shows that the refusal does
  // not end the whole job.
  QTest::newRow("a tmpfs renamed") << QStringList{"src/a=A"} << "tmpfs"
                                   << "src/busy" << QStringList{"src/busy/x=X"} << QStringList{"src/busy", "src/a"}
                                   << false << QStringList{"dst/", "dst/a=A", "src/", "src/busy/", "src/busy/x=X"}
                                   << QStringList{} << QStringList{"src/busy: Ops.MountPointLeft"};
}

// A mount point is never moved: a rename refuses it, and a copy that deletes its source must not
// empty it. The mount keeps everything on it, and the rest still moves.
void TFileOpsMoveTest::mountPointsStay() {
  QFETCH(QStringList, Tree);
  QFETCH(QString, Mount);
  QFETCH(QString, MountAt);
  QFETCH(QStringList, OnMount);
  QFETCH(QStringList, Sources);
  QFETCH(bool, ToOther);
  QFETCH(QStringList, ExpectedHere);
  QFETCH(QStringList, ExpectedOther);
  QFETCH(QStringList, Errors);
  QTemporaryDir Dir;
  TOtherFileSystem Other;
  // Only rows that move to the other side need it; for the rest Other is just an empty folder that
  // must stay empty.
  if (ToOther && !Other.IsOther(Dir.path()))
    QSKIP("no second file system here");
  MakeTree(Dir.path(), Tree);
  // The tree must be there first, because a bind mount needs outside/ to exist; the files of
  // OnMount follow once the mount covers its folder.
  const TScratchMount Mounted = MountFor(Dir.path(), Mount, MountAt);
  if (!Mounted.Mounted())
    QSKIP("mounting needs root");
  MakeTree(Dir.path(), OnMount);
  TFileOperation Op;
  Op.Move(Under(Dir.path(), Sources), ToOther ? Other.Path() : Dir.filePath("dst"));
  // Some rows append to Stays at the end, which breaks the order in which TreeOf lists entries.
  ExpectedHere.sort();
  QCOMPARE(TreeOf(Dir.path()).join(" | "), ExpectedHere.join(" | "));
  QCOMPARE(TreeOf(Other.Path()).join(" | "), ExpectedOther.join(" | "));
  CompareErrors(RelativeErrors(Op, Dir.path()), Errors);
}

// A move between file systems cannot be a rename; it copies each item and removes the source
// afterwards. The rows therefore check both sides: an item must be at exactly one of them, whether
// it moved or failed.
void TFileOpsMoveTest::acrossFileSystems_data() {
  QTest::addColumn<QStringList>("Tree");  // below the test folder
  QTest::addColumn<QStringList>("Other"); // already on the other file system
  QTest::addColumn<QStringList>("Sources");
  QTest::addColumn<QStringList>("ExpectedHere");
  QTest::addColumn<QStringList>("ExpectedOther");
  QTest::addColumn<QStringList>("Errors");

  QTest::newRow("a file") << QStringList{"src/a=A"} << QStringList{} << QStringList{"src/a"} << QStringList{"src/"}
                          << QStringList{"a=A"} << QStringList{};
  // The target text of l is relative, so after the move it leads to the x that came along; dead
  // has no target and must still arrive.
  QTest::newRow("a tree with hidden entries and links, which stay links")
      << QStringList{"src/d/.h=H", "src/d/s/x#100000", "src/d/l->s/x", "src/d/dead->nowhere"} << QStringList{}
      << QStringList{"src/d"} << QStringList{"src/"}
      << QStringList{"d/", "d/.h=H", "d/dead->nowhere", "d/l->s/x", "d/s/", "d/s/x#100000"} << QStringList{};
  // A FIFO has no content to copy, so it fails and keeps src/d alive. src/d/s is emptied by the
  // move of b and goes.
  QTest::newRow("one item fails: it stays with its folder, the rest moves")
      << QStringList{"src/d/a=A", "src/d/p|", "src/d/s/b=B"} << QStringList{} << QStringList{"src/d"}
      << QStringList{"src/", "src/d/", "src/d/p|"} << QStringList{"d/", "d/a=A", "d/s/", "d/s/b=B"}
      << QStringList{"src/d/p: Copy.SourceNotRegular"};
  // The handler answers yes, so a=old gives way to a=new; c, which has no counterpart in the
  // source, is left alone.
  QTest::newRow("merge into an existing folder, replacing on yes")
      << QStringList{"src/d/a=new", "src/d/b=B"} << QStringList{"d/a=old", "d/c=C"} << QStringList{"src/d"}
      << QStringList{"src/"} << QStringList{"d/", "d/a=new", "d/b=B", "d/c=C"} << QStringList{};
}

void TFileOpsMoveTest::acrossFileSystems() {
  QFETCH(QStringList, Tree);
  QFETCH(QStringList, Other);
  QFETCH(QStringList, Sources);
  QFETCH(QStringList, ExpectedHere);
  QFETCH(QStringList, ExpectedOther);
  QFETCH(QStringList, Errors);
  QTemporaryDir Dir;
  TOtherFileSystem Target;
  if (!Target.IsOther(Dir.path()))
    QSKIP("no second file system here");
  MakeTree(Dir.path(), Tree);
  MakeTree(Target.Path(), Other);
  TFileOperation Op;
  // The handler is set for all rows but matters only where the other side already holds a file of
  // the same name.
  Op.OnOverwrite = [](const TOverwriteItem&, const TOverwriteItem&) { return oaYes; };
  const QStringList Full = Under(Dir.path(), Sources);
  // Sets the totals before the move, since the sources may be gone afterwards.
  Op.Count(Full);
  Op.Move(Full, Target.Path());
  QCOMPARE(TreeOf(Dir.path()).join(" | "), ExpectedHere.join(" | "));
  QCOMPARE(TreeOf(Target.Path()).join(" | "), ExpectedOther.join(" | "));
  CompareErrors(RelativeErrors(Op, Dir.path()), Errors);
  // A failed item is not done, so done and total can be expected to agree only in rows without
  // errors.
  if (Errors.isEmpty()) {
    QCOMPARE(Op.DoneItems(), Op.TotalItems());
    QCOMPARE(Op.DoneBytes(), Op.TotalBytes());
  }
}

// A file that does not fit fails alone: its source stays whole and no part of it is left behind.
void TFileOpsMoveTest::acrossOutOfRoom() {
  QTemporaryDir Dir;
  // 2097152 bytes are 2 MiB, twice what the target takes, whereas small fits beside whatever is
  // left of big or in its place.
  MakeTree(Dir.path(), {"src/d/big#2097152", "src/d/small=S"});
  TOtherFileSystem Target("size=1m");
  if (!Target.IsOther(Dir.path()))
    QSKIP("no second file system here");
  const QStringList Sources = Under(Dir.path(), {"src/d"});
  QStringList Lines;
  if (Target.Limited()) {
    TFileOperation Op;
    Op.Move(Sources, Target.Path());
    Lines = Op.Errors();
  } else {
    // The folder in /dev/shm has no small size of its own, so a limit of 1 MiB per file stands in:
    // big breaks off halfway. It is set in a child so that it does not outlast this move.
    Lines = RunInChild([] { LimitFileSize(1024 * 1024); },
                       [&] {
                         TFileOperation Op;
                         Op.Move(Sources, Target.Path());
                         return Op.Errors();
                       });
  }
  // Done by hand here because just the error strings come back from the child, not the operation
  // that RelativeErrors works on.
  Lines.replaceInStrings(Dir.path() + QLatin1Char('/'), QString());
  CompareErrors(Lines, {"src/d/big: " + TranslateFmt("Copy.WriteTargetFailed", {""})});
  QCOMPARE(TreeOf(Dir.path()), (QStringList{"src/", "src/d/", "src/d/big#2097152"}));
  // d holds small alone: the part of big written before the failure must be removed again, or it
  // could pass for the whole file.
  QCOMPARE(TreeOf(Target.Path()), (QStringList{"d/", "d/small=S"}));
}

void TFileOpsMoveTest::readOnlyTarget() {
  QTemporaryDir Dir;
  MakeTree(Dir.path(), {"src/a=A", "src/d/b=B"});
  TScratchMount ReadOnly(Dir.filePath("ro"));
  if (!ReadOnly.MakeReadOnly())
    QSKIP("this machine refuses mounting");
  TFileOperation Op;
  Op.Move(Under(Dir.path(), {"src/a", "src/d"}), Dir.filePath("ro"));
  // ro is a mount of its own, so the items have to be copied. The file fails when its target is
  // created, the folder when ro/d is made, and each source gets its own line.
  CompareErrors(RelativeErrors(Op, Dir.path()), {"src/a: Copy.CreateTargetFailed", "src/d: ro/d"});
  // With nothing copied, nothing may be deleted: d/b in particular must survive although its
  // folder never came into being on the other side.
  QCOMPARE(TreeOf(Dir.filePath("src")), (QStringList{"a=A", "d/", "d/b=B"}));
  QCOMPARE(TreeOf(Dir.filePath("ro")), QStringList{});
}

// Builds a separate program for this class, with an application object but no GUI.
QTEST_GUILESS_MAIN(TFileOpsMoveTest)
#include "tst_fileops_move.moc"
