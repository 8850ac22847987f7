// The file commands pressed in the running window: copy, move, rename, new folder, new file, delete
// to the trash and for good, and the overwrite question; the dialogs are answered through the real
// dialog windows and the results are checked on disk and in both panels.
// labels: fileops
#include "tst_window_commands.h"

#include "uPlatformError.h"

#include <QScopeGuard>

namespace {

// "@L" and "@R" stand for the folders of the left and the right panel.
QString Place(const QString& Text, const QString& Left, const QString& Right) {
  // The copy is needed because replace() works in place. "@L/sub/inner" with a left folder of /x
  // becomes "/x/sub/inner"; text without a marker, such as "b.txt", passes through unchanged and
  // so stays relative.
  QString Result = Text;
  return Result.replace(QStringLiteral("@L"), Left).replace(QStringLiteral("@R"), Right);
}

QStringList FolderNames(const QString& Dir) {
  // Hidden entries count too, so a leftover dot file would fail a comparison. The name order lets
  // the result be compared directly with literal lists, which therefore have to be written in that
  // order.
  return QDir(Dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

// Each test slot builds its own window on its own folders, so no state passes from one row to the
// next; a slot named with _data supplies the rows for the slot of the same name. The usual order
// is files, settings, Start, cursor, dialog script, key press. The script has to exist before the
// key press, because the command opens its dialogs during the press and the script answers them
// from a timer.
class TWindowFilesTest : public QObject {
  Q_OBJECT

  // The left panel on Root/left with a.txt ("aaa"), the right one on Root/right.
  static void TwoFolders(TCommandWindow& F) {
    WriteTestFile(F.Dir(QStringLiteral("left")) + QStringLiteral("/a.txt"), "aaa");
    // The settings have to be on disk before Start, which opens the panels on these folders. The
    // left folder was already made by the line above; the right one is made here and stays empty.
    F.WriteSettings(F.Root + QStringLiteral("/left"), F.Dir(QStringLiteral("right")));
  }

private slots:
  void copyAndMove_data() {
    QTest::addColumn<bool>("move");
    QTest::addColumn<QString>("typed"); // empty: the proposed destination as it stands
    QTest::addColumn<QString>("target");
    QTest::newRow("copy into the other folder") << false << "" << "@R/a.txt";
    QTest::newRow("copy to a new name") << false << "@R/b.txt" << "@R/b.txt";
    // A bare name is taken relative to the panel the file comes from, not to the proposed folder,
    // hence @L in the target.
    QTest::newRow("copy to a new relative name") << false << "b.txt" << "@L/b.txt";
    // The trailing slash makes the typed text a folder: it is created and the file keeps its own
    // name inside it.
    QTest::newRow("copy into a new folder") << false << "@R/new/" << "@R/new/a.txt";
    QTest::newRow("move into the other folder") << true << "" << "@R/a.txt";
    QTest::newRow("move to a new name") << true << "@R/b.txt" << "@R/b.txt";
  }

  void copyAndMove() {
    QFETCH(bool, move);
    QFETCH(QString, typed);
    QFETCH(QString, target);
    TCommandWindow F;
    TwoFolders(F);
    QVERIFY(F.Start());
    // The folders are read from the panels, so this has to follow Start. They also serve to expand
    // the markers in the typed and expected paths.
    const QString Left = F.Left()->Path(), Right = F.Right()->Path();
    QVERIFY(F.MoveTo(QStringLiteral("a.txt")));
    QString Proposed;
    // The proposal is noted before anything is typed, since TypeValues replaces the text of the
    // edit. An empty "typed" confirms the proposal untouched.
    TDialogScript Script({{IsInput, [&](TDialogForm* D) {
                             Proposed = D->findChild<QLineEdit*>()->text();
                             typed.isEmpty() ? PressReturn(D) : TypeValues({Place(typed, Left, Right)})(D);
                           }}});
    F.Press(move ? Qt::Key_F6 : Qt::Key_F5);
    QVERIFY(Script.Finished());
    QCOMPARE(Script.Titles.first(), Tr(move ? "Cmd.MoveTitle" : "Cmd.CopyTitle"));
    // The whole dialog text is compared, so the prompt has to name the single file in curly quotes
    // and no further label may hold text.
    QCOMPARE(Script.Texts.first(),
             TranslateFmt(move ? QStringLiteral("Cmd.MovePrompt") : QStringLiteral("Cmd.CopyPrompt"),
                          {QStringLiteral("\u201Ca.txt\u201D")}));
    // The proposal ends in a slash, which marks it as a folder to copy into rather than a new
    // name.
    QCOMPARE(Proposed, Right + u'/');
    // QFETCH made a local copy, so expanding the markers here leaves the row's data alone. It
    // can't be done in the data slot, where the panels' folders aren't known yet.
    target = Place(target, Left, Right);
    QCOMPARE(ReadTestFile(target), QByteArray("aaa"));
    // A copy keeps the source and a move removes it, so the file's existence has to be the
    // opposite of "move".
    QCOMPARE(QFile::exists(Left + QStringLiteral("/a.txt")), !move);
    // Both panels show the result.
    const QString Shown = target.mid(target.lastIndexOf(u'/') + 1);
    // The right panel lists only its own level. For "@R/new/a.txt" the parent is the folder "new",
    // and for "@L/b.txt" it is the left folder, so both rows skip this check.
    if (QFileInfo(target).path() == Right)
      QVERIFY(TCommandWindow::Names(F.Right()).contains(Shown));
    QCOMPARE(TCommandWindow::Names(F.Left()).contains(QStringLiteral("a.txt")), !move);
  }

  // Cancel leaves everything as it was.
  void copyCancelled() {
    TCommandWindow F;
    TwoFolders(F);
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("a.txt")));
    TDialogScript Script({{IsInput, PressEscape}});
    F.Press(Qt::Key_F5);
    QVERIFY(Script.Finished());
    // The destination has to be completely empty: Escape at the prompt may not leave even a
    // partial or hidden file behind.
    QCOMPARE(FolderNames(F.Right()->Path()), QStringList());
  }

  void failuresReported_data() {
    QTest::addColumn<bool>("move");
    QTest::addColumn<QString>("cursor");
    QTest::addColumn<QString>("typed"); // empty: the proposed destination
    QTest::addColumn<QString>("error");
    // Both panels stand on the same folder in this test, so the proposed destination is the folder
    // the file is already in.
    QTest::newRow("copy onto itself") << false << "a.txt" << "" << "Ops.SameSourceTarget";
    // The destination lies below the folder being moved, which would put "sub" inside itself.
    QTest::newRow("folder into itself") << true << "sub" << "@L/sub/inner" << "Ops.IntoItself";
  }

  // What the engine could not do is listed after the job, path and reason; nothing is lost.
  void failuresReported() {
    QFETCH(bool, move);
    QFETCH(QString, cursor);
    QFETCH(QString, typed);
    QFETCH(QString, error);
    TCommandWindow F;
    WriteTestFile(F.Root + QStringLiteral("/sub/a.txt"), "aaa");
    WriteTestFile(F.Root + QStringLiteral("/a.txt"), "top");
    // One folder in both panels is what turns the unchanged proposal into a copy onto itself. It
    // also means that "@L" and "@R" expand to the same path.
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(cursor));
    // Two dialogs are expected in this order: the destination prompt, then the report, which is
    // closed with Enter. If no report came, the script would stay one step short and Finished
    // would fail.
    TDialogScript Script({{IsInput, typed.isEmpty() ? std::function<void(TDialogForm*)>(PressReturn)
                                                    : TypeValues({Place(typed, F.Root, F.Root)})},
                          {IsMessage, PressReturn}});
    F.Press(move ? Qt::Key_F6 : Qt::Key_F5);
    QVERIFY(Script.Finished());
    const QString Line = TranslateFmt(QStringLiteral("Ops.ErrorLine"), {F.Root + u'/' + cursor, Translate(error)});
    // The report may hold more than this line, so only containment is checked; the full text is
    // printed on failure.
    QVERIFY2(Script.Texts.last().contains(Line), qPrintable(Script.Texts.last()));
    QCOMPARE(ReadTestFile(F.Root + QStringLiteral("/a.txt")), QByteArray("top"));
    // The exact list proves both that the file in "sub" survived and that no "inner" was created
    // before the refusal.
    QCOMPARE(FolderNames(F.Root + QStringLiteral("/sub")), QStringList{"a.txt"});
  }

