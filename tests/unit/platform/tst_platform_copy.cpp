// The copy routine and the file that replaces another: data, mode and times kept, holes kept, faults and
// cancels that leave the target as it was.
#include "uChildFaults.h"
#include "uFileOps.h"
#include "uLang.h"
#include "uPlatformCopy.h"
#include "uReplacementFile.h"
#include "uTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The copy with its failure worded as the file operations word it; Error stays empty without one.
TCopyResult CopyFile(const QString& Source, const QString& Target, const TCopyProgress& Progress, QString& Error) {
  // csNone marks a run without failure. A cancelled copy must leave the step at that value too,
  // since copyCancelled expects an empty Error.
  TCopyFailure Failure;
  const TCopyResult Result = CopyFileWithProgress(Source, Target, Progress, Failure);
  Error = Failure.Step == csNone ? QString() : CopyFailureText(Failure);
  return Result;
}

// Adding I / 4096 shifts the values by one from page to page: byte 0 is 0, while byte 4096 is
// 28672 + 1, cut to 1. Neighbouring pages therefore differ, and a swapped or repeated page shows
// up in a comparison.
QByteArray Pattern(qint64 Size) {
  QByteArray Data(Size, Qt::Uninitialized);
  for (qint64 I = 0; I < Size; ++I)
    Data[I] = char((I * 7 + I / 4096) & 0xFF);
  return Data;
}

// Everything in Folder, hidden names included; a leftover temporary file shows up here.
QStringList Entries(const QString& Folder) {
  // QDir::System adds FIFOs and dangling links, which entryList would otherwise leave out. Sorting
  // by name lets the tests compare against fixed lists.
  return QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Follows links, and returns a zeroed structure when the path cannot be examined.
struct stat StatOf(const QString& Path) {
  struct stat St {};
  ::stat(QFile::encodeName(Path).constData(), &St);
  return St;
}

// A temporary folder on another file system than Folder's (/dev/shm), nullptr when there is none.
std::unique_ptr<QTemporaryDir> FolderBeside(const QString& Folder) {
  auto Other = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/parlane-test-XXXXXX"));
  // Different device numbers prove that the two folders lie on different file systems. Returning
  // nullptr also removes the folder just made, and the callers then skip their row.
  if (!Other->isValid() || StatOf(Other->path()).st_dev == StatOf(Folder).st_dev)
    return nullptr;
  return Other;
}

QString ErrnoText(int Code) { return QString::fromLocal8Bit(std::strerror(Code)); }

// Being qint64, it gives sums such as 9 * MiB + 123 the type of the Size column. QTest requires an
// exact match, which is why a plain 0 is cast in the rows.
constexpr qint64 MiB = 1024 * 1024;

} // namespace

class TPlatformCopyTest : public QObject {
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
};

void TPlatformCopyTest::copyKeepsDataModeAndTimes_data() {
  QTest::addColumn<qint64>("Size");
  QTest::addColumn<bool>("TargetExists");
  QTest::addColumn<bool>("FromOtherFileSystem");
  QTest::newRow("empty file") << qint64(0) << false << false;
  QTest::newRow("small file over an existing target") << qint64(1000) << true << false;
  // Just above one 8 MiB piece, so the copy has to continue after its first piece and finish with
  // a partial one.
  QTest::newRow("larger than one chunk") << 9 * MiB + 123 << false << false;
  QTest::newRow("across file systems (sendfile)") << 17 * MiB + 5 << true << true;
}

