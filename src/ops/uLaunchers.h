#pragma once
// Launchers (named commands opened in a terminal) and editor associations: the data, the built-in
// defaults, and the names stored for them in the settings and launcher files.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

enum TShellKind { skDefault, skPowerShell };

// Asked with the expanded command before a launcher starts; false starts nothing.
using TApproveRun = std::function<bool(const QString& Command)>;

struct TLauncher {
  QString Name; // a launcher without a name is never kept
  TShellKind ShellKind = skDefault;
  QString Command; // may be empty: the shell just opens
  QString Hotkey;  // may be empty

  bool operator==(const TLauncher&) const = default;

  // Starts the command, its placeholders expanded (ExpandCommand), in a new terminal in Dir
  // (uLaunchRun.cpp). When Approve is set it is asked first with the expanded command; false from it
  // starts nothing, and Run then returns false. Throws Exception when Dir is not a folder or the
  // terminal cannot be started.
  bool Run(const QString& Dir, const QString& TerminalHost, const QStringList& Files, const QString& OtherDir,
           const QStringList& Answers, const TApproveRun& Approve = {}) const;
};

struct TEditorAssoc {
  QString Extensions; // as NormalizeExtensions gives it
  QString Command;    // editor command template for RunEditor

  bool operator==(const TEditorAssoc&) const = default;
};

using TLauncherList = QList<TLauncher>;
using TEditorAssocList = QList<TEditorAssoc>;

// The separator of a normalised extension list.
inline constexpr char16_t ExtensionSeparator = u';';

// "Default" or "PowerShell", the text the files store.
QString ShellKindName(TShellKind Kind);
// The PowerShell name in any letter case gives skPowerShell, any other text skDefault.
TShellKind ShellKindFromName(const QString& Name);

// The program skDefault runs: the user's $SHELL, else /bin/sh.
QString DefaultShellProgram();
// pwsh when it is on the search path, else powershell.
QString PowerShellProgram();

// "terminal" (the desktop's terminal program) and "xterm", in this order.
QStringList TerminalHostNames();
// The first desktop terminal program found on the search path, '' when there is none.
QString TerminalProgram();
// "terminal" when TerminalProgram finds one, else "xterm".
QString DefaultTerminalHost();
// The argument vector that opens terminal Program (TerminalProgram's or "xterm") in Dir, running the
// argument vector Command there. Each known terminal gets its own folder and command options.
QStringList TerminalArguments(const QString& Program, const QString& Dir, const QStringList& Command);

// The four recognised assistant programs, in the order of the built-in launchers: "claude", "codex",
// "gemini", "copilot".
QStringList AssistantProgramNames();

// "Ctrl+1" for launcher 0 ... "Ctrl+6" for launcher 5.
QString DefaultHotkey(int Index);

// The six built-in launchers: the shell, PowerShell, then the four assistant programs.
TLauncherList DefaultLaunchers();
// Three associations (plain text, data, source files) with one editor command.
TEditorAssocList DefaultEditorAssocs();

// Splits at semicolons, commas and blanks; each piece lower-cased without leading '*' and '.';
// empty pieces and repeats dropped; joined by ExtensionSeparator. "*.TXT; .md,txt" gives "txt;md".
QString NormalizeExtensions(const QString& Text);
// The command of the first association that lists the extension of FileName's last name
// (after its last dot, case ignored); '' when the name has no extension or none lists it.
QString EditorFor(const TEditorAssocList& Assocs, const QString& FileName);
// Starts the editor EditorFor names on FileName through RunEditor; false when no association lists
// its extension (the caller then uses the desktop's edit action). Throws Exception with a message
// naming the editor when it cannot be started.
bool OpenInEditor(const TEditorAssocList& Assocs, const QString& FileName);
