// The external archiver (7-Zip) as the engine finds and runs it, on a search path of the test's own
// that holds only the system's 7zz: listing, decompressing a compressed tar, extracting all or some
// entries with names that are not UTF-8, links it makes, and its own message when it fails.
#include "uArchive.h"
#include "uArchiveTest.h"
#include "uArchiver.h"
#include "uLang.h"
#include "uPlatformEntries.h"
#include "uPlatformFolders.h"
#include "uPlatformListing.h"
#include "uPlatformRemove.h"
#include "uPlatformNames.h"
#include "uPlatformRun.h"
#include "uPlatformWrite.h"

#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <utime.h>
#include <unistd.h>

namespace {

// Builds small archives with the system's 7zz and checks what the engine's listing and extraction
// make of them. initTestCase comes first: it keeps the full path of 7zz for building archives,
// puts 7zz on the test's search path for the engine to find, and writes the source tree that
// ListsAndExtracts packs. GetArchiveIndex and IndexNames stand for listing and RunExtract for a
// whole job, whose error lines are kept apart from the failure that ends it.
// ParsesTheTechnicalListing needs no archive, as it feeds the parser a fixed text.
// InstalledOutsidePath detects copies of 7-Zip that the search path cannot hide.
bool InstalledOutsidePath() { return IsFile(QStringLiteral("/usr/local/bin/7zz")) || IsFile(QStringLiteral("/opt/7-zip/7zz")); }

} // namespace

class TArchiverTest : public QObject {
  Q_OBJECT
private slots:
  // Qt's temporary folder cannot remove names that are not UTF-8; the program's own delete can.
  void cleanupTestCase() { RemoveTree(FDir.path(), [](TRemoveEvent, const QString&, int) {}); }
  void initTestCase();
  void FindsOnlyWhatThePathHolds();
  void ParsesTheTechnicalListing();
  void ListsAndExtracts_data();
  void ListsAndExtracts();
  void LinksAreNotMovedIn();
  void EntriesThatDoNotComeOut();
  void CompressedTar();
  void CompressedTarCopies();
  void PlainTarUnderACompressedName();
  void NoArchiverRunOnWhatIsNoFile_data();
  void NoArchiverRunOnWhatIsNoFile();
  void CancelEndsTheListing();
  void DecompressingLeavesRoom();
  void FailureShowsItsOutput();

private:
  // All tests write below this one folder, so each needs archive and destination names of its own.
  QTemporaryDir FDir;
  TTestPath FPath;
  QString FSource;
  QString FSevenZip; // the system's 7zz
};

void TArchiverTest::initTestCase() {
  FSevenZip = SystemProgram(QStringLiteral("7zz"));
  if (FSevenZip.isEmpty())
    QSKIP("the system has no 7zz (package 7zip)");
  QVERIFY(FPath.AddSystem(QStringLiteral("7zz")));
  FSource = FDir.filePath(QStringLiteral("src"));
  WriteTestFile(FSource + QStringLiteral("/dir/a.txt"), "a");
  WriteTestFile(FSource + QStringLiteral("/dir/sub/b.txt"), "bb");
  WriteTestFile(FSource + QStringLiteral("/top.txt"), "top");
  // The byte E9 with nothing after it is not valid UTF-8, so this name survives only if every step
  // keeps the raw bytes.
  QCOMPARE(WriteFileAtomically(FSource + QStringLiteral("/raw") + DecodeFileName(QByteArray("\xe9")), "raw"), 0);
}

void TArchiverTest::FindsOnlyWhatThePathHolds() {
  if (InstalledOutsidePath())
    QSKIP("this machine has 7-Zip in one of its own install folders, which win over the search path");
  QCOMPARE(FindArchiver(), QStringLiteral("7zz"));
  // Empty takes over from FPath for the rest of this function. The later tests need 7zz again, so
  // FPath must be back in force once Empty is destroyed.
  const TTestPath Empty;
  QCOMPARE(FindArchiver(), QString());
  QString TarFile;
  const QString Archive = FDir.filePath(QStringLiteral("missing.7z"));
  // The content is no archive, so getting the message about the missing archiver also shows that
  // the archiver is looked for before the content is judged.
  WriteTestFile(Archive, "not read");
  try {
    GetArchiveIndex(Archive, TarFile);
    QFAIL("a listing without the archiver must fail");
  } catch (const Exception& E) {
    QCOMPARE(E.Message(), Translate(QStringLiteral("Archive.ArchiverMissing")));
  }
}

