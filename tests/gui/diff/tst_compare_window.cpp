// The file compare window opened with Ctrl+F2 from the running main window, walked with its keys.
// labels: window commands
#include "../commands/tst_dialogs_answer.h"
#include "uCompareForm.h"
#include "uDiffView.h"
#include "uLang.h"
#include "uWindowFixture.h"

#include <QLabel>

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

} // namespace

class TCompareWindowTest : public QObject {
  Q_OBJECT

private slots:
  void walksTheChangesOfTwoMarkedFiles();
  void comparesTheCursorFilesOfBothPanels_data();
  void comparesTheCursorFilesOfBothPanels();
  void needsTwoFiles();
  void shortensPathsFromTheLeft_data();
  void shortensPathsFromTheLeft();
};

// Two marked files (and a marked folder, which does not count) of the left panel; the changes stand
// at rows 1, 19 and 89 of 100 rows, more than the window shows.
void TCompareWindowTest::walksTheChangesOfTwoMarkedFiles() {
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
    for (const Qt::Key Key : {Qt::Key_N, Qt::Key_Space, Qt::Key_N, Qt::Key_P, Qt::Key_P, Qt::Key_P}) {
      PressKey(Form, Key);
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

QTEST_MAIN(TCompareWindowTest)
#include "tst_compare_window.moc"
