/*
 * Exercises file copying, file replacement, entry identity, modification times and the mount table
 * against real files and kernel interfaces, plus mount tables written by hand. A slot ending in
 * _data fills rows, and the slot of the same name then runs once per row, building what it needs
 * in a temporary folder of its own. The copy tests go through one wrapper that turns a failure
 * into text, then list the folder to show that nothing was left behind. Cases that need root, an
 * ordinary user, a second file system or support for holes skip themselves where the machine lacks
 * it.
 */
#include "uFileOps.h"
#include "uLang.h"
#include "uPlatformFiles.h"
#include "uPlatformIo.h"
#include "uPlatformNames.h"
#include "uPlatformOps.h"
#include "uPlatformPaths.h"
#include "uReplacementFile.h"
#include "uTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The copy with its failure worded as the file operations word it; Error stays empty without one.
TCopyResult CopyFile(const QString& Source, const QString& Target, const TCopyProgress& Progress, QString& Error) {
  // The step recorded in Failure, not the result, decides whether there is a text. A cancelled
  // copy has no failed step, so Error comes back empty together with crCancelled, and a text left
  // from an earlier call is cleared.
  TCopyFailure Failure;
  const TCopyResult Result = CopyFileWithProgress(Source, Target, Progress, Failure);
  Error = Failure.Step == csNone ? QString() : CopyFailureText(Failure);
  return Result;
}

QByteArray Pattern(qint64 Size) {
  // The array may start uninitialized because the loop below writes each byte of it; with Size 0
  // the loop does not run and the result is empty.
  QByteArray Data(Size, Qt::Uninitialized);
  for (qint64 I = 0; I < Size; ++I)
    Data[I] = char((I * 7 + I / 4096) & 0xFF);
  return Data;
}

// Everything in Folder, hidden names included; a leftover temporary file shows up here.
QStringList Entries(const QString& Folder) {
  // System is needed for Qt to list FIFOs and dangling links as well. The sort by name lets
  // callers compare the result with a literal list.
  return QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Follows links. The result of stat is not checked: the structure starts zeroed, so a path that
// does not exist reads as size 0, mode 0 and device 0 instead of stale memory.
struct stat StatOf(const QString& Path) {
  struct stat St {};
  ::stat(QFile::encodeName(Path).constData(), &St);
  return St;
}

// A temporary folder on another file system than Folder's (/dev/shm), nullptr when there is none.
std::unique_ptr<QTemporaryDir> FolderBeside(const QString& Folder) {
  auto Other = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/parlane-test-XXXXXX"));
  // The device number decides, not the path, because /dev/shm may be on the same file system as
  // the temporary folder. On the nullptr path the folder just made is removed again by its
  // destructor; otherwise it lives as long as the caller keeps the pointer.
  if (!Other->isValid() || StatOf(Other->path()).st_dev == StatOf(Folder).st_dev)
    return nullptr;
  return Other;
}

// Expected messages are built from the error number at run time, so the rows need no fixed wording
// for the C library's texts.
QString ErrnoText(int Code) { return QString::fromLocal8Bit(std::strerror(Code)); }

// Typed qint64 so that products such as 9 * MiB have the type of the Size columns; Qt Test
// requires a streamed value to match its column's type exactly.
constexpr qint64 MiB = 1024 * 1024;

} // namespace

// Qt Test finds the private slots by name and calls them in the order declared. QVERIFY, QCOMPARE
// and QSKIP return from the slot at once, so whatever must be undone has to be undone before them
// or by a destructor.
class TPlatformFilesTest : public QObject {
  Q_OBJECT

private slots:
  void copyKeepsDataModeAndTimes_data();
  void copyKeepsDataModeAndTimes();
  void copyFileWithoutReportedSize();
  void copyFaults_data();
  void copyFaults();
  void copyFailingWriteKeepsTarget();
  void copyCancelled_data();
  void copyCancelled();
  void copyUnreadableSource();
  void copySparse_data();
  void copySparse();
  void replacementFile_data();
  void replacementFile();
  void isSameEntry_data();
  void isSameEntry();
  void setModifiedTime_data();
  void setModifiedTime();
  void parseMountInfo_data();
  void parseMountInfo();
  void mountPointOf_data();
  void mountPointOf();
  void mountedFileSystems();
  void mountTableFollowsChanges();
  void mountRoots_data();
  void mountRoots();
};

void TPlatformFilesTest::copyKeepsDataModeAndTimes_data() {
  QTest::addColumn<qint64>("Size");
  QTest::addColumn<bool>("TargetExists");
  QTest::addColumn<bool>("FromOtherFileSystem");
  // The cast is required: a plain 0 is an int and would not match the qint64 column.
  QTest::newRow("empty file") << qint64(0) << false << false;
  QTest::newRow("small file over an existing target") << qint64(1000) << true << false;
  QTest::newRow("larger than one chunk") << 9 * MiB + 123 << false << false;
  // With pieces of 8 MiB this size gives 8 + 8 + 1 MiB and 5 bytes, three pieces, which is where
  // the minimum of three reports checked below comes from.
  QTest::newRow("across file systems (sendfile)") << 17 * MiB + 5 << true << true;
}

