#include "uKeyCodes.h"
#include "uPlatformGui.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>
#include <QUrl>

#include "uTestSupport.h"

class TPlatformGuiTest : public QObject {
  Q_OBJECT

public slots:
  void RecordUrl(const QUrl& Url) { FOpened.append(Url); }

private slots:
  void keyEventToKey_data();
  void keyEventToKey();
  void clipboardRoundTrip();
  void shellOpenMakesUrls();
  void systemEditFallsBackToEditor();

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
  auto Row = [](const char* Name, int QtKey, int Mods, const QString& Text, int Key, const QString& Char, int Shift) {
    QTest::newRow(Name) << QtKey << Mods << Text << Key << Char << Shift;
  };

  Row("a", Qt::Key_A, None, "a", vkA, "a", 0);
  Row("Shift+Z", Qt::Key_Z, Sh, "Z", vkZ, "Z", ssShift);
  Row("Ctrl+A has no char", Qt::Key_A, Ct, "\x01", vkA, "", ssCtrl);
  Row("Ctrl+Shift+P", Qt::Key_P, Ct | Sh, "\x10", vkP, "", ssCtrl | ssShift);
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
  Row("Shift+1 is the 1 key", Qt::Key_Exclam, Sh, "!", vk1, "!", ssShift);
  Row("Shift+8 is the 8 key", Qt::Key_Asterisk, Sh, "*", vk8, "*", ssShift);
  Row("Shift+0 is the 0 key", Qt::Key_ParenRight, Sh, ")", vk0, ")", ssShift);
  Row("keypad 7", Qt::Key_7, Kp, "7", vkNumpad7, "7", 0);
  Row("keypad 0", Qt::Key_0, Kp, "0", vkNumpad0, "0", 0);
  Row("keypad *", Qt::Key_Asterisk, Kp, "*", vkMultiply, "*", 0);
  Row("keypad +", Qt::Key_Plus, Kp, "+", vkAdd, "+", 0);
  Row("Ctrl+keypad -", Qt::Key_Minus, Kp | Ct, "-", vkSubtract, "", ssCtrl);
  Row("keypad /", Qt::Key_Slash, Kp, "/", vkDivide, "/", 0);
  Row("keypad decimal", Qt::Key_Period, Kp, ".", vkDecimal, ".", 0);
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
  Row("Control pressed with Shift held", Qt::Key_Control, Sh, "", vkControl, "", ssCtrl | ssShift);
  Row("Alt pressed", Qt::Key_Alt, None, "", vkMenu, "", ssAlt);
  Row("Meta pressed", Qt::Key_Meta, None, "", vkLWin, "", ssCommand);
  Row("menu key", Qt::Key_Menu, None, "", vkApps, "", 0);
  Row("letter without a key number", Qt::Key_Udiaeresis, None, QString::fromUtf8("ü"), 0, QString::fromUtf8("ü"), 0);
  Row("key without a number", Qt::Key_VolumeUp, None, "", 0, "", 0);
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
  quint16 ActualKey = 0xFFFF;
  QChar ActualChar = QLatin1Char('?');
  TShiftState ActualShift = ssAlt | ssCtrl | ssShift | ssCommand;
  KeyEventToKey(Event, ActualKey, ActualChar, ActualShift);
  QCOMPARE(int(ActualKey), Key);
  QCOMPARE(ActualChar, KeyChar.isEmpty() ? QChar() : KeyChar.at(0));
  QCOMPARE(int(ActualShift.toInt()), Shift);
}

void TPlatformGuiTest::clipboardRoundTrip() {
  const QString Text = QString::fromUtf8("/home/ann/Gr\u00fc\u00dfe \u2013 n\u00f6tes.txt");
  CopyToClipboard(Text);
  QCOMPARE(QGuiApplication::clipboard()->text(), Text);
  CopyToClipboard(QString());
  QCOMPARE(QGuiApplication::clipboard()->text(), QString());
}

void TPlatformGuiTest::shellOpenMakesUrls() {
  for (const char* Scheme : {"file", "https", "mailto"})
    QDesktopServices::setUrlHandler(QString::fromLatin1(Scheme), this, "RecordUrl");
  FOpened.clear();
  ShellOpen(QStringLiteral("/tmp/a b#1.txt"));
  ShellOpen(QStringLiteral("https://example.org/a?b=1#c"));
  ShellOpen(QStringLiteral("mailto:ann@example.org"));
  ShellOpen(QStringLiteral("relative name.txt"));
  for (const char* Scheme : {"file", "https", "mailto"})
    QDesktopServices::unsetUrlHandler(QString::fromLatin1(Scheme));

  QCOMPARE(FOpened.size(), 4);
  QCOMPARE(FOpened[0], QUrl::fromLocalFile(QStringLiteral("/tmp/a b#1.txt")));
  QCOMPARE(FOpened[0].toLocalFile(), QStringLiteral("/tmp/a b#1.txt"));
  QCOMPARE(FOpened[1], QUrl(QStringLiteral("https://example.org/a?b=1#c")));
  QCOMPARE(FOpened[2], QUrl(QStringLiteral("mailto:ann@example.org")));
  QCOMPARE(FOpened[3].toLocalFile(), QDir::current().absoluteFilePath(QStringLiteral("relative name.txt")));
}

// With no desktop launcher on the search path the first known text editor there gets the file, as one
// argument however odd its name.
void TPlatformGuiTest::systemEditFallsBackToEditor() {
  const TTestPath Bin;
  const QString Log = Bin.Folder() + QStringLiteral("/args.log");
  Bin.AddScript(QStringLiteral("mousepad"),
                "#!/bin/sh\nfor a in \"$@\"; do printf '<%s>' \"$a\"; done > \"$EDIT_LOG.part\"\n"
                "/bin/mv \"$EDIT_LOG.part\" \"$EDIT_LOG\"\n");
  const TEnvVar EditLog("EDIT_LOG", QFile::encodeName(Log));
  const QString File = Bin.Folder() + QStringLiteral("/it's a \"note\"; $(x).txt");
  SystemEdit(File);
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Log), 10000);
  QCOMPARE(QString::fromUtf8(ReadTestFile(Log)), QLatin1Char('<') + File + QLatin1Char('>'));
}

QTEST_MAIN(TPlatformGuiTest)
#include "tst_platform_gui.moc"
