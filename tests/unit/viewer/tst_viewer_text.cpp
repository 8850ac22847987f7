// The viewer's engine on real files: what counts as binary, how text is decoded and cut at the size
// limit, the hex rows, the kinds of diff lines, and which names are pictures.
#include "uFileView.h"
#include "uPlatformNames.h"
#include "uRegularFile.h"
#include "uTestSupport.h"
#include "uViewer.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Puts the bytes FF FE, the UTF-16 LE byte order mark, before the text. The units are copied as
// they lie in memory, so the bytes are little-endian only on a little-endian machine. The explicit
// length of two bytes per unit keeps the NUL bytes, where a plain C string would end at the first.
QByteArray Utf16Le(const QString& Text) {
  return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
}

} // namespace

class TViewerTextTest : public QObject {
  Q_OBJECT

private slots:
  void decode_data();
  void decode();
  void cutAtTheLimit_data();
  void cutAtTheLimit();
  void hexRowsOfASeventeenByteFile();
  void filesThatStateAnotherSize_data();
  void filesThatStateAnotherSize();
  void diffLineKinds_data();
  void diffLineKinds();
  void expandTabs_data();
  void expandTabs();
  void pictureNames_data();
  void pictureNames();

private:
  // The counter goes up before each write, so files are named f1.txt, f2.txt and so on, and no
  // data row reads what another row wrote.
  QString Write(const QByteArray& Bytes) {
    const QString Path = FDir.path() + QStringLiteral("/f%1.txt").arg(++FCount);
    WriteTestFile(Path, Bytes);
    return Path;
  }
  // Removes the folder and the files in it when the test object is destroyed.
  QTemporaryDir FDir;
  int FCount = 0;
};

void TViewerTextTest::decode_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<bool>("binary");
  QTest::addColumn<QString>("encoding");
  QTest::addColumn<QStringList>("lines");
  // An empty file has no lines at all, not one empty line.
  QTest::newRow("empty") << QByteArray() << false << "UTF-8" << QStringList();
  // CR LF, LF and a lone CR each end one line, and the break at the very end starts no fifth line.
  QTest::newRow("line endings") << QByteArray("a\r\nb\nc\rd\n") << false << "UTF-8"
                                << QStringList{"a", "b", "c", "d"};
  QTest::newRow("blank lines kept") << QByteArray("a\n\n\nb") << false << "UTF-8" << QStringList{"a", "", "", "b"};
  QTest::newRow("valid UTF-8") << QByteArray("gr\xC3\xBC\xC3\x9F" "e") << false << "UTF-8"
                               << QStringList{QStringLiteral("grüße")};
  QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBFx\ny") << false << "UTF-8" << QStringList{"x", "y"};
  // The bytes after the mark are 68 00 E9 00 and so on, so the mark has to outweigh the NUL bytes
  // when the file is judged binary or not.
  QTest::newRow("UTF-16 LE with NULs is text") << Utf16Le(QStringLiteral("h\u00e9\r\nzwei")) << false << "UTF-16 LE"
                                               << QStringList{QStringLiteral("hé"), "zwei"};
  // The length 8 is given because the literal holds NUL bytes: two for the mark and two for each
  // of the three units.
  QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0o\0\n\0k", 8) << false << "UTF-16 BE" << QStringList{"o", "k"};
  // E9 followed by a space is not valid UTF-8. The byte 80 tells Windows-1252, where it is the
  // euro sign, from Latin-1, where it is a control character.
  QTest::newRow("invalid UTF-8 falls back") << QByteArray("caf\xE9 \x80") << false << "Windows-1252"
                                            << QStringList{QStringLiteral("café €")};
  // Being binary does not stop the decoding: the text still comes out as UTF-8, with the NUL kept
  // as a character of the line.
  QTest::newRow("NUL byte is binary") << QByteArray("ab\0cd", 5) << true << "UTF-8" << QStringList{QString("ab") + QChar(0) + "cd"};
  QByteArray LateNul(9000, 'x');
  // Index 8191 is the 8192nd byte, the last one that counts for the binary check; the NUL at index
  // 8192 below is the first that no longer does.
  LateNul[8191] = '\0';
  QTest::newRow("NUL at the last sniffed byte") << LateNul << true << "UTF-8" << QStringList{QString::fromLatin1(LateNul)};
  LateNul[8191] = 'x';
  LateNul[8192] = '\0';
  QTest::newRow("NUL after the sniffed bytes") << LateNul << false << "UTF-8" << QStringList{QString::fromLatin1(LateNul)};
}