  // The number of answers is also the number of questions expected. "No to all" and "yes to all"
  // have one answer for two files, and "cancel" ends the job at the first question, leaving both
  // targets old.
  void overwriteQuestion_data() {
    QTest::addColumn<QStringList>("answers"); // caption keys, one per question
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::newRow("skip, then replace") << QStringList{"Dialog.No", "Dialog.Yes"} << QByteArray("old a")
                                        << QByteArray("new b");
    QTest::newRow("replace, then skip") << QStringList{"Dialog.Yes", "Dialog.No"} << QByteArray("new a")
                                        << QByteArray("old b");
    QTest::newRow("no to all") << QStringList{"Overwrite.NoAll"} << QByteArray("old a") << QByteArray("old b");
    QTest::newRow("yes to all") << QStringList{"Overwrite.YesAll"} << QByteArray("new a") << QByteArray("new b");
    QTest::newRow("cancel") << QStringList{"Dialog.Cancel"} << QByteArray("old a") << QByteArray("old b");
  }

  // Two marked files whose targets exist: each asks unless an answer covered all.
  void overwriteQuestion() {
    QFETCH(QStringList, answers);
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    TCommandWindow F;
    const QString Left = F.Dir(QStringLiteral("left")), Right = F.Dir(QStringLiteral("right"));
    // The content tells which version survived: the left folder holds "new a" and "new b", the
    // right one "old a" and "old b".
    for (const char* Name : {"a", "b"}) {
      WriteTestFile(Left + u'/' + QLatin1String(Name), QByteArray("new ") + Name);
      WriteTestFile(Right + u'/' + QLatin1String(Name), QByteArray("old ") + Name);
    }
    F.WriteSettings(Left, Right);
    QVERIFY(F.Start());
    // Ctrl+A marks both files, so that F5 handles them as one job and an answer for all has a
    // second file to apply to.
    F.Press(Qt::Key_A, Qt::ControlModifier);
    QList<TDialogStep> Steps{{IsInput, PressReturn}};
    // The lambda holds its own copy of the caption key. Click() would not do here, as it keeps
    // only a character pointer and the keys are QStrings.
    for (const QString& Answer : answers)
      Steps << TDialogStep{IsOverwrite, [Answer](TDialogForm* D) { ClickButton(D, Translate(Answer)); }};
    TDialogScript Script(Steps);
    F.Press(Qt::Key_F5);
    QVERIFY(Script.Finished());
    // Index 0 is the destination prompt, so index 1 is the first overwrite question, and it has to
    // be about "a". Only its first line is compared. value() gives an empty string if the question
    // never came, so the comparison fails instead of reading past the end.
    QCOMPARE(Script.Texts.value(1).section(u'\n', 0, 0), QStringLiteral("Overwrite \u201Ca\u201D?"));
    QCOMPARE(Script.Defaults.value(1), Tr("Dialog.No"));
    QCOMPARE(ReadTestFile(Right + QStringLiteral("/a")), a);
    QCOMPARE(ReadTestFile(Right + QStringLiteral("/b")), b);
    // Whatever the answers, a copy leaves its source as it was.
    QCOMPARE(ReadTestFile(Left + QStringLiteral("/a")), QByteArray("new a"));
    QVERIFY(!F.List()->AnyMarked()); // the job's marks are cleared
  }

