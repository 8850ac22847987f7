// The running window's keys: the key table in the list and while typing, inserting names into the
// command line, the command line's history and change-folder forms, and the command palette.
// labels: window
#include "tst_window_commands.h"

#include "uDriveMenu.h"
#include "uShortcuts.h"

#include <QListWidget>

namespace {

// "@" stands for the tree, "~" for the home folder.
QString Expand(const TWindowFixture& F, QString Text) {
  // Each "@" is replaced wherever it stands, so "cd @/a b" becomes a change to an absolute path.
  Text.replace(u'@', F.Root);
  // Only a leading "~" becomes the home folder. A typed "cd ~/x" starts with "c" and keeps its
  // tilde for the program to resolve, while the expected "~/x" turns into the home path plus "/x".
  if (Text.startsWith(u'~'))
    Text = F.Home.Path() + Text.mid(1);
  return Text;
}

} // namespace

// Each test builds its own window fixture, creates the files it needs and writes the settings
// before Start, so the panels open on folders that already exist. No state passes from one test to
// the next.
class TWindowKeysTest : public QObject {
  Q_OBJECT

private slots:
  // The key the palette and the function-key bar show beside a command is the key that runs it:
  // a row of the window's key table, or a key the panel takes for that command itself.
  void shownKeysRunTheirCommands() {
    TCommandWindow F;
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    int Checked = 0;
    for (const TCommand& C : F.Form->Commands().Commands()) {
      const QString Text = F.Form->Commands().KeyText(C.Id);
      if (Text.isEmpty())
        continue;
      // ParseShortcut fills Key and Shift from the text shown to the user, so a text that cannot
      // be read back as a key fails here under the command's name.
      quint16 Key = 0;
      TShiftState Shift;
      QVERIFY2(ParseShortcut(Text, Key, Shift), C.NameKey);
      const std::optional<TCommandId> Runs = F.Form->Commands().CommandOfKey(Key, Shift);
      // The window's table decides first: if it knows the key, it must name this very command,
      // even where the panel would take the key too. The panel is asked only when the table has no
      // entry.
      QVERIFY2(Runs ? *Runs == C.Id : F.Left()->OwnsKey(Key, Shift), C.NameKey);
      ++Checked;
    }
    // The fixed count keeps the loop from passing on an empty table or on commands that lost their
    // key text. It has to be changed whenever a command with a key is added or removed.
    QCOMPARE(Checked, 31); // all but the two number orders and the update check
  }

  void tabsAndRefresh() {
    TCommandWindow F;
    F.File(QStringLiteral("a.txt"));
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    // The two lists start at the same height whatever tabs each panel has.
    const auto ListTops = [&F] {
      // Both heights are mapped to the form, because positions relative to each list's own parent
      // could not be compared.
      return std::pair{F.Left()->List()->mapTo(F.Form.get(), QPoint()).y(),
                       F.Right()->List()->mapTo(F.Form.get(), QPoint()).y()};
    };
    const auto [LeftTop, RightTop] = ListTops();
    QCOMPARE(LeftTop, RightTop);
    F.Press(Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(F.Left()->TabCount(), 2);
    // The layout settles only when events are processed, so the heights are polled. Just the left
    // panel has a second tab, yet the right list has to move down with the left one.
    QTRY_COMPARE(ListTops().first, ListTops().second);
    QVERIFY(ListTops().first > LeftTop);
    F.Press(Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(F.Left()->TabCount(), 1);
    QCOMPARE(F.Right()->TabCount(), 1);
    // With one tab left on each side, both lists must return to the exact heights measured at the
    // start, not merely to equal ones.
    QTRY_COMPARE(ListTops(), std::pair(LeftTop, RightTop));

    // Without the watcher only the key shows what changed on disk.
    F.Left()->SetAutoRefresh(false);
    F.File(QStringLiteral("later.txt"));
    QVERIFY(!TCommandWindow::Names(F.Left()).contains(QStringLiteral("later.txt")));
    F.Press(Qt::Key_R, Qt::ControlModifier);
    QVERIFY(TCommandWindow::Names(F.Left()).contains(QStringLiteral("later.txt")));
  }

  // F3 enters a folder; F4 (edit) on a folder only beeps: no dialog, no editor, same folder.
  void viewAndEditOnAFolder() {
    TCommandWindow F;
    F.Dir(QStringLiteral("sub/deeper"));
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("sub")));
    {
      // The inner block limits the watch for dialogs to F4; the F3 press further down is outside
      // it.
      const TStrayDialogs Stray;
      F.Press(Qt::Key_F4);
      QCOMPARE(Stray.Count(), 0);
    }
    QCOMPARE(F.Left()->Path(), F.Root);
    QCOMPARE(F.CursorName(), QStringLiteral("sub"));
    QCOMPARE(F.Focus(), F.List());
    F.Press(Qt::Key_F3);
    QCOMPARE(F.Left()->Path(), F.Root + QStringLiteral("/sub"));
    // Entering a folder puts the cursor on its parent entry.
    QCOMPARE(F.CursorName(), ParentEntry().Name);
    QVERIFY(!QFile::exists(F.EditorRecord));
    QVERIFY(!QFile::exists(F.OpenRecord));
  }