void TPlatformCopyTest::copyKeepsDataModeAndTimes() {
  QFETCH(qint64, Size);
  QFETCH(bool, TargetExists);
  QFETCH(bool, FromOtherFileSystem);
  QTemporaryDir TargetDir;
  std::unique_ptr<QTemporaryDir> SourceDir;
  // FolderBeside runs only for rows that ask for another file system; in the others SourceDir
  // stays null and both files share TargetDir.
  if (FromOtherFileSystem && !(SourceDir = FolderBeside(TargetDir.path())))
    QSKIP("no second file system (/dev/shm) to copy from");
  const QString Source = (SourceDir ? SourceDir->path() : TargetDir.path()) + QStringLiteral("/source.bin");
  const QString Target = TargetDir.path() + QStringLiteral("/target.bin");
  const QByteArray Data = Pattern(Size);
  WriteTestFile(Source, Data);
  if (TargetExists)
    WriteTestFile(Target, "an older, longer content that must be replaced completely, not overwritten in place");
  // An unusual mode that a newly created file would hardly get by default, so finding it on the
  // target means it was copied from the source.
  QVERIFY(::chmod(QFile::encodeName(Source).constData(), 0751) == 0);
  // The first entry is the access time, the second the modification time. They differ in seconds
  // and nanoseconds, so swapped or rounded values are noticed. They are set after the file is
  // written, since writing would move the modification time.
  const struct timespec Times[2] = {{1600000000, 123456789}, {1500000000, 987654321}};
  QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(Source).constData(), Times, 0) == 0);

  QList<QPair<qint64, qint64>> Reports;
  QString Error;
  const TCopyResult Result = CopyFile(
      Source, Target,
      [&](qint64 Done, qint64 Total) {
        Reports.append({Done, Total});
        return true;
      },
      Error);

  QCOMPARE(Result, crOk);
  QVERIFY2(Error.isEmpty(), qPrintable(Error));
  const struct stat St = StatOf(Target); // before reading it back, which moves the access time
  QVERIFY(ReadTestFile(Target) == Data);
  QVERIFY(!Reports.isEmpty());
  // The final report must give the full size as both done and total. An empty file is no
  // exception: it still needs one report, (0, 0).
  QCOMPARE(Reports.last(), qMakePair(Size, Size));
  // Progress must strictly grow; reporting the same position twice fails as well.
  for (qsizetype I = 1; I < Reports.size(); ++I)
    QVERIFY(Reports[I].first > Reports[I - 1].first);
  // 17 MiB + 5 bytes split into pieces of 8 MiB, 8 MiB and 1 MiB + 5 bytes, which makes at least
  // three reports.
  if (FromOtherFileSystem)
    QVERIFY(Reports.size() >= 3); // 8 MiB pieces, as on one file system
  // The mask drops the file type bits and keeps the permissions along with the setuid, setgid and
  // sticky bits.
  QCOMPARE(St.st_mode & 07777, mode_t(0751));
  QCOMPARE(St.st_atim.tv_sec, Times[0].tv_sec);
  QCOMPARE(St.st_atim.tv_nsec, Times[0].tv_nsec);
  QCOMPARE(St.st_mtim.tv_sec, Times[1].tv_sec);
  QCOMPARE(St.st_mtim.tv_nsec, Times[1].tv_nsec);
  // When the source is on the other file system, the target folder may hold only the finished
  // copy. An extra name would be a leftover temporary file.
  const QStringList Left = FromOtherFileSystem ? QStringList{"target.bin"} : QStringList{"source.bin", "target.bin"};
  QCOMPARE(Entries(TargetDir.path()), Left);
}

// Proc files report size 0 but have content; the copy must not trust the size.
void TPlatformCopyTest::copyFileWithoutReportedSize() {
  QTemporaryDir Dir;
  const QString Source = QStringLiteral("/proc/version");
  const QString Target = Dir.filePath(QStringLiteral("version"));
  // Checks the premise of the test: if this file reported its real size, the copy below would
  // prove nothing.
  QCOMPARE(StatOf(Source).st_size, off_t(0));
  QString Error;
  QCOMPARE(CopyFile(Source, Target, {}, Error), crOk);
  // A copy that trusted the size 0 would produce an empty file, so the content is checked for
  // being there before it is compared.
  QVERIFY(!ReadTestFile(Target).isEmpty());
  QCOMPARE(ReadTestFile(Target), ReadTestFile(Source));
}

