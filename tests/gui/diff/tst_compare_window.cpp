// The file compare window opened with Ctrl+F2 from the running main window, walked with its keys; and
// as it paints its changes, in both themes and both languages. With PARLANE_SHOT_DIR set the shots are
// kept there as PNG files to look at.
// labels: window commands theme
#include "../commands/tst_dialogs_answer.h"
#include "uCompareForm.h"
#include "uDiffView.h"
#include "uLang.h"
#include "uLookSupport.h"
#include "uWindowFixture.h"

#include <QLabel>
#include <QSet>

namespace {

// Lines "line 1" ... "line N"; Changed lines (1-based) read "other" instead.
QByteArray Numbered(int N, const QList<int>& Changed = {}, const char* End = "\n") {
  QByteArray Text;
  for (int I = 1; I <= N; ++I)
    Text += (Changed.contains(I) ? QByteArray("other ") : QByteArray("line ")) + QByteArray::number(I) + End;
  return Text;
}

// Acts on the compare window once it is shown, from inside its modal loop.
using TCompareAnswer = TModalAnswer<TCompareForm>;

bool WaitCompared(const TCompareForm* Form) {
  return QTest::qWaitFor([Form] { return Form->StatusLabel()->text() != Translate(QStringLiteral("Compare.Working")); },
                         10000);
}

// The colours painted inside Rect of Image.
QSet<QRgb> ColoursIn(const QImage& Image, const QRect& Rect) {
  QSet<QRgb> Colours;
  for (int Y = Rect.top(); Y <= Rect.bottom(); ++Y)
    for (int X = Rect.left(); X <= Rect.right(); ++X)
      Colours.insert(Image.pixel(X, Y));
  return Colours;
}

} // namespace

class TCompareWindowTest : public QObject {
  Q_OBJECT

private slots:
  void walksTheChangesOfTwoMarkedFiles_data();
  void walksTheChangesOfTwoMarkedFiles();
  void comparesTheCursorFilesOfBothPanels_data();
  void comparesTheCursorFilesOfBothPanels();
  void needsTwoFiles();
  void shortensPathsFromTheLeft_data();
  void shortensPathsFromTheLeft();
  void paintsWhatChanged_data();
  void paintsWhatChanged();
};

void TCompareWindowTest::walksTheChangesOfTwoMarkedFiles_data() {
  QTest::addColumn<QList<int>>("Keys"); // key codes with their modifiers
  const int Next = Qt::Key_F7, Previous = (Qt::ShiftModifier | Qt::Key_F7).toCombined();
  QTest::newRow("letters and space")
      << QList<int>{Qt::Key_N, Qt::Key_Space, Qt::Key_N, Qt::Key_P, Qt::Key_P, Qt::Key_P};
  QTest::newRow("F7 and Shift+F7") << QList<int>{Next, Next, Next, Previous, Previous, Previous};
}

