#include "uLaunchers.h"

#include "uPlatform.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString DefaultShellName = QStringLiteral("Default");
const QString PowerShellName = QStringLiteral("PowerShell");

const QString TerminalHostName = QStringLiteral("terminal");
const QString ConsoleHostName = QStringLiteral("xterm");

// The Debian alternative first: it names the terminal the user or the desktop chose.
const QStringList DesktopTerminals = {
    QStringLiteral("x-terminal-emulator"), QStringLiteral("gnome-terminal"), QStringLiteral("konsole"),
    QStringLiteral("xfce4-terminal"),      QStringLiteral("mate-terminal"),  QStringLiteral("lxterminal"),
    QStringLiteral("tilix"),               QStringLiteral("kitty"),          QStringLiteral("alacritty")};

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
  for (const QString& Program : DesktopTerminals)
    if (IsOnSearchPath(Program))
      return Program;
  return {};
}

QString DefaultTerminalHost() { return TerminalProgram().isEmpty() ? ConsoleHostName : TerminalHostName; }

QString DefaultHotkey(int Index) { return QStringLiteral("Ctrl+%1").arg(Index + 1); }

TLauncherList DefaultLaunchers() {
  const TLauncherList Launchers = {
      {QStringLiteral("Shell"), skDefault, QString(), QString()},
      {QStringLiteral("PowerShell"), skPowerShell, QString(), QString()},
      {QStringLiteral("Claude Code"), skDefault, QStringLiteral("claude"), QString()},
      {QStringLiteral("Codex"), skDefault, QStringLiteral("codex"), QString()},
      {QStringLiteral("Gemini"), skDefault, QStringLiteral("gemini"), QString()},
      {QStringLiteral("Copilot"), skDefault, QStringLiteral("copilot"), QString()},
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
  const QString Name = QFileInfo(FileName).fileName();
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
