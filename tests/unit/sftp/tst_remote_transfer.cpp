// Transfers against a real sftp-server: downloads and uploads of files and trees, the overwrite
// question, moves that keep what did not arrive, a cancel in the middle of a file, remote times,
// remote deletes, new folders and renames, and names that are not UTF-8.
// labels: fileops remote
#include "uRemoteTransfer.h"

#include "../fileops/uFileOpsTest.h"
#include "uLang.h"
#include "uPlatformEntries.h"
#include "uPlatformNames.h"
#include "uPlatformRemove.h"
#include "uSftpFixture.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace FileOpsTest;

namespace {

// A server folder, a local folder and a connected session to the server.
struct TRig {
  // Members are destroyed in reverse order, so the session goes first, while the server fixture
  // and the local folder still exist. Keep Session the last member.
  TSftpServerFixture Server;
  QTemporaryDir LocalDir;
  std::unique_ptr<TRemoteSession> Session;

  QString RemoteRoot() const { return Server.Root(); }
  QString LocalRoot() const { return LocalDir.path(); }
  // P is taken as it stands: a trailing slash in it survives, which is how the tests mark a folder
  // item, and Remote("") gives the root with a slash, used as the destination of uploads.
  QString Remote(const QString& P) const { return RemoteRoot() + QLatin1Char('/') + P; }
  QString Local(const QString& P) const { return LocalRoot() + QLatin1Char('/') + P; }

