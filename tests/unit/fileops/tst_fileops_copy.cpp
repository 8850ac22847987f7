// Copying files and trees: where each source goes, the guards, links, the overwrite answers, the
// progress, and faults made for real (a full or read-only target, unreadable entries, a cancel).
#include "uFileOps.h"
#include "uFileOpsTest.h"
#include "uLang.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

using namespace FileOpsTest;

namespace {

// A name with every character a Linux file name can hold in a UTF-8 locale: every control
// character, every ASCII sign but '/', and letters beyond ASCII.
QString OddName() {
  // Starts at 1 because NUL ends a name for the system, and leaves out '/', which separates
  // folders. The result takes 137 bytes in UTF-8, so even with ".2" added it stays below the usual
  // limit of 255 for a name.
  QString Name;
  for (char16_t C = 1; C < 128; ++C)
    if (C != u'/')
      Name += QChar(C);
  return Name + QStringLiteral(u" é漢😀 ");
}

} // namespace

// The tests work on real files, each in a temporary folder of its own. Where a fault depends on a
// mount or on another user, the test has a second way to cause it or is skipped, so it also runs
// without root.
class TFileOpsCopyTest : public QObject {
  Q_OBJECT

private slots:
  void copy_data();
  void copy();
  void overwriteAnswers_data();
  void overwriteAnswers();
  void caseVariantsAreTwoFiles();
  void countThenCopyProgress();
  void cancelKeepsFinishedFiles();
  void oddNames();
  void targetOutOfRoom();
  void readOnlyTarget();
  void unreadableEntriesAsUser();
};

