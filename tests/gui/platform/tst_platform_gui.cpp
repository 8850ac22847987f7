/*
 * Checks how key events become key presses, what the clipboard holds after a copy, and which
 * program or URL handler gets a path, an address or a file to edit. The key test is driven by a
 * table in which one row is one event with its expected result. The opening and editing tests put
 * a shell script on the search path under the expected program's name, start it through the tested
 * function and compare the arguments it recorded as raw bytes. Names that are not valid UTF-8 run
 * through these tests, since a detour over plain text would damage them.
 */
#include "uKeyCodes.h"
#include "uPlatformGui.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>
#include <QUrl>

#include "uPlatformNames.h"
#include "uTestSupport.h"

#include <QMimeData>

namespace {

// A program of that name, alone on the search path for the object's life, that records the arguments
// of its last start byte for byte.
class TStandIn {
public:
  // The script writes to a .part file and renames it, so once the .args file exists it is
  // complete. It calls mv by its full path because the search path holds nothing but the script. A
  // start without arguments still writes one NUL and so reads back as one empty argument.
  explicit TStandIn(const QString& Name)
      : FArgs(FPath.AddScript(Name, "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$0.part\" && /bin/mv \"$0.part\" \"$0.args\"\n") +
              QStringLiteral(".args")) {}
  // The arguments of the start that is under way or done, waiting for it; the record is taken away.
  QList<QByteArray> Args() {
    // On a timeout the empty list comes back, which fails the callers' comparison with a list of
    // one argument.
    if (!QTest::qWaitFor([this] { return QFile::exists(FArgs); }, 10000))
      return {};
    // Each argument ends in NUL, so "a\0b\0" splits into "a", "b" and an empty last piece that is
    // no argument.
    QList<QByteArray> Args = ReadTestFile(FArgs).split('\0');
    Args.removeLast(); // after the last NUL
    // Without this, the next call would find the old record at once and return it instead of
    // waiting for the next start.
    QFile::remove(FArgs);
    return Args;
  }

private:
  // Has to stay declared before FArgs: members are initialised in this order, and FArgs is built
  // from what FPath.AddScript returns.
  const TTestPath FPath;
  const QString FArgs;
};

} // namespace

class TPlatformGuiTest : public QObject {
  Q_OBJECT

public slots:
  // The URL handler calls this by name through the meta-object, so it must be a slot. It is a
  // public one because Qt Test runs private slots as tests.
  void RecordUrl(const QUrl& Url) { FOpened.append(Url); }

private slots:
  void keyEventToKey_data();
  void keyEventToKey();
  void clipboardRoundTrip();
  void clipboardPath();
  void shellOpen();
  void systemEdit();

private:
  QList<QUrl> FOpened;
};

