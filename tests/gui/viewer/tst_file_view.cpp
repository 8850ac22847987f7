// The viewer control on real files: modes, searching (past the text shown, in hex, in each encoding,
// cancelled, in a file shortened meanwhile), scrolling, the size-limit note, the counts of the status,
// pictures of every format the image readers take, and a huge file in hex mode that is read only as
// far as it is shown.
#include "uFileView.h"
#include "uLang.h"
#include "uTestSupport.h"
#include "uViewerWatch.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Bytes this process has read through read calls so far (the kernel's own count).
qint64 BytesReadSoFar() {
  // The kernel adds to rchar on each read call, whether the disk or its page cache answers, so a
  // file that was just written and is still cached is counted in full. Reading this file counts
  // too, which adds a few bytes to the next result.
  const QByteArray Io = ReadTestFile(QStringLiteral("/proc/self/io"));
  for (const QByteArray& Line : Io.split('\n'))
    if (Line.startsWith("rchar:"))
      return Line.mid(6).trimmed().toLongLong();
  // No rchar line was found. The caller checks for a value of at least 0 before it works with a
  // difference.
  return -1;
}

// A sparse file of Size bytes that holds Text at Offset.
void WriteSparseWith(const QString& Path, qint64 Size, qint64 Offset, const QByteArray& Text) {
  WriteSparseTestFile(Path, Size, {});
  QFile F(Path);
  QVERIFY(F.open(QIODevice::ReadWrite));
  QVERIFY(F.seek(Offset));
  QCOMPARE(F.write(Text), Text.size());
}

// Text in the encoding of that display name.
QByteArray Encoded(const QString& Text, const QString& Encoding) {
  if (Encoding == QLatin1String("UTF-16 LE")) {
    QByteArray Bytes;
    for (const QChar C : Text)
      Bytes.append(char(C.unicode() & 0xFF)).append(char(C.unicode() >> 8));
    return Bytes;
  }
  return Encoding == QLatin1String("Windows-1252") ? Text.toLatin1() : Text.toUtf8();
}

// Marked holds zero-based indices, and each line ends with its own index, so a hit can be checked
// by number. The mixed case of NeEdLe makes every hit also a check that case is ignored. The last
// line ends with a newline too.
QByteArray NumberedLines(int Count, const QList<int>& Marked) {
  QByteArray Text;
  for (int I = 0; I < Count; ++I)
    Text += (Marked.contains(I) ? QByteArray("line with a NeEdLe ") : QByteArray("plain line ")) +
            QByteArray::number(I) + '\n';
  return Text;
}

} // namespace

class TFileViewTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { SetLanguage(QStringLiteral("en")); }
  void init();
  void modes_data();
  void modes();
  void failedLoads_data();
  void failedLoads();
  void searchSteps();
  void searchPastTheTextShown_data();
  void searchPastTheTextShown();
  void searchInHex_data();
  void searchInHex();
  void searchCancelled();
  void searchOfAShortenedFile_data();
  void searchOfAShortenedFile();
  void lineCounts_data();
  void lineCounts();
  void pictureFormats_data();
  void pictureFormats();
  void pageDownThenUpReturns();
  void keysScroll_data();
  void keysScroll();
  void limitNote();
  void hugeFileInHexReadsOnlyShownRows();
  void toggles();

private:
  QString Write(const QString& Name, const QByteArray& Bytes) {
    const QString Path = FDir.path() + u'/' + Name;
    WriteTestFile(Path, Bytes);
    return Path;
  }
  // Declared before FView, so it is destroyed after it: the view is gone before its files are
  // deleted.
  QTemporaryDir FDir;
  std::unique_ptr<TFileView> FView;
  int FChanges = 0;
};

void TFileViewTest::init() {
  // The assignment also destroys the view of the test before.
  FView = std::make_unique<TFileView>();
  // A fixed size keeps the page height equal for all tests. They still ask VisibleRows() instead
  // of assuming a number, since it depends on the font.
  FView->resize(700, 404);
  FChanges = 0;
  // Set before show(), so a change reported by showing would be counted. modes() expects exactly 1
  // after one load, so showing must report none.
  FView->OnChange = [this](TFileView*) { ++FChanges; };
  FView->show();
}