// In a tree, "a=A" is a file with its text, "d/" a folder, "l->f" a link, "t=>f" a hard link and
// "p|" a FIFO. Expected lists the whole test folder afterwards, sources included, so a changed
// source fails too. Errors holds the path and the message key.
void TFileOpsCopyTest::copy_data() {
  QTest::addColumn<QStringList>("Tree");
  QTest::addColumn<QStringList>("Sources");
  QTest::addColumn<QString>("Dest"); // a leading '/' means below the test folder
  QTest::addColumn<QStringList>("Expected");
  QTest::addColumn<QStringList>("Errors");

  QTest::newRow("one file to a new name") << QStringList{"src/a=A"} << QStringList{"src/a"} << "/dst/b"
                                          << QStringList{"dst/", "dst/b=A", "src/", "src/a=A"} << QStringList{};
  QTest::newRow("trailing slash: into a new folder")
      << QStringList{"src/a=A"} << QStringList{"src/a"} << "/dst/new/"
      << QStringList{"dst/", "dst/new/", "dst/new/a=A", "src/", "src/a=A"} << QStringList{};
  QTest::newRow("into an existing folder") << QStringList{"src/a=A", "dst/"} << QStringList{"src/a"} << "/dst"
                                           << QStringList{"dst/", "dst/a=A", "src/", "src/a=A"} << QStringList{};
  QTest::newRow("two sources: the folder is created")
      << QStringList{"src/a=A", "src/b=B"} << QStringList{"src/a", "src/b"} << "/dst"
      << QStringList{"dst/", "dst/a=A", "dst/b=B", "src/", "src/a=A", "src/b=B"} << QStringList{};
  // A relative target is taken from the source's folder, not from the current directory: "a2"
  // becomes src/a2.
  QTest::newRow("relative name: a copy beside the source")
      << QStringList{"src/a=A"} << QStringList{"src/a"} << "a2" << QStringList{"src/", "src/a2=A", "src/a=A"}
      << QStringList{};
  // Although the source is written "src/a/", the file a is meant; sub exists as a folder, so the
  // file goes into it.
  QTest::newRow("relative folder name: into the sibling folder")
      << QStringList{"src/a=A", "src/sub/"} << QStringList{"src/a/"} << "sub"
      << QStringList{"src/", "src/a=A", "src/sub/", "src/sub/a=A"} << QStringList{};
  QTest::newRow("folder with hidden entries and subfolders")
      << QStringList{"src/d/.h=H", "src/d/s/x=X", "dst/"} << QStringList{"src/d"} << "/dst"
      << QStringList{"dst/", "dst/d/", "dst/d/.h=H", "dst/d/s/", "dst/d/s/x=X",
                     "src/", "src/d/", "src/d/.h=H", "src/d/s/", "src/d/s/x=X"}
      << QStringList{};
  QTest::newRow("folder merges into an existing one")
      << QStringList{"src/d/a=new", "dst/d/a=old", "dst/d/keep=K"} << QStringList{"src/d"} << "/dst"
      << QStringList{"dst/", "dst/d/", "dst/d/a=old", "dst/d/keep=K", "src/", "src/d/", "src/d/a=new"}
      << QStringList{}; // no overwrite handler: existing files stay
  // The target /src is the file's own folder, so it resolves to src/a itself. Opening that for
  // writing would empty the source, so it has to be refused first.
  QTest::newRow("file onto itself") << QStringList{"src/a=A"} << QStringList{"src/a"} << "/src"
                                    << QStringList{"src/", "src/a=A"} << QStringList{"src/a: Ops.SameSourceTarget"};
  // The two paths differ but name one file, so comparing paths is not enough to notice it.
  QTest::newRow("file onto a hard link of itself")
      << QStringList{"src/a=A", "dst/twin=>src/a"} << QStringList{"src/a"} << "/dst/twin"
      << QStringList{"dst/", "dst/twin=A", "src/", "src/a=A"} << QStringList{"src/a: Ops.SameSourceTarget"};
  // The guard holds for each source by itself: src/d is refused, src/e is still copied into the
  // same folder.
  QTest::newRow("folder into its own subfolder; the next source still goes")
      << QStringList{"src/d/sub/", "src/e=E"} << QStringList{"src/d", "src/e"} << "/src/d/sub"
      << QStringList{"src/", "src/d/", "src/d/sub/", "src/d/sub/e=E", "src/e=E"}
      << QStringList{"src/d: Ops.IntoItself"};
  // /dl/inner is really src/d/inner, which the path alone does not show. The refusal comes before
  // the target folder is made: there is no inner in Expected.
  QTest::newRow("folder into itself through a link")
      << QStringList{"src/d/a=A", "dl->src/d"} << QStringList{"src/d"} << "/dl/inner/"
      << QStringList{"dl->src/d", "src/", "src/d/", "src/d/a=A"} << QStringList{"src/d: Ops.IntoItself"};
  // The link leads to the folder being copied at that moment, so it is refused itself and
  // dst/d/loop is not created.
  QTest::newRow("link to the folder itself: one error line")
      << QStringList{"src/d/a=A", "src/d/loop->."} << QStringList{"src/d"} << "/dst/"
      << QStringList{"dst/", "dst/d/", "dst/d/a=A", "src/", "src/d/", "src/d/a=A", "src/d/loop->."}
      << QStringList{"src/d/loop: Ops.LinkLoop"};
  // up leads to src, which is not being copied itself, so it is entered and dst/d/up/ is made.
  // Inside it, d is the folder already under way; there the loop is seen and ended.
  QTest::newRow("link to an ancestor: one error line")
      << QStringList{"src/d/a=A", "src/d/up->.."} << QStringList{"src/d"} << "/dst/"
      << QStringList{"dst/", "dst/d/", "dst/d/a=A", "dst/d/up/", "src/", "src/d/", "src/d/a=A", "src/d/up->.."}
      << QStringList{"src/d/up/d: Ops.LinkLoop"};
  // The link is followed, so dst/d/l is a file with its own content and does not need f beside it.
  QTest::newRow("link to a file is copied as the file")
      << QStringList{"src/d/f=F", "src/d/l->f"} << QStringList{"src/d"} << "/dst/"
      << QStringList{"dst/", "dst/d/", "dst/d/f=F", "dst/d/l=F", "src/", "src/d/", "src/d/f=F", "src/d/l->f"}
      << QStringList{};
  QTest::newRow("dangling link") << QStringList{"src/d/a=A", "src/d/dead->nowhere"} << QStringList{"src/d"} << "/dst/"
                                 << QStringList{"dst/",   "dst/d/",    "dst/d/a=A",          "src/",
                                                "src/d/", "src/d/a=A", "src/d/dead->nowhere"}
                                 << QStringList{"src/d/dead: Copy.OpenSourceFailed"};
  // Opening a FIFO to read would block until someone writes to it, so the copy would hang instead
  // of giving an error line.
  QTest::newRow("FIFO in a tree is left out without waiting")
      << QStringList{"src/d/a=A", "src/d/p|"} << QStringList{"src/d"} << "/dst/"
      << QStringList{"dst/", "dst/d/", "dst/d/a=A", "src/", "src/d/", "src/d/a=A", "src/d/p|"}
      << QStringList{"src/d/p: Copy.SourceNotRegular"};
  // The file opens, but its first read fails, even for root, whom permission bits would not stop.
  // No dst/d/mem may be left behind.
  QTest::newRow("read error that root gets too")
      << QStringList{"src/d/a=A", "src/d/mem->/proc/self/mem"} << QStringList{"src/d"} << "/dst/"
      << QStringList{"dst/", "dst/d/", "dst/d/a=A", "src/", "src/d/", "src/d/a=A", "src/d/mem->/proc/self/mem"}
      << QStringList{"src/d/mem: Copy.ReadSourceFailed"};
  QTest::newRow("missing source; the next one still goes")
      << QStringList{"src/b=B"} << QStringList{"src/gone", "src/b"} << "/dst"
      << QStringList{"dst/", "dst/b=B", "src/", "src/b=B"} << QStringList{"src/gone: Copy.OpenSourceFailed"};
}