void TPlatformGuiTest::keyEventToKey_data() {
  QTest::addColumn<int>("QtKey");
  QTest::addColumn<int>("Modifiers");
  QTest::addColumn<QString>("Text");
  QTest::addColumn<int>("Key");
  QTest::addColumn<QString>("KeyChar"); // empty: none
  QTest::addColumn<int>("Shift");

  const int None = Qt::NoModifier, Sh = Qt::ShiftModifier, Ct = Qt::ControlModifier, Al = Qt::AltModifier,
            Me = Qt::MetaModifier, Kp = Qt::KeypadModifier;
  // Qt Test wants each streamed value to have exactly its column's type; passing through these
  // parameters turns the literals into QString and the key codes into int.
  auto Row = [](const char* Name, int QtKey, int Mods, const QString& Text, int Key, const QString& Char, int Shift) {
    QTest::newRow(Name) << QtKey << Mods << Text << Key << Char << Shift;
  };

  Row("a", Qt::Key_A, None, "a", vkA, "a", 0);
  Row("Shift+Z", Qt::Key_Z, Sh, "Z", vkZ, "Z", ssShift);
  // With Ctrl the event's text is a control character, here U+0001, which must not come through as
  // a typed character.
  Row("Ctrl+A has no char", Qt::Key_A, Ct, "\x01", vkA, "", ssCtrl);
  Row("Ctrl+Shift+P", Qt::Key_P, Ct | Sh, "\x10", vkP, "", ssCtrl | ssShift);
  // Meta drops the character even though the text is a printable "x"; Alt in the next row keeps
  // it.
  Row("Meta+x has no char", Qt::Key_X, Me, "x", vkX, "", ssCommand);
  Row("Alt+x keeps its char", Qt::Key_X, Al, "x", vkX, "x", ssAlt);
  Row("Meta+Backspace", Qt::Key_Backspace, Me, "", vkBack, "", ssCommand);
  Row("F1", Qt::Key_F1, None, "", vkF1, "", 0);
  Row("Alt+F5", Qt::Key_F5, Al, "", vkF5, "", ssAlt);
  Row("Shift+F12", Qt::Key_F12, Sh, "", 123, "", ssShift);
  Row("F24", Qt::Key_F24, None, "", 135, "", 0);
  Row("Return", Qt::Key_Return, None, "\r", vkReturn, "", 0);
  Row("Ctrl+Return", Qt::Key_Return, Ct, "\r", vkReturn, "", ssCtrl);
  Row("keypad Enter", Qt::Key_Enter, Kp, "\r", vkReturn, "", 0);
  Row("Escape", Qt::Key_Escape, None, "\x1b", vkEscape, "", 0);
  Row("Tab", Qt::Key_Tab, None, "\t", vkTab, "", 0);
  Row("Backtab with Shift", Qt::Key_Backtab, Sh, "", vkTab, "", ssShift);
  // The key itself implies Shift, so ssShift is expected although the event has no modifier;
  // otherwise it would look like a plain Tab.
  Row("Backtab alone is Shift+Tab", Qt::Key_Backtab, None, "", vkTab, "", ssShift);
  Row("Space", Qt::Key_Space, None, " ", vkSpace, " ", 0);
  Row("Delete (DEL is no char)", Qt::Key_Delete, None, "\x7f", vkDelete, "", 0);
  Row("Insert", Qt::Key_Insert, None, "", vkInsert, "", 0);
  Row("Home", Qt::Key_Home, None, "", vkHome, "", 0);
  Row("End", Qt::Key_End, None, "", vkEnd, "", 0);
  Row("Page Up", Qt::Key_PageUp, None, "", vkPrior, "", 0);
  Row("Page Down", Qt::Key_PageDown, None, "", vkNext, "", 0);
  Row("Left", Qt::Key_Left, None, "", vkLeft, "", 0);
  Row("Up", Qt::Key_Up, None, "", vkUp, "", 0);
  Row("Right", Qt::Key_Right, None, "", vkRight, "", 0);
  Row("Shift+Down", Qt::Key_Down, Sh, "", vkDown, "", ssShift);
  Row("digit 1", Qt::Key_1, None, "1", vk1, "1", 0);
  // Qt names the shifted symbol rather than the key, so "!" has to be led back to the 1 key, as on
  // a US keyboard.
  Row("Shift+1 is the 1 key", Qt::Key_Exclam, Sh, "!", vk1, "!", ssShift);
  Row("Shift+8 is the 8 key", Qt::Key_Asterisk, Sh, "*", vk8, "*", ssShift);
  Row("Shift+0 is the 0 key", Qt::Key_ParenRight, Sh, ")", vk0, ")", ssShift);
  Row("keypad 7", Qt::Key_7, Kp, "7", vkNumpad7, "7", 0);
  Row("keypad 0", Qt::Key_0, Kp, "0", vkNumpad0, "0", 0);
  // The keypad modifier decides: the same Qt key gave vk8 with Shift above and gives vkMultiply
  // here.
  Row("keypad *", Qt::Key_Asterisk, Kp, "*", vkMultiply, "*", 0);
  Row("keypad +", Qt::Key_Plus, Kp, "+", vkAdd, "+", 0);
  Row("Ctrl+keypad -", Qt::Key_Minus, Kp | Ct, "-", vkSubtract, "", ssCtrl);
  Row("keypad /", Qt::Key_Slash, Kp, "/", vkDivide, "/", 0);
  Row("keypad decimal", Qt::Key_Period, Kp, ".", vkDecimal, ".", 0);
  // For navigation keys the keypad modifier changes nothing: the result equals that of the plain
  // Home key.
  Row("keypad Home without Num Lock", Qt::Key_Home, Kp, "", vkHome, "", 0);
  Row("keypad Delete without Num Lock", Qt::Key_Delete, Kp, "\x7f", vkDelete, "", 0);
  Row("minus", Qt::Key_Minus, None, "-", vkOemMinus, "-", 0);
  Row("plus (Shift+=)", Qt::Key_Plus, Sh, "+", vkOemPlus, "+", ssShift);
  Row("equal", Qt::Key_Equal, None, "=", vkOemPlus, "=", 0);
  Row("comma", Qt::Key_Comma, None, ",", vkOemComma, ",", 0);
  Row("period", Qt::Key_Period, None, ".", vkOemPeriod, ".", 0);
  Row("slash", Qt::Key_Slash, None, "/", vkOem2, "/", 0);
  Row("question", Qt::Key_Question, Sh, "?", vkOem2, "?", ssShift);
  Row("semicolon", Qt::Key_Semicolon, None, ";", vkOem1, ";", 0);
  Row("grave", Qt::Key_QuoteLeft, None, "`", vkOem3, "`", 0);
  Row("tilde", Qt::Key_AsciiTilde, Sh, "~", vkOem3, "~", ssShift);
  Row("bracket left", Qt::Key_BracketLeft, None, "[", vkOem4, "[", 0);
  Row("backslash", Qt::Key_Backslash, None, "\\", vkOem5, "\\", 0);
  Row("brace right", Qt::Key_BraceRight, Sh, "}", vkOem6, "}", ssShift);
  Row("apostrophe", Qt::Key_Apostrophe, None, "'", vkOem7, "'", 0);
  // The window system reports a modifier key's press without its own modifier; Qt adds it.
  Row("Shift pressed", Qt::Key_Shift, None, "", vkShift, "", ssShift);
  // The expected state joins the held Shift with the pressed key's own ssCtrl.
  Row("Control pressed with Shift held", Qt::Key_Control, Sh, "", vkControl, "", ssCtrl | ssShift);
  Row("Alt pressed", Qt::Key_Alt, None, "", vkMenu, "", ssAlt);
  Row("Meta pressed", Qt::Key_Meta, None, "", vkLWin, "", ssCommand);
  Row("menu key", Qt::Key_Menu, None, "", vkApps, "", 0);
  Row("letter without a key number", Qt::Key_Udiaeresis, None, QString::fromUtf8("ü"), 0, QString::fromUtf8("ü"), 0);
  Row("key without a number", Qt::Key_VolumeUp, None, "", 0, "", 0);
  // This one symbol takes two UTF-16 units and cannot fit the single QChar of KeyChar, so no
  // character is expected rather than half of one.
  Row("text of two characters", Qt::Key_unknown, None, QString::fromUtf8("\U0001F600"), 0, "", 0);
}

