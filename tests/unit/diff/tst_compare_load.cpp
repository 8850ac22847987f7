// Text files as the compare reads them: encodings, line ends, and the files it refuses.
#include "uCompare.h"
#include "uTestSupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Copies the lines out so that QCOMPARE, which knows string lists, can report the index and the
// two values where they first differ.
QStringList AsList(const TTextLines& Lines) {
  QStringList List;
  for (qsizetype I = 0; I < Lines.Count(); ++I)
    List << Lines[I].toString();
  return List;
}

} // namespace

// Each slot ending in _data fills a table for the slot of the same name, which Qt Test then runs
// once per row. QFETCH finds a column by its name and exact type, so both have to change together.
class TCompareLoadTest : public QObject {
  Q_OBJECT

private slots:
  void validUtf8_data();
  void validUtf8();
  void textLines_data();
  void textLines();
  void equivalentTextsCompareEqual_data();
  void equivalentTextsCompareEqual();
  void differentBytesCompareDifferent_data();
  void differentBytesCompareDifferent();
  void refusedFiles_data();
  void refusedFiles();
};

void TCompareLoadTest::validUtf8_data() {
  QTest::addColumn<QByteArray>("Bytes");
  QTest::addColumn<int>("From");
  QTest::addColumn<bool>("Valid");
  QTest::newRow("empty") << QByteArray() << 0 << true;
  QTest::newRow("ASCII") << QByteArray("plain") << 0 << true;
  QTest::newRow("two, three and four bytes") << QByteArray("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80") << 0 << true;
  QTest::newRow("stray continuation byte") << QByteArray("a\x80") << 0 << false;
  QTest::newRow("five-byte lead") << QByteArray("\xF8\x88\x80\x80\x80") << 0 << false;
  QTest::newRow("sequence cut off at the end") << QByteArray("ab\xE2\x82") << 0 << false;
  // The literal is split because a hex escape takes in every hex digit after it: "\xC3a" would be
  // one escape, not two bytes.
  QTest::newRow("lead followed by ASCII") << QByteArray("\xC3" "a") << 0 << false;
  QTest::newRow("Windows-1252 text") << QByteArray("caf\xE9") << 0 << false;
  // C0 AF spells U+002F, the slash, in two bytes where one is enough; the next two rows spell the
  // same character in three and four.
  QTest::newRow("overlong two-byte form") << QByteArray("\xC0\xAF") << 0 << false;
  QTest::newRow("overlong three-byte form") << QByteArray("\xE0\x80\xAF") << 0 << false;
  QTest::newRow("overlong four-byte form") << QByteArray("\xF0\x80\x80\xAF") << 0 << false;
  QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << 0 << false;
  // These bytes would decode to U+110000, one past the range. The row below, U+10FFFF, and the one
  // after it, U+D7FF, hold the accepted side of the two limits.
  QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << 0 << false;
  QTest::newRow("the last code point") << QByteArray("\xF4\x8F\xBF\xBF") << 0 << true;
  QTest::newRow("the last before the surrogates") << QByteArray("\xED\x9F\xBF") << 0 << true;
  // From 0 this would fail on the stray continuation bytes; From = 2 steps over them.
  QTest::newRow("walk starts at From") << QByteArray("\x80\x80ok") << 2 << true;
}

void TCompareLoadTest::validUtf8() {
  QFETCH(QByteArray, Bytes);
  QFETCH(int, From);
  QFETCH(bool, Valid);
  QCOMPARE(IsValidUtf8(Bytes, From), Valid);
}

void TCompareLoadTest::textLines_data() {
  QTest::addColumn<QByteArray>("Bytes");
  QTest::addColumn<QStringList>("Lines");
  QTest::newRow("empty") << QByteArray() << QStringList();
  // A line end closes a line, so two of them give two empty lines, yet a single one on its own
  // gives none.
  QTest::newRow("one line end only") << QByteArray("\n") << QStringList();
  QTest::newRow("two line ends only") << QByteArray("\n\n") << QStringList{QString(), QString()};
  QTest::newRow("no line end") << QByteArray("a\nb") << QStringList{"a", "b"};
  QTest::newRow("trailing line end adds no line") << QByteArray("a\nb\n") << QStringList{"a", "b"};
  QTest::newRow("two trailing line ends give one empty line") << QByteArray("a\n\n") << QStringList{"a", ""};
  QTest::newRow("CR LF and lone CR") << QByteArray("a\r\nb\rc\r") << QStringList{"a", "b", "c"};
  // The first CR ends "a"; the second belongs to the LF after it, and the pair ends one empty
  // line.
  QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QStringList{"a", "", "b"};
  QTest::newRow("blanks and tabs kept") << QByteArray(" a\t \n") << QStringList{" a\t "};
  QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF\xC3\xA9\n") << QStringList{QStringLiteral("é")};
  // The length is given because the data holds zero bytes, at which a QByteArray built from a
  // plain literal would stop.
  QTest::newRow("UTF-16 LE mark") << QByteArray("\xFF\xFE" "a\0\r\0\n\0b\0", 10) << QStringList{"a", "b"};
  QTest::newRow("UTF-16 BE mark") << QByteArray("\xFE\xFF\0a\0\n\0b", 8) << QStringList{"a", "b"};
  // E9 before a line end is no valid UTF-8, so the whole text is read as Windows-1252, where 80 is
  // the euro sign; Latin-1 would make it a control character.
  QTest::newRow("Windows-1252 fallback") << QByteArray("caf\xE9\n\x80") << QStringList{QStringLiteral("café"), QStringLiteral("€")};
}

