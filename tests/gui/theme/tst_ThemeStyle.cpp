// The application style follows the theme, the two fonts resolve, text is measured.

#include "uTheme.h"
#include "uThemeStyle.h"

#include <QApplication>
#include <QFontInfo>
#include <QStyle>
#include <QTest>

class TThemeStyleTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void styleTransitions();
  void fonts_data();
  void fonts();
};

void TThemeStyleTest::styleTransitions() {
  QCOMPARE(CurrentStyleState(), stNone);
  const QString PlatformStyle = QApplication::style()->name();
  struct TStep {
    bool Dark;
    TStyleState State;
    int Changes;
  };
  // From the start: light keeps the platform style, dark is installed once however often it is asked
  // for, and only leaving it installs the platform style again.
  const TStep Steps[] = {
      {false, stDefault, 0}, {false, stDefault, 0}, {true, stDark, 1}, {true, stDark, 1},
      {false, stDefault, 2}, {false, stDefault, 2}, {true, stDark, 3},
  };
  const int Before = StyleChangeCount();
  for (const TStep& Step : Steps) {
    ApplyStyle(Step.Dark);
    QCOMPARE(CurrentStyleState(), Step.State);
    QCOMPARE(StyleChangeCount() - Before, Step.Changes);
    const QPalette Colors = QApplication::palette();
    if (Step.Dark) {
      QCOMPARE(QApplication::style()->name(), QStringLiteral("fusion"));
      QCOMPARE(Colors.color(QPalette::Window).rgba(), Palette[tcAppBg]);
      QCOMPARE(Colors.color(QPalette::Text).rgba(), Palette[tcTextMain]);
      QCOMPARE(Colors.color(QPalette::Highlight).rgba(), Palette[tcSelActive]);
      QCOMPARE(Colors.color(QPalette::Disabled, QPalette::Text).rgba(), Palette[tcTextDim]);
    } else {
      QCOMPARE(QApplication::style()->name(), PlatformStyle);
      if (Step.Changes > 0)
        QCOMPARE(Colors.color(QPalette::Window), QApplication::style()->standardPalette().color(QPalette::Window));
    }
  }

  // Dark again after custom colours: same style, palette brought up to date.
  const TThemeColors Saved = Palette;
  TThemeColors Custom = Saved;
  Custom[tcAppBg] = 0xFF203040;
  ApplyPalette(true, Custom);
  ApplyStyle(true);
  QCOMPARE(StyleChangeCount() - Before, 3);
  QCOMPARE(QApplication::palette().color(QPalette::Window).rgba(), QRgb(0xFF203040));
  ApplyPalette(true, Saved);
}

void TThemeStyleTest::fonts_data() {
  QTest::addColumn<bool>("Fixed");
  QTest::addColumn<QString>("Family");
  QTest::addColumn<int>("PixelSize");
  QTest::newRow("ui") << false << "DejaVu Sans" << 13;
  QTest::newRow("fixed") << true << "DejaVu Sans Mono" << 14;
}

void TThemeStyleTest::fonts() {
  QFETCH(bool, Fixed);
  QFETCH(QString, Family);
  QFETCH(int, PixelSize);
  QFont Font(QStringLiteral("Serif"), 30);
  Font.setBold(true);
  if (Fixed)
    SetFixedFont(Font);
  else
    SetUIFont(Font);
  const QFontInfo Info(Font);
  QCOMPARE(Info.family(), Family);
  QCOMPARE(Info.pixelSize(), PixelSize);
  QCOMPARE(Info.fixedPitch(), Fixed);
  QVERIFY(Font.bold()); // the setters leave the weight to the caller

  const QSizeF One = MeasureText(Font, QStringLiteral("Wg"));
  QVERIFY(One.width() > 0);
  QCOMPARE(One.height(), TextHeight(Font));
  QVERIFY(TextHeight(Font) >= PixelSize);
  QVERIFY(TextWidth(Font, QStringLiteral("Wide text")) > TextWidth(Font, QStringLiteral("Wide")));
  QCOMPARE(MeasureText(Font, QStringLiteral("Two\nlines")).height(), TextHeight(Font));
}

QTEST_MAIN(TThemeStyleTest)
#include "tst_ThemeStyle.moc"