void TFileViewTest::modes_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<int>("mode");
  QTest::addColumn<QString>("status"); // a part of the status text
  QImage Picture(40, 30, QImage::Format_RGB32);
  Picture.fill(Qt::red);
  QByteArray Png;
  QBuffer Buffer(&Png);
  Buffer.open(QIODevice::WriteOnly);
  Picture.save(&Buffer, "PNG");
  QTest::newRow("empty text") << "empty.txt" << QByteArray() << int(vmText) << "Text \u00B7 UTF-8 \u00B7 0 lines";
  QTest::newRow("binary") << "a.bin" << QByteArray("\x01\0\x02", 3) << int(vmHex) << "3 B \u00B7 Hex";
  QTest::newRow("picture") << "p.png" << Png << int(vmImage) << "Picture \u00B7 40 \u00D7 30";
}

void TFileViewTest::modes() {
  QFETCH(QString, name);
  QFETCH(QByteArray, bytes);
  QFETCH(int, mode);
  QFETCH(QString, status);
  const QString Path = Write(name, bytes);
  FView->LoadFile(Path);
  QCOMPARE(int(FView->Mode()), mode);
  QCOMPARE(FChanges, 1);
  QVERIFY2(FView->StatusText().contains(status), qPrintable(FView->StatusText()));
  QVERIFY(FView->StatusText().startsWith(Path));
}

void TFileViewTest::failedLoads_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("kind"); // what stands at the name
  QTest::newRow("damaged picture") << "bad.png" << "not a picture";
  QTest::newRow("missing file") << "gone.txt" << "";
  QTest::newRow("folder") << "box.txt" << "folder";
}

// What failed stays named: the info text says why, the status line which file (its size is unknown).
void TFileViewTest::failedLoads() {
  QFETCH(QString, name);
  QFETCH(QString, kind);
  const QString Path = FDir.path() + u'/' + name;
  if (kind == QLatin1String("folder"))
    QVERIFY(QDir().mkdir(Path));
  else if (!kind.isEmpty())
    WriteTestFile(Path, kind.toUtf8());
  FView->LoadFile(Path);
  QCOMPARE(int(FView->Mode()), int(vmInfo));
  QCOMPARE(FChanges, 1);
  QCOMPARE(FView->FileName(), Path);
  QCOMPARE(FView->Lines().value(0), Path);
  QVERIFY(FView->Lines().size() >= 3);
  QCOMPARE(FView->StatusText(), Path);
}

// Each search goes on after the last hit and stands it three rows below the top; past the last hit
// nothing changes.
void TFileViewTest::searchSteps() {
  FView->LoadFile(Write(QStringLiteral("s.txt"), NumberedLines(200, {2, 50, 51, 150})));
  int Ends = 0;
  FView->OnFindEnd = [&Ends](TFileView*) { ++Ends; };
  for (const int Expected : {2, 50, 51, 150}) {
    QVERIFY(FindAndWait(FView.get(), QStringLiteral("needle")));
    QCOMPARE(FView->HitLine(), Expected);
    QCOMPARE(FView->TopLine(), qMax(0, Expected - 3));
  }
  QVERIFY(!FindAndWait(FView.get(), QStringLiteral("NEEDLE")));
  QCOMPARE(FView->FindState(), fsNotFound);
  QCOMPARE(FView->HitLine(), 150);
  QCOMPARE(Ends, 5);
  QVERIFY(!FView->FindNext(QString()));
  FView->ShowText(QStringLiteral("info with a needle"));
  QVERIFY(!FView->FindNext(QStringLiteral("needle")));
}

void TFileViewTest::searchPastTheTextShown_data() {
  QTest::addColumn<QString>("encoding");
  for (const char* Encoding : {"UTF-8", "UTF-16 LE", "Windows-1252"})
    QTest::newRow(Encoding) << QString::fromLatin1(Encoding);
}

