// The small modal windows, answered through the real dialogs with key and mouse events.
#include "tst_dialogs_answer.h"
#include "uDialogs.h"
#include "uLang.h"
#include "uTestSupport.h"
#include "uThemeStyle.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cmath>

namespace {

// Looks a button caption up by its language key. The data functions may call it because
// initTestCase, which sets the language, runs before them.
QString Text(const char* Key) { return Translate(QString::fromLatin1(Key)); }

// One way of ending a dialog: a button caption, or one of the pseudo captions below.
const QString KeyEnter = QStringLiteral("<enter>");
// The angle brackets keep these values apart from button captions, since Finish takes each string
// that matches none of the three constants for a caption.
const QString KeyEscape = QStringLiteral("<escape>");
const QString CloseWindow = QStringLiteral("<close>");

// Ends the dialog from inside its own event loop. The keys go through PressKey to whichever widget
// has the focus, so a row with Enter also shows that the focused field passes the key on to the
// dialog. A caption must equal the button's text exactly, or ClickButton reports a failure.
void Finish(TDialogForm* Form, const QString& How) {
  if (How == KeyEnter)
    PressKey(Form, Qt::Key_Return);
  else if (How == KeyEscape)
    PressKey(Form, Qt::Key_Escape);
  else if (How == CloseWindow)
    Form->close();
  else
    ClickButton(Form, How);
}

// The tests index this list by position, so the order of the child objects counts: in the account
// dialog 0 is the name, 1 the address and 2 the password.
QList<QLineEdit*> Edits(QWidget* Form) { return Form->findChildren<QLineEdit*>(); }

} // namespace

// Tests of the dialog functions, which block until their window is closed. Each test therefore
// creates its TDialogAnswer first; the answer's timer fires inside the dialog's event loop, checks
// the form, types and ends it, and only then does the call return a result to compare. Acted is
// checked as well, because a call that showed no window at all could still return the expected
// value.
class TDialogsTest : public QObject {
  Q_OBJECT

  TTestHome Home;

private slots:
  void initTestCase() { SetLanguage(QStringLiteral("en")); }

  void messageWrapsAndGrows() {
    // Filled in by the callbacks, because the forms can be measured only while the box is open.
    int OneWordHeight = 0, LongHeight = 0;
    QRect LongLabel;
    // Twelve repeats of 33 characters make 396, far too many for one line of the 448 pixel label
    // checked below.
    const QString Long = QStringLiteral("A long message that has to wrap. ").repeated(12);
    {
      // The inner block ends this answer's life before the next box opens, so its timer can't act
      // on the second window.
      TDialogAnswer Answer([&](TDialogForm* Form) {
        OneWordHeight = Form->height();
        PressKey(Form, Qt::Key_Return);
      });
      ShowMessageBox(QStringLiteral("Done"));
      QVERIFY(Answer.Acted());
    }
    {
      TDialogAnswer Answer([&](TDialogForm* Form) {
        LongHeight = Form->height();
        LongLabel = Form->findChild<QLabel*>()->geometry();
        // Escape ends this box and Enter ended the first, so the two ways of leaving a box with
        // nothing to decide are both used.
        PressKey(Form, Qt::Key_Escape);
      });
      ShowErrorBox(Long);
      QVERIFY(Answer.Acted());
    }
    // The expected line height is measured with the interface font at run time, so the test
    // doesn't depend on the fonts of one machine.
    QFont Font;
    SetUIFont(Font);
    const int Line = TDialogForm::LabelHeight(Font, QStringLiteral("Done"));
    // Both boxes share the fixed part 16 + 6 + ButtonBarHeight; the label's height is the only
    // thing that makes one taller than the other.
    QCOMPARE(OneWordHeight, 16 + Line + 6 + TDialogForm::ButtonBarHeight);
    QCOMPARE(LongLabel.width(), 448);
    // A lower bound that proves the wrapping: with a Line of 20 the label must be at least 3 * 16
    // = 48 pixels high.
    QVERIFY(LongLabel.height() >= 3 * (Line - 4));
    QCOMPARE(LongHeight, 16 + LongLabel.height() + 6 + TDialogForm::ButtonBarHeight);
  }

