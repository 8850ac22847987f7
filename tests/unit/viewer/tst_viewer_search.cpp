// The viewer's search on real files: text found in each of the viewer's encodings without regard to
// case, across the ends of the blocks it reads, past the text shown (which is then read on), and in a
// file that is shortened meanwhile.
#include "uPlatformNames.h"
#include "uRegularFile.h"
#include "uTestSupport.h"
#include "uViewBytes.h"
#include "uViewSearch.h"

#include <QFile>
#include <QTest>

namespace {

// The blocks FindInBytes reads.
constexpr qsizetype Block = 1024 * 1024;

QByteArray Encoded(const QString& Text, TTextEncoding Encoding) {
  switch (Encoding) {
  case teUtf16LE:
  case teUtf16BE: {
    QByteArray Bytes;
    for (const QChar C : Text) {
      const char High = char(C.unicode() >> 8), Low = char(C.unicode() & 0xFF);
      Bytes.append(Encoding == teUtf16LE ? Low : High).append(Encoding == teUtf16LE ? High : Low);
    }
    return Bytes;
  }
  case teAnsi:
    return Text.toLatin1();
  default:
    return Text.toUtf8();
  }
}

const TSearchCancel Never = [] { return false; };

// The text of a file as the viewer holds it after showing its first Shown bytes.
TViewText ShownStart(const TRegularFile& File, TTextEncoding Encoding, qint64 Shown) {
  TViewText Text;
  Text.Encoding = Encoding;
  ReadOnText(Text, File, Shown, Never);
  return Text;
}

} // namespace

class TViewerSearchTest : public QObject {
  Q_OBJECT
  TScratchFiles FFiles;

private slots:
  void readOnInPieces_data();
  void readOnInPieces();
  void readOnAcrossItsBlocks_data();
  void readOnAcrossItsBlocks();
  void findInBytes_data();
  void findInBytes();
  void findInText_data();
  void findInText();
  void shortenedFile();
  void cancelStops();
};

void TViewerSearchTest::readOnInPieces_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("encoding");
  const QString Mixed = QStringLiteral("one\r\ntwo\rthree\n\nf\u00fcnf \U0001F600 sechs\r\n\r\nsieben");
  QTest::newRow("UTF-8") << Mixed << int(teUtf8);
  QTest::newRow("UTF-16 LE") << Mixed << int(teUtf16LE);
  QTest::newRow("UTF-16 BE") << Mixed << int(teUtf16BE);
  QTest::newRow("Windows-1252") << QStringLiteral("caf\u00e9\r\nna\u00efve\rend\r") << int(teAnsi);
}

// Read on from any place where a character begins, the lines are those of the whole text read at
// once: a line cut by the place is joined again, and a CR LF cut in two is one line break.
void TViewerSearchTest::readOnInPieces() {
  QFETCH(QString, text);
  QFETCH(int, encoding);
  const TTextEncoding Encoding = TTextEncoding(encoding);
  const QByteArray Bytes = Encoded(text, Encoding);
  const TRegularFile File(EncodeFileName(FFiles.Write(Bytes)));
  const QStringList Whole = SplitLines(DecodeAs(Bytes, Encoding));
  for (qsizetype Cut = 0; Cut <= Bytes.size(); Cut = UnitStart(Cut + 1, Encoding)) {
    if (Cut < Bytes.size() && CarriedBytes(QByteArrayView(Bytes).sliced(Cut), Encoding) > 0)
      continue; // within a character
    TViewText Text = ShownStart(File, Encoding, Cut);
    QCOMPARE(Text.End, Cut);
    QCOMPARE(Text.Truncated, Cut < Bytes.size());
    ReadOnText(Text, File, Bytes.size(), Never);
    QVERIFY2(Text.Lines == Whole, qPrintable(QStringLiteral("cut at %1: ").arg(Cut) + Text.Lines.join(u'|')));
    QVERIFY(!Text.Truncated);
  }
}

void TViewerSearchTest::readOnAcrossItsBlocks_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("encoding");
  QTest::addColumn<qint64>("shown");
  // Each read ends inside a character: a megabyte after an odd offset, or after one half of a pair.
  QTest::newRow("UTF-8") << QStringLiteral("xx") + QString(Block, u'\u00e9') << int(teUtf8) << qint64(1);
  QTest::newRow("UTF-16 pairs") << QStringLiteral("xx") + QStringLiteral("\U0001F600").repeated(Block / 2)
                                << int(teUtf16LE) << qint64(2);
}

