// The tar reader on archives written by GNU tar and on headers put down byte by byte: long names in
// every form, large sizes, and archives that are damaged or lie.
#include "uArchive.h"
#include "uArchiveTest.h"
#include "uLang.h"
#include "uPlatformEntries.h"
#include "uPlatformFolders.h"
#include "uPlatformListing.h"
#include "uPlatformRemove.h"
#include "uPlatformRun.h"
#include "uPlatformWrite.h"
#include "uInflateStream.h"
#include "uTarReader.h"

#include <QCryptographicHash>
#include <QtTest>
#include <cstring>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// Feeds tar archives to the reader and compares the entries, or the error message, with what each
// table row expects. Most archives come from TTarBuilder, which can write headers that contradict
// their content; others are made by the system's tar and gzip. ReadAll drives TTarReader directly
// and gives a TRead for each entry, while IndexNames and ListArchiveLevel go through the engine's
// listing. Slots ending in _data fill the rows for the slot of the same name, which runs once per
// row. Files go into one shared temporary folder, mostly named after the row.
struct TRead {
  QString Name;
  qint64 Size;
  bool IsDir, IsFile;
};

// No contents are read here, so Next has to get past each body by itself. An exception from the
// reader goes on to the caller, and the entries read so far are lost with it.
QList<TRead> ReadAll(const QString& Path, bool Gzip) {
  QList<TRead> Result;
  TTarReader R(Path, Gzip);
  while (R.Next())
    Result.append({R.Name(), R.Size(), R.IsDir(), R.IsFile()});
  return Result;
}

QString Truncation() { return Translate(QStringLiteral("Archive.Truncated")); }
QString Damage() { return Translate(QStringLiteral("Archive.Damaged")); }
// Tar with the checksum of its header at At summed again, over signed bytes with Signed as some old
// writers did.
QByteArray WithChecksum(QByteArray Tar, qsizetype At = 0, bool Signed = false) {
  std::memset(Tar.data() + At + 148, ' ', 8);
  int Sum = 0;
  for (qsizetype I = At; I < At + 512; ++I)
    Sum += Signed ? int(static_cast<signed char>(Tar[I])) : int(static_cast<unsigned char>(Tar[I]));
  const QByteArray Field = QByteArray::number(Sum, 8).rightJustified(6, '0') + QByteArray("\0 ", 2);
  std::memcpy(Tar.data() + At + 148, Field.constData(), 8);
  return Tar;
}
QByteArray WithSignedChecksum(const QByteArray& Tar) { return WithChecksum(Tar, 0, true); }

// Tar with Bytes put at Field of its header at At, as another writer (or a damage) would have them.
QByteArray Patched(QByteArray Tar, qsizetype At, int Field, const QByteArray& Bytes) {
  std::memcpy(Tar.data() + At + Field, Bytes.constData(), size_t(Bytes.size()));
  return WithChecksum(Tar, At);
}

// A number field of a header: 11 octal digits and a NUL.
QByteArray OctalField(qint64 Value) { return QByteArray::number(Value, 8).rightJustified(11, '0') + '\0'; }

// Where the header of the entry named Name lies in Tar, walking the headers by their size fields; -1
// when there is none.
qsizetype HeaderOf(const QByteArray& Tar, const QByteArray& Name) {
  for (qsizetype At = 0; At + 512 <= Tar.size();) {
    if (Tar.mid(At, Name.size() + 1) == Name + '\0')
      return At;
    qint64 Size = 0;
    if (Tar[At] == 0 || !ParseTarNumber(Tar.constData() + At + 124, 12, Size))
      return -1;
    At += 512 + ((Size + 511) & ~qint64(511));
  }
  return -1;
}

// An old GNU sparse entry "s" of Data for a file of RealSize bytes, its map's Numbers (offset, length,
// ...) in the header's four slots, with the flag that an extension block follows when Extended.
QByteArray OldGnuSparse(const QList<qint64>& Numbers, qint64 RealSize, const QByteArray& Data, bool Extended = false) {
  QByteArray Slots;
  for (const qint64 N : Numbers)
    Slots += OctalField(N);
  const QByteArray Tar = TTarBuilder().Add({"s", 'S', Data}).Bytes();
  return Patched(Patched(Tar, 0, 386, Slots + QByteArray(96 - Slots.size(), 0)), 0, 482,
                 QByteArray(1, Extended ? 1 : 0) + OctalField(RealSize));
}

// GNU tar's pax sparse entry, format 1.0: the map (the number of regions, then each one's offset and
// length, one a line) in a block of its own before the data.
QByteArray PaxSparseInData(const QByteArray& Map, const QByteArray& Data) {
  return TTarBuilder()
      .Pax({{"GNU.sparse.major", "1"}, {"GNU.sparse.minor", "0"}, {"GNU.sparse.name", "s"}, {"GNU.sparse.realsize", "1000"}})
      .File("GNUSparseFile.1/s", Map.leftJustified((Map.size() + 511) / 512 * 512, 0) + Data)
      .Bytes();
}

// A GNU tar of the same age as this one and bsdtar, or a reason to skip.
struct TTools {
  QString Tar = SystemProgram(QStringLiteral("tar"));
  QString Bsdtar = SystemProgram(QStringLiteral("bsdtar"));
  bool Missing() const { return Tar.isEmpty() || Bsdtar.isEmpty(); }
};