  // One caption on each side of the minimum width: the short one gets the fixed 110, the long one
  // grows with its text.
  void buttonWidth_data() {
    QTest::addColumn<QString>("Caption");
    QTest::newRow("short") << QStringLiteral("OK");
    QTest::newRow("long") << QStringLiteral("Send every marked file to the recycle bin");
  }
  void buttonWidth() {
    QFETCH(QString, Caption);
    TDialogForm Form(QStringLiteral("Buttons"));
    // The form is never shown, so the button must have its final width as soon as AddButton
    // returns.
    const QPushButton* Button = Form.AddButton(Caption, mrOk, true, false);
    // The text width is rounded up before 44 is added, and the result is never below 110. A
    // caption 50.3 pixels wide gives 51 + 44 = 95 and so 110; one of 200.3 gives 201 + 44 = 245.
    const int Expected = std::max(110, int(std::ceil(TextWidth(Button->font(), Caption))) + 44);
    QCOMPARE(Button->width(), Expected);
    QCOMPARE(Button->text(), Caption);
  }

  // Qt reads a single ampersand in a button text as the mark of a shortcut letter and hides it; a
  // doubled one is drawn as one. AddButton does the doubling, and text() returns the doubled form,
  // which is also what ButtonOf compares with.
  void ampersandStaysVisible() {
    TDialogForm Form(QStringLiteral("Buttons"));
    QCOMPARE(Form.AddButton(QStringLiteral("Save & close"), mrOk, true, false)->text(),
             QStringLiteral("Save && close"));
  }

  void confirm_data() {
    QTest::addColumn<bool>("DefaultNo");
    QTest::addColumn<QString>("How");
    QTest::addColumn<bool>("Expected");
    QTest::newRow("yes") << false << Text("Dialog.Yes") << true;
    QTest::newRow("no") << false << Text("Dialog.No") << false;
    QTest::newRow("enter") << false << KeyEnter << true;
    // Enter presses the default button, so DefaultNo turns the same key from true into false. The
    // next row shows that a click on Yes isn't affected by the default.
    QTest::newRow("enter, default no") << true << KeyEnter << false;
    QTest::newRow("yes, default no") << true << Text("Dialog.Yes") << true;
    // Leaving without an answer counts as No even though Yes is the default button here.
    QTest::newRow("escape") << false << KeyEscape << false;
    QTest::newRow("close") << false << CloseWindow << false;
  }
  void confirm() {
    QFETCH(bool, DefaultNo);
    QFETCH(QString, How);
    QFETCH(bool, Expected);
    TDialogAnswer Answer([&](TDialogForm* Form) { Finish(Form, How); });
    // The call blocks here until Finish has closed the window, so the answer has to exist already.
    QCOMPARE(Confirm(QStringLiteral("Delete 3 files?"), DefaultNo), Expected);
    QVERIFY(Answer.Acted());
  }

