// The settings window's appearance, language and updates pages driven in the running main window,
// and what OK brings to it: a colour picked in Qt's colour chooser ticks the custom colours, the
// palette chooser follows the theme, a new translation gets its template and an existing code is
// refused, and after OK the window speaks the new language, wears the new theme and lists with the
// new panel options.
// labels: window theme lang
#include "uSettingsWindow.h"

#include "uLookSupport.h"
#include "uThemePreview.h"

#include <QColorDialog>
#include <QListWidget>

namespace {

void ClickCheckBox(QCheckBox* Box) {
  QTest::mouseClick(Box, Qt::LeftButton, Qt::NoModifier, IndicatorOf(Box).center());
}

QString TemplateFile(const QString& Code) { return UserLanguageDir() + u'/' + Code + QStringLiteral(".lng"); }

TLaunchButton* SettingsButton(const TMainForm& Form) {
  for (TLaunchButton* B : Form.findChildren<TLaunchButton*>())
    if (B->Caption() == Tr("App.Settings"))
      return B;
  return nullptr;
}

} // namespace

class TWindowSettingsApplyTest : public QObject {
  Q_OBJECT

private slots:
  void pickedColourTicksCustomColours_data();
  void pickedColourTicksCustomColours();
  void paletteChooserFollowsTheTheme_data();
  void paletteChooserFollowsTheTheme();
  void newTranslation_data();
  void newTranslation();
  void languageFolderOpens();
  void okAppliesLanguageThemeAndHidden();
  void okAppliesTerminalOrderAndUpdates();
};

void TWindowSettingsApplyTest::pickedColourTicksCustomColours_data() {
  QTest::addColumn<bool>("ByDoubleClick");
  QTest::addColumn<bool>("Untick");
  QTest::newRow("by the button, kept") << false << false;
  QTest::newRow("by a double click, then unticked") << true << true;
}

// The list background of the dark palette becomes #123456: the box ticks itself and the row, its
// swatch and the preview show the colour. Unticked, the preview has the built-in palette again while
// the row keeps the override, and so does the file.
void TWindowSettingsApplyTest::pickedColourTicksCustomColours() {
  QFETCH(bool, ByDoubleClick);
  QFETCH(bool, Untick);
  constexpr QRgb Chosen = 0xFF123456;
  constexpr int Slot = tcGridBg;
  TSettingsWindow F;
  QVERIFY(F.Start());
  bool TickedBefore = true, Ticked = false;
  QString Row;
  QColor Swatch;
  QRgb Previewed = 0, PreviewedAfter = 0;
  TModalAnswer<QColorDialog> Pick([&](QColorDialog* D) {
    D->setCurrentColor(QColor::fromRgb(Chosen));
    ClickButton(D, Tr("Dialog.Ok"));
  });
  TDialogScript Script({{IsSettings, [&](TDialogForm* D) {
                           auto* S = static_cast<TSettingsForm*>(D);
                           ShowPage(S, TSettingsForm::spAppearance);
                           TAppearancePage* A = S->Appearance();
                           TickedBefore = A->CustomColorsBox()->isChecked();
                           QListWidget* List = A->ColorList();
                           const QPoint At = List->visualItemRect(List->item(Slot)).center();
                           if (ByDoubleClick) {
                             DoubleClick(List->viewport(), At);
                           } else {
                             QTest::mouseClick(List->viewport(), Qt::LeftButton, Qt::NoModifier, At);
                             ClickOnPage(S, "Settings.ChangeColor");
                           }
                           Ticked = A->CustomColorsBox()->isChecked();
                           Row = List->item(Slot)->text();
                           Swatch = List->item(Slot)->data(Qt::DecorationRole).value<QColor>();
                           Previewed = A->Preview()->Colors()[Slot];
                           if (Untick)
                             ClickCheckBox(A->CustomColorsBox());
                           PreviewedAfter = A->Preview()->Colors()[Slot];
                           ClickButton(S, Tr("Dialog.Ok"));
                         }}});
  F.Press(Qt::Key_F9);
  QVERIFY(Script.Finished());
  QVERIFY(Pick.Acted());
  QVERIFY(!TickedBefore);
  QVERIFY(Ticked);
  QCOMPARE(Row, TranslateFmt(QStringLiteral("Settings.ColorRowCustom"),
                             {ThemeColorCaption(TThemeColor(Slot)), QStringLiteral("123456")}));
  QCOMPARE(Swatch.rgba(), Chosen);
  QCOMPARE(Previewed, Chosen);
  QCOMPARE(PreviewedAfter, Untick ? DefaultPalette(true)[Slot] : Chosen);
  for (const TAppConfig& C : {F.Form->Config(), TSettingsWindow::Saved()}) {
    QCOMPARE(C.CustomColors, !Untick);
    QCOMPARE(C.ColorOverrides[1][Slot], Chosen);
    QCOMPARE(C.ColorOverrides[0][Slot], QRgb(0));
  }
  QCOMPARE(Palette[Slot], Untick ? DefaultPalette(true)[Slot] : Chosen);
}

