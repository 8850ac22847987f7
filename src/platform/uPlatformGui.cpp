/*
 * Turns Qt key events into the program's own key numbers, and passes paths to the desktop for
 * opening, editing, dragging and copying. A key event goes through VirtualKey, which tries the
 * keypad, then the letter, digit and function key ranges, then a fixed table. Paths leave by two
 * routes: as an argument to a detached xdg-open or editor, or as a text/uri-list built by
 * UriListOf, which drag and clipboard share and DroppedPaths reads back. The clipboard and Shift
 * calls first check that a GUI application exists, so without one they do nothing or return false.
 */
#include "uPlatformGui.h"

#include "uKeyCodes.h"
#include "uPlatformEntries.h"
#include "uPlatformFolders.h"
#include "uPlatformNames.h"
#include "uPlatformProcess.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDrag>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>
#include <QWidget>

namespace {

// Keys whose number does not follow from a range. Qt names the shifted symbol of a key, so the shifted
// digits and punctuation of a US layout map back to the key that carries them.
const QHash<int, quint16>& FixedKeys() {
  // clang-format off
  static const QHash<int, quint16> Keys = {
      {Qt::Key_Backspace, vkBack}, {Qt::Key_Tab, vkTab}, {Qt::Key_Backtab, vkTab}, {Qt::Key_Return, vkReturn},
      {Qt::Key_Enter, vkReturn}, {Qt::Key_Shift, vkShift}, {Qt::Key_Control, vkControl}, {Qt::Key_Alt, vkMenu},
      {Qt::Key_AltGr, vkMenu}, {Qt::Key_Escape, vkEscape}, {Qt::Key_Space, vkSpace}, {Qt::Key_PageUp, vkPrior},
      {Qt::Key_PageDown, vkNext}, {Qt::Key_End, vkEnd}, {Qt::Key_Home, vkHome}, {Qt::Key_Left, vkLeft},
      {Qt::Key_Up, vkUp}, {Qt::Key_Right, vkRight}, {Qt::Key_Down, vkDown}, {Qt::Key_Insert, vkInsert},
      {Qt::Key_Delete, vkDelete}, {Qt::Key_Meta, vkLWin}, {Qt::Key_Super_L, vkLWin}, {Qt::Key_Super_R, vkLWin},
      {Qt::Key_Menu, vkApps},
      {Qt::Key_ParenRight, vk0}, {Qt::Key_Exclam, vk1}, {Qt::Key_At, vk2}, {Qt::Key_NumberSign, vk3},
      {Qt::Key_Dollar, vk4}, {Qt::Key_Percent, vk5}, {Qt::Key_AsciiCircum, vk6}, {Qt::Key_Ampersand, vk7},
      {Qt::Key_Asterisk, vk8}, {Qt::Key_ParenLeft, vk9},
      {Qt::Key_Semicolon, vkOem1}, {Qt::Key_Colon, vkOem1}, {Qt::Key_Equal, vkOemPlus}, {Qt::Key_Plus, vkOemPlus},
      {Qt::Key_Comma, vkOemComma}, {Qt::Key_Less, vkOemComma}, {Qt::Key_Minus, vkOemMinus},
      {Qt::Key_Underscore, vkOemMinus}, {Qt::Key_Period, vkOemPeriod}, {Qt::Key_Greater, vkOemPeriod},
      {Qt::Key_Slash, vkOem2}, {Qt::Key_Question, vkOem2}, {Qt::Key_QuoteLeft, vkOem3}, {Qt::Key_AsciiTilde, vkOem3},
      {Qt::Key_BracketLeft, vkOem4}, {Qt::Key_BraceLeft, vkOem4}, {Qt::Key_Backslash, vkOem5}, {Qt::Key_Bar, vkOem5},
      {Qt::Key_BracketRight, vkOem6}, {Qt::Key_BraceRight, vkOem6}, {Qt::Key_Apostrophe, vkOem7},
      {Qt::Key_QuoteDbl, vkOem7}};
  // clang-format on
  return Keys;
}

// The digits and operators of the keypad; its other keys (arrows, Home, Delete ... without Num Lock)
// are the ordinary keys.
quint16 KeypadKey(int QtKey) {
  if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9)
    return quint16(vkNumpad0 + (QtKey - Qt::Key_0));
  switch (QtKey) {
  case Qt::Key_Asterisk:
    return vkMultiply;
  case Qt::Key_Plus:
    return vkAdd;
  case Qt::Key_Minus:
    return vkSubtract;
  case Qt::Key_Period:
  case Qt::Key_Comma:
    return vkDecimal;
  case Qt::Key_Slash:
    return vkDivide;
  default:
    return 0;
  }
}