  void inputQuery_data() {
    QTest::addColumn<QString>("Typed"); // replaces the selected start text; empty: clears it
    QTest::addColumn<QString>("How");
    QTest::addColumn<bool>("Expected");
    QTest::addColumn<QString>("Value");
    // The blanks around the text are removed before the value is handed back.
    QTest::newRow("ok, trimmed") << QStringLiteral("  new name  ") << Text("Dialog.Ok") << true
                                 << QStringLiteral("new name");
    QTest::newRow("enter") << QStringLiteral("typed") << KeyEnter << true << QStringLiteral("typed");
    // Confirming an empty field returns false and leaves the caller's text alone, just as Cancel
    // does.
    QTest::newRow("blank ok is cancel") << QString() << Text("Dialog.Ok") << false << QStringLiteral("old");
    // Trimming comes before the check for an empty name, so three blanks count as nothing typed.
    QTest::newRow("only blanks") << QStringLiteral("   ") << KeyEnter << false << QStringLiteral("old");
    QTest::newRow("cancel") << QStringLiteral("typed") << Text("Dialog.Cancel") << false << QStringLiteral("old");
    QTest::newRow("escape") << QStringLiteral("typed") << KeyEscape << false << QStringLiteral("old");
    QTest::newRow("close") << QStringLiteral("typed") << CloseWindow << false << QStringLiteral("old");
  }
  void inputQuery() {
    QFETCH(QString, Typed);
    QFETCH(QString, How);
    QFETCH(bool, Expected);
    QFETCH(QString, Value);
    // A start value that no row types makes it visible whether a false result left the variable
    // untouched.
    QString Result = QStringLiteral("old");
    TDialogAnswer Answer([&](TDialogForm* Form) {
      QLineEdit* Edit = Edits(Form).value(0);
      QVERIFY(Edit);
      // The field has the focus from the start, so the user can type at once and Enter and Escape
      // reach the dialog through it.
      QCOMPARE(Form->focusWidget(), Edit);
      // Typing an empty string would send no key at all. The start text is selected, so a single
      // Delete clears it.
      if (Typed.isEmpty())
        QTest::keyClick(Edit, Qt::Key_Delete);
      else
        QTest::keyClicks(Edit, Typed);
      Finish(Form, How);
    });
    QCOMPARE(InputQuery(QStringLiteral("Rename"), QStringLiteral("New name:"), Result), Expected);
    QVERIFY(Answer.Acted());
    QCOMPARE(Result, Value);
  }

  void inputQuerySelection_data() {
    QTest::addColumn<QString>("Start");
    QTest::addColumn<bool>("SelectName");
    QTest::addColumn<QString>("Selected");
    QTest::newRow("base name") << QStringLiteral("report.txt") << true << QStringLiteral("report");
    // Only what follows the last dot counts as the extension: "archive.tar" is selected, and
    // typing x gives "x.gz".
    QTest::newRow("before the last dot") << QStringLiteral("archive.tar.gz") << true << QStringLiteral("archive.tar");
    // A dot in first place starts the name rather than an extension, so the whole name is selected
    // instead of nothing.
    QTest::newRow("leading dot only") << QStringLiteral(".bashrc") << true << QStringLiteral(".bashrc");
    QTest::newRow("no dot") << QStringLiteral("README") << true << QStringLiteral("README");
    QTest::newRow("whole text asked") << QStringLiteral("report.txt") << false << QStringLiteral("report.txt");
  }
  void inputQuerySelection() {
    QFETCH(QString, Start);
    QFETCH(bool, SelectName);
    QFETCH(QString, Selected);
    QString Value = Start;
    QString Seen;
    TDialogAnswer Answer([&](TDialogForm* Form) {
      // Read before typing, because the first key replaces the selection.
      Seen = Edits(Form).value(0)->selectedText();
      // Typing replaces exactly the selection: the extension survives a rename of the base name.
      QTest::keyClicks(Form->focusWidget(), QStringLiteral("x"));
      PressKey(Form, Qt::Key_Return);
    });
    QVERIFY(InputQuery(QStringLiteral("Rename"), QStringLiteral("New name:"), Value, SelectName));
    QVERIFY(Answer.Acted());
    QCOMPARE(Seen, Selected);
    // Start.mid drops the selected part and keeps the rest: for "report.txt" the selection is 6
    // long, ".txt" remains and the result is "x.txt". For "README" nothing remains and the result
    // is "x".
    QCOMPARE(Value, QStringLiteral("x") + Start.mid(Selected.size()));
  }

