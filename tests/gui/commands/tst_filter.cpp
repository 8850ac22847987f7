// The filtered choice list: words in any order, in the caption or the key, and its keys.
#include "tst_dialogs_answer.h"
#include "uFilterForm.h"
#include "uLang.h"
#include "uTestSupport.h"

#include <QLineEdit>
#include <QListWidget>

namespace {

// Checks the filtered choice list in two layers: FilterEntries as a plain function from texts to
// entry numbers, and ChooseFiltered as the dialog that is typed into and answered. Both get the
// same two parallel lists, so an expected number is a place in Captions, not a row on the screen.
// The dialog tests set up a TDialogAnswer before the blocking call, and its lambda sends the keys
// or mouse clicks.
const QStringList Captions{QStringLiteral("View"),         QStringLiteral("Copy"),
                           QStringLiteral("New folder"),   QStringLiteral("Delete permanently"),
                           QStringLiteral("Search files"), QStringLiteral("Check for updates")};
// Must stay as long as Captions and in the same order. The last entry has no key, so that row is
// shown without a tab and second text.
const QStringList Shortcuts{QStringLiteral("F3"),       QStringLiteral("F5"),     QStringLiteral("F7"),
                            QStringLiteral("Shift+F8"), QStringLiteral("Alt+F7"), QString()};

// Gives null for another kind of dialog.
TFilterForm* FilterForm(TDialogForm* Form) { return dynamic_cast<TFilterForm*>(Form); }

QStringList Rows(const QListWidget* List) {
  QStringList Result;
  for (int I = 0; I < List->count(); ++I)
    Result << RowText(List->item(I));
  return Result;
}

} // namespace

class TFilterTest : public QObject {
  Q_OBJECT

  TTestHome Home;

private slots:
  void initTestCase() { SetLanguage(QStringLiteral("en")); }

  // An entry stays when each word of the filter is found somewhere in its caption or its key. The
  // result keeps the order of the entries.
  void filterEntries_data() {
    QTest::addColumn<QString>("Filter");
    QTest::addColumn<QList<int>>("Expected");
    QTest::newRow("empty shows all") << QString() << QList<int>{0, 1, 2, 3, 4, 5};
    QTest::newRow("blanks show all") << QStringLiteral("   ") << QList<int>{0, 1, 2, 3, 4, 5};
    QTest::newRow("words in reverse order") << QStringLiteral("folder new") << QList<int>{2};
    // "perm" is found inside "permanently", so part of a word is enough.
    QTest::newRow("case and blanks ignored") << QStringLiteral("  DELETE   perm ") << QList<int>{3};
    QTest::newRow("key name") << QStringLiteral("f7") << QList<int>{2, 4};
    QTest::newRow("modifier word") << QStringLiteral("shift") << QList<int>{3};
    // "f7" leaves entries 2 and 4, and "files" is found just in the caption of 4.
    QTest::newRow("caption and key words") << QStringLiteral("f7 files") << QList<int>{4};
    // Entry 1 is Copy with F5. It must not match, so caption and key may not be searched as one
    // joined text.
    QTest::newRow("no word across caption and key") << QStringLiteral("copyf5") << QList<int>{};
    QTest::newRow("nothing") << QStringLiteral("xyz") << QList<int>{};
  }
  void filterEntries() {
    QFETCH(QString, Filter);
    QFETCH(QList<int>, Expected);
    QCOMPARE(FilterEntries(Filter, Captions, Shortcuts), Expected);
  }