// Runs Program with Args; fails the test when it does not end with 0.
void RunTool(const QString& Program, const QStringList& Args) {
  QString Output;
  QVERIFY2(RunAndCapture(Program, Args, QString(), Output) == 0, qPrintable(Program + u' ' + Args.join(u' ') + u'\n' + Output));
}

// An archive's folders ("name/") and files ("name size") as our index lists them, in archive order.
QStringList OurListing(const QString& Archive) {
  QString TarFile;
  QStringList Lines;
  for (const TIndexEntry& E : GetArchiveIndex(Archive, TarFile))
    Lines << (E.Name.endsWith(u'/') ? E.Name : E.Name + u' ' + QString::number(E.Size));
  return Lines;
}

// The same from bsdtar's long listing (mode, links, owner, group, size, three fields of time, name),
// without the links, devices and FIFOs our listing leaves out.
QStringList BsdtarListing(const QString& Bsdtar, const QString& Archive) {
  QString Output;
  if (RunAndCapture(Bsdtar, {QStringLiteral("-tvf"), Archive}, QString(), Output) != 0)
    return {Output};
  QStringList Lines;
  for (const QString& Line : Output.split(u'\n', Qt::SkipEmptyParts)) {
    const QStringList Fields = Line.split(u' ', Qt::SkipEmptyParts);
    if (Fields.size() < 9 || Line.contains(QLatin1String(" link to ")))
      continue;
    const QString Name = Fields.mid(8).join(u' ');
    if (Fields[0].startsWith(u'd'))
      Lines << (Name.endsWith(u'/') ? Name : Name + u'/');
    else if (Fields[0].startsWith(u'-'))
      Lines << Name + u' ' + Fields[4];
  }
  return Lines;
}

// The folders ("name/") and regular files ("name size hash") below Root, sorted, of the names Listed
// (as OurListing gives them) only: bsdtar also makes the links and FIFOs that we leave out.
QStringList TreeContents(const QString& Root, const QStringList& Listed, const QString& Rel = QString()) {
  QStringList Result;
  QList<TDirEntry> Entries;
  ReadFolderEntries(Rel.isEmpty() ? Root : Root + u'/' + Rel, Entries);
  for (const TDirEntry& E : Entries) {
    const QString Name = Rel.isEmpty() ? E.Name : Rel + u'/' + E.Name;
    const bool Kept = std::any_of(Listed.begin(), Listed.end(), [&](const QString& L) {
      return L == Name + u'/' || L.startsWith(Name + u' ');
    });
    if (!Kept)
      continue;
    if (E.Kind == ekFolder) {
      Result << Name + u'/';
      Result += TreeContents(Root, Listed, Name);
    } else if (E.Kind == ekFile) {
      const QByteArray Data = ReadTestFile(Root + u'/' + Name);
      Result << Name + u' ' + QString::number(Data.size()) + u' ' +
                    QString::fromLatin1(QCryptographicHash::hash(Data, QCryptographicHash::Sha1).toHex());
    }
  }
  Result.sort();
  return Result;
}

// Extracts Archive into Ours without an error, and with bsdtar beside it; the two trees (of the names
// Listed) are equal, and Tree is ours.
void ExtractLikeBsdtar(const TTools& Tools, const QString& Archive, const QStringList& Listed, const QString& Ours,
                       QStringList& Tree) {
  const TJobResult R = RunExtract(Archive, {}, Ours);
  QCOMPARE(R.Errors, QStringList());
  QCOMPARE(R.Failure, QString());
  const QString Theirs = Ours + QStringLiteral("-bsdtar");
  QCOMPARE(MakeFolders(Theirs), 0);
  RunTool(Tools.Bsdtar, {QStringLiteral("-xf"), Archive, QStringLiteral("-C"), Theirs});
  Tree = TreeContents(Ours, Listed);
  QCOMPARE(Tree, TreeContents(Theirs, Listed));
}

// The file takes fewer blocks than its size: it has holes.
bool HasHoles(const QString& Path) {
  struct stat St {};
  return ::stat(EncodeFileName(Path).constData(), &St) == 0 && qint64(St.st_blocks) * 512 < qint64(St.st_size);
}

// The archive of a row that DamagedArchives makes with the real gzip.
const QByteArray MadeByGzip = "made by gzip";

// One gzip member of Data, stored without compression, so its size is known from Data's.
QByteArray StoredGzipMember(const QByteArray& Data) {
  // Level 0 means stored blocks. Window bits 31 are 15 for the largest window plus 16, which asks
  // zlib for a gzip header and trailer instead of its own.
  z_stream S{};
  if (deflateInit2(&S, 0, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return {};
  // deflateBound gives room for the worst case, so a single deflate call with Z_FINISH can
  // complete the member. The spare bytes are cut off afterwards by total_out.
  QByteArray Out(int(deflateBound(&S, uLong(Data.size()))), '\0');
  // The cast is needed because next_in may be declared without const; deflate only reads from it.
  S.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.constData()));
  S.avail_in = uInt(Data.size());
  S.next_out = reinterpret_cast<Bytef*>(Out.data());
  S.avail_out = uInt(Out.size());
  const bool Done = deflate(&S, Z_FINISH) == Z_STREAM_END;
  Out.resize(qsizetype(S.total_out));
  deflateEnd(&S);
  return Done ? Out : QByteArray();
}

} // namespace

