/*
 * Turns hotkey texts into a key number and a set of modifiers and compares these with key events.
 * MatchShortcut parses its text on each call through ParseShortcut, which leaves the last part to
 * ParseKeyName; that tries single characters, then function keys, then the name table. Nothing is
 * kept between calls.
 */
#include "uShortcuts.h"

#include "uKeyCodes.h"

#include <QStringList>

namespace {

// Names here and in Keys must be upper case, since the input is upper-cased before an exact
// comparison.
struct TNamedModifier {
  const char* Name;
  TShiftStateFlag Flag;
};

// Meta is the Super (Windows) key on Linux desktops.
constexpr TNamedModifier Modifiers[] = {
    {"CTRL", ssCtrl},  {"CONTROL", ssCtrl}, {"SHIFT", ssShift},   {"ALT", ssAlt},
    {"OPTION", ssAlt}, {"META", ssCommand}, {"SUPER", ssCommand}, {"WIN", ssCommand},
};

struct TNamedKey {
  const char* Name;
  quint16 Key;
};

constexpr TNamedKey Keys[] = {
    {"UP", vkUp},         {"DOWN", vkDown},    {"LEFT", vkLeft},     {"RIGHT", vkRight},   {"ENTER", vkReturn},
    {"RETURN", vkReturn}, {"SPACE", vkSpace},  {"ESC", vkEscape},    {"ESCAPE", vkEscape}, {"INS", vkInsert},
    {"INSERT", vkInsert}, {"DEL", vkDelete},   {"DELETE", vkDelete}, {"HOME", vkHome},     {"END", vkEnd},
    {"PGUP", vkPrior},    {"PAGEUP", vkPrior}, {"PGDN", vkNext},     {"PAGEDOWN", vkNext}, {"BACKSPACE", vkBack},
    {"BKSP", vkBack},     {"TAB", vkTab},
};

// Other flags in an event's shift state are masked off, so they cannot spoil a match.
constexpr TShiftState ModifierMask = ssShift | ssAlt | ssCtrl | ssCommand;

// "F5" gives vkF1 + 4. "F0" and "F25" are out of range, and a number too long for int becomes 0
// and is refused too.
bool IsFunctionKey(const QString& Upper, quint16& Key) {
  if (Upper.size() < 2 || Upper[0] != u'F')
    return false;
  const QString Number = Upper.mid(1);
  for (const QChar C : Number)
    if (C < u'0' || C > u'9') // no sign, no blanks: "F+1" is not a key
      return false;
  const int N = Number.toInt();
  if (N < 1 || N > 24)
    return false;
  Key = quint16(vkF1 - 1 + N);
  return true;
}

} // namespace

bool ParseKeyName(const QString& Name, quint16& Key) {
  Key = 0;
  const QString Upper = Name.toUpper();
  if (Upper.size() == 1) {
    const QChar C = Upper[0];
    if ((C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'Z')) {
      Key = C.unicode(); // digits and letters are their own virtual-key numbers
      return true;
    }
    return false;
  }
  if (IsFunctionKey(Upper, Key))
    return true;
  for (const TNamedKey& K : Keys)
    if (Upper == QLatin1String(K.Name)) {
      Key = K.Key;
      return true;
    }
  return false;
}

bool ParseShortcut(const QString& Text, quint16& Key, TShiftState& Shift) {
  Key = 0;
  Shift = {};
  // Splitting always yields at least one part, so last() is valid even for empty text, whose empty
  // name ParseKeyName refuses. "Ctrl++" ends in an empty part as well, so '+' cannot be the key.
  const QStringList Parts = Text.trimmed().split(u'+');
  for (qsizetype I = 0; I + 1 < Parts.size(); ++I) {
    const QString Name = Parts[I].trimmed().toUpper();
    bool Known = false;
    for (const TNamedModifier& M : Modifiers)
      if (Name == QLatin1String(M.Name)) {
        Shift |= M.Flag;
        Known = true;
      }
    if (!Known)
      return false;
  }
  return ParseKeyName(Parts.last().trimmed(), Key);
}

bool MatchShortcut(const QString& Text, quint16 Key, QChar KeyChar, TShiftState Shift) {
  Q_UNUSED(KeyChar)
  quint16 Parsed = 0;
  TShiftState Modifiers;
  return Key != 0 && ParseShortcut(Text, Parsed, Modifiers) && Parsed == Key && (Shift & ModifierMask) == Modifiers;
}
