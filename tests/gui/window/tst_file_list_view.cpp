// The list's rows, quick filter, cursor and marks, through its operations.

#include "tst_file_list_view_fixture.h"
#include "uTestSupport.h"

// Most tests use a bare view that is not shown. Those that check the top row use TShownList with
// ten rows, as scrolling needs a height.
class TFileListViewTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void filter_data();
  void filter();
  void filterCursor_data();
  void filterCursor();
  void setEntries();
  void updateEntries();
  void marks_data();
  void marks();
  void clearMarks();
  void markedCount();
  void filterKeepsMarks();
  void folderSize();

private:
  TTestHome Home;
};

namespace {

// The names differ in case, and "a.txt.bak" has the extension in the middle, which tells a
// substring from a mask. The order matters: updateEntries() inserts at a fixed index.
QList<TFileEntry> Mixed() {
  return {ParentEntry(),           FolderRow(QStringLiteral("Docs")),    FolderRow(QStringLiteral("src")),
          FileRow(QStringLiteral("Readme.MD")), FileRow(QStringLiteral("notes.txt")), FileRow(QStringLiteral("build.log")),
          FileRow(QStringLiteral("a.txt.bak"))};
}

} // namespace

// A filter without wildcards is looked for anywhere in the name; one with wildcards must match the
// whole name. So "txt" shows "a.txt.bak" and "*.txt" does not. The parent row stays in every case.
void TFileListViewTest::filter_data() {
  QTest::addColumn<QString>("Filter");
  QTest::addColumn<QStringList>("Shown");
  const QString Up = ParentEntryName;
  QTest::newRow("empty") << QString() << RowNames(Mixed());
  QTest::newRow("substring ignores case") << "D" << QStringList{Up, "Docs", "Readme.MD", "build.log"};
  QTest::newRow("substring anywhere") << "txt" << QStringList{Up, "notes.txt", "a.txt.bak"};
  QTest::newRow("mask matches the whole name") << "*.txt" << QStringList{Up, "notes.txt"};
  QTest::newRow("mask ignores case") << "*.md" << QStringList{Up, "Readme.MD"};
  QTest::newRow("single character") << "?ocs" << QStringList{Up, "Docs"};
  QTest::newRow("character set") << "[rn]*" << QStringList{Up, "Readme.MD", "notes.txt"};
  QTest::newRow("negated set") << "[!rn]*" << QStringList{Up, "Docs", "src", "build.log", "a.txt.bak"};
  // A bracket that is not closed stands for itself, so this asks for names that end with "[".
  // There are none here.
  QTest::newRow("open bracket is literal") << "*[" << QStringList{Up};
  QTest::newRow("nothing but the parent row") << "zzz" << QStringList{Up};
}

void TFileListViewTest::filter() {
  QFETCH(QString, Filter);
  QFETCH(QStringList, Shown);
  TFileListView View;
  View.SetEntries(Mixed(), 0);
  View.SetFilter(Filter);
  QCOMPARE(RowNames(View.Entries()), Shown);
  // The filter narrows Entries() alone; the full list keeps its rows and order, so clearing the
  // filter brings all of them back.
  QCOMPARE(RowNames(View.AllEntries()), RowNames(Mixed()));
  View.SetFilter(QString());
  QCOMPARE(RowNames(View.Entries()), RowNames(Mixed()));
}

void TFileListViewTest::filterCursor_data() {
  QTest::addColumn<QString>("Cursor");
  QTest::addColumn<QString>("Filter");
  QTest::addColumn<QString>("Expected");
  // The parent row is still shown, yet the cursor leaves it for the first match.
  QTest::newRow("parent row: first other row") << ParentEntryName << "txt" << "notes.txt";
  // The cursor follows the name: "a.txt.bak" is row 6 of the full list and row 2 of the filtered
  // one.
  QTest::newRow("cursor row still shown") << "a.txt.bak" << "txt" << "a.txt.bak";
  QTest::newRow("cursor row filtered away") << "Docs" << "txt" << "notes.txt";
  QTest::newRow("only the parent row left") << "Docs" << "zzz" << ParentEntryName;
}

