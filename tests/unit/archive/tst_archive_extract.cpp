// Extracting ZIP and tar archives: what lands where, the overwrite question, times, cancelling, and
// hostile archives built here byte by byte: nothing outside the destination, nothing through a link,
// one error line per bad entry, the good entries still extracted.
#include "uArchive.h"
#include "uArchiveTest.h"
#include "uLang.h"
#include "uPlatformEntries.h"
#include "uPlatformListing.h"
#include "uPlatformRemove.h"
#include "uPlatformWrite.h"

#include <QtEndian>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TEntries = QList<QPair<QByteArray, QByteArray>>;

void WriteArchive(const QString& Path, const TEntries& Entries) {
  if (Path.endsWith(QLatin1String(".zip"))) {
    WriteTestZip(Path, Entries);
    return;
  }
  TTarBuilder B;
  for (const auto& [Name, Body] : Entries)
    Name.endsWith('/') ? B.Folder(Name) : B.File(Name, Body);
  WriteTestFile(Path, B.Bytes());
}

} // namespace

class TArchiveExtractTest : public QObject {
  Q_OBJECT
private slots:
  // Qt's temporary folder cannot remove names that are not UTF-8; the program's own delete can.
  void cleanupTestCase() { RemoveTree(FDir.path(), [](TRemoveEvent, const QString&, int) {}); }
  void Selections_data();
  void Selections();
  void OverwriteQuestion_data();
  void OverwriteQuestion();
  void ZipLinkReplaces_data();
  void ZipLinkReplaces();
  void EntryTimes();
  void NamesAsListed();
  void HostileNames_data();
  void HostileNames();
  void LinksInTheDestination_data();
  void LinksInTheDestination();
  void SymlinkEntryThenFileThroughIt();
  void TruncatedEntry();
  void ZipCentralDirectoryLies();
  void OddEntries_data();
  void OddEntries();
  void CancelEndsTheJob();

private:
  QString Fresh(const QString& Name) { return FDir.filePath(Name + QString::number(++FCount)); }
  QTemporaryDir FDir;
  int FCount = 0;
};

void TArchiveExtractTest::Selections_data() {
  QTest::addColumn<QString>("Suffix");
  QTest::addColumn<QStringList>("Items");
  QTest::addColumn<QStringList>("Tree");
  for (const char* Suffix : {".zip", ".tar"}) {
    QTest::addRow("%s everything", Suffix) << Suffix << QStringList()
                                           << QStringList{"a/", "a/b/", "a/b/c.txt", "a/d.txt", "e.txt", "empty/"};
    QTest::addRow("%s a folder goes under its name", Suffix) << Suffix << QStringList{"a/b/"} << QStringList{"b/", "b/c.txt"};
    QTest::addRow("%s a file inside a folder goes straight in", Suffix) << Suffix << QStringList{"a/b/c.txt"} << QStringList{"c.txt"};
    QTest::addRow("%s two items", Suffix) << Suffix << QStringList{"a/d.txt", "e.txt"} << QStringList{"d.txt", "e.txt"};
  }
}

void TArchiveExtractTest::Selections() {
  QFETCH(QString, Suffix);
  QFETCH(QStringList, Items);
  QFETCH(QStringList, Tree);
  const QString Archive = Fresh(QStringLiteral("sel")) + Suffix;
  WriteArchive(Archive, {{"a/b/c.txt", "c"}, {"a/d.txt", "d"}, {"e.txt", "e"}, {"empty/", ""}});
  const QString Dest = Fresh(QStringLiteral("dest"));
  const TJobResult R = RunExtract(Archive, Items, Dest);
  QCOMPARE(R.Errors, QStringList());
  QCOMPARE(R.Failure, QString());
  QCOMPARE(TreeOf(Dest), Tree);
  // the progress counts the files; folders, also the archive's own folder entries, are no items
  const qsizetype Files = std::count_if(Tree.begin(), Tree.end(), [](const QString& N) { return !N.endsWith(u'/'); });
  QCOMPARE(R.TotalItems, int(Files));
  QCOMPARE(R.DoneItems, int(Files));
  if (Tree.contains(QStringLiteral("c.txt")))
    QCOMPARE(ReadTestFile(Dest + QStringLiteral("/c.txt")), QByteArray("c"));
}

void TArchiveExtractTest::OverwriteQuestion_data() {
  QTest::addColumn<int>("Answer");
  QTest::addColumn<QByteArray>("Left");
  QTest::newRow("yes") << int(oaYes) << QByteArray("new");
  QTest::newRow("no") << int(oaNo) << QByteArray("old");
}