  void inputQueryMulti_data() {
    QTest::addColumn<QString>("How");
    QTest::addColumn<bool>("Expected");
    QTest::addColumn<QStringList>("Values");
    // Unlike InputQuery, this function doesn't trim: the blanks around "second" come back.
    QTest::newRow("ok keeps the text as typed")
        << Text("Dialog.Ok") << true << QStringList{QStringLiteral("first"), QStringLiteral("  second  ")};
    // The typed text is dropped, yet the list comes back with two entries: it is filled up with
    // empty text to one value for each prompt even when the answer is Cancel.
    QTest::newRow("cancel") << Text("Dialog.Cancel") << false << QStringList{QStringLiteral("first"), QString()};
  }
  void inputQueryMulti() {
    QFETCH(QString, How);
    QFETCH(bool, Expected);
    QFETCH(QStringList, Values);
    // One value for two prompts, so the second field has to start out empty.
    QStringList Result{QStringLiteral("first")};
    TDialogAnswer Answer([&](TDialogForm* Form) {
      const QList<QLineEdit*> All = Edits(Form);
      QCOMPARE(All.size(), 2);
      QCOMPARE(All[0]->text(), QStringLiteral("first"));
      QCOMPARE(All[1]->text(), QString());
      QTest::mouseClick(All[1], Qt::LeftButton);
      QTest::keyClicks(All[1], QStringLiteral("  second  "));
      Finish(Form, How);
    });
    QCOMPARE(InputQueryMulti(QStringLiteral("Pack"), {QStringLiteral("Archive:"), QStringLiteral("Comment:")}, Result,
                             false),
             Expected);
    QVERIFY(Answer.Acted());
    QCOMPARE(Result, Values);
  }

  void passwordQuery_data() {
    QTest::addColumn<QString>("CheckCaption");
    QTest::addColumn<QString>("How");
    QTest::addColumn<bool>("Expected");
    QTest::addColumn<QString>("Value");
    QTest::addColumn<bool>("Checked");
    const QString Remember = QStringLiteral("Remember the password");
    // Blanks can be part of a password, so they are returned as typed.
    QTest::newRow("ok with box") << Remember << Text("Dialog.Ok") << true << QStringLiteral(" s3cret ") << true;
    QTest::newRow("enter without box") << QString() << KeyEnter << true << QStringLiteral(" s3cret ") << false;
    // The box is ticked before Cancel, yet Checked stays false: a cancelled query changes neither
    // the password nor the box state.
    QTest::newRow("cancel") << Remember << Text("Dialog.Cancel") << false << QStringLiteral("old") << false;
    QTest::newRow("escape") << QString() << KeyEscape << false << QStringLiteral("old") << false;
  }
  void passwordQuery() {
    QFETCH(QString, CheckCaption);
    QFETCH(QString, How);
    QFETCH(bool, Expected);
    QFETCH(QString, Value);
    QFETCH(bool, Checked);
    QString Password = QStringLiteral("old");
    bool Box = false;
    TDialogAnswer Answer([&](TDialogForm* Form) {
      QLineEdit* Edit = Edits(Form).value(0);
      QCOMPARE(Edit->echoMode(), QLineEdit::Password);
      QCOMPARE(Form->focusWidget(), Edit);
      auto* Check = Form->findChild<QCheckBox*>();
      // An empty caption means that the dialog has no check box at all; the caller's flag then
      // stays false.
      QCOMPARE(Check != nullptr, !CheckCaption.isEmpty());
      // Selecting everything first makes the typed text replace "old" wherever the cursor or
      // selection stood.
      QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(Edit, QStringLiteral(" s3cret "));
      if (Check)
        ClickCheckBox(Check);
      Finish(Form, How);
    });
    QCOMPARE(PasswordQuery(QStringLiteral("Login"), QStringLiteral("Password for bob:"), Password, CheckCaption, Box),
             Expected);
    QVERIFY(Answer.Acted());
    QCOMPARE(Password, Value);
    QCOMPARE(Box, Checked);
  }