void TViewerTextTest::decode() {
  QFETCH(QByteArray, bytes);
  QFETCH(bool, binary);
  QFETCH(QString, encoding);
  QFETCH(QStringList, lines);
  const TRegularFile File(EncodeFileName(Write(bytes)));
  QVERIFY(File.IsOpen());
  // The check and the decoding share one open file, so the check must not use up the bytes the
  // decoding starts from.
  QCOMPARE(IsBinaryStream(File), binary);
  const TViewText Text = DecodeViewText(File);
  QCOMPARE(Text.EncodingName, encoding);
  QCOMPARE(Text.Lines, lines);
  QVERIFY(!Text.Truncated);
}

void TViewerTextTest::cutAtTheLimit_data() {
  QTest::addColumn<QByteArray>("tail"); // what follows ViewTextLimit - 1 bytes of 'a'
  QTest::addColumn<bool>("truncated");
  QTest::addColumn<QString>("encoding");
  QTest::addColumn<QString>("lastLineEnd");
  QTest::newRow("exactly the limit") << QByteArray("\n") << false << "UTF-8" << "aaa";
  // The 'b' is the last byte within the limit, and the line break and 'c' fall past it, so one
  // line ending in "aab" is left.
  QTest::newRow("one byte more") << QByteArray("b\nc") << true << "UTF-8" << "aab";
  // Only E2, the first of the character's three bytes, lies within the limit. It is dropped, and
  // the text stays UTF-8.
  QTest::newRow("a character split by the cut") << QByteArray("\xE2\x82\xAC tail") << true << "UTF-8" << "aaa";
  // Here too the last byte within the limit could begin a three-byte character. Only the byte
  // after the cut, a second E9 instead of a continuation byte, shows that the text is not UTF-8.
  QTest::newRow("single-byte text cut") << QByteArray("\xE9\xE9") << true << "Windows-1252"
                                        << QStringLiteral("aa\u00e9");
}

// A file longer than the limit shows its first part; a multi-byte character cut in two at the limit
// must not turn the whole text into the single-byte fallback.
void TViewerTextTest::cutAtTheLimit() {
  QFETCH(QByteArray, tail);
  QFETCH(bool, truncated);
  QFETCH(QString, encoding);
  QFETCH(QString, lastLineEnd);
  const TRegularFile File(EncodeFileName(Write(QByteArray(ViewTextLimit - 1, 'a') + tail)));
  const TViewText Text = DecodeViewText(File);
  QCOMPARE(Text.Truncated, truncated);
  QCOMPARE(Text.EncodingName, encoding);
  QCOMPARE(Text.Lines.size(), 1);
  // Comparing three characters is enough to see the cut, and a failure does not print a line as
  // long as the limit.
  QCOMPARE(Text.Lines.first().right(3), lastLineEnd);
}

void TViewerTextTest::hexRowsOfASeventeenByteFile() {
  const QByteArray Bytes = QByteArray("Hello,\tworld!\x01\x7F\xFF") + "Z";
  QCOMPARE(Bytes.size(), 17);
  const THexRow First = HexRow(0, QByteArrayView(Bytes).first(16));
  QCOMPARE(First.Offset, QStringLiteral("00000000"));
  // Each byte takes three characters, with one more space after the eighth: 8 * 3 + 1 + 8 * 3 =
  // 49. In the text column the tab, 01, 7F and FF all become dots.
  QCOMPARE(First.Bytes, QStringLiteral("48 65 6C 6C 6F 2C 09 77  6F 72 6C 64 21 01 7F FF "));
  QCOMPARE(First.Chars, QStringLiteral("Hello,.world!..."));
  const THexRow Last = HexRow(16, QByteArrayView(Bytes).sliced(16));
  QCOMPARE(Last.Offset, QStringLiteral("00000010"));
  // A short row is filled with spaces for its 15 absent bytes, 3 + 46 = 49 characters, so that the
  // text column starts at the same place in each row. The text itself is not filled up.
  QCOMPARE(Last.Bytes, QStringLiteral("5A ") + QString(7 * 3 + 1 + 8 * 3, u' '));
  QCOMPARE(Last.Bytes.size(), First.Bytes.size());
  QCOMPARE(Last.Chars, QStringLiteral("Z"));
  // An offset with its highest bit set still prints as eight plain digits, and a row without bytes
  // is accepted.
  QCOMPARE(HexRow(0xABCDEF12, {}).Offset, QStringLiteral("ABCDEF12"));
}