// Two marked files (and a marked folder, which does not count) of the left panel; the changes stand
// at rows 1, 19 and 89 of 100 rows, more than the window shows.
void TCompareWindowTest::walksTheChangesOfTwoMarkedFiles() {
  QFETCH(QList<int>, Keys);
  TWindowFixture F;
  const QString Left = F.Dir(QStringLiteral("left"));
  F.Dir(QStringLiteral("left/sub"));
  WriteTestFile(Left + QStringLiteral("/a.txt"), Numbered(100));
  WriteTestFile(Left + QStringLiteral("/b.txt"), Numbered(100, {2, 20, 21, 90}));
  F.WriteSettings(Left, F.Dir(QStringLiteral("right")));
  QVERIFY(F.Start());
  for (const char* Name : {"sub", "a.txt", "b.txt"}) {
    QVERIFY(F.MoveTo(QString::fromLatin1(Name)));
    F.Press(Qt::Key_Insert);
  }
  QList<int> Selected, Tops;
  int LastTop = 0;
  QString Status, LeftPath, RightPath;
  TCompareAnswer Answer([&](TCompareForm* Form) {
    if (!WaitCompared(Form))
      return;
    TDiffView* View = Form->DiffView();
    const auto Note = [&] {
      Selected << View->CurrentChange();
      Tops << View->TopRow();
    };
    Note();
    LastTop = int(View->Rows().size()) - View->VisibleRows();
    Status = Form->StatusLabel()->text();
    LeftPath = Form->LeftLabel()->text();
    RightPath = Form->RightLabel()->text();
    for (const int Key : Keys) {
      const QKeyCombination Combination = QKeyCombination::fromCombined(Key);
      PressKey(Form, Combination.key(), Combination.keyboardModifiers());
      Note();
    }
    PressKey(Form, Qt::Key_Escape);
  });
  F.Press(Qt::Key_F2, Qt::ControlModifier);
  QVERIFY(Answer.Acted());
  QCOMPARE(Selected, (QList<int>{1, 19, 89, 89, 19, 1, 1}));
  // A change stands three rows below the top, as far as the rows go.
  QVERIFY(LastTop > 16 && LastTop < 86);
  QCOMPARE(Tops, (QList<int>{0, 16, LastTop, LastTop, 16, 0, 0}));
  QVERIFY2(Status.startsWith(QStringLiteral("3 differences")), qPrintable(Status));
  QVERIFY2(Status.endsWith(QStringLiteral("N, Space or F7: next · P or Shift+F7: previous · Esc: close")),
           qPrintable(Status));
  QVERIFY(LeftPath.endsWith(QStringLiteral("/left/a.txt")) && RightPath.endsWith(QStringLiteral("/left/b.txt")));
  // Offscreen, the activation does not come back by itself as a window manager would give it.
  F.Form->activateWindow();
  QVERIFY(QTest::qWaitFor([&F] { return F.Focus() == F.List(); }, 5000));
}

void TCompareWindowTest::comparesTheCursorFilesOfBothPanels_data() {
  QTest::addColumn<QByteArray>("LeftText");
  QTest::addColumn<QByteArray>("RightText");
  QTest::addColumn<QString>("Status");
  QTest::newRow("line ends differ only") << Numbered(5, {}, "\r\n") << Numbered(5) << "The files are identical";
  QTest::newRow("one change") << Numbered(5) << Numbered(5, {3}) << "1 difference";
  QTest::newRow("a file too big to compare") << QByteArray() << QByteArray("big") << "is larger than";
}

// Nothing marked: the file under the cursor of each panel; a failure to load stays in the status bar.
void TCompareWindowTest::comparesTheCursorFilesOfBothPanels() {
  QFETCH(QByteArray, LeftText);
  QFETCH(QByteArray, RightText);
  QFETCH(QString, Status);
  TWindowFixture F;
  const QString Left = F.Dir(QStringLiteral("left")), Right = F.Dir(QStringLiteral("right"));
  WriteTestFile(Left + QStringLiteral("/one.txt"), LeftText);
  if (RightText == "big")
    WriteSparseTestFile(Right + QStringLiteral("/two.txt"), CompareSizeLimit + 1, {});
  else
    WriteTestFile(Right + QStringLiteral("/two.txt"), RightText);
  F.WriteSettings(Left, Right);
  QVERIFY(F.Start());
  QVERIFY(F.MoveTo(QStringLiteral("one.txt")));
  F.Press(Qt::Key_Tab);
  QVERIFY(F.MoveTo(QStringLiteral("two.txt")));
  QString Shown;
  TCompareAnswer Answer([&](TCompareForm* Form) {
    if (WaitCompared(Form))
      Shown = Form->StatusLabel()->text();
    PressKey(Form, Qt::Key_Q);
  });
  F.Press(Qt::Key_F2, Qt::ControlModifier);
  QVERIFY(Answer.Acted());
  QVERIFY2(Shown.contains(Status), qPrintable(Shown));
}