// Text read on a block at a time keeps every character whole where a block ends.
void TViewerSearchTest::readOnAcrossItsBlocks() {
  QFETCH(QString, text);
  QFETCH(int, encoding);
  QFETCH(qint64, shown);
  const TTextEncoding Encoding = TTextEncoding(encoding);
  const QByteArray Bytes = Encoded(text, Encoding);
  const TRegularFile File(EncodeFileName(FFiles.Write(Bytes)));
  TViewText Text = ShownStart(File, Encoding, shown);
  ReadOnText(Text, File, Bytes.size(), Never);
  QCOMPARE(Text.Lines.size(), 1);
  QVERIFY(Text.Lines.first() == text);
}

void TViewerSearchTest::findInBytes_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<int>("encoding");
  QTest::addColumn<QString>("needle");
  QTest::addColumn<qint64>("from");
  QTest::addColumn<qint64>("offset"); // -1: not found
  QTest::addColumn<qint64>("length");
  const QByteArray Pad(Block - 3, 'x');
  QTest::newRow("ASCII across a block end") << Pad + "NeEdLe" + Pad << int(teUtf8) << "needle" << qint64(0)
                                            << qint64(Block - 3) << qint64(6);
  QTest::newRow("ASCII from after a hit") << QByteArray("ab needle cd NEEDLE") << int(teUtf8) << "Needle" << qint64(4)
                                          << qint64(13) << qint64(6);
  QTest::newRow("two-byte letter across a block end") << Pad + "GR\xC3\x9C" "SSE" << int(teUtf8) << "gr\u00fcsse"
                                                       << qint64(0) << qint64(Block - 3) << qint64(7);
  QTest::newRow("a four-byte character") << Pad + "x\xF0\x9F\x98\x80" "DONE" << int(teUtf8) << "\U0001F600done"
                                         << qint64(0) << qint64(Block - 2) << qint64(8);
  QTest::newRow("the Kelvin sign is a k") << QByteArray("mar\xE2\x84\xAA" "er") << int(teUtf8) << "MARKER"
                                          << qint64(0) << qint64(0) << qint64(8);
  QTest::newRow("damaged UTF-8 splits a word") << QByteArray("ab\xFF" "cd ab\xC3" "cd") << int(teUtf8) << "abcd"
                                               << qint64(0) << qint64(-1) << qint64(0);
  QTest::newRow("Windows-1252 letter") << QByteArray("Caf\xC9 au lait") << int(teAnsi) << "caf\u00e9"
                                       << qint64(0) << qint64(0) << qint64(4);
  QTest::newRow("UTF-8 bytes of a Windows-1252 file") << QByteArray("caf\xC3\xA9") << int(teAnsi) << "caf\u00e9"
                                                      << qint64(0) << qint64(-1) << qint64(0);
  const QByteArray Utf16Pad = Encoded(QString(Block / 2 - 2, u'x'), teUtf16LE);
  QTest::newRow("UTF-16 LE across a block end") << Utf16Pad + Encoded(QStringLiteral("\u00c4rger"), teUtf16LE)
                                                << int(teUtf16LE) << "\u00e4RGER" << qint64(0) << qint64(Block - 4)
                                                << qint64(10);
  QTest::newRow("UTF-16 BE from an odd offset") << Encoded(QStringLiteral("ab ab"), teUtf16BE) << int(teUtf16BE)
                                                << "AB" << qint64(1) << qint64(6) << qint64(4);
  QTest::newRow("UTF-16 units are never read from odd bytes") << QByteArray("Xa\0b\0", 5) << int(teUtf16LE) << "ab"
                                                              << qint64(0) << qint64(-1) << qint64(0);
  QTest::newRow("ASCII needle in UTF-16") << Encoded(QStringLiteral("say hello"), teUtf16LE) << int(teUtf16LE)
                                          << "HELLO" << qint64(0) << qint64(8) << qint64(10);
}