  // The "after" lists have to be in name order, because they are compared with sorted listings:
  // "A.txt" comes before "b.txt", and "new" before "other".
  void rename_data() {
    QTest::addColumn<QString>("source");     // the name under the cursor at first
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("after");  // the folder afterwards
    QTest::addColumn<QString>("cursor");     // the name under the cursor afterwards
    QTest::addColumn<bool>("overwrite");     // the overwrite question comes (and is answered Yes)
    QTest::addColumn<QString>("message");    // the refusal shown
    // The full English sentence is expected here, while the rows with "Cmd.Exists" carry a key
    // that the test turns into its sentence with the typed name.
    const QString Invalid = QStringLiteral("\u201Cx/y\u201D is not a valid name.");
    const QStringList All{"a.txt", "b.txt", "dir", "other"};
    // clang-format off
    QTest::newRow("new name") << "a.txt" << "c.txt" << QStringList{"b.txt", "c.txt", "dir", "other"} << "c.txt" << false << "";
    // The new name differs only in case, so this must pass as a plain rename without an overwrite
    // question about the file itself.
    QTest::newRow("letter case only") << "a.txt" << "A.txt" << QStringList{"A.txt", "b.txt", "dir", "other"} << "A.txt" << false << "";
    QTest::newRow("unchanged") << "a.txt" << "a.txt" << All << "a.txt" << false << "";
    // One file disappears from the list: a.txt takes the place of b.txt, and the content check
    // later proves that it was the data of a.txt that stayed.
    QTest::newRow("over an existing file") << "a.txt" << "b.txt" << QStringList{"b.txt", "dir", "other"} << "b.txt" << true << "";
    QTest::newRow("invalid name") << "a.txt" << "x/y" << All << "a.txt" << false << Invalid;
    // A rename never moves into a folder of the new name, and a folder replaces nothing.
    QTest::newRow("file to a folder's name") << "a.txt" << "dir" << All << "a.txt" << false << "Cmd.Exists";
    QTest::newRow("folder to a folder's name") << "dir" << "other" << All << "dir" << false << "Cmd.Exists";
    QTest::newRow("folder to a file's name") << "dir" << "b.txt" << All << "dir" << false << "Cmd.Exists";
    QTest::newRow("folder to a new name") << "dir" << "new" << QStringList{"a.txt", "b.txt", "new", "other"} << "new" << false << "";
    // clang-format on
  }