void TPlatformFilesTest::copyKeepsDataModeAndTimes() {
  QFETCH(qint64, Size);
  QFETCH(bool, TargetExists);
  QFETCH(bool, FromOtherFileSystem);
  QTemporaryDir TargetDir;
  std::unique_ptr<QTemporaryDir> SourceDir;
  if (FromOtherFileSystem && !(SourceDir = FolderBeside(TargetDir.path())))
    QSKIP("no second file system (/dev/shm) to copy from");
  // SourceDir is set only for the row that crosses file systems; in the others source and target
  // share one folder, which also decides what may be left there at the end.
  const QString Source = (SourceDir ? SourceDir->path() : TargetDir.path()) + QStringLiteral("/source.bin");
  const QString Target = TargetDir.path() + QStringLiteral("/target.bin");
  const QByteArray Data = Pattern(Size);
  WriteTestFile(Source, Data);
  if (TargetExists)
    WriteTestFile(Target, "an older, longer content that must be replaced completely, not overwritten in place");
  // These bits include execute permission for others but no read permission for them, a mix that
  // default creation modes do not give. Finding it on the target means the mode was carried over.
  QVERIFY(::chmod(QFile::encodeName(Source).constData(), 0751) == 0);
  // Index 0 is the access time and index 1 the modification time. They differ in seconds and in
  // nanoseconds, so swapping the two or cutting them to microseconds would show. They are set
  // after the source is written, because writing moves the modification time.
  const struct timespec Times[2] = {{1600000000, 123456789}, {1500000000, 987654321}};
  QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(Source).constData(), Times, 0) == 0);

  QList<QPair<qint64, qint64>> Reports;
  QString Error;
  const TCopyResult Result = CopyFile(
      Source, Target,
      [&](qint64 Done, qint64 Total) {
        // Returning true lets the copy go on; the pairs are kept to check their order and the
        // final total afterwards.
        Reports.append({Done, Total});
        return true;
      },
      Error);

  QCOMPARE(Result, crOk);
  QVERIFY2(Error.isEmpty(), qPrintable(Error));
  const struct stat St = StatOf(Target); // before reading it back, which moves the access time
  QVERIFY(ReadTestFile(Target) == Data);
  QVERIFY(!Reports.isEmpty());
  // The last report must say that everything is done, even for the empty file, where the pair is 0
  // of 0.
  QCOMPARE(Reports.last(), qMakePair(Size, Size));
  // Progress must rise strictly, so a repeated value fails as much as a falling one. With a single
  // report there is nothing to compare and the loop does not run.
  for (qsizetype I = 1; I < Reports.size(); ++I)
    QVERIFY(Reports[I].first > Reports[I - 1].first);
  if (FromOtherFileSystem)
    QVERIFY(Reports.size() >= 3); // 8 MiB pieces, as on one file system
  // The mask drops the file type bits that st_mode also holds and keeps the permissions with
  // setuid, setgid and sticky.
  QCOMPARE(St.st_mode & 07777, mode_t(0751));
  // Reading the source during the copy may move its access time, so the value expected here is the
  // one it had before the copy began.
  QCOMPARE(St.st_atim.tv_sec, Times[0].tv_sec);
  QCOMPARE(St.st_atim.tv_nsec, Times[0].tv_nsec);
  QCOMPARE(St.st_mtim.tv_sec, Times[1].tv_sec);
  QCOMPARE(St.st_mtim.tv_nsec, Times[1].tv_nsec);
  // A temporary file beside the target would appear as an extra name. When the source lies on the
  // other file system, the target is the only entry here.
  const QStringList Left = FromOtherFileSystem ? QStringList{"target.bin"} : QStringList{"source.bin", "target.bin"};
  QCOMPARE(Entries(TargetDir.path()), Left);
}

// Proc files report size 0 but have content; the copy must not trust the size.
void TPlatformFilesTest::copyFileWithoutReportedSize() {
  QTemporaryDir Dir;
  const QString Source = QStringLiteral("/proc/version");
  const QString Target = Dir.filePath(QStringLiteral("version"));
  // Checks the precondition first: if the kernel reported a size for this file, the rest would
  // prove nothing about ignoring it.
  QCOMPARE(StatOf(Source).st_size, off_t(0));
  QString Error;
  // The empty braces pass a progress function that holds no callable; the copy has to work without
  // one.
  QCOMPARE(CopyFile(Source, Target, {}, Error), crOk);
  // Checked before the comparison, since two empty results would compare equal and hide a copy
  // that stopped at the reported size 0.
  QVERIFY(!ReadTestFile(Target).isEmpty());
  QCOMPARE(ReadTestFile(Target), ReadTestFile(Source));
}

// The Case word selects what copyFaults builds, and ExpectedError only has to occur somewhere in
// the message. Rows with an error number look for the system's text, the two with a source that is
// no regular file look for a translated one.
void TPlatformFilesTest::copyFaults_data() {
  QTest::addColumn<QString>("Case");
  QTest::addColumn<QString>("ExpectedError");
  QTest::newRow("missing source") << "missing" << ErrnoText(ENOENT);
  QTest::newRow("source is a folder") << "folder"
                                      << Translate("Copy.SourceNotRegular");
  QTest::newRow("source is a FIFO (must not block)") << "fifo"
                                                     << Translate("Copy.SourceNotRegular");
  // Permission bits do not stop root, so this row supplies a read failure that holds for every
  // user.
  QTest::newRow("read fails even for root") << "eio" << ErrnoText(EIO);
  QTest::newRow("target folder missing") << "nofolder" << ErrnoText(ENOENT);
  // EISDIR is what rename(2) gives when a file is to take the name of an existing folder.
  QTest::newRow("target is a folder") << "targetfolder" << ErrnoText(EISDIR);
}