class TTarReaderTest : public QObject {
  Q_OBJECT
private slots:
  // Qt's temporary folder cannot remove names that are not UTF-8; the program's own delete can.
  void cleanupTestCase() { RemoveTree(FDir.path(), [](TRemoveEvent, const QString&, int) {}); }
  void HeaderNumbers_data();
  void HeaderNumbers();
  void GnuTarLongNames_data();
  void GnuTarLongNames();
  void GnuTarFormats_data();
  void GnuTarFormats();
  void EntriesWithoutData_data();
  void EntriesWithoutData();
  void NamesFromHeaders_data();
  void NamesFromHeaders();
  void LargeSizes_data();
  void LargeSizes();
  void DamagedArchives_data();
  void DamagedArchives();
  void PaxRecordsThatLie_data();
  void PaxRecordsThatLie();
  void GzipMembers();
  void GzipTrailers_data();
  void GzipTrailers();

private:
  // Shared by every row of every test, so two rows must not produce the same file name unless
  // overwriting is meant.
  QTemporaryDir FDir;
};

void TTarReaderTest::HeaderNumbers_data() {
  QTest::addColumn<QByteArray>("Field");
  QTest::addColumn<bool>("Fits");
  QTest::addColumn<qint64>("Value");
  // The expected values are C++ octal literals, written like the digits in the field: 0644 is 420.
  QTest::newRow("11 digits and a NUL") << QByteArray("00000000644\0", 12) << true << qint64(0644);
  QTest::newRow("11 digits and a space") << QByteArray("00000001750 ") << true << qint64(01750);
  QTest::newRow("leading spaces") << QByteArray("     1750 \0\0", 12) << true << qint64(01750);
  // A field may be filled to its last byte, so the parse has to stop at the given length and not
  // look for an end mark.
  QTest::newRow("12 digits, no end mark") << QByteArray("777777777777") << true << qint64(0777777777777);
  // The eighth character is the 8, so only 1234567 counts. A step that takes eight digits at once
  // has to notice this and fall back.
  QTest::newRow("an 8 among the first eight ends it") << QByteArray("12345678123\0", 12) << true << qint64(01234567);
  // The first eight digits are all valid and the 9 comes second after them, which leaves a single
  // 1.
  QTest::newRow("a 9 after the first eight ends it") << QByteArray("00000000194\0", 12) << true << qint64(01);
  QTest::newRow("a NUL among the first eight ends it") << QByteArray("0001750\0\0\0\0\0", 12) << true << qint64(01750);
  // B0 is the digit 0 with its high bit set, so a test that looks only at the low bits would
  // accept it. The literal is split because the hex escape would otherwise swallow the digits
  // after it.
  QTest::newRow("a digit with its high bit set ends it") << QByteArray("1234\xb0" "567123\0", 12) << true << qint64(01234);
  QTest::newRow("no digits") << QByteArray(12, 0) << true << qint64(0);
  // 21 digits of three bits make 63 bits, exactly the largest qint64. A 22nd digit would need 66.
  QTest::newRow("21 octal digits fit") << QByteArray(21, '7') << true << std::numeric_limits<qint64>::max();
  QTest::newRow("22 octal digits overflow") << QByteArray(22, '7') << false << qint64(0);
  // The high bit of the first byte marks a binary number, most significant byte first. The last
  // four bytes 02 00 00 01 give 0x02000001.
  QTest::newRow("base-256") << QByteArray("\x80\0\0\0\0\0\0\0\x02\0\0\x01", 12) << true << qint64(0x02000001);
  // The second 80 is the top byte of the last eight, so the value is 2 to the power of 63, one
  // more than a qint64 can hold.
  QTest::newRow("base-256 beyond 63 bits") << QByteArray("\x80\0\0\0\x80\0\0\0\0\0\0\0", 12) << false << qint64(0);
}

// Octal fields, eight digits at a time where they allow it, end where a digit by digit parse ends.
void TTarReaderTest::HeaderNumbers() {
  QFETCH(QByteArray, Field);
  QFETCH(bool, Fits);
  QFETCH(qint64, Value);
  // Starts at a value that no row expects, so a parser that reports success without storing a
  // result is caught. Value counts only where Fits is true.
  qint64 Got = -1;
  QCOMPARE(ParseTarNumber(Field.constData(), int(Field.size()), Got), Fits);
  if (Fits)
    QCOMPARE(Got, Value);
}

void TTarReaderTest::GnuTarLongNames_data() {
  QTest::addColumn<QString>("Format");
  QTest::addColumn<bool>("Gzip");
  QTest::newRow("ustar prefix") << "ustar" << false;
  QTest::newRow("GNU long names") << "gnu" << false;
  QTest::newRow("pax path records") << "pax" << false;
  QTest::newRow("pax, gzip") << "pax" << true;
}

