// The settings window as painted, every page in both themes and both languages: no text is cut
// short, and the boxes of its check boxes stand out from the window. With
// PARLANE_SHOT_DIR set the shots are kept there as PNG files to look at.
// labels: window theme settings
#include "../commands/tst_dialogs_answer.h"

#include "uAppConfig.h"
#include "uAppearancePage.h"
#include "uLookSupport.h"
#include "uSettingsForm.h"
#include "uTestSupport.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

// What of Control's text it cannot show at its size; '' when all of it fits.
QString CutText(const QWidget* Control) {
  if (const auto* Label = qobject_cast<const QLabel*>(Control)) {
    const bool Fits = Label->wordWrap() ? Label->heightForWidth(Label->width()) <= Label->height()
                                        : Label->sizeHint().width() <= Label->width();
    return Fits ? QString() : Label->text();
  }
  if (const auto* Button = qobject_cast<const QAbstractButton*>(Control))
    return Button->sizeHint().width() <= Button->width() ? QString() : Button->text();
  if (const auto* Box = qobject_cast<const QComboBox*>(Control))
    return Box->sizeHint().width() <= Box->width() ? QString() : Box->currentText();
  return {};
}

} // namespace

class TSettingsLookTest : public QObject {
  Q_OBJECT

private slots:
  void pagesShowTheirTextsWhole_data() { AddLookRows(); }
  void pagesShowTheirTextsWhole();
  void colourChooserSpeaksTheLanguage_data() { AddLookRows(); }
  void colourChooserSpeaksTheLanguage();
};

void TSettingsLookTest::pagesShowTheirTextsWhole() {
  QFETCH(bool, Dark);
  QFETCH(QString, Language);
  const TTestHome Home;
  ApplyLook(Dark, Language);
  TAppConfig Config;
  Config.ThemeMode = Dark ? tmDark : tmLight;
  TSettingsForm Form(nullptr, Config);
  Form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&Form));
  const QString ShotDir = qEnvironmentVariable("PARLANE_SHOT_DIR");
  for (int Page = 0; Page < Form.Pages()->count(); ++Page) {
    Form.Pages()->setCurrentIndex(Page);
    const QImage Shot = Form.grab().toImage();
    if (!ShotDir.isEmpty())
      QVERIFY(Shot.save(ShotDir +
                        QStringLiteral("/settings-%1-%2-%3.png").arg(Page).arg(Dark ? "dark" : "light", Language)));
    QWidget* Shown = Form.Pages()->currentWidget();
    for (const QWidget* Control : Shown->findChildren<QWidget*>()) {
      const QString Cut = CutText(Control);
      QVERIFY2(Cut.isEmpty(), qPrintable(QStringLiteral("page %1: %2").arg(Page).arg(Cut)));
    }
    for (const QCheckBox* Box : Shown->findChildren<QCheckBox*>()) {
      const double Contrast = BorderContrast(Shot, &Form, Box, IndicatorOf(Box));
      QVERIFY2(Contrast >= 3, qPrintable(QString::number(Contrast)));
    }
  }
  const QTabBar* Tabs = Form.Pages()->tabBar();
  for (int Page = 0; Page < Tabs->count(); ++Page)
    QVERIFY(Tabs->tabRect(Page).width() >= Tabs->fontMetrics().horizontalAdvance(Tabs->tabText(Page)));
}

// Qt's chooser with the window's caption, and its buttons and labels from the text table, which
// words them otherwise than Qt does; Cancel keeps the colour.
void TSettingsLookTest::colourChooserSpeaksTheLanguage() {
  QFETCH(bool, Dark);
  QFETCH(QString, Language);
  const TTestHome Home;
  ApplyLook(Dark, Language);
  TAppConfig Config;
  TSettingsForm Form(nullptr, Config);
  Form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&Form));
  QString Title;
  QStringList Texts;
  TModalAnswer<QColorDialog> Look([&](QColorDialog* D) {
    Title = D->windowTitle();
    for (const QAbstractButton* B : D->findChildren<QAbstractButton*>())
      Texts << B->text();
    for (const QLabel* L : D->findChildren<QLabel*>())
      Texts << L->text();
    if (const QString ShotDir = qEnvironmentVariable("PARLANE_SHOT_DIR"); !ShotDir.isEmpty())
      D->grab().save(ShotDir + QStringLiteral("/settings-colour-%1-%2.png").arg(Dark ? "dark" : "light", Language));
    ClickButton(D, Translate(QStringLiteral("Dialog.Cancel")));
  });
  QRgb Color = 0xFF102030;
  QVERIFY(!Form.Appearance()->PickColor(Color));
  QVERIFY(Look.Acted());
  QCOMPARE(Color, QRgb(0xFF102030));
  QCOMPARE(Title, Translate(QStringLiteral("Settings.PickColorTitle")));
  for (const char* Key : {"Dialog.Ok", "Dialog.Cancel", "Settings.ChooserPick", "Settings.ChooserAdd",
                          "Settings.ChooserBasic", "Settings.ChooserRed", "Settings.ChooserHue"})
    QVERIFY2(Texts.contains(Translate(QString::fromLatin1(Key))), Key);
}

QTEST_MAIN(TSettingsLookTest)
#include "tst_settings_look.moc"
