// Archives as the other readers here read them, bsdtar the reference: made by the real tools where they
// can make them (Info-ZIP's zip, 7-Zip, a stub put in front of a ZIP), byte by byte where none can. The
// listing and the extraction agree with bsdtar's, except for links that would leave the destination:
// those are left out, an error line each.
#include "uArchive.h"
#include "uArchiveTest.h"
#include "uLang.h"
#include "uPlatformEntries.h"
#include "uPlatformWrite.h"
#include "uPlatformRemove.h"
#include "uPlatformRun.h"
#include "uZipArchive.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every row of every folder level of the archive, as full names; folders end with '/'.
QStringList Walk(const QString& Archive, const QString& Inner = QString()) {
  QStringList Names;
  for (const TArchiveItem& I : ListArchiveLevel(Archive, Inner)) {
    const QString Name = Inner + I.Name + (I.IsDir ? QStringLiteral("/") : QString());
    Names << Name;
    if (I.IsDir)
      Names += Walk(Archive, Name);
  }
  return Names;
}

// The central directory's extra fields, each followed by Pad: bytes that make no field, as some writers
// pad the directory. Nothing else moves, as the directory is the archive's last part but its end.
QByteArray PadCentralExtraFields(const QByteArray& Zip, const QByteArray& Pad) {
  const auto U16 = [&Zip](qsizetype At) { return quint16(quint8(Zip[At]) | quint8(Zip[At + 1]) << 8); };
  const qsizetype End = Zip.lastIndexOf("PK\x05\x06");
  const qsizetype Start = Zip.indexOf("PK\x01\x02");
  QByteArray Central;
  for (qsizetype At = Start; At < End;) {
    const qsizetype Name = U16(At + 28), Extra = U16(At + 30), Comment = U16(At + 32);
    QByteArray Entry = Zip.mid(At, 46 + Name + Extra + Comment);
    Entry.insert(46 + Name + Extra, Pad);
    Entry[30] = char((Extra + Pad.size()) & 0xFF);
    Entry[31] = char((Extra + Pad.size()) >> 8);
    Central += Entry;
    At += 46 + Name + Extra + Comment;
  }
  QByteArray Tail = Zip.mid(End);
  const quint32 Size = quint32(Central.size());
  for (int I = 0; I < 4; ++I)
    Tail[12 + I] = char((Size >> (8 * I)) & 0xFF);
  return Zip.left(Start) + Central + Tail;
}

} // namespace

class TArchiveReadersTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  // Qt's temporary folder cannot remove a read-only folder's entries; the program's own delete can.
  void cleanupTestCase() { RemoveTree(FDir.path(), [](TRemoveEvent, const QString&, int) {}); }
  void AgreesWithBsdtar_data();
  void AgreesWithBsdtar();
  void SelectedEntriesThrough7Zip_data();
  void SelectedEntriesThrough7Zip();

private:
  void Run(const QString& Program, const QStringList& Args, const QString& Folder = QString());
  void MakeArchives();

  QTemporaryDir FDir;
  TTestPath FPath;
  // bsdtar writes names in the locale's character set.
  TEnvVar FLocale{"LC_ALL", QByteArray("C.UTF-8")};
  QString FBsdtar, FZip, FSevenZip;
};

void TArchiveReadersTest::Run(const QString& Program, const QStringList& Args, const QString& Folder) {
  QString Output;
  QVERIFY2(RunAndCapture(Program, Args, Folder, Output) == 0, qPrintable(Program + u' ' + Args.join(u' ') + u'\n' + Output));
}

void TArchiveReadersTest::initTestCase() {
  FBsdtar = SystemProgram(QStringLiteral("bsdtar"));
  FZip = SystemProgram(QStringLiteral("zip"));
  FSevenZip = SystemProgram(QStringLiteral("7zz"));
  if (FBsdtar.isEmpty() || FZip.isEmpty() || FSevenZip.isEmpty()) {
    if (qEnvironmentVariable("CI") == QLatin1String("true"))
      QFAIL("the system lacks bsdtar, zip or 7zz (packages libarchive-tools, zip, 7zip)");
    QSKIP("the system lacks bsdtar, zip or 7zz (packages libarchive-tools, zip, 7zip)");
  }
  QVERIFY(FPath.AddSystem(QStringLiteral("7zz")));
  MakeArchives();
}