void TFileOpsCopyTest::copy() {
  QFETCH(QStringList, Tree);
  QFETCH(QStringList, Sources);
  QFETCH(QString, Dest);
  QFETCH(QStringList, Expected);
  QFETCH(QStringList, Errors);
  QTemporaryDir Dir;
  MakeTree(Dir.path(), Tree);

  TFileOperation Op;
  // Dest gets the test folder in front only if it starts with '/'; otherwise it goes in as it is,
  // so that Copy has to resolve it.
  Op.Copy(Under(Dir.path(), Sources), Dest.startsWith(QLatin1Char('/')) ? Dir.path() + Dest : Dest);
  // Joined to one string, a failure shows both trees in full and not just the first entry that
  // differs.
  QCOMPARE(TreeOf(Dir.path()).join(" | "), Expected.join(" | "));
  CompareErrors(RelativeErrors(Op, Dir.path()), Errors);
}

void TFileOpsCopyTest::overwriteAnswers_data() {
  // The answers are passed as int and cast back to TOverwriteAnswer in the handler.
  QTest::addColumn<QList<int>>("Answers");
  QTest::addColumn<QStringList>("Expected"); // the contents of dst/a, dst/b, dst/c afterwards
  QTest::addColumn<bool>("Aborted");
  // Skipped files count as done, so the progress reaches its end; after a cancel, just the files
  // before it count.
  QTest::addColumn<int>("DoneItems");

  QTest::newRow("yes, no, yes") << QList<int>{oaYes, oaNo, oaYes} << QStringList{"new-a", "old-b", "new-c"} << false
                                << 3;
  QTest::newRow("yes to all asks once") << QList<int>{oaYesAll} << QStringList{"new-a", "new-b", "new-c"} << false << 3;
  QTest::newRow("no to all asks once; skipped files still count")
      << QList<int>{oaNoAll} << QStringList{"old-a", "old-b", "old-c"} << false << 3;
  QTest::newRow("no, then yes to all") << QList<int>{oaNo, oaYesAll} << QStringList{"old-a", "new-b", "new-c"} << false
                                       << 3;
  QTest::newRow("cancel at the second ends quietly")
      << QList<int>{oaYes, oaCancel} << QStringList{"new-a", "old-b", "old-c"} << true << 1;
  QTest::newRow("no handler: nothing is replaced")
      << QList<int>{} << QStringList{"old-a", "old-b", "old-c"} << false << 3;
}