// A hit in the part of a large file past the text shown is found: the text is read on to it, the
// line numbers go on counting, and a later one is found again from there. The text searched for has
// a letter beyond ASCII, so its bytes are the file's own encoding of it.
void TFileViewTest::searchPastTheTextShown() {
  QFETCH(QString, encoding);
  const bool Utf16 = encoding == QLatin1String("UTF-16 LE");
  const int Width = Utf16 ? 2 : 1;
  QString Text = QStringLiteral("caf\u00e9 at the start\n");
  int Lines = 1;
  QList<int> Hits;
  while (Text.size() * Width < 20 * 1024 * 1024) {
    const bool Hit = Text.size() * Width > 17 * 1024 * 1024 && Hits.size() < 2 && Lines % 1000 == 0;
    if (Hit)
      Hits << Lines;
    Text += (Hit ? QStringLiteral("the CAF\u00c9 needle of line %1\n") : QStringLiteral("line %1\n")).arg(Lines);
    ++Lines;
  }
  QVERIFY(Hits.size() == 2);
  const QByteArray Mark = Utf16 ? QByteArray("\xFF\xFE") : QByteArray();
  FView->LoadFile(Write(QStringLiteral("big.txt"), Mark + Encoded(Text, encoding)));
  QCOMPARE(FView->EncodingName(), encoding);
  QVERIFY(FView->Truncated());
  QVERIFY(FView->Lines().size() < Hits.first());
  for (const int Expected : Hits) {
    QVERIFY(FindAndWait(FView.get(), QStringLiteral("Caf\u00e9 NEEDLE")));
    QCOMPARE(FView->HitLine(), Expected);
    QCOMPARE(FView->Lines().value(Expected), QStringLiteral("the CAF\u00c9 needle of line %1").arg(Expected));
    QCOMPARE(FView->TopLine(), Expected - 3);
  }
  QVERIFY(FView->Truncated());
  QVERIFY2(!FView->StatusText().contains(QStringLiteral("only the first 16.0 MB shown")),
           qPrintable(FView->StatusText()));
  QVERIFY(!FindAndWait(FView.get(), QStringLiteral("Caf\u00e9 NEEDLE")));
  QCOMPARE(FView->HitLine(), Hits.last());
  FView->ScrollTo(0);
  QCOMPARE(FView->Lines().first(), QStringLiteral("caf\u00e9 at the start"));
}

void TFileViewTest::searchInHex_data() {
  QTest::addColumn<qint64>("size"); // 0: the bytes are the file, else a sparse file that holds them at hitOffset
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("needle");
  QTest::addColumn<qint64>("hitOffset");
  QTest::addColumn<qint64>("hitLength");
  QTest::newRow("text in the first row") << qint64(0) << QByteArray("\x01\x02hello\0world\0", 14) << "WORLD"
                                         << qint64(8) << qint64(5);
  QTest::newRow("UTF-16 text") << qint64(0) << QByteArray("\xFF\xFEo\0k\0\0\0", 8) << "OK" << qint64(2) << qint64(4);
  constexpr qint64 Size = qint64(256) << 20;
  QTest::newRow("the end of a 256 MiB file") << Size << QByteArray("NeedLE") << "needle" << Size - 100 << qint64(6);
}

// Hex mode finds the text in the bytes of the whole file, scrolls the hit into view and marks it.
void TFileViewTest::searchInHex() {
  QFETCH(qint64, size);
  QFETCH(QByteArray, bytes);
  QFETCH(QString, needle);
  QFETCH(qint64, hitOffset);
  QFETCH(qint64, hitLength);
  const QString Path = FDir.path() + QStringLiteral("/h.bin");
  if (size > 0)
    WriteSparseWith(Path, size, hitOffset, bytes);
  else
    WriteTestFile(Path, bytes);
  FView->LoadFile(Path);
  if (FView->Mode() == vmText)
    FView->ToggleHex();
  QCOMPARE(int(FView->Mode()), int(vmHex));
  QVERIFY(FindAndWait(FView.get(), needle));
  QCOMPARE(FView->HitOffset(), hitOffset);
  QCOMPARE(FView->HitLength(), hitLength);
  QCOMPARE(FView->TopLine(), qBound<qint64>(0, hitOffset / 16 - 3, FView->RowCount() - FView->VisibleRows()));
  const QImage Shot = FView->grab().toImage();
  bool Marked = false;
  for (int Y = 0; Y < Shot.height() && !Marked; ++Y)
    for (int X = 0; X < Shot.width() && !Marked; ++X)
      Marked = Shot.pixel(X, Y) == (Palette[tcSelInactive] | 0xFF000000u);
  QVERIFY(Marked);
  QVERIFY(!FindAndWait(FView.get(), needle));
  QCOMPARE(FView->HitOffset(), hitOffset);
}

