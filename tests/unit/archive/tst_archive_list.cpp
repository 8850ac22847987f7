// The folder levels of ZIP and tar archives, and the index cache: one read per version of a file,
// safe when threads list at the same time.
#include "uArchive.h"
#include "uArchiveTest.h"
#include "uLang.h"
#include "uZipArchive.h"
#include "uPlatformEntries.h"
#include "uPlatformRemove.h"
#include "uPlatformRun.h"
#include "uPlatformWrite.h"

#include <QtTest>
#include <atomic>
#include <thread>
#include <tuple>
#include <utime.h>
#include <zip.h>
#include <zlib.h>

namespace {

QStringList Rows(const QList<TArchiveItem>& Items) {
  QStringList Result;
  for (const TArchiveItem& I : Items)
    Result << I.Name + (I.IsDir ? QStringLiteral("/") : QString());
  return Result;
}

void SetTime(const QString& Path, qint64 Seconds) {
  const struct utimbuf T = {time_t(Seconds), time_t(Seconds)};
  QCOMPARE(::utime(EncodeFileName(Path).constData(), &T), 0);
}

} // namespace

class TArchiveListTest : public QObject {
  Q_OBJECT
private slots:
  // Qt's temporary folder cannot remove names that are not UTF-8; the program's own delete can.
  void cleanupTestCase() { RemoveTree(FDir.path(), [](TRemoveEvent, const QString&, int) {}); }
  void Levels_data();
  void Levels();
  void FolderTimes();
  void ZipNames();
  void ZipNamesWithoutTheFlag_data();
  void ZipNamesWithoutTheFlag();
  void ZipEntryKinds_data();
  void ZipEntryKinds();
  void ZipUnicodePathField();
  void ZipEntryTimes();
  void ZipFromUnixKeepsTheBytes();
  void ZipFaultsInOurWords_data();
  void ZipFaultsInOurWords();
  void CacheReadsOncePerVersion_data();
  void CacheReadsOncePerVersion();
  void CacheUnderThreads();

private:
  QTemporaryDir FDir;
};

void TArchiveListTest::Levels_data() {
  QTest::addColumn<bool>("Zip");
  QTest::addColumn<QString>("Inner");
  QTest::addColumn<QStringList>("Expected");
  for (const bool Zip : {false, true}) {
    const char* Kind = Zip ? "zip: " : "tar: ";
    QTest::addRow("%sroot", Kind) << Zip << "" << QStringList{"top.txt", "dir/", "Dir/", "same", "same/"};
    QTest::addRow("%sinner", Kind) << Zip << "dir/" << QStringList{"a.txt", "sub/"};
    QTest::addRow("%sinner, typed with a backslash", Kind) << Zip << "dir\\" << QStringList{"a.txt", "sub/"};
    QTest::addRow("%sdeeper", Kind) << Zip << "dir/sub/" << QStringList{"b.txt"};
    QTest::addRow("%snone", Kind) << Zip << "nothing/" << QStringList{};
  }
}

// Rows keep archive order; names that differ, in letter case too, stay apart; a folder is one row;
// hostile names make no row.
void TArchiveListTest::Levels() {
  QFETCH(bool, Zip);
  QFETCH(QString, Inner);
  QFETCH(QStringList, Expected);
  const QList<QPair<QByteArray, QByteArray>> Entries = {
      {"top.txt", "t"}, {"dir/a.txt", "a"}, {"dir\\sub\\b.txt", "b"}, {"/Dir/c.txt", "c"}, {"dir/", ""},
      {"same", "file"}, {"same/x", "x"},    {"../up.txt", "u"}};
  const QString Path = FDir.filePath(Zip ? QStringLiteral("levels.zip") : QStringLiteral("levels.tar"));
  if (Zip) {
    WriteTestZip(Path, Entries);
  } else {
    TTarBuilder B;
    for (const auto& [Name, Body] : Entries)
      Name.endsWith('/') ? B.Folder(Name) : B.File(Name, Body);
    WriteTestFile(Path, B.Bytes());
  }
  QCOMPARE(Rows(ListArchiveLevel(Path, Inner)), Expected);
}

