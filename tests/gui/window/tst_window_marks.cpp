// Marking, the status line, the quick filter and the header sort of a panel in the running window.
#include "uWindowFixture.h"

#include "uFileEntry.h"
#include "uFileOps.h"

#include <QDateTime>

// Runs the whole window on a small known tree and checks what keys, typed filter text and header
// clicks do to a panel. Each test creates its own fixture, lets MakeTree write the files and
// settings, and only then calls Start; after that it sends input and compares row names, marks,
// cursor and status line. The expected texts come from FolderStatus and MarkedStatus, the expected
// row orders from Sorted, so the tests share the numbers set in MakeTree.
class TWindowMarksTest : public QObject {
  Q_OBJECT

  // One folder and four files, sizes and times running against the names so that every order
  // differs; a hidden folder and a hidden file.
  static void MakeTree(TWindowFixture& F) {
    F.Dir(QStringLiteral("sub"));
    F.Dir(QStringLiteral(".git"));
    F.File(QStringLiteral(".profile"), 7);
    const QDateTime Now = QDateTime::currentDateTime();
    // The four sizes add up to 1000, the total many status checks expect. By size, largest first,
    // the order is c, a, d, b; by time, newest first, a, c, b, d; by extension b, a, d, c.
    // Changing a value here changes those expectations.
    const struct {
      const char* Name;
      qint64 Size;
      int DaysOld;
    } Files[] = {{"a.txt", 300, 1}, {"b.doc", 100, 3}, {"c.zip", 400, 2}, {"d.txt", 200, 4}};
    for (const auto& File : Files) {
      QFile Out(F.File(QString::fromLatin1(File.Name), File.Size));
      // setFileTime needs an open file. ReadWrite keeps the contents, while WriteOnly alone would
      // truncate the file and lose the size just given to it.
      QVERIFY(Out.open(QIODevice::ReadWrite));
      QVERIFY(Out.setFileTime(Now.addDays(-File.DaysOld), QFileDevice::FileModificationTime));
    }
    // The left panel starts on the tree itself and the right one on "sub", which is empty unless a
    // test adds files to it.
    F.WriteSettings(F.Root, F.Root + QStringLiteral("/sub"));
  }

  static QString FolderStatus(int Folders, int Files, qint64 Bytes) {
    const auto Count = [](int N, const char* Word) {
      // Only a count of exactly 1 takes the singular, so an empty folder reads "0 folders, 0
      // files".
      return N == 1 ? QStringLiteral("1 %1").arg(QLatin1String(Word)) : QStringLiteral("%1 %2s").arg(N).arg(QLatin1String(Word));
    };
    return QStringLiteral("%1, %2, %3").arg(Count(Folders, "folder"), Count(Files, "file"), FormatSize(Bytes));
  }
  static QString MarkedStatus(int Count, qint64 Bytes) {
    return QStringLiteral("%1 marked, %2").arg(Count).arg(FormatSize(Bytes));
  }

  // Clicks the list header over column 0 (name), 1 (size) or 2 (time).
  static void ClickHeader(TFileListView* List, int Column) {
    const TListColumns C = List->ColumnWidths();
    // The columns lie side by side, so the middle of the time column is the widths of name and
    // size plus half its own. The widths are read at each click, since they belong to the list as
    // it is laid out now.
    const qreal X = Column == 0 ? 20 : Column == 1 ? C.Name + C.Size / 2 : C.Name + C.Size + C.Time / 2;
    QTest::mouseClick(List, Qt::LeftButton, Qt::NoModifier, QPoint(int(X), TFileListView::HeaderHeight / 2));
  }

  // The parent row and the folder stay on top in every order; only the files change places.
  static QStringList Sorted(const QStringList& Files) { return QStringList{ParentEntry().Name, "sub"} + Files; }

private Q_SLOTS:
  void statusShowsTheFolder() {
    TWindowFixture F;
    MakeTree(F);
    QVERIFY(F.Start());
    // The parent row is not counted as a folder, and the hidden entries are left out of counts and
    // bytes.
    QCOMPARE(F.Left()->StatusText(), FolderStatus(1, 4, 1000));
    QCOMPARE(F.Right()->StatusText(), FolderStatus(0, 0, 0));
  }