void TWindowSettingsApplyTest::paletteChooserFollowsTheTheme_data() {
  QTest::addColumn<QString>("Stored");
  QTest::addColumn<int>("Chosen");
  QTest::addColumn<int>("Entry");
  QTest::newRow("dark to light") << "dark" << int(tmLight) << 1;
  QTest::newRow("light to dark") << "light" << int(tmDark) << 0;
}

// Choosing the theme moves the palette chooser to that theme's palette, and the list shows its
// colours; the palette chooser alone leaves the theme as it is.
void TWindowSettingsApplyTest::paletteChooserFollowsTheTheme() {
  QFETCH(QString, Stored);
  QFETCH(int, Chosen);
  QFETCH(int, Entry);
  TSettingsWindow F;
  WriteTestFile(F.SettingsFile(), F.SettingsBytes().replace("Mode=dark", "Mode=" + Stored.toLatin1()));
  QVERIFY(F.Start());
  int EntryBefore = -1, EntryAfter = -1, ThemeAfterBack = -1;
  QRgb FirstSwatch = 0, SwatchAfterBack = 0;
  TDialogScript Script({{IsSettings, [&](TDialogForm* D) {
                           auto* S = static_cast<TSettingsForm*>(D);
                           ShowPage(S, TSettingsForm::spAppearance);
                           TAppearancePage* A = S->Appearance();
                           EntryBefore = A->PaletteBox()->currentIndex();
                           ChooseEntry(A->ThemeBox(), Chosen);
                           EntryAfter = A->PaletteBox()->currentIndex();
                           FirstSwatch = A->ColorList()->item(0)->data(Qt::DecorationRole).value<QColor>().rgba();
                           ChooseEntry(A->PaletteBox(), 1 - Entry);
                           ThemeAfterBack = A->ThemeBox()->currentIndex();
                           SwatchAfterBack = A->ColorList()->item(0)->data(Qt::DecorationRole).value<QColor>().rgba();
                           ClickButton(S, Tr("Dialog.Cancel"));
                         }}});
  F.Press(Qt::Key_F9);
  QVERIFY(Script.Finished());
  QCOMPARE(EntryBefore, 1 - Entry);
  QCOMPARE(EntryAfter, Entry);
  QCOMPARE(FirstSwatch, DefaultPalette(Chosen == tmDark)[tcAppBg]);
  QCOMPARE(ThemeAfterBack, Chosen);
  QCOMPARE(SwatchAfterBack, DefaultPalette(Chosen != tmDark)[tcAppBg]);
}

void TWindowSettingsApplyTest::newTranslation_data() {
  QTest::addColumn<QString>("Code");
  QTest::addColumn<QString>("Refusal"); // '' for a code that gets its template
  QTest::newRow("a new code") << "FY"
                              << "";
  QTest::newRow("a built-in code") << " EN "
                                   << TranslateFmt(QStringLiteral("Settings.LanguageExists"), {QuotedName("en")});
  QTest::newRow("the code of a language file")
      << "de" << TranslateFmt(QStringLiteral("Settings.LanguageExists"), {QuotedName("de")});
  QTest::newRow("an invalid code") << "pt.br"
                                   << TranslateFmt(QStringLiteral("Lang.InvalidCode"), {QuotedName("pt.br")});
}

