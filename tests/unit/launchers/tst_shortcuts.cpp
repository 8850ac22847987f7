// Hotkey texts: parsing into key numbers and modifiers, and matching key events.
#include "uKeyCodes.h"
#include "uShortcuts.h"

#include <QTest>

// Makes TShiftState known to Qt's meta-type system, through which addColumn and QFETCH store and
// type-check the Shift column of parseShortcut.
Q_DECLARE_METATYPE(TShiftState)

class TShortcutsTest : public QObject {
  Q_OBJECT

private slots:
  void parseShortcut_data();
  void parseShortcut();
  void keyNames_data();
  void keyNames();
  void matchShortcut_data();
  void matchShortcut();
};

// Failing rows expect key 0, which parseShortcut checks. Their Shift entries are not compared, so
// they state no rule.
void TShortcutsTest::parseShortcut_data() {
  QTest::addColumn<QString>("Text");
  QTest::addColumn<bool>("Ok");
  QTest::addColumn<int>("Key");
  QTest::addColumn<TShiftState>("Shift");
  QTest::newRow("default hotkey") << "Ctrl+1" << true << int(vk1) << TShiftState(ssCtrl);
  // Case and the blanks around the text and around the plus signs do not count, so this equals
  // "Ctrl+Shift+F5".
  QTest::newRow("lower case, blanks") << " ctrl + shift + f5 " << true << int(vkF5) << (ssCtrl | ssShift);
  QTest::newRow("every modifier") << "Control+Alt+Shift+Meta+Z" << true << int(vkZ)
                                  << (ssCtrl | ssAlt | ssShift | ssCommand);
  QTest::newRow("other spellings") << "option+super+win+a" << true << int(vkA) << (ssAlt | ssCommand);
  QTest::newRow("modifier twice") << "Ctrl+Control+K" << true << int(vkK) << TShiftState(ssCtrl);
  QTest::newRow("bare key") << "F12" << true << int(vkF12) << TShiftState();
  QTest::newRow("named key") << "Alt+PgDn" << true << int(vkNext) << TShiftState(ssAlt);
  QTest::newRow("ends in plus") << "Ctrl+" << false << 0 << TShiftState(ssCtrl);
  QTest::newRow("plus only") << "+" << false << 0 << TShiftState();
  QTest::newRow("empty") << "" << false << 0 << TShiftState();
  QTest::newRow("unknown modifier") << "Hyper+A" << false << 0 << TShiftState();
  QTest::newRow("key as modifier") << "A+B" << false << 0 << TShiftState();
  // Shift is a modifier name and no key name, so a text that ends in it has no key even though
  // both words are known.
  QTest::newRow("modifier as key") << "Ctrl+Shift" << false << 0 << (ssCtrl | ssShift);
  QTest::newRow("two keys") << "Ctrl+AB" << false << 0 << TShiftState(ssCtrl);
}

void TShortcutsTest::parseShortcut() {
  QFETCH(QString, Text);
  QFETCH(bool, Ok);
  QFETCH(int, Key);
  QFETCH(TShiftState, Shift);
  // No row expects 99, so a parser that left the key alone on failure would be caught; it has to
  // write 0.
  quint16 ParsedKey = 99;
  // The start value must be replaced, not added to: with F12 a leftover ssAlt would differ from
  // the expected empty set.
  TShiftState ParsedShift = ssAlt;
  QCOMPARE(ParseShortcut(Text, ParsedKey, ParsedShift), Ok);
  QCOMPARE(int(ParsedKey), Key);
  if (Ok)
    QCOMPARE(ParsedShift, Shift);
}