void TPlatformFilesTest::copyFaults() {
  QFETCH(QString, Case);
  QFETCH(QString, ExpectedError);
  QTemporaryDir Dir;
  // Source and target get separate folders, so the listing of the target folder at the end shows
  // only what the copy left.
  const QString SrcDir = Dir.path() + QStringLiteral("/src");
  const QString DstDir = Dir.path() + QStringLiteral("/dst");
  QVERIFY(QDir().mkpath(SrcDir) && QDir().mkpath(DstDir));
  QString Source = SrcDir + QStringLiteral("/item");
  QString Target = DstDir + QStringLiteral("/item");
  // Builds the source for the case. Opening a FIFO for reading normally waits for a writer, and
  // none ever comes here, so a copy that opened it that way would hang instead of failing. The
  // missing source is simply not created, and the cases about the target get an ordinary file.
  if (Case == QLatin1String("folder"))
    QVERIFY(QDir().mkpath(Source));
  else if (Case == QLatin1String("fifo"))
    QVERIFY(::mkfifo(QFile::encodeName(Source).constData(), 0600) == 0);
  else if (Case == QLatin1String("eio"))
    Source = QStringLiteral("/proc/self/mem"); // a regular file whose first page is never mapped
  else if (Case != QLatin1String("missing"))
    WriteTestFile(Source, "data");
  // Here the fault is on the target side. The folder standing at the target has a folder inside,
  // so it is not empty, and the last check can tell whether a failed copy touched its contents.
  if (Case == QLatin1String("nofolder"))
    Target = DstDir + QStringLiteral("/missing/item");
  else if (Case == QLatin1String("targetfolder"))
    QVERIFY(QDir().mkpath(Target + QStringLiteral("/inside")));

  QString Error;
  QCOMPARE(CopyFile(Source, Target, {}, Error), crFailed);
  QVERIFY2(Error.contains(ExpectedError), qPrintable(Error));
  // Only the folder that stood there before may remain; in the other cases the target folder must
  // still be empty, without a partial or temporary file.
  const QStringList Expected = Case == QLatin1String("targetfolder") ? QStringList{"item"} : QStringList{};
  QCOMPARE(Entries(DstDir), Expected);
  if (Case == QLatin1String("targetfolder"))
    QCOMPARE(Entries(Target), QStringList{"inside"});
}

