// The viewer control on real files: modes, searching, scrolling, the size-limit note, and a huge
// file in hex mode that is read only as far as it is shown.
#include "uFileView.h"
#include "uLang.h"
#include "uTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Bytes this process has read through read calls so far (the kernel's own count).
qint64 BytesReadSoFar() {
  const QByteArray Io = ReadTestFile(QStringLiteral("/proc/self/io"));
  for (const QByteArray& Line : Io.split('\n'))
    if (Line.startsWith("rchar:"))
      return Line.mid(6).trimmed().toLongLong();
  return -1;
}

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
  QTemporaryDir FDir;
  std::unique_ptr<TFileView> FView;
  int FChanges = 0;
};

void TFileViewTest::init() {
  FView = std::make_unique<TFileView>();
  FView->resize(700, 404);
  FChanges = 0;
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
  QTest::newRow("empty text") << "empty.txt" << QByteArray() << int(vmText) << "Text  \u00B7  UTF-8  \u00B7  0 lines";
  QTest::newRow("binary") << "a.bin" << QByteArray("\x01\0\x02", 3) << int(vmHex) << "3 B  \u00B7  Hex";
  QTest::newRow("picture") << "p.png" << Png << int(vmImage) << "Picture  \u00B7  40 \u00D7 30";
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
  for (const int Expected : {2, 50, 51, 150}) {
    QVERIFY(FView->FindNext(QStringLiteral("needle")));
    QCOMPARE(FView->HitLine(), Expected);
    QCOMPARE(FView->TopLine(), qMax(0, Expected - 3));
  }
  QVERIFY(!FView->FindNext(QStringLiteral("NEEDLE")));
  QCOMPARE(FView->HitLine(), 150);
  QVERIFY(!FView->FindNext(QString()));
  FView->ToggleHex();
  QVERIFY(!FView->FindNext(QStringLiteral("plain")));
}

void TFileViewTest::pageDownThenUpReturns() {
  FView->LoadFile(Write(QStringLiteral("p.txt"), NumberedLines(500, {})));
  FView->ScrollTo(7);
  QTest::keyClick(FView.get(), Qt::Key_PageDown);
  QCOMPARE(FView->TopLine(), 7 + FView->VisibleRows() - 1);
  QTest::keyClick(FView.get(), Qt::Key_PageUp);
  QCOMPARE(FView->TopLine(), 7);
}

void TFileViewTest::keysScroll_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<qint64>("top");
  QTest::addColumn<int>("left");
  QTest::newRow("Down") << int(Qt::Key_Down) << qint64(11) << 16;
  QTest::newRow("Up") << int(Qt::Key_Up) << qint64(9) << 16;
  QTest::newRow("Home") << int(Qt::Key_Home) << qint64(0) << 16;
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
  QTest::keyClick(FView.get(), Qt::Key_Left);
  QTest::keyClick(FView.get(), Qt::Key_Left);
  QTest::keyClick(FView.get(), Qt::Key_Left);
  QTest::keyClick(FView.get(), Qt::Key_Left);
  QCOMPARE(FView->LeftColumn(), 0);
}

void TFileViewTest::limitNote() {
  const QByteArray Line(99, 'x');
  QByteArray Log;
  while (Log.size() < 20 * 1024 * 1024)
    Log += Line + '\n';
  FView->LoadFile(Write(QStringLiteral("big.log"), Log));
  QVERIFY(FView->Truncated());
  QCOMPARE(FView->Lines().size(), 16 * 1024 * 1024 / 100 + 1);
  QVERIFY2(FView->StatusText().endsWith(QStringLiteral("only the first 16.0 MB shown")), qPrintable(FView->StatusText()));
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
  const qint64 Before = BytesReadSoFar();
  QVERIFY(Before >= 0);
  FView->LoadFile(Path);
  QCOMPARE(int(FView->Mode()), int(vmHex));
  QCOMPARE(FView->RowCount(), Size / 16);
  FView->grab();
  QTest::keyClick(FView.get(), Qt::Key_End);
  QCOMPARE(FView->TopLine(), Size / 16 - FView->VisibleRows());
  FView->grab();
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

QTEST_MAIN(TFileViewTest)
#include "tst_file_view.moc"