void TFileOpsCopyTest::overwriteAnswers() {
  QFETCH(QList<int>, Answers);
  QFETCH(QStringList, Expected);
  QFETCH(bool, Aborted);
  QFETCH(int, DoneItems);
  QTemporaryDir Dir;
  // All texts are five bytes long, which the check of DoneBytes below relies on.
  MakeTree(Dir.path(), {"src/a=new-a", "src/b=new-b", "src/c=new-c", "dst/a=old-a", "dst/b=old-b", "dst/c=old-c"});

  TFileOperation Op;
  QStringList Questions;
  // A row without answers leaves the handler unset, which is the case it tests.
  if (!Answers.isEmpty())
    Op.OnOverwrite = [&](const TOverwriteItem& Source, const TOverwriteItem& Target) {
      Questions << QDir(Dir.path()).relativeFilePath(Source.Location) + QLatin1Char('>') +
                       QDir(Dir.path()).relativeFilePath(Target.Location);
      // The question has just been added, so size() - 1 is its index: the first one takes answer
      // 0. One question too many gets oaCancel and shows up as an unexpected abort.
      return TOverwriteAnswer(Answers.value(Questions.size() - 1, oaCancel));
    };
  bool WasAborted = false;
  try {
    Op.Copy(Under(Dir.path(), {"src/a", "src/b", "src/c"}), Dir.filePath("dst"));
  } catch (const EOperationAborted&) {
    WasAborted = true;
  }
  QCOMPARE(WasAborted, Aborted);
  // The answers "to all" are one entry each, so a second question after one of them fails here.
  QCOMPARE(Questions.size(), qsizetype(Answers.size()));
  if (!Questions.isEmpty())
    QCOMPARE(Questions.first(), QStringLiteral("src/a>dst/a"));
  const QStringList Contents{QString::fromUtf8(ReadTestFile(Dir.filePath("dst/a"))),
                             QString::fromUtf8(ReadTestFile(Dir.filePath("dst/b"))),
                             QString::fromUtf8(ReadTestFile(Dir.filePath("dst/c")))};
  QCOMPARE(Contents, Expected);
  // A cancel and a skipped file are the user's choice and leave no error line.
  QVERIFY(Op.Errors().isEmpty());
  QCOMPARE(Op.DoneItems(), DoneItems);
  // For the row with the cancel, one item done makes 5 bytes; a skipped file adds its full size.
  QCOMPARE(Op.DoneBytes(), qint64(DoneItems) * 5);
}

// Here names differ by case are two files: a case variant is a new file or the overwrite question.
void TFileOpsCopyTest::caseVariantsAreTwoFiles() {
  QTemporaryDir Dir;
  MakeTree(Dir.path(), {"a.txt=lower"});
  // Only a.txt was created. If A.TXT exists too, the file system ignores case and the test has no
  // meaning there.
  if (QFileInfo::exists(Dir.filePath("A.TXT")))
    QSKIP("the temporary folder is on a case-insensitive file system");
  TFileOperation Op;
  int Questions = 0;
  Op.OnOverwrite = [&](const TOverwriteItem&, const TOverwriteItem&) {
    ++Questions;
    return oaYes;
  };
  // A.txt does not exist yet, so it becomes a new file beside a.txt and nobody is asked.
  Op.Copy({Dir.filePath("a.txt")}, QStringLiteral("A.txt"));
  QCOMPARE(Questions, 0);
  MakeTree(Dir.path(), {"b.txt=b"});
  // Now A.txt exists and is another file than b.txt, so the question comes once. The yes replaces
  // its content and leaves a.txt alone.
  Op.Copy({Dir.filePath("b.txt")}, QStringLiteral("A.txt"));
  QCOMPARE(Questions, 1);
  QCOMPARE(TreeOf(Dir.path()), (QStringList{"A.txt=b", "a.txt=lower", "b.txt=b"}));
  QVERIFY(Op.Errors().isEmpty());
}