// ExpectedError is only a part of the message; copyFaults searches for it inside the full text,
// which may also name the step that failed.
void TPlatformCopyTest::copyFaults_data() {
  QTest::addColumn<QString>("Case");
  QTest::addColumn<QString>("ExpectedError");
  QTest::newRow("missing source") << "missing" << ErrnoText(ENOENT);
  QTest::newRow("source is a folder") << "folder"
                                      << Translate("Copy.SourceNotRegular");
  QTest::newRow("source is a FIFO (must not block)") << "fifo"
                                                     << Translate("Copy.SourceNotRegular");
  QTest::newRow("read fails even for root") << "eio" << ErrnoText(EIO);
  QTest::newRow("target folder missing") << "nofolder" << ErrnoText(ENOENT);
  QTest::newRow("target is a folder") << "targetfolder" << ErrnoText(EISDIR);
}

void TPlatformCopyTest::copyFaults() {
  QFETCH(QString, Case);
  QFETCH(QString, ExpectedError);
  QTemporaryDir Dir;
  // Source and target get separate folders so that the listing of DstDir at the end shows nothing
  // but what the copy left there.
  const QString SrcDir = Dir.path() + QStringLiteral("/src");
  const QString DstDir = Dir.path() + QStringLiteral("/dst");
  QVERIFY(QDir().mkpath(SrcDir) && QDir().mkpath(DstDir));
  QString Source = SrcDir + QStringLiteral("/item");
  QString Target = DstDir + QStringLiteral("/item");
  // Prepares the source. "missing" creates nothing, and the two cases about the target fall
  // through to an ordinary file, so that only the target can be at fault.
  if (Case == QLatin1String("folder"))
    QVERIFY(QDir().mkpath(Source));
  else if (Case == QLatin1String("fifo"))
    QVERIFY(::mkfifo(QFile::encodeName(Source).constData(), 0600) == 0);
  else if (Case == QLatin1String("eio"))
    Source = QStringLiteral("/proc/self/mem"); // a regular file whose first page is never mapped
  else if (Case != QLatin1String("missing"))
    WriteTestFile(Source, "data");
  // Prepares the target. The subfolder "inside" makes the target folder non-empty, and the last
  // check uses it to show that the folder was left untouched.
  if (Case == QLatin1String("nofolder"))
    Target = DstDir + QStringLiteral("/missing/item");
  else if (Case == QLatin1String("targetfolder"))
    QVERIFY(QDir().mkpath(Target + QStringLiteral("/inside")));

  QString Error;
  QCOMPARE(CopyFile(Source, Target, {}, Error), crFailed);
  QVERIFY2(Error.contains(ExpectedError), qPrintable(Error));
  // For "nofolder" the empty list also means that the copy must not create the missing parent
  // folder.
  const QStringList Expected = Case == QLatin1String("targetfolder") ? QStringList{"item"} : QStringList{};
  QCOMPARE(Entries(DstDir), Expected);
  if (Case == QLatin1String("targetfolder"))
    QCOMPARE(Entries(Target), QStringList{"inside"});
}

