#include "uLaunchers.h"

#include "uLang.h"
#include "uPlatformCommand.h"
#include "uPlatformFolders.h"
#include "uPlatformPaths.h"
#include "uTypes.h"

#include <QRegularExpression>

namespace {

const QString DefaultShellName = QStringLiteral("Default");
const QString PowerShellName = QStringLiteral("PowerShell");

const QString TerminalHostName = QStringLiteral("terminal");
const QString ConsoleHostName = QStringLiteral("xterm");

// How a terminal program is told its starting folder and the command to run.
struct TTerminalForm {
  const char* Program;
  // '' when only the working folder of the process tells; an option ending in '=' takes the folder
  // in the same argument, any other one in the next.
  const char* FolderOption;
  const char* CommandOption; // before the command's arguments; '' when they simply follow
  // The terminal wants the command as one text that it splits the way the shell does (without
  // expanding anything): the arguments go in shell-quoted.
  bool CommandAsText;
};

// The Debian alternative first: it names the terminal the user or the desktop chose, and takes
// the command after -e as separate arguments.
constexpr TTerminalForm DesktopTerminals[] = {
    {"x-terminal-emulator", "", "-e", false},
    {"gnome-terminal", "--working-directory=", "--", false},
    {"konsole", "--workdir", "-e", false},
    {"xfce4-terminal", "--working-directory=", "-x", false},
    {"mate-terminal", "--working-directory=", "-x", false},
    {"lxterminal", "--working-directory=", "-e", true},
    {"tilix", "--working-directory=", "-e", true},
    {"kitty", "--directory", "", false},
    {"alacritty", "--working-directory", "-e", false},
};
constexpr TTerminalForm ConsoleForm = {"xterm", "", "-e", false};

// xdg-open hands the file to the desktop's editor for its type, which every desktop has.
const QString DefaultEditorCommand = QStringLiteral("xdg-open");

} // namespace

QString ShellKindName(TShellKind Kind) { return Kind == skPowerShell ? PowerShellName : DefaultShellName; }

TShellKind ShellKindFromName(const QString& Name) {
  return Name.compare(PowerShellName, Qt::CaseInsensitive) == 0 ? skPowerShell : skDefault;
}

QString DefaultShellProgram() {
  const QString Shell = qEnvironmentVariable("SHELL");
  return Shell.isEmpty() ? QStringLiteral("/bin/sh") : Shell;
}

QString PowerShellProgram() {
  const QString First = QStringLiteral("pwsh");
  return IsOnSearchPath(First) ? First : QStringLiteral("powershell");
}

QStringList TerminalHostNames() { return {TerminalHostName, ConsoleHostName}; }

QString TerminalProgram() {
  for (const TTerminalForm& T : DesktopTerminals)
    if (IsOnSearchPath(QLatin1String(T.Program)))
      return QLatin1String(T.Program);
  return {};
}

QString DefaultTerminalHost() { return TerminalProgram().isEmpty() ? ConsoleHostName : TerminalHostName; }

QStringList TerminalArguments(const QString& Program, const QString& Dir, const QStringList& Command) {
  TTerminalForm Form = ConsoleForm;
  for (const TTerminalForm& T : DesktopTerminals)
    if (Program == QLatin1String(T.Program))
      Form = T;
  QStringList Args{Program};
  const QString FolderOption = QLatin1String(Form.FolderOption);
  if (FolderOption.endsWith(u'='))
    Args << FolderOption + Dir;
  else if (!FolderOption.isEmpty())
    Args << FolderOption << Dir;
  if (*Form.CommandOption)
    Args << QLatin1String(Form.CommandOption);
  if (!Form.CommandAsText)
    return Args + Command;
  QStringList Quoted;
  for (const QString& Arg : Command)
    Quoted << QuoteForCommandLine(Arg);
  return Args << Quoted.join(u' ');
}

QStringList AssistantProgramNames() {
  return {QStringLiteral("claude"), QStringLiteral("codex"), QStringLiteral("gemini"), QStringLiteral("copilot")};
}

QString DefaultHotkey(int Index) { return QStringLiteral("Ctrl+%1").arg(Index + 1); }

TLauncherList DefaultLaunchers() {
  const QStringList Assistants = AssistantProgramNames();
  const TLauncherList Launchers = {
      {QStringLiteral("Shell"), skDefault, QString(), QString()},
      {QStringLiteral("PowerShell"), skPowerShell, QString(), QString()},
      {QStringLiteral("Claude Code"), skDefault, Assistants[0], QString()},
      {QStringLiteral("Codex"), skDefault, Assistants[1], QString()},
      {QStringLiteral("Gemini"), skDefault, Assistants[2], QString()},
      {QStringLiteral("Copilot"), skDefault, Assistants[3], QString()},
  };
  TLauncherList Result;
  for (TLauncher L : Launchers) {
    L.Hotkey = DefaultHotkey(int(Result.size()));
    Result.append(L);
  }
  return Result;
}

TEditorAssocList DefaultEditorAssocs() {
  return {
      {QStringLiteral("txt;md;log;ini;cfg;conf"), DefaultEditorCommand},
      {QStringLiteral("json;xml;yaml;yml;toml;csv"), DefaultEditorCommand},
      {QStringLiteral("sh;py;js;ts;c;h;cpp;hpp;rs;go"), DefaultEditorCommand},
  };
}

QString NormalizeExtensions(const QString& Text) {
  static const QRegularExpression Separators(QStringLiteral("[;,\\s]+"));
  QStringList Items;
  for (const QString& Piece : Text.split(Separators, Qt::SkipEmptyParts)) {
    QString Item = Piece.trimmed().toLower();
    qsizetype Lead = 0;
    while (Lead < Item.size() && (Item[Lead] == u'*' || Item[Lead] == u'.'))
      ++Lead;
    Item.remove(0, Lead);
    if (!Item.isEmpty() && !Items.contains(Item))
      Items.append(Item);
  }
  return Items.join(ExtensionSeparator);
}

QString EditorFor(const TEditorAssocList& Assocs, const QString& FileName) {
  const QString Name = LastComponent(FileName);
  const qsizetype Dot = Name.lastIndexOf(u'.');
  if (Dot < 0)
    return {};
  const QString Ext = Name.mid(Dot + 1).toLower();
  if (Ext.isEmpty())
    return {};
  // Whole items only: an extension can itself hold a separator character.
  for (const TEditorAssoc& A : Assocs)
    if (A.Extensions.split(ExtensionSeparator).contains(Ext))
      return A.Command;
  return {};
}

bool OpenInEditor(const TEditorAssocList& Assocs, const QString& FileName) {
  const QString Editor = EditorFor(Assocs, FileName);
  if (Editor.isEmpty())
    return false;
  try {
    RunEditor(Editor, FileName);
  } catch (const Exception& E) {
    throw Exception(TranslateFmt(QStringLiteral("Launch.EditorFailed"), {QuotedName(Editor), E.Message()}));
  }
  return true;
}