void TArchiverTest::ParsesTheTechnicalListing() {
  const QByteArray Output = "7-Zip header\n--\nPath = /the/archive.7z\nType = 7z\n\n----------\r\n"
                            "Path = dir\\sub\r\nFolder = +\r\nModified = 2020-09-13 14:26:40.1234567\r\n\r\n"
                            "Path = dir\\sub\\f.txt\nSize = 12\nAttributes = A -rw-r--r--\n\n"
                            "Path = attr-dir\nAttributes = D drwxr-xr-x\nSize = 7\n\n"
                            "Path = raw\xe9\nSize = x\n\nSize = 1\n\nPath = \nSize = 3\n\n"
                            // Windows folders read-only, hidden, system; one with only a Unix mode; a
                            // link, a device and a file with letters around the folder's D.
                            "Path = ro\nAttributes = RD\n\nPath = hidden\nAttributes = HD\n\nPath = system\nAttributes = HSDA\n\n"
                            "Path = unix\nAttributes =  drwxr-xr-x\n\nPath = link\nAttributes =  lrwxrwxrwx\n\n"
                            "Path = device\nAttributes = dA\n\nPath = file\nAttributes = RHA -r--r--r--\n\n"
                            // A folder by its name alone, with a size a listing should not have.
                            "Path = named/\nSize = 9\n";
  const QList<TIndexEntry> E = ParseArchiverListing(Output);
  QStringList Names;
  for (const TIndexEntry& I : E)
    Names << I.Name;
  QCOMPARE(Names, (QStringList{"dir/sub/", "dir/sub/f.txt", "attr-dir/", DecodeFileName(QByteArray("raw\xe9")), "ro/",
                               "hidden/", "system/", "unix/", "link", "device", "file", "named/"}));
  QCOMPARE(E[0].Time, QDateTimeToDateTime(QDateTime(QDate(2020, 9, 13), QTime(14, 26, 40))));
  QCOMPARE(E[1].Size, 12);
  QCOMPARE(E[2].Size, 0);
  QCOMPARE(E[3].Size, 0);
  QCOMPARE(E.last().Size, 0);
}

void TArchiverTest::ListsAndExtracts_data() {
  QTest::addColumn<QStringList>("Items");
  QTest::addColumn<QStringList>("Files");
  const QString Raw = DecodeFileName(QByteArray("raw\xe9"));
  // Files holds paths below the destination. A chosen entry loses its parent folders but keeps its
  // own name: dir/sub/ arrives as sub/b.txt, not as dir/sub/b.txt.
  QTest::newRow("everything") << QStringList() << QStringList{"dir/a.txt", "dir/sub/b.txt", Raw, "top.txt"};
  QTest::newRow("a folder") << QStringList{"dir/sub/"} << QStringList{"sub/b.txt"};
  QTest::newRow("a file that is not UTF-8") << QStringList{Raw} << QStringList{Raw};
  // The source has no entry called *, so nothing may be extracted. Were the name passed on as a
  // pattern, the whole archive would come out.
  QTest::newRow("a name taken as a wildcard by 7-Zip matches only itself") << QStringList{"*"} << QStringList();
}

void TArchiverTest::ListsAndExtracts() {
  QFETCH(QStringList, Items);
  QFETCH(QStringList, Files);
  const QString Archive = FDir.filePath(QStringLiteral("all.7z"));
  // The first row builds the archive and the later rows reuse it.
  if (!PathExists(Archive)) {
    QString Output;
    // The trailing /. packs the content of the folder without the folder's own name, so entries
    // start at dir/ and not at src/dir/.
    QCOMPARE(RunAndCapture(FSevenZip, {QStringLiteral("a"), Archive, FSource + QStringLiteral("/.")}, FSource, Output), 0);
  }
  QVERIFY(IndexNames(Archive).contains(QStringLiteral("dir/sub/")));
  // Only the first eight characters of the row name go into the folder name. A new row must differ
  // there, or files left by an earlier row would be taken for its own.
  const QString Dest = FDir.filePath(QStringLiteral("out-") + QString::fromLatin1(QTest::currentDataTag()).left(8));
  const TJobResult R = RunExtract(Archive, Items, Dest);
  // This holds for the * row too: an item that matches nothing is neither a failure nor an error
  // line.
  QCOMPARE(R.Failure, QString());
  QCOMPARE(R.Errors, QStringList());
  for (const QString& F : Files)
    QVERIFY2(GetEntryInfo(Dest + u'/' + F, false).Kind == ekFile, qPrintable(F));
  QList<TDirEntry> Left;
  ReadFolderEntries(Dest, Left);
  for (const TDirEntry& E : Left)
    QVERIFY2(!E.Name.startsWith(QLatin1String(".parlane")), "the archiver's folder is removed");
  if (Files.isEmpty())
    QCOMPARE(Left.size(), 0);
}