void TViewerTextTest::filesThatStateAnotherSize_data() {
  QTest::addColumn<QString>("path");
  QTest::newRow("a /proc file states 0") << "/proc/self/status";
  QTest::newRow("a /sys file states a page") << "/sys/kernel/mm/transparent_hugepage/enabled";
}

// What the file gives is shown, to its end, whatever size it states.
void TViewerTextTest::filesThatStateAnotherSize() {
  QFETCH(QString, path);
  QFile Direct(path);
  if (!Direct.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
    QSKIP("this system has no such file");
  const QByteArray Given = Direct.readAll();
  const TRegularFile File(EncodeFileName(path));
  QVERIFY(File.IsOpen());
  // Makes sure the stated size really is wrong; if it were right, the row would prove nothing.
  QVERIFY(File.Size() != Given.size());
  const TViewText Text = DecodeViewText(File);
  QVERIFY(!Text.Truncated);
  // Only the first line is compared, since other values in a status file can change between the
  // two reads.
  QCOMPARE(Text.Lines.value(0), QString::fromUtf8(Given.left(Given.indexOf('\n'))));
}

void TViewerTextTest::diffLineKinds_data() {
  QTest::addColumn<QString>("line");
  QTest::addColumn<int>("kind");
  QTest::newRow("diff header") << "diff --git a/x b/x" << int(dkHeader);
  QTest::newRow("index") << "index 1234..5678 100644" << int(dkHeader);
  QTest::newRow("old file is not a removal") << "--- a/x" << int(dkHeader);
  QTest::newRow("new file is not an addition") << "+++ b/x" << int(dkHeader);
  QTest::newRow("hunk") << "@@ -1,2 +1,3 @@" << int(dkHunk);
  QTest::newRow("added") << "+new" << int(dkAdded);
  // The first character decides here: the line adds the text "---" and is no file header. In the
  // same way "--x" below removes the text "-x", while "--- a/x" is a header.
  QTest::newRow("added dashes") << "+---" << int(dkAdded);
  QTest::newRow("removed") << "-old" << int(dkRemoved);
  QTest::newRow("removed line starting with two dashes") << "--x" << int(dkRemoved);
  QTest::newRow("context") << " same" << int(dkPlain);
  QTest::newRow("empty") << "" << int(dkPlain);
}

void TViewerTextTest::diffLineKinds() {
  QFETCH(QString, line);
  QFETCH(int, kind);
  QCOMPARE(int(DiffLineKind(line)), kind);
}

// Stops lie every four columns. In "ab\tc" the tab stands at column 2 and becomes two spaces; in
// "abcd\te" it stands on a stop and becomes a full four.
void TViewerTextTest::expandTabs_data() {
  QTest::addColumn<QString>("line");
  QTest::addColumn<QString>("expanded");
  QTest::newRow("leading") << "\tx" << "    x";
  QTest::newRow("to the next stop") << "ab\tc" << "ab  c";
  QTest::newRow("at a stop") << "abcd\te" << "abcd    e";
  QTest::newRow("two") << "\t\t" << "        ";
  QTest::newRow("none") << "plain" << "plain";
}

void TViewerTextTest::expandTabs() {
  QFETCH(QString, line);
  QFETCH(QString, expanded);
  QCOMPARE(ExpandTabs(line), expanded);
}

// Only the last part of the path counts, and it needs a name before the extension: ".png" alone is
// a hidden file, and the dot in "/a.png/b" belongs to the folder.
void TViewerTextTest::pictureNames_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("picture");
  QTest::newRow("png") << "/a/b.png" << true;
  QTest::newRow("upper case") << "/a/B.JPG" << true;
  QTest::newRow("WebP") << "/a/b.webp" << true;
  QTest::newRow("TIFF") << "/a/b.tif" << true;
  QTest::newRow("text") << "/a/b.txt" << false;
  QTest::newRow("hidden file named like an extension") << "/a/.png" << false;
  QTest::newRow("dot in the folder") << "/a.png/b" << false;
}

void TViewerTextTest::pictureNames() {
  QFETCH(QString, name);
  QFETCH(bool, picture);
  QCOMPARE(IsImageFile(name), picture);
}

QTEST_GUILESS_MAIN(TViewerTextTest)
#include "tst_viewer_text.moc"
