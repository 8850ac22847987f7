// The diff view's drawing of long lines: only what shows is laid out, and it shows as the whole line
// would.
#include "uDiffView.h"
#include "uThemeStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPicture>
#include <QTest>

namespace {

constexpr int TextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextForceLeftToRight;

QString Repeated(const QString& Piece, qsizetype Length) {
  QString Text;
  while (Text.size() < Length)
    Text += Piece;
  return Text;
}

// Text drawn black on white into Size, as the view draws a line into its room.
QImage Drawn(const QString& Text, const QFont& Font, QSize Size) {
  QImage Image(Size, QImage::Format_ARGB32_Premultiplied);
  Image.fill(Qt::white);
  QPainter P(&Image);
  P.setFont(Font);
  P.setPen(Qt::black);
  P.drawText(QRectF(QPointF(0, 0), Size), TextFlags, Text);
  return Image;
}

// What painting View records: the text of every drawn piece is part of it.
QPicture Recorded(TDiffView& View) {
  QPicture Picture;
  View.render(&Picture);
  return Picture;
}

} // namespace

class TDiffViewTest : public QObject {
  Q_OBJECT

private slots:
  void paintingCostsWhatShows();
  void visiblePartDrawsAsTheWholeLine_data();
  void visiblePartDrawsAsTheWholeLine();
};

// Lines of 20,000 and of 2,000,000 characters, changed beside each other, paint the same: what is
// handed to the text layout does not grow with the line.
void TDiffViewTest::paintingCostsWhatShows() {
  TDiffView View(nullptr);
  View.resize(1200, 400);
  const QString Left = Repeated(QStringLiteral("left\tside "), 2000000);
  const QString Right = Repeated(QStringLiteral("right side "), 2000000);
  const QList<TCompareRow> Rows{{rkChanged, 0, 0}};
  View.SetLines(TTextLines(Left.left(20000)), TTextLines(Right.left(20000)), Rows);
  const QPicture Short = Recorded(View);
  View.SetLines(TTextLines(Left), TTextLines(Right), Rows);
  const QPicture Long = Recorded(View);
  QVERIFY(Short.size() > 0);
  QCOMPARE(Long.size(), Short.size());
  QVERIFY2(Long.size() < 20000, qPrintable(QString::number(Long.size())));
  if (const QString Dir = qEnvironmentVariable("PARLANE_SHOT_DIR"); !Dir.isEmpty())
    QVERIFY(View.grab().save(Dir + QStringLiteral("/diff-view-long-line.png")));
}

void TDiffViewTest::visiblePartDrawsAsTheWholeLine_data() {
  QTest::addColumn<QString>("Line");
  QTest::addColumn<bool>("Cut"); // the part is a short start of the line
  const qsizetype Long = 20000;
  const QString Hebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD");
  QString Run; // right-to-left words with numbers, far past the room
  for (int I = 0; I < 600; ++I)
    Run += Hebrew + u' ' + QString::number(I) + u' ';
  QTest::newRow("plain text") << Repeated(QStringLiteral("abcdefghij "), Long) << true;
  QTest::newRow("tabs") << Repeated(QStringLiteral("\tx\ty "), Long) << true;
  QTest::newRow("wide letters") << Repeated(QStringLiteral("\u6F22\u5B57 ab"), Long) << true;
  QTest::newRow("combining marks") << Repeated(QStringLiteral("e\u0301a\u0308\u0323 "), Long) << true;
  QTest::newRow("emoji sequences") << Repeated(QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F1F3\U0001F1F1"), Long) << true;
  QTest::newRow("right-to-left words among left-to-right ones")
      << Repeated(QStringLiteral("word ") + Hebrew + QStringLiteral(" 12 "), Long) << true;
  QTest::newRow("Arabic digits") << Repeated(QStringLiteral("abc \u0661\u0662\u0663 "), Long) << true;
  QTest::newRow("right-to-left run across the edge")
      << QStringLiteral("abc ") + Run + QStringLiteral("end ") + Repeated(QStringLiteral("x"), Long) << false;
  QTest::newRow("right-to-left override") << QStringLiteral("\u202E") + Repeated(QStringLiteral("abc 12 "), Long) << false;
}

// Within its room the part draws exactly as the whole line, where an early cut would show other
// text: a right-to-left run shows its end at the left.
void TDiffViewTest::visiblePartDrawsAsTheWholeLine() {
  QFETCH(QString, Line);
  QFETCH(bool, Cut);
  QFont Font;
  SetFixedFont(Font);
  const QSize Room(500, 20);
  const QString Part = VisiblePart(Line, Font, Room.width());
  QString Whole = Line;
  Whole.replace(u'\t', QStringLiteral("    "));
  QCOMPARE(Part.size() < 1000, Cut);
  QVERIFY(Whole.startsWith(Part));
  QCOMPARE(Drawn(Part, Font, Room), Drawn(Whole, Font, Room));
}

QTEST_MAIN(TDiffViewTest)
#include "tst_diff_view.moc"