// A link that 7-Zip makes in its own folder is reported, never moved into the destination.
void TArchiverTest::LinksAreNotMovedIn() {
  const QString Src = FDir.filePath(QStringLiteral("linksrc"));
  WriteTestFile(Src + QStringLiteral("/real.txt"), "real");
  QCOMPARE(::symlink("real.txt", EncodeFileName(Src + QStringLiteral("/link")).constData()), 0);
  const QString Archive = FDir.filePath(QStringLiteral("links.7z"));
  QString Output;
  // With -snl 7-Zip stores the link as a link. Otherwise it would pack a copy of the target's
  // content, and no link would reach the extraction.
  QCOMPARE(RunAndCapture(FSevenZip, {QStringLiteral("a"), QStringLiteral("-snl"), Archive, Src + QStringLiteral("/.")}, Src, Output), 0);
  const QString Dest = FDir.filePath(QStringLiteral("links-out"));
  const TJobResult R = RunExtract(Archive, {}, Dest);
  // The link costs one error line, and real.txt next to it must still arrive.
  QCOMPARE(R.Errors.size(), 1);
  QVERIFY(R.Errors[0].startsWith(QStringLiteral("link")));
  QCOMPARE(GetEntryInfo(Dest + QStringLiteral("/link"), false).Kind, ekMissing);
  QCOMPARE(ReadTestFile(Dest + QStringLiteral("/real.txt")), QByteArray("real"));
}

// An entry listed under one name that 7-Zip writes under another (on Linux it keeps a backslash,
// which the listing reads as a folder) did not arrive: it is an error line naming it, never a success.
void TArchiverTest::EntriesThatDoNotComeOut() {
  const QString Src = FDir.filePath(QStringLiteral("backslash"));
  WriteTestFile(Src + QStringLiteral("/a\\b.txt"), "ab");
  WriteTestFile(Src + QStringLiteral("/plain.txt"), "plain");
  const QString Archive = FDir.filePath(QStringLiteral("backslash.7z"));
  QString Output;
  QCOMPARE(RunAndCapture(FSevenZip, {QStringLiteral("a"), Archive, QStringLiteral("a\\b.txt"), QStringLiteral("plain.txt")}, Src, Output), 0);
  QCOMPARE(IndexNames(Archive), (QStringList{"a/b.txt", "plain.txt"}));
  const QString Dest = FDir.filePath(QStringLiteral("backslash-out"));
  const TJobResult R = RunExtract(Archive, {}, Dest);
  QCOMPARE(R.Failure, QString());
  QCOMPARE(R.Errors, QStringList{QStringLiteral("a/b.txt: ") + Translate(QStringLiteral("Archive.NotExtracted"))});
  QCOMPARE(ReadTestFile(Dest + QStringLiteral("/plain.txt")), QByteArray("plain"));
}

// A compressed tar is decompressed once into a plain tar that the listing and the extraction read.
void TArchiverTest::CompressedTar() {
  const QString Tar = FDir.filePath(QStringLiteral("inner.tar"));
  WriteTestFile(Tar, TTarBuilder().File("in/x.txt", "x").Bytes());
  const QString Archive = FDir.filePath(QStringLiteral("packed.tar.xz"));
  QString Output;
  QCOMPARE(RunAndCapture(FSevenZip, {QStringLiteral("a"), QStringLiteral("-txz"), Archive, Tar}, QString(), Output), 0);
  QString TarFile;
  QStringList Names;
  for (const TIndexEntry& E : GetArchiveIndex(Archive, TarFile))
    Names << E.Name;
  QCOMPARE(Names, QStringList{"in/x.txt"});
  // The plain tar must still be there after the listing has returned, since its path is handed to
  // the caller for further use.
  QVERIFY(IsFile(TarFile));
  const QString Dest = FDir.filePath(QStringLiteral("xz-out"));
  QCOMPARE(RunExtract(Archive, {QStringLiteral("in/x.txt")}, Dest).Errors, QStringList());
  QCOMPARE(ReadTestFile(Dest + QStringLiteral("/x.txt")), QByteArray("x"));
}

namespace {

// The decompressed copies of compressed tars below the temporary folder.
QStringList ArchiveCopies() {
  QList<TDirEntry> Entries;
  ReadFolderEntries(TemporaryFolder(), Entries);
  QStringList Copies;
  for (const TDirEntry& E : Entries)
    if (E.Name.startsWith(QLatin1String("parlane-archive-")))
      Copies << E.Name;
  return Copies;
}

} // namespace