void TPlatformGuiTest::keyEventToKey() {
  QFETCH(int, QtKey);
  QFETCH(int, Modifiers);
  QFETCH(QString, Text);
  QFETCH(int, Key);
  QFETCH(QString, KeyChar);
  QFETCH(int, Shift);
  const QKeyEvent Event(QEvent::KeyPress, QtKey, Qt::KeyboardModifiers(Modifiers), Text);
  const TKeyPress Actual = KeyEventToKey(Event);
  QCOMPARE(int(Actual.Key), Key);
  // An empty column stands for the null QChar; at(0) is valid only on a string that is not empty.
  QCOMPARE(Actual.KeyChar, KeyChar.isEmpty() ? QChar() : KeyChar.at(0));
  QCOMPARE(int(Actual.Shift.toInt()), Shift);
}

void TPlatformGuiTest::clipboardRoundTrip() {
  const QString Text = QString::fromUtf8("/home/ann/Gr\u00fc\u00dfe \u2013 n\u00f6tes.txt");
  CopyToClipboard(Text);
  QCOMPARE(QGuiApplication::clipboard()->text(), Text);
  CopyToClipboard(QString());
  QCOMPARE(QGuiApplication::clipboard()->text(), QString());
}

// A path goes on the clipboard as readable text and as a file URL that keeps every byte of its name.
void TPlatformGuiTest::clipboardPath() {
  // The byte E9 alone is not valid UTF-8. The text shows it as the four characters \xE9, while the
  // URL carries it as %E9; the blank and the # are escaped too, as a bare # would begin a
  // fragment.
  const QString Path = DecodeFileName(QByteArray("/tmp/caf\xE9 #1"));
  CopyPathToClipboard(Path);
  const QMimeData* Data = QGuiApplication::clipboard()->mimeData();
  QVERIFY(Data);
  QCOMPARE(Data->text(), QStringLiteral("/tmp/caf\\xE9 #1"));
  QCOMPARE(Data->data(QStringLiteral("text/uri-list")), QByteArray("file:///tmp/caf%E9%20%231\r\n"));
  QCOMPARE(DroppedPaths(*Data), QStringList{Path});
}