void TArchiveExtractTest::OverwriteQuestion() {
  QFETCH(int, Answer);
  QFETCH(QByteArray, Left);
  for (const char* Suffix : {".zip", ".tar"}) {
    const QString Archive = Fresh(QStringLiteral("ow")) + QLatin1String(Suffix);
    WriteArchive(Archive, {{"f.txt", "new"}});
    const QString Dest = Fresh(QStringLiteral("dest"));
    WriteTestFile(Dest + QStringLiteral("/f.txt"), "old");
    QStringList Asked;
    const TJobResult R = RunExtract(Archive, {}, Dest, [&](const TOverwriteItem& Source, const TOverwriteItem& Target) {
      Asked << Source.Location << Target.Location;
      return TOverwriteAnswer(Answer);
    });
    QCOMPARE(R.Errors, QStringList());
    QCOMPARE(Asked, (QStringList{Archive + QStringLiteral("/f.txt"), Dest + QStringLiteral("/f.txt")}));
    QCOMPARE(ReadTestFile(Dest + QStringLiteral("/f.txt")), Left);
  }
}

// A ZIP link takes the place of what stands at its name only when the user says so.
void TArchiveExtractTest::ZipLinkReplaces_data() {
  QTest::addColumn<int>("Answer");
  QTest::addColumn<QStringList>("Tree");
  QTest::newRow("yes") << int(oaYes) << QStringList{"l -> target"};
  QTest::newRow("no") << int(oaNo) << QStringList{"l"};
}

void TArchiveExtractTest::ZipLinkReplaces() {
  QFETCH(int, Answer);
  QFETCH(QStringList, Tree);
  const QString Archive = Fresh(QStringLiteral("link")) + QStringLiteral(".zip");
  WriteTestFile(Archive, HandMadeZip({{"l", "target", 3, UnixAttributes(0120777)}}));
  const QString Dest = Fresh(QStringLiteral("dest"));
  WriteTestFile(Dest + QStringLiteral("/l"), "old");
  const TJobResult R = RunExtract(Archive, {}, Dest, [&](const TOverwriteItem&, const TOverwriteItem&) { return TOverwriteAnswer(Answer); });
  QCOMPARE(R.Errors, QStringList());
  QCOMPARE(TreeOf(Dest), Tree);
  QCOMPARE(R.DoneItems, 1);
}

void TArchiveExtractTest::EntryTimes() {
  for (const char* Suffix : {".zip", ".tar"}) {
    const QString Archive = Fresh(QStringLiteral("time")) + QLatin1String(Suffix);
    WriteArchive(Archive, {{"f.txt", "x"}}); // both writers stamp 1600000000
    const QString Dest = Fresh(QStringLiteral("dest"));
    QCOMPARE(RunExtract(Archive, {}, Dest).Errors, QStringList());
    // A ZIP time is local and has two-second steps.
    QVERIFY(std::abs(ModifiedTime(Dest + QStringLiteral("/f.txt")) - UnixToDateTime(1600000000)) < 3.0 / 86400);
  }
}

// A tar name that is not UTF-8 and a CP437 ZIP name land under the name the listing showed.
void TArchiveExtractTest::NamesAsListed() {
  const QString Tar = Fresh(QStringLiteral("raw")) + QStringLiteral(".tar");
  WriteTestFile(Tar, TTarBuilder().File("raw\xe9", "r").File("raw\xe8", "s").Bytes());
  const QString Zip = Fresh(QStringLiteral("cp437")) + QStringLiteral(".zip");
  WriteTestZip(Zip, {{"caf\x82", "c"}}, true);
  for (const QString& Archive : {Tar, Zip}) {
    const QString Dest = Fresh(QStringLiteral("dest"));
    QCOMPARE(RunExtract(Archive, {}, Dest).Errors, QStringList());
    QStringList Listed;
    for (const TArchiveItem& I : ListArchiveLevel(Archive, QString()))
      Listed << I.Name;
    Listed.sort();
    QCOMPARE(TreeOf(Dest), Listed);
  }
}