void TFileOpsCopyTest::countThenCopyProgress() {
  QTemporaryDir Dir;
  MakeTree(Dir.path(), {"src/d/a#100000", "src/d/s/b#3000", "src/d/s/empty=", "src/e=EE"});
  TFileOperation Op;
  const QStringList Sources = Under(Dir.path(), {"src/d", "src/e"});
  // Count fills the totals beforehand. Four files give 100000 + 3000 + 0 + 2 = 103002 bytes; the
  // folders are no items, the empty file is one.
  Op.Count(Sources);
  QCOMPARE(Op.TotalItems(), 4);
  QCOMPARE(Op.TotalBytes(), qint64(103002));
  QStringList Visited;
  Op.OnProgress = [&](const QString& Item, bool&) { Visited << QDir(Dir.path()).relativeFilePath(Item); };
  Op.Copy(Sources, Dir.filePath("dst"));
  // The copy must end exactly at the counted totals, or a progress bar would stop short of its end
  // or run past it.
  QCOMPARE(Op.DoneItems(), Op.TotalItems());
  QCOMPARE(Op.DoneBytes(), Op.TotalBytes());
  QCOMPARE(Op.Current(), Dir.filePath("src/e"));
  // Checks just that folders and files are reported, not their order or how often.
  QVERIFY(Visited.contains("src/d") && Visited.contains("src/d/s") && Visited.contains("src/d/s/b"));
}

void TFileOpsCopyTest::cancelKeepsFinishedFiles() {
  QTemporaryDir Dir;
  MakeTree(Dir.path(), {"src/a=A", "src/b#2000000", "src/c=C"});
  TFileOperation Op;
  // The name passed is the source's, so the cancel comes as b is reported: a is done, c has not
  // begun.
  Op.OnProgress = [](const QString& Item, bool& Cancel) { Cancel = Item.endsWith(QLatin1String("/b")); };
  QVERIFY_THROWS_EXCEPTION(EOperationAborted,
                           Op.Copy(Under(Dir.path(), {"src/a", "src/b", "src/c"}), Dir.filePath("dst")));
  QVERIFY(Op.CancelRequested());
  // The file finished before the cancel stays; b leaves no trace, not even an empty file.
  QCOMPARE(TreeOf(Dir.filePath("dst")), QStringList{"a=A"});
  QVERIFY(Op.Errors().isEmpty());

  // A cancel while a file is on its way leaves no part of it. The source's 128 data regions take
  // long enough to copy for the cancel to come first (its holes are passed at once); the target on
  // another file system cannot share its blocks, which would copy it in one step.
  QList<QPair<qint64, qint64>> Regions;
  // Regions of 1 MiB start every 16 MiB. 128 of them span the 2 GiB of the file, the last starting
  // at 2032 MiB, yet there are just 128 MiB of data to copy.
  for (int I = 0; I < 128; ++I)
    Regions.append({qint64(I) << 24, qint64(1) << 20});
  WriteSparseTestFile(Dir.filePath("sparse"), qint64(2) << 30, Regions);
  QTemporaryDir Other(QStringLiteral("/dev/shm/parlane-test-XXXXXX"));
  // Where the folder in shared memory cannot be made, the test falls back to its own folder.
  const QString MidTarget = Other.isValid() ? Other.filePath("mid/") : Dir.filePath("mid/");
  // Two threads use this object: the worker copies, while this one reads DoneBytes and calls
  // Cancel.
  TFileOperation Mid;
  std::atomic<bool> Ended = false, MidAborted = false;
  std::thread Worker([&] {
    try {
      Mid.Copy({Dir.filePath("sparse")}, MidTarget);
    } catch (const EOperationAborted&) {
      MidAborted = true;
    }
    // Set after an abort as well as after a full copy, so the waiting loop below does not run on
    // once the worker is done.
    Ended = true;
  });
  QDeadlineTimer Deadline(30000);
  // Waits for the first bytes to be counted, so that the cancel falls into the middle of the file.
  // Ended and the 30 seconds keep the loop from running forever if none come.
  while (Mid.DoneBytes() == 0 && !Ended && !Deadline.hasExpired())
    std::this_thread::yield();
  Mid.Cancel();
  // The thread must be joined before its results are read and before the locals it refers to go
  // away.
  Worker.join();
  // Fails also if the copy ended before the cancel, so the empty target below cannot come from a
  // cancel that hit nothing.
  QVERIFY(MidAborted);
  QCOMPARE(TreeOf(MidTarget), QStringList{});
}