// Names longer than 100 bytes, a name that is not UTF-8, contents read back whole.
void TTarReaderTest::GnuTarLongNames() {
  QFETCH(QString, Format);
  QFETCH(bool, Gzip);
  const QString Tar = SystemProgram(QStringLiteral("tar"));
  if (Tar.isEmpty())
    QSKIP("the system has no tar");
  // The Gzip flag adds 0 or 1 to the name, which keeps the two pax rows in separate folders.
  const QString Src = FDir.filePath(Format + QString::number(Gzip));
  // The whole name has 60 + 1 + 60 + 1 + 94 = 216 bytes, too many for the 100 byte name field. It
  // still suits ustar, which can split it at a slash into a prefix of up to 155 bytes and the 94
  // byte file name.
  const QString Deep = QString(60, u'd') + u'/' + QString(60, u'e');
  const QString Long = Deep + u'/' + QString(90, u'f') + QStringLiteral(".txt");
  WriteTestFile(Src + u'/' + Long, "long");
  const bool Ustar = Format == QLatin1String("ustar");
  const QString Raw = DecodeFileName(QByteArray("raw\xe9name"));
  if (!Ustar)
    QCOMPARE(WriteFileAtomically(Src + u'/' + Raw, "raw"), 0); // byte-exact, unlike WriteTestFile
  const QString Archive = Src + (Gzip ? QStringLiteral(".tar.gz") : QStringLiteral(".tar"));
  QString Output;
  // Packing . makes tar write names that begin with ./, which the reader has to strip. The archive
  // lies next to Src and not in it, so tar does not meet its own output.
  QCOMPARE(RunAndCapture(Tar, {QStringLiteral("-C"), Src, QStringLiteral("--format=") + Format, Gzip ? QStringLiteral("-czf") : QStringLiteral("-cf"), Archive, QStringLiteral(".")}, QString(), Output), 0);
  QStringList Names;
  TTarReader R(Archive, Gzip);
  while (R.Next()) {
    if (R.IsDir() || R.IsFile())
      Names << R.Name();
    if (R.Name() == Long) {
      char Buf[16];
      // The buffer is larger than the body. Read must stop after the 4 bytes of content, without
      // handing out the padding of the block, and then return 0.
      QCOMPARE(R.Read(Buf, sizeof Buf), 4);
      QCOMPARE(QByteArray(Buf, 4), QByteArray("long"));
      QCOMPARE(R.Read(Buf, sizeof Buf), 0);
    }
  }
  QVERIFY2(Names.contains(Long), qPrintable(Names.join(u',')));
  QVERIFY(Names.contains(QString(60, u'd') + u'/'));
  // The packed folder itself is stored as ./ and has no name left once that is stripped, so it
  // must not show up.
  QVERIFY(!Names.contains(QStringLiteral("./")) && !Names.contains(QString()));
  if (!Ustar)
    QVERIFY(Names.contains(Raw));
}

void TTarReaderTest::GnuTarFormats_data() {
  QTest::addColumn<QStringList>("Options"); // of tar; $snapshot stands for an incremental dump's file
  QTest::addColumn<int>("Dumps");           // 2: an incremental dump after a first one and some changes
  QTest::addColumn<bool>("Sparse");         // the sparse files are stored as such
  const QString Snapshot = QStringLiteral("$snapshot");
  for (const char* Format : {"v7", "ustar", "posix", "gnu", "oldgnu"})
    QTest::addRow("%s", Format) << QStringList{QStringLiteral("--format=") + QLatin1String(Format)} << 1 << false;
  for (const char* Format : {"gnu", "oldgnu"})
    QTest::addRow("%s, sparse", Format) << QStringList{QStringLiteral("--format=") + QLatin1String(Format), "--sparse"} << 1 << true;
  for (const char* Version : {"0.0", "0.1", "1.0"})
    QTest::addRow("pax, sparse %s", Version)
        << QStringList{"--format=posix", "--sparse", QStringLiteral("--sparse-version=") + QLatin1String(Version)} << 1 << true;
  QTest::newRow("pax, sparse 1.0, gzip") << QStringList{"--format=posix", "--sparse", "--sparse-version=1.0", "-z"} << 1 << true;
  QTest::newRow("gnu, incremental") << QStringList{"--format=gnu", "-g", Snapshot} << 1 << false;
  QTest::newRow("gnu, incremental, sparse") << QStringList{"--format=gnu", "--sparse", "-g", Snapshot} << 1 << true;
  QTest::newRow("gnu, incremental, second level") << QStringList{"--format=gnu", "--sparse", "-g", Snapshot} << 2 << false;
}

// Archives of each of GNU tar's forms, with sparse files and incremental dumps: listed as bsdtar lists
// them, extracted as bsdtar extracts them, and a sparse file keeps its holes.
void TTarReaderTest::GnuTarFormats() {
  QFETCH(QStringList, Options);
  QFETCH(int, Dumps);
  QFETCH(bool, Sparse);
  const TTools Tools;
  if (Tools.Missing())
    QSKIP("the system has no GNU tar or no bsdtar");
  const QString Root = FDir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("[ ,.]+")), QStringLiteral("-")));
  const QString Src = Root + QStringLiteral("/src");
  constexpr qint64 Mi = 1 << 20;
  WriteTestFile(Src + QStringLiteral("/b.txt"), "hello");
  WriteTestFile(Src + QStringLiteral("/sub/c.txt"), "c");
  WriteSparseTestFile(Src + QStringLiteral("/sparse.img"), 3 * Mi + 5, {{0, 4096}, {Mi + 100, 5000}, {2 * Mi + 8192, 4096}});
  // More regions than an old GNU header holds, and than its first extension block.
  QList<QPair<qint64, qint64>> Many;
  for (qint64 I = 0; I < 30; ++I)
    Many.append({I * 65536 + 4096, 100});
  WriteSparseTestFile(Src + QStringLiteral("/many.img"), 2 * Mi, Many);
  WriteSparseTestFile(Src + QStringLiteral("/hole.img"), Mi, {});
  Options.replaceInStrings(QStringLiteral("$snapshot"), Root + QStringLiteral("/snapshot"));
  const QString Archive = Root + (Options.contains(QStringLiteral("-z")) ? QStringLiteral("/a.tar.gz") : QStringLiteral("/a.tar"));
  const QStringList Create = QStringList{QStringLiteral("-C"), Root} + Options + QStringList{QStringLiteral("-cf"), Archive, QStringLiteral("src")};
  if (Dumps == 2) {
    RunTool(Tools.Tar, Create);
    WriteTestFile(Src + QStringLiteral("/b.txt"), "changed");
    WriteTestFile(Src + QStringLiteral("/sub/new.txt"), "new");
    QVERIFY(QFile::remove(Src + QStringLiteral("/sub/c.txt")));
  }
  RunTool(Tools.Tar, Create);
  const QStringList Listed = OurListing(Archive);
  QCOMPARE(Listed, BsdtarListing(Tools.Bsdtar, Archive));
  QVERIFY2(Listed.contains(Dumps == 1 ? QStringLiteral("src/sparse.img 3145733") : QStringLiteral("src/b.txt 7")), qPrintable(Listed.join(u',')));
  const QString Ours = Root + QStringLiteral("/ours");
  QStringList Tree;
  ExtractLikeBsdtar(Tools, Archive, Listed, Ours, Tree);
  if (QTest::currentTestFailed())
    return;
  if (Dumps == 1)
    QCOMPARE(Tree, TreeContents(Root, Listed)); // the files packed, byte for byte
  // Where the test's folder keeps holes, so does the extraction of a sparse file.
  const QString Probe = Root + QStringLiteral("/probe");
  WriteSparseTestFile(Probe, Mi, {{0, 4096}});
  if (Sparse && HasHoles(Probe))
    for (const char* Name : {"sparse.img", "many.img", "hole.img"})
      QVERIFY2(HasHoles(Ours + QStringLiteral("/src/") + QLatin1String(Name)), Name);
}