void TCompareWindowTest::needsTwoFiles() {
  TWindowFixture F;
  const QString Left = F.Dir(QStringLiteral("left"));
  WriteTestFile(Left + QStringLiteral("/only.txt"), "text");
  F.WriteSettings(Left, F.Dir(QStringLiteral("right")));
  QVERIFY(F.Start());
  QVERIFY(F.MoveTo(QStringLiteral("only.txt")));
  F.Press(Qt::Key_Insert);
  QString Message;
  TDialogAnswer Answer([&](TDialogForm* D) {
    for (const QLabel* L : D->findChildren<QLabel*>())
      Message += L->text();
    PressKey(D, Qt::Key_Return);
  });
  F.Press(Qt::Key_F2, Qt::ControlModifier);
  QVERIFY(Answer.Acted());
  QVERIFY2(Message.contains(Translate(QStringLiteral("Cmd.CompareNeedsTwo"))), qPrintable(Message));
}

void TCompareWindowTest::shortensPathsFromTheLeft_data() {
  QTest::addColumn<int>("Room"); // in widths of "x"
  QTest::addColumn<QString>("Shown");
  QTest::newRow("fits") << 20 << "/home/a/b.txt";
  QTest::newRow("just fits") << 13 << "/home/a/b.txt";
  QTest::newRow("drops the start") << 8 << QStringLiteral("…a/b.txt");
  QTest::newRow("no room at all") << 0 << QStringLiteral("…");
}

void TCompareWindowTest::shortensPathsFromTheLeft() {
  QFETCH(int, Room);
  QFETCH(QString, Shown);
  QFont Mono(QStringLiteral("monospace"));
  Mono.setStyleHint(QFont::Monospace);
  const QFontMetricsF Metrics(Mono);
  // Widths are whole characters of a fixed-width font, the ellipsis counted as one.
  if (Metrics.horizontalAdvance(QStringLiteral("…")) != Metrics.horizontalAdvance(u'x'))
    QSKIP("the fixed-width font gives the ellipsis another width");
  QCOMPARE(ShortenFromLeft(QStringLiteral("/home/a/b.txt"), Mono, Room * Metrics.horizontalAdvance(u'x')), Shown);
}

void TCompareWindowTest::paintsWhatChanged_data() { AddLookRows(); }

