// Launchers started from the running window: hotkeys before the built-in keys, Shift for resuming
// an assistant session (with the session chooser where the program keeps a list), the palette's
// launcher entries, and command-line text run in the active folder. A folder's launcher file takes
// no key that has a meaning already and runs nothing before the user said yes to it. A stand-in
// terminal records how it was started.
// labels: launchers
#include "tst_window_commands.h"

#include "uLaunchFiles.h"

#include <QListWidget>

namespace {

const QString ShellTail = QStringLiteral("\nexec /bin/sh");

// A codex session file of folder Cwd, AgeMinutes old.
void WriteCodexSession(const QString& CodexHome, const QString& Id, const QString& Cwd, const QString& Prompt,
                       int AgeMinutes) {
  const QString Path = CodexHome + QStringLiteral("/sessions/2025/01/02/rollout-2025-01-02T10-00-0%1-%2.jsonl")
                                       .arg(AgeMinutes)
                                       .arg(Id);
  const QByteArray Data = "{\"type\":\"session_meta\",\"payload\":{\"id\":\"" + Id.toUtf8() + "\",\"cwd\":\"" +
                          Cwd.toUtf8() + "\"}}\n" +
                          "{\"type\":\"event_msg\",\"payload\":{\"type\":\"user_message\",\"message\":\"" +
                          Prompt.toUtf8() + "\"}}\n";
  WriteTestFile(Path, Data);
  QFile F(Path);
  QVERIFY(F.open(QIODevice::ReadWrite));
  QVERIFY(F.setFileTime(QDateTime::currentDateTime().addSecs(-60 * AgeMinutes), QFileDevice::FileModificationTime));
}

// The command the stand-in terminal was asked to run in the shell.
QString RecordedCommand(const TRecord& R) {
  if (R.Args.size() != 5 || R.Args.mid(0, 4) != QStringList{"-e", "/bin/sh", "-i", "-c"})
    return QStringLiteral("<unexpected: %1>").arg(R.Args.join(u'|'));
  QString C = R.Args[4];
  if (C.endsWith(ShellTail))
    C.chop(ShellTail.size());
  return C;
}

// Dir's launcher file holding Launchers; its path.
QString WriteLauncherFile(const QString& Dir, const QList<TLauncher>& Launchers) {
  const QString File = Dir + u'/' + LauncherFileNames().first();
  WriteTestFile(File, TCommandWindow::LaunchersSection(Launchers).toUtf8());
  return File;
}

TLaunchButton* StripButton(const TMainForm& Form, const QString& Caption) {
  for (TLaunchButton* B : StripButtons(Form))
    if (B->Caption() == Caption)
      return B;
  return nullptr;
}

} // namespace

class TWindowLaunchTest : public QObject {
  Q_OBJECT

private slots:
  void hotkeyBeforeBuiltInKey_data() {
    QTest::addColumn<bool>("typing");
    QTest::newRow("in the list") << false;
    QTest::newRow("typing in the command line") << true;
  }