// A folder first seen through a file inside it has no time; one with its own entry first takes its time.
void TArchiveListTest::FolderTimes() {
  const QString Path = FDir.filePath(QStringLiteral("times.tar"));
  WriteTestFile(Path, TTarBuilder()
                          .Add({"late/x", '0', "x", -1, {}, 1500000000})
                          .Add({"late/", '5', {}, -1, {}, 1400000000})
                          .Add({"own/", '5', {}, -1, {}, 1300000000})
                          .Add({"own/y", '0', "y", -1, {}, 1500000000})
                          .Bytes());
  const QList<TArchiveItem> Items = ListArchiveLevel(Path, QString());
  QCOMPARE(Rows(Items), (QStringList{"late/", "own/"}));
  QCOMPARE(Items[0].Time, 0.0);
  QCOMPARE(Items[1].Time, UnixToDateTime(1300000000));
  const QList<TArchiveItem> Inside = ListArchiveLevel(Path, QStringLiteral("late/"));
  QCOMPARE(Inside[0].Size, 1);
  QCOMPARE(Inside[0].Time, UnixToDateTime(1500000000));
}

// A ZIP name without the UTF-8 flag from a DOS or Windows writer is CP437; with the flag it is UTF-8.
void TArchiveListTest::ZipNames() {
  const QString Old = FDir.filePath(QStringLiteral("cp437.zip")), New = FDir.filePath(QStringLiteral("utf8.zip"));
  WriteTestZip(Old, {{"caf\x82.txt", "x"}, {"\x9a" "ber", "y"}}, true);
  WriteTestZip(New, {{"caf\xc3\xa9.txt", "x"}});
  QCOMPARE(Rows(ListArchiveLevel(Old, QString())), (QStringList{QStringLiteral("café.txt"), QStringLiteral("Über")}));
  QCOMPARE(Rows(ListArchiveLevel(New, QString())), QStringList{QStringLiteral("café.txt")});
}

void TArchiveListTest::ZipNamesWithoutTheFlag_data() {
  QTest::addColumn<int>("System");
  QTest::addColumn<QByteArray>("Stored");
  QTest::addColumn<bool>("Flag");
  QTest::addColumn<QString>("Name");
  const QByteArray World = "\xe4\xb8\x96\xe7\x95\x8c.txt";
  QTest::newRow("MS-DOS: UTF-8, as macOS writes it") << 0 << World << false << QStringLiteral("世界.txt");
  QTest::newRow("NTFS: UTF-8") << 11 << World << false << QStringLiteral("世界.txt");
  QTest::newRow("MS-DOS: CP437") << 0 << QByteArray("caf\x82") << false << QStringLiteral("café");
  QTest::newRow("MS-DOS: CP437 that starts like UTF-8") << 0 << QByteArray("\xe4\xb8x") << false << QStringLiteral("Σ╕x");
  QTest::newRow("Unix: UTF-8") << 3 << World << false << QStringLiteral("世界.txt");
  QTest::newRow("Unix: bytes that are no UTF-8") << 3 << QByteArray("caf\xe9") << false << DecodeFileName(QByteArray("caf\xe9"));
  QTest::newRow("with the flag") << 0 << World << true << QStringLiteral("世界.txt");
}

// A name without the UTF-8 flag is UTF-8 when its bytes are well-formed UTF-8, else CP437, unless a
// Unix system wrote it: then it is the file system's bytes, whatever they are. Extracted as listed.
void TArchiveListTest::ZipNamesWithoutTheFlag() {
  QFETCH(int, System);
  QFETCH(QByteArray, Stored);
  QFETCH(bool, Flag);
  QFETCH(QString, Name);
  const QString Path = FDir.filePath(QStringLiteral("unflagged.zip"));
  WriteTestFile(Path, HandMadeZip({{Stored, "x", quint8(System), System == 3 ? UnixAttributes(0100644) : 0x20, Flag}}));
  QCOMPARE(Rows(ListArchiveLevel(Path, QString())), QStringList{Name});
  const QString Dest = FDir.filePath(QStringLiteral("unflagged-") + QString::fromLatin1(QTest::currentDataTag()).left(12));
  QCOMPARE(RunExtract(Path, {}, Dest).Errors, QStringList());
  QCOMPARE(ReadTestFile(Dest + u'/' + Name), QByteArray("x"));
}

