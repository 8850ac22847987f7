// The running window moves between folders with keys, the history and the path edit, finds names by
// type-ahead, follows changes on disk and leaves a folder that vanished.
#include "uWindowFixture.h"

#include "uDriveMenu.h"
#include "uFileEntry.h"
#include "uLaunchButton.h"

#include <QScopeGuard>

class TWindowNavigationTest : public QObject {
  Q_OBJECT

  // Root holds alpha/inner/deep, beta, Bravo, mydocs and five files; the left panel starts on Root/Start.
  static void MakeTree(TWindowFixture& F, const QString& Start = QString()) {
    F.Dir(QStringLiteral("alpha/inner/deep"));
    F.Dir(QStringLiteral("beta"));
    F.Dir(QStringLiteral("Bravo"));
    F.Dir(QStringLiteral("mydocs"));
    F.File(QStringLiteral("apple.txt"), 10);
    F.File(QStringLiteral("apricot.txt"), 20);
    F.File(QStringLiteral("banana.txt"), 30);
    F.File(QStringLiteral("my file.txt"), 40);
    F.File(QStringLiteral("my_notes.txt"), 50);
    F.WriteSettings(Start.isEmpty() ? F.Root : F.Root + u'/' + Start, F.Root + QStringLiteral("/beta"));
  }