void TTarReaderTest::EntriesWithoutData_data() {
  QTest::addColumn<QString>("Format");
  // Not pax: in a pax archive bsdtar takes a hard link's size for data of its own, as POSIX.1-2001
  // allows; GNU tar, which writes them without, does not, and neither do we.
  QTest::newRow("gnu") << "gnu";
  QTest::newRow("ustar") << "ustar";
}

// Folders, links and FIFOs whose size field says they hold data (other writers' doing): none is read
// for them, so the entries after them stay, as bsdtar reads them.
void TTarReaderTest::EntriesWithoutData() {
  QFETCH(QString, Format);
  const TTools Tools;
  if (Tools.Missing())
    QSKIP("the system has no GNU tar or no bsdtar");
  const QString Root = FDir.filePath(QStringLiteral("nodata-") + Format);
  WriteTestFile(Root + QStringLiteral("/src/f"), "data");
  WriteTestFile(Root + QStringLiteral("/src/after"), "after");
  QCOMPARE(MakeFolders(Root + QStringLiteral("/src/dir")), 0);
  const QByteArray Src = EncodeFileName(Root + QStringLiteral("/src/"));
  QCOMPARE(::link((Src + "f").constData(), (Src + "hard").constData()), 0);
  QCOMPARE(::symlink("f", (Src + "sym").constData()), 0);
  QCOMPARE(::mkfifo((Src + "fifo").constData(), 0600), 0);
  const QString Made = Root + QStringLiteral("/made.tar"), Archive = Root + QStringLiteral("/a.tar");
  RunTool(Tools.Tar, {QStringLiteral("-C"), Root, QStringLiteral("--sort=name"), QStringLiteral("--format=") + Format,
                      QStringLiteral("-cf"), Made, QStringLiteral("src")});
  QByteArray Tar = ReadTestFile(Made);
  const QList<QPair<QByteArray, qint64>> Sizes{{"src/", 1}, {"src/dir/", 1}, {"src/hard", 2}, {"src/sym", 600}, {"src/fifo", 600}};
  QList<qsizetype> Headers; // all found before the first size changes
  for (const auto& [Name, Size] : Sizes)
    Headers << HeaderOf(Tar, Name);
  for (qsizetype I = 0; I < Sizes.size(); ++I) {
    QVERIFY2(Headers[I] >= 0, Sizes[I].first.constData());
    Tar = Patched(Tar, Headers[I], 124, OctalField(Sizes[I].second));
  }
  WriteTestFile(Archive, Tar);
  const QStringList Listed = OurListing(Archive);
  QCOMPARE(Listed, (QStringList{"src/", "src/after 5", "src/dir/", "src/f 4"}));
  QCOMPARE(Listed, BsdtarListing(Tools.Bsdtar, Archive));
  QStringList Tree;
  ExtractLikeBsdtar(Tools, Archive, Listed, Root + QStringLiteral("/ours"), Tree);
  QCOMPARE(Tree.size(), 4);
}