  // The expected number is the entry, not the row: "f7" shows entries 2 and 4 as rows 0 and 1, so
  // one step down gives 4.
  void chooseFiltered_data() {
    QTest::addColumn<QString>("Typed");
    QTest::addColumn<QList<int>>("Keys"); // pressed in the filter edit after typing
    QTest::addColumn<int>("Expected");
    // Kept as int because the Keys column holds a list of int.
    const int Enter = Qt::Key_Return;
    QTest::newRow("words in reverse order") << QStringLiteral("folder new") << QList<int>{Enter} << 2;
    QTest::newRow("key name, down") << QStringLiteral("f7") << QList<int>{Qt::Key_Down, Enter} << 4;
    QTest::newRow("down stops at the last")
        << QStringLiteral("f7") << QList<int>{Qt::Key_Down, Qt::Key_Down, Enter} << 4;
    QTest::newRow("up stops at the first") << QString() << QList<int>{Qt::Key_Up, Enter} << 0;
    QTest::newRow("page down to the last") << QString() << QList<int>{Qt::Key_PageDown, Enter} << 5;
    QTest::newRow("page up to the first") << QString() << QList<int>{Qt::Key_Down, Qt::Key_PageUp, Enter} << 0;
    // The Escape is needed to end the dialog, as Enter has nothing to choose and leaves it open.
    QTest::newRow("enter without a match does nothing")
        << QStringLiteral("xyz") << QList<int>{Enter, Qt::Key_Escape} << -1;
    QTest::newRow("escape") << QStringLiteral("copy") << QList<int>{Qt::Key_Escape} << -1;
  }
  void chooseFiltered() {
    QFETCH(QString, Typed);
    QFETCH(QList<int>, Keys);
    QFETCH(int, Expected);
    TDialogAnswer Answer([&](TDialogForm* Form) {
      TFilterForm* Filter = FilterForm(Form);
      QVERIFY(Filter);
      // The keyboard focus is in the edit, and the arrow and page keys are sent there as well,
      // although they move the row in the list.
      QCOMPARE(Form->focusWidget(), Filter->FilterEdit());
      QTest::keyClicks(Filter->FilterEdit(), Typed);
      for (const int Key : Keys) {
        QTest::keyClick(Filter->FilterEdit(), Qt::Key(Key));
        // Just the rows that expect -1 may check this: in the others Enter makes the choice and
        // ends the dialog.
        if (Key == Qt::Key_Return && Expected < 0)
          QVERIFY(Form->isVisible());
      }
    });
    QCOMPARE(ChooseFiltered(QStringLiteral("Commands"), Captions, Shortcuts), Expected);
    QVERIFY(Answer.Acted());
  }

  void rowsAndMouse() {
    QStringList Seen;
    TDialogAnswer Answer([&](TDialogForm* Form) {
      TFilterForm* Filter = FilterForm(Form);
      QCOMPARE(Form->width(), 680);
      // 648 is the form width of 680 less 16 on both sides.
      QCOMPARE(Filter->List()->geometry().size(), QSize(648, 380));
      QTest::keyClicks(Filter->FilterEdit(), QStringLiteral("e"));
      // Taken while the dialog is still open, because the double click below ends it.
      Seen = Rows(Filter->List());
      // After filtering, the first row is current again, so Enter can choose it without an arrow
      // key.
      QCOMPARE(Filter->List()->currentRow(), 0);
      // The rectangle is relative to the viewport, which is why the viewport gets the clicks.
      const QRect Row = Filter->List()->visualItemRect(Filter->List()->item(1));
      QTest::mouseClick(Filter->List()->viewport(), Qt::LeftButton, {}, Row.center());
      QTest::mouseDClick(Filter->List()->viewport(), Qt::LeftButton, {}, Row.center());
    });
    // "e" leaves out "Copy": the second row shown is the third entry.
    QCOMPARE(ChooseFiltered(QStringLiteral("Commands"), Captions, Shortcuts), 2);
    QVERIFY(Answer.Acted());
    QCOMPARE(Seen, (QStringList{QStringLiteral("View\tF3"), QStringLiteral("New folder\tF7"),
                                QStringLiteral("Delete permanently\tShift+F8"), QStringLiteral("Search files\tAlt+F7"),
                                QStringLiteral("Check for updates")}));
  }
};

QTEST_MAIN(TFilterTest)
#include "tst_filter.moc"