// The code and the name asked for; a new code gets its template, which is then chosen in the list and
// opened, and after OK it is the language. A code that is taken or invalid is refused: no file.
void TWindowSettingsApplyTest::newTranslation() {
  QFETCH(QString, Code);
  QFETCH(QString, Refusal);
  TSettingsWindow F;
  WriteTestFile(F.Dir(QStringLiteral("lang-app")) + QStringLiteral("/de.lng"), "[Language]\nName=Deutsch\n");
  QVERIFY(F.Start());
  const QString File = TemplateFile(Code.trimmed().toLower());
  QString Chosen;
  int Entries = 0, EntriesBefore = 0;
  TDialogScript Script({{IsSettings, [&](TDialogForm* D) {
                           auto* S = static_cast<TSettingsForm*>(D);
                           ShowPage(S, TSettingsForm::spLanguage);
                           EntriesBefore = S->Language()->LanguageBox()->count();
                           ClickOnPage(S, "Settings.CreateTemplate");
                           Chosen = S->Language()->LanguageBox()->currentText();
                           Entries = S->Language()->LanguageBox()->count();
                           ClickButton(S, Tr("Dialog.Ok"));
                         }}});
  TDialogScript Asked({{IsInput, TypeValues({Code, QStringLiteral("Frysk")})}, {IsMessage, PressReturn}});
  F.Press(Qt::Key_F9);
  QVERIFY(Script.Finished());
  QVERIFY(Asked.Finished());
  QCOMPARE(Asked.Titles.value(0), Tr("Settings.TemplateTitle"));
  if (!Refusal.isEmpty()) {
    QCOMPARE(Asked.Texts.value(1), Refusal);
    QVERIFY(!QFile::exists(File));
    QCOMPARE(Entries, EntriesBefore);
    QCOMPARE(Chosen, QStringLiteral("English"));
    QCOMPARE(F.Form->Config().Language, QStringLiteral("en"));
    return;
  }
  QCOMPARE(Asked.Texts.value(1), TranslateFmt(QStringLiteral("Settings.TemplateWritten"), {QuotedName(File)}));
  QVERIFY(QFile::exists(File));
  QCOMPARE(Entries, EntriesBefore + 1);
  QCOMPARE(Chosen, QStringLiteral("Frysk"));
  QVERIFY(QTest::qWaitFor([&] { return QFile::exists(F.OpenRecord); }, 10000));
  QCOMPARE(ReadRecord(F.OpenRecord).Args, QStringList{File});
  QCOMPARE(F.Form->Config().Language, QStringLiteral("fy"));
  QCOMPARE(CurrentLanguageCode(), QStringLiteral("fy"));
}

// The button makes the private folder when it is missing and hands it to the desktop.
void TWindowSettingsApplyTest::languageFolderOpens() {
  TSettingsWindow F;
  QVERIFY(F.Start());
  QVERIFY(!QFile::exists(UserLanguageDir()));
  TDialogScript Script({{IsSettings, [&](TDialogForm* D) {
                           auto* S = static_cast<TSettingsForm*>(D);
                           ShowPage(S, TSettingsForm::spLanguage);
                           ClickOnPage(S, "Settings.OpenLanguageFolder");
                           ClickButton(S, Tr("Dialog.Cancel"));
                         }}});
  F.Press(Qt::Key_F9);
  QVERIFY(Script.Finished());
  QVERIFY(QFileInfo(UserLanguageDir()).isDir());
  QVERIFY(QTest::qWaitFor([&] { return QFile::exists(F.OpenRecord); }, 10000));
  QCOMPARE(ReadRecord(F.OpenRecord).Args, QStringList{UserLanguageDir()});
}