// Keypad is tried first because Qt gives a keypad digit the same key code as the one in the main
// row: 5 becomes vkNumpad0 + 5 with the keypad flag and vk0 + 5 without it. A 0 from KeypadKey
// means "not special there", so keypad Home or Enter falls through to the table. The range sums
// rely on both numberings being consecutive.
quint16 VirtualKey(int QtKey, bool Keypad) {
  if (const quint16 Key = Keypad ? KeypadKey(QtKey) : 0)
    return Key;
  if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z)
    return quint16(vkA + (QtKey - Qt::Key_A));
  if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9)
    return quint16(vk0 + (QtKey - Qt::Key_0));
  if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24)
    return quint16(vkF1 + (QtKey - Qt::Key_F1));
  return FixedKeys().value(QtKey, 0);
}

const QString UriListMime = QStringLiteral("text/uri-list");

// Every entry, the last included, ends in CR LF as the uri-list format wants. Paths are made
// absolute first, since a file URL has no working folder to be relative to.
QByteArray UriListOf(const QStringList& Paths) {
  QByteArray List;
  for (const QString& Path : Paths)
    List += FileUrlOf(AbsolutePath(Path)) + "\r\n";
  return List;
}

// Null both without an application object and with a plain QCoreApplication, as the cast checks
// the real type.
QGuiApplication* GuiApp() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()); }

// A text with a scheme ("https:", "mailto:" ...) is a URL; anything else is a local path.
bool IsUrl(const QString& Path) {
  // The scheme needs at least two characters before the colon, so "a:b" counts as a local path
  // while "mailto:x" is a URL.
  static const QRegularExpression Scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
  return Scheme.match(Path).hasMatch();
}

// The desktop's opener gets the path's own bytes as its argument: a file URL through Qt would not carry
// a name that is not UTF-8.
bool OpenWithDesktop(const QString& Path) {
  return StartDetached({QStringLiteral("xdg-open"), AbsolutePath(Path)}, QString());
}

} // namespace

TKeyPress KeyEventToKey(const QKeyEvent& Event) {
  const Qt::KeyboardModifiers Mods = Event.modifiers();
  TKeyPress Press;
  Press.Key = VirtualKey(Event.key(), Mods.testFlag(Qt::KeypadModifier));
  TShiftState& Shift = Press.Shift;
  // Qt reports Shift+Tab as Key_Backtab, which the table maps to vkTab; setting ssShift here keeps
  // it distinct from a plain Tab.
  if (Mods.testFlag(Qt::ShiftModifier) || Event.key() == Qt::Key_Backtab)
    Shift |= ssShift;
  if (Mods.testFlag(Qt::AltModifier))
    Shift |= ssAlt;
  if (Mods.testFlag(Qt::ControlModifier))
    Shift |= ssCtrl;
  if (Mods.testFlag(Qt::MetaModifier))
    Shift |= ssCommand;

  // Enter, Escape and the like carry control characters as text, which are filtered out here. Alt
  // does not suppress the character. One outside the 16-bit range takes two QChars, so it yields
  // none.
  const QString Text = Event.text();
  const bool Typed = Text.size() == 1 && Text[0].category() != QChar::Other_Control;
  Press.KeyChar = Typed && !(Shift & (ssCtrl | ssCommand)) ? Text[0] : QChar();
  return Press;
}

// Asks the window system for the present state, where keyboardModifiers() would give that of the
// last event received.
bool IsShiftDown() { return GuiApp() && QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier); }

void ShellOpen(const QString& Path) {
  if (IsUrl(Path))
    QDesktopServices::openUrl(QUrl(Path));
  else
    OpenWithDesktop(Path);
}

void SystemEdit(const QString& Path) {
  // Success means only that xdg-open was started; whether it then finds an application is not seen
  // here, so the editors below are tried just when the start itself fails.
  if (OpenWithDesktop(Path))
    return;
  for (const char* Name : {"gedit", "kate", "mousepad", "xed", "pluma", "gnome-text-editor"})
    if (const QString Editor = FindOnSearchPath(QString::fromLatin1(Name)); !Editor.isEmpty()) {
      StartDetached({Editor, AbsolutePath(Path)}, QString());
      return;
    }
}

bool StartShellDrag(const QStringList& Paths, QWidget* Source) {
  if (Paths.isEmpty())
    return false;
  auto* Data = new QMimeData;
  Data->setData(UriListMime, UriListOf(Paths));
  auto* Drag = new QDrag(Source); // the toolkit deletes it when the drag ends
  Drag->setMimeData(Data);
  // exec returns only once the drag is over, and the drag object owns Data from setMimeData on.
  return Drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction) == Qt::MoveAction;
}

void CopyToClipboard(const QString& Text) {
  if (GuiApp())
    if (QClipboard* Clipboard = QGuiApplication::clipboard())
      Clipboard->setText(Text);
}

void CopyPathToClipboard(const QString& Path) {
  if (!GuiApp())
    return;
  auto* Data = new QMimeData;
  Data->setText(DisplayFileName(Path));
  Data->setData(UriListMime, UriListOf({Path}));
  // The clipboard takes ownership of Data; without a clipboard it must be freed here.
  if (QClipboard* Clipboard = QGuiApplication::clipboard())
    Clipboard->setMimeData(Data);
  else
    delete Data;
}

QStringList DroppedPaths(const QMimeData& Data) { return PathsOfUriList(Data.data(UriListMime)); }