void TArchiveListTest::ZipEntryKinds_data() {
  QTest::addColumn<int>("System");
  QTest::addColumn<quint32>("Attributes");
  QTest::addColumn<QByteArray>("Data");
  QTest::addColumn<int>("Kind"); // of the entry "e", beside which "e/inner" lies
  const QByteArray None;
  QTest::newRow("MS-DOS: the folder bit") << 0 << quint32(0x10) << None << int(ekFolder);
  QTest::newRow("OS/2 HPFS: the folder bit") << 6 << quint32(0x10) << None << int(ekFolder);
  QTest::newRow("NTFS: the folder bit") << 11 << quint32(0x10) << None << int(ekFolder);
  QTest::newRow("VFAT: the folder bit") << 14 << quint32(0x10) << None << int(ekFolder);
  QTest::newRow("MS-DOS: the archive bit") << 0 << quint32(0x20) << QByteArray("data") << int(ekFile);
  QTest::newRow("Unix: a folder's mode") << 3 << UnixAttributes(040755) << None << int(ekFolder);
  QTest::newRow("Unix: a link") << 3 << UnixAttributes(0120777) << QByteArray("target") << int(ekLink);
  QTest::newRow("Unix: a file's mode, with the DOS folder bit") << 3 << (UnixAttributes(0100644) | 0x10) << None << int(ekFile);
  QTest::newRow("Amiga: no DOS attributes") << 1 << quint32(0x10) << None << int(ekFile);
  QTest::newRow("MS-DOS: a Unix folder's mode is not read") << 0 << (UnixAttributes(040755) | 0x8000) << None << int(ekFile);
}

// What an entry without a '/' is, by its attributes as bsdtar and 7-Zip read them: a folder is one row
// with what lies below it; a link is a file row of its target's length. Extracted as listed.
void TArchiveListTest::ZipEntryKinds() {
  QFETCH(int, System);
  QFETCH(quint32, Attributes);
  QFETCH(QByteArray, Data);
  QFETCH(int, Kind);
  const QString Path = FDir.filePath(QStringLiteral("kinds.zip"));
  WriteTestFile(Path, HandMadeZip({{"e", Data, quint8(System), Attributes}, {"e/inner", "i", quint8(System), 0}}));
  const QList<TArchiveItem> Items = ListArchiveLevel(Path, QString());
  QCOMPARE(Rows(Items), Kind == ekFolder ? QStringList{"e/"} : (QStringList{"e", "e/"}));
  QCOMPARE(Items[0].Size, Data.size());
  const QString Dest = FDir.filePath(QStringLiteral("kinds-%1").arg(qHash(QString::fromLatin1(QTest::currentDataTag()))));
  const TJobResult R = RunExtract(Path, {}, Dest);
  QCOMPARE(int(GetEntryInfo(Dest + QStringLiteral("/e"), false).Kind), Kind);
  // Where a file or a link stands, the folder of e/inner cannot.
  QCOMPARE(R.Errors.size(), Kind == ekFolder ? 0 : 1);
  if (Kind == ekFolder)
    QCOMPARE(ReadTestFile(Dest + QStringLiteral("/e/inner")), QByteArray("i"));
}

// Info-ZIP's Unicode path field names the entry when its checksum of the stored name holds; a field
// whose checksum does not hold is passed over.
void TArchiveListTest::ZipUnicodePathField() {
  const QString Path = FDir.filePath(QStringLiteral("unicode-path.zip"));
  WriteTestZip(Path, {{"caf\x82.txt", "x"}, {"old\x82.txt", "y"}}, true);
  int Error = 0;
  zip_t* Z = zip_open(EncodeFileName(Path).constData(), 0, &Error);
  QVERIFY(Z);
  const auto Field = [](const QByteArray& Stored, const QByteArray& Utf8, bool Holds) {
    const quint32 Crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(Stored.constData()), uInt(Stored.size()))) ^ (Holds ? 0 : 1);
    QByteArray Data(1, '\x01');
    Data += QByteArray(reinterpret_cast<const char*>(&Crc), 4) + Utf8; // little-endian, as the machine is
    return Data;
  };
  for (const auto& [Index, Stored, Utf8, Holds] :
       {std::tuple{0, QByteArray("caf\x82.txt"), QByteArray("Unicode caf\xC3\xA9.txt"), true},
        std::tuple{1, QByteArray("old\x82.txt"), QByteArray("wrong.txt"), false}}) {
    const QByteArray Data = Field(Stored, Utf8, Holds);
    // libzip writes no field of the id it reads itself: one of the next id, which the bytes below turn.
    QCOMPARE(zip_file_extra_field_set(Z, zip_uint64_t(Index), 0x7076, ZIP_EXTRA_FIELD_NEW,
                                      reinterpret_cast<const zip_uint8_t*>(Data.constData()), zip_uint16_t(Data.size()),
                                      ZIP_FL_CENTRAL | ZIP_FL_LOCAL),
             0);
  }
  QCOMPARE(zip_close(Z), 0);
  QByteArray Bytes = ReadTestFile(Path);
  QCOMPARE(Bytes.count(QByteArray("\x76\x70", 2)), 4); // each field in its local header and the directory
  Bytes.replace(QByteArray("\x76\x70", 2), QByteArray("\x75\x70", 2));
  WriteTestFile(Path, Bytes);
  QStringList Listed = Rows(ListArchiveLevel(Path, QString()));
  Listed.sort();
  QCOMPARE(Listed, (QStringList{QStringLiteral("Unicode café.txt"), QStringLiteral("oldé.txt")}));
}