void TTarReaderTest::NamesFromHeaders_data() {
  QTest::addColumn<QByteArray>("Archive");
  QTest::addColumn<QStringList>("Index");
  QTest::newRow("ustar prefix joined with '/'")
      << TTarBuilder().Add({"name.txt", '0', "x", -1, "pre/fix"}).Bytes() << QStringList{"pre/fix/name.txt"};
  QTest::newRow("pax path wins over a GNU long name")
      << TTarBuilder().Add({"././@LongLink", 'L', "long/name\0", -1}).Pax({{"path", "pax/name"}}).File("short", "x").Bytes()
      << QStringList{"pax/name"};
  QTest::newRow("a long name applies to the next entry only")
      << TTarBuilder().Add({"././@LongLink", 'L', "long", -1}).File("a", "").File("b", "").Bytes() << QStringList{"long", "b"};
  QTest::newRow("global pax header skipped")
      << TTarBuilder().Add({"g", 'g', "20 path=ignored/x\n"}).File("a", "").Bytes() << QStringList{"a"};
  QTest::newRow("./ and / and backslashes")
      << TTarBuilder().File("././a\\b", "").File("//c", "").Bytes() << QStringList{"a/b", "c"};
  QTest::newRow("folder by type gets its slash") << TTarBuilder().Folder("dir").Bytes() << QStringList{"dir/"};
  QTest::newRow("links, devices and FIFOs are left out")
      << TTarBuilder()
             .Add({"sym", '2', {}, -1, {}, 0, "/etc/passwd"})
             .Add({"hard", '1', {}, -1, {}, 0, "a"})
             .Add({"dev", '3', {}})
             .Add({"fifo", '6', {}})
             .File("kept", "k")
             .Bytes()
      << QStringList{"kept"};
  QTest::newRow("a checksum summed over signed bytes")
      << WithSignedChecksum(TTarBuilder().File("caf\xe9\xe9", "x").Bytes()) << QStringList{DecodeFileName("caf\xe9\xe9")};
  QTest::newRow("an entry without a name is left out") << TTarBuilder().Folder("./").File("a", "").Bytes()
                                                       << QStringList{"a"};
  // GNU's magic "ustar  " and the times of an incremental dump where POSIX has the name prefix.
  QTest::newRow("GNU header times are no prefix")
      << Patched(Patched(TTarBuilder().File("b.txt", "x").Bytes(), 0, 257, QByteArray("ustar  \0", 8)), 0, 345,
                 OctalField(015317036663) + OctalField(015317036663))
      << QStringList{"b.txt"};
  QTest::newRow("GNU dumpdir: a folder with data")
      << TTarBuilder().Add({"dd", 'D', QByteArray("Yx\0Ny\0\0", 8)}).File("dd/x", "x").Bytes() << QStringList{"dd/", "dd/x"};
  QTest::newRow("a folder's size field holds no data")
      << TTarBuilder().Add({"d", '5', {}, 1}).File("d/f", "f").Bytes() << QStringList{"d/", "d/f"};
  for (const char Type : {'1', '2', '3', '4', '6'})
    QTest::addRow("a size field of type %c holds no data", Type)
        << TTarBuilder().Add({"odd", Type, {}, 600, {}, 0, "a"}).File("after", "a").Bytes() << QStringList{"after"};
  QTest::newRow("old GNU sparse") << OldGnuSparse({0, 3, 500, 2, 1000, 0}, 1000, "abcde") << QStringList{"s"};
  QTest::newRow("pax sparse 1.0") << PaxSparseInData("1\n10\n3\n", "abc") << QStringList{"s"};
}

void TTarReaderTest::NamesFromHeaders() {
  QFETCH(QByteArray, Archive);
  QFETCH(QStringList, Index);
  // A slash in the row name would point into a folder that does not belong to the name, so it
  // becomes an underscore.
  const QString Path = FDir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u'/', u'_') + QStringLiteral(".tar"));
  WriteTestFile(Path, Archive);
  QCOMPARE(IndexNames(Path), Index);
}

void TTarReaderTest::LargeSizes_data() {
  QTest::addColumn<bool>("Pax");
  QTest::newRow("base-256 size field") << false;
  QTest::newRow("pax size record") << true;
}

// A 9 GiB entry (a hole in the test file) lists with its true size and is skipped by seeking.
void TTarReaderTest::LargeSizes() {
  QFETCH(bool, Pax);
  // Eleven octal digits end just below 8 GiB (2 to the power of 33), so 9 GiB cannot be written in
  // a plain size field. It is also a multiple of 512, so no padding follows the body.
  constexpr qint64 Big = 9LL << 30;
  TTarBuilder B;
  // Here the header's own size field says 0, so the right size can come only from the pax record.
  if (Pax)
    B.Pax({{"size", QByteArray::number(Big)}}).Add({"big", '0', {}, 0});
  else
    B.Add({"big", '0', {}, Big, {}, 1600000000, {}, true});
  const QString Path = FDir.filePath(Pax ? QStringLiteral("pax-big.tar") : QStringLiteral("b256-big.tar"));
  WriteTestFile(Path, B.Unended());
  // Extending the file adds the body and the 1024 zero bytes that end a tar as a hole, so hardly
  // any disk space is used. For the base-256 row the length is 512 + 9663676416 + 1024.
  QVERIFY(::truncate(EncodeFileName(Path).constData(), off_t(B.Unended().size() + Big + 1024)) == 0);
  const QList<TRead> Entries = ReadAll(Path, false);
  QCOMPARE(Entries.size(), 1);
  QCOMPARE(Entries[0].Name, QStringLiteral("big"));
  QCOMPARE(Entries[0].Size, Big);
}