  static QString Rel(const TWindowFixture& F, const QString& Path) {
    return Path == F.Root ? QString() : Path.startsWith(F.Root + u'/') ? Path.mid(F.Root.size() + 1) : Path;
  }

private Q_SLOTS:
  void keysOpenAndLeaveFolders_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("cursor");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("cursorAfter");
    const QString Up = ParentEntry().Name;
    const int None = Qt::NoModifier;
    const int Ctrl = Qt::ControlModifier;
    const int Keypad = Qt::KeypadModifier;
    // clang-format off
    QTest::newRow("enter on a folder") << "" << "alpha" << int(Qt::Key_Return) << None << "alpha" << Up;
    QTest::newRow("keypad enter on a folder") << "" << "alpha" << int(Qt::Key_Enter) << Keypad << "alpha" << Up;
    QTest::newRow("ctrl+pagedown on a folder") << "" << "beta" << int(Qt::Key_PageDown) << Ctrl << "beta" << Up;
    QTest::newRow("enter on parent row") << "alpha/inner" << Up << int(Qt::Key_Return) << None << "alpha" << "inner";
    QTest::newRow("backspace") << "alpha/inner" << "deep" << int(Qt::Key_Backspace) << None << "alpha" << "inner";
    QTest::newRow("ctrl+pageup") << "alpha/inner" << "deep" << int(Qt::Key_PageUp) << Ctrl << "alpha" << "inner";
    QTest::newRow("ctrl+enter opens nothing") << "" << "alpha" << int(Qt::Key_Return) << Ctrl << "" << "alpha";
    QTest::newRow("enter on a folder ending in a blank") << "" << "trail " << int(Qt::Key_Return) << None << "trail " << Up;
    // clang-format on
  }

  void keysOpenAndLeaveFolders() {
    QFETCH(QString, start);
    QFETCH(QString, cursor);
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(QString, shown);
    QFETCH(QString, cursorAfter);
    TWindowFixture F;
    F.Dir(QStringLiteral("trail "));
    MakeTree(F, start);
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(cursor));
    F.Press(Qt::Key(key), Qt::KeyboardModifiers(mods));
    QCOMPARE(Rel(F, F.Left()->Path()), shown);
    QCOMPARE(F.CursorName(), cursorAfter);
    QCOMPARE(F.Left()->PathEdit()->text(), F.Left()->Path());
    QCOMPARE(F.Form->windowTitle(), QStringLiteral("Parlane - ") + F.Left()->Path());
  }

  // The folder's own name, blank and all, is entered and left: nothing trims it on the way.
  void folderEndingInABlank() {
    TWindowFixture F;
    F.Dir(QStringLiteral("trail /inner"));
    MakeTree(F);
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("trail ")));
    F.Press(Qt::Key_Return);
    QCOMPARE(F.Left()->Path(), F.Root + QStringLiteral("/trail "));
    QCOMPARE(RowNames(F.List()->Entries()), (QStringList{ParentEntry().Name, QStringLiteral("inner")}));
    F.Press(Qt::Key_Backspace);
    QCOMPARE(F.Left()->Path(), F.Root);
    QCOMPARE(F.CursorName(), QStringLiteral("trail "));
  }

  // A double click opens the folder under the pointer.
  void doubleClickOpens() {
    TWindowFixture F;
    MakeTree(F);
    QVERIFY(F.Start());
    const int Row = int(RowNames(F.List()->Entries()).indexOf(QStringLiteral("beta")));
    const QPoint At(40, TFileListView::HeaderHeight + Row * TFileListView::RowHeight + 12);
    // A double click as the system delivers it: a click, then the second press as a double click.
    QTest::mouseClick(F.List(), Qt::LeftButton, Qt::NoModifier, At);
    QTest::mouseDClick(F.List(), Qt::LeftButton, Qt::NoModifier, At);
    QCOMPARE(F.Left()->Path(), F.Root + QStringLiteral("/beta"));
    QCOMPARE(F.Focus(), F.List());
    // A double click on the header sorts; it opens nothing.
    QTest::mouseClick(F.List(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
    QTest::mouseDClick(F.List(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
    QCOMPARE(F.Left()->Path(), F.Root + QStringLiteral("/beta"));
  }

  void backspaceAtTheRootStays() {
    TWindowFixture F;
    F.WriteSettings(QStringLiteral("/"), F.Root);
    QVERIFY(F.Start());
    QVERIFY(!F.List()->Entries().isEmpty());
    QVERIFY(!F.List()->Entries().first().IsParent);
    F.Press(Qt::Key_Backspace);
    QCOMPARE(F.Left()->Path(), QStringLiteral("/"));
  }

  void backAndForward() {
    TWindowFixture F;
    MakeTree(F);
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("alpha")));
    F.Press(Qt::Key_Return);
    QVERIFY(F.MoveTo(QStringLiteral("inner")));
    F.Press(Qt::Key_Return);
    QCOMPARE(Rel(F, F.Left()->Path()), QStringLiteral("alpha/inner"));

    // Back lands on the folder just left, forward retraces the steps.
    F.Press(Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(Rel(F, F.Left()->Path()), QStringLiteral("alpha"));
    QCOMPARE(F.CursorName(), QStringLiteral("inner"));
    F.Press(Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(Rel(F, F.Left()->Path()), QString());
    QCOMPARE(F.CursorName(), QStringLiteral("alpha"));
    F.Press(Qt::Key_Left, Qt::AltModifier); // nothing further back: the folder stays
    QCOMPARE(Rel(F, F.Left()->Path()), QString());
    F.Press(Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(Rel(F, F.Left()->Path()), QStringLiteral("alpha"));
    F.Press(Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(Rel(F, F.Left()->Path()), QStringLiteral("alpha/inner"));
    F.Press(Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(Rel(F, F.Left()->Path()), QStringLiteral("alpha/inner"));

    // A new step after going back drops the forward list.
    F.Press(Qt::Key_Left, Qt::AltModifier);
    F.Press(Qt::Key_Left, Qt::AltModifier);
    QVERIFY(F.MoveTo(QStringLiteral("beta")));
    F.Press(Qt::Key_Return);
    F.Press(Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(Rel(F, F.Left()->Path()), QStringLiteral("beta"));
    F.Press(Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(Rel(F, F.Left()->Path()), QString());
    QCOMPARE(F.CursorName(), QStringLiteral("beta"));
  }

  void pathEdit_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // "~" marks the home folder
    QTest::addColumn<bool>("moved");
    // clang-format off
    QTest::newRow("absolute") << "@/alpha/inner" << "@/alpha/inner" << true;
    QTest::newRow("trailing delimiter") << "@/alpha/" << "@/alpha" << true;
    QTest::newRow("dots") << "@/alpha/inner/../../beta" << "@/beta" << true;
    QTest::newRow("blanks around") << " @/beta " << "@/beta" << true;
    QTest::newRow("relative") << "alpha/inner" << "@/alpha/inner" << true;
    QTest::newRow("tilde") << "~" << "~" << true;
    QTest::newRow("tilde slash name") << "~/x" << "~/x" << true;
    QTest::newRow("missing folder") << "@/nothing" << "@" << false;
    QTest::newRow("a file") << "@/apple.txt" << "@" << false;
    QTest::newRow("empty") << "" << "@" << false;
    QTest::newRow("only blanks") << " " << "@" << false;
    // A name may end with a blank: the typed text is trimmed only when it names no folder as it is.
    QTest::newRow("name ending in a blank") << "@/trail " << "@/trail " << true;
    QTest::newRow("relative name ending in a blank") << "trail " << "@/trail " << true;
    QTest::newRow("both names exist: with the blank") << "@/both " << "@/both " << true;
    QTest::newRow("both names exist: without") << "@/both" << "@/both" << true;
    // clang-format on
  }

  // Click the edit, type, Enter: the panel shows the folder, or nothing changes and the edit shows the
  // location again; the keyboard is back in the list either way.
  void pathEdit() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, moved);
    TWindowFixture F;
    MakeTree(F);
    F.Dir(QStringLiteral("trail "));
    F.Dir(QStringLiteral("both"));
    F.Dir(QStringLiteral("both "));
    QDir().mkpath(F.Home.Path() + QStringLiteral("/x"));
    const QString OldCurrent = QDir::currentPath();
    const auto RestoreCurrent = qScopeGuard([&] { QDir::setCurrent(OldCurrent); });
    QDir::setCurrent(F.Root); // relative paths resolve against the process's folder
    QVERIFY(F.Start());
    const QString Expected = shown.startsWith(u'~') ? F.Home.Path() + shown.mid(1) : F.Root + shown.mid(1);
    F.TypePath(typed.replace(u'@', F.Root));
    QCOMPARE(F.Left()->Path(), Expected);
    QCOMPARE(F.Left()->PathEdit()->text(), Expected);
    QCOMPARE(F.Focus(), F.Left()->List());
    QVERIFY(!F.Left()->PathEditFocused());
    // Only a folder change goes into the history.
    F.Press(Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(F.Left()->Path(), F.Root);
    F.Press(Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(F.Left()->Path(), moved ? Expected : F.Root);
  }

  void pathEditEscapeRestores() {
    TWindowFixture F;
    MakeTree(F);
    QVERIFY(F.Start());
    QLineEdit* Edit = F.Left()->PathEdit();
    QTest::mouseClick(Edit, Qt::LeftButton);
    QVERIFY(F.Left()->PathEditFocused());
    QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Edit, F.Root + QStringLiteral("/beta"));
    QTest::keyClick(Edit, Qt::Key_Escape);
    QCOMPARE(F.Left()->Path(), F.Root);
    QCOMPARE(Edit->text(), F.Root);
    QCOMPARE(F.Focus(), F.Left()->List());
  }

  void typeAhead_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("cursor");
    // clang-format off
    QTest::newRow("first match, folders first, case ignored") << "b" << "beta";
    QTest::newRow("more letters narrow") << "ba" << "banana.txt";
    QTest::newRow("case ignored") << "APR" << "apricot.txt";
    QTest::newRow("no match keeps the cursor") << "apx" << "apple.txt";
    QTest::newRow("nothing matches") << "zz" << "..";
    QTest::newRow("letters only") << "my" << "mydocs";
    QTest::newRow("space extends the search") << "my " << "my file.txt";
    QTest::newRow("underscore") << "my_" << "my_notes.txt";
    // clang-format on
  }

  void typeAhead() {
    QFETCH(QString, typed);
    QFETCH(QString, cursor);
    TWindowFixture F;
    MakeTree(F);
    QVERIFY(F.Start());
    QCOMPARE(F.CursorName(), ParentEntry().Name);
    F.Type(typed);
    QCOMPARE(F.CursorName(), cursor);
    QCOMPARE(F.Left()->Path(), F.Root);
    QVERIFY(!F.List()->AnyMarked()); // a space within the search marks nothing
    QVERIFY(!F.Left()->FilterEdit()->isVisible());
  }

  void watcherShowsChanges_data() {
    QTest::addColumn<QString>("change");
    // clang-format off
    QTest::newRow("created") << "created";
    QTest::newRow("deleted") << "deleted";
    QTest::newRow("renamed") << "renamed";
    // clang-format on
  }

  // Without any key press the list follows the folder; the marks and the cursor stay.
  void watcherShowsChanges() {
    QFETCH(QString, change);
    TWindowFixture F;
    MakeTree(F);
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("apricot.txt")));
    F.Press(Qt::Key_Insert);
    QVERIFY(F.MoveTo(QStringLiteral("banana.txt")));
    QStringList Expected = RowNames(F.List()->Entries());
    if (change == QLatin1String("created")) {
      F.File(QStringLiteral("cherry.txt"), 5);
      Expected.insert(Expected.indexOf(QStringLiteral("my file.txt")), QStringLiteral("cherry.txt"));
    } else if (change == QLatin1String("deleted")) {
      QVERIFY(QFile::remove(F.Root + QStringLiteral("/apple.txt")));
      Expected.removeOne(QStringLiteral("apple.txt"));
    } else {
      QVERIFY(QFile::rename(F.Root + QStringLiteral("/my file.txt"), F.Root + QStringLiteral("/zebra.txt")));
      Expected.removeOne(QStringLiteral("my file.txt"));
      Expected.append(QStringLiteral("zebra.txt"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(RowNames(F.List()->Entries()), Expected, 5000);
    QCOMPARE(MarkedRowNames(F.List()->AllEntries()), QStringList{QStringLiteral("apricot.txt")});
    QCOMPARE(F.CursorName(), QStringLiteral("banana.txt"));
  }

  void refreshWaitsForTheUser_data() {
    QTest::addColumn<QString>("busyWith");
    // clang-format off
    QTest::newRow("path edit") << "path edit";
    QTest::newRow("drive menu") << "drive menu";
    // clang-format on
  }

  // While the path is being edited or the drive menu is open the list keeps still; the change shows
  // once the user is done.
  void refreshWaitsForTheUser() {
    QFETCH(QString, busyWith);
    TWindowFixture F;
    MakeTree(F);
    QVERIFY(F.Start());
    if (busyWith == QLatin1String("path edit")) {
      QTest::mouseClick(F.Left()->PathEdit(), Qt::LeftButton);
      QVERIFY(F.Left()->PathEditFocused());
    } else {
      QTest::mouseClick(F.Left()->DriveButton(), Qt::LeftButton);
      QVERIFY(F.Left()->DriveMenu()->isVisible());
      QCOMPARE(F.Focus(), F.Left()->DriveMenu());
    }
    F.File(QStringLiteral("cherry.txt"));
    F.Press(Qt::Key_Escape);
    QCOMPARE(F.Focus(), F.Left()->List());
    QVERIFY(!F.Left()->DriveMenu()->isVisible());
    QCOMPARE(F.Left()->Path(), F.Root);
    QTRY_VERIFY_WITH_TIMEOUT(RowNames(F.List()->Entries()).contains(QStringLiteral("cherry.txt")), 5000);
  }

  void vanishedFolderGoesToAncestor_data() {
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("shown folder") << "alpha/inner/deep" << "alpha/inner";
    QTest::newRow("two levels") << "alpha/inner" << "alpha";
    QTest::newRow("three levels") << "alpha" << "";
    // clang-format on
  }

  void vanishedFolderGoesToAncestor() {
    QFETCH(QString, removed);
    QFETCH(QString, shown);
    TWindowFixture F;
    MakeTree(F, QStringLiteral("alpha/inner/deep"));
    QVERIFY(F.Start());
    QVERIFY(QDir(F.Root + u'/' + removed).removeRecursively());
    F.Left()->Refresh();
    QCOMPARE(Rel(F, F.Left()->Path()), shown);
    QCOMPARE(F.Left()->PathEdit()->text(), F.Left()->Path());
    QCOMPARE(F.Form->windowTitle(), QStringLiteral("Parlane - ") + F.Left()->Path());
    QVERIFY(!RowNames(F.List()->Entries()).contains(removed.section(u'/', -1)));
    // Leaving a vanished folder is no step of the user's: nothing to go back to.
    F.Press(Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(Rel(F, F.Left()->Path()), shown);
  }

  // Renamed or moved away by someone else, the folder is left as a removed one would be: the panel
  // notices by itself and shows the nearest folder that is still there.
  void movedAwayFolderIsLeft_data() {
    QTest::addColumn<QString>("moveTo");
    QTest::newRow("renamed") << "alpha/inner/renamed";
    QTest::newRow("moved into another folder") << "beta/deep";
  }

  void movedAwayFolderIsLeft() {
    QFETCH(QString, moveTo);
    TWindowFixture F;
    MakeTree(F, QStringLiteral("alpha/inner/deep"));
    QVERIFY(F.Start());
    QVERIFY(QDir().rename(F.Root + QStringLiteral("/alpha/inner/deep"), F.Root + u'/' + moveTo));
    QTRY_COMPARE_WITH_TIMEOUT(Rel(F, F.Left()->Path()), QStringLiteral("alpha/inner"), 10000);
    QCOMPARE(F.Left()->PathEdit()->text(), F.Left()->Path());
  }
};

QTEST_MAIN(TWindowNavigationTest)
#include "tst_window_navigation.moc"