// A cancelled search ends at once, says nothing and keeps the last hit; the next one starts anew.
void TFileViewTest::searchCancelled() {
  // So large that its search is far from its end when the cancel comes.
  const QString Path = FDir.path() + QStringLiteral("/huge.bin");
  WriteSparseWith(Path, qint64(64) << 30, 100, QByteArray("needle"));
  FView->LoadFile(Path);
  int Ends = 0;
  FView->OnFindEnd = [&Ends](TFileView*) { ++Ends; };
  QVERIFY(FindAndWait(FView.get(), QStringLiteral("needle")));
  QCOMPARE(FView->HitOffset(), 100);
  QVERIFY(FView->FindNext(QStringLiteral("needle")));
  QCOMPARE(FView->FindState(), fsSearching);
  FView->CancelFind();
  QCOMPARE(FView->FindState(), fsIdle);
  QCOMPARE(FView->HitOffset(), 100);
  QTest::qWait(0);
  QCOMPARE(Ends, 1);
  QVERIFY(FView->FindNext(QStringLiteral("needle")));
  FView->LoadFile(Path); // another file, or this one again, calls the search off too
  QCOMPARE(FView->FindState(), fsIdle);
  QCOMPARE(FView->HitOffset(), -1);
}

void TFileViewTest::searchOfAShortenedFile_data() {
  QTest::addColumn<bool>("binary");
  QTest::addColumn<qint64>("shortTo");
  QTest::newRow("hex") << true << qint64(1024 * 1024);
  QTest::newRow("text, shortened past the text shown") << false << qint64(17 * 1024 * 1024);
  QTest::newRow("text, shortened within the text shown") << false << qint64(8 * 1024 * 1024);
}

// The view took the file's size when it opened it; a search of the file shortened since then ends
// where it ends now, and the view still paints.
void TFileViewTest::searchOfAShortenedFile() {
  QFETCH(bool, binary);
  QFETCH(qint64, shortTo);
  const QString Path = FDir.path() + QStringLiteral("/short");
  constexpr qint64 Size = 20 * 1024 * 1024;
  if (binary) {
    WriteSparseWith(Path, Size, Size - 100, QByteArray("needle"));
  } else {
    QByteArray Text;
    while (Text.size() < Size)
      Text += "some line of text\n";
    WriteTestFile(Path, Text + "the needle\n");
  }
  FView->LoadFile(Path);
  QCOMPARE(int(FView->Mode()), binary ? int(vmHex) : int(vmText));
  QVERIFY(QFile::resize(Path, shortTo));
  QVERIFY(!FindAndWait(FView.get(), QStringLiteral("needle")));
  QCOMPARE(FView->FindState(), fsNotFound);
  QKeyEvent End(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
  QApplication::sendEvent(FView.get(), &End);
  FView->grab();
}

void TFileViewTest::pageDownThenUpReturns() {
  FView->LoadFile(Write(QStringLiteral("p.txt"), NumberedLines(500, {})));
  FView->ScrollTo(7);
  QTest::keyClick(FView.get(), Qt::Key_PageDown);
  // A page moves one row less than is visible, so the last row stays in sight as the first. With
  // 20 visible rows, 7 becomes 26, and PageUp takes the same 19 back.
  QCOMPARE(FView->TopLine(), 7 + FView->VisibleRows() - 1);
  QTest::keyClick(FView.get(), Qt::Key_PageUp);
  QCOMPARE(FView->TopLine(), 7);
}

void TFileViewTest::keysScroll_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<qint64>("top");
  QTest::addColumn<int>("left");
  // The left column starts at 16 because keysScroll() presses Right twice first, 8 columns each.
  // Left then gives 8 and Right 24; the vertical keys must leave 16 alone.
  QTest::newRow("Down") << int(Qt::Key_Down) << qint64(11) << 16;
  QTest::newRow("Up") << int(Qt::Key_Up) << qint64(9) << 16;
  QTest::newRow("Home") << int(Qt::Key_Home) << qint64(0) << 16;
  // -1 stands for a top row that depends on the view's height; keysScroll() works it out as 100
  // minus the visible rows.
  QTest::newRow("End stops at the last page") << int(Qt::Key_End) << qint64(-1) << 16;
  QTest::newRow("Left") << int(Qt::Key_Left) << qint64(10) << 8;
  QTest::newRow("Right") << int(Qt::Key_Right) << qint64(10) << 24;
}