// Copy, move and delete a file and a folder whose names hold every character Linux allows.
void TFileOpsCopyTest::oddNames() {
  QTemporaryDir Dir;
  const QString Name = OddName();
  QVERIFY(QDir().mkpath(Dir.filePath("src/" + Name)));
  WriteTestFile(Dir.filePath("src/" + Name + "/" + Name), "odd");
  TFileOperation Op;
  Op.Copy({Dir.filePath("src/" + Name)}, Dir.filePath("copy/"));
  // The file is moved out of the copied folder, which stays behind empty, and gets a new name on
  // the way.
  Op.Move({Dir.filePath("copy/" + Name + "/" + Name)}, Dir.filePath("moved/" + Name + ".2"));
  QCOMPARE(ReadTestFile(Dir.filePath("moved/" + Name + ".2")), QByteArray("odd"));
  Op.Delete({Dir.filePath("src/" + Name)}, false);
  QVERIFY(Op.Errors().isEmpty());
  QCOMPARE(TreeOf(Dir.path()),
           (QStringList{"copy/", "copy/" + Name + "/", "moved/", "moved/" + Name + ".2=odd", "src/"}));
  // mid(31) drops the control characters 1 to 31, leaving a name that starts with a blank. That
  // one is valid, the full one is not, although the operations above handle such a name when it
  // exists.
  QVERIFY(IsValidFileName(Name.mid(31)));
  QVERIFY(!IsValidFileName(Name));
}

// A file too big for the room left fails alone; no part of it stays, the small ones get there.
void TFileOpsCopyTest::targetOutOfRoom() {
  QTemporaryDir Dir;
  // big is 2097152 bytes, twice the 1 MiB of room in the scratch mount.
  MakeTree(Dir.path(), {"src/d/big#2097152", "src/d/small=S", "src/d/z=Z"});
  const QStringList Sources = Under(Dir.path(), {"src/d"});
  TScratchMount Full(Dir.filePath("full"), "size=1m");
  if (Full.Mounted()) {
    TFileOperation Op;
    Op.Copy(Sources, Dir.filePath("full/"));
    CompareErrors(RelativeErrors(Op, Dir.path()), {"src/d/big: " + TranslateFmt("Copy.WriteTargetFailed", {""})});
    // The line must give the system's reason, so that the user sees the disk is full.
    QVERIFY2(Op.Errors().first().contains(QStringLiteral("No space left")), qPrintable(Op.Errors().first()));
    QCOMPARE(TreeOf(Dir.filePath("full")), (QStringList{"d/", "d/small=S", "d/z=Z"}));
    return;
  }
  // Mounting refused: a file-size limit in a child process stands in for the full disk.
  const QStringList Lines = RunInChild([] { LimitFileSize(1024 * 1024); },
                                       [&] {
                                         // This runs in the child, so the limit, which holds for a
                                         // whole process, does not reach the later tests. The
                                         // error lines come back as the return value; the files
                                         // are checked on the disk.
                                         TFileOperation Op;
                                         Op.Copy(Sources, Dir.filePath("dst/"));
                                         return Op.Errors();
                                       });
  CompareErrors(Lines, {Dir.filePath("src/d/big") + ": " + TranslateFmt("Copy.WriteTargetFailed", {""})});
  QCOMPARE(TreeOf(Dir.filePath("dst")), (QStringList{"d/", "d/small=S", "d/z=Z"}));
}