// A write that fails part-way (file size limit) must leave the old target and no temporary file.
void TPlatformCopyTest::copyFailingWriteKeepsTarget() {
  QTemporaryDir Dir;
  const QString Source = Dir.path() + QStringLiteral("/big.bin");
  const QString Target = Dir.path() + QStringLiteral("/target.bin");
  WriteTestFile(Source, Pattern(3 * MiB));
  WriteTestFile(Target, "old target");

  // The limit applies to a whole process, so it is set in a child and leaves this process free to
  // write. Source and target are written beforehand, without the limit. The child's outcome comes
  // back as strings: the result as a number, then the error text.
  const QStringList Lines = RunInChild([] { LimitFileSize(MiB); }, [&] {
    QString Error;
    const TCopyResult Result = CopyFile(Source, Target, {}, Error);
    return QStringList{QString::number(int(Result)), Error};
  });
  // A clone shares the source's blocks and can succeed despite the limit of 1 MiB for a 3 MiB
  // file. Using value() yields an empty string if the child returned no lines, which then fails
  // the comparison below.
  if (Lines.value(0) == QString::number(int(crOk)))
    QSKIP("the file system cloned the file without writing, so the size limit never applied");
  QCOMPARE(Lines.value(0), QString::number(int(crFailed)));
  const QString ChildError = Lines.value(1);
  QVERIFY2(ChildError.contains(ErrnoText(EFBIG)), qPrintable(ChildError));
  // The system's error text alone does not tell which step failed; the start of the message must
  // say that it was writing the target.
  QVERIFY2(ChildError.startsWith(TranslateFmt("Copy.WriteTargetFailed", {ErrnoText(EFBIG)})), qPrintable(ChildError));
  QCOMPARE(ReadTestFile(Target), QByteArray("old target"));
  QCOMPARE(Entries(Dir.path()), (QStringList{"big.bin", "target.bin"}));
}

void TPlatformCopyTest::copyCancelled_data() {
  QTest::addColumn<qint64>("Size");
  QTest::addColumn<int>("CancelAt");
  QTest::addColumn<bool>("TargetExists");
  QTest::newRow("first chunk, no target") << 9 * MiB << 1 << false;
  // -1 stands for the report in which everything is done. Cancelling there must still keep the old
  // target, so this report has to come before the target is replaced.
  QTest::newRow("last report, existing target") << 9 * MiB << -1 << true;
  QTest::newRow("empty file") << qint64(0) << 1 << true;
}

void TPlatformCopyTest::copyCancelled() {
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
        // Returning false cancels. With CancelAt 1 the first call compares 1 < 1 and cancels at
        // once; with -1 the copy goes on until Done reaches Total.
        return CancelAt < 0 ? Done < Total : Calls < CancelAt;
      },
      Error);

  QCOMPARE(Result, crCancelled);
  // Cancelling is not a failure, so there must be no error text.
  QVERIFY(Error.isEmpty());
  // After a cancel no further report may arrive. For -1 the number of reports is not fixed, so it
  // is not checked.
  if (CancelAt > 0)
    QCOMPARE(Calls, CancelAt);
  // A target that does not exist reads as empty here; the folder listing below tells it apart from
  // an empty file.
  QCOMPARE(ReadTestFile(Target), TargetExists ? QByteArray("old target") : QByteArray());
  const QStringList Left = TargetExists ? QStringList{"source.bin", "target.bin"} : QStringList{"source.bin"};
  QCOMPARE(Entries(Dir.path()), Left);
}

void TPlatformCopyTest::copyUnreadableSource() {
  if (::geteuid() == 0)
    QSKIP("running as root: permission bits do not stop root from reading (see the EIO row of copyFaults)");
  QTemporaryDir Dir;
  const QString Source = Dir.path() + QStringLiteral("/secret");
  WriteTestFile(Source, "data");
  QVERIFY(::chmod(QFile::encodeName(Source).constData(), 0) == 0);
  QString Error;
  QCOMPARE(CopyFile(Source, Dir.path() + QStringLiteral("/copy"), {}, Error), crFailed);
  QVERIFY2(Error.contains(ErrnoText(EACCES)), qPrintable(Error));
  // Only the source may remain: a failed open must leave neither a target nor a temporary file.
  QCOMPARE(Entries(Dir.path()), QStringList{"secret"});
}

void TPlatformCopyTest::copySparse_data() {
  QTest::addColumn<bool>("ToOtherFileSystem");
  QTest::addColumn<int>("CancelAt"); // the progress report that cancels; 0: none
  QTest::newRow("same file system (copy_file_range)") << false << 0;
  QTest::newRow("to another file system (read/write)") << true << 0;
  QTest::newRow("cancelled in the second region") << false << 2;
}