void TArchiveReadersTest::MakeArchives() {
  const QString Plain = FDir.filePath(QStringLiteral("plain"));
  WriteTestFile(Plain + QStringLiteral("/top.txt"), "top");
  WriteTestFile(Plain + QStringLiteral("/dir/a.txt"), QByteArray("some text to compress, ").repeated(400));
  WriteTestFile(Plain + QStringLiteral("/dir/sub/b.txt"), "bb");
  QCOMPARE(MakeFolders(Plain + QStringLiteral("/empty")), 0);
  const QString Archives = FDir.filePath(QStringLiteral("archives"));
  QCOMPARE(MakeFolders(Archives), 0);
  const auto Path = [&](const char* Name) { return Archives + u'/' + QLatin1String(Name); };
  Run(FZip, {QStringLiteral("-qr"), Path("plain.zip"), QStringLiteral(".")}, Plain);

  // Info-ZIP's zip -y keeps links as links: inside, to a folder, and two that leave the destination.
  const QString Linked = FDir.filePath(QStringLiteral("linked"));
  WriteTestFile(Linked + QStringLiteral("/top.txt"), "top");
  WriteTestFile(Linked + QStringLiteral("/dir/a.txt"), "a");
  WriteTestFile(Linked + QStringLiteral("/dir/sub/b.txt"), "b");
  for (const auto& [Name, Target] : {std::pair{"dir/link", "a.txt"}, std::pair{"dir/up", "../top.txt"},
                                     std::pair{"dir/tosub", "sub"}, std::pair{"abs", "/etc/passwd"},
                                     std::pair{"dir/evil", "../../outside"}})
    QCOMPARE(::symlink(Target, EncodeFileName(Linked + u'/' + QLatin1String(Name)).constData()), 0);
  Run(FZip, {QStringLiteral("-qry"), Path("links.zip"), QStringLiteral(".")}, Linked);

  // A self-extracting archive: a program in front of the ZIP, and one whose offsets zip -A then moved.
  const QByteArray Stub = "#!/bin/sh\necho a program in front of the archive\nexit 0\n" + QByteArray(4000, '\x7f');
  WriteTestFile(Path("stub.zip"), Stub + ReadTestFile(Path("plain.zip")));
  WriteTestFile(Path("stub-adjusted.zip"), ReadTestFile(Path("stub.zip")));
  Run(FZip, {QStringLiteral("-qA"), Path("stub-adjusted.zip")});

  // Extra fields that end in bytes that make no field.
  WriteTestFile(Path("padded.zip"), PadCentralExtraFields(ReadTestFile(Path("plain.zip")), "\xAA\xBB"));

  // LZMA inside a ZIP, which this libzip does not decompress.
  Run(FSevenZip, {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mm=LZMA"), Path("lzma.zip"), QStringLiteral(".")}, Plain);

  // Folders that only their attributes mark: no writer here leaves out the slash.
  WriteTestFile(Path("attributes.zip"), HandMadeZip({{"empty", {}, 0, 0x10},
                                                     {"dir", {}, 0, 0x10},
                                                     {"dir/a.txt", "a", 0, 0x20},
                                                     {"udir", {}, 3, UnixAttributes(S_IFDIR | 0755)},
                                                     {"udir/b", "b", 3, UnixAttributes(S_IFREG | 0644)}}));

  // 7-Zip marks a read-only folder "RD": one holding a folder, and an empty one.
  const QString ReadOnly = FDir.filePath(QStringLiteral("readonly"));
  WriteTestFile(ReadOnly + QStringLiteral("/ro/in/f.txt"), "f");
  QCOMPARE(MakeFolders(ReadOnly + QStringLiteral("/ro-empty")), 0);
  for (const char* Folder : {"/ro", "/ro-empty"})
    QCOMPARE(::chmod(EncodeFileName(ReadOnly + QLatin1String(Folder)).constData(), 0555), 0);
  Run(FSevenZip, {QStringLiteral("a"), Path("readonly.7z"), QStringLiteral("ro"), QStringLiteral("ro-empty")}, ReadOnly);
}

void TArchiveReadersTest::AgreesWithBsdtar_data() {
  QTest::addColumn<QString>("Archive");
  QTest::addColumn<bool>("LibzipOpens"); // else the listing and the extraction go through 7-Zip
  QTest::addColumn<QStringList>("LeftOut"); // what bsdtar extracts and we do not, with an error line
  QTest::newRow("zip") << "plain.zip" << true << QStringList();
  QTest::newRow("zip -y: links") << "links.zip" << true << QStringList{"abs", "dir/evil"};
  QTest::newRow("a stub in front") << "stub.zip" << false << QStringList();
  QTest::newRow("a stub in front, offsets moved by zip -A") << "stub-adjusted.zip" << true << QStringList();
  QTest::newRow("padded extra fields") << "padded.zip" << false << QStringList();
  QTest::newRow("LZMA by 7-Zip") << "lzma.zip" << true << QStringList();
  QTest::newRow("folders by their attributes") << "attributes.zip" << true << QStringList();
  QTest::newRow("7-Zip: read-only folders") << "readonly.7z" << false << QStringList();
}

void TArchiveReadersTest::AgreesWithBsdtar() {
  QFETCH(QString, Archive);
  QFETCH(bool, LibzipOpens);
  QFETCH(QStringList, LeftOut);
  const QString Path = FDir.filePath(QStringLiteral("archives/") + Archive);
  if (IsZipFile(Path)) {
    bool Opened = true;
    try {
      const TZipArchive Zip(Path, false);
    } catch (const TZipArchive::ERefused&) {
      Opened = false;
    }
    QCOMPARE(Opened, LibzipOpens);
  }

  // The listing: bsdtar's names with the folders they lie in.
  QString Output;
  QCOMPARE(RunAndCapture(FBsdtar, {QStringLiteral("-tf"), Path}, QString(), Output), 0);
  QStringList Expected;
  for (const QString& Name : Output.split(u'\n', Qt::SkipEmptyParts))
    for (qsizetype Slash = Name.indexOf(u'/'); Slash >= 0; Slash = Name.indexOf(u'/', Slash + 1))
      Expected << Name.left(Slash + 1);
  Expected += Output.split(u'\n', Qt::SkipEmptyParts);
  Expected.removeDuplicates();
  Expected.sort();
  QStringList Listed = Walk(Path);
  Listed.sort();
  QCOMPARE(Listed, Expected);

  // The extraction: bsdtar's tree and data, but for the links left out.
  const QString Theirs = FDir.filePath(QStringLiteral("bsdtar-") + Archive), Ours = FDir.filePath(QStringLiteral("ours-") + Archive);
  QCOMPARE(MakeFolders(Theirs), 0);
  Run(FBsdtar, {QStringLiteral("-xf"), Path, QStringLiteral("-C"), Theirs});
  const TJobResult R = RunExtract(Path, {}, Ours);
  QCOMPARE(R.Failure, QString());
  QCOMPARE(R.Errors.size(), LeftOut.size());
  const QString Leaves = Translate(QStringLiteral("Archive.LinkLeaves")).section(u'%', 0, 0);
  for (const QString& Name : LeftOut) {
    QVERIFY2(std::any_of(R.Errors.cbegin(), R.Errors.cend(), [&](const QString& Line) {
               return Line.startsWith(Name + QStringLiteral(": ")) && Line.contains(Leaves);
             }),
             qPrintable(R.Errors.join(u'\n')));
    QCOMPARE(::unlink(EncodeFileName(Theirs + u'/' + Name).constData()), 0);
  }
  const QStringList Made = TreeOf(Ours);
  QCOMPARE(Made, TreeOf(Theirs));
  for (const QString& Name : Made)
    if (!Name.endsWith(u'/') && !Name.contains(QLatin1String(" -> ")))
      QVERIFY2(ReadTestFile(Ours + u'/' + Name) == ReadTestFile(Theirs + u'/' + Name), qPrintable(Name));
}

void TArchiveReadersTest::SelectedEntriesThrough7Zip_data() {
  QTest::addColumn<QString>("Archive");
  QTest::newRow("LZMA entries") << "lzma.zip";
  QTest::newRow("a stub in front") << "stub.zip";
}

// A selection keeps its structure also where 7-Zip extracts: a file straight into the destination, a
// folder under its name.
void TArchiveReadersTest::SelectedEntriesThrough7Zip() {
  QFETCH(QString, Archive);
  const QString Path = FDir.filePath(QStringLiteral("archives/") + Archive);
  const QString Dest = FDir.filePath(QStringLiteral("selected-") + Archive);
  const TJobResult R = RunExtract(Path, {QStringLiteral("dir/a.txt"), QStringLiteral("dir/sub/")}, Dest);
  QCOMPARE(R.Failure, QString());
  QCOMPARE(R.Errors, QStringList());
  QCOMPARE(TreeOf(Dest), (QStringList{"a.txt", "sub/", "sub/b.txt"}));
  QCOMPARE(ReadTestFile(Dest + QStringLiteral("/a.txt")), ReadTestFile(FDir.filePath(QStringLiteral("plain/dir/a.txt"))));
  QCOMPARE(R.DoneItems, 2);
}

QTEST_GUILESS_MAIN(TArchiveReadersTest)
#include "tst_archive_readers.moc"