// The offset and length are the bytes of the text found, however the file encodes it.
void TViewerSearchTest::findInBytes() {
  QFETCH(QByteArray, bytes);
  QFETCH(int, encoding);
  QFETCH(QString, needle);
  QFETCH(qint64, from);
  QFETCH(qint64, offset);
  QFETCH(qint64, length);
  const TRegularFile File(EncodeFileName(FFiles.Write(bytes)));
  QList<qint64> Reached;
  const TByteHit Hit = FindInBytes(File, from, File.Size(), TTextEncoding(encoding), needle, Never,
                                   [&Reached](qint64 At) { Reached << At; });
  QCOMPARE(Hit.Offset, offset);
  QCOMPARE(Hit.Length, length);
  for (qsizetype I = 0; I < Reached.size(); ++I)
    QCOMPARE(Reached[I], (I + 1) * Block);
}

void TViewerSearchTest::findInText_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<qint64>("shown"); // the bytes of the text shown
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("line"); // -1: not found
  QTest::addColumn<int>("column");
  QByteArray Numbered;
  for (int I = 0; I < 1000; ++I)
    Numbered += (I == 40 || I == 700 ? "line with a\tneedle " : "plain line ") + QByteArray::number(I) + '\n';
  const qint64 Line100 = Numbered.indexOf("plain line 100\n");
  QTest::newRow("in the lines shown") << Numbered << Line100 << 0 << 40 << 12;
  QTest::newRow("past the lines shown") << Numbered << Line100 << 41 << 700 << 12;
  QTest::newRow("no more") << Numbered << Line100 << 701 << -1 << 0;
  const QByteArray Split = "first\nsecond with a needle\nthird\n";
  QTest::newRow("across the end of the text shown") << Split << qint64(Split.indexOf("dle")) << 0 << 1 << 14;
  QByteArray Long = "a needle, then " + QByteArray(200000, 'x') + " needle again\nnext\nand a needle\n";
  QTest::newRow("the rest of the line of the last hit is passed") << Long << qint64(100) << 1 << 2 << 6;
  QTest::newRow("CR LF cut in two") << QByteArray("a\r\nb\r\nneedle\r\n") << qint64(2) << 0 << 2 << 0;
}

// The line numbers count the whole file's lines; a hit past the text shown reads the text on to a
// few lines past it, so that the hit's line is whole.
void TViewerSearchTest::findInText() {
  QFETCH(QByteArray, bytes);
  QFETCH(qint64, shown);
  QFETCH(int, from);
  QFETCH(int, line);
  QFETCH(int, column);
  const TRegularFile File(EncodeFileName(FFiles.Write(bytes)));
  TViewText Text = ShownStart(File, teUtf8, shown);
  const TLineHit Hit = FindInText(Text, File, from, QStringLiteral("NEEDLE"), Never, {});
  QCOMPARE(Hit.Line, qsizetype(line));
  QCOMPARE(Hit.Column, column);
  const QStringList All = SplitLines(QString::fromUtf8(bytes));
  QVERIFY(All.join(u'\n').startsWith(Text.Lines.join(u'\n')));
  if (line >= 0)
    QVERIFY(Text.Lines.size() > line && Text.Lines[line] == All[line]);
}

// A file shortened after it was opened ends the search where it ends now, with no hit past it.
void TViewerSearchTest::shortenedFile() {
  const QString Path = FFiles.Write(QByteArray(3 * Block, 'x') + "needle\n");
  const TRegularFile File(EncodeFileName(Path));
  TViewText Text = ShownStart(File, teUtf8, Block);
  QVERIFY(QFile::resize(Path, Block + 10));
  QCOMPARE(FindInBytes(File, 0, File.Size(), teUtf8, QStringLiteral("needle"), Never, {}).Offset, qint64(-1));
  QCOMPARE(FindInText(Text, File, 0, QStringLiteral("needle"), Never, {}).Line, qsizetype(-1));
  QCOMPARE(Text.Lines.size(), 1);
}

void TViewerSearchTest::cancelStops() {
  const TRegularFile File(EncodeFileName(FFiles.Write(QByteArray(3 * Block, 'x') + "needle")));
  int Looks = 0;
  const TSearchCancel AfterTwoBlocks = [&Looks] { return ++Looks > 2; };
  QList<qint64> Reached;
  QCOMPARE(FindInBytes(File, 0, File.Size(), teUtf8, QStringLiteral("needle"), AfterTwoBlocks,
                       [&Reached](qint64 At) { Reached << At; })
               .Offset,
           qint64(-1));
  QCOMPARE(Reached, (QList<qint64>{Block, 2 * Block}));
}

QTEST_GUILESS_MAIN(TViewerSearchTest)
#include "tst_viewer_search.moc"