// A copy is made once per version of the archive; a new version replaces it, a failure leaves none, and
// the program's end takes the last one along (a copy of this test lists an archive and ends).
void TArchiverTest::CompressedTarCopies() {
  if (const QByteArray Given = qgetenv("PARLANE_TEST_LIST_AND_END"); !Given.isEmpty()) {
    IndexNames(DecodeFileName(Given)); // the child: list, then end
    return;
  }
  const TEnvVar Temp("TMPDIR", EncodeFileName(FDir.filePath(QStringLiteral("tmp"))));
  QCOMPARE(MakeFolders(TemporaryFolder()), 0);
  const QString Tar = FDir.filePath(QStringLiteral("copies.tar"));
  WriteTestFile(Tar, TTarBuilder().File("x.txt", "x").Bytes());
  const QString Archive = FDir.filePath(QStringLiteral("copies.tar.xz"));
  QString Output;
  QCOMPARE(RunAndCapture(FSevenZip, {QStringLiteral("a"), QStringLiteral("-txz"), Archive, Tar}, QString(), Output), 0);
  IndexNames(Archive);
  const QStringList First = ArchiveCopies();
  QCOMPARE(First.size(), 1);
  IndexNames(Archive);
  QCOMPARE(ArchiveCopies(), First);
  // A new version of the archive: its copy replaces the old one.
  const struct utimbuf Older {1500000000, 1500000000};
  QCOMPARE(::utime(EncodeFileName(Archive).constData(), &Older), 0);
  IndexNames(Archive);
  QCOMPARE(ArchiveCopies().size(), 1);
  QVERIFY(ArchiveCopies() != First);
  // A copy that is no tar fails the listing and goes.
  const QString Broken = FDir.filePath(QStringLiteral("broken.tar.xz"));
  const QString Text = FDir.filePath(QStringLiteral("text"));
  WriteTestFile(Text, QByteArray("some text\n").repeated(300));
  QCOMPARE(RunAndCapture(FSevenZip, {QStringLiteral("a"), QStringLiteral("-txz"), Broken, Text}, QString(), Output), 0);
  QVERIFY_THROWS_EXCEPTION(Exception, IndexNames(Broken));
  QCOMPARE(ArchiveCopies().size(), 1);
  // The end of the program, in a temporary folder of its own.
  const TEnvVar Child("PARLANE_TEST_LIST_AND_END", EncodeFileName(Archive));
  const TEnvVar OwnTemp("TMPDIR", EncodeFileName(FDir.filePath(QStringLiteral("own-tmp"))));
  QCOMPARE(MakeFolders(TemporaryFolder()), 0);
  QCOMPARE(RunAndCapture(QCoreApplication::applicationFilePath(), {QStringLiteral("CompressedTarCopies")}, QString(), Output), 0);
  QVERIFY2(Output.contains(QLatin1String("PASS   : TArchiverTest::CompressedTarCopies()")), qPrintable(Output));
  QCOMPARE(ArchiveCopies(), QStringList());
}

// A plain tar under the name of a compressed one is read where it is: nothing is extracted to list it.
void TArchiverTest::PlainTarUnderACompressedName() {
  const TEnvVar Temp("TMPDIR", EncodeFileName(FDir.filePath(QStringLiteral("plain-tmp"))));
  QCOMPARE(MakeFolders(TemporaryFolder()), 0);
  const QString Archive = FDir.filePath(QStringLiteral("plain.tar.xz"));
  WriteTestFile(Archive, TTarBuilder().File("in/x.txt", "x").Bytes());
  QString TarFile;
  QCOMPARE(GetArchiveIndex(Archive, TarFile).size(), 1);
  QCOMPARE(TarFile, Archive);
  QCOMPARE(ArchiveCopies(), QStringList());
  const QString Dest = FDir.filePath(QStringLiteral("plain-out"));
  QCOMPARE(RunExtract(Archive, {}, Dest).Errors, QStringList());
  QCOMPARE(ReadTestFile(Dest + QStringLiteral("/in/x.txt")), QByteArray("x"));
}

void TArchiverTest::NoArchiverRunOnWhatIsNoFile_data() {
  QTest::addColumn<QString>("Name");
  QTest::newRow("7-Zip") << "pipe.7z";
  QTest::newRow("compressed tar") << "pipe.tar.xz";
  QTest::newRow("ZIP") << "pipe.zip";
}