void TFileViewTest::keysScroll() {
  QFETCH(int, key);
  QFETCH(qint64, top);
  QFETCH(int, left);
  FView->LoadFile(Write(QStringLiteral("k.txt"), NumberedLines(100, {})));
  FView->ScrollTo(10);
  QTest::keyClick(FView.get(), Qt::Key_Right);
  QTest::keyClick(FView.get(), Qt::Key_Right);
  QTest::keyClick(FView.get(), Qt::Key(key));
  QCOMPARE(FView->TopLine(), top < 0 ? 100 - FView->VisibleRows() : top);
  QCOMPARE(FView->LeftColumn(), left);
  // At most 24 columns are left, which is three steps, so at least one of the four presses meets
  // the edge and must stay at 0.
  QTest::keyClick(FView.get(), Qt::Key_Left);
  QTest::keyClick(FView.get(), Qt::Key_Left);
  QTest::keyClick(FView.get(), Qt::Key_Left);
  QTest::keyClick(FView.get(), Qt::Key_Left);
  QCOMPARE(FView->LeftColumn(), 0);
}

void TFileViewTest::limitNote() {
  // 99 characters and the newline make 100 bytes a line, which keeps the line count below easy to
  // work out.
  const QByteArray Line(99, 'x');
  QByteArray Log;
  while (Log.size() < 20 * 1024 * 1024)
    Log += Line + '\n';
  FView->LoadFile(Write(QStringLiteral("big.log"), Log));
  QVERIFY(FView->Truncated());
  // 16 MB are 16777216 bytes: 167772 whole lines and 16 bytes of the next one. The cut line is
  // shown as well, hence the + 1.
  QCOMPARE(FView->Lines().size(), 16 * 1024 * 1024 / 100 + 1);
  QVERIFY2(FView->StatusText().endsWith(QStringLiteral("only the first 16.0 MB shown")), qPrintable(FView->StatusText()));
  // The same view loads a small file next, so the flag and the note of the big one must be cleared
  // by loading.
  FView->LoadFile(Write(QStringLiteral("small.log"), Line));
  QVERIFY(!FView->Truncated());
  QVERIFY(!FView->StatusText().contains(QStringLiteral("only the first")));
}

// Opening, painting and going to the end of a 1 GiB file read a few rows, never the file.
void TFileViewTest::hugeFileInHexReadsOnlyShownRows() {
  constexpr qint64 Size = qint64(1) << 30;
  const QString Path = FDir.path() + QStringLiteral("/huge.bin");
  WriteSparseTestFile(Path, Size, {{Size - 5, 5}});
  FView->grab(); // the first paint's own reads (fonts) are not the file's
  // Taken after the first paint and before the load, so the difference holds the load, two paints
  // and the jump to the end.
  const qint64 Before = BytesReadSoFar();
  QVERIFY(Before >= 0);
  FView->LoadFile(Path);
  QCOMPARE(int(FView->Mode()), int(vmHex));
  QCOMPARE(FView->RowCount(), Size / 16);
  FView->grab();
  QTest::keyClick(FView.get(), Qt::Key_End);
  QCOMPARE(FView->TopLine(), Size / 16 - FView->VisibleRows());
  FView->grab();
  // 64 KB is 1/16384 of the file, but leaves room for the counter's own reads of /proc.
  QVERIFY2(BytesReadSoFar() - Before < 64 * 1024, qPrintable(QString::number(BytesReadSoFar() - Before)));
}

