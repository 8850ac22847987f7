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
    QCOMPARE(QApplication::style()->name(), Step.Dark ? QStringLiteral("fusion") : PlatformStyle);
    // Either style takes its colours from the theme, so lists and menus do too.
    const QPalette Colors = QApplication::palette();
    QCOMPARE(Colors.color(QPalette::Window).rgba(), Palette[tcAppBg]);
    QCOMPARE(Colors.color(QPalette::Text).rgba(), Palette[tcTextMain]);
    QCOMPARE(Colors.color(QPalette::Highlight).rgba(), Palette[tcSelActive]);
    QCOMPARE(Colors.color(QPalette::HighlightedText).rgba(), Palette[tcSelText]);
    QCOMPARE(Colors.color(QPalette::Disabled, QPalette::Text).rgba(), Palette[tcTextDim]);
  }

  // Again after custom colours, in either theme: same style, palette brought up to date.
  const TThemeColors Saved = Palette;
  for (const bool Dark : {true, false}) {
    TThemeColors Custom = DefaultPalette(Dark);
    Custom[tcAppBg] = Dark ? 0xFF203040 : 0xFFF0E0D0;
    ApplyPalette(Dark, Custom);
    ApplyStyle(Dark);
    QCOMPARE(QApplication::palette().color(QPalette::Window).rgba(), Custom[tcAppBg]);
  }
  QCOMPARE(StyleChangeCount() - Before, 4);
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