void TFileListViewTest::filterCursor() {
  QFETCH(QString, Cursor);
  QFETCH(QString, Filter);
  QFETCH(QString, Expected);
  TFileListView View;
  View.SetEntries(Mixed(), int(RowNames(Mixed()).indexOf(Cursor)));
  int RowChanges = 0;
  View.OnRowChanged = [&](TFileListView*) { ++RowChanges; };
  View.SetFilter(Filter);
  QCOMPARE(View.Entries()[View.Row()].Name, Expected);
  QCOMPARE(RowChanges, 1);
  View.SetFilter(Filter);
  QCOMPARE(RowChanges, 1); // an unchanged filter does nothing
}

void TFileListViewTest::setEntries() {
  TShownList Shown(10);
  TFileListView& View = Shown.View;
  int Resets = 0, RowChanges = 0;
  View.OnFilterReset = [&](TFileListView* Sender) {
    QCOMPARE(Sender, &View);
    ++Resets;
  };
  View.OnRowChanged = [&](TFileListView*) { ++RowChanges; };

  // 1 parent row, 5 folders and 30 files make 36 rows, so 99 is clamped to 35. With ten rows
  // visible the top becomes 35 - 9 = 26. No filter was set, so no reset is reported.
  View.SetEntries(Listing(5, 30), 99);
  QCOMPARE(View.Row(), 35);
  QCOMPARE(View.TopRow(), 26);
  QCOMPARE(Resets, 0);
  QCOMPARE(RowChanges, 1);

  View.SetFilter(QStringLiteral("file"));
  // New entries drop the filter and report it once. A negative row is clamped to 0.
  View.SetEntries(Listing(2, 2), -5);
  QCOMPARE(View.Filter(), QString());
  QCOMPARE(Resets, 1);
  QCOMPARE(View.Row(), 0);
  QCOMPARE(View.TopRow(), 0);
  QCOMPARE(View.Entries().size(), 5);

  RowChanges = 0;
  View.SetEntries({}, 3);
  // -1 means that there is no row. Setting a row in an empty list must keep it.
  QCOMPARE(View.Row(), -1);
  QCOMPARE(RowChanges, 1);
  View.SetRow(4);
  QCOMPARE(View.Row(), -1);
}

void TFileListViewTest::updateEntries() {
  TShownList Shown(10);
  TFileListView& View = Shown.View;
  View.SetEntries(Mixed(), 0);
  View.SetFilter(QStringLiteral("txt"));
  // The filter shows the parent row, "notes.txt" and "a.txt.bak", so this is row 2.
  View.SetRow(2);
  QCOMPARE(View.Entries()[View.Row()].Name, QStringLiteral("a.txt.bak"));

  // A new file appears before the cursor row: the cursor keeps its name, not its index.
  QList<TFileEntry> Grown = Mixed();
  // Index 4 is the place of "notes.txt", which moves down by one.
  Grown.insert(4, FileRow(QStringLiteral("b.txt")));
  int RowChanges = 0;
  View.OnRowChanged = [&](TFileListView*) { ++RowChanges; };
  // The index counts in the full new list, where "a.txt.bak" is 7; the view turns it into row 3 of
  // the filtered one. Unlike SetEntries(), this call keeps the filter.
  View.UpdateEntries(Grown, int(RowNames(Grown).indexOf(QStringLiteral("a.txt.bak"))));
  QCOMPARE(View.Filter(), QStringLiteral("txt"));
  QCOMPARE(RowNames(View.Entries()), (QStringList{ParentEntryName, "b.txt", "notes.txt", "a.txt.bak"}));
  QCOMPARE(View.Entries()[View.Row()].Name, QStringLiteral("a.txt.bak"));
  QCOMPARE(RowChanges, 1);

  // Without a filter the index is clamped, and the top row follows a shrinking listing.
  View.SetFilter(QString());
  // 41 rows with the last one current: the top is 40 - 9 = 31. With 13 rows left the cursor goes
  // to 12 and the top to 3, so the page stays full.
  View.SetEntries(Listing(0, 40), 40);
  QCOMPARE(View.TopRow(), 31);
  View.UpdateEntries(Listing(0, 12), 40);
  QCOMPARE(View.Row(), 12);
  QCOMPARE(View.TopRow(), 3);
  View.UpdateEntries({}, 0);
  QCOMPARE(View.Row(), -1);
  QCOMPARE(View.TopRow(), 0);
}