// A FIFO named like an archive would hold the reader (or the archiver) until someone writes to it:
// it is refused at once.
void TArchiverTest::NoArchiverRunOnWhatIsNoFile() {
  QFETCH(QString, Name);
  const QString Fifo = FDir.filePath(Name);
  QCOMPARE(::mkfifo(EncodeFileName(Fifo).constData(), 0600), 0);
  auto Listing = std::async(std::launch::async, [&] {
    try {
      ListArchiveLevel(Fifo, QString());
    } catch (const Exception& E) {
      return E.Message();
    }
    return QString();
  });
  const bool Ended = Listing.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  if (!Ended) // let it go, so the test can end
    ::close(::open(EncodeFileName(Fifo).constData(), O_WRONLY | O_NONBLOCK));
  QVERIFY2(Ended, "the listing waits for the FIFO");
  QCOMPARE(Listing.get(), Translate(QStringLiteral("Archive.OpenFailed")));
}

// The panel's listing ends with its request: an archiver that takes long is stopped, with what it started.
void TArchiverTest::CancelEndsTheListing() {
  const TTestPath Slow;
  const QString PidFile = FDir.filePath(QStringLiteral("slow.pid"));
  Slow.AddScript(QStringLiteral("7zz"), "#!/bin/sh\nsleep 600 &\necho $! > '" + EncodeFileName(PidFile) + "'\nwait\n");
  Slow.AddSystem(QStringLiteral("sleep"));
  const QString Archive = FDir.filePath(QStringLiteral("slow.7z"));
  WriteTestFile(Archive, "7z");
  QElapsedTimer Clock;
  Clock.start();
  QString TarFile;
  QVERIFY_THROWS_EXCEPTION(EOperationAborted, GetArchiveIndex(Archive, TarFile, [&] { return Clock.elapsed() > 300; }));
  QVERIFY2(Clock.elapsed() < 5000, "the archiver was not stopped");
  const qint64 Pid = ReadTestFile(PidFile).trimmed().toLongLong();
  QVERIFY(Pid > 0);
  QVERIFY2(QTest::qWaitFor([&] { return ::kill(pid_t(Pid), 0) != 0; }, 5000), "what the archiver started still runs");
}

// Decompressing stops before the temporary folder is full, says so, and leaves nothing there.
void TArchiverTest::DecompressingLeavesRoom() {
  const QString Small = FDir.filePath(QStringLiteral("small-tmp"));
  TScratchMount Mount(Small, "size=16m");
  if (!Mount.Mounted())
    QSKIP("a small file system for the temporary folder needs a tmpfs, which only root may mount");
  const TEnvVar Temp("TMPDIR", EncodeFileName(Small));
  const QString Big = FDir.filePath(QStringLiteral("zeros.tar"));
  WriteSparseTestFile(Big, 64 << 20, {});
  const QString Archive = FDir.filePath(QStringLiteral("zeros.tar.xz"));
  QString Output;
  QCOMPARE(RunAndCapture(FSevenZip, {QStringLiteral("a"), QStringLiteral("-txz"), QStringLiteral("-mx1"), Archive, Big}, QString(), Output), 0);
  QString TarFile, Message;
  try {
    GetArchiveIndex(Archive, TarFile);
  } catch (const Exception& E) {
    Message = E.Message();
  }
  QCOMPARE(Message, TranslateFmt(QStringLiteral("Archive.NoRoom"), {DisplayFileName(Small)}));
  QCOMPARE(ArchiveCopies(), QStringList());
}

// A damaged archive fails the listing and the whole extraction with 7-Zip's own error lines, and only
// those: no banner, no count of what it scanned.
void TArchiverTest::FailureShowsItsOutput() {
  const QString Archive = FDir.filePath(QStringLiteral("broken.7z"));
  WriteTestFile(Archive, QByteArray("7z\xbc\xaf\x27\x1c", 6) + QByteArray(100, 'x'));
  QString TarFile;
  QString Message;
  try {
    GetArchiveIndex(Archive, TarFile);
  } catch (const Exception& E) {
    Message = E.Message();
  }
  QVERIFY2(Message.startsWith(TranslateFmt(QStringLiteral("Archive.ArchiverSaid"), {QString()})), qPrintable(Message));
  QVERIFY2(Message.contains(QLatin1String("broken.7z")), qPrintable(Message));
  for (const char* Noise : {"Copyright", "Scanning", "Listing archive", "locale="})
    QVERIFY2(!Message.contains(QLatin1String(Noise)), qPrintable(Message));
  const TJobResult R = RunExtract(Archive, {}, FDir.filePath(QStringLiteral("broken-out")));
  QVERIFY(!R.Failure.isEmpty());
}

QTEST_GUILESS_MAIN(TArchiverTest)
#include "tst_archiver.moc"