void TArchiveExtractTest::HostileNames_data() {
  QTest::addColumn<QString>("Suffix");
  QTest::addColumn<QByteArray>("Name");
  QTest::addColumn<QStringList>("Tree");
  for (const char* Suffix : {".zip", ".tar"}) {
    QTest::addRow("%s ../x", Suffix) << Suffix << QByteArray("../x") << QStringList{"good"};
    QTest::addRow("%s a/../../x", Suffix) << Suffix << QByteArray("a/../../x") << QStringList{"good"};
    QTest::addRow("%s deep a/b/../../../x", Suffix) << Suffix << QByteArray("a/b/../../../x") << QStringList{"good"};
    QTest::addRow("%s backslashes ..\\x", Suffix) << Suffix << QByteArray("..\\x") << QStringList{"good"};
    // A leading '/' goes: the entry lands inside the destination.
    QTest::addRow("%s /etc/x", Suffix) << Suffix << QByteArray("/etc/x") << QStringList{"etc/", "etc/x", "good"};
  }
}

void TArchiveExtractTest::HostileNames() {
  QFETCH(QString, Suffix);
  QFETCH(QByteArray, Name);
  QFETCH(QStringList, Tree);
  const QString Root = Fresh(QStringLiteral("hostile"));
  QCOMPARE(MakeFolders(Root), 0);
  const QString Archive = Root + u'/' + QStringLiteral("evil") + Suffix;
  WriteArchive(Archive, {{Name, "evil"}, {"good", "good"}});
  const QString Dest = Root + QStringLiteral("/in/dest");
  const TJobResult R = RunExtract(Archive, {}, Dest);
  QCOMPARE(TreeOf(Dest), Tree);
  QCOMPARE(TreeOf(Root), (QStringList{"evil" + Suffix, "in/", "in/dest/"} + [&] {
             QStringList Inside;
             for (const QString& T : Tree)
               Inside << QStringLiteral("in/dest/") + T;
             return Inside;
           }()));
  QCOMPARE(R.Errors.size(), Tree.size() == 1 ? 1 : 0);
  if (Tree.size() == 1)
    QVERIFY(R.Errors[0].endsWith(Translate(QStringLiteral("Archive.UnsafePath"))));
}

void TArchiveExtractTest::LinksInTheDestination_data() {
  QTest::addColumn<QString>("Suffix");
  QTest::newRow("zip") << ".zip";
  QTest::newRow("tar") << ".tar";
}

// A link the destination already holds is never written through, neither as a folder on the way nor
// as the file itself (asked to overwrite, the link itself is replaced).
void TArchiveExtractTest::LinksInTheDestination() {
  QFETCH(QString, Suffix);
  const QString Root = Fresh(QStringLiteral("links"));
  const QString Outside = Root + QStringLiteral("/outside");
  WriteTestFile(Outside + QStringLiteral("/victim"), "keep");
  const QString Archive = Root + QStringLiteral("/a") + Suffix;
  WriteArchive(Archive, {{"dir/victim", "evil"}, {"file", "evil"}, {"good", "good"}});
  const QString Dest = Root + QStringLiteral("/dest");
  WriteTestFile(Dest + QStringLiteral("/.keep"), "");
  QCOMPARE(::symlink(EncodeFileName(Outside).constData(), EncodeFileName(Dest + QStringLiteral("/dir")).constData()), 0);
  QCOMPARE(::symlink(EncodeFileName(Outside + QStringLiteral("/victim")).constData(), EncodeFileName(Dest + QStringLiteral("/file")).constData()), 0);
  const TJobResult R = RunExtract(Archive, {}, Dest, [](const TOverwriteItem&, const TOverwriteItem&) { return oaYes; });
  QCOMPARE(ReadTestFile(Outside + QStringLiteral("/victim")), QByteArray("keep"));
  QCOMPARE(TreeOf(Outside), QStringList{"victim"});
  QCOMPARE(R.Errors.size(), 1);
  QVERIFY(R.Errors[0].startsWith(QStringLiteral("dir/victim")));
  QCOMPARE(ReadTestFile(Dest + QStringLiteral("/file")), QByteArray("evil"));
  QCOMPARE(GetEntryInfo(Dest + QStringLiteral("/file"), false).Kind, ekFile);
  QCOMPARE(ReadTestFile(Dest + QStringLiteral("/good")), QByteArray("good"));
}