void TFileListViewTest::marks_data() {
  QTest::addColumn<QString>("Operation");
  QTest::addColumn<QStringList>("Marked");
  QTest::addColumn<int>("Events");
  // "dir00" is marked before each operation, so it is in the expected list unless the operation
  // takes it out. The last column counts the change reports: one for a whole operation, none if
  // nothing changed.
  QTest::newRow("mark all") << "MarkAll" << QStringList{"dir00", "dir01", "file00.txt", "file01.txt", "file02.txt"} << 1;
  QTest::newRow("invert") << "InvertMarks" << QStringList{"dir01", "file00.txt", "file01.txt", "file02.txt"} << 1;
  QTest::newRow("where") << "MarkWhere" << QStringList{"dir00", "dir01"} << 1;
  QTest::newRow("mask") << "MarkByMask *.TXT" << QStringList{"dir00", "file00.txt", "file01.txt", "file02.txt"} << 1;
  // Semicolons and commas both separate masks; spaces around them and empty parts are ignored.
  QTest::newRow("mask list") << "MarkByMask  file01.txt; ,,dir01 " << QStringList{"dir00", "dir01", "file01.txt"} << 1;
  QTest::newRow("unmark by mask") << "UnmarkByMask d*" << QStringList{} << 1;
  QTest::newRow("toggle") << "ToggleMark 3" << QStringList{"dir00", "file00.txt"} << 1;
  QTest::newRow("toggle parent row") << "ToggleMark 0" << QStringList{"dir00"} << 0;
  // Listing(2, 3) has rows 0 to 5, so 6 is the first one past the end.
  QTest::newRow("toggle past the end") << "ToggleMark 6" << QStringList{"dir00"} << 0;
}

void TFileListViewTest::marks() {
  QFETCH(QString, Operation);
  QFETCH(QStringList, Marked);
  QFETCH(int, Events);
  TFileListView View;
  View.SetEntries(Listing(2, 3), 0);
  View.ToggleMark(1); // dir00
  int Changes = 0;
  View.OnMarksChanged = [&](TFileListView*) { ++Changes; };
  // Everything after the first space, so the mask list keeps its other spaces and the view has to
  // deal with them.
  const QString Argument = Operation.section(QLatin1Char(' '), 1);
  if (Operation == QLatin1String("MarkAll"))
    View.MarkAll(true);
  else if (Operation == QLatin1String("InvertMarks"))
    View.InvertMarks();
  else if (Operation == QLatin1String("MarkWhere"))
    View.MarkWhere([](const TFileEntry& E) { return E.IsDir || E.IsParent; });
  else if (Operation.startsWith(QLatin1String("MarkByMask")))
    View.MarkByMask(Argument, true);
  else if (Operation.startsWith(QLatin1String("UnmarkByMask")))
    View.MarkByMask(Argument, false);
  else if (Operation.startsWith(QLatin1String("ToggleMark")))
    View.ToggleMark(Argument.toInt());
  QCOMPARE(MarkedRowNames(View.Entries()), Marked);
  // Marks set through the shown rows must be in the full list too.
  QCOMPARE(MarkedRowNames(View.AllEntries()), Marked);
  QCOMPARE(Changes, Events);
  // The parent row stays unmarked, even though the MarkWhere condition accepts it.
  QVERIFY(!View.Entries()[0].Marked);
}