  void hiddenEntries_data() {
    QTest::addColumn<bool>("showHidden");
    QTest::addColumn<QStringList>("folders");
    // clang-format off
    QTest::newRow("hidden") << false << QStringList{ParentEntry().Name, "sub"};
    QTest::newRow("shown") << true << QStringList{ParentEntry().Name, ".git", "sub"};
    // clang-format on
  }

  // Names beginning with a dot are listed only when the settings ask for hidden items.
  void hiddenEntries() {
    QFETCH(bool, showHidden);
    QFETCH(QStringList, folders);
    TWindowFixture F;
    MakeTree(F);
    // MakeTree has already written settings without ShowHidden; this second call must come before
    // Start so that the window opens with the new ones.
    F.WriteSettings(TPanelSettings{{F.Root}}, TPanelSettings{{F.Root}},
                    QStringLiteral("[General]\nShowHidden=%1\n").arg(showHidden ? "true" : "false"));
    QVERIFY(F.Start());
    QCOMPARE(RowNames(F.List()->Entries()).mid(0, folders.size()), folders);
    QCOMPARE(RowNames(F.List()->Entries()).contains(QStringLiteral(".profile")), showHidden);
    // With hidden entries ".git" makes the second folder and ".profile" the fifth file, whose 7
    // bytes raise 1000 to 1007.
    QCOMPARE(F.Left()->StatusText(), showHidden ? FolderStatus(2, 5, 1007) : FolderStatus(1, 4, 1000));
  }

  void markAndMoveDown_data() {
    QTest::addColumn<int>("key");
    // clang-format off
    QTest::newRow("insert") << int(Qt::Key_Insert);
    QTest::newRow("space") << int(Qt::Key_Space);
    // clang-format on
  }

  // Each press marks the cursor row and moves down; the parent row is passed over unmarked.
  void markAndMoveDown() {
    QFETCH(int, key);
    TWindowFixture F;
    MakeTree(F);
    QVERIFY(F.Start());
    for (int I = 0; I < 3; ++I)
      F.Press(Qt::Key(key));
    // The first press only leaves the parent row, the second marks "sub" and the third "a.txt",
    // which puts the cursor on "b.doc".
    QCOMPARE(MarkedRowNames(F.List()->Entries()), (QStringList{"sub", "a.txt"}));
    QCOMPARE(F.CursorName(), QStringLiteral("b.doc"));
    // The folder's size is not known, so only the file counts.
    QCOMPARE(F.Left()->StatusText(), MarkedStatus(2, 300));
    QVERIFY(F.MoveTo(QStringLiteral("a.txt")));
    // A press on a marked row takes the mark off again. What remains is "sub" with 0 bytes for
    // either key: Insert does not count it, and Space counts it but finds it empty.
    F.Press(Qt::Key(key));
    QCOMPARE(MarkedRowNames(F.List()->Entries()), QStringList{"sub"});
    QCOMPARE(F.Left()->StatusText(), MarkedStatus(1, 0));
    // With the last mark gone the status line goes back from the marks to the folder totals.
    F.Press(Qt::Key_Escape);
    QVERIFY(!F.List()->AnyMarked());
    QCOMPARE(F.Left()->StatusText(), FolderStatus(1, 4, 1000));
  }