// Info-ZIP's zip on Linux stores the file system's bytes without the UTF-8 flag: every name of the
// byte-names set comes back exactly, listed and extracted.
void TArchiveListTest::ZipFromUnixKeepsTheBytes() {
  const QString Zip = SystemProgram(QStringLiteral("zip"));
  if (Zip.isEmpty()) {
    if (qEnvironmentVariable("CI") == QLatin1String("true"))
      QFAIL("the system has no zip (package zip)");
    QSKIP("the system has no zip (package zip)");
  }
  const QList<QByteArray> Names = {"bad\xFFname.txt", "bad\xEF\xBF\xBDname.txt", "caf\xE9", "bad?name.txt",
                                   "caf\xC3\xA9", "bad\\xFFname.txt", "\xEF\xBB\xBF" "caf\xC3\xA9"};
  const QString Source = FDir.filePath(QStringLiteral("unix-src"));
  QCOMPARE(MakeFolders(Source), 0);
  QStringList Args{QStringLiteral("-q"), FDir.filePath(QStringLiteral("unix.zip"))};
  for (const QByteArray& Name : Names) {
    QCOMPARE(WriteFileAtomically(DecodeFileName(EncodeFileName(Source) + '/' + Name), Name), 0);
    Args << DecodeFileName(Name);
  }
  QString Output;
  QCOMPARE(RunAndCapture(Zip, Args, Source, Output), 0);
  QStringList Expected;
  for (const QByteArray& Name : Names)
    Expected << DecodeFileName(Name);
  QStringList Listed = Rows(ListArchiveLevel(FDir.filePath(QStringLiteral("unix.zip")), QString()));
  Listed.sort();
  Expected.sort();
  QCOMPARE(Listed, Expected);
  const QString Dest = FDir.filePath(QStringLiteral("unix-out"));
  TArchiveExtract Job;
  Job.Extract(FDir.filePath(QStringLiteral("unix.zip")), {}, Dest);
  QCOMPARE(Job.Errors(), QStringList());
  for (const QByteArray& Name : Names)
    QCOMPARE(ReadTestFile(DecodeFileName(EncodeFileName(Dest) + '/' + Name)), Name);
}

// A second listing of an unchanged file comes from the cache (new contents of the same size and time
// are not seen); a new time makes the next listing read the file again.
void TArchiveListTest::ZipFaultsInOurWords_data() {
  QTest::addColumn<QString>("Language");
  QTest::addColumn<bool>("StoredCopyFlipped");
  QTest::addColumn<QString>("Key");
  for (const char* Language : {"en", "nl"}) {
    QTest::addRow("%s: no zip at all", Language) << Language << false << "Archive.ZipNotZip";
    QTest::addRow("%s: a stored file changed", Language) << Language << true << "Archive.ZipChecksum";
  }
}

