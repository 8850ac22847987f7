#pragma once
// The main window's named commands, each with its names, its key and what it does; the window's
// keys, most of which run one of them; and the command palette that lists them.

#include "uTypes.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

enum TCommandId {
  // The file commands of the function-key bar, the context menu and the palette.
  cmView,
  cmEdit,
  cmCopy,
  cmMove,
  cmRename,
  cmNewFolder,
  cmDelete,
  cmNewFile,
  cmDeletePermanently,
  // The other commands of the palette.
  cmMultiRename,
  cmSearchFiles,
  cmQuickFilter,
  cmQuickView,
  cmCompareFolders,
  cmCompareFiles,
  cmPack,
  cmExtract,
  cmNewTab,
  cmCloseTab,
  cmFavorites,
  cmConnectServer,
  cmGitMenu,
  cmToggleHidden,
  cmNumbersByValue,
  cmNumbersAsText,
  cmOpenInBrowser,
  cmRefresh,
  cmEditPath,
  cmMarkAll,
  cmCommandLine,
  cmDrivesLeft,
  cmDrivesRight,
  cmSettings,
  cmCheckForUpdate,
};

// Whether a key of the window waits while one of its edits has the focus.
enum TKeyScope {
  ksAlways,
  ksNotTyping, // the path edit or the command line has the key then
};

// Whether a key's row takes these modifiers.
using TModifierTest = bool (*)(TShiftState Shift);

// A command's key as a hotkey is written ("Shift+F6"), and when the window takes it. Without Applies
// the window does not: the key is one the panel takes itself.
struct TCommandKey {
  const char* Text = "";
  TModifierTest Applies = nullptr;
  TKeyScope Scope = ksAlways;
};

struct TCommand {
  TCommandId Id;
  const char* NameKey;      // text key of its name in the palette
  const char* ShortNameKey; // text key of its name on the function-key bar and in menus; "" for NameKey
  TCommandKey Key;
  std::function<void()> Action;
  std::function<bool()> Listed = {}; // when set, the palette lists the command only while it is true
};

// An entry of the palette after the commands: a launcher.
struct TPaletteEntry {
  QString Caption;
  QString Shortcut;
  std::function<void()> Action;
};

class TCommandTable {
public:
  // Every command once, in the order of the palette; their keys are the first rows of the key table.
  explicit TCommandTable(std::vector<TCommand> Commands);

  void Run(TCommandId Id) const;
  QString Name(TCommandId Id) const;
  QString ShortName(TCommandId Id) const;
  QString KeyText(TCommandId Id) const;
  const std::vector<TCommand>& Commands() const { return FCommands; }

  // Further rows of the key table, tried in the order added: Key with modifiers that Applies takes
  // runs the command Id, or Action.
  void AddKey(quint16 Key, TModifierTest Applies, TKeyScope Scope, TCommandId Id);
  void AddKey(quint16 Key, TModifierTest Applies, TKeyScope Scope, std::function<void(TShiftState)> Action);
  // Runs the first row for Key with Shift; false when none applies.
  bool KeyDown(quint16 Key, TShiftState Shift, bool Typing) const;
  // Some row is for Key with Shift, typing or not.
  bool HasKey(quint16 Key, TShiftState Shift) const;
  // The command that Key with Shift runs while nothing is typed; none when it runs none.
  std::optional<TCommandId> CommandOfKey(quint16 Key, TShiftState Shift) const;

  // Shows the palette: the listed commands with their keys, then Extra. The action of the entry
  // chosen; an empty one after a cancel.
  std::function<void()> ChooseInPalette(const QList<TPaletteEntry>& Extra) const;

private:
  struct TKeyRow {
    quint16 Key;
    TModifierTest Applies;
    TKeyScope Scope;
    std::optional<TCommandId> Command;
    std::function<void(TShiftState)> Action;
  };
  const TCommand& Command(TCommandId Id) const;
  const TKeyRow* RowFor(quint16 Key, TShiftState Shift, bool Typing) const;

  std::vector<TCommand> FCommands;
  std::vector<TKeyRow> FKeys;
};