// A write that fails part-way (file size limit) must leave the old target and no temporary file.
void TPlatformFilesTest::copyFailingWriteKeepsTarget() {
  QTemporaryDir Dir;
  const QString Source = Dir.path() + QStringLiteral("/big.bin");
  const QString Target = Dir.path() + QStringLiteral("/target.bin");
  WriteTestFile(Source, Pattern(3 * MiB));
  WriteTestFile(Target, "old target");

  // The pipe carries the child's error text back, as the exit status has room only for the result
  // code.
  int Pipe[2];
  QVERIFY(::pipe(Pipe) == 0);
  // The limit applies to a whole process, and without privileges a lowered hard limit cannot be
  // raised again. A child takes it, so the test process and the tests after this one can still
  // write large files.
  const pid_t Child = ::fork();
  if (Child == 0) {
    ::close(Pipe[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    // A write beyond the limit raises SIGXFSZ, which by default kills the process. With the signal
    // ignored as above, write fails with EFBIG instead. The source has 3 MiB and the limit is 1
    // MiB, so the failure comes after part of the data could be written.
    const struct rlimit Limit = {MiB, MiB};
    ::setrlimit(RLIMIT_FSIZE, &Limit);
    QString Error;
    const TCopyResult Result = CopyFile(Source, Target, {}, Error);
    const QByteArray Text = Error.toUtf8();
    // The child leaves only through _exit: returning from the slot would run Dir's destructor and
    // delete the folder the parent still examines. Status 100 means that the text could not be
    // sent.
    if (::write(Pipe[1], Text.constData(), size_t(Text.size())) < 0)
      ::_exit(100);
    ::_exit(int(Result));
  }
  QVERIFY(Child > 0);
  ::close(Pipe[1]);
  QByteArray ChildError;
  char Buffer[512];
  // Reads until end of file, which comes only when the last write end is closed. That is why the
  // parent closes its own copy above; with it open, this loop would wait forever after the child
  // had gone.
  for (ssize_t N; (N = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
    ChildError.append(Buffer, N);
  ::close(Pipe[0]);
  int Status = 0;
  QCOMPARE(::waitpid(Child, &Status, 0), Child);
  // False when a signal ended the child, for instance SIGXFSZ; the exit status below has a meaning
  // only after a normal exit.
  QVERIFY(WIFEXITED(Status));
  if (WEXITSTATUS(Status) == crOk)
    QSKIP("the file system cloned the file without writing, so the size limit never applied");
  QCOMPARE(WEXITSTATUS(Status), int(crFailed));
  QVERIFY2(ChildError.contains(ErrnoText(EFBIG).toLocal8Bit()), ChildError.constData());
  // The message must also begin with the wording for a failed write to the target, so an EFBIG
  // blamed on another step does not pass.
  QVERIFY2(QString::fromLocal8Bit(ChildError).startsWith(TranslateFmt("Copy.WriteTargetFailed", {ErrnoText(EFBIG)})),
           ChildError.constData());
  QCOMPARE(ReadTestFile(Target), QByteArray("old target"));
  QCOMPARE(Entries(Dir.path()), (QStringList{"big.bin", "target.bin"}));
}

// A positive CancelAt is the number of the report that answers false. With -1 the cancel comes at
// the report where everything is done, the latest moment at which the progress function can still
// stop the copy.
void TPlatformFilesTest::copyCancelled_data() {
  QTest::addColumn<qint64>("Size");
  QTest::addColumn<int>("CancelAt");
  QTest::addColumn<bool>("TargetExists");
  QTest::newRow("first chunk, no target") << 9 * MiB << 1 << false;
  QTest::newRow("last report, existing target") << 9 * MiB << -1 << true;
  // An empty file has 0 of 0 to report, so its first report is also its last, and it too must be
  // able to cancel.
  QTest::newRow("empty file") << qint64(0) << 1 << true;
}

void TPlatformFilesTest::copyCancelled() {
  QFETCH(qint64, Size);
  QFETCH(int, CancelAt);
  QFETCH(bool, TargetExists);
  QTemporaryDir Dir;
  const QString Source = Dir.path() + QStringLiteral("/source.bin");
  const QString Target = Dir.path() + QStringLiteral("/target.bin");
  WriteTestFile(Source, Pattern(Size));
  if (TargetExists)
    WriteTestFile(Target, "old target");

  int Calls = 0;
  QString Error;
  const TCopyResult Result = CopyFile(
      Source, Target,
      [&](qint64 Done, qint64 Total) {
        ++Calls;
        // False cancels. For CancelAt 1 the first call gives 1 < 1, which is false. For -1 the
        // answer stays true while Done is below Total and turns false at 9 MiB of 9 MiB. The old
        // target must survive even then, so it may not be replaced before the last report has been
        // answered.
        return CancelAt < 0 ? Done < Total : Calls < CancelAt;
      },
      Error);

  QCOMPARE(Result, crCancelled);
  QVERIFY(Error.isEmpty());
  // No further report may follow the one that cancelled. The row with -1 has no fixed count, as
  // the number of pieces is not part of the rule.
  if (CancelAt > 0)
    QCOMPARE(Calls, CancelAt);
  // Without a target the read is expected to give an empty array; the listing below then shows
  // that no file of that name exists at all, not even an empty one.
  QCOMPARE(ReadTestFile(Target), TargetExists ? QByteArray("old target") : QByteArray());
  const QStringList Left = TargetExists ? QStringList{"source.bin", "target.bin"} : QStringList{"source.bin"};
  QCOMPARE(Entries(Dir.path()), Left);
}

void TPlatformFilesTest::copyUnreadableSource() {
  if (::geteuid() == 0)
    QSKIP("running as root: permission bits do not stop root from reading (see the EIO row of copyFaults)");
  QTemporaryDir Dir;
  const QString Source = Dir.path() + QStringLiteral("/secret");
  WriteTestFile(Source, "data");
  // Mode 0 denies even the owner. The temporary folder can still be removed, since deleting a file
  // needs rights on its folder and not on the file.
  QVERIFY(::chmod(QFile::encodeName(Source).constData(), 0) == 0);
  QString Error;
  QCOMPARE(CopyFile(Source, Dir.path() + QStringLiteral("/copy"), {}, Error), crFailed);
  QVERIFY2(Error.contains(ErrnoText(EACCES)), qPrintable(Error));
  // The source must be all that remains: the failure may not leave an empty copy.
  QCOMPARE(Entries(Dir.path()), QStringList{"secret"});
}

void TPlatformFilesTest::copySparse_data() {
  QTest::addColumn<bool>("ToOtherFileSystem");
  QTest::addColumn<int>("CancelAt"); // the progress report that cancels; 0: none
  QTest::newRow("same file system (copy_file_range)") << false << 0;
  QTest::newRow("to another file system (read/write)") << true << 0;
  // Cancels at the second report, after at least one report has let the copy go on, so a partly
  // written sparse target has to be cleaned up as well.
  QTest::newRow("cancelled in the second region") << false << 2;
}

// A file with holes is copied as its data regions: the same bytes, about as many blocks as data, the
// holes passed at once. The holes lead, part and end the file, so each must survive.
void TPlatformFilesTest::copySparse() {
  QFETCH(bool, ToOtherFileSystem);
  QFETCH(int, CancelAt);
  QTemporaryDir Dir;
  std::unique_ptr<QTemporaryDir> TargetDir;
  if (ToOtherFileSystem && !(TargetDir = FolderBeside(Dir.path())))
    QSKIP("no second file system (/dev/shm) to copy to");
  const QString Source = Dir.filePath(QStringLiteral("disk.img"));
  const QString Target = (TargetDir ? TargetDir->path() : Dir.path()) + QStringLiteral("/copy.img");
  // Data lies at 4 to 5, 30 to 31 and 50 to 51 MiB, which makes 3 MiB. The holes are 0 to 4, 5 to
  // 30, 31 to 50 and 51 to 64 MiB.
  const qint64 Size = 64 * MiB, Data = 3 * MiB;
  WriteSparseTestFile(Source, Size, {{4 * MiB, MiB}, {30 * MiB, MiB}, {50 * MiB, MiB}});
  // On Linux st_blocks counts units of 512 bytes whatever the file system's block size is. If the
  // source already takes up its full size, the copy could not show that holes are kept.
  if (StatOf(Source).st_blocks * 512 >= Size)
    QSKIP("the temporary folder's file system keeps no holes");

  QList<QPair<qint64, qint64>> Reports;
  QString Error;
  const TCopyResult Result = CopyFile(
      Source, Target,
      [&](qint64 Done, qint64 Total) {
        Reports.append({Done, Total});
        // The report is appended before the comparison, so the size is the number of the current
        // report. With CancelAt 0 it never matches, and nothing is cancelled.
        return Reports.size() != CancelAt;
      },
      Error);

  // Holds for both outcomes, because a cancel is not worded as an error.
  QVERIFY2(Error.isEmpty(), qPrintable(Error));
  if (CancelAt > 0) {
    QCOMPARE(Result, crCancelled);
    QCOMPARE(Reports.size(), qsizetype(CancelAt));
    // The row that cancels stays on one file system, so both the target and any temporary file
    // would appear in this folder.
    QCOMPARE(Entries(Dir.path()), QStringList{"disk.img"});
    return;
  }
  QCOMPARE(Result, crOk);
  // The file ends in a hole, so copying just the data regions would stop at 51 MiB; the size has
  // to be set to the full 64 MiB as well.
  QCOMPARE(StatOf(Target).st_size, off_t(Size));
  const qint64 Allocated = qint64(StatOf(Target).st_blocks) * 512;
  // The lower bound of 3 MiB shows that the data has blocks of its own, the upper bound of 4 MiB
  // that the holes were not filled. The 1 MiB between them leaves room for the file system's own
  // blocks and rounding.
  QVERIFY2(Allocated >= Data && Allocated <= Data + MiB, qPrintable(QString::number(Allocated)));
  // Holes read as zeros, so a plain comparison covers them too and would reveal data written at a
  // wrong offset.
  QVERIFY(ReadTestFile(Target) == ReadTestFile(Source));
  // Holes count as progress: the total is the file's size and not the 3 MiB of data, and the final
  // hole has to be reported too.
  QCOMPARE(Reports.last(), qMakePair(Size, Size));
  for (qsizetype I = 1; I < Reports.size(); ++I)
    QVERIFY(Reports[I].first > Reports[I - 1].first);
}

void TPlatformFilesTest::replacementFile_data() {
  QTest::addColumn<QString>("Before"); // what stands at the target: "", "file", "link", "hardlink", "folder"
  QTest::addColumn<int>("Mode");
  QTest::addColumn<bool>("Commit");
  QTest::addColumn<QStringList>("WhileWriting"); // the folder's entries before the commit ("*" a sibling)
  QTest::addColumn<QString>("After");            // the target's contents afterwards, "" when none
  QTest::addColumn<int>("CommitError");
  // The modes are kept as int to match the column type and are cast back where the file is opened.
  const int Fast = TReplacementFile::rmFast, Durable = TReplacementFile::rmDurable;
  // With nothing at the target, the fast mode writes under the final name at once, so the listing
  // shows "f" before the commit. The durable mode still writes to a sibling, so "f" does not
  // appear until the commit.
  QTest::newRow("new: written in its place") << "" << Fast << true << QStringList{"f"} << "new" << 0;
  QTest::newRow("new, not committed: gone") << "" << Fast << false << QStringList{"f"} << "" << 0;
  QTest::newRow("new, durable: beside its place") << "" << Durable << true << QStringList{"*"} << "new" << 0;
  QTest::newRow("a file stays until the commit") << "file" << Fast << true << QStringList{"*", "f"} << "new" << 0;
  QTest::newRow("a file, not committed: as it was") << "file" << Fast << false << QStringList{"*", "f"} << "old" << 0;
  // In both link rows the file the link shares or leads to must keep its own text, while the
  // target becomes a separate file.
  QTest::newRow("a link is replaced, not written through")
      << "link" << Fast << true << QStringList{"*", "f", "outside"} << "new" << 0;
  QTest::newRow("a hard link is replaced alone")
      << "hardlink" << Fast << true << QStringList{"*", "f", "outside"} << "new" << 0;
  // The folder does not prevent opening or writing, since both concern the sibling; the error
  // appears only at the commit. The empty After fits because reading a folder as a file is
  // expected to give nothing.
  QTest::newRow("a folder cannot be replaced") << "folder" << Fast << true << QStringList{"*", "f"} << "" << int(EISDIR);
}

// The file that replaces another: what stands there stays as it is until the commit, a link or hard
// link is replaced and never written through, and only the writer's own file goes when it is not
// committed.
void TPlatformFilesTest::replacementFile() {
  QFETCH(QString, Before);
  QFETCH(int, Mode);
  QFETCH(bool, Commit);
  QFETCH(QStringList, WhileWriting);
  QFETCH(QString, After);
  QFETCH(int, CommitError);
  QTemporaryDir Dir;
  const QString Target = Dir.filePath(QStringLiteral("f")), Outside = Dir.filePath(QStringLiteral("outside"));
  if (Before == QLatin1String("file"))
    WriteTestFile(Target, "old");
  if (Before == QLatin1String("link") || Before == QLatin1String("hardlink")) {
    WriteTestFile(Outside, "outside");
    // The symbolic link holds a relative name, which is resolved from the folder the link lies in,
    // while link takes full paths. Both calls return 0 on success, so one comparison serves the
    // two.
    QCOMPARE(Before == QLatin1String("link") ? ::symlink("outside", QFile::encodeName(Target).constData())
                                             : ::link(QFile::encodeName(Outside).constData(), QFile::encodeName(Target).constData()),
             0);
  }
  if (Before == QLatin1String("folder"))
    QVERIFY(QDir().mkpath(Target + QStringLiteral("/inside")));
  {
    // The inner block ends the object's life before the checks that follow, because an uncommitted
    // file is dropped when the object goes. A failed commit must leave no sibling either.
    TReplacementFile File(Target, TReplacementFile::TMode(Mode));
    QCOMPARE(File.OpenError(), 0);
    QCOMPARE(File.Write("new"), 0);
    QStringList Shown = Entries(Dir.path());
    // The sibling's full name is not fixed in advance, so names with its prefix are reduced to
    // "*". Sorting again afterwards puts "*" before the letters, the order the rows use.
    for (QString& Name : Shown)
      if (Name.startsWith(QLatin1String(".parlane-")))
        Name = QStringLiteral("*");
    Shown.sort();
    QCOMPARE(Shown, WhileWriting);
    // Read between writing and commit: the new text already exists, but whoever opens the target
    // must still get the old one.
    if (Before == QLatin1String("file"))
      QCOMPARE(ReadTestFile(Target), QByteArray("old"));
    // Commit returns an error number, 0 for success. Rows without a commit skip this and leave the
    // outcome to the destructor.
    if (Commit)
      QCOMPARE(File.Commit(), CommitError);
  }
  QCOMPARE(ReadTestFile(Target), After.toUtf8());
  // A link count of 1 shows that the target is a file of its own; writing through the hard link
  // would leave the count at 2.
  if (!After.isEmpty())
    QCOMPARE(StatOf(Target).st_nlink, nlink_t(1));
  // The outside file exists only in the two link rows, and its text must be unchanged there.
  if (!Outside.isEmpty() && QFile::exists(Outside))
    QCOMPARE(ReadTestFile(Outside), QByteArray("outside"));
  for (const QString& Name : Entries(Dir.path()))
    QVERIFY2(!Name.startsWith(QLatin1String(".parlane-")), "a sibling was left");
}

// The names stand for entries that isSameEntry creates, except "missing". The question is whether
// two paths name one directory entry, which is narrower than naming one file: "file" and
// "hardlink" share device and inode and still have to give false, and a link differs from what it
// leads to.
void TPlatformFilesTest::isSameEntry_data() {
  QTest::addColumn<QString>("A");
  QTest::addColumn<QString>("B");
  QTest::addColumn<bool>("Same");
  QTest::newRow("the path itself") << "file" << "file" << true;
  QTest::newRow("another spelling of the path") << "./file" << "file" << true;
  QTest::newRow("a folder, another spelling") << "folder/." << "folder" << true;
  QTest::newRow("hard links: one file, two entries") << "file" << "hardlink" << false;
  QTest::newRow("a link and what it leads to") << "symlink" << "file" << false;
  QTest::newRow("a link to a folder and the folder") << "folderlink" << "folder" << false;
  QTest::newRow("equal content, other file") << "file" << "twin" << false;
  QTest::newRow("missing file") << "file" << "missing" << false;
  // Both paths end at nothing, yet one is an existing link entry, so failing to reach a file on
  // both sides must not count as equality.
  QTest::newRow("dangling link and missing file") << "dangling" << "missing" << false;
}

void TPlatformFilesTest::isSameEntry() {
  QFETCH(QString, A);
  QFETCH(QString, B);
  QFETCH(bool, Same);
  QTemporaryDir Dir;
  const QString File = Dir.filePath(QStringLiteral("file"));
  WriteTestFile(File, "same content");
  WriteTestFile(Dir.filePath(QStringLiteral("twin")), "same content");
  QVERIFY(::link(QFile::encodeName(File).constData(), QFile::encodeName(Dir.filePath("hardlink")).constData()) == 0);
  QVERIFY(QFile::link(QStringLiteral("file"), Dir.filePath(QStringLiteral("symlink"))));
  QVERIFY(QFile::link(QStringLiteral("missing"), Dir.filePath(QStringLiteral("dangling"))));
  QVERIFY(::mkdir(QFile::encodeName(Dir.filePath("folder")).constData(), 0700) == 0);
  QVERIFY(QFile::link(QStringLiteral("folder"), Dir.filePath(QStringLiteral("folderlink"))));
  // Asked in both orders, because the answer may not depend on which path comes first.
  QCOMPARE(IsSameEntry(Dir.filePath(A), Dir.filePath(B)), Same);
  QCOMPARE(IsSameEntry(Dir.filePath(B), Dir.filePath(A)), Same);
}

void TPlatformFilesTest::setModifiedTime_data() {
  QTest::addColumn<QString>("Path");
  QTest::addColumn<qint64>("MSecs"); // since the epoch
  QTest::addColumn<int>("Code");

  QTest::newRow("a file") << "file" << qint64(981173106000) << 0;
  QTest::newRow("milliseconds are kept") << "file" << qint64(981173106250) << 0;
  // A negative time with a fraction: -86400500 ms is stored as -86401 s plus 500 ms, since the
  // nanosecond part of a file time is never negative. Rounding the seconds toward zero would land
  // one second off.
  QTest::newRow("before 1970") << "file" << qint64(-86400500) << 0;
  // The check reads the file itself, so the call has to act on the link's destination and not on
  // the link.
  QTest::newRow("a link sets what it leads to") << "symlink" << qint64(981173106000) << 0;
  QTest::newRow("a missing file") << "missing" << qint64(981173106000) << ENOENT;
}

void TPlatformFilesTest::setModifiedTime() {
  QFETCH(QString, Path);
  QFETCH(qint64, MSecs);
  QFETCH(int, Code);
  QTemporaryDir Dir;
  const QString File = Dir.filePath(QStringLiteral("file"));
  WriteTestFile(File, "data");
  QVERIFY(QFile::link(QStringLiteral("file"), Dir.filePath(QStringLiteral("symlink"))));
  const struct stat Before = StatOf(File);

  // The value passes through TDateTime on its way to the file, so the rows with a fraction also
  // check that the conversion keeps single milliseconds.
  const TDateTime Time = QDateTimeToDateTime(QDateTime::fromMSecsSinceEpoch(MSecs));
  QCOMPARE(SetModifiedTime(Dir.filePath(Path), Time), Code);
  const struct stat After = StatOf(File);
  // When the call fails, the expected value is the time the existing file had before: an error for
  // another path must change nothing here. Seconds times 1000 plus nanoseconds divided by 1000000
  // gives milliseconds for either sign.
  const qint64 Expected = Code == 0 ? MSecs : qint64(Before.st_mtim.tv_sec) * 1000 + Before.st_mtim.tv_nsec / 1000000;
  QCOMPARE(qint64(After.st_mtim.tv_sec) * 1000 + After.st_mtim.tv_nsec / 1000000, Expected);
  QCOMPARE(After.st_atim.tv_sec, Before.st_atim.tv_sec); // the access time stays
}

// A line holds the mount's id, its parent's id, the device number, the root within the file
// system, the mount point and the options. Then come zero or more optional fields up to a lone
// "-", and after it type, source and further options. The number of optional fields varies between
// the lines, so type and source can be found only by looking for the dash.
void TPlatformFilesTest::parseMountInfo_data() {
  QTest::addColumn<QByteArray>("Text");
  QTest::addColumn<QStringList>("Expected"); // mount point|type|device|local, in mount order

  // Kernel file systems and those under /dev, /snap and docker's folder disappear, and so do the
  // tmpfs on /run and the document portal, while the tmpfs on /tmp stays. Of the two mounts on
  // /data only the later one, xfs, counts, because it covers the first. Octal escapes are decoded:
  // \040 is a blank, \134 a backslash and \011 a tab. The garbage line and the empty one are
  // skipped without ending the parse.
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

  // An overlay is dropped under docker's folder in the row above but kept here, where it is the
  // root. The bind mounts stay too, listed by where they are mounted and not by the folder they
  // show, and /etc/hosts demonstrates that a mount point can be a single file.
  QTest::newRow("container")
      << QByteArray("500 400 0:90 / / rw,relatime - overlay overlay rw,lowerdir=/a,upperdir=/b\n"
                    "501 500 0:91 / /proc rw - proc proc rw\n"
                    "502 500 0:92 / /dev rw - tmpfs tmpfs rw,mode=755\n"
                    "503 500 254:1 /var/lib/docker/containers/x/hosts /etc/hosts rw - ext4 /dev/vda1 rw\n"
                    "504 500 254:1 /home/ann/project /work rw - ext4 /dev/vda1 rw\n")
      << QStringList{"/|overlay|overlay|1", "/etc/hosts|ext4|/dev/vda1|1", "/work|ext4|/dev/vda1|1"};

  // Containers and automounters make big tables: each mount point once, the newest mount at its place.
  QByteArray Big;
  QStringList BigExpected;
  // Writes a line with no optional fields, so the dash follows the options directly.
  const auto Line = [&Big](int Id, const QByteArray& Point, const QByteArray& Type, const QByteArray& Source) {
    Big += QByteArray::number(Id) + " 1 8:1 / " + Point + " rw - " + Type + ' ' + Source + " rw\n";
  };
  // First 10,000 mounts that are all covered later, then 10,000 proc mounts that must be left out.
  for (int I = 0; I < 10000; ++I)
    Line(I, "/m/" + QByteArray::number(I), "ext4", "/dev/old");
  for (int I = 0; I < 10000; ++I)
    Line(10000 + I, "/proc/p" + QByteArray::number(I), "proc", "proc");
  // The same points are mounted again in reverse order, with ids from 20001 to 30000. The expected
  // list follows this second order, starting at /m/9999, so a new mount must take the place of its
  // own line and not that of the mount it covers.
  for (int I = 9999; I >= 0; --I) {
    Line(30000 - I, "/m/" + QByteArray::number(I), "xfs", "/dev/new" + QByteArray::number(I));
    // Both %1 are filled by the single arg call, which replaces every occurrence of the lowest
    // marker.
    BigExpected << QStringLiteral("/m/%1|xfs|/dev/new%1|1").arg(I);
  }
  QTest::newRow("30,000 lines") << Big << BigExpected;
}

void TPlatformFilesTest::parseMountInfo() {
  QFETCH(QByteArray, Text);
  QFETCH(QStringList, Expected);
  QStringList Actual;
  for (const TMountInfo& M : ParseMountInfo(Text)) {
    // Joins the fields in the form the rows use, so one list comparison checks content, number and
    // order together.
    Actual.append(QStringList{M.MountPoint, M.FsType, M.Device, M.Local ? "1" : "0"}.join(QLatin1Char('|')));
    // The text of the table holds no labels, so parsing alone must leave the field empty.
    QVERIFY(M.Label.isEmpty());
  }
  QCOMPARE(Actual, Expected);
}

void TPlatformFilesTest::mountPointOf_data() {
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
  // "/homework" begins with the characters of "/home", but the next one is no slash, so a bare
  // prefix test would give the wrong mount.
  QTest::newRow("prefix but not a component") << "/homework"
                                              << "/";
  QTest::newRow("below a mount") << "/home/ann/notes.txt"
                                 << "/home";
  QTest::newRow("nested mount wins") << "/home/ann/remote/x"
                                     << "/home/ann/remote";
  QTest::newRow("sibling of nested mount") << "/home/ann/remotes"
                                           << "/home";
  QTest::newRow("blank in mount point") << "/mnt/my disk/a"
                                        << "/mnt/my disk";
  // The path has to be resolved to /etc before the comparison; as written it begins with the
  // component /home.
  QTest::newRow("dot-dot leaves the mount") << "/home/../etc"
                                            << "/";
  // A relative path lies below no listed mount point and gives an empty result, not the root.
  QTest::newRow("relative path") << "home/ann"
                                 << "";
  QTest::newRow("empty path") << ""
                              << "";
}

void TPlatformFilesTest::mountPointOf() {
  QFETCH(QString, Path);
  QFETCH(QString, MountPoint);
  QList<TMountInfo> Mounts;
  // The order is mixed on purpose of the lookup rule: for /home/ann/notes.txt the first match is
  // "/", and for /home/ann/remote/x the last match is "/home", both wrong. Only the longest
  // matching mount point satisfies the rows.
  for (const char* Point : {"/home/ann/remote", "/", "/home", "/mnt/my disk"}) {
    TMountInfo M;
    M.MountPoint = QString::fromUtf8(Point);
    Mounts.append(M);
  }
  QCOMPARE(MountPointOf(Path, Mounts), MountPoint);
  // Without mounts there is no answer for any path, not even for "/".
  QCOMPARE(MountPointOf(Path, {}), QString());
}

// The live table: the root is there with sizes, nothing pseudo slips in, every drive is a folder.
void TPlatformFilesTest::mountedFileSystems() {
  const QList<TMountInfo> Mounts = MountedFileSystems();
  const auto Root =
      std::find_if(Mounts.cbegin(), Mounts.cend(), [](const TMountInfo& M) { return M.MountPoint == "/"; });
  // Has to come before the next lines, which dereference the iterator.
  QVERIFY(Root != Mounts.cend());
  QVERIFY(Root->Total > 0);
  QVERIFY(Root->Free >= 0 && Root->Free <= Root->Total);
  for (const TMountInfo& M : Mounts) {
    QVERIFY2(!QStringList({"proc", "sysfs", "devpts", "cgroup", "cgroup2", "mqueue"}).contains(M.FsType),
             qPrintable(M.MountPoint));
    // ParseMountInfo keeps a mount on a single file such as /etc/hosts, so the live list has to
    // leave those out itself.
    QVERIFY2(QFileInfo(M.MountPoint).isDir(), qPrintable(M.MountPoint));
  }
  // Without a second argument MountPointOf uses the live table; some mount always holds an
  // absolute path, at the least the root.
  QVERIFY(!MountPointOf(QDir::tempPath()).isEmpty());
  QCOMPARE(MountPointOf(QStringLiteral("/")), QStringLiteral("/"));
  QVERIFY(IsLocalFileSystem(QStringLiteral("/")));
  QVERIFY(!IsLocalFileSystem(QStringLiteral("relative/path")));
}

// The live table is kept, yet a mount and an unmount show at once: the kernel signals each change.
void TPlatformFilesTest::mountTableFollowsChanges() {
  QTemporaryDir Dir;
  // The kernel lists resolved paths. If the temporary folder were reached through a link, the
  // uncanonical path would never equal the mount point in the table.
  const QString Point = QFileInfo(Dir.path()).canonicalFilePath() + QStringLiteral("/m"); // as the table has it
  const QString Inside = Point + QStringLiteral("/x");
  // This first call matters: it makes sure a table has been read before the mount, so the calls
  // below would give the old answer if a kept table were not refreshed.
  const QString Holder = MountPointOf(Inside); // the table is read here
  QVERIFY(!Holder.isEmpty() && Holder != Point);
  TScratchMount Mount(Point);
  if (!Mount.Mounted())
    QSKIP("mounting needs root");
  QCOMPARE(MountPointOf(Inside), Point);
  QVERIFY(IsLocalFileSystem(Inside));
  Mount.Unmount();
  // The answer must return to the mount that held the path before, so a removed mount may not
  // linger in the kept table.
  QCOMPARE(MountPointOf(Inside), Holder);
  QVERIFY(IsLocalFileSystem(Inside));
}

void TPlatformFilesTest::mountRoots_data() {
  QTest::addColumn<QString>("Entry");
  QTest::addColumn<bool>("Root");
  // Both sides of this mount have the same device number, so comparing a folder's device with its
  // parent's cannot recognize it.
  QTest::newRow("a bind mount of a folder of the same file system") << "bind" << true;
  QTest::newRow("a tmpfs") << "tmpfs" << true;
  QTest::newRow("a plain folder") << "plain" << false;
  QTest::newRow("a folder on a bind mount") << "bind/inside" << false;
  // The link itself is the entry asked about and is not followed, although "bind" behind it is a
  // mount root.
  QTest::newRow("a link to a mount point") << "link" << false;
}

// Whether the kernel tells by the statx attribute or only the mount table and the device do, a mount
// root is one and nothing else is.
void TPlatformFilesTest::mountRoots() {
  QFETCH(QString, Entry);
  QFETCH(bool, Root);
  QTemporaryDir Dir;
  // The folder inside "outside" is what makes bind/inside exist once the bind mount is in place.
  QVERIFY(QDir().mkpath(Dir.filePath("outside/inside")) && QDir().mkpath(Dir.filePath("plain")));
  // The mounts are declared after Dir and so are destroyed before it, which gives them the chance
  // to end before the temporary folder is deleted recursively.
  const TScratchMount Bind = TScratchMount::BindOf(Dir.filePath("outside"), Dir.filePath("bind"));
  const TScratchMount Tmpfs(Dir.filePath("tmpfs"));
  if (!Bind.Mounted() || !Tmpfs.Mounted())
    QSKIP("mounting needs root");
  QVERIFY(::symlink("bind", EncodeFileName(Dir.filePath("link")).constData()) == 0);
  const QString Path = Dir.filePath(Entry);
  QCOMPARE(IsMountRoot(Path), Root);
  // The two functions below take an open parent folder and a name in it. O_PATH gives a descriptor
  // that serves only as such a starting point and needs no read permission on the folder.
  const int Holder = ::open(EncodeFileName(ParentFolder(Path)).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  QVERIFY(Holder >= 0);
  const QByteArray Name = EncodeFileName(LastComponent(Path));
  // Both answers are stored first and compared after the descriptor is closed, since a failing
  // QCOMPARE would return and leave it open.
  const bool ByAttribute = IsMountRootAt(Holder, Name.constData());
  const bool ByTable = IsListedMountRootAt(Holder, Name.constData());
  ::close(Holder);
  QCOMPARE(ByAttribute, Root);
  QCOMPARE(ByTable, Root);
}

// Starts the tests without a GUI application, so no display is needed. The moc output is included
// below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TPlatformFilesTest)
#include "tst_platform_files.moc"