// Digits and letters have the code of their upper-case ASCII character, so q gives 81 as Q does.
// Function keys are 111 plus their number: F1 is 112 and F24 is 135, the last one accepted.
void TShortcutsTest::keyNames_data() {
  QTest::addColumn<QString>("Name");
  QTest::addColumn<int>("Key"); // 0: not a key name
  QTest::newRow("digit") << "7" << 55;
  QTest::newRow("lower letter") << "q" << 81;
  QTest::newRow("single F is a letter") << "F" << 70;
  QTest::newRow("F1") << "F1" << 112;
  QTest::newRow("f24") << "f24" << 135;
  // The digits are read as a decimal number: 09 is 9, and 111 + 9 = 120.
  QTest::newRow("leading zero") << "F09" << 120;
  QTest::newRow("F0") << "F0" << 0;
  QTest::newRow("F25") << "F25" << 0;
  QTest::newRow("F with sign") << "F+1" << 0;
  QTest::newRow("F with letters") << "FX" << 0;
  QTest::newRow("up") << "Up" << 38;
  QTest::newRow("down") << "DOWN" << 40;
  QTest::newRow("left") << "left" << 37;
  QTest::newRow("right") << "Right" << 39;
  QTest::newRow("enter") << "Enter" << 13;
  QTest::newRow("return") << "Return" << 13;
  QTest::newRow("space") << "Space" << 32;
  QTest::newRow("esc") << "Esc" << 27;
  QTest::newRow("escape") << "Escape" << 27;
  QTest::newRow("ins") << "Ins" << 45;
  QTest::newRow("insert") << "Insert" << 45;
  QTest::newRow("del") << "Del" << 46;
  QTest::newRow("delete") << "Delete" << 46;
  QTest::newRow("home") << "Home" << 36;
  QTest::newRow("end") << "End" << 35;
  QTest::newRow("pgup") << "PgUp" << 33;
  QTest::newRow("pageup") << "PageUp" << 33;
  QTest::newRow("pgdn") << "PgDn" << 34;
  QTest::newRow("pagedown") << "PageDown" << 34;
  QTest::newRow("backspace") << "Backspace" << 8;
  QTest::newRow("bksp") << "BkSp" << 8;
  QTest::newRow("tab") << "Tab" << 9;
  QTest::newRow("punctuation") << "," << 0;
  // A check by QChar::isLetter would accept this letter, so the name test has to be limited to
  // ASCII.
  QTest::newRow("non-ASCII letter") << QString(QChar(0xE9)) << 0;
  QTest::newRow("empty") << "" << 0;
  QTest::newRow("inner blank") << "Page Up" << 0;
}

void TShortcutsTest::keyNames() {
  QFETCH(QString, Name);
  QFETCH(int, Key);
  quint16 Parsed = 99;
  QCOMPARE(ParseKeyName(Name, Parsed), Key != 0);
  QCOMPARE(int(Parsed), Key);
}

void TShortcutsTest::matchShortcut_data() {
  QTest::addColumn<QString>("Text");
  QTest::addColumn<int>("Key");
  QTest::addColumn<int>("Shift");
  QTest::addColumn<bool>("Match");
  QTest::newRow("exact") << "Ctrl+1" << int(vk1) << int(ssCtrl) << true;
  // Modifiers must be equal, not merely include the ones asked for: an extra Shift spoils Ctrl+1.
  QTest::newRow("shift held too") << "Ctrl+1" << int(vk1) << int(ssCtrl | ssShift) << false;
  // Bits beyond the four modifiers (a held mouse button) do not matter.
  QTest::newRow("mouse button held") << "Ctrl+1" << int(vk1) << int(ssCtrl | 0x40) << true;
  QTest::newRow("no modifier held") << "Ctrl+1" << int(vk1) << 0 << false;
  QTest::newRow("other key") << "Ctrl+1" << int(vk2) << int(ssCtrl) << false;
  QTest::newRow("key 0") << "Ctrl+1" << 0 << int(ssCtrl) << false;
  // The text yields key 0 and the event has key 0 too; the two zeros must not count as a match.
  QTest::newRow("unparsable") << "Ctrl+" << 0 << int(ssCtrl) << false;
  QTest::newRow("bare function key") << "f5" << int(vkF5) << 0 << true;
  QTest::newRow("meta") << "Meta+E" << int(vkE) << int(ssCommand) << true;
}

void TShortcutsTest::matchShortcut() {
  QFETCH(QString, Text);
  QFETCH(int, Key);
  QFETCH(int, Shift);
  QFETCH(bool, Match);
  // fromInt takes the raw bits, so the row with 0x40 reaches MatchShortcut with a bit outside the
  // four modifiers. The character 1 is passed for all rows, including those whose hotkey is F5 or
  // E, and must not influence the result.
  QCOMPARE(MatchShortcut(Text, quint16(Key), QChar(u'1'), TShiftState::fromInt(Shift)), Match);
  // The typed character alone never matches.
  QVERIFY(!MatchShortcut(Text, 0, QChar(u'1'), TShiftState::fromInt(Shift)));
}

QTEST_GUILESS_MAIN(TShortcutsTest)
#include "tst_shortcuts.moc"
