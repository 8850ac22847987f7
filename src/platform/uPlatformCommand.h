#pragma once
// Command lines: the shell's quoting for a command line that is shown or handed to a shell, and editor
// command templates, split into argument vectors (never through a shell) and started.

#include <QString>
#include <QStringList>

// Arg in the POSIX shell's single-quote form, unchanged when it is a plain word.
QString QuoteForCommandLine(const QString& Arg);

// The placeholder of editor command templates that stands for the file name.
inline constexpr char16_t EditorFilePlaceholder[] = u"%f";
// Splits an editor command template into an argument vector: blanks separate words, '...' and "..."
// quote (a backslash escapes " \ $ ` inside double quotes), nothing is expanded. Every %f, quoted or
// not, becomes FileName inside its word; without any, FileName is appended as the last word.
// A template without words gives an empty list.
QStringList SplitCommandTemplate(const QString& Template, const QString& FileName);
// Starts the editor command template on FileName, detached, in the file's folder. Throws Exception
// "<program>: <system error text>" when it cannot be started.
void RunEditor(const QString& EditorCommand, const QString& FileName);