// libzip's own messages are English only: what the user reads is the text table's, in their language.
void TArchiveListTest::ZipFaultsInOurWords() {
  QFETCH(QString, Language);
  QFETCH(bool, StoredCopyFlipped);
  QFETCH(QString, Key);
  const QString Path = FDir.filePath(QStringLiteral("fault.zip"));
  const QByteArray Body = "a body kept as it is, without compression";
  if (StoredCopyFlipped) {
    int Error = 0;
    zip_t* Z = zip_open(EncodeFileName(Path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &Error);
    QVERIFY(Z);
    const zip_int64_t Index = zip_file_add(Z, "f.txt", zip_source_buffer(Z, Body.constData(), zip_uint64_t(Body.size()), 0), 0);
    QCOMPARE(zip_set_file_compression(Z, zip_uint64_t(Index), ZIP_CM_STORE, 0), 0);
    QCOMPARE(zip_close(Z), 0);
    QByteArray Bytes = ReadTestFile(Path);
    const qsizetype At = Bytes.indexOf(Body);
    QVERIFY(At > 0);
    Bytes[At] = 'A';
    WriteTestFile(Path, Bytes);
  } else {
    WriteTestFile(Path, "plain text that merely ends in .zip\n");
  }
  SetLanguage(Language);
  QString Message;
  try {
    TZipArchive Archive(Path, false);
    TZipArchive::TReader Reader(Archive, 0);
    char Into[256];
    while (Reader.Read(Into, sizeof Into) > 0) {
    }
  } catch (const Exception& E) {
    Message = E.Message();
  }
  QCOMPARE(Message, Translate(Key));
  SetLanguage(QStringLiteral("en"));
}

// A ZIP entry's DOS time is local time, in a file and in a folder; a folder row shows none.
void TArchiveListTest::ZipEntryTimes() {
  const QString Path = FDir.filePath(QStringLiteral("times.zip"));
  WriteTestFile(Path, HandMadeZip({{"d/", {}}, {"d/f", "x"}, {"top", "y"}}));
  const TDateTime Noon = QDateTimeToDateTime(QDateTime(QDate(2020, 9, 13), QTime(12, 0)));
  const QList<TArchiveItem> Root = ListArchiveLevel(Path, QString());
  QCOMPARE(Rows(Root), (QStringList{"d/", "top"}));
  QCOMPARE(Root[0].Time, 0.0);
  QCOMPARE(Root[1].Time, Noon);
  const QList<TArchiveItem> Inside = ListArchiveLevel(Path, QStringLiteral("d/"));
  QCOMPARE(Rows(Inside), QStringList{"f"});
  QCOMPARE(Inside[0].Time, Noon);
}

void TArchiveListTest::CacheReadsOncePerVersion_data() {
  QTest::addColumn<QString>("Suffix");
  QTest::newRow("tar") << QStringLiteral(".tar");
  QTest::newRow("zip") << QStringLiteral(".zip"); // every folder of it is listed from one reading
}

// A second version of the same size and time is not read: the rows are the first one's.
void TArchiveListTest::CacheReadsOncePerVersion() {
  QFETCH(QString, Suffix);
  const auto Archive = [&](const QByteArray& Name) {
    return Suffix == u".zip" ? HandMadeZip({{Name, Name.left(1)}}) : TTarBuilder().File(Name, Name.left(1)).Bytes();
  };
  const QString Path = FDir.filePath(QStringLiteral("cached") + Suffix);
  WriteTestFile(Path, Archive("one"));
  SetTime(Path, 1600000000);
  QCOMPARE(Rows(ListArchiveLevel(Path, QString())), QStringList{"one"});
  WriteTestFile(Path, Archive("two"));
  SetTime(Path, 1600000000);
  QCOMPARE(Rows(ListArchiveLevel(Path, QString())), QStringList{"one"});
  SetTime(Path, 1600000001);
  QCOMPARE(Rows(ListArchiveLevel(Path, QString())), QStringList{"two"});
  // Another file whose name differs only in letter case has an index of its own.
  const QString Upper = FDir.filePath(QStringLiteral("CACHED") + Suffix);
  WriteTestFile(Upper, Archive("three"));
  QCOMPARE(Rows(ListArchiveLevel(Upper, QString())), QStringList{"three"});
}

// Threads that list while the file changes see one of its versions, whole.
void TArchiveListTest::CacheUnderThreads() {
  const QString Path = FDir.filePath(QStringLiteral("threads.tar"));
  TTarBuilder A, B;
  for (int I = 0; I < 200; ++I) {
    A.File("a" + QByteArray::number(I), "x");
    B.File("b" + QByteArray::number(I), "y");
  }
  WriteTestFile(Path, A.Bytes());
  std::atomic<bool> Stop = false;
  std::atomic<int> Bad = 0;
  std::vector<std::thread> Readers;
  for (int T = 0; T < 4; ++T)
    Readers.emplace_back([&] {
      while (!Stop) {
        try {
          const QStringList Names = Rows(ListArchiveLevel(Path, QString()));
          if (Names.size() != 200 || !std::all_of(Names.begin(), Names.end(), [&](const QString& N) { return N[0] == Names[0][0]; }))
            ++Bad;
        } catch (const Exception&) {
          // a reader that meets the file half written sees a damaged archive, which is not cached
        }
      }
    });
  for (int Round = 0; Round < 20; ++Round) {
    WriteFileAtomically(Path, Round % 2 ? A.Bytes() : B.Bytes());
    SetTime(Path, 1600000000 + Round);
  }
  Stop = true;
  for (std::thread& T : Readers)
    T.join();
  QCOMPARE(Bad.load(), 0);
}

QTEST_GUILESS_MAIN(TArchiveListTest)
#include "tst_archive_list.moc"
