#pragma once
// Hotkey texts such as "Ctrl+Shift+F5": parsing them into the program's key numbers (uKeyCodes.h)
// and matching them against a key event.

#include "uTypes.h"

#include <QChar>
#include <QString>

// Splits Text at '+': every part but the last is a modifier name, the last a key name for
// ParseKeyName; blanks around the parts and letter case do not matter. False (Key 0, Shift empty
// of the parsed modifiers) when any part is not understood.
bool ParseShortcut(const QString& Text, quint16& Key, TShiftState& Shift);
// A digit or letter, F1 ... F24, an arrow (Up, Down, Left, Right) or one of the named keys (Enter,
// Return, Space, Esc, Escape, Ins, Insert, Del, Delete, Home, End, PgUp, PageUp, PgDn, PageDown,
// Backspace, BkSp, Tab), any letter case. False for anything else.
bool ParseKeyName(const QString& Name, quint16& Key);
// Text parses, names Key (not 0) and exactly the modifiers of Shift. KeyChar is not looked at: a key
// that arrives only as a typed character never matches.
bool MatchShortcut(const QString& Text, quint16 Key, QChar KeyChar, TShiftState Shift);
