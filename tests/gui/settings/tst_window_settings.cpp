// The settings window opened with F9 in the running main window, its two grids edited with the mouse
// and the keys: empty rows go, a row that cannot be kept blocks OK on its page with the row selected,
// rows move, change their shell and come back as the defaults, the program chooser fills in an editor
// that F4 then starts, and Cancel leaves the settings as they were, in memory and on disk.
// labels: window launchers
#include "uSettingsWindow.h"

namespace {

const TLauncherList& Defaults() {
  static const TLauncherList List = DefaultLaunchers();
  return List;
}

} // namespace

class TWindowSettingsTest : public QObject {
  Q_OBJECT

private slots:
  void emptyLauncherRowGoes();
  void faultyRowBlocksOk_data();
  void faultyRowBlocksOk();
  void launcherRowsMoveAndChangeShell();
  void defaultsAfterTheQuestion_data();
  void defaultsAfterTheQuestion();
  void chosenProgramBecomesTheEditor();
  void cancelKeepsEverything_data();
  void cancelKeepsEverything();
};

// A new row left empty (Escape ends its editing) is dropped; one with only a name is a launcher that
// opens the shell.
void TWindowSettingsTest::emptyLauncherRowGoes() {
  TSettingsWindow F;
  QVERIFY(F.Start());
  QStringList Rows;
  bool EnterKeptItOpen = false;
  TDialogScript Script({{IsSettings, [&](TDialogForm* D) {
                           auto* S = static_cast<TSettingsForm*>(D);
                           ClickOnPage(S, "Settings.Add");
                           QTest::keyClick(KeyTarget(S), Qt::Key_Escape);
                           ClickOnPage(S, "Settings.Add");
                           QTest::keyClicks(KeyTarget(S), QStringLiteral("Notes"));
                           QTest::keyClick(KeyTarget(S), Qt::Key_Return);
                           QCoreApplication::processEvents();
                           EnterKeptItOpen = S->isVisible();
                           Rows = GridRows(S->LauncherGrid());
                           ClickButton(S, Tr("Dialog.Ok"));
                         }}});
  F.Press(Qt::Key_F9);
  QVERIFY(Script.Finished());
  QVERIFY(EnterKeptItOpen); // Enter ends the cell's editing, not the window
  QCOMPARE(Rows.size(), Defaults().size() + 2);
  const QString Shell = Tr("Settings.ShellDefault");
  QCOMPARE(Rows.mid(Defaults().size()),
           (QStringList{QStringLiteral("|%1||").arg(Shell), QStringLiteral("Notes|%1||").arg(Shell)}));
  TLauncherList Expected = Defaults();
  Expected << TLauncher{QStringLiteral("Notes"), skDefault, QString(), QString()};
  QCOMPARE(F.Form->Config().Launchers, Expected);
  QCOMPARE(TSettingsWindow::Saved().Launchers, Expected);
  QCOMPARE(StripButtons(*F.Form).last()->Caption(), QStringLiteral("Notes"));
}

void TWindowSettingsTest::faultyRowBlocksOk_data() {
  QTest::addColumn<int>("Page");
  QTest::addColumn<int>("Row");
  QTest::addColumn<int>("Column");
  QTest::addColumn<QString>("Typed");
  QTest::addColumn<QString>("Message");
  const auto BadHotkey = [](const char* Hotkey, const char* Name) {
    return TranslateFmt(QStringLiteral("Settings.BadHotkey"),
                        {QuotedName(QString::fromLatin1(Hotkey)), QuotedName(QString::fromLatin1(Name))});
  };
  const auto InRow = [](const char* Key, int Row) {
    return TranslateFmt(QString::fromLatin1(Key), {QString::number(Row)});
  };
  QTest::newRow("an unknown modifier") << int(TSettingsForm::spLaunchers) << 1 << 3 << "Hyper+K"
                                       << BadHotkey("Hyper+K", "PowerShell");
  QTest::newRow("a hotkey ending in +") << int(TSettingsForm::spLaunchers) << 3 << 3 << "Ctrl+"
                                        << BadHotkey("Ctrl+", "Codex");
  QTest::newRow("F25") << int(TSettingsForm::spLaunchers) << 0 << 3 << "F25" << BadHotkey("F25", "Shell");
  QTest::newRow("a command without a name")
      << int(TSettingsForm::spLaunchers) << 2 << 0 << "" << InRow("Settings.LauncherNoName", 3);
  QTest::newRow("extensions without an editor")
      << int(TSettingsForm::spEditors) << 0 << 1 << "" << InRow("Settings.EditorNoCommand", 1);
  QTest::newRow("an editor without extensions")
      << int(TSettingsForm::spEditors) << 0 << 0 << " *. " << InRow("Settings.EditorNoExtensions", 1);
}

