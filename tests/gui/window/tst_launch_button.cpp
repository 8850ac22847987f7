// The launch button: its preferred width, where dot and texts go, and clicks.
// labels: launchers
#include "uLaunchButton.h"
#include "uThemeStyle.h"

#include <QTest>

#include <cmath>

// Checks a launch button through its public state: test rows or literals go in through the
// setters, and sizes, layout rectangles and click counts come out. Expected geometry is recomputed
// from text widths measured at run time, so the tests hold whatever width the font gives a text.
// Each test builds its own button, and only the click test shows it on screen.
class TLaunchButtonTest : public QObject {
  Q_OBJECT

  static qreal Width(const QString& Text) {
    QFont Font;
    SetUIFont(Font);
    return TextWidth(Font, Text);
  }

private slots:
  void defaults() {
    TLaunchButton B;
    QCOMPARE(B.size(), QSize(100, 28));
    QCOMPARE(B.AccentColor(), QRgb(0));
    QVERIFY(!B.DotVisible());
    QCOMPARE(B.focusPolicy(), Qt::NoFocus);
    QCOMPARE(B.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(B.LabelFont().pixelSize(), 13);
    QVERIFY(B.text().isEmpty());
  }

  void preferredWidth_data() {
    QTest::addColumn<QString>("Caption");
    QTest::addColumn<QString>("Sub");
    QTest::addColumn<bool>("Dot");
    QTest::addColumn<bool>("Compact");
    QTest::addColumn<qreal>("Expected");
    // The parts add up inside the ceil: 20 around the caption, 13 more for the dot, 6 plus the
    // text width for the hotkey, so everything together gives 20 + 13 + 6 = 39.
    const qreal Shell = Width("Shell"), Hotkey = Width("Ctrl+1");
    QTest::newRow("caption only") << "Shell"
                                  << "" << false << false << std::ceil(Shell + 20) + 2;
    QTest::newRow("with the dot") << "Shell"
                                  << "" << true << false << std::ceil(Shell + 33) + 2;
    QTest::newRow("with the hotkey") << "Shell"
                                     << "Ctrl+1" << false << false << std::ceil(Shell + 26 + Hotkey) + 2;
    QTest::newRow("everything") << "Shell"
                                << "Ctrl+1" << true << false << std::ceil(Shell + 39 + Hotkey) + 2;
    QTest::newRow("compact hides the hotkey") << "Shell"
                                              << "Ctrl+1" << true << true << std::ceil(Shell + 33) + 2;
    QTest::newRow("empty caption") << ""
                                   << "" << false << false << qreal(22);
  }
  void preferredWidth() {
    QFETCH(QString, Caption);
    QFETCH(QString, Sub);
    QFETCH(bool, Dot);
    QFETCH(bool, Compact);
    QFETCH(qreal, Expected);
    TLaunchButton B;
    B.SetCaption(Caption);
    B.SetSubCaption(Sub);
    B.SetAccentColor(Dot ? 0xFF4F8CFF : 0);
    B.SetCompact(Compact);
    QCOMPARE(B.PreferredWidth(), Expected);
    // Expected is a rounded-up value plus a whole number, so the cast to int drops nothing.
    QCOMPARE(B.sizeHint().width(), int(Expected));
  }

  void layout_data() {
    QTest::addColumn<int>("ButtonWidth");
    QTest::addColumn<bool>("Compact");
    QTest::newRow("roomy") << 240 << false;
    QTest::newRow("roomy, compact") << 240 << true;
    QTest::newRow("narrow") << 60 << false;
    QTest::newRow("tiny") << 20 << false;
  }
  void layout() {
    QFETCH(int, ButtonWidth);
    QFETCH(bool, Compact);
    TLaunchButton B;
    B.SetCaption(QStringLiteral("Assistant"));
    B.SetSubCaption(QStringLiteral("Ctrl+3"));
    B.SetAccentColor(0xFFFF8800);
    B.SetCompact(Compact);
    B.resize(ButtonWidth, 30);

    const qreal A = std::ceil(Width("Assistant")) + 1;
    const qreal Sub = Compact ? 0 : std::ceil(Width("Ctrl+3")) + 1;
    const qreal S = Sub > 0 ? Sub + 6 : 0;
    // The caption gets what 12 of margin, 13 for the dot and S leave over, capped at its own width
    // and never below 10. At width 20 the remainder is negative, so 10 wins.
    const qreal G = std::max<qreal>(std::min(A, ButtonWidth - 12 - 13 - S), 10);
    // In the tiny case the group is wider than the button, so X is negative and the dot starts
    // left of the edge.
    const qreal X = qRound((ButtonWidth - (13 + G + S)) / 2);
    QCOMPARE(B.SubCaptionVisible(), !Compact);
    const TLaunchButton::TLayout Parts = B.Layout();
    QCOMPARE(Parts.Dot, QRectF(X, 12, 7, 7)); // (30 - 7) / 2 rounds to 12
    QCOMPARE(Parts.Caption, QRectF(X + 13, 0, G, 30));
    // When compact, S is 0 but this rectangle still sits 6 past the caption, with zero width.
    QCOMPARE(Parts.SubCaption, QRectF(X + 13 + G + 6, 0, Sub, 30));
    QVERIFY(!B.grab().isNull());
  }

  void clickRaisesOnClick() {
    TLaunchButton B;
    B.SetCaption(QStringLiteral("Shell"));
    QList<TLaunchButton*> Clicks;
    B.OnClick = [&](TLaunchButton* Sender) { Clicks << Sender; };
    B.show();
    QVERIFY(QTest::qWaitForWindowExposed(&B));
    QTest::mouseClick(&B, Qt::LeftButton, {}, QPoint(50, 14));
    QCOMPARE(Clicks, QList<TLaunchButton*>({&B}));
    // A press that is released outside the button is no click.
    QTest::mousePress(&B, Qt::LeftButton, {}, QPoint(50, 14));
    // Proves the press registered, so the unchanged count below comes from releasing at x 150,
    // beyond the default width of 100.
    QVERIFY(B.isDown());
    QTest::mouseRelease(&B, Qt::LeftButton, {}, QPoint(150, 14));
    QCOMPARE(Clicks.size(), 1);
  }
};

QTEST_MAIN(TLaunchButtonTest)
#include "tst_launch_button.moc"