void TFileOpsCopyTest::readOnlyTarget() {
  QTemporaryDir Dir;
  MakeTree(Dir.path(), {"src/a=A", "src/b=B"});
  const QStringList Sources = Under(Dir.path(), {"src/a", "src/b"});
  QStringList Lines;
  TScratchMount ReadOnly(Dir.filePath("ro"), "size=1m");
  // Mounting needs rights the test may not have; the other branch uses a folder without write
  // permission instead.
  if (ReadOnly.MakeReadOnly()) {
    TFileOperation Op;
    Op.Copy(Sources, Dir.filePath("ro"));
    Lines = Op.Errors();
  } else {
    MakeTree(Dir.path(), {"ro/"});
    // Nobody has to own the tree, since QTemporaryDir lets just the owner in.
    GiveToNobody(Dir.path());
    // Mode 0555 can be read and entered but not written to. Root would write there anyway, so the
    // copy runs as nobody.
    QVERIFY(::chmod(Native(Dir.filePath("ro")).constData(), 0555) == 0);
    Lines = RunInChild(BecomeNobody, [&] {
      TFileOperation Op;
      Op.Copy(Sources, Dir.filePath("ro"));
      return Op.Errors();
    });
  }
  // Both branches give absolute paths; with the folder cut off, one expected list fits both.
  Lines.replaceInStrings(Dir.path() + QLatin1Char('/'), QString());
  // One line for each source: the first failure does not end the copy.
  CompareErrors(Lines, {"src/a: Copy.CreateTargetFailed", "src/b: Copy.CreateTargetFailed"});
  QCOMPARE(TreeOf(Dir.filePath("ro")), QStringList{});
  QCOMPARE(TreeOf(Dir.filePath("src")), (QStringList{"a=A", "b=B"}));
}

// Permission bits stop an ordinary user (not root): an unreadable folder and file are error lines.
// Counted first for the progress, as the commands do, the folder stops nothing.
void TFileOpsCopyTest::unreadableEntriesAsUser() {
  uid_t Uid;
  gid_t Gid;
  if (!NobodyIds(Uid, Gid))
    QSKIP("no user nobody on this machine");
  QTemporaryDir Dir;
  MakeTree(Dir.path(), {"src/d/a=A", "src/d/secret/x=X", "src/d/locked=L"});
  GiveToNobody(Dir.path());
  // Mode 0 shuts out the owner too, so it works although nobody now owns the tree.
  QVERIFY(::chmod(Native(Dir.filePath("src/d/secret")).constData(), 0) == 0);
  QVERIFY(::chmod(Native(Dir.filePath("src/d/locked")).constData(), 0) == 0);
  QStringList Lines = RunInChild(BecomeNobody, [&] {
    TFileOperation Op;
    // The count meets the unreadable folder first. It must neither throw nor add a line of its
    // own: secret is expected once below.
    Op.CountForProgress({Dir.filePath("src/d")});
    Op.Copy({Dir.filePath("src/d")}, Dir.filePath("dst/"));
    return Op.Errors();
  });
  Lines.replaceInStrings(Dir.path() + QLatin1Char('/'), QString());
  // The lines come in the order the folder was read, which is not fixed, so they are sorted.
  Lines.sort();
  CompareErrors(Lines, {"src/d/locked: Copy.OpenSourceFailed", "src/d/secret: Ops.ReadFolderFailed"});
  // No secret folder is made in the target when its source cannot be read, and the readable a is
  // copied all the same.
  QCOMPARE(TreeOf(Dir.filePath("dst")), (QStringList{"d/", "d/a=A"}));
}

// Copying needs no GUI application, so the tests run without a display.
QTEST_GUILESS_MAIN(TFileOpsCopyTest)
#include "tst_fileops_copy.moc"