// A file with holes is copied as its data regions: the same bytes, about as many blocks as data, the
// holes passed at once. The holes lead, part and end the file, so each must survive.
void TPlatformCopyTest::copySparse() {
  QFETCH(bool, ToOtherFileSystem);
  QFETCH(int, CancelAt);
  QTemporaryDir Dir;
  std::unique_ptr<QTemporaryDir> TargetDir;
  if (ToOtherFileSystem && !(TargetDir = FolderBeside(Dir.path())))
    QSKIP("no second file system (/dev/shm) to copy to");
  const QString Source = Dir.filePath(QStringLiteral("disk.img"));
  const QString Target = (TargetDir ? TargetDir->path() : Dir.path()) + QStringLiteral("/copy.img");
  // Data is the sum of the three 1 MiB regions written below; the remaining 61 MiB are holes.
  const qint64 Size = 64 * MiB, Data = 3 * MiB;
  // Each pair is an offset and a length. The holes thus run from 0 to 4, 5 to 30, 31 to 50 and 51
  // to 64 MiB.
  WriteSparseTestFile(Source, Size, {{4 * MiB, MiB}, {30 * MiB, MiB}, {50 * MiB, MiB}});
  // st_blocks counts units of 512 bytes. If they add up to the full size, the holes were filled on
  // writing and there is nothing to preserve.
  if (StatOf(Source).st_blocks * 512 >= Size)
    QSKIP("the temporary folder's file system keeps no holes");

  QList<QPair<qint64, qint64>> Reports;
  QString Error;
  const TCopyResult Result = CopyFile(
      Source, Target,
      [&](qint64 Done, qint64 Total) {
        Reports.append({Done, Total});
        // The list holds at least one report when this is compared, so CancelAt 0 matches none and
        // the copy runs to its end.
        return Reports.size() != CancelAt;
      },
      Error);

  QVERIFY2(Error.isEmpty(), qPrintable(Error));
  if (CancelAt > 0) {
    QCOMPARE(Result, crCancelled);
    QCOMPARE(Reports.size(), qsizetype(CancelAt));
    QCOMPARE(Entries(Dir.path()), QStringList{"disk.img"});
    return;
  }
  QCOMPARE(Result, crOk);
  // The file ends in a hole, so writing the data regions alone would stop at 51 MiB; the target
  // has to be extended to its full size.
  QCOMPARE(StatOf(Target).st_size, off_t(Size));
  const qint64 Allocated = qint64(StatOf(Target).st_blocks) * 512;
  // Allows up to 1 MiB above the data for what the file system itself allocates. A copy that wrote
  // the holes as zeros would take about 64 MiB and fail.
  QVERIFY2(Allocated >= Data && Allocated <= Data + MiB, qPrintable(QString::number(Allocated)));
  QVERIFY(ReadTestFile(Target) == ReadTestFile(Source));
  // Progress counts positions in the file and not bytes written, so holes are included and the
  // last report reaches 64 MiB.
  QCOMPARE(Reports.last(), qMakePair(Size, Size));
  for (qsizetype I = 1; I < Reports.size(); ++I)
    QVERIFY(Reports[I].first > Reports[I - 1].first);
}