void TTarReaderTest::DamagedArchives_data() {
  QTest::addColumn<QByteArray>("Archive");
  QTest::addColumn<bool>("Gzip");
  QTest::addColumn<QString>("Message");
  QTest::newRow("size field larger than the file")
      << TTarBuilder().File("a", "aaaa").Add({"b", '0', "bb", 1 << 20}).Unended() << false << Truncation();
  QTest::newRow("ends inside a header: the end") << TTarBuilder().File("a", "a").Raw(QByteArray(300, 'x')).Unended() << false << QString();
  QTest::newRow("long name larger than the file")
      << TTarBuilder().Add({"././@LongLink", 'L', "n", 5000}).Unended() << false << Truncation();
  QTest::newRow("a pax header of gigabytes is not read into memory")
      << TTarBuilder().Add({"p", 'x', "", 1LL << 32}).Unended() << false << Translate(QStringLiteral("Archive.Damaged"));
  QTest::newRow("a size that overflows")
      << TTarBuilder().Add({"big", '0', {}, 0x7FFFFFFFFFFFFFFF, {}, 0, {}, true}).Unended() << false
      << Translate(QStringLiteral("Archive.Damaged"));
  QTest::newRow("truncated gzip stream") << MadeByGzip << true << Truncation();
  // Text is no archive: a tar header is believed only with its checksum, as tar itself does.
  QTest::newRow("a short text file") << QByteArray("just some text\n") << false << Damage();
  QTest::newRow("a text file of several blocks") << QByteArray("some text\n").repeated(200) << false << Damage();
  QTest::newRow("a header with a wrong checksum") << [] {
    QByteArray Bytes = TTarBuilder().File("a", "a").File("b", "b").Bytes();
    Bytes[1024 + 100] = '7'; // the second header's mode field
    return Bytes;
  }() << false << Damage();
  QTest::newRow("an empty gzip file") << QByteArray() << true << Damage();
  // Sparse maps that cannot be right are damage, not a guess at where the data go.
  QTest::newRow("old GNU sparse: regions out of order") << OldGnuSparse({100, 10, 50, 10}, 1000, QByteArray(20, 's')) << false << Damage();
  QTest::newRow("old GNU sparse: a region past the size") << OldGnuSparse({100, 10, 995, 10}, 1000, QByteArray(20, 's')) << false << Damage();
  QTest::newRow("old GNU sparse: regions not adding up to the data") << OldGnuSparse({0, 10, 100, 5}, 1000, QByteArray(20, 's')) << false << Damage();
  QTest::newRow("old GNU sparse: an extension block cut off")
      << OldGnuSparse({0, 10}, 1000, {}, true).first(512) << false << Truncation();
  const QByteArray Ten(10, 's');
  QTest::newRow("pax sparse 0.0: a length without its offset")
      << TTarBuilder().Pax({{"GNU.sparse.size", "100"}, {"GNU.sparse.numbytes", "10"}}).File("s", Ten).Bytes() << false << Damage();
  QTest::newRow("pax sparse 0.1: regions out of order")
      << TTarBuilder().Pax({{"GNU.sparse.size", "1000"}, {"GNU.sparse.map", "500,5,100,5"}}).File("s", Ten).Bytes() << false << Damage();
  QTest::newRow("pax sparse 0.1: a map of no numbers")
      << TTarBuilder().Pax({{"GNU.sparse.size", "1000"}, {"GNU.sparse.map", "0,x"}}).File("s", Ten).Bytes() << false << Damage();
  QTest::newRow("pax sparse 0.1: no size")
      << TTarBuilder().Pax({{"GNU.sparse.map", "0,10"}}).File("s", Ten).Bytes() << false << Damage();
  QTest::newRow("pax sparse 1.0: more regions than any file has")
      << PaxSparseInData("99999999999\n", Ten) << false << Damage();
  QTest::newRow("pax sparse 1.0: a letter in the map") << PaxSparseInData("1\n0\nx\n", Ten) << false << Damage();
  QTest::newRow("pax sparse 1.0: a map longer than the data") << PaxSparseInData("2\n0\n", {}) << false << Damage();
  QTest::newRow("pax sparse of an unknown version")
      << TTarBuilder().Pax({{"GNU.sparse.major", "2"}, {"GNU.sparse.realsize", "10"}}).File("s", Ten).Bytes() << false << Damage();
}

// The archive raises its message (or, ending inside a header, simply ends) and never crashes.
void TTarReaderTest::DamagedArchives() {
  QFETCH(QByteArray, Archive);
  QFETCH(bool, Gzip);
  QFETCH(QString, Message);
  const QString Path = FDir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_') + (Gzip ? QStringLiteral(".tar.gz") : QStringLiteral(".tar")));
  if (Gzip && Archive == MadeByGzip) {
    const QString Gzip = SystemProgram(QStringLiteral("gzip"));
    if (Gzip.isEmpty())
      QSKIP("the system has no gzip");
    const QString Plain = FDir.filePath(QStringLiteral("whole.tar"));
    QByteArray Body(300000, 0);
    for (qsizetype I = 0; I < Body.size(); ++I)
      Body[I] = char((I * 7919) >> 5);
    WriteTestFile(Plain, TTarBuilder().File("a", Body).Bytes());
    QString Output;
    QCOMPARE(RunAndCapture(Gzip, {QStringLiteral("-kf"), Plain}, QString(), Output), 0);
    WriteTestFile(Path, ReadTestFile(Plain + QStringLiteral(".gz")).chopped(40000));
  } else {
    WriteTestFile(Path, Archive);
  }
  QString Got;
  try {
    ReadAll(Path, Gzip);
  } catch (const Exception& E) {
    Got = E.Message();
  }
  QCOMPARE(Got, Message);
  // The listing raises the same message.
  QString Listed;
  try {
    ListArchiveLevel(Path, QString());
  } catch (const Exception& E) {
    Listed = E.Message();
  }
  QCOMPARE(Listed, Message);
}

