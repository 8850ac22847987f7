#pragma once
// The keyboard map of a panel: the keys its list consumes before the main window sees them, with the
// type-ahead search. The rules are tried in order; the first that applies and acts consumes the key.

#include "uTypes.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <vector>

class TFilePanel;

class TPanelKeyMap {
public:
  explicit TPanelKeyMap(TFilePanel& Panel);

  // Runs the first rule for the key; a consumed key (and character) becomes 0.
  void KeyDown(quint16& Key, QChar& KeyChar, TShiftState Shift);
  // Key with Shift is one of the map's keys or the list's cursor keys, whatever state the panel is in.
  bool Owns(quint16 Key, TShiftState Shift) const;
  // A new listing: type-ahead starts afresh.
  void ResetTypeAhead() { FTypeAhead.clear(); }

private:
  // One rule: whether it is about this key, character and modifiers, and what it does. Act returns
  // false when the panel's state does not call for it; the next rule is tried.
  using TKeyTest = std::function<bool(quint16 Key, QChar KeyChar, TShiftState Shift)>;
  struct TKeyRule {
    TKeyTest Applies;
    TKeyTest Act;
  };

  void BuildRules();
  bool MarkWithInsertOrSpace(quint16 Key);
  bool TypeAheadActive() const;
  void TypeAheadChar(QChar C);
  // The size of one folder row, counted under the runner; where that row is afterwards, -1 when gone.
  int CalcFolderSize(int Index);

  TFilePanel& FPanel;
  std::vector<TKeyRule> FRules;
  QString FTypeAhead;
  QElapsedTimer FTypeAheadTick;
};