// Hex and back keeps the file; the diff of a file git cannot tell beeps and changes nothing.
void TFileViewTest::toggles() {
  FView->LoadFile(Write(QStringLiteral("t.txt"), NumberedLines(50, {})));
  FView->ScrollTo(5);
  FView->ToggleHex();
  QCOMPARE(int(FView->Mode()), int(vmHex));
  QCOMPARE(FView->TopLine(), 0);
  QCOMPARE(FView->RowCount(), (NumberedLines(50, {}).size() + 15) / 16);
  FView->ToggleHex();
  QCOMPARE(int(FView->Mode()), int(vmText));
  // The diff is asked of git in the background; the status tells until the answer (none) comes.
  FView->ToggleDiff();
  QVERIFY(FView->DiffReading());
  QVERIFY(FView->StatusText().endsWith(QStringLiteral("reading the git diff\u2026")));
  QTRY_VERIFY(!FView->DiffReading());
  QCOMPARE(int(FView->Mode()), int(vmText));
  QVERIFY(!FView->StatusText().contains(QStringLiteral("reading")));
  // The toggle again while the diff is on its way calls it off; so does another file.
  FView->ToggleDiff();
  FView->ToggleDiff();
  QVERIFY(!FView->DiffReading());
  FView->ToggleDiff();
  FView->LoadFile(FView->FileName());
  QVERIFY(!FView->DiffReading());
  // A binary file first shown in hex is decoded when it turns to text.
  FView->LoadFile(Write(QStringLiteral("b.bin"), QByteArray("one\0two\nthree", 13)));
  QVERIFY(FView->Lines().isEmpty());
  FView->ToggleHex();
  QCOMPARE(FView->Lines().size(), 2);
  FView->ShowText(QStringLiteral("info\ntext"));
  FView->ToggleHex();
  QCOMPARE(int(FView->Mode()), int(vmInfo));
  QCOMPARE(FView->StatusText(), QString());
}

void TFileViewTest::lineCounts_data() {
  QTest::addColumn<QString>("language");
  QTest::addColumn<int>("lines");
  QTest::addColumn<QString>("count");
  QTest::newRow("en one") << "en" << 1 << "1 line";
  QTest::newRow("en many") << "en" << 1234 << "1,234 lines";
  QTest::newRow("nl one") << "nl" << 1 << "1 regel";
  QTest::newRow("nl many") << "nl" << 1234 << "1.234 regels";
}

// The line count reads as the language says it, one or many, its digits grouped the language's way.
void TFileViewTest::lineCounts() {
  QFETCH(QString, language);
  QFETCH(int, lines);
  QFETCH(QString, count);
  SetLanguage(language);
  FView->LoadFile(Write(QStringLiteral("c.txt"), NumberedLines(lines, {})));
  const QString Status = FView->StatusText();
  SetLanguage(QStringLiteral("en"));
  QVERIFY2(Status.endsWith(QStringLiteral(" \u00B7 ") + count), qPrintable(Status));
}

void TFileViewTest::pictureFormats_data() {
  QTest::addColumn<QByteArray>("format");
  QTest::newRow("WebP") << QByteArray("webp");
  QTest::newRow("TIFF") << QByteArray("tiff");
}

// Pictures of the formats the system's image plugins read show as pictures.
void TFileViewTest::pictureFormats() {
  QFETCH(QByteArray, format);
  QImage Picture(48, 32, QImage::Format_RGB32);
  Picture.fill(Qt::darkCyan);
  const QString Path = FDir.path() + QStringLiteral("/picture.") + QString::fromLatin1(format);
  QImageWriter Writer(Path, format);
  QVERIFY2(Writer.write(Picture), qPrintable(Writer.errorString()));
  FView->LoadFile(Path);
  QCOMPARE(int(FView->Mode()), int(vmImage));
  QCOMPARE(FView->Picture().size(), QSize(48, 32));
  for (const QByteArray& Reads : QImageReader::supportedImageFormats())
    QVERIFY2(IsImageFile(QStringLiteral("/a/b.") + QString::fromLatin1(Reads)), Reads.constData());
  QVERIFY2(FView->StatusText().endsWith(QStringLiteral("48 \u00D7 32")), qPrintable(FView->StatusText()));
  QFile::remove(Path);
}

QTEST_MAIN(TFileViewTest)
#include "tst_file_view.moc"