void TTarReaderTest::PaxRecordsThatLie_data() {
  QTest::addColumn<QByteArray>("Records");
  // A record's length counts its own digits, the space and the newline, so the right number here
  // would be 13. 99 reaches past the data, and 5 in the next row covers only the start of the
  // record.
  QTest::newRow("length too long") << QByteArray("99 path=evil\n");
  QTest::newRow("length too short") << QByteArray("5 path=evil\n");
  // The length itself is right: digit, space and newline are 3 bytes. Nothing is left for a key or
  // a value.
  QTest::newRow("length of digits only") << QByteArray("3 \n");
  QTest::newRow("no length") << QByteArray("path=evil\n");
  // 23 digits do not fit into 64 bits, so the length has to be rejected while it is parsed.
  QTest::newRow("huge length") << QByteArray("99999999999999999999999 path=evil\n");
  QTest::newRow("no equals sign") << QByteArray("10 pathx\n");
}

// A record whose length is wrong ends the parse: the header's own name stands.
void TTarReaderTest::PaxRecordsThatLie() {
  QFETCH(QByteArray, Records);
  const QString Path = FDir.filePath(QStringLiteral("pax-%1.tar").arg(QTest::currentDataTag()).replace(u' ', u'_'));
  // The records go in through Add because Pax would compute true lengths for them.
  WriteTestFile(Path, TTarBuilder().Add({"PaxHeader", 'x', Records}).File("plain", "p").Bytes());
  QCOMPARE(IndexNames(Path), QStringList{QStringLiteral("plain")});
}

// gzip may write one member after another; the tar goes on across them.
void TTarReaderTest::GzipMembers() {
  const QString Gzip = SystemProgram(QStringLiteral("gzip"));
  if (Gzip.isEmpty())
    QSKIP("the system has no gzip");
  const QByteArray Whole = TTarBuilder().File("a", "first").File("b", "second").Bytes();
  const QString One = FDir.filePath(QStringLiteral("m1")), Two = FDir.filePath(QStringLiteral("m2"));
  // The first 1024 bytes are the header of a and its one block of body, so the second member
  // starts exactly with the header of b. A reader that stopped at the end of the first member
  // would list only a.
  WriteTestFile(One, Whole.first(1024));
  WriteTestFile(Two, Whole.sliced(1024));
  QString Output;
  // gzip replaces both files by m1.gz and m2.gz; -f lets it overwrite results that are already
  // there.
  QCOMPARE(RunAndCapture(Gzip, {QStringLiteral("-f"), One, Two}, QString(), Output), 0);
  const QString Path = FDir.filePath(QStringLiteral("members.tar.gz"));
  WriteTestFile(Path, ReadTestFile(One + QStringLiteral(".gz")) + ReadTestFile(Two + QStringLiteral(".gz")));
  QCOMPARE(IndexNames(Path), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

void TTarReaderTest::GzipTrailers_data() {
  QTest::addColumn<int>("Flip"); // offset from the first member's end, 0 for none
  QTest::addColumn<QString>("Message");
  QTest::newRow("intact") << 0 << QString();
  // The trailer is eight bytes, first the CRC-32 and then the length, each with its low byte
  // first. Counted from the member's end, the CRC lies at -8 to -5 and the length at -4 to -1.
  QTest::newRow("first CRC byte") << -8 << Translate(QStringLiteral("Archive.Damaged"));
  QTest::newRow("last CRC byte") << -5 << Translate(QStringLiteral("Archive.Damaged"));
  QTest::newRow("length") << -4 << Translate(QStringLiteral("Archive.Damaged"));
}

// Each member's CRC-32 and length are checked, also when the trailer lies across two pieces of input.
void TTarReaderTest::GzipTrailers() {
  QFETCH(int, Flip);
  QFETCH(QString, Message);
  const QByteArray Tar = TTarBuilder().File("a", QByteArray(400000, 'a')).File("b", "second").Bytes();
  // The first member ends four bytes into the second piece read.
  QByteArray First;
  // The right Cut is searched for because the overhead, made of the gzip header, the trailer and a
  // header for every stored block, depends on how the data is split. first and sliced need Cut to
  // stay within Tar, so the body of a has to grow if InputPiece ever comes near 400000.
  for (qsizetype Cut = TInflateStream::InputPiece - 64; Cut < TInflateStream::InputPiece + 64; ++Cut) {
    First = StoredGzipMember(Tar.first(Cut));
    if (First.size() == TInflateStream::InputPiece + 4) {
      First += StoredGzipMember(Tar.sliced(Cut));
      break;
    }
  }
  QCOMPARE(First.size() > TInflateStream::InputPiece + 4, true);
  // The first member ends at InputPiece + 4, so its CRC closes the first piece of input and its
  // length opens the second. With Flip -5 the index is InputPiece - 1, the last byte of the first
  // piece; with -4 it is InputPiece. One changed bit is enough to make the check fail.
  if (Flip)
    First[TInflateStream::InputPiece + 4 + Flip] = char(First[TInflateStream::InputPiece + 4 + Flip] ^ 0x01);
  const QString Path = FDir.filePath(QStringLiteral("trailer-%1.tar.gz").arg(-Flip));
  WriteTestFile(Path, First);
  QString Got;
  QList<TRead> Entries;
  // When ReadAll throws, Entries stays empty, so the number of entries is checked only for the
  // intact row.
  try {
    Entries = ReadAll(Path, true);
  } catch (const Exception& E) {
    Got = E.Message();
  }
  QCOMPARE(Got, Message);
  if (Message.isEmpty())
    QCOMPARE(Entries.size(), 2);
}

QTEST_GUILESS_MAIN(TTarReaderTest)
#include "tst_tar_reader.moc"