  // Space on a folder counts it first; the size stays through a refresh and a filter. Insert only marks.
  void spaceCountsAFolder() {
    TWindowFixture F;
    MakeTree(F);
    F.File(QStringLiteral("sub/inner/x.bin"), 1500);
    F.File(QStringLiteral("sub/y.bin"), 500);
    F.Dir(QStringLiteral("other"));
    QVERIFY(F.Start());
    // Looks a row up by name and returns a copy, or a default entry if there is none. It searches
    // AllEntries, so a filter cannot hide the row, and it is called anew after each step because a
    // refresh may replace the entries.
    auto Row = [&F](const QString& Name) {
      for (const TFileEntry& E : F.List()->AllEntries())
        if (E.Name == Name)
          return E;
      return TFileEntry();
    };
    QVERIFY(F.MoveTo(QStringLiteral("other")));
    F.Press(Qt::Key_Insert);
    QVERIFY(!Row(QStringLiteral("other")).HasSize);
    QVERIFY(F.MoveTo(QStringLiteral("sub")));
    F.Press(Qt::Key_Space);
    QVERIFY(Row(QStringLiteral("sub")).HasSize);
    // The count goes down into subfolders: 1500 bytes in "sub/inner" and 500 in "sub" itself.
    QCOMPARE(Row(QStringLiteral("sub")).Size, qint64(2000));
    QCOMPARE(EntrySizeText(Row(QStringLiteral("sub"))), FormatSize(2000));
    // Ctrl+R reads the folder again; the counted size has to be carried over to the new entry.
    F.Press(Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(Row(QStringLiteral("sub")).Size, qint64(2000));
    F.Press(Qt::Key_S, Qt::ControlModifier);
    F.Type(QStringLiteral("su"));
    F.Press(Qt::Key_Escape);
    QVERIFY(Row(QStringLiteral("sub")).HasSize);
  }

  void shiftArrowsMark() {
    TWindowFixture F;
    MakeTree(F);
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("a.txt")));
    F.Press(Qt::Key_Down, Qt::ShiftModifier);
    F.Press(Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(MarkedRowNames(F.List()->Entries()), (QStringList{"a.txt", "b.doc"}));
    QCOMPARE(F.CursorName(), QStringLiteral("c.zip"));
    QCOMPARE(F.Left()->StatusText(), MarkedStatus(2, 400));
    // Back up over a marked row: it is toggled off.
    F.Press(Qt::Key_Up, Qt::ShiftModifier);
    // Shift+Up toggles the row it leaves: the first press marks "c.zip" and goes to "b.doc", the
    // second unmarks "b.doc" and goes to "a.txt".
    F.Press(Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(MarkedRowNames(F.List()->Entries()), (QStringList{"a.txt", "c.zip"}));
    QCOMPARE(F.CursorName(), QStringLiteral("a.txt"));
  }

  void invertMarks_data() {
    QTest::addColumn<int>("mods");
    QTest::addColumn<QStringList>("marked");
    // clang-format off
    QTest::newRow("keypad star inverts") << int(Qt::KeypadModifier) << QStringList{"sub", "a.txt", "c.zip", "d.txt"};
    // The same key without the keypad modifier leaves the one mark on "b.doc" as it was.
    QTest::newRow("main keyboard star does not") << int(Qt::ShiftModifier) << QStringList{"b.doc"};
    // clang-format on
  }

  void invertMarks() {
    QFETCH(int, mods);
    QFETCH(QStringList, marked);
    TWindowFixture F;
    MakeTree(F);
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("b.doc")));
    F.Press(Qt::Key_Insert);
    F.Press(Qt::Key_Asterisk, Qt::KeyboardModifiers(mods));
    QCOMPARE(MarkedRowNames(F.List()->Entries()), marked);
    // Inverting covers the folder too, but it must pass over the parent row.
    QVERIFY(!F.List()->Entries().first().Marked);
  }

  // Ctrl+S opens the filter; rows follow the typed text; marks made meanwhile survive its end.
  void quickFilter() {
    TWindowFixture F;
    MakeTree(F);
    QVERIFY(F.Start());
    F.Press(Qt::Key_S, Qt::ControlModifier);
    QLineEdit* Filter = F.Left()->FilterEdit();
    QVERIFY(Filter->isVisible());
    QCOMPARE(F.Focus(), Filter);
    // Upper case is typed on purpose, as the filter ignores case. The parent row stays although it
    // does not match, while "sub" goes.
    F.Type(QStringLiteral("TXT"));
    QCOMPARE(RowNames(F.List()->Entries()), (QStringList{ParentEntry().Name, "a.txt", "d.txt"}));
    QCOMPARE(F.CursorName(), QStringLiteral("a.txt"));
    // Counts and bytes follow the filter: 300 for "a.txt" and 200 for "d.txt".
    QCOMPARE(F.Left()->StatusText(), FolderStatus(0, 2, 500));
    F.Press(Qt::Key_Down); // back into the list; the filter stays
    QCOMPARE(F.Focus(), F.List());
    QVERIFY(Filter->isVisible());
    // End goes to the last row the filter leaves, "d.txt", so Insert marks that one with its 200
    // bytes.
    F.Press(Qt::Key_End);
    F.Press(Qt::Key_Insert);
    QCOMPARE(F.Left()->StatusText(), MarkedStatus(1, 200));

    F.Press(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(F.Focus(), Filter);
    // Escape pressed in the edit ends the filter at once and keeps the marks, unlike Escape in the
    // list, which clears marks first.
    F.Press(Qt::Key_Escape);
    QVERIFY(!Filter->isVisible());
    QVERIFY(Filter->text().isEmpty());
    QCOMPARE(F.Focus(), F.List());
    QCOMPARE(RowNames(F.List()->Entries()), Sorted({"a.txt", "b.doc", "c.zip", "d.txt"}));
    QCOMPARE(MarkedRowNames(F.List()->Entries()), QStringList{"d.txt"});
    // The cursor holds on to the name, not the row number: "d.txt" was row 2 under the filter and
    // is row 5 now.
    QCOMPARE(F.CursorName(), QStringLiteral("d.txt"));
    QCOMPARE(F.Left()->StatusText(), MarkedStatus(1, 200));
  }

  // Escape in the list: the marks go first, then the filter.
  void escapeInTheList() {
    TWindowFixture F;
    MakeTree(F);
    QVERIFY(F.Start());
    F.Press(Qt::Key_S, Qt::ControlModifier);
    // The dot occurs in all four file names but not in "sub", so the filter hides just the folder.
    F.Type(QStringLiteral("."));
    F.Press(Qt::Key_Return);
    QCOMPARE(F.Focus(), F.List());
    F.Press(Qt::Key_Insert);
    F.Press(Qt::Key_Escape);
    QVERIFY(!F.List()->AnyMarked());
    // The first Escape had marks to clear and must leave the filter alone; only the second one
    // ends it.
    QCOMPARE(F.List()->Filter(), QStringLiteral("."));
    F.Press(Qt::Key_Escape);
    QVERIFY(F.List()->Filter().isEmpty());
    QVERIFY(!F.Left()->FilterEdit()->isVisible());
    // Parent row, "sub" and four files make 6, so the folder is back.
    QCOMPARE(F.List()->Entries().size(), 6);
  }

  // Marks of rows the filter hides are kept but not counted.
  void hiddenMarksAreNotCounted() {
    TWindowFixture F;
    MakeTree(F);
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("c.zip")));
    F.Press(Qt::Key_Insert);
    F.Press(Qt::Key_S, Qt::ControlModifier);
    F.Type(QStringLiteral("txt"));
    QCOMPARE(F.Left()->StatusText(), FolderStatus(0, 2, 500));
    // AnyMarked looks at the rows shown, so the hidden mark on "c.zip" does not show up here.
    QVERIFY(!F.List()->AnyMarked());
    // Without a visible mark the selection falls back to the cursor row, so an operation does not
    // touch a marked file the user cannot see.
    QCOMPARE(F.Left()->SelectedPaths(), QStringList{F.Root + QStringLiteral("/d.txt")}); // the cursor row
    // Three presses erase "txt" in the edit; with the filter empty "c.zip" is shown again and its
    // mark counts once more.
    for (int I = 0; I < 3; ++I)
      F.Press(Qt::Key_Backspace);
    QCOMPARE(F.Left()->StatusText(), MarkedStatus(1, 400));
    QCOMPARE(F.Left()->SelectedPaths(), QStringList{F.Root + QStringLiteral("/c.zip")});
  }

  void openingAFolderEndsTheFilter() {
    TWindowFixture F;
    MakeTree(F);
    QVERIFY(F.Start());
    F.Press(Qt::Key_S, Qt::ControlModifier);
    F.Type(QStringLiteral("su"));
    // The first Return only moves from the edit to the list; the second opens "sub", the cursor
    // row.
    F.Press(Qt::Key_Return);
    F.Press(Qt::Key_Return);
    QCOMPARE(F.Left()->Path(), F.Root + QStringLiteral("/sub"));
    QVERIFY(F.List()->Filter().isEmpty());
    QVERIFY(!F.Left()->FilterEdit()->isVisible());
    QVERIFY(F.Left()->FilterEdit()->text().isEmpty());
  }

  // Name header: ascending, descending, extension, ascending again.
  void nameHeaderCycle() {
    TWindowFixture F;
    MakeTree(F);
    QVERIFY(F.Start());
    TFileListView* List = F.List();
    // The panel starts with names ascending, so the first click already gives descending. The
    // fourth step repeats the first to show that the cycle starts over.
    const struct {
      TSortMode Mode;
      bool Desc;
      QStringList Files;
    } Steps[] = {{smName, true, {"d.txt", "c.zip", "b.doc", "a.txt"}},
                 {smExt, false, {"b.doc", "a.txt", "d.txt", "c.zip"}},
                 {smName, false, {"a.txt", "b.doc", "c.zip", "d.txt"}},
                 {smName, true, {"d.txt", "c.zip", "b.doc", "a.txt"}}};
    for (const auto& Step : Steps) {
      ClickHeader(List, 0);
      QCOMPARE(F.Left()->SortMode(), Step.Mode);
      QCOMPARE(F.Left()->SortDesc(), Step.Desc);
      QCOMPARE(RowNames(List->Entries()), Sorted(Step.Files));
      QCOMPARE(List->SortColumn(), 0);
      // Name and extension share column 0, so the note is what tells them apart: it is set for the
      // extension order only.
      QCOMPARE(List->SortNote().isEmpty(), Step.Mode != smExt);
    }
  }

  void sizeAndTimeStartDescending_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("descending");
    // clang-format off
    QTest::newRow("size") << 1 << int(smSize) << QStringList{"c.zip", "a.txt", "d.txt", "b.doc"};
    // Descending by time means newest first: the files are 1, 2, 3 and 4 days old in this order.
    QTest::newRow("time") << 2 << int(smTime) << QStringList{"a.txt", "c.zip", "b.doc", "d.txt"};
    // clang-format on
  }

  void sizeAndTimeStartDescending() {
    QFETCH(int, column);
    QFETCH(int, mode);
    QFETCH(QStringList, descending);
    TWindowFixture F;
    MakeTree(F);
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("b.doc")));
    ClickHeader(F.List(), column);
    QCOMPARE(int(F.Left()->SortMode()), mode);
    QVERIFY(F.Left()->SortDesc());
    QCOMPARE(F.List()->SortColumn(), column);
    QVERIFY(F.List()->SortDesc());
    QCOMPARE(RowNames(F.List()->Entries()), Sorted(descending));
    QCOMPARE(F.CursorName(), QStringLiteral("b.doc")); // the cursor stays on its row
    ClickHeader(F.List(), column);
    QVERIFY(!F.Left()->SortDesc());
    // No two files share a size or a time, so the ascending order is the exact reverse. Only the
    // files are reversed; Sorted puts the parent row and the folder back on top.
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(RowNames(F.List()->Entries()), Sorted(descending));
    // From size or time the name header starts ascending.
    ClickHeader(F.List(), 0);
    // Coming from name ascending this click would give descending; coming from another column it
    // starts afresh.
    QCOMPARE(F.Left()->SortMode(), smName);
    QVERIFY(!F.Left()->SortDesc());
  }

  // Sorting while filtered sorts the hidden rows too.
  void sortWhileFiltered() {
    TWindowFixture F;
    MakeTree(F);
    QVERIFY(F.Start());
    F.Press(Qt::Key_S, Qt::ControlModifier);
    F.Type(QStringLiteral("txt"));
    // "a.txt" with 300 bytes stays ahead of "d.txt" with 200, so the visible rows do not change;
    // only the full list after the filter ends shows that the hidden rows were sorted as well.
    ClickHeader(F.List(), 1);
    QCOMPARE(RowNames(F.List()->Entries()), (QStringList{ParentEntry().Name, "a.txt", "d.txt"}));
    QCOMPARE(F.Left()->FilterEdit()->text(), QStringLiteral("txt"));
    // Ctrl+S returns the focus to the edit, where a single Escape ends the filter.
    F.Press(Qt::Key_S, Qt::ControlModifier);
    F.Press(Qt::Key_Escape);
    QCOMPARE(RowNames(F.List()->Entries()), Sorted({"c.zip", "a.txt", "d.txt", "b.doc"}));
  }
};

QTEST_MAIN(TWindowMarksTest)
#include "tst_window_marks.moc"