  void editOpensTheEditor_data() {
    QTest::addColumn<QString>("editor"); // empty: the stand-in
    QTest::newRow("associated editor") << "";
    QTest::newRow("editor that cannot start") << "/nonexistent/editor --wait";
  }

  // F4 starts the editor of the file's extension on the file; one that cannot start is reported.
  void editOpensTheEditor() {
    QFETCH(QString, editor);
    TCommandWindow F;
    WriteTestFile(F.Root + QStringLiteral("/notes.txt"), "n");
    F.WriteSettings(F.Root, F.Root, QString(), editor);
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("notes.txt")));
    QList<TDialogStep> Steps;
    // Only the row with the broken editor expects a message. For the other row the script is
    // empty, and a dialog would be counted as stray.
    if (!editor.isEmpty())
      Steps << TDialogStep{IsMessage, PressReturn};
    TDialogScript Script(Steps);
    const TStrayDialogs Stray;
    F.Press(Qt::Key_F4);
    // This is checked without waiting, so the message has to be opened and answered while the key
    // press is still being handled.
    QVERIFY(Script.Finished());
    QCOMPARE(Stray.Count(), 0);
    if (!editor.isEmpty()) {
      // The second argument stays empty and the text is compared as a prefix, so the detail the
      // program adds to the message is not pinned down.
      const QString Start = TranslateFmt(QStringLiteral("Launch.EditorFailed"), {QuotedName(editor), QString()});
      QVERIFY2(Script.Texts.first().startsWith(Start), qPrintable(Script.Texts.first()));
      QVERIFY(F.WaitActive());
      QCOMPARE(F.Focus(), F.List());
      return;
    }
    // The editor is a process of its own and writes its record some time after the key press,
    // hence the long polling limit.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(F.EditorRecord), 20000);
    QCOMPARE(ReadRecord(F.EditorRecord).Args, QStringList{F.Root + QStringLiteral("/notes.txt")});
  }

  // In the command line the list's keys stay with the edit; the window's own keys still work.
  void typingInTheCommandLine() {
    TCommandWindow F;
    F.File(QStringLiteral("a.txt"));
    F.File(QStringLiteral(".hidden"));
    // The right panel shows another folder, so a copy started by F5 would leave other/a.txt behind
    // as evidence.
    F.WriteSettings(F.Root, F.Dir(QStringLiteral("other")));
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("a.txt")));
    F.Press(Qt::Key_F2);
    QCOMPARE(F.Focus(), F.Form->CommandEdit());
    F.Type(QStringLiteral("ls"));
    {
      const TStrayDialogs Stray;
      // In the list F5 would ask about copying and Ctrl+T would open a tab. While typing, neither
      // may happen, and the text "ls" must stay as it is.
      F.Press(Qt::Key_F5);
      F.Press(Qt::Key_T, Qt::ControlModifier);
      QCOMPARE(Stray.Count(), 0);
    }
    QCOMPARE(F.Left()->TabCount(), 1);
    QVERIFY(!QFile::exists(F.Root + QStringLiteral("/other/a.txt")));
    QCOMPARE(F.Form->CommandEdit()->text(), QStringLiteral("ls"));

    QVERIFY(!TCommandWindow::Names(F.Left()).contains(QStringLiteral(".hidden")));
    // Ctrl+H still works from the edit: it changes the setting and both panels at once, and leaves
    // the typed text and the focus alone.
    F.Press(Qt::Key_H, Qt::ControlModifier);
    QVERIFY(F.Form->Config().ShowHidden);
    QVERIFY(F.Left()->ShowHidden() && F.Right()->ShowHidden());
    QVERIFY(TCommandWindow::Names(F.Left()).contains(QStringLiteral(".hidden")));
    QCOMPARE(F.Form->CommandEdit()->text(), QStringLiteral("ls"));
    QCOMPARE(F.Focus(), F.Form->CommandEdit());

    F.Press(Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!F.Form->isVisible());
  }

  void insertIntoCommandLine_data() {
    QTest::addColumn<QString>("cursor");
    QTest::addColumn<bool>("fullPath");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("expected"); // "@" is the tree
    QTest::newRow("name") << "plain.txt" << false << "" << "plain.txt";
    QTest::newRow("name with a blank") << "my file.txt" << false << "" << "'my file.txt'";
    // Read without the C++ escapes, the result is 'it'\''s': the quoted part is closed, an escaped
    // quote is added and a new quoted part begins.
    QTest::newRow("name with a quote") << "it's" << false << "" << "'it'\\''s'";
    QTest::newRow("name with shell characters") << "a;b$c" << false << "" << "'a;b$c'";
    // The full path is expected without quotes, so this row holds only while the tree's own path
    // has no character that needs quoting.
    QTest::newRow("full path") << "plain.txt" << true << "" << "@/plain.txt";
    QTest::newRow("full path with a blank") << "my file.txt" << true << "" << "'@/my file.txt'";
    QTest::newRow("after text") << "plain.txt" << false << "ls" << "ls plain.txt";
    // The blank already there serves as the separator; together with the row before, this shows
    // that exactly one blank stands before the name.
    QTest::newRow("after a blank") << "plain.txt" << false << "ls " << "ls plain.txt";
    QTest::newRow("folder") << "sub" << false << "cd" << "cd sub";
    QTest::newRow("parent entry") << ".." << false << "ls" << "ls";
  }

  // Ctrl+Enter puts the name under the cursor into the command line, Ctrl+Shift+Enter its full path.
  void insertIntoCommandLine() {
    QFETCH(QString, cursor);
    QFETCH(bool, fullPath);
    QFETCH(QString, before);
    QFETCH(QString, expected);
    TCommandWindow F;
    for (const char* Name : {"plain.txt", "my file.txt", "it's", "a;b$c"})
      F.File(QString::fromLatin1(Name));
    F.Dir(QStringLiteral("sub"));
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    // The text is set directly instead of typed, so the focus stays in the list, where Ctrl+Enter
    // has to be pressed.
    F.Form->CommandEdit()->setText(before);
    QVERIFY(F.MoveTo(cursor));
    F.Press(Qt::Key_Return, fullPath ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
    expected.replace(u'@', F.Root);
    QCOMPARE(F.Form->CommandEdit()->text(), expected);
    QCOMPARE(F.Left()->Path(), F.Root);
    // Only the parent entry has equal texts: nothing is inserted, so the focus must not move to
    // the command line either.
    if (expected == before) {
      QCOMPARE(F.Focus(), F.List());
      return;
    }
    QCOMPARE(F.Focus(), F.Form->CommandEdit());
    // The text cursor ends up behind the inserted name, so typing can go on from there.
    QCOMPARE(F.Form->CommandEdit()->cursorPosition(), expected.size());
  }

  // An inserted name is one word of the command the shell runs, whatever characters it holds.
  void insertedNamesRunAsTheyAre() {
    TCommandWindow F;
    const TEnvVar Runs("TERMINAL_RUNS", "1");
    // Each of the first three names would create a file "pwned" if the shell evaluated it. The
    // last holds both kinds of quotes and a blank.
    const QStringList Names = {QStringLiteral("$(touch pwned) x.txt"), QStringLiteral("`touch pwned`"),
                               QStringLiteral("a;touch pwned"), QStringLiteral("it's \"here\"")};
    for (const QString& Name : Names)
      F.File(Name);
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    // The shell's printf repeats its format for each argument, so every word it gets comes out as
    // one line. A name split at its blank would give two lines and fail the comparison.
    F.Form->CommandEdit()->setText(QStringLiteral("printf '%s\\n'"));
    for (const QString& Name : Names) {
      QVERIFY(F.MoveTo(Name));
      F.Press(Qt::Key_Return, Qt::ControlModifier);
      // Inserting moved the focus to the command line; the next name has to be picked in the list
      // again.
      F.Form->ActivePanel()->FocusList();
    }
    F.Press(Qt::Key_F2);
    // This must be appended to the four names, so it relies on F2 keeping the text and the cursor
    // at its end.
    F.Type(QStringLiteral(" > out.txt"));
    F.Press(Qt::Key_Return);
    const QString Out = F.Root + QStringLiteral("/out.txt");
    QTRY_COMPARE_WITH_TIMEOUT(ReadTestFile(Out), (Names.join(u'\n') + u'\n').toUtf8(), 20000);
    // Checked only after the output has arrived, when the shell has already expanded every word.
    // The command runs in the tree, so "pwned" would appear there.
    QVERIFY(!QFile::exists(F.Root + QStringLiteral("/pwned")));
  }

  void commandLineHistory() {
    TCommandWindow F;
    F.Dir(QStringLiteral("sub"));
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    QLineEdit* Edit = F.Form->CommandEdit();
    F.Press(Qt::Key_F2);
    F.Press(Qt::Key_Up); // nothing to show yet
    QCOMPARE(Edit->text(), QString());
    // An index of -1 means that no history entry is shown.
    QCOMPARE(F.Form->HistoryIndex(), -1);

    // A finished change of folder gives the focus back to the list, so F2 is needed before each
    // command. The second command returns to the tree and becomes the newest entry.
    for (const QString& Command : {QStringLiteral("cd sub"), QStringLiteral("cd ..")}) {
      F.Press(Qt::Key_F2);
      F.Type(Command);
      F.Press(Qt::Key_Return);
    }
    QCOMPARE(F.Left()->Path(), F.Root);
    F.Press(Qt::Key_F2);
    // Entry 0 is the newest. The keys go through 0, 1, 1, 0, -1, -1, 0: Up stops at the oldest
    // entry, and Down past the newest gives an empty line and stays there.
    const QList<std::pair<Qt::Key, QString>> Steps = {
        {Qt::Key_Up, QStringLiteral("cd ..")},  {Qt::Key_Up, QStringLiteral("cd sub")},
        {Qt::Key_Up, QStringLiteral("cd sub")}, {Qt::Key_Down, QStringLiteral("cd ..")},
        {Qt::Key_Down, QString()},              {Qt::Key_Down, QString()},
        {Qt::Key_Up, QStringLiteral("cd ..")}};
    for (const auto& [Key, Shown] : Steps) {
      F.Press(Key);
      QCOMPARE(Edit->text(), Shown);
      QCOMPARE(Edit->cursorPosition(), Shown.size());
    }
    QCOMPARE(F.Form->HistoryIndex(), 0);
    // Escape leaves the history as well as the edit: the shown "cd .." is dropped without being
    // run.
    F.Press(Qt::Key_Escape);
    QCOMPARE(Edit->text(), QString());
    QCOMPARE(F.Form->HistoryIndex(), -1);
    QCOMPARE(F.Focus(), F.List());
    QCOMPARE(F.Left()->Path(), F.Root);
  }

  void changeFolder_data() {
    QTest::addColumn<QString>("start"); // below the tree
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // "@" the tree, "~" the home folder
    QTest::newRow("word alone goes home") << "" << "cd" << "~";
    QTest::newRow("word in capitals") << "" << "CD" << "~";
    QTest::newRow("relative") << "" << "cd sub" << "@/sub";
    QTest::newRow("relative, mixed case word") << "" << "Cd sub/deeper" << "@/sub/deeper";
    QTest::newRow("tilde and folder") << "" << "cd ~/x" << "~/x";
    QTest::newRow("tilde alone") << "sub" << "cd ~" << "~";
    QTest::newRow("quoted") << "" << "cd \"a b\"" << "@/a b";
    QTest::newRow("blank inside, unquoted") << "" << "cd a b" << "@/a b";
    QTest::newRow("two dots joined") << "sub" << "cd.." << "@";
    QTest::newRow("two dots") << "sub/deeper" << "cd .." << "@/sub";
    QTest::newRow("absolute") << "sub" << "cd @/a b" << "@/a b";
    // A failed change still counts as a handled command: the edit is emptied, the text goes into
    // the history and the list gets the focus.
    QTest::newRow("missing folder: stays") << "sub" << "cd nowhere" << "@/sub";
    // A name may end with blanks: they are dropped only when no folder has them.
    QTest::newRow("name ending in a blank") << "" << "cd trail " << "@/trail ";
    QTest::newRow("name ending in a blank, quoted") << "" << "cd \"trail \"" << "@/trail ";
    QTest::newRow("blank after a name without one") << "" << "cd sub " << "@/sub";
    QTest::newRow("both names exist: with the blank") << "" << "cd both " << "@/both ";
    QTest::newRow("both names exist: without") << "" << "cd both" << "@/both";
  }

  void changeFolder() {
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    TCommandWindow F;
    F.Dir(QStringLiteral("sub/deeper"));
    F.Dir(QStringLiteral("a b"));
    F.Dir(QStringLiteral("trail "));
    F.Dir(QStringLiteral("both"));
    // Both "both" and "both " exist, so the two rows using them show that an exact match wins over
    // the trimmed name.
    F.Dir(QStringLiteral("both "));
    QDir().mkpath(F.Home.Path() + QStringLiteral("/x"));
    F.WriteSettings(start.isEmpty() ? F.Root : F.Root + u'/' + start, F.Root);
    QVERIFY(F.Start());
    F.Press(Qt::Key_F2);
    F.Type(Expand(F, typed));
    F.Press(Qt::Key_Return);
    QCOMPARE(F.Left()->Path(), Expand(F, shown));
    QCOMPARE(F.Focus(), F.List());
    QCOMPARE(F.Form->CommandEdit()->text(), QString());
    // The history keeps the trimmed text even where the blank decided the folder: "cd trail "
    // opens "trail " but is remembered as "cd trail".
    QCOMPARE(F.Form->Config().CommandHistory.value(0), Expand(F, typed).trimmed());
    QVERIFY(!QFile::exists(F.TerminalRecord)); // a change of folder starts no terminal
  }

  void paletteRunsTheFoundEntry_data() {
    QTest::addColumn<QString>("filter");
    // The row's caption has the words the other way round, so each word must be matched on its
    // own.
    QTest::newRow("words in reverse order") << "tab new";
    QTest::newRow("key name") << "alt+f1";
  }

  void paletteRunsTheFoundEntry() {
    QFETCH(QString, filter);
    TCommandWindow F;
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    QStringList Rows;
    // The script has to exist before the key press, since the palette is filled in, read and
    // closed before Press returns.
    TDialogScript Script({{IsFilter, [&Rows, filter](TDialogForm* D) {
                             auto* Form = static_cast<TFilterForm*>(D);
                             QTest::keyClicks(Form->FilterEdit(), filter);
                             // The rows are read after filtering and before Return, which closes
                             // the palette. Comparing the whole list proves that the filter left
                             // exactly one entry.
                             for (int I = 0; I < Form->List()->count(); ++I)
                               Rows << RowText(Form->List()->item(I));
                             PressKey(D, Qt::Key_Return);
                           }}});
    F.Press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(Script.Finished());
    QCOMPARE(Script.Titles.first(), Tr("Palette.Title"));
    if (filter == QLatin1String("tab new")) {
      QCOMPARE(Rows, QStringList{Tr("Palette.NewTab") + QStringLiteral("\tCtrl+T")});
      QCOMPARE(F.Left()->TabCount(), 2);
      QCOMPARE(F.Right()->TabCount(), 1);
    } else {
      QCOMPARE(Rows, QStringList{Tr("Palette.DrivesLeft") + QStringLiteral("\tAlt+F1")});
      // The drive menu may appear a little after the palette has closed, so it is polled; the
      // right panel's menu must stay shut.
      QTRY_VERIFY(F.Left()->DriveMenu()->isVisible());
      QVERIFY(!F.Right()->DriveMenu()->isVisible());
    }
  }

  // Every command and launcher is listed; Enter without a row does nothing; Escape runs nothing and
  // gives the keyboard back to the list, also when the palette was opened from the command line.
  void paletteCancelled() {
    TCommandWindow F;
    F.File(QStringLiteral("a.txt"));
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    int Listed = 0;
    bool StayedOpen = false;
    TDialogScript Script({{IsFilter, [&](TDialogForm* D) {
                             auto* Form = static_cast<TFilterForm*>(D);
                             // The count is taken before anything is typed, while the list is
                             // still unfiltered.
                             Listed = Form->List()->count();
                             QTest::keyClicks(Form->FilterEdit(), QStringLiteral("zzzz"));
                             PressKey(D, Qt::Key_Return);
                             // Return on the emptied list must leave the palette open; otherwise
                             // the Escape that follows would have nothing to cancel.
                             StayedOpen = D->isVisible() && Form->List()->count() == 0;
                             PressKey(D, Qt::Key_Escape);
                           }}});
    QVERIFY(F.MoveTo(QStringLiteral("a.txt")));
    // Opening the palette from the command line makes the focus check at the end meaningful: the
    // list has to get the focus, not the edit that had it before.
    F.Press(Qt::Key_F2);
    F.Press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(Script.Finished());
    QCOMPARE(Listed, 33 + 6 + 4); // the commands, the six built-in launchers, four of them resuming
    QVERIFY(StayedOpen);
    QVERIFY(F.WaitActive());
    QCOMPARE(F.Focus(), F.List());
    QCOMPARE(F.Left()->TabCount(), 1);
    QCOMPARE(F.CursorName(), QStringLiteral("a.txt"));
  }
};

// The test class is declared in a source file, so the moc output has to be included after it;
// without it the class's meta-object would be undefined at link time.
QTEST_MAIN(TWindowKeysTest)
#include "tst_window_keys.moc"
