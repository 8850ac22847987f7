#pragma once
// Running launchers: the placeholders of command templates, quoting for the two shell kinds, the
// argument vectors of the shell and the terminal, and the resume forms of the assistant programs.
//
// A placeholder is a word in braces: {files}, {file}, {name}, {folder}, {otherfolder}, and {ask} or
// {ask:Label} for a text the user types when the launcher starts.

#include "uLaunchers.h"

#include <QString>
#include <QStringList>
#include <functional>

// The kinds ParsePlaceholder gives: the placeholder word in lower case.
inline const QString PlaceholderFiles = QStringLiteral("files");
inline const QString PlaceholderFile = QStringLiteral("file");
inline const QString PlaceholderName = QStringLiteral("name");
inline const QString PlaceholderFolder = QStringLiteral("folder");
inline const QString PlaceholderOtherFolder = QStringLiteral("otherfolder");
inline const QString PlaceholderPrompt = QStringLiteral("ask");

// Text[Start] is an opening brace. EndPos := the index of the next closing brace (-1 when there is
// none). Returns the kind of the placeholder, '' when the braces hold no placeholder (they are then
// literal text). For a prompt, Prompt := its label, the localized default label when none is given.
QString ParsePlaceholder(const QString& Text, qsizetype Start, QString& Prompt, qsizetype& EndPos);
// The labels of the prompt placeholders in order of first appearance; a label repeated in any letter
// case is asked once.
QStringList CollectPrompts(const QString& Command);
// Label as an input field shows it: with a colon added unless it ends with ':' or '?'.
QString PromptLabel(const QString& Label);

// Dir without a trailing '/', the root staying "/".
QString FolderArgument(const QString& Dir);
// A path as one word of the shell: skDefault in the POSIX single-quote form (nothing inside is
// special), skPowerShell in PowerShell's single quotes (every kind of single quote doubled).
QString QuoteShellArg(const QString& S, TShellKind Kind);
// Typed text as one word of the shell; the same forms as QuoteShellArg.
QString QuoteShellText(const QString& S, TShellKind Kind);
// Command with each placeholder replaced by its quoted value: the selected Files (full paths),
// the first of them, its last name, Dir, OtherDir ('' when the other panel shows no local folder),
// and for a prompt the answer of its label's index in CollectPrompts. Unknown words stay literal.
QString ExpandCommand(const QString& Command, TShellKind Kind, const QString& Dir, const QStringList& Files,
                      const QString& OtherDir, const QStringList& Answers);

// The argument vector of the launcher's shell: the shell alone for an empty command; otherwise the
// shell running the command, then staying open. skDefault is the user's $SHELL; a shell that does not
// speak the POSIX shell language runs the command through /bin/sh and is started afterwards.
QStringList ShellCommand(const TLauncher& L);
// The argument vector that opens the terminal of TerminalHost ("terminal" or "xterm", any letter
// case; any other text means "xterm") in Dir with ShellCommand(L). Throws Exception when the terminal
// host is chosen but no terminal program is on the search path.
QStringList TerminalCommand(const TLauncher& L, const QString& Dir, const QString& TerminalHost);
// Starts TerminalCommand in Dir; nothing waits for it. Throws Exception naming the program and the
// system's reason when it cannot be started.
void StartInTerminal(const TLauncher& L, const QString& Dir, const QString& TerminalHost);

// Shows one input field per label (labels as PromptLabel gives them) under Title and fills Answers
// in that order; false when the user cancels.
using TAskAnswers = std::function<bool(const QString& Title, const QStringList& Labels, QStringList& Answers)>;
// Asks for the launcher's prompts (when it has any) with Ask and runs it, asking Approve (when set)
// first. False when the user cancelled or did not approve; failures of Run pass on as Exception.
bool RunWithPrompts(const TLauncher& L, const QString& Dir, const QString& TerminalHost, const QStringList& Files,
                    const QString& OtherDir, const TAskAnswers& Ask, const TApproveRun& Approve = {});

// Splits an assistant launcher's command: Cleaned is Command without its prompt placeholders,
// trimmed; Exe its first word as written ("..." or '...' quoted words whole); Args the rest after it;
// Program the lower-case program name without folder and without a .sh, .js, .mjs or .exe ending.
// True when Program is one of AssistantProgramNames (else Program is '').
bool ParseAssistantCommand(const QString& Command, QString& Cleaned, QString& Exe, QString& Args, QString& Program);
// ParseAssistantCommand's Program: the session kind of the command; '' when it is no assistant.
QString AssistantProgramOf(const QString& Command);
// The command that resumes session SessionId ('' = the latest, or a choice of the program itself);
// '' when Command starts no assistant program. The identifier is quoted for Kind.
QString ResumeCommand(const QString& Command, const QString& SessionId, TShellKind Kind = skDefault);
// The command has a resume form.
bool HasResumeForm(const QString& Command);
// A transient copy of L (name, shell kind, hotkey) whose command resumes SessionId; L itself when
// its command has no resume form.
TLauncher ResumeLauncher(const TLauncher& L, const QString& SessionId);
