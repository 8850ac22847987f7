/*
 * Keeps commands and key rows in two lists and looks both up by linear search. The constructor
 * makes rows from the commands' own keys and AddKey appends more behind them, so a command's own
 * key is tried before a later row for the same press. Key presses come in through KeyDown, which
 * finds a row and runs its action; rows made for a command go through Run.
 */
#include "uCommandTable.h"

#include "uFilterForm.h"
#include "uLang.h"
#include "uShortcuts.h"

#include <QStringList>
#include <algorithm>

TCommandTable::TCommandTable(std::vector<TCommand> Commands) : FCommands(std::move(Commands)) {
  for (const TCommand& C : FCommands) {
    quint16 Key = 0;
    TShiftState Shift;
    // A key without Applies, or one ParseShortcut rejects, gets no row here, yet KeyText and the
    // palette still show it.
    if (C.Key.Applies && ParseShortcut(QString::fromLatin1(C.Key.Text), Key, Shift))
      AddKey(Key, C.Key.Applies, C.Key.Scope, C.Id);
  }
}

const TCommand& TCommandTable::Command(TCommandId Id) const {
  const auto It = std::find_if(FCommands.begin(), FCommands.end(), [Id](const TCommand& C) { return C.Id == Id; });
  Q_ASSERT(It != FCommands.end());
  return *It;
}

void TCommandTable::Run(TCommandId Id) const { Command(Id).Action(); }

QString TCommandTable::Name(TCommandId Id) const { return Translate(QString::fromLatin1(Command(Id).NameKey)); }

QString TCommandTable::ShortName(TCommandId Id) const {
  const TCommand& C = Command(Id);
  return Translate(QString::fromLatin1(*C.ShortNameKey ? C.ShortNameKey : C.NameKey));
}

QString TCommandTable::KeyText(TCommandId Id) const { return QString::fromLatin1(Command(Id).Key.Text); }

void TCommandTable::AddKey(quint16 Key, TModifierTest Applies, TKeyScope Scope, TCommandId Id) {
  // The action calls back through this, so the table has to stay at its address while its rows are
  // used.
  FKeys.push_back({Key, Applies, Scope, Id, [this, Id](TShiftState) { Run(Id); }});
}

void TCommandTable::AddKey(quint16 Key, TModifierTest Applies, TKeyScope Scope,
                           std::function<void(TShiftState)> Action) {
  FKeys.push_back({Key, Applies, Scope, std::nullopt, std::move(Action)});
}

const TCommandTable::TKeyRow* TCommandTable::RowFor(quint16 Key, TShiftState Shift, bool Typing) const {
  // A row skipped because of typing does not end the search; a later ksAlways row can still take
  // the key.
  for (const TKeyRow& Row : FKeys)
    if (Row.Key == Key && Row.Applies(Shift) && !(Row.Scope == ksNotTyping && Typing))
      return &Row;
  return nullptr;
}

bool TCommandTable::KeyDown(quint16 Key, TShiftState Shift, bool Typing) const {
  const TKeyRow* Row = RowFor(Key, Shift, Typing);
  if (Row)
    Row->Action(Shift);
  return Row != nullptr;
}

bool TCommandTable::HasKey(quint16 Key, TShiftState Shift) const {
  return std::any_of(FKeys.begin(), FKeys.end(),
                     [&](const TKeyRow& Row) { return Row.Key == Key && Row.Applies(Shift); });
}

std::optional<TCommandId> TCommandTable::CommandOfKey(quint16 Key, TShiftState Shift) const {
  const TKeyRow* Row = RowFor(Key, Shift, false);
  return Row ? Row->Command : std::nullopt;
}

std::function<void()> TCommandTable::ChooseInPalette(const QList<TPaletteEntry>& Extra) const {
  QList<TPaletteEntry> Entries;
  for (const TCommand& C : FCommands)
    if (!C.Listed || C.Listed())
      Entries.append({Name(C.Id), QString::fromLatin1(C.Key.Text), C.Action});
  Entries.append(Extra);
  QStringList Captions;
  QStringList Shortcuts;
  for (const TPaletteEntry& E : Entries) {
    Captions << E.Caption;
    Shortcuts << E.Shortcut;
  }
  const int Index = ChooseFiltered(Translate(QStringLiteral("Palette.Title")), Captions, Shortcuts);
  // The index picks from Entries because both string lists were built in its order; the action is
  // returned for the caller to run, not run here.
  return Index >= 0 ? Entries[Index].Action : std::function<void()>();
}