void TCompareLoadTest::textLines() {
  QFETCH(QByteArray, Bytes);
  QFETCH(QStringList, Lines);
  QCOMPARE(AsList(TextLines(Bytes)), Lines);
}

// Line ends and byte-order marks make no difference; the files are written and loaded from disk.
void TCompareLoadTest::equivalentTextsCompareEqual_data() {
  QTest::addColumn<QByteArray>("Left");
  QTest::addColumn<QByteArray>("Right");
  QTest::newRow("CR LF against LF") << QByteArray("one\r\ntwo\r\n") << QByteArray("one\ntwo\n");
  QTest::newRow("old Mac CR against LF") << QByteArray("one\rtwo") << QByteArray("one\ntwo\n");
  QTest::newRow("UTF-8 mark against none") << QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9\n") << QByteArray("caf\xC3\xA9\n");
  QTest::newRow("UTF-16 against UTF-8") << QByteArray("\xFF\xFE" "c\0a\0f\0\xE9\0", 10) << QByteArray("caf\xC3\xA9");
  QTest::newRow("Windows-1252 against UTF-8") << QByteArray("caf\xE9\r\n") << QByteArray("caf\xC3\xA9");
}

void TCompareLoadTest::equivalentTextsCompareEqual() {
  QFETCH(QByteArray, Left);
  QFETCH(QByteArray, Right);
  QTemporaryDir Dir;
  WriteTestFile(Dir.filePath(QStringLiteral("left")), Left);
  WriteTestFile(Dir.filePath(QStringLiteral("right")), Right);
  const TTextLines A = LoadTextLines(Dir.filePath(QStringLiteral("left")));
  const TTextLines B = LoadTextLines(Dir.filePath(QStringLiteral("right")));
  // Two loads that both came back empty would also show no changes, so this keeps the comparison
  // below from passing on nothing.
  QVERIFY(A.Count() > 0);
  QCOMPARE(ChangeCount(BuildRows(ComputeDiff(A, B))), 0);
}

void TCompareLoadTest::differentBytesCompareDifferent_data() {
  QTest::addColumn<QByteArray>("Left");
  QTest::addColumn<QByteArray>("Right");
  // A decoder that put U+FFFD for each bad byte would turn both sides into the same line.
  QTest::newRow("two overlong forms") << QByteArray("x\xC0\x80y\n") << QByteArray("x\xC1\x81y\n");
  QTest::newRow("two surrogates") << QByteArray("x\xED\xA0\x80y\n") << QByteArray("x\xED\xB0\x80y\n");
}

// Bytes that no decoding turns into a character of their own still tell two files apart.
void TCompareLoadTest::differentBytesCompareDifferent() {
  QFETCH(QByteArray, Left);
  QFETCH(QByteArray, Right);
  // Each side is a single line, so a difference gives exactly one change block.
  QCOMPARE(ChangeCount(BuildRows(ComputeDiff(TextLines(Left), TextLines(Right)))), 1);
}

void TCompareLoadTest::refusedFiles_data() {
  QTest::addColumn<QString>("What");
  QTest::newRow("missing") << "missing";
  QTest::newRow("folder") << "folder";
  QTest::newRow("FIFO") << "fifo";
  QTest::newRow("one byte over the limit") << "big";
  QTest::newRow("no read permission") << "unreadable";
}

// Each refusal is an Exception whose message names the file; a FIFO is never opened (that would wait).
void TCompareLoadTest::refusedFiles() {
  QFETCH(QString, What);
  QTemporaryDir Dir;
  // What picks the setup below and also starts the file name; "missing" matches no branch, so
  // nothing is created for it. The ä shows that a name outside ASCII reaches the message intact.
  const QString Path = Dir.filePath(What + QStringLiteral("-\xE4.txt"));
  if (What == QLatin1String("folder"))
    QVERIFY(QDir().mkdir(Path));
  if (What == QLatin1String("fifo"))
    QCOMPARE(::mkfifo(QFile::encodeName(Path).constData(), 0600), 0);
  if (What == QLatin1String("big"))
    WriteSparseTestFile(Path, CompareSizeLimit + 1, {});
  if (What == QLatin1String("unreadable")) {
    WriteTestFile(Path, "text");
    // The text has to be written first, as the file is left with write permission alone.
    QVERIFY(QFile::setPermissions(Path, QFileDevice::WriteOwner));
  }
  // Root can read a file whatever its mode says, which would defeat the "unreadable" row. The
  // object lives to the end of the function, so it covers the load.
  const TWithoutPermissionOverride AsOrdinaryUser;
  try {
    LoadTextLines(Path);
    // Reached only when the load returns normally; QFAIL records the failure.
    QFAIL("the file was read");
  } catch (const Exception& E) {
    QVERIFY2(E.Message().contains(QStringLiteral("\xE4.txt")), qPrintable(E.Message()));
  }
}

// Runs without a GUI application, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TCompareLoadTest)
#include "tst_compare_load.moc"