// Dutch, the light theme and hidden files chosen: after OK the key bar speaks Dutch, the palette and
// the style are light, the left panel lists the hidden file, and the file holds all three.
void TWindowSettingsApplyTest::okAppliesLanguageThemeAndHidden() {
  TSettingsWindow F;
  F.File(QStringLiteral("left/.profile"), 1);
  F.File(QStringLiteral("left/shown.txt"), 1);
  QVERIFY(F.Start());
  QVERIFY(WaitListed(F.Left()));
  QCOMPARE(TCommandWindow::Names(F.Left()), QStringList{"shown.txt"});
  const QString Caption = F.Form->KeyButton(0)->Caption();
  TDialogScript Script({{IsSettings, [&](TDialogForm* D) {
                           auto* S = static_cast<TSettingsForm*>(D);
                           ShowPage(S, TSettingsForm::spLanguage);
                           QComboBox* Languages = S->Language()->LanguageBox();
                           ChooseEntry(Languages, Languages->findText(QStringLiteral("Nederlands")));
                           ShowPage(S, TSettingsForm::spAppearance);
                           ChooseEntry(S->Appearance()->ThemeBox(), tmLight);
                           ClickCheckBox(S->Appearance()->HiddenBox());
                           ClickButton(S, Tr("Dialog.Ok"));
                         }}});
  F.Press(Qt::Key_F9);
  QVERIFY(Script.Finished());
  QCOMPARE(Caption, QStringLiteral("View"));
  QCOMPARE(F.Form->KeyButton(0)->Caption(), QStringLiteral("Bekijken"));
  QVERIFY(!PaletteIsDark);
  QVERIFY(Palette == DefaultPalette(false));
  QCOMPARE(CurrentStyleState(), stDefault);
  QVERIFY(QTest::qWaitFor([&] { return TCommandWindow::Names(F.Left()).contains(QStringLiteral(".profile")); }, 10000));
  const TAppConfig Saved = TSettingsWindow::Saved();
  QCOMPARE(Saved.Language, QStringLiteral("nl"));
  QCOMPARE(Saved.ThemeMode, tmLight);
  QVERIFY(Saved.ShowHidden);
}

// Opened with the mouse from the header: the desktop's terminal, names ordered by their numbers and
// no daily update check. The check button asks at once (here a port where nothing listens, so the
// failure is said); after OK the panel lists doc2 before doc19.
void TWindowSettingsApplyTest::okAppliesTerminalOrderAndUpdates() {
  TSettingsWindow F;
  F.File(QStringLiteral("left/doc19"), 1);
  F.File(QStringLiteral("left/doc2"), 1);
  QVERIFY(F.Start());
  QVERIFY(WaitListed(F.Left()));
  QCOMPARE(TCommandWindow::Names(F.Left()), (QStringList{"doc19", "doc2"}));
  TDialogScript Script({{IsSettings, [&](TDialogForm* D) {
                           auto* S = static_cast<TSettingsForm*>(D);
                           ChooseEntry(S->TerminalBox(), 0);
                           ShowPage(S, TSettingsForm::spAppearance);
                           ClickCheckBox(S->Appearance()->NumberOrderBox());
                           ShowPage(S, TSettingsForm::spUpdates);
                           ClickCheckBox(S->AutoUpdateBox());
                           ClickOnPage(S, "Settings.CheckNow");
                           ClickButton(S, Tr("Dialog.Ok"));
                         }}});
  TDialogScript Notice({{IsMessage, PressReturn}});
  QTest::mouseClick(SettingsButton(*F.Form), Qt::LeftButton);
  QVERIFY(Script.Finished());
  QVERIFY(QTest::qWaitFor([&] { return Notice.Finished(); }, 20000));
  QVERIFY2(Notice.Texts.value(0).startsWith(TranslateFmt(QStringLiteral("Update.CheckFailed"), {QString()})),
           qPrintable(Notice.Texts.value(0)));
  QVERIFY(QTest::qWaitFor([&] { return TCommandWindow::Names(F.Left()) == QStringList{"doc2", "doc19"}; }, 10000));
  const TAppConfig Saved = TSettingsWindow::Saved();
  QCOMPARE(Saved.TerminalHost, TerminalHostNames().first());
  QVERIFY(Saved.NumberAwareNames);
  QVERIFY(!Saved.AutoCheckUpdates);
}

QTEST_MAIN(TWindowSettingsApplyTest)
#include "tst_window_settings_apply.moc"