// Rows: 0 equal, 1 a changed digit, 2 equal, 3 and 4 trailing blanks added (a tab, two spaces),
// 5 ... 9 equal, 10 a removed line. Within changed rows the characters that differ stand out, and
// trailing blanks of rows that are not equal are drawn; the current change block is framed in the
// accent colour, and F7 and Shift+F7 move the frame.
void TCompareWindowTest::paintsWhatChanged() {
  QFETCH(bool, Dark);
  QFETCH(QString, Language);
  ApplyLook(Dark, Language);
  // The key hint that ends the status bar.
  const QString Keys = Language == QLatin1String("nl")
                           ? QStringLiteral("N, spatie of F7: volgende · P of Shift+F7: vorige · Esc: sluiten")
                           : QStringLiteral("N, Space or F7: next · P or Shift+F7: previous · Esc: close");
  const QTemporaryDir Dir;
  const QString Left = Dir.path() + QStringLiteral("/old.txt"), Right = Dir.path() + QStringLiteral("/new.txt");
  const QByteArray Same = "same\nsame\nsame\nsame\nsame\n";
  WriteTestFile(Left, "same\nvalue = 10\nsame\nx = 1\nend\n" + Same + "removed\nsame\n");
  WriteTestFile(Right, "same\nvalue = 12\nsame\nx = 1\t\nend  \n" + Same + "same\n");
  TCompareForm Form(Left, Right, nullptr);
  Form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&Form));
  QVERIFY(WaitCompared(&Form));
  TDiffView* View = Form.DiffView();
  QVERIFY2(Form.StatusLabel()->text().endsWith(Keys), qPrintable(Form.StatusLabel()->text()));

  QFont Font;
  SetFixedFont(Font);
  const QFontMetricsF Metrics(Font);
  const qreal Cell = View->CharWidth();
  // Column Column of Row on one side: its whole cell within the line's height, and one point in it
  // below the baseline, where the letters and digits used here leave the background showing.
  const auto CellOf = [&](int Row, bool LeftSide, int Column) {
    const QRectF Room = View->TextRoom(Row, LeftSide);
    const qreal Top = Room.center().y() - Metrics.height() / 2;
    return QRectF(Room.left() + Column * Cell, Top, Cell, Metrics.height());
  };
  const auto Below = [&](int Row, bool LeftSide, int Column) {
    const QRectF C = CellOf(Row, LeftSide, Column);
    return QPoint(int(C.center().x()), int(C.top() + Metrics.ascent() + Metrics.descent() / 2));
  };
  const auto Inside = [](const QRectF& C) { return C.adjusted(1, 1, -1, -1).toAlignedRect().adjusted(1, 1, -1, -1); };
  const auto FrameAt = [&](const QImage& Shot, int Row) {
    return Shot.pixel(1, int(View->TextRoom(Row, true).center().y())) == SlotColor(tcAccent).rgba();
  };

  QImage Shot = View->grab().toImage();
  if (const QString ShotDir = qEnvironmentVariable("PARLANE_SHOT_DIR"); !ShotDir.isEmpty())
    QVERIFY(Form.grab().save(ShotDir + QStringLiteral("/compare-%1-%2.png").arg(Dark ? "dark" : "light", Language)));
  for (const bool LeftSide : {true, false}) {
    // Column 9 holds the digit that differs, column 2 a letter both lines share.
    const QRgb Changed = Shot.pixel(Below(1, LeftSide, 9)), Kept = Shot.pixel(Below(1, LeftSide, 2));
    const QRgb Row = Shot.pixel(int(View->TextRoom(1, LeftSide).right()) - 2, Below(1, LeftSide, 2).y());
    QCOMPARE(Kept, Row);
    QVERIFY(Changed != Row);
    // Red for what the left side lost, green for what the right side gained.
    QCOMPARE(qRed(Changed) > qGreen(Changed), LeftSide);
  }
  // The tab and the two spaces at the ends of rows 3 and 4 on the right show marks; the left lines
  // end before them, and there nothing is drawn.
  for (const auto& [Row, From, To] : {std::tuple{3, 5, 8}, std::tuple{4, 3, 4}})
    for (int Column = From; Column <= To; ++Column) {
      QVERIFY2(ColoursIn(Shot, Inside(CellOf(Row, false, Column))).size() > 1, qPrintable(QString::number(Row)));
      QCOMPARE(ColoursIn(Shot, Inside(CellOf(Row, true, Column))).size(), 1);
    }

  QCOMPARE(View->CurrentChange(), 1);
  QVERIFY(FrameAt(Shot, 1) && !FrameAt(Shot, 0) && !FrameAt(Shot, 2) && !FrameAt(Shot, 3));
  PressKey(&Form, Qt::Key_F7);
  QCOMPARE(View->CurrentChange(), 3);
  Shot = View->grab().toImage();
  QVERIFY(!FrameAt(Shot, 1) && FrameAt(Shot, 3) && FrameAt(Shot, 4) && !FrameAt(Shot, 5));
  PressKey(&Form, Qt::Key_F7);
  QCOMPARE(View->CurrentChange(), 10);
  PressKey(&Form, Qt::Key_F7, Qt::ShiftModifier);
  PressKey(&Form, Qt::Key_F7, Qt::ShiftModifier);
  QCOMPARE(View->CurrentChange(), 1);
  QVERIFY(FrameAt(View->grab().toImage(), 1));
}

QTEST_MAIN(TCompareWindowTest)
#include "tst_compare_window.moc"