void TFileListViewTest::clearMarks() {
  TFileListView View;
  View.SetEntries(Listing(1, 2), 0);
  int Changes = 0;
  View.OnMarksChanged = [&](TFileListView*) { ++Changes; };
  View.ToggleMark(2);
  QVERIFY(View.AnyMarked());
  QVERIFY(View.ClearMarks());
  QVERIFY(!View.AnyMarked());
  // One report for the toggle and one for clearing. A second ClearMarks() finds nothing, returns
  // false and reports nothing.
  QCOMPARE(Changes, 2);
  QVERIFY(!View.ClearMarks());
  QCOMPARE(Changes, 2);
}

void TFileListViewTest::markedCount() {
  QList<TFileEntry> Rows = {ParentEntry(), FolderRow(QStringLiteral("sized")), FolderRow(QStringLiteral("unsized")),
                            FileRow(QStringLiteral("a"), 100), FileRow(QStringLiteral("b"), 7),
                            FileRow(QStringLiteral("c"), 5'000'000'000)};
  Rows[2].Size = 1234; // a stale size without HasSize counts for nothing
  TFileListView View;
  View.SetEntries(Rows, 0);
  // The condition is true for the parent row as well, but that is not marked, so four rows are:
  // both folders, "a" and "c".
  View.MarkWhere([](const TFileEntry& E) { return E.Name != QLatin1String("b"); });
  View.SetFolderSize(1, 1000);
  // A value that cannot be a result, so the call has to write the total itself.
  qint64 Total = -1;
  QCOMPARE(View.MarkedCount(Total), 4);
  // 1000 for the sized folder, 100 and 5000000000; the unsized folder adds nothing. The sum does
  // not fit into 32 bits.
  QCOMPARE(Total, 5'000'001'100);
  View.MarkAll(false);
  QCOMPARE(View.MarkedCount(Total), 0);
  QCOMPARE(Total, 0);
}

void TFileListViewTest::filterKeepsMarks() {
  TFileListView View;
  View.SetEntries(Listing(2, 3), 0);
  View.ToggleMark(1); // dir00
  View.ToggleMark(3); // file00.txt
  View.SetFilter(QStringLiteral("file"));
  QCOMPARE(RowNames(View.Entries()), (QStringList{ParentEntryName, "file00.txt", "file01.txt", "file02.txt"}));
  // Row 2 of the filtered list; in the full list that index is "dir01".
  View.ToggleMark(2); // file01.txt

  // Hidden marks are neither counted nor touched by marking the shown rows.
  qint64 Total = 0;
  QCOMPARE(View.MarkedCount(Total), 2);
  // Two shown files of 100 bytes each.
  QCOMPARE(Total, 200);
  View.InvertMarks();
  QCOMPARE(MarkedRowNames(View.Entries()), QStringList{"file02.txt"});
  // Inverting twice restores the shown rows, so "dir00" is the one mark that tells whether the
  // hidden rows were left alone.
  View.InvertMarks();

  View.SetFilter(QString());
  QCOMPARE(MarkedRowNames(View.Entries()), (QStringList{"dir00", "file00.txt", "file01.txt"}));
  QCOMPARE(View.MarkedCount(Total), 3);
}

void TFileListViewTest::folderSize() {
  TFileListView View;
  View.SetEntries(Listing(3, 1), 0);
  View.SetFilter(QStringLiteral("dir01"));
  // The row counts in the filtered list, where 1 is "dir01"; in the full list it would be "dir00".
  // The loop below finds out which one got the size.
  View.SetFolderSize(1, 4096);
  // Rows outside the list are ignored, above and below.
  View.SetFolderSize(5, 1);
  View.SetFolderSize(-1, 1);
  QVERIFY(View.Entries()[1].HasSize);
  View.SetFilter(QString());
  for (const TFileEntry& E : View.AllEntries()) {
    QCOMPARE(E.HasSize, E.Name == QLatin1String("dir01"));
    // The sized folder has 4096, other folders and the parent row 0, and files their 100, although
    // HasSize is false for them.
    QCOMPARE(E.Size, E.HasSize ? 4096 : E.IsDir || E.IsParent ? 0 : 100);
  }
}

QTEST_MAIN(TFileListViewTest)
#include "tst_file_list_view.moc"