// A tar link entry is never made, so the file after it that names the link as its folder lands in a
// real folder inside the destination.
void TArchiveExtractTest::SymlinkEntryThenFileThroughIt() {
  const QString Root = Fresh(QStringLiteral("symentry"));
  const QString Archive = Root + QStringLiteral("/s.tar");
  WriteTestFile(Archive, TTarBuilder()
                             .Add({"link", '2', {}, -1, {}, 0, EncodeFileName(Root + QStringLiteral("/outside"))})
                             .File("link/x", "evil")
                             .Add({"up", '2', {}, -1, {}, 0, "../.."})
                             .File("up/y", "evil")
                             .Bytes());
  WriteTestFile(Root + QStringLiteral("/outside/.keep"), "");
  const QString Dest = Root + QStringLiteral("/dest");
  const TJobResult R = RunExtract(Archive, {}, Dest);
  QCOMPARE(R.Errors, QStringList());
  QCOMPARE(TreeOf(Dest), (QStringList{"link/", "link/x", "up/", "up/y"}));
  QCOMPARE(TreeOf(Root + QStringLiteral("/outside")), QStringList{".keep"});
}

// An entry whose size runs past the end of the file: one error line for it, no half file, the entries
// before it extracted.
void TArchiveExtractTest::TruncatedEntry() {
  const QString Archive = Fresh(QStringLiteral("trunc")) + QStringLiteral(".tar");
  WriteTestFile(Archive, TTarBuilder().File("good", "good").Add({"cut", '0', QByteArray(3000, 'c'), 1 << 20}).Unended());
  const QString Dest = Fresh(QStringLiteral("dest"));
  const TJobResult R = RunExtract(Archive, {}, Dest);
  QCOMPARE(R.Failure, QString());
  QCOMPARE(R.Errors.size(), 1);
  QVERIFY(R.Errors[0].startsWith(QStringLiteral("cut")));
  QVERIFY(R.Errors[0].endsWith(Translate(QStringLiteral("Archive.Truncated"))));
  QCOMPARE(TreeOf(Dest), QStringList{"good"});
}

// The central directory's checksum of one entry is wrong and another's data offset points past the
// file: each is one error line, leaves no file, and the honest entry still extracts.
void TArchiveExtractTest::ZipCentralDirectoryLies() {
  const QString Archive = Fresh(QStringLiteral("lies")) + QStringLiteral(".zip");
  WriteTestZip(Archive, {{"crc", "crc data"}, {"far", "far data"}, {"good", "good"}});
  QByteArray Z = ReadTestFile(Archive);
  const qsizetype Central = Z.indexOf("PK\x01\x02");
  QVERIFY(Central > 0);
  Z[Central + 16] = char(Z[Central + 16] ^ 0xFF); // the first entry's CRC-32
  const qsizetype Second = Z.indexOf("PK\x01\x02", Central + 4);
  for (int I = 0; I < 4; ++I)
    Z[Second + 42 + I] = char(0x7F); // the second entry's local header offset
  WriteTestFile(Archive, Z);
  const QString Dest = Fresh(QStringLiteral("dest"));
  const TJobResult R = RunExtract(Archive, {}, Dest);
  QCOMPARE(R.Errors.size(), 2);
  QVERIFY(R.Errors[0].startsWith(QStringLiteral("crc")));
  QVERIFY(R.Errors[1].startsWith(QStringLiteral("far")));
  QCOMPARE(TreeOf(Dest), QStringList{"good"});
}