// OK after the fault was typed on its page and another page was shown: the message, then the faulty
// page with its row selected and the window still open; nothing reaches the settings.
void TWindowSettingsTest::faultyRowBlocksOk() {
  QFETCH(int, Page);
  QFETCH(int, Row);
  QFETCH(int, Column);
  QFETCH(QString, Typed);
  QFETCH(QString, Message);
  TSettingsWindow F;
  QVERIFY(F.Start());
  const TAppConfig Before = F.Form->Config();
  const QByteArray File = F.SettingsBytes();
  int ShownPage = -1, Selected = -1;
  bool StillOpen = false;
  TDialogScript Script({{IsSettings, [&](TDialogForm* D) {
                           auto* S = static_cast<TSettingsForm*>(D);
                           ShowPage(S, TSettingsForm::TPage(Page));
                           TSettingsGrid* Grid =
                               Page == TSettingsForm::spLaunchers ? S->LauncherGrid() : S->EditorGrid();
                           TypeIntoCell(Grid, Row, Column, Typed);
                           ShowPage(S, TSettingsForm::spUpdates);
                           ClickButton(S, Tr("Dialog.Ok"));
                           ShownPage = S->Pages()->currentIndex();
                           Selected = Grid->SelectedRow();
                           StillOpen = S->isVisible();
                           ClickButton(S, Tr("Dialog.Cancel"));
                         }}});
  TDialogScript Refusal({{IsMessage, PressReturn}});
  F.Press(Qt::Key_F9);
  QVERIFY(Script.Finished());
  QVERIFY(Refusal.Finished());
  QCOMPARE(Refusal.Texts.value(0), Message);
  QCOMPARE(ShownPage, Page);
  QCOMPARE(Selected, Row);
  QVERIFY(StillOpen);
  QVERIFY(ConfigDifferences(F.Form->Config(), Before).isEmpty());
  QCOMPARE(F.SettingsBytes(), File);
}

// Claude Code moves up above PowerShell, and the first launcher gets PowerShell from the pop-up of
// its shell cell; the header shows the new order.
void TWindowSettingsTest::launcherRowsMoveAndChangeShell() {
  TSettingsWindow F;
  QVERIFY(F.Start());
  TDialogScript Script({{IsSettings, [&](TDialogForm* D) {
                           auto* S = static_cast<TSettingsForm*>(D);
                           TSettingsGrid* Grid = S->LauncherGrid();
                           ClickCell(Grid, 2, 0);
                           ClickOnPage(S, "Settings.Up");
                           DoubleClick(Grid->viewport(), CellPoint(Grid, 0, 1));
                           QTest::keyClick(KeyTarget(S), Qt::Key_Down);
                           QCoreApplication::processEvents();
                           ClickButton(S, Tr("Dialog.Ok"));
                         }}});
  F.Press(Qt::Key_F9);
  QVERIFY(Script.Finished());
  TLauncherList Expected = Defaults();
  Expected.swapItemsAt(1, 2);
  Expected[0].ShellKind = skPowerShell;
  QCOMPARE(F.Form->Config().Launchers, Expected);
  QStringList Captions;
  for (const TLaunchButton* B : StripButtons(*F.Form))
    Captions << B->Caption();
  QCOMPARE(Captions.mid(0, 3), (QStringList{"Shell", "Claude Code", "PowerShell"}));
}

void TWindowSettingsTest::defaultsAfterTheQuestion_data() {
  QTest::addColumn<bool>("Yes");
  QTest::newRow("yes") << true;
  QTest::newRow("no") << false;
}

// The defaults button of each grid asks first, No preselected; Yes brings the built-in rows back.
void TWindowSettingsTest::defaultsAfterTheQuestion() {
  QFETCH(bool, Yes);
  TSettingsWindow F;
  F.WriteSettings(F.LeftDir, F.Dir(QStringLiteral("right")),
                  TCommandWindow::LaunchersSection({{"Build", skDefault, "make", "Alt+B"}}));
  QVERIFY(F.Start());
  const TAppConfig Before = F.Form->Config();
  TDialogScript Script({{IsSettings, [&](TDialogForm* D) {
                           auto* S = static_cast<TSettingsForm*>(D);
                           ClickOnPage(S, "Settings.Defaults");
                           ShowPage(S, TSettingsForm::spEditors);
                           ClickOnPage(S, "Settings.Defaults");
                           ClickButton(S, Tr("Dialog.Ok"));
                         }}});
  const char* Answer = Yes ? "Dialog.Yes" : "Dialog.No";
  TDialogScript Questions({{IsQuestion, Click(Answer)}, {IsQuestion, Click(Answer)}});
  F.Press(Qt::Key_F9);
  QVERIFY(Script.Finished());
  QVERIFY(Questions.Finished());
  QCOMPARE(Questions.Defaults, (QStringList{Tr("Dialog.No"), Tr("Dialog.No")}));
  const TAppConfig& C = F.Form->Config();
  QCOMPARE(C.Launchers, Yes ? Defaults() : Before.Launchers);
  QCOMPARE(C.EditorAssocs, Yes ? DefaultEditorAssocs() : Before.EditorAssocs);
}