// URLs go to the desktop's URL handlers; a local path, relative ones made absolute, goes to xdg-open as
// its own bytes.
void TPlatformGuiTest::shellOpen() {
  for (const char* Scheme : {"https", "mailto"})
    QDesktopServices::setUrlHandler(QString::fromLatin1(Scheme), this, "RecordUrl");
  FOpened.clear();
  ShellOpen(QStringLiteral("https://example.org/a?b=1#c"));
  ShellOpen(QStringLiteral("mailto:ann@example.org"));
  // Unset before the comparison, because a failing QCOMPARE leaves the function at once and the
  // handlers would stay registered. Nothing waits here, so the URLs must have arrived during the
  // ShellOpen calls.
  for (const char* Scheme : {"https", "mailto"})
    QDesktopServices::unsetUrlHandler(QString::fromLatin1(Scheme));
  QCOMPARE(FOpened, (QList<QUrl>{QUrl(QStringLiteral("https://example.org/a?b=1#c")),
                                 QUrl(QStringLiteral("mailto:ann@example.org"))}));

  TStandIn Opener(QStringLiteral("xdg-open"));
  // The first name would lose everything from the # on if it were parsed as a URL; the second
  // holds a byte that never occurs in UTF-8.
  for (const QByteArray& Path : {QByteArray("/tmp/a b#1.txt"), QByteArray("/tmp/bad\xFFname.txt")}) {
    ShellOpen(DecodeFileName(Path));
    QCOMPARE(Opener.Args(), QList<QByteArray>{Path});
  }
  ShellOpen(QStringLiteral("relative name.txt"));
  QCOMPARE(Opener.Args(), QList<QByteArray>{EncodeFileName(QDir::current().absoluteFilePath("relative name.txt"))});
}

// With the desktop's opener there, editing opens the file with it; without it, the first known text editor
// on the search path gets the file, as one argument however odd its name.
void TPlatformGuiTest::systemEdit() {
  // Quotes, blanks, a semicolon and $(x) would be split or expanded if the name went through a
  // shell unquoted; it must arrive as one unchanged argument.
  const QString File = DecodeFileName(QByteArray("/tmp/it's a \"note\"; $(x) \xFF.txt"));
  {
    // The block ends this object's life, and with it the opener's place on the search path, before
    // the second SystemEdit has to fall back to an editor.
    TStandIn Opener(QStringLiteral("xdg-open"));
    SystemEdit(File);
    QCOMPARE(Opener.Args(), QList<QByteArray>{EncodeFileName(File)});
  }
  TStandIn Editor(QStringLiteral("mousepad"));
  SystemEdit(File);
  QCOMPARE(Editor.Args(), QList<QByteArray>{EncodeFileName(File)});
}

QTEST_MAIN(TPlatformGuiTest)
#include "tst_platform_gui.moc"