  void rename() {
    QFETCH(QString, source);
    QFETCH(QString, typed);
    QFETCH(QStringList, after);
    QFETCH(QString, cursor);
    QFETCH(bool, overwrite);
    QFETCH(QString, message);
    TCommandWindow F;
    WriteTestFile(F.Root + QStringLiteral("/a.txt"), "aaa");
    WriteTestFile(F.Root + QStringLiteral("/b.txt"), "bbb");
    // The folders hold a file each, so that merging one into the other, or moving a file into one,
    // would show in their contents.
    WriteTestFile(F.Root + QStringLiteral("/dir/inside"), "in dir");
    WriteTestFile(F.Root + QStringLiteral("/other/inside"), "in other");
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(source));
    QString Selected;
    QList<TDialogStep> Steps{RenameStep(Selected, typed)};
    if (!message.isEmpty())
      Steps << TDialogStep{IsMessage, PressReturn};
    // Not expected for the other rows: then it never comes and the script stays one step short.
    Steps << TDialogStep{IsOverwrite, Click("Dialog.Yes")};
    TDialogScript Script(Steps);
    F.Press(Qt::Key_F6, Qt::ShiftModifier);
    // The rename dialog counts as one, plus one more for a refusal or an overwrite question.
    // "c.txt" gives 1, while "b.txt" and "x/y" give 2. An overwrite question in a row that expects
    // none would raise the count and fail here.
    QCOMPARE(Script.Acted(), 1 + (!message.isEmpty() || overwrite ? 1 : 0));
    if (message == QLatin1String("Cmd.Exists"))
      QCOMPARE(Script.Texts.last(), QStringLiteral("\u201C%1\u201D already exists.").arg(typed));
    else if (!message.isEmpty())
      QCOMPARE(Script.Texts.last(), message);
    // The part before the first dot is expected: "a" for "a.txt", and the whole name for "dir",
    // which has no dot.
    QCOMPARE(Selected, source.section(u'.', 0, 0)); // the base name is preselected
    QCOMPARE(FolderNames(F.Root), after);
    // The panel has its own row order, so its names are sorted before they are compared with the
    // expected list. Disk and panel have to agree, which shows that the panel was read again.
    QStringList Listed = TCommandWindow::Names(F.Left());
    Listed.sort();
    QCOMPARE(Listed, after);
    QCOMPARE(F.CursorName(), cursor);
    // After an accepted rename the new name has to hold the old data, also where it replaced
    // b.txt, which held "bbb". Folder rows are left out because they have no content to read as a
    // file.
    if (message.isEmpty() && source == QLatin1String("a.txt"))
      QCOMPARE(ReadTestFile(F.Root + u'/' + typed), QByteArray("aaa"));
    // Folders keep what they held.
    for (const QString& Folder : {QStringLiteral("dir"), QStringLiteral("other")})
      if (after.contains(Folder))
        QCOMPARE(FolderNames(F.Root + u'/' + Folder), QStringList{QStringLiteral("inside")});
  }

  void makeFolder_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("created"); // a folder that exists afterwards
    QTest::addColumn<QString>("cursor");
    QTest::addColumn<bool>("message");
    QTest::newRow("one folder") << "new" << "new" << "new" << false;
    // Both levels are created, but the cursor goes to "a", the only one of the two that is a row
    // in the panel.
    QTest::newRow("nested folders") << "a/b" << "a/b" << "a" << false;
    // Blanks at both ends of the typed name are dropped before the folder is made.
    QTest::newRow("blanks around") << "  spaced  " << "spaced" << "spaced" << false;
    // When the name is taken, the cursor stays on the parent entry, where it stood at the start.
    QTest::newRow("an existing folder") << "sub" << "sub" << ParentEntry().Name << true;
    // "created" is empty because the name belongs to a file, so there is no folder to look for
    // afterwards.
    QTest::newRow("an existing file") << "file.txt" << "" << ParentEntry().Name << true;
  }

  void makeFolder() {
    QFETCH(QString, typed);
    QFETCH(QString, created);
    QFETCH(QString, cursor);
    QFETCH(bool, message);
    TCommandWindow F;
    F.Dir(QStringLiteral("work/sub"));
    F.File(QStringLiteral("work/file.txt"));
    const QString Work = F.Root + QStringLiteral("/work");
    F.WriteSettings(Work, Work);
    QVERIFY(F.Start());
    // The refusal step is added only to rows that expect one; Finished then demands that every
    // step was used.
    QList<TDialogStep> Steps{{IsInput, TypeValues({typed})}};
    if (message)
      Steps << TDialogStep{IsMessage, PressReturn};
    TDialogScript Script(Steps);
    F.Press(Qt::Key_F7);
    QVERIFY(Script.Finished());
    if (message)
      QCOMPARE(Script.Texts.last(), QStringLiteral("\u201C%1\u201D already exists.").arg(typed));
    if (!created.isEmpty())
      QVERIFY(QFileInfo(Work + u'/' + created).isDir());
    QCOMPARE(F.CursorName(), cursor);
    // The key was pressed in the left panel, so the right one, on the same folder, shows the new
    // entry only if the command refreshed it as well.
    QStringList Listed = TCommandWindow::Names(F.Right()); // the other panel re-read
    Listed.sort();
    QCOMPARE(Listed, FolderNames(Work));
  }

  void newFile_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("content");  // what the file holds afterwards
    QTest::addColumn<QString>("messageKey"); // the refusal shown, formatted with the name
    QTest::newRow("new") << "n.txt" << QByteArray() << "";
    // The typed name exists already: its content has to survive, and the file is still opened in
    // the editor.
    QTest::newRow("existing file is kept") << "keep.txt" << QByteArray("kept") << "";
    // For the two refused names "content" is not looked at, since the test returns before reading
    // the file.
    QTest::newRow("invalid name") << "a/b.txt" << QByteArray() << "Cmd.InvalidName";
    QTest::newRow("name of a folder") << "sub.txt" << QByteArray() << "Cmd.NewFileFailed";
  }

  // Shift+F4 creates the file (when it is new), puts the cursor on it and opens it in the editor of
  // its extension.
  void newFile() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, content);
    QFETCH(QString, messageKey);
    TCommandWindow F;
    WriteTestFile(F.Root + QStringLiteral("/keep.txt"), "kept");
    // A folder with the extension of a text file: the name itself is valid, so the failure comes
    // from creating the file and not from the name check.
    F.Dir(QStringLiteral("sub.txt"));
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    QList<TDialogStep> Steps{{IsInput, TypeValues({typed})}};
    if (!messageKey.isEmpty())
      Steps << TDialogStep{IsMessage, PressReturn};
    TDialogScript Script(Steps);
    F.Press(Qt::Key_F4, Qt::ShiftModifier);
    QVERIFY(Script.Finished());
    const QString Full = F.Root + u'/' + typed;
    if (!messageKey.isEmpty()) {
      // The second value is left empty and only the beginning is compared, so a reason following
      // the name may have any wording.
      const QString Start = TranslateFmt(messageKey, {QStringLiteral("\u201C%1\u201D").arg(typed), QString()});
      QVERIFY2(Script.Texts.last().startsWith(Start), qPrintable(Script.Texts.last()));
      // A refusal leaves the folder exactly as it was set up, with no new file, and the cursor
      // unmoved.
      QCOMPARE(FolderNames(F.Root), (QStringList{"keep.txt", "sub.txt"}));
      QVERIFY(QFileInfo(F.Root + QStringLiteral("/sub.txt")).isDir());
      QCOMPARE(F.CursorName(), ParentEntry().Name);
      return;
    }
    QCOMPARE(ReadTestFile(Full), content);
    QCOMPARE(F.CursorName(), typed);
    QVERIFY(TCommandWindow::Names(F.Right()).contains(typed));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(F.EditorRecord), 20000);
    const TRecord R = ReadRecord(F.EditorRecord);
    // The editor gets exactly one argument, the full path, and is started in the file's folder.
    QCOMPARE(R.Args, QStringList{Full});
    QCOMPARE(R.Folder, F.Root);
  }

  // F8 asks (Yes by default) and moves the marked entries to the trash inside the home.
  void deleteToTrash() {
    TCommandWindow F;
    F.File(QStringLiteral("one.txt"), 1);
    F.Dir(QStringLiteral("folder/inner"));
    F.File(QStringLiteral("stays.txt"), 1);
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    // Insert marks the entry under the cursor. Marking a folder and a file makes the command work
    // on the marks and the question speak of two items instead of one name.
    QVERIFY(F.MoveTo(QStringLiteral("folder")));
    F.Press(Qt::Key_Insert);
    QVERIFY(F.MoveTo(QStringLiteral("one.txt")));
    F.Press(Qt::Key_Insert);
    TDialogScript Script({{IsQuestion, PressReturn}});
    F.Press(Qt::Key_F8);
    QVERIFY(Script.Finished());
    QCOMPARE(Script.Defaults.first(), Tr("Dialog.Yes"));
    QCOMPARE(Script.Texts.first(), TranslateFmt(QStringLiteral("Cmd.DeleteTrash"), {Tr("Cmd.Items").arg(2)}));
    // The unmarked file is the only one left, both on disk and in the panel.
    QCOMPARE(FolderNames(F.Root), QStringList{"stays.txt"});
    QCOMPARE(TCommandWindow::Names(F.Left()), QStringList{"stays.txt"});
    // Both entries keep their names in the trash, and the folder arrives with what it held.
    QCOMPARE(FolderNames(F.TrashFolder()), (QStringList{"folder", "one.txt"}));
    QVERIFY(QFileInfo(F.TrashFolder() + QStringLiteral("/folder/inner")).isDir());
  }

  // Shift+F8 asks with No as the default: Enter keeps the file, Yes removes it for good.
  void deletePermanently() {
    TCommandWindow F;
    F.Dir(QStringLiteral("gone/inner"));
    F.File(QStringLiteral("gone/inner/x.txt"), 1);
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("gone")));
    {
      // The block ends this script before the next question, so each question has a script of its
      // own.
      TDialogScript Script({{IsQuestion, PressReturn}});
      F.Press(Qt::Key_F8, Qt::ShiftModifier);
      QVERIFY(Script.Finished());
      QCOMPARE(Script.Defaults.first(), Tr("Dialog.No"));
      QCOMPARE(Script.Texts.first(),
               TranslateFmt(QStringLiteral("Cmd.DeletePermanent"), {QStringLiteral("\u201Cgone\u201D")}));
    }
    // The file deep inside is checked, not just the folder, since a delete that had begun would
    // remove the contents first.
    QVERIFY(QFileInfo(F.Root + QStringLiteral("/gone/inner/x.txt")).isFile());
    // The second key press would be lost if the keyboard had not returned to the window after the
    // first dialog.
    QVERIFY(F.WaitActive());
    {
      TDialogScript Script({{IsQuestion, Click("Dialog.Yes")}});
      // Shift+Delete is a second key for the same command, so this pass covers it together with
      // the Yes answer.
      F.Press(Qt::Key_Delete, Qt::ShiftModifier);
      QVERIFY(Script.Finished());
    }
    QCOMPARE(FolderNames(F.Root), QStringList());
    // The trash folder was never even created, which shows that the entry did not pass through it.
    QVERIFY(!QFileInfo::exists(F.TrashFolder()));
  }

  void unreadableSubfolder_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<QString>("prompt"); // "input", "question" (answered Yes) or none
    QTest::addColumn<QString>("error");  // what the error report says, "@" for the tree; empty: none
    QTest::addColumn<QStringList>("there");
    QTest::addColumn<QStringList>("gone");
    // The data slot runs before any window of this test has loaded its settings, so the language
    // has to be set here for the texts below.
    SetLanguage(QStringLiteral("en")); // the window's language, for the expected texts
    const QString Unreadable = SystemErrorText(EACCES);
    QTest::newRow("space: no size, the reason shown")
        << int(Qt::Key_Space) << int(Qt::NoModifier) << ""
        << TranslateFmt(QStringLiteral("Ops.CountFolderFailed"), {"@/left/tree/secret", Unreadable})
        << QStringList{"left/tree/a.txt", "left/tree/secret"} << QStringList{};
    // The readable file arrives, while the unreadable folder is neither created at the destination
    // nor removed from the source.
    QTest::newRow("copy: the rest goes, the folder is reported")
        << int(Qt::Key_F5) << int(Qt::NoModifier) << "input"
        << TranslateFmt(QStringLiteral("Ops.ErrorLine"),
                        {"@/left/tree/secret", TranslateFmt(QStringLiteral("Ops.ReadFolderFailed"), {Unreadable})})
        << QStringList{"left/tree/secret", "right/tree/a.txt"} << QStringList{"right/tree/secret"};
    // Source and destination share a file system, so the tree moves by a single rename that
    // doesn't need to read what is inside. No error is expected.
    QTest::newRow("move: one rename takes it all") << int(Qt::Key_F6) << int(Qt::NoModifier) << "input" << ""
                                                   << QStringList{"right/tree/a.txt", "right/tree/secret"}
                                                   << QStringList{"left/tree"};
    // The report names the tree as the failed entry and the inner folder as the cause. a.txt is in
    // neither list, so the row leaves open whether it was deleted before the stop.
    QTest::newRow("delete permanently: stops at the folder")
        << int(Qt::Key_F8) << int(Qt::ShiftModifier) << "question"
        << TranslateFmt(QStringLiteral("Ops.ErrorLine"),
                        {"@/left/tree", TranslateFmt(QStringLiteral("Ops.DeleteInsideFailed"),
                                                     {QuotedName("@/left/tree/secret"), Unreadable})})
        << QStringList{"left/tree/secret"} << QStringList{};
  }

  // A folder the user cannot read stops a folder size, which would look complete without it, but
  // none of the jobs that count first for their progress: they report it and do the rest.
  void unreadableSubfolder() {
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(QString, prompt);
    QFETCH(QString, error);
    QFETCH(QStringList, there);
    QFETCH(QStringList, gone);
    TCommandWindow F;
    F.File(QStringLiteral("left/tree/a.txt"), 3);
    const QString Secret = F.Dir(QStringLiteral("left/tree/secret"));
    F.WriteSettings(F.Root + QStringLiteral("/left"), F.Dir(QStringLiteral("right")));
    // The empty set takes away every permission, which makes the folder unreadable even to its
    // owner.
    QVERIFY(QFile::setPermissions(Secret, {}));
    // The guard also runs when a check returns early. Being declared after the window, it acts
    // before the window is destroyed, so the folder is accessible again when the test's folders
    // are cleared away.
    const auto Readable =
        qScopeGuard([&] { QFile::setPermissions(Secret, QFileDevice::ReadOwner | QFileDevice::ExeOwner); });
    // It is declared after the guard, so it ends first, and the permissions are given back after
    // that.
    const TWithoutPermissionOverride AsUser;
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("tree")));
    QList<TDialogStep> Steps;
    if (prompt == QStringLiteral("input"))
      Steps << TDialogStep{IsInput, PressReturn};
    else if (prompt == QStringLiteral("question"))
      Steps << TDialogStep{IsQuestion, Click("Dialog.Yes")};
    // The report step is added for every row. Where no error is expected it has to stay unused, so
    // the count below is one less than the number of steps: for the move, 1 of 2.
    Steps << TDialogStep{IsMessage, PressReturn};
    TDialogScript Script(Steps);
    F.Press(Qt::Key(key), Qt::KeyboardModifiers(mods));
    if (error.isEmpty()) {
      QCOMPARE(Script.Acted(), Steps.size() - 1);
    } else {
      QVERIFY(Script.Finished());
      // replace() changes the fetched local copy and puts the real root in place of "@", which the
      // data slot could not know.
      QVERIFY2(Script.Texts.last().contains(error.replace(u'@', F.Root)), qPrintable(Script.Texts.last()));
    }
    for (const QString& Path : there)
      QVERIFY2(QFileInfo::exists(F.Root + u'/' + Path), qPrintable(Path));
    for (const QString& Path : gone)
      QVERIFY2(!QFileInfo::exists(F.Root + u'/' + Path), qPrintable(Path));
    // No entry may show a size, because a sum without the unreadable folder would pass for the
    // full one. After the move the list no longer holds the tree.
    for (const TFileEntry& E : F.Left()->List()->AllEntries())
      QVERIFY(!E.HasSize);
  }

  void nothingToActOn_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::newRow("copy") << int(Qt::Key_F5) << int(Qt::NoModifier);
    QTest::newRow("move") << int(Qt::Key_F6) << int(Qt::NoModifier);
    QTest::newRow("rename") << int(Qt::Key_F6) << int(Qt::ShiftModifier);
    QTest::newRow("delete") << int(Qt::Key_F8) << int(Qt::NoModifier);
    QTest::newRow("delete permanently") << int(Qt::Key_F8) << int(Qt::ShiftModifier);
  }

  // On the parent entry with nothing marked these commands only beep.
  void nothingToActOn() {
    QFETCH(int, key);
    QFETCH(int, mods);
    TCommandWindow F;
    // The left folder is empty, so the parent entry is its only row and the cursor has nowhere
    // else to stand.
    F.WriteSettings(F.Dir(QStringLiteral("empty")), F.Root);
    QVERIFY(F.Start());
    QCOMPARE(F.CursorName(), ParentEntry().Name);
    // It has to be there before the key press: a dialog that came by mistake would be cancelled
    // and counted, instead of blocking the press until the test timed out.
    const TStrayDialogs Stray;
    F.Press(Qt::Key(key), Qt::KeyboardModifiers(mods));
    QCOMPARE(Stray.Count(), 0);
    // Renaming, moving or deleting through the parent entry would change this list, as the folder
    // it leads to is the root itself.
    QCOMPARE(FolderNames(F.Root), QStringList{"empty"});
  }
};

// The macro supplies main() with the application object the widgets need. The generated .moc is
// included after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TWindowFilesTest)
#include "tst_window_files.moc"