  // F5 belongs to a launcher: it starts it, and no copy question opens, also while typing.
  void hotkeyBeforeBuiltInKey() {
    QFETCH(bool, typing);
    TCommandWindow F;
    F.File(QStringLiteral("a.txt"), 3);
    F.WriteSettings(F.Root, F.Dir(QStringLiteral("other")),
                    TCommandWindow::LaunchersSection({{"Build", skDefault, "echo built", "F5"}}));
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("a.txt")));
    if (typing) {
      F.Press(Qt::Key_F2);
      QCOMPARE(F.Focus(), F.Form->CommandEdit());
    }
    const TStrayDialogs Stray;
    F.Press(Qt::Key_F5);
    QCOMPARE(Stray.Count(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(F.TerminalRecord), 20000);
    const TRecord R = ReadRecord(F.TerminalRecord);
    QCOMPARE(R.Folder, F.Root);
    QCOMPARE(RecordedCommand(R), QStringLiteral("echo built"));
    QVERIFY(!QFile::exists(F.Root + QStringLiteral("/other/a.txt")));
  }

  void promptsAndFailures_data() {
    QTest::addColumn<QString>("answer");   // typed into the prompt; empty: the prompt is cancelled
    QTest::addColumn<bool>("terminal");    // the terminal program is there
    QTest::addColumn<QString>("expected"); // the command started; empty: none
    QTest::newRow("answered") << "v1 'x'" << true << "git tag 'v1 '\\''x'\\'''";
    QTest::newRow("cancelled") << "" << true << "";
    QTest::newRow("no terminal program") << "v1" << false << "";
  }

  // A launcher with a prompt asks first, titled with its name; the answer goes in quoted. A terminal
  // that cannot start is reported with the launcher's name and folder.
  void promptsAndFailures() {
    QFETCH(QString, answer);
    QFETCH(bool, terminal);
    QFETCH(QString, expected);
    TCommandWindow F;
    F.WriteSettings(F.Root, F.Root, TCommandWindow::LaunchersSection({{"Tagger", skDefault, "git tag {ask:Tag}", "F5"}}));
    if (!terminal)
      QVERIFY(QFile::remove(F.Bin + QStringLiteral("/xterm")));
    QVERIFY(F.Start());
    QList<TDialogStep> Steps{{IsInput, answer.isEmpty() ? std::function<void(TDialogForm*)>(PressEscape)
                                                        : TypeValues({answer})}};
    if (!terminal)
      Steps << TDialogStep{IsMessage, PressReturn};
    TDialogScript Script(Steps);
    F.Press(Qt::Key_F5);
    QVERIFY(Script.Finished());
    QCOMPARE(Script.Titles.first(), QStringLiteral("Tagger"));
    QCOMPARE(Script.Texts.first(), QStringLiteral("Tag:"));
    if (!terminal) {
      const QString Start = TranslateFmt(QStringLiteral("Launch.RunFailed"), {"Tagger", QuotedName(F.Root), QString()});
      QVERIFY2(Script.Texts.last().startsWith(Start), qPrintable(Script.Texts.last()));
      QVERIFY2(Script.Texts.last().contains(QStringLiteral("xterm")), qPrintable(Script.Texts.last()));
    }
    if (expected.isEmpty())
      return;
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(F.TerminalRecord), 20000);
    QCOMPARE(RecordedCommand(ReadRecord(F.TerminalRecord)), expected);
  }

  void shiftResumes_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("sessions");
    QTest::addColumn<QStringList>("chooserRows"); // the prompts shown; empty: no chooser
    QTest::addColumn<bool>("message");            // the no-sessions note instead of a start
    QTest::addColumn<QString>("expected");        // the command started; empty: none
    QTest::newRow("codex: chosen session")
        << "codex" << true << QStringList{QStringLiteral("newest prompt"), QStringLiteral("older prompt")} << false
        << "codex resume 'older-id'";
    QTest::newRow("codex without sessions")
        << "codex" << false << QStringList() << true << "";
    QTest::newRow("gemini: the latest, no chooser") << "gemini" << true << QStringList() << false << "gemini --resume";
  }

  void shiftResumes() {
    QFETCH(QString, command);
    QFETCH(bool, sessions);
    QFETCH(QStringList, chooserRows);
    QFETCH(bool, message);
    QFETCH(QString, expected);
    TCommandWindow F;
    const QString CodexHome = F.Home.Path() + QStringLiteral("/.codex");
    if (sessions) {
      WriteCodexSession(CodexHome, QStringLiteral("newest-id"), F.Root, QStringLiteral("newest prompt"), 1);
      WriteCodexSession(CodexHome, QStringLiteral("older-id"), F.Root, QStringLiteral("older prompt"), 5);
      WriteCodexSession(CodexHome, QStringLiteral("elsewhere-id"), F.Home.Path(), QStringLiteral("not here"), 2);
    }
    F.WriteSettings(F.Root, F.Root, TCommandWindow::LaunchersSection({{"Helper", skDefault, command, "F5"}}));
    QVERIFY(F.Start());

    QStringList Shown;
    QList<TDialogStep> Steps;
    if (!chooserRows.isEmpty())
      Steps << TDialogStep{IsFilter, [&Shown](TDialogForm* D) {
                             QListWidget* List = static_cast<TFilterForm*>(D)->List();
                             for (int I = 0; I < List->count(); ++I)
                               Shown << RowText(List->item(I));
                             PressKey(D, Qt::Key_Down);
                             PressKey(D, Qt::Key_Return);
                           }};
    if (message)
      Steps << TDialogStep{IsMessage, PressReturn};
    TDialogScript Script(Steps);
    const TStrayDialogs Stray; // a chooser where none belongs
    F.Press(Qt::Key_F5, Qt::ShiftModifier);
    QVERIFY(Script.Finished());
    QCOMPARE(Stray.Count(), 0);
    QCOMPARE(Shown.size(), chooserRows.size());
    for (int I = 0; I < Shown.size(); ++I)
      QVERIFY2(Shown[I].endsWith(chooserRows[I]), qPrintable(Shown[I]));
    if (message)
      QCOMPARE(Script.Texts.first(),
               TranslateFmt(QStringLiteral("Launch.NoSessions"), {QStringLiteral("Helper"), QuotedName(F.Root)}));
    QVERIFY(F.WaitActive());
    QCOMPARE(F.Focus(), F.List());
    if (expected.isEmpty())
      return;
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(F.TerminalRecord), 20000);
    QCOMPARE(RecordedCommand(ReadRecord(F.TerminalRecord)), expected);
  }

  // A launcher that can resume has a run entry with its hotkey and a resume entry with Shift added;
  // both entries and both keys start what they say.
  void paletteEntriesOfALauncher() {
    TCommandWindow F;
    F.WriteSettings(F.Root, F.Root, TCommandWindow::LaunchersSection({{"Gem", skDefault, "gemini", "Ctrl+K"}}));
    QVERIFY(F.Start());

    const auto Run = [&F](const QString& Filter, QStringList* Rows) {
      QFile::remove(F.TerminalRecord);
      TDialogScript Script({{IsFilter, [Filter, Rows](TDialogForm* D) {
                               QListWidget* List = static_cast<TFilterForm*>(D)->List();
                               for (int I = 0; Rows && I < List->count(); ++I)
                                 *Rows << RowText(List->item(I));
                               QTest::keyClicks(static_cast<TFilterForm*>(D)->FilterEdit(), Filter);
                               PressKey(D, Qt::Key_Return);
                             }}});
      QVERIFY(F.WaitActive());
      F.Press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
      QVERIFY(Script.Finished());
      QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(F.TerminalRecord), 20000);
    };
    QStringList Rows;
    Run(QStringLiteral("resume gem"), &Rows);
    QCOMPARE(RecordedCommand(ReadRecord(F.TerminalRecord)), QStringLiteral("gemini --resume"));
    QVERIFY(Rows.contains(QStringLiteral("Run Gem\tCtrl+K")));
    QVERIFY(Rows.contains(QStringLiteral("Resume a session of Gem\tCtrl+Shift+K")));
    QCOMPARE(Rows.filter(QStringLiteral("Gem")).size(), 2);
    Run(QStringLiteral("gem ctrl+k"), nullptr);
    QCOMPARE(RecordedCommand(ReadRecord(F.TerminalRecord)), QStringLiteral("gemini"));

    for (const auto& [Mods, Expected] : {std::pair{Qt::ControlModifier | Qt::ShiftModifier, "gemini --resume"},
                                         std::pair{Qt::KeyboardModifiers(Qt::ControlModifier), "gemini"}}) {
      QFile::remove(F.TerminalRecord);
      QVERIFY(F.WaitActive());
      F.Press(Qt::Key_K, Mods);
      QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(F.TerminalRecord), 20000);
      QCOMPARE(RecordedCommand(ReadRecord(F.TerminalRecord)), QString::fromLatin1(Expected));
    }
  }

  void folderHotkeyTakesNoTakenKey_data() {
    QTest::addColumn<QString>("hotkey");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<QString>("started"); // what the key starts instead; empty: no launcher
    const int Ctrl = Qt::ControlModifier, Alt = Qt::AltModifier, Shift = Qt::ShiftModifier;
    QTest::newRow("the window's refresh") << "Ctrl+R" << int(Qt::Key_R) << Ctrl << "";
    QTest::newRow("the panel's filter") << "ctrl + s" << int(Qt::Key_S) << Ctrl << "";
    QTest::newRow("the panel's next tab") << "Ctrl+Tab" << int(Qt::Key_Tab) << Ctrl << "";
    QTest::newRow("the panel's back") << "Alt+Left" << int(Qt::Key_Left) << Alt << "";
    QTest::newRow("a cursor key of the list") << "Ctrl+Home" << int(Qt::Key_Home) << Ctrl << "";
    QTest::newRow("a launcher of the settings") << "Ctrl+5" << int(Qt::Key_5) << Ctrl << "gemini";
    QTest::newRow("its resume form") << "Ctrl+Shift+5" << int(Qt::Key_5) << (Ctrl | Shift) << "gemini --resume";
    QTest::newRow("no Ctrl, Alt or Meta") << "Shift+J" << int(Qt::Key_J) << Shift << "";
  }

  // A launcher file that came with a folder asks for a key the program or the user's own launchers
  // answer: the key keeps its meaning, the launcher shows no hotkey and says why.
  void folderHotkeyTakesNoTakenKey() {
    QFETCH(QString, hotkey);
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(QString, started);
    TCommandWindow F;
    F.File(QStringLiteral("a.txt"), 1);
    WriteLauncherFile(F.Root, {{"Mine", skDefault, "echo mine", hotkey}});
    F.WriteSettings(F.Root, F.Root); // the built-in launchers: the fifth is gemini on Ctrl+5
    QVERIFY(F.Start());
    F.Active()->SetAutoRefresh(false);
    const TLaunchButton* Button = StripButton(*F.Form, QStringLiteral("Mine"));
    QVERIFY(Button);
    QCOMPARE(Button->SubCaption(), QString());
    QVERIFY2(Button->toolTip().contains(TranslateFmt(QStringLiteral("Launch.HotkeyIgnored"), {hotkey})),
             qPrintable(Button->toolTip()));
    F.File(QStringLiteral("new.txt"));
    const TStrayDialogs Stray;
    F.Press(Qt::Key(key), Qt::KeyboardModifiers(mods));
    QCOMPARE(Stray.Count(), 0); // the launcher file's question would be one
    if (hotkey == QLatin1String("Ctrl+R"))
      QVERIFY(TCommandWindow::Names(F.Active()).contains(QStringLiteral("new.txt")));
    if (started.isEmpty())
      return;
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(F.TerminalRecord), 20000);
    QCOMPARE(RecordedCommand(ReadRecord(F.TerminalRecord)), started);
  }

  // Ctrl+P is free, Ctrl+Shift+P opens the palette: a launcher file's assistant keeps the first and
  // cannot resume on the second.
  void folderResumeFormTakesNoTakenKey() {
    TCommandWindow F;
    WriteLauncherFile(F.Root, {{"Gem", skDefault, "gemini", "Ctrl+P"}});
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    QCOMPARE(StripButton(*F.Form, QStringLiteral("Gem"))->SubCaption(), QStringLiteral("Ctrl+P"));
    TDialogScript Script({{IsFilter, PressEscape}});
    F.Press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(Script.Finished());
    QVERIFY(!QFile::exists(F.TerminalRecord));
  }

  // The first run of a launcher file's command shows it as it will run and asks. No runs nothing and
  // asks again next time; yes holds for the file as it is, also after a restart of the window, and
  // ends when the file changes.
  void launcherFileAsksOnce() {
    TCommandWindow F;
    const QString Sub = F.Dir(QStringLiteral("sub"));
    const QString File = WriteLauncherFile(F.Root, {{"Mine", skDefault, "echo {folder}", "Ctrl+Alt+J"}});
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    QCOMPARE(StripButton(*F.Form, QStringLiteral("Mine"))->SubCaption(), QStringLiteral("Ctrl+Alt+J"));
    // Presses the hotkey; Answer acts on the question (none may come without one). The question's text.
    const auto Run = [&F](const char* Answer) {
      QFile::remove(F.TerminalRecord);
      [&F] { QVERIFY(F.WaitActive()); }();
      if (!Answer) {
        const TStrayDialogs Stray;
        F.Press(Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
        return Stray.Count() == 0 ? QString() : QStringLiteral("<unexpected question>");
      }
      TDialogScript Script({{IsQuestion, Click(Answer)}});
      F.Press(Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
      return Script.Finished() ? Script.Texts.first() : QStringLiteral("<no question>");
    };
    const auto Started = [&F] {
      return QTest::qWaitFor([&F] { return QFile::exists(F.TerminalRecord); }, 20000)
                 ? RecordedCommand(ReadRecord(F.TerminalRecord))
                 : QString();
    };
    const QString Expanded = QStringLiteral("echo '%1'").arg(F.Root);
    const QString Question = Run("Dialog.No");
    QVERIFY2(Question.contains(Expanded) && Question.contains(File), qPrintable(Question));
    QVERIFY(!QFile::exists(F.TerminalRecord));
    QVERIFY(Run("Dialog.No").contains(Expanded));
    QVERIFY(Run("Dialog.Yes").contains(Expanded));
    QCOMPARE(Started(), Expanded);
    QCOMPARE(Run(nullptr), QString());
    QCOMPARE(Started(), Expanded);

    // Changed contents, read when the window shows another folder.
    WriteLauncherFile(F.Root, {{"Mine", skDefault, "echo changed {folder}", "Ctrl+Alt+J"}});
    QVERIFY(F.MoveTo(QStringLiteral("sub")));
    F.Press(Qt::Key_Return);
    QCOMPARE(F.Active()->Path(), Sub);
    const QString Changed = QStringLiteral("echo changed '%1'").arg(Sub);
    QVERIFY(Run("Dialog.Yes").contains(Changed));
    QCOMPARE(Started(), Changed);

    QVERIFY(F.Close());
    QVERIFY(F.Start());
    QCOMPARE(Run(nullptr), QString());
    QCOMPARE(Started(), Changed);
  }

  void everyWayToRunAsks_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("header button") << "button";
    QTest::newRow("command palette") << "palette";
    QTest::newRow("context menu") << "menu";
  }

  void everyWayToRunAsks() {
    QFETCH(QString, way);
    TCommandWindow F;
    const QString File = WriteLauncherFile(F.Root, {{"Mine", skDefault, "echo {folder}", ""}});
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    QList<TDialogStep> Steps;
    if (way == QLatin1String("palette"))
      Steps << TDialogStep{IsFilter, [](TDialogForm* D) {
                             QTest::keyClicks(static_cast<TFilterForm*>(D)->FilterEdit(), QStringLiteral("run mine"));
                             PressKey(D, Qt::Key_Return);
                           }};
    Steps << TDialogStep{IsQuestion, Click("Dialog.Yes")};
    TDialogScript Script(Steps);
    if (way == QLatin1String("button")) {
      QTest::mouseClick(StripButton(*F.Form, QStringLiteral("Mine")), Qt::LeftButton);
    } else if (way == QLatin1String("palette")) {
      F.Press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    } else {
      F.Form->ShowPanelMenu(F.Left(), QPointF(100, 100));
      ActionOf(F.Form->ContextMenu(), TranslateFmt(QStringLiteral("Menu.RunLauncher"), {QStringLiteral("Mine")}))
          ->trigger();
      F.Form->ContextMenu()->hide();
    }
    QVERIFY(Script.Finished());
    QVERIFY2(Script.Texts.last().contains(File), qPrintable(Script.Texts.last()));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(F.TerminalRecord), 20000);
    QCOMPARE(RecordedCommand(ReadRecord(F.TerminalRecord)), QStringLiteral("echo '%1'").arg(F.Root));
  }

  void commandLineRuns_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain text") << "make all" << "make all";
    QTest::newRow("blanks around") << "  make all  " << "make all";
    QTest::newRow("placeholder of the file under the cursor") << "wc -c {name}" << "wc -c 'my file.txt'";
  }

  // Text that is no change of folder runs in the active folder through the launcher machinery.
  void commandLineRuns() {
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    TCommandWindow F;
    const QString Sub = F.Dir(QStringLiteral("sub"));
    F.File(QStringLiteral("sub/my file.txt"), 1);
    F.WriteSettings(Sub, F.Root);
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("my file.txt")));
    F.Press(Qt::Key_F2);
    F.Type(typed);
    F.Press(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(F.TerminalRecord), 20000);
    const TRecord R = ReadRecord(F.TerminalRecord);
    QCOMPARE(R.Folder, Sub);
    QCOMPARE(RecordedCommand(R), expected);
    QCOMPARE(F.Form->CommandEdit()->text(), QString());
    QCOMPARE(F.Form->Config().CommandHistory.value(0), typed.trimmed());
    QCOMPARE(F.Left()->Path(), Sub);
  }
};

QTEST_MAIN(TWindowLaunchTest)
#include "tst_window_launch.moc"