// A program in a folder with a blank in its name, picked for the first association, is quoted in the
// cell and is the editor F4 starts on a text file.
void TWindowSettingsTest::chosenProgramBecomesTheEditor() {
  TSettingsWindow F;
  const QString Program = F.Home.Path() + QStringLiteral("/my tools/edit-it");
  WriteTestFile(Program, QString::fromLatin1(RecorderScript).arg(QLatin1String("EDITOR_RECORD")).toUtf8());
  QVERIFY(QFile::setPermissions(Program, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  const QString Text = F.File(QStringLiteral("left/notes.txt"), 3);
  QVERIFY(F.Start());
  QString Cell;
  TModalAnswer<QFileDialog> Pick([&](QFileDialog* D) {
    D->selectFile(Program);
    PressKey(D, Qt::Key_Return);
  });
  TDialogScript Script({{IsSettings, [&](TDialogForm* D) {
                           auto* S = static_cast<TSettingsForm*>(D);
                           ShowPage(S, TSettingsForm::spEditors);
                           ClickCell(S->EditorGrid(), 0, 0);
                           ClickOnPage(S, "Settings.Browse");
                           Cell = S->EditorGrid()->Cell(0, 1);
                           ClickButton(S, Tr("Dialog.Ok"));
                         }}});
  F.Press(Qt::Key_F9);
  QVERIFY(Script.Finished());
  QVERIFY(Pick.Acted());
  QCOMPARE(Cell, u'"' + Program + u'"');
  QCOMPARE(TSettingsWindow::Saved().EditorAssocs.first().Command, Cell);
  QVERIFY(F.WaitActive());
  QVERIFY(F.MoveTo(QStringLiteral("notes.txt")));
  F.Press(Qt::Key_F4);
  QVERIFY(QTest::qWaitFor([&] { return QFile::exists(F.EditorRecord); }, 10000));
  QCOMPARE(ReadRecord(F.EditorRecord).Args, QStringList{Text});
}

void TWindowSettingsTest::cancelKeepsEverything_data() {
  QTest::addColumn<bool>("ByEscape");
  QTest::newRow("the cancel button") << false;
  QTest::newRow("Escape") << true;
}

// Both grids edited, rows added and removed, the theme and the panel options changed: after Cancel
// the configuration, the settings file and the window's palette are as before.
void TWindowSettingsTest::cancelKeepsEverything() {
  QFETCH(bool, ByEscape);
  TSettingsWindow F;
  QVERIFY(F.Start());
  const TAppConfig Before = F.Form->Config();
  const QByteArray File = F.SettingsBytes();
  const TThemeColors Colors = Palette;
  TDialogScript Script({{IsSettings, [&](TDialogForm* D) {
                           auto* S = static_cast<TSettingsForm*>(D);
                           TypeIntoCell(S->LauncherGrid(), 0, 0, QStringLiteral("Terminal"));
                           ClickCell(S->LauncherGrid(), 1, 0);
                           ClickOnPage(S, "Settings.Remove");
                           ClickOnPage(S, "Settings.Add");
                           QTest::keyClicks(KeyTarget(S), QStringLiteral("New"));
                           QTest::keyClick(KeyTarget(S), Qt::Key_Return);
                           QCoreApplication::processEvents();
                           ShowPage(S, TSettingsForm::spEditors);
                           TypeIntoCell(S->EditorGrid(), 0, 1, QStringLiteral("nano"));
                           ShowPage(S, TSettingsForm::spAppearance);
                           ChooseEntry(S->Appearance()->ThemeBox(), tmLight);
                           QTest::mouseClick(S->Appearance()->HiddenBox(), Qt::LeftButton);
                           if (ByEscape)
                             QTest::keyClick(KeyTarget(S), Qt::Key_Escape);
                           else
                             ClickButton(S, Tr("Dialog.Cancel"));
                         }}});
  F.Press(Qt::Key_F9);
  QVERIFY(Script.Finished());
  QVERIFY(ConfigDifferences(F.Form->Config(), Before).isEmpty());
  QCOMPARE(F.SettingsBytes(), File);
  QVERIFY(Palette == Colors);
}

QTEST_MAIN(TWindowSettingsTest)
#include "tst_window_settings.moc"