void TArchiveExtractTest::OddEntries_data() {
  QTest::addColumn<QString>("Suffix");
  QTest::addColumn<QByteArray>("Archive");
  QTest::addColumn<QStringList>("Before"); // files the destination holds already
  QTest::addColumn<QStringList>("Tree");
  QTest::addColumn<QStringList>("Errors"); // "entry: message key", in order
  const auto Zip = [this](const TEntries& Entries, int StatedSize = -1) {
    const QString Path = Fresh(QStringLiteral("odd")) + QStringLiteral(".zip");
    WriteTestZip(Path, Entries);
    QByteArray Bytes = ReadTestFile(Path);
    // The first entry's stated size in its local header and in the central directory.
    if (StatedSize >= 0)
      for (const auto& [Signature, At] : {std::pair{"PK\x03\x04", 22}, std::pair{"PK\x01\x02", 24}})
        qToLittleEndian<quint32>(quint32(StatedSize), Bytes.data() + Bytes.indexOf(Signature) + At);
    return Bytes;
  };
  // Folder or file by the name as it is used: "d\\" is the folder d, whatever else it was made as.
  QTest::newRow("zip: a folder written with a backslash")
      << ".zip" << Zip({{"d\\", ""}, {"d\\f.txt", "f"}}) << QStringList{} << QStringList{"d/", "d/f.txt"} << QStringList{};
  QTest::newRow("zip: an entry that holds more than its directory says")
      << ".zip" << Zip({{"bomb", QByteArray(1 << 20, 0)}, {"good", "good"}}, 1000) << QStringList{}
      << QStringList{"good"} << QStringList{"bomb: Archive.SizeMismatch"};
  QTest::newRow("tar: a file without a name")
      << ".tar" << TTarBuilder().File("./", "abc").File("good", "good").Bytes() << QStringList{} << QStringList{"good"}
      << QStringList{"$archive: Archive.UnnamedEntry"};
  QTest::newRow("tar: a folder without a name is the destination")
      << ".tar" << TTarBuilder().Folder("./").File("good", "good").Bytes() << QStringList{} << QStringList{"good"}
      << QStringList{};
  // A link is made, and never followed by the entries after it.
  QTest::newRow("zip: a file through a link the archive made")
      << ".zip"
      << HandMadeZip({{"sub/", {}, 3, UnixAttributes(040755)}, {"l", "sub", 3, UnixAttributes(0120777)}, {"l/x", "evil", 3, UnixAttributes(0100644)}})
      << QStringList{} << QStringList{"l -> sub", "sub/"} << QStringList{"l/x: Archive.LinkInTheWay"};
  QTest::newRow("zip: a link's target longer than any path")
      << ".zip" << HandMadeZip({{"l", QByteArray(5000, 'a'), 3, UnixAttributes(0120777)}, {"good", "good", 3, UnixAttributes(0100644)}})
      << QStringList{} << QStringList{"good"} << QStringList{"l: Archive.LinkTooLong"};
  QTest::newRow("a file where a folder belongs")
      << ".tar" << TTarBuilder().File("d/x", "x").File("good", "good").Bytes() << QStringList{"d"}
      << QStringList{"d", "good"} << QStringList{"d/x: Archive.FileInTheWay"};
}

// Entries that other writers made oddly or on purpose: each is extracted as it is meant, or is one
// error line of its own while the rest still comes out.
void TArchiveExtractTest::OddEntries() {
  QFETCH(QString, Suffix);
  QFETCH(QByteArray, Archive);
  QFETCH(QStringList, Before);
  QFETCH(QStringList, Tree);
  QFETCH(QStringList, Errors);
  const QString Path = Fresh(QStringLiteral("odd")) + Suffix;
  WriteTestFile(Path, Archive);
  const QString Dest = Fresh(QStringLiteral("dest"));
  for (const QString& File : Before)
    WriteTestFile(Dest + u'/' + File, "before");
  const TJobResult R = RunExtract(Path, {}, Dest);
  QCOMPARE(R.Failure, QString());
  QCOMPARE(TreeOf(Dest), Tree);
  QCOMPARE(R.Errors.size(), Errors.size());
  for (qsizetype I = 0; I < Errors.size(); ++I) {
    const QStringList Parts = Errors[I].split(QStringLiteral(": "));
    const QString Entry = Parts[0] == QLatin1String("$archive") ? Path : Parts[0];
    QVERIFY2(R.Errors[I].startsWith(Entry + QStringLiteral(": ")), qPrintable(R.Errors[I]));
    const QString Text = Translate(Parts[1]);
    QVERIFY2(R.Errors[I].contains(Text.left(Text.indexOf(u'%'))), qPrintable(R.Errors[I]));
  }
}

// A cancel ends the job at the next entry; the files done before stay. (A file broken off while it is
// written goes as in TruncatedEntry.)
void TArchiveExtractTest::CancelEndsTheJob() {
  for (const char* Suffix : {".zip", ".tar"}) {
    const QString Archive = Fresh(QStringLiteral("cancel")) + QLatin1String(Suffix);
    WriteArchive(Archive, {{"first", "1"}, {"second", "2"}, {"last", "3"}});
    const QString Dest = Fresh(QStringLiteral("dest"));
    TArchiveExtract Job;
    Job.OnProgress = [&Job](const QString& Item, bool&) {
      if (Item == QLatin1String("second"))
        Job.Cancel();
    };
    QVERIFY_THROWS_EXCEPTION(EOperationAborted, Job.Extract(Archive, {}, Dest));
    QCOMPARE(TreeOf(Dest), QStringList{"first"});
    QCOMPARE(Job.Errors(), QStringList());
  }
}

QTEST_GUILESS_MAIN(TArchiveExtractTest)
#include "tst_archive_extract.moc"