  void confirmWithCheck_data() {
    QTest::addColumn<QString>("How");
    QTest::addColumn<bool>("Expected");
    // The button captions here are the caller's own words, so the rows use them directly instead
    // of language keys.
    QTest::newRow("yes") << QStringLiteral("Overwrite") << true;
    QTest::newRow("no") << QStringLiteral("Keep") << false;
    QTest::newRow("escape") << KeyEscape << false;
  }
  void confirmWithCheck() {
    QFETCH(QString, How);
    QFETCH(bool, Expected);
    // Starts as false, so that true afterwards can only come from the click on the box.
    // PasswordQuery differs: it hands the box state back only when confirmed.
    bool Checked = false;
    TDialogAnswer Answer([&](TDialogForm* Form) {
      ClickCheckBox(Form->findChild<QCheckBox*>());
      Finish(Form, How);
    });
    QCOMPARE(ConfirmWithCheck(QStringLiteral("The file changed."), QStringLiteral("Overwrite"), QStringLiteral("Keep"),
                              QStringLiteral("Do not ask again"), Checked),
             Expected);
    QVERIFY(Answer.Acted());
    QVERIFY(Checked); // the box state whatever the answer
  }

  void accountQuery_data() {
    QTest::addColumn<QString>("Name");
    QTest::addColumn<bool>("AllowDelete");
    QTest::addColumn<QString>("How");
    QTest::addColumn<int>("Expected");
    QTest::addColumn<QStringList>("Result"); // name, address, password afterwards
    // What remains of the text typed below: name and address lose their outer blanks, the password
    // keeps its own.
    const QStringList Typed{QStringLiteral("work"), QStringLiteral("sftp://bob@host/"), QStringLiteral(" pw ")};
    const QStringList Kept{QStringLiteral("old name"), QStringLiteral("old url"), QStringLiteral("old pw")};
    QTest::newRow("new account, ok") << QString() << false << Text("Dialog.Ok") << int(mrOk) << Typed;
    // The cursor goes to the end of the stored password, so " pw " is added to "old pw" and gives
    // "old pw pw ".
    QTest::newRow("known account, enter")
        << QStringLiteral("old name") << true << KeyEnter << int(mrOk)
        << QStringList{QStringLiteral("old name"), QStringLiteral("old url"), QStringLiteral("old pw pw ")};
    // Delete has its own result, mrAbort, and like Cancel it leaves the three values as they were,
    // although something was typed into the password.
    QTest::newRow("delete") << QStringLiteral("old name") << true << Text("Dialog.Delete") << int(mrAbort) << Kept;
    QTest::newRow("cancel") << QStringLiteral("old name") << true << Text("Dialog.Cancel") << int(mrCancel) << Kept;
    QTest::newRow("close") << QStringLiteral("old name") << false << CloseWindow << int(mrCancel) << Kept;
  }
  void accountQuery() {
    QFETCH(QString, Name);
    QFETCH(bool, AllowDelete);
    QFETCH(QString, How);
    QFETCH(int, Expected);
    QFETCH(QStringList, Result);
    // A copy for the dialog to change, because the callback still needs the row's Name to tell a
    // new account from a known one.
    QString AName = Name;
    QString Url = Name.isEmpty() ? QString() : QStringLiteral("old url");
    QString Password = Name.isEmpty() ? QString() : QStringLiteral("old pw");
    TDialogAnswer Answer([&](TDialogForm* Form) {
      const QList<QLineEdit*> All = Edits(Form);
      QCOMPARE(All.size(), 3);
      QCOMPARE(All[2]->echoMode(), QLineEdit::Password);
      QCOMPARE(ButtonOf(Form, Text("Dialog.Delete")) != nullptr, AllowDelete);
      if (Name.isEmpty()) {
        // A new account starts in the name; typing moves on with Tab.
        QCOMPARE(Form->focusWidget(), All[0]);
        QTest::keyClicks(All[0], QStringLiteral("  work "));
        QTest::keyClick(All[0], Qt::Key_Tab);
        QTest::keyClicks(Form->focusWidget(), QStringLiteral(" sftp://bob@host/"));
        QTest::keyClick(Form->focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(Form->focusWidget(), QStringLiteral(" pw "));
      } else {
        // For a known account the password is the field that has the focus first.
        QCOMPARE(Form->focusWidget(), All[2]);
        // End also drops a selection, so the typing adds to the stored password rather than
        // replacing it.
        QTest::keyClick(All[2], Qt::Key_End);
        QTest::keyClicks(All[2], QStringLiteral(" pw "));
      }
      Finish(Form, How);
    });
    // Compared as int, the type in which the rows hold the expected result.
    QCOMPARE(int(AccountQuery(AName, Url, Password, AllowDelete)), Expected);
    QVERIFY(Answer.Acted());
    if (Expected == mrOk || !Name.isEmpty())
      QCOMPARE((QStringList{AName, Url, Password}), Result);
  }

  void chooseFromList_data() {
    QTest::addColumn<int>("Start");
    QTest::addColumn<QString>("How"); // "<down>" moves one row first, "<double>" double-clicks row 1
    QTest::addColumn<int>("Expected");
    QTest::newRow("ok keeps the start row") << 1 << Text("Dialog.Ok") << 1;
    // A start row past the end becomes the last one, 2 of the rows 0 to 2; a negative one becomes
    // row 0, from which one step down gives 1.
    QTest::newRow("start clamped high") << 7 << Text("Dialog.Ok") << 2;
    QTest::newRow("start clamped low, down, enter") << -4 << QStringLiteral("<down>") << 1;
    QTest::newRow("double click") << 0 << QStringLiteral("<double>") << 1;
    QTest::newRow("cancel") << 1 << Text("Dialog.Cancel") << -1;
    QTest::newRow("escape") << 1 << KeyEscape << -1;
  }
  void chooseFromList() {
    QFETCH(int, Start);
    QFETCH(QString, How);
    QFETCH(int, Expected);
    TDialogAnswer Answer([&](TDialogForm* Form) {
      auto* List = Form->findChild<QListWidget*>();
      QCOMPARE(Form->width(), 600);
      // The list fills the width between two margins of 16: 600 - 2 * 16 = 568.
      QCOMPARE(List->geometry(), QRect(16, 16, 568, 320));
      QCOMPARE(Form->focusWidget(), List);
      if (How == QStringLiteral("<down>")) {
        QCOMPARE(List->currentRow(), 0);
        PressKey(Form, Qt::Key_Down);
        PressKey(Form, Qt::Key_Return);
      } else if (How == QStringLiteral("<double>")) {
        // visualItemRect gives viewport coordinates, so the mouse events below go to the viewport
        // and not to the list itself.
        const QRect Row = List->visualItemRect(List->item(1));
        QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, Row.center());
        QTest::mouseDClick(List->viewport(), Qt::LeftButton, {}, Row.center());
      } else {
        Finish(Form, How);
      }
    });
    const QStringList Items{QStringLiteral("main"), QStringLiteral("feature"), QStringLiteral("release")};
    QCOMPARE(ChooseFromList(QStringLiteral("Branch"), Items, Start), Expected);
    QVERIFY(Answer.Acted());
  }

  void chooseFromEmptyListShowsNothing() {
    // With no rows the call returns -1 without a window. Should one appear after all, this
    // callback closes it, and the test fails on Acted instead of waiting for a user.
    TDialogAnswer Answer([](TDialogForm* Form) { Form->close(); });
    QCOMPARE(ChooseFromList(QStringLiteral("Branch"), {}, 0), -1);
    QVERIFY(!Answer.Acted());
  }
};

// Creates the QApplication that the widgets need and runs the private slots, those with a _data
// function once for each row.
QTEST_MAIN(TDialogsTest)
#include "tst_dialogs.moc"