void TPlatformCopyTest::replacementFile_data() {
  QTest::addColumn<QString>("Before"); // what stands at the target: "", "file", "link", "hardlink", "folder"
  QTest::addColumn<int>("Mode");
  QTest::addColumn<bool>("Commit");
  QTest::addColumn<QStringList>("WhileWriting"); // the folder's entries before the commit ("*" a sibling)
  QTest::addColumn<QString>("After");            // the target's contents afterwards, "" when none
  QTest::addColumn<int>("CommitError");
  // Held as int to match the Mode column; replacementFile casts the value back to the enum.
  const int Fast = TReplacementFile::rmFast, Durable = TReplacementFile::rmDurable;
  QTest::newRow("new: written in its place") << "" << Fast << true << QStringList{"f"} << "new" << 0;
  QTest::newRow("new, not committed: gone") << "" << Fast << false << QStringList{"f"} << "" << 0;
  // Durable mode writes to a sibling even when nothing stands at the target, whereas fast mode
  // writes a new file directly under its own name.
  QTest::newRow("new, durable: beside its place") << "" << Durable << true << QStringList{"*"} << "new" << 0;
  QTest::newRow("a file stays until the commit") << "file" << Fast << true << QStringList{"*", "f"} << "new" << 0;
  QTest::newRow("a file, not committed: as it was") << "file" << Fast << false << QStringList{"*", "f"} << "old" << 0;
  QTest::newRow("a link is replaced, not written through")
      << "link" << Fast << true << QStringList{"*", "f", "outside"} << "new" << 0;
  QTest::newRow("a hard link is replaced alone")
      << "hardlink" << Fast << true << QStringList{"*", "f", "outside"} << "new" << 0;
  // Opening and writing must succeed even here, because they touch only the sibling; the folder is
  // refused at the commit with EISDIR.
  QTest::newRow("a folder cannot be replaced") << "folder" << Fast << true << QStringList{"*", "f"} << "" << int(EISDIR);
}

// The file that replaces another: what stands there stays as it is until the commit, a link or hard
// link is replaced and never written through, and only the writer's own file goes when it is not
// committed.
void TPlatformCopyTest::replacementFile() {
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
    // The link's text is relative, so it resolves to "outside" in the same folder as the link.
    QCOMPARE(Before == QLatin1String("link") ? ::symlink("outside", QFile::encodeName(Target).constData())
                                             : ::link(QFile::encodeName(Outside).constData(), QFile::encodeName(Target).constData()),
             0);
  }
  if (Before == QLatin1String("folder"))
    QVERIFY(QDir().mkpath(Target + QStringLiteral("/inside")));
  {
    // The inner block matters: the destructor removes a file that was not committed, and the
    // checks after the block look at the folder once that has happened.
    TReplacementFile File(Target, TReplacementFile::TMode(Mode));
    QCOMPARE(File.OpenError(), 0);
    QCOMPARE(File.Write("new"), 0);
    QStringList Shown = Entries(Dir.path());
    // Sibling names vary, so each is replaced by "*" to match the expected list. The renaming can
    // upset the order, hence the sort afterwards.
    for (QString& Name : Shown)
      if (Name.startsWith(QLatin1String(".parlane-")))
        Name = QStringLiteral("*");
    Shown.sort();
    QCOMPARE(Shown, WhileWriting);
    if (Before == QLatin1String("file"))
      QCOMPARE(ReadTestFile(Target), QByteArray("old"));
    if (Commit)
      QCOMPARE(File.Commit(), CommitError);
  }
  QCOMPARE(ReadTestFile(Target), After.toUtf8());
  // A count of 1 shows that the new file no longer shares its data with the former hard link.
  if (!After.isEmpty())
    QCOMPARE(StatOf(Target).st_nlink, nlink_t(1));
  // This file exists only in the two link rows. Changed content would mean that the new data was
  // written through the link.
  if (!Outside.isEmpty() && QFile::exists(Outside))
    QCOMPARE(ReadTestFile(Outside), QByteArray("outside"));
  // Holds for every row, including the one whose commit fails: the sibling must be gone once the
  // object is destroyed.
  for (const QString& Name : Entries(Dir.path()))
    QVERIFY2(!Name.startsWith(QLatin1String(".parlane-")), "a sibling was left");
}

QTEST_GUILESS_MAIN(TPlatformCopyTest)
#include "tst_platform_copy.moc"
