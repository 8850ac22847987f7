// The application style follows the theme and frames the controls of every dialog visibly, the two
// fonts resolve, text is measured.

#include "uDialogForm.h"
#include "uLookSupport.h"
#include "uTheme.h"
#include "uThemeStyle.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QFontInfo>
#include <QProxyStyle>
#include <QStyle>
#include <QTest>

namespace {

// The name of the installed style, or of the one a proxy draws with.
QString LookName() {
  const QStyle* Style = QApplication::style();
  if (const auto* Proxy = qobject_cast<const QProxyStyle*>(Style))
    Style = Proxy->baseStyle();
  return Style->name();
}

} // namespace

class TThemeStyleTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void styleTransitions();
  void controlsStandOut_data();
  void controlsStandOut();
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
    QCOMPARE(LookName(), Step.Dark ? QStringLiteral("fusion") : PlatformStyle);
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

void TThemeStyleTest::controlsStandOut_data() { AddLookRows(); }

// The borders of a dialog's edits (with and without the focus), check boxes (checked or not) and
// lists stand out from the window by at least the contrast controls need.
void TThemeStyleTest::controlsStandOut() {
  QFETCH(bool, Dark);
  QFETCH(QString, Language);
  ApplyLook(Dark, Language);
  TDialogForm Form(QStringLiteral("Borders"), nullptr);
  QLineEdit* Focused = Form.AddEdit(QStringLiteral("focused"));
  const QLineEdit* Plain = Form.AddEdit(QStringLiteral("plain"));
  const QCheckBox* Checked = Form.AddCheckBox(QStringLiteral("checked"), true);
  const QCheckBox* Unchecked = Form.AddCheckBox(QStringLiteral("unchecked"), false);
  const QListWidget* List = Form.AddListBox(TDialogForm::ContentWidth, 100, 8);
  Form.FitHeight();
  Form.show();
  QVERIFY(QTest::qWaitForWindowActive(&Form));
  Focused->setFocus();
  QVERIFY(Focused->hasFocus());
  const QImage Shot = Form.grab().toImage();
  const QList<std::pair<const QWidget*, QRect>> Borders{{Focused, Focused->rect()},
                                                        {Plain, Plain->rect()},
                                                        {Checked, IndicatorOf(Checked)},
                                                        {Unchecked, IndicatorOf(Unchecked)},
                                                        {List, List->rect()}};
  for (const auto& [Control, Box] : Borders) {
    const double Contrast = BorderContrast(Shot, &Form, Control, Box);
    QVERIFY2(Contrast >= 3, qPrintable(QString::number(Contrast)));
  }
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