  // Builds the session the long way, from the fixture's URL through the address parser. False
  // means that the URL did not parse or gave no session; an exception from Session->Connect()
  // passes through to the test.
  bool Connect() {
    TRemoteAddress Address;
    if (!ParseRemoteAddress(Server.Url(Server.Root() + QLatin1Char('/')), Address))
      return false;
    Session = Address.CreateSession();
    if (!Session)
      return false;
    Session->Connect();
    return true;
  }
};

// A macro and not a function: QVERIFY2 returns from the function it stands in, so in a helper a
// failed connection would leave the test running on with an unusable session. It also declares Rig
// in the test's own scope, where it lives until the test returns. The last statement has no
// semicolon; the caller writes it.
#define SET_UP_RIG(Rig)                                                                                \
  TRig Rig;                                                                                            \
  REQUIRE_SFTP_SERVER(Rig.Server);                                                                     \
  QVERIFY2(Rig.Connect(), "no SFTP session for the fixture's address")

// Error lines with both roots left out: "<path below a root>: <message>".
QStringList ErrorsOf(const TFileOperation& Op, const TRig& Rig) {
  // Works on a copy, as the roots are temporary paths that the data tables cannot know. The slash
  // after the root goes with it: "<root>/d/s/z: text" becomes "d/s/z: text", whichever of the two
  // roots it was below.
  QStringList Lines = Op.Errors();
  Lines.replaceInStrings(Rig.RemoteRoot() + QLatin1Char('/'), QString());
  Lines.replaceInStrings(Rig.LocalRoot() + QLatin1Char('/'), QString());
  return Lines;
}

// Makes a comparison independent of the order in which errors were reported. The expected list has
// to be written in sorted order too.
QStringList Sorted(QStringList L) {
  L.sort();
  return L;
}

// Answers the overwrite questions from Answers in turn and records each as "source > target".
struct TQuestions {
  QList<int> Answers;
  QStringList Asked;
  void Attach(TFileOperation& Op) {
    // The handler keeps a pointer to this object, so a TQuestions must stay where it is, neither
    // moved nor destroyed, for as long as the operation may ask.
    Op.OnOverwrite = [this](const TOverwriteItem& Source, const TOverwriteItem& Target) {
      Asked << Source.Location + QStringLiteral(" > ") + Target.Location;
      // The question was added to Asked just before, so size() - 1 is its own index: the first
      // takes Answers[0]. With one answer given, a second question looks up index 1, finds nothing
      // and gets oaCancel, so a surplus question ends the job and doesn't pass as agreed.
      return TOverwriteAnswer(Answers.value(Asked.size() - 1, oaCancel));
    };
  }
};

// Whole seconds only, the nanoseconds are dropped. A file that cannot be examined gives -1, which
// no expected time in these tests equals. A link is followed to its target.
qint64 MTimeOf(const QString& Path) {
  struct stat St {};
  return ::stat(EncodeFileName(Path).constData(), &St) == 0 ? qint64(St.st_mtim.tv_sec) : -1;
}

// The first entry is the access time and the second the modification time; both get the same
// value.
void SetMTime(const QString& Path, qint64 Seconds) {
  const struct timespec Times[2] = {{time_t(Seconds), 0}, {time_t(Seconds), 0}};
  // A failure here marks the test as failed but returns from this helper only; the calling test
  // still runs on.
  QVERIFY(::utimensat(AT_FDCWD, EncodeFileName(Path).constData(), Times, 0) == 0);
}

// A folder and a file in it, both by raw bytes.
void MakeRawTree(const QByteArray& Folder, const QByteArray& File, const QByteArray& Data) {
  // Raw bytes go straight to the system calls, so no conversion through QString can alter a name
  // before the transfer under test sees it. mkdir makes one level only: the parent must exist, and
  // the folder must not.
  QVERIFY(::mkdir(Folder.constData(), 0755) == 0);
  const int Fd = ::open((Folder + '/' + File).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  QVERIFY(Fd >= 0);
  // A short write counts as a failure too, so the source file is known to be complete.
  QVERIFY(::write(Fd, Data.constData(), size_t(Data.size())) == Data.size());
  ::close(Fd);
}

} // namespace

// Qt Test calls each slot ending in _data first and then runs the slot of the same name once per
// row. Each test, and each row of it, sets up its own rig, so no files or sessions carry over and
// the order of the slots doesn't matter.
class TRemoteTransferTest : public QObject {
  Q_OBJECT

private slots:
  void download_data();
  void download();
  void overwriteOnDownload_data();
  void overwriteOnDownload();
  void failedOpenKeepsTheLocalFile();
  void kindsThatDoNotMatchOnDownload();
  void moveDownload_data();
  void moveDownload();
  void cancelDuringLargeDownload();
  void cancelWhileTheServerHangs();
  void abortedUploadIsTidiedAtTheNextConnection();
  void remoteTimes_data();
  void remoteTimes();
  void upload_data();
  void upload();
  void overwriteOnUpload_data();
  void overwriteOnUpload();
  void moveUpload_data();
  void moveUpload();
  void moveKeepsWhatAppearedMeanwhile_data();
  void moveKeepsWhatAppearedMeanwhile();
  void deleteRemote_data();
  void deleteRemote();
  void makeAndRename_data();
  void makeAndRename();
  void namesThatAreNotUtf8_data();
  void namesThatAreNotUtf8();
};

void TRemoteTransferTest::download_data() {
  // Trees are written one entry per string: "a=AAA" is a file with its content, "d/" a folder,
  // "l->t" a link with its target and "big#3000000" a file of that many bytes. Parent folders need
  // no entry when a tree is made, but a tree that is read back lists them, so Expected has to name
  // them.
  QTest::addColumn<QStringList>("Remote");   // the server's tree
  QTest::addColumn<QStringList>("Items");    // below the server's root; folders end with '/'
  QTest::addColumn<QString>("Dest");         // below the local folder
  QTest::addColumn<QStringList>("Expected"); // the local tree afterwards
  QTest::addColumn<int>("Total");            // planned files: folders are no items of the progress
  QTest::addColumn<qint64>("Bytes");
  QTest::addColumn<QStringList>("Errors");

  QTest::newRow("one file") << QStringList{"a=AAA"} << QStringList{"a"} << "dst"
                            << QStringList{"dst/", "dst/a=AAA"} << 1 << qint64(3) << QStringList{};
  // Three files of 1, 2 and 3 bytes give the total of 6; the folders d, s and t add nothing to
  // either count.
  QTest::newRow("a tree with hidden entries and an empty subfolder")
      << QStringList{"d/x=X", "d/.h=HH", "d/s/y=YYY", "d/s/t/"} << QStringList{"d/"} << "dst"
      << QStringList{"dst/", "dst/d/", "dst/d/.h=HH", "dst/d/s/", "dst/d/s/t/", "dst/d/s/y=YYY", "dst/d/x=X"} << 3
      << qint64(6) << QStringList{};
  // Nothing is planned as a file, so both totals stay 0, yet the folder itself still has to be
  // made.
  QTest::newRow("an empty folder is an empty local folder")
      << QStringList{"e/"} << QStringList{"e/"} << "dst" << QStringList{"dst/", "dst/e/"} << 0 << qint64(0)
      << QStringList{};
  // Neither deep nor deep/er exists beforehand. The file "other" is not among the items and must
  // not arrive.
  QTest::newRow("files and folders into a folder made with its parents")
      << QStringList{"a=A", "d/b=B", "other=O"} << QStringList{"a", "d/"} << "deep/er"
      << QStringList{"deep/", "deep/er/", "deep/er/a=A", "deep/er/d/", "deep/er/d/b=B"} << 2 << qint64(2)
      << QStringList{};
  // Far more than fits into one SFTP packet, so the content has to be put together from many
  // reads.
  QTest::newRow("a big file") << QStringList{"big#3000000"} << QStringList{"big"} << "dst"
                              << QStringList{"dst/", "dst/big#3000000"} << 1 << qint64(3000000) << QStringList{};
  // A link back into a folder being downloaded would be planned without end: one error line instead.
  QTest::newRow("a link to its own folder")
      << QStringList{"d/a=A", "d/loop->."} << QStringList{"d/"} << "dst" << QStringList{"dst/", "dst/d/", "dst/d/a=A"}
      << 1 << qint64(1) << QStringList{"d/loop/: Ops.LinkLoop"};
  // p1 leads to top, which is not itself being downloaded, so it becomes a local folder. The d
  // found inside it is top/d again, the folder the download began with, and there the descent
  // stops. So p1 and p2 arrive empty, with one error line for each.
  QTest::newRow("two links to the folder above")
      << QStringList{"top/d/a=A", "top/d/p1->..", "top/d/p2->.."} << QStringList{"top/d/"} << "dst"
      << QStringList{"dst/", "dst/d/", "dst/d/a=A", "dst/d/p1/", "dst/d/p2/"} << 1 << qint64(1)
      << QStringList{"top/d/p1/d/: Ops.LinkLoop", "top/d/p2/d/: Ops.LinkLoop"};
  // "d/.." would lead back to the server's root. It is refused by its name alone, so neither a nor
  // a second copy of f turns up.
  QTest::newRow("a parent reference is no name; the other item still comes")
      << QStringList{"d/a=A", "f=F"} << QStringList{"d/..", "f"} << "dst" << QStringList{"dst/", "dst/f=F"} << 1
      << qint64(1) << QStringList{"d/..: Remote.UnsafeName"};
}

void TRemoteTransferTest::download() {
  QFETCH(QStringList, Remote);
  QFETCH(QStringList, Items);
  QFETCH(QString, Dest);
  QFETCH(QStringList, Expected);
  QFETCH(int, Total);
  QFETCH(qint64, Bytes);
  QFETCH(QStringList, Errors);
  SET_UP_RIG(Rig);
  MakeTree(Rig.RemoteRoot(), Remote);
  // Taken before the transfer to show that a plain download leaves the server's tree as it was.
  const QStringList ServerBefore = TreeOf(Rig.RemoteRoot());

  TRemoteTransfer Op(*Rig.Session);
  // The last argument chooses between a copy (false) and a move (true).
  Op.Download(Under(Rig.RemoteRoot(), Items), Rig.Local(Dest), false);
  // Joined into one string so that a failure prints both trees whole; comparing the lists would
  // report only the first difference. It also makes the order of the entries count.
  QCOMPARE(TreeOf(Rig.LocalRoot()).join(" | "), Expected.join(" | "));
  QCOMPARE(TreeOf(Rig.RemoteRoot()), ServerBefore);
  CompareErrors(ErrorsOf(Op, Rig), Errors);
  QCOMPARE(Op.TotalItems(), Total);
  // Done equals Total even in the rows with errors: a refused link or name was never planned as a
  // file, so it is missing from both counts.
  QCOMPARE(Op.DoneItems(), Total);
  QCOMPARE(Op.TotalBytes(), Bytes);
  QCOMPARE(Op.DoneBytes(), Bytes);
}

void TRemoteTransferTest::overwriteOnDownload_data() {
  QTest::addColumn<int>("Answer");
  QTest::addColumn<QString>("Content"); // of the local file afterwards
  QTest::addColumn<bool>("Aborted");
  QTest::addColumn<int>("Done");

  QTest::newRow("yes replaces the local file") << int(oaYes) << "new data" << false << 1;
  // The file is settled once the user has said no, so it counts as done with its full size
  // although nothing was written. Otherwise the progress could never reach its total.
  QTest::newRow("no keeps it and still advances the progress") << int(oaNo) << "old" << false << 1;
  QTest::newRow("cancel ends the job quietly") << int(oaCancel) << "old" << true << 0;
}

void TRemoteTransferTest::overwriteOnDownload() {
  QFETCH(int, Answer);
  QFETCH(QString, Content);
  QFETCH(bool, Aborted);
  QFETCH(int, Done);
  SET_UP_RIG(Rig);
  MakeTree(Rig.RemoteRoot(), {"a=new data"});
  MakeTree(Rig.LocalRoot(), {"dst/a=old"});

  TRemoteTransfer Op(*Rig.Session);
  TQuestions Questions{{Answer}, {}};
  Questions.Attach(Op);
  bool WasAborted = false;
  try {
    // Only the cancel row is expected to throw. Any other exception is not caught here and fails
    // the test.
    Op.Download({Rig.Remote("a")}, Rig.Local("dst"), false);
  } catch (const EOperationAborted&) {
    WasAborted = true;
  }
  QCOMPARE(WasAborted, Aborted);
  // Exactly one question, with the remote side shown as a URL and the local side as a plain path.
  QCOMPARE(Questions.Asked, QStringList{Rig.Server.Url(Rig.Remote("a")) + " > " + Rig.Local("dst/a")});
  QCOMPARE(QString::fromUtf8(ReadTestFile(Rig.Local("dst/a"))), Content);
  QVERIFY(Op.Errors().isEmpty());
  QCOMPARE(Op.DoneItems(), Done);
  // "new data" is 8 bytes long: 8 are counted for yes and also for no, and 0 after a cancel.
  QCOMPARE(Op.DoneBytes(), Done * qint64(8));
}

// The server cannot open the remote file (a link to nowhere) before a byte is read: the local file
// the user agreed to replace is still there as it was.
void TRemoteTransferTest::failedOpenKeepsTheLocalFile() {
  SET_UP_RIG(Rig);
  MakeTree(Rig.RemoteRoot(), {"a->nowhere"});
  MakeTree(Rig.LocalRoot(), {"dst/a=old"});
  TRemoteTransfer Op(*Rig.Session);
  TQuestions Questions{{oaYes}, {}};
  Questions.Attach(Op);
  Op.Download({Rig.Remote("a")}, Rig.Local("dst"), false);
  // Only the number of error lines is checked, not the wording.
  QCOMPARE(Op.Errors().size(), 1);
  // Compares the whole local tree, so a partial or temporary file left beside the old one would
  // show up as well.
  QCOMPARE(TreeOf(Rig.LocalRoot()).join(" | "), QStringLiteral("dst/ | dst/a=old"));
}

// A remote file where a local folder of its name stands, or a remote folder where a local file stands:
// one clear error line each, and no overwrite question that could only lead to a failure.
void TRemoteTransferTest::kindsThatDoNotMatchOnDownload() {
  SET_UP_RIG(Rig);
  MakeTree(Rig.RemoteRoot(), {"f=F", "d/x=X"});
  MakeTree(Rig.LocalRoot(), {"dst/f/", "dst/d=D"});
  TRemoteTransfer Op(*Rig.Session);
  // Two answers stand ready, so an unwanted question would not cancel the job; it would be seen in
  // Asked below.
  TQuestions Questions{{oaYes, oaYes}, {}};
  Questions.Attach(Op);
  Op.Download({Rig.Remote("f"), Rig.Remote("d/")}, Rig.Local("dst"), false);
  CompareErrors(ErrorsOf(Op, Rig), {"f: Remote.LocalFolderInTheWay", "d/: Remote.LocalFileInTheWay"});
  QCOMPARE(Questions.Asked, QStringList{});
  // The empty folder f and the file d are as they were, and x, from inside the remote d, has not
  // landed anywhere.
  QCOMPARE(TreeOf(Rig.LocalRoot()).join(" | "), QStringLiteral("dst/ | dst/d=D | dst/f/"));
}

void TRemoteTransferTest::moveDownload_data() {
  QTest::addColumn<QStringList>("Remote");
  QTest::addColumn<QStringList>("Items");
  QTest::addColumn<QStringList>("LocalBefore");
  QTest::addColumn<QString>("Unwritable"); // a local folder made read-only, '' for none
  QTest::addColumn<int>("Answer");         // to every overwrite question
  QTest::addColumn<QStringList>("RemoteAfter");
  QTest::addColumn<QStringList>("LocalAfter");
  QTest::addColumn<QStringList>("Errors");

  // Each item goes from the server with all it held, the empty folder d/e included. "keep" was not
  // chosen and stays.
  QTest::newRow("all arrived: the items leave the server")
      << QStringList{"d/a=A", "d/s/b=B", "d/e/", "f=F", "keep=K"} << QStringList{"d/", "f"} << QStringList{} << ""
      << int(oaYes)
      << QStringList{"keep=K"}
      << QStringList{"dst/", "dst/d/", "dst/d/a=A", "dst/d/e/", "dst/d/s/", "dst/d/s/b=B", "dst/f=F"} << QStringList{};
  // Items are kept or removed as a whole: z fails, so all of d stays on the server, even d/a,
  // which did arrive. f is an item of its own and leaves.
  QTest::newRow("a file the server cannot read keeps its whole item there")
      << QStringList{"d/a=A", "d/s/z->nowhere", "f=F"} << QStringList{"d/", "f"} << QStringList{} << "" << int(oaYes)
      << QStringList{"d/", "d/a=A", "d/s/", "d/s/z->nowhere"}
      << QStringList{"dst/", "dst/d/", "dst/d/a=A", "dst/d/s/", "dst/f=F"} << QStringList{"d/s/z: "};
  // dst/d/s exists already and is read-only, so b cannot be created in it. The error line names
  // the remote file, d/s/b, and not the local path dst/d/s/b.
  QTest::newRow("a local folder that cannot be written keeps the item on the server")
      << QStringList{"d/a=A", "d/s/b=B", "f=F"} << QStringList{"d/", "f"} << QStringList{"dst/d/s/"} << "dst/d/s"
      << int(oaYes)
      << QStringList{"d/", "d/a=A", "d/s/", "d/s/b=B"}
      << QStringList{"dst/", "dst/d/", "dst/d/a=A", "dst/d/s/", "dst/f=F"} << QStringList{"d/s/b: "};
  // A file the user chose to keep is no error, so there is no error line; but the remote file did
  // not travel, and deleting it would lose it.
  QTest::newRow("a file left as it was keeps its item on the server")
      << QStringList{"d/a=A", "f=F"} << QStringList{"d/", "f"} << QStringList{"dst/d/a=old"} << "" << int(oaNo)
      << QStringList{"d/", "d/a=A"} << QStringList{"dst/", "dst/d/", "dst/d/a=old", "dst/f=F"} << QStringList{};
  // A link is moved as a link: what it leads to stays on the server.
  QTest::newRow("a link to a folder inside the item goes, what it leads to stays")
      << QStringList{"d/a=A", "d/l->../t", "t/x=X"} << QStringList{"d/"} << QStringList{} << "" << int(oaYes)
      << QStringList{"t/", "t/x=X"} << QStringList{"dst/", "dst/d/", "dst/d/a=A", "dst/d/l/", "dst/d/l/x=X"}
      << QStringList{};
  // The local side gets a real folder with a copy of x, while the server loses just the link l.
  // Following the link when deleting would empty t.
  QTest::newRow("an item that is a link to a folder goes as a link")
      << QStringList{"l->t", "t/x=X"} << QStringList{"l/"} << QStringList{} << "" << int(oaYes)
      << QStringList{"t/", "t/x=X"} << QStringList{"dst/", "dst/l/", "dst/l/x=X"} << QStringList{};
  // "d/../" is the server's root. Had the move accepted it, the delete at the end would have
  // reached f and everything else there. The destination folder is made even so.
  QTest::newRow("a parent reference is neither planned nor deleted")
      << QStringList{"d/a=A", "f=F"} << QStringList{"d/../"} << QStringList{} << "" << int(oaYes)
      << QStringList{"d/", "d/a=A", "f=F"} << QStringList{"dst/"} << QStringList{"d/../: Remote.UnsafeName"};
}

void TRemoteTransferTest::moveDownload() {
  QFETCH(QStringList, Remote);
  QFETCH(QStringList, Items);
  QFETCH(QStringList, LocalBefore);
  QFETCH(QString, Unwritable);
  QFETCH(int, Answer);
  QFETCH(QStringList, RemoteAfter);
  QFETCH(QStringList, LocalAfter);
  QFETCH(QStringList, Errors);
  SET_UP_RIG(Rig);
  MakeTree(Rig.RemoteRoot(), Remote);
  MakeTree(Rig.LocalRoot(), LocalBefore);

  TRemoteTransfer Op(*Rig.Session);
  TQuestions Questions{{Answer, Answer}, {}};
  Questions.Attach(Op);
  {
    // The read-only mode below stops only a process that is bound by permission bits, which root
    // is not. The block keeps this object alive just for the chmod calls and the move.
    const TWithoutPermissionOverride AsUser;
    if (!Unwritable.isEmpty())
      QVERIFY(::chmod(EncodeFileName(Rig.Local(Unwritable)).constData(), 0555) == 0);
    Op.Download(Under(Rig.RemoteRoot(), Items), Rig.Local("dst"), true);
    // Made writable again before the trees are compared, so that the temporary folder can be
    // removed even if a file did land in there.
    if (!Unwritable.isEmpty())
      ::chmod(EncodeFileName(Rig.Local(Unwritable)).constData(), 0755);
  }
  // The server's tree is the point of this test: it shows for each item whether it was deleted or
  // kept.
  QCOMPARE(TreeOf(Rig.RemoteRoot()).join(" | "), RemoteAfter.join(" | "));
  QCOMPARE(TreeOf(Rig.LocalRoot()).join(" | "), LocalAfter.join(" | "));
  CompareErrors(ErrorsOf(Op, Rig), Errors);
}

void TRemoteTransferTest::cancelDuringLargeDownload() {
  SET_UP_RIG(Rig);
  // 2 GiB by its length, so the transfer lasts long enough for the cancel to land in the middle,
  // but sparse, so it takes hardly any disk space. The cast matters: 2 << 30 does not fit an int.
  WriteSparseTestFile(Rig.Remote("big"), qint64(2) << 30, {{0, 4096}});
  // Stands second in the list of items; its absence afterwards shows that the cancel ended the
  // whole job and not just the current file.
  MakeTree(Rig.RemoteRoot(), {"small=S"});

  TRemoteTransfer Op(*Rig.Session);
  // Atomic because the main thread polls it while the worker runs. Aborted and Failure are plain
  // variables and may be read only after the join.
  std::atomic<bool> Ended = false;
  bool Aborted = false;
  QString Failure;
  // An exception that leaves a thread's function ends the whole program, so both kinds are caught
  // here and handed over as values. The abort has its own handler, placed first, to tell a cancel
  // from a real failure.
  std::thread Worker([&] {
    try {
      Op.Download({Rig.Remote("big"), Rig.Remote("small")}, Rig.Local("dst"), false);
    } catch (const EOperationAborted&) {
      Aborted = true;
    } catch (const std::exception& E) {
      Failure = QString::fromUtf8(E.what());
    }
    Ended = true;
  });
  // Waits for the first bytes, so that the cancel comes in the middle of a file and not before it
  // was opened. Ended stops the loop if the worker finishes or fails without having moved a byte.
  while (Op.DoneBytes() == 0 && !Ended)
    std::this_thread::yield();
  Op.Cancel();
  // Join first, check afterwards: a failed QVERIFY returns at once, and destroying a thread that
  // can still be joined ends the program.
  Worker.join();
  QVERIFY2(Failure.isEmpty(), qPrintable(Failure));
  QVERIFY2(Aborted, "the download ended before the cancel reached it");
  // The part that had already arrived must be gone, or it could be taken for the complete file.
  QVERIFY(!PathExists(Rig.Local("dst/big")));
  QVERIFY(!PathExists(Rig.Local("dst/small")));
  QCOMPARE(Op.DoneItems(), 0);
  QVERIFY(Op.Errors().isEmpty());
}

// The server blocks opening a named pipe nobody writes to: only breaking the connection ends the wait.
// The cancel then ends the job as a cancel, with no error line and no partial file, and the session
// works again at its next request.
void TRemoteTransferTest::cancelWhileTheServerHangs() {
  SET_UP_RIG(Rig);
  QCOMPARE(::mkfifo(EncodeFileName(Rig.Remote("pipe")).constData(), 0600), 0);
  MakeTree(Rig.RemoteRoot(), {"after=A"});
  TRemoteTransfer Op(*Rig.Session);
  // Set before the worker starts, so it holds from the transfer's first request on.
  Op.AbortOnCancel = true;
  std::atomic<bool> Ended = false;
  bool Aborted = false;
  std::thread Worker([&] {
    try {
      Op.Download({Rig.Remote("pipe"), Rig.Remote("after")}, Rig.Local("dst"), false);
    } catch (const EOperationAborted&) {
      Aborted = true;
    } catch (const std::exception&) {
    }
    Ended = true;
  });
  // Gives the worker time to reach the blocked open. That it has not ended by then shows that it
  // really is stuck, as a pipe without data would otherwise be done at once.
  QTest::qWait(300);
  QVERIFY(!Ended);
  Op.Cancel();
  // Polls with a limit of 10 seconds: a plain join would hang the whole test run if the cancel did
  // not get through.
  const bool EndedInTime = QTest::qWaitFor([&] { return bool(Ended); }, 10000);
  // Opening the writing end completes the server's waiting open, and closing it at once gives that
  // reader an end of file. O_NONBLOCK keeps this thread from blocking in its turn when no reader
  // is there; the open then just fails.
  if (!EndedInTime) // let the server go so the worker can be joined
    ::close(::open(EncodeFileName(Rig.Remote("pipe")).constData(), O_WRONLY | O_NONBLOCK));
  Worker.join();
  QVERIFY2(EndedInTime, "the cancel did not end a transfer from a server that does not answer");
  QVERIFY(Aborted);
  QVERIFY(Op.Errors().isEmpty());
  QVERIFY(!PathExists(Rig.Local("dst/pipe")));
  QVERIFY(!PathExists(Rig.Local("dst/after")));
  TRemoteItem Item;
  QVERIFY(Rig.Session->Stat(Rig.Remote("after"), Item));
}

// A cancel that breaks the connection does not wait for a new one to tidy up: the new file's partial
// copy beside the old one goes at the next connection, and the old file was never touched.
void TRemoteTransferTest::abortedUploadIsTidiedAtTheNextConnection() {
  SET_UP_RIG(Rig);
  MakeTree(Rig.RemoteRoot(), {"big=old"});
  WriteSparseTestFile(Rig.Local("big"), qint64(1) << 30, {{0, 4096}});
  TRemoteTransfer Op(*Rig.Session);
  Op.AbortOnCancel = true;
  // Agrees to replace the old file, so the upload gets as far as writing its partial copy.
  Op.OnOverwrite = [](const TOverwriteItem&, const TOverwriteItem&) { return oaYes; };
  std::atomic<bool> Ended = false;
  std::thread Worker([&] {
    try {
      // How the worker ended is not recorded; the test judges by what is on the server afterwards.
      Op.Upload({Rig.Local("big")}, Rig.Remote(""), false);
    } catch (const std::exception&) {
    }
    Ended = true;
  });
  // Once bytes are counted, the upload is under way and there is something to tidy up.
  while (Op.DoneBytes() == 0 && !Ended)
    std::this_thread::yield();
  Op.Cancel();
  Worker.join();
  // Has to come before the List below, which makes the second connection. Reading the old file in
  // between goes through the local disk and leaves the session alone.
  QCOMPARE(Rig.Server.Starts().size(), 1); // no connection was made for tidying
  QCOMPARE(ReadTestFile(Rig.Remote("big")), QByteArray("old"));
  // This request reconnects. One entry in the answer means that the partial copy was removed
  // before the folder was listed; the next line confirms it on the disk.
  QCOMPARE(Rig.Session->List(Rig.RemoteRoot() + '/').size(), 1);
  QCOMPARE(TreeOf(Rig.RemoteRoot()), QStringList{"big=old"});
}

void TRemoteTransferTest::remoteTimes_data() {
  QTest::addColumn<QString>("Item");
  QTest::addColumn<QString>("File"); // the remote file whose time is set, and its local copy below dst
  QTest::addColumn<qint64>("Seconds");
  QTest::addColumn<bool>("Applied");

  // 981173106 seconds after the epoch lies in 2001, so a copy that merely kept the time it was
  // written cannot match by accident.
  QTest::newRow("a file item gets its remote time") << "a" << "a" << qint64(981173106) << true;
  // The item is the folder here, so the file is met only through the folder's listing.
  QTest::newRow("a file inside a folder gets its listed time") << "d/" << "d/f" << qint64(981173106) << true;
  QTest::newRow("time 0 is unknown: the file keeps the time it was written") << "a" << "a" << qint64(0) << false;
}

void TRemoteTransferTest::remoteTimes() {
  QFETCH(QString, Item);
  QFETCH(QString, File);
  QFETCH(qint64, Seconds);
  QFETCH(bool, Applied);
  SET_UP_RIG(Rig);
  MakeTree(Rig.RemoteRoot(), {File + "=data"});
  SetMTime(Rig.Remote(File), Seconds);

  // One second is taken off because file times come from a clock that can lag slightly behind
  // std::time; without it a file written at the turn of a second could look too old.
  const qint64 Before = qint64(std::time(nullptr)) - 1;
  TRemoteTransfer Op(*Rig.Session);
  Op.Download({Rig.Remote(Item)}, Rig.Local("dst"), false);
  QVERIFY(Op.Errors().isEmpty());
  const qint64 Local = MTimeOf(Rig.Local("dst/" + File));
  if (Applied)
    QCOMPARE(Local, Seconds);
  else
    QVERIFY2(Local >= Before, qPrintable(QString::number(Local)));
}

void TRemoteTransferTest::upload_data() {
  QTest::addColumn<QStringList>("Local");
  QTest::addColumn<QStringList>("Remote");  // the server's tree before
  QTest::addColumn<QStringList>("Sources"); // below the local folder
  QTest::addColumn<QString>("DestDir");     // below the server's root
  QTest::addColumn<QStringList>("Expected"); // the server's tree afterwards
  QTest::addColumn<QStringList>("Errors");

  // Sources are local paths without a trailing slash, even for the folder d. Its empty subfolder e
  // has to be made on the server too.
  QTest::newRow("files and a tree")
      << QStringList{"a=A", "d/x=X", "d/.h=H", "d/s/y=Y", "d/e/"} << QStringList{} << QStringList{"a", "d"} << ""
      << QStringList{"a=A", "d/", "d/.h=H", "d/e/", "d/s/", "d/s/y=Y", "d/x=X"} << QStringList{};
  // The trailing slash changes nothing: d itself is created in "in/", giving in/d/x, and its
  // content is not poured into the destination.
  QTest::newRow("into a subfolder, a source with a trailing slash")
      << QStringList{"d/x=X"} << QStringList{"in/"} << QStringList{"d/"} << "in/"
      << QStringList{"in/", "in/d/", "in/d/x=X"} << QStringList{};
  // Merging adds and never clears: old=O and s/o=O are still there beside the new files.
  QTest::newRow("a folder merges into the remote folder of its name")
      << QStringList{"d/new=N", "d/s/n=N"} << QStringList{"d/old=O", "d/s/o=O"} << QStringList{"d"} << ""
      << QStringList{"d/", "d/new=N", "d/old=O", "d/s/", "d/s/n=N", "d/s/o=O"} << QStringList{};
  QTest::newRow("a file onto a remote folder: kind mismatch; the next source still goes")
      << QStringList{"a=A", "b=B"} << QStringList{"a/"} << QStringList{"a", "b"} << ""
      << QStringList{"a/", "b=B"} << QStringList{"a: Remote.FolderInTheWay"};
  // The remote file stays, and nothing from inside the local folder is tried, so there is a single
  // error line.
  QTest::newRow("a folder onto a remote file: kind mismatch")
      << QStringList{"d/x=X"} << QStringList{"d=D"} << QStringList{"d"} << "" << QStringList{"d=D"}
      << QStringList{"d: Remote.FileInTheWay"};
  QTest::newRow("a link to a file goes as that file")
      << QStringList{"t=T", "l->t"} << QStringList{} << QStringList{"l"} << "" << QStringList{"l=T"}
      << QStringList{};
  // Unlike a download, which follows links to folders, an upload reports them and goes on: x still
  // arrives. The same refusal covers a link inside a tree (d/up) and one given as a source (l).
  QTest::newRow("links to folders are refused, not followed")
      << QStringList{"d/x=X", "d/up->..", "l->d"} << QStringList{} << QStringList{"d", "l"} << ""
      << QStringList{"d/", "d/x=X"} << QStringList{"d/up: Remote.LinkedFolder", "l: Remote.LinkedFolder"};
}

void TRemoteTransferTest::upload() {
  QFETCH(QStringList, Local);
  QFETCH(QStringList, Remote);
  QFETCH(QStringList, Sources);
  QFETCH(QString, DestDir);
  QFETCH(QStringList, Expected);
  QFETCH(QStringList, Errors);
  SET_UP_RIG(Rig);
  MakeTree(Rig.LocalRoot(), Local);
  MakeTree(Rig.RemoteRoot(), Remote);
  const QStringList LocalBefore = TreeOf(Rig.LocalRoot());

  TRemoteTransfer Op(*Rig.Session);
  TQuestions Questions{{oaYes}, {}};
  Questions.Attach(Op);
  Op.Upload(Under(Rig.LocalRoot(), Sources), Rig.Remote(DestDir), false);
  QCOMPARE(TreeOf(Rig.RemoteRoot()).join(" | "), Expected.join(" | "));
  QCOMPARE(TreeOf(Rig.LocalRoot()), LocalBefore);
  // The expected errors in the table are therefore in sorted order, such as d/up before l.
  CompareErrors(Sorted(ErrorsOf(Op, Rig)), Errors);
  // In no row does a file meet a file, so a question would mean that a folder merge or a kind
  // mismatch was taken for an overwrite.
  QCOMPARE(Questions.Asked, QStringList{});
}

void TRemoteTransferTest::overwriteOnUpload_data() {
  QTest::addColumn<int>("Answer");
  QTest::addColumn<QString>("Content"); // of the remote file afterwards

  QTest::newRow("yes replaces the remote file") << int(oaYes) << "new";
  QTest::newRow("no keeps it") << int(oaNo) << "old";
}

void TRemoteTransferTest::overwriteOnUpload() {
  QFETCH(int, Answer);
  QFETCH(QString, Content);
  SET_UP_RIG(Rig);
  MakeTree(Rig.LocalRoot(), {"a=new"});
  MakeTree(Rig.RemoteRoot(), {"a=old"});

  TRemoteTransfer Op(*Rig.Session);
  TQuestions Questions{{Answer}, {}};
  Questions.Attach(Op);
  Op.Upload({Rig.Local("a")}, Rig.Remote(""), false);
  // The question names the full remote location.
  QCOMPARE(Questions.Asked, QStringList{Rig.Local("a") + " > " + Rig.Server.Url(Rig.Remote("a"))});
  QCOMPARE(QString::fromUtf8(ReadTestFile(Rig.Remote("a"))), Content);
  QVERIFY(Op.Errors().isEmpty());
  // One item and the 3 bytes of "new" are counted for both answers, as a file that was kept counts
  // as settled.
  QCOMPARE(Op.DoneItems(), 1);
  QCOMPARE(Op.DoneBytes(), qint64(3));
}

void TRemoteTransferTest::moveUpload_data() {
  QTest::addColumn<QStringList>("Local");
  QTest::addColumn<QStringList>("Remote");
  QTest::addColumn<int>("Answer");
  QTest::addColumn<QStringList>("LocalAfter");
  QTest::addColumn<QStringList>("RemoteAfter");
  QTest::addColumn<QStringList>("Errors");

  // Nothing is left locally, not even the empty folder d/e.
  QTest::newRow("all arrived: the sources go")
      << QStringList{"a=A", "d/x=X", "d/e/"} << QStringList{} << int(oaYes) << QStringList{}
      << QStringList{"a=A", "d/", "d/e/", "d/x=X"} << QStringList{};
  // The server has a file where the folder d/s would go, so y cannot travel. All of d stays local,
  // and x now exists on both sides; a is a source of its own and goes.
  QTest::newRow("a failure inside a folder keeps that folder whole")
      << QStringList{"a=A", "d/x=X", "d/s/y=Y"} << QStringList{"d/s=S"} << int(oaYes)
      << QStringList{"d/", "d/s/", "d/s/y=Y", "d/x=X"} << QStringList{"a=A", "d/", "d/s=S", "d/x=X"}
      << QStringList{"d/s: Remote.FileInTheWay"};
  QTest::newRow("a file left as it was keeps its source")
      << QStringList{"a=A", "d/x=X"} << QStringList{"a=old"} << int(oaNo) << QStringList{"a=A"}
      << QStringList{"a=old", "d/", "d/x=X"} << QStringList{};
}

void TRemoteTransferTest::moveUpload() {
  QFETCH(QStringList, Local);
  QFETCH(QStringList, Remote);
  QFETCH(int, Answer);
  QFETCH(QStringList, LocalAfter);
  QFETCH(QStringList, RemoteAfter);
  QFETCH(QStringList, Errors);
  SET_UP_RIG(Rig);
  MakeTree(Rig.LocalRoot(), Local);
  MakeTree(Rig.RemoteRoot(), Remote);

  TRemoteTransfer Op(*Rig.Session);
  TQuestions Questions{{Answer}, {}};
  Questions.Attach(Op);
  // The sources are fixed, so every row has to provide both a and d in its local tree.
  Op.Upload(Under(Rig.LocalRoot(), {"a", "d"}), Rig.Remote(""), true);
  QCOMPARE(TreeOf(Rig.LocalRoot()).join(" | "), LocalAfter.join(" | "));
  QCOMPARE(TreeOf(Rig.RemoteRoot()).join(" | "), RemoteAfter.join(" | "));
  CompareErrors(ErrorsOf(Op, Rig), Errors);
}

void TRemoteTransferTest::moveKeepsWhatAppearedMeanwhile_data() {
  QTest::addColumn<bool>("Up");
  QTest::newRow("down") << false;
  QTest::newRow("up") << true;
}

// A file written into the source folder while the move runs (between its two files) did not travel:
// it stays, and so does its folder; exactly the files that arrived leave the source.
void TRemoteTransferTest::moveKeepsWhatAppearedMeanwhile() {
  QFETCH(bool, Up);
  SET_UP_RIG(Rig);
  // Both are paths on this machine, as the server's root is a local folder too. MakeTree and
  // TreeOf can therefore work on either side without using the session.
  const QString From = Up ? Rig.LocalRoot() : Rig.RemoteRoot();
  const QString To = Up ? Rig.RemoteRoot() : Rig.Local("dst");
  MakeTree(From, {"d/a=A", "d/b=B"});
  TRemoteTransfer Op(*Rig.Session);
  // By the time b is announced the plan has been made and a is dealt with, so the new file appears
  // too late to be part of the move. A delete of the whole folder at the end would take it along
  // unseen.
  Op.OnProgress = [&](const QString& Item, bool&) {
    if (Item == From + "/d/b")
      MakeTree(From, {"d/new=N"});
  };
  if (Up)
    Op.Upload({Rig.Local("d")}, Rig.Remote(""), true);
  else
    Op.Download({Rig.Remote("d/")}, Rig.Local("dst"), true);
  QCOMPARE(Op.Errors(), QStringList());
  // a and b were removed one by one; d remains because it still holds the new file.
  QCOMPARE(TreeOf(From).join(" | "), QStringLiteral("d/ | d/new=N"));
  QCOMPARE(TreeOf(To).join(" | "), QStringLiteral("d/ | d/a=A | d/b=B"));
}

void TRemoteTransferTest::deleteRemote_data() {
  QTest::addColumn<QStringList>("Remote");
  QTest::addColumn<QStringList>("Items");
  QTest::addColumn<QStringList>("Expected");
  QTest::addColumn<int>("Done"); // the chosen items removed, each once whatever it held
  QTest::addColumn<QStringList>("Errors");

  // Done is 3, for d, e and f, however many entries lay below d.
  QTest::newRow("nested trees and a file")
      << QStringList{"d/a=A", "d/.h=H", "d/s/b=B", "d/s/t/", "e/", "f=F", "keep=K"} << QStringList{"d/", "e/", "f"}
      << QStringList{"keep=K"} << 3 << QStringList{};
  // The total is 2 because both chosen items count, but only f is done.
  QTest::newRow("a missing item is an error line; the rest goes")
      << QStringList{"f=F"} << QStringList{"gone", "f"} << QStringList{} << 1 << QStringList{"gone: "};
  // A link to a folder lists as a folder, but deleting it must remove the link, never empty its target.
  QTest::newRow("a link to a folder goes as a link")
      << QStringList{"t/a=A", "l->t"} << QStringList{"l/"} << QStringList{"t/", "t/a=A"} << 1 << QStringList{};
  // Here the link is found while its parent is being emptied. Descending into it would delete t/a
  // outside the chosen tree.
  QTest::newRow("a link to a folder inside a deleted tree")
      << QStringList{"d/l->../t", "d/b=B", "t/a=A"} << QStringList{"d/"} << QStringList{"t/", "t/a=A"} << 1
      << QStringList{};
}

void TRemoteTransferTest::deleteRemote() {
  QFETCH(QStringList, Remote);
  QFETCH(QStringList, Items);
  QFETCH(QStringList, Expected);
  QFETCH(int, Done);
  QFETCH(QStringList, Errors);
  SET_UP_RIG(Rig);
  MakeTree(Rig.RemoteRoot(), Remote);

  TRemoteTransfer Op(*Rig.Session);
  Op.DeleteRemote(Under(Rig.RemoteRoot(), Items));
  QCOMPARE(TreeOf(Rig.RemoteRoot()).join(" | "), Expected.join(" | "));
  CompareErrors(ErrorsOf(Op, Rig), Errors);
  // All chosen items are planned, the missing one included, so Total and Done differ exactly where
  // an item failed.
  QCOMPARE(Op.TotalItems(), int(Items.size()));
  QCOMPARE(Op.DoneItems(), Done);
}

void TRemoteTransferTest::makeAndRename_data() {
  QTest::addColumn<QStringList>("Remote");
  QTest::addColumn<QString>("Old"); // '' for a new folder
  QTest::addColumn<QString>("New");
  QTest::addColumn<QStringList>("Expected");
  QTest::addColumn<QString>("Refused"); // the name the refusal names, '' when it succeeds

  QTest::newRow("new folder") << QStringList{"x=X"} << "" << "n" << QStringList{"n/", "x=X"} << "";
  // The path ends with a slash, but the refusal names the folder without it.
  QTest::newRow("new folder where a folder is") << QStringList{"n/a=A"} << "" << "n/" << QStringList{"n/", "n/a=A"}
                                                << "n";
  QTest::newRow("new folder where a file is") << QStringList{"n=N"} << "" << "n" << QStringList{"n=N"} << "n";
  QTest::newRow("rename a file") << QStringList{"a=A"} << "a" << "b" << QStringList{"b=A"} << "";
  QTest::newRow("rename a folder") << QStringList{"d/a=A"} << "d/" << "e/" << QStringList{"e/", "e/a=A"} << "";
  // The target is not replaced: both files keep their content. There is no overwrite question for
  // a rename, only a refusal.
  QTest::newRow("rename onto a file") << QStringList{"a=A", "b=B"} << "a" << "b" << QStringList{"a=A", "b=B"} << "b";
  QTest::newRow("rename onto a folder") << QStringList{"a=A", "b/"} << "a" << "b" << QStringList{"a=A", "b/"} << "b";
}

void TRemoteTransferTest::makeAndRename() {
  QFETCH(QStringList, Remote);
  QFETCH(QString, Old);
  QFETCH(QString, New);
  QFETCH(QStringList, Expected);
  QFETCH(QString, Refused);
  SET_UP_RIG(Rig);
  MakeTree(Rig.RemoteRoot(), Remote);

  TRemoteTransfer Op(*Rig.Session);
  QString Message;
  try {
    // An empty Old picks the creation of a folder, so one table serves both operations.
    if (Old.isEmpty())
      Op.MakeRemoteDir(Rig.Remote(New));
    else
      Op.RenameRemote(Rig.Remote(Old), Rig.Remote(New));
  } catch (const Exception& E) {
    // Stays empty when nothing is thrown, which lets the one comparison below cover success and
    // refusal alike.
    Message = E.Message();
  }
  // The expected text is built from the same translation key with the quoted name, so the test
  // does not depend on the wording.
  QCOMPARE(Message, Refused.isEmpty() ? QString() : TranslateFmt("Remote.Exists", {QuotedName(Refused)}));
  QCOMPARE(TreeOf(Rig.RemoteRoot()).join(" | "), Expected.join(" | "));
}

void TRemoteTransferTest::namesThatAreNotUtf8_data() {
  QTest::addColumn<bool>("Up");
  QTest::newRow("download") << false;
  QTest::newRow("upload") << true;
}

// A folder and a file whose names are not UTF-8 arrive under exactly those bytes.
void TRemoteTransferTest::namesThatAreNotUtf8() {
  QFETCH(bool, Up);
  SET_UP_RIG(Rig);
  // Neither name is valid UTF-8: 0xE9 opens a three-byte sequence that never continues, and 0xFF
  // and 0xFE cannot occur at all. Decoding them with replacement characters would lose the bytes.
  const QByteArray Folder = "caf\xe9", File = "\xff\xfe name";
  const QByteArray From = EncodeFileName(Up ? Rig.LocalRoot() : Rig.RemoteRoot());
  const QByteArray To = EncodeFileName(Up ? Rig.RemoteRoot() : Rig.Local("dst"));
  // QTemporaryDir cannot remove names that are not UTF-8.
  const auto Clean = qScopeGuard([&] {
    // Both sides hold the tree after a copy. The guard is declared after Rig and so runs before
    // Rig's folders are destroyed, also when a failed check returns early.
    for (const QByteArray& Root : {From, To})
      RemoveTree(DecodeFileName(Root + '/' + Folder), [](TRemoveEvent, const QString&, int) {});
  });
  MakeRawTree(From + '/' + Folder, File, "bytes");

  TRemoteTransfer Op(*Rig.Session);
  // The transfer takes QString paths, so the bytes travel in the form DecodeFileName gives them
  // and have to come back unchanged when the name is encoded again.
  const QString Source = DecodeFileName(From + '/' + Folder);
  if (Up) {
    Op.Upload({Source}, Rig.Remote(""), false);
  } else {
    // The slash marks the remote source as a folder; the upload above takes the local path without
    // one.
    Op.Download({Source + '/'}, Rig.Local("dst"), false);
  }
  QVERIFY(Op.Errors().isEmpty());
  // Looks the file up under exactly the original bytes; a name altered on the way would not be
  // found.
  QCOMPARE(ReadTestFile(DecodeFileName(To + '/' + Folder + '/' + File)), QByteArray("bytes"));
}

// Runs the tests with a QCoreApplication, so no display is needed, while the qWait calls above
// still have an event loop.
QTEST_GUILESS_MAIN(TRemoteTransferTest)
#include "tst_remote_transfer.moc"
