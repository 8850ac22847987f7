#pragma once
// Multi-rename: new names from a mask with tokens, a search and replace (plain or regular expression),
// a counter and a letter-case rule; the plan that checks every new name before anything is touched;
// the renames in two phases through temporary names, so that selected items may swap names.

#include <QList>
#include <QString>
#include <QStringList>

enum TCaseMode { cmKeep, cmLower, cmUpper, cmTitle };

// The mask tokens, matched without regard to case. DotExtToken is removed as a whole from the mask of
// a name without a dot, so that such a name gets no trailing dot.
inline const QString NameToken = QStringLiteral("[N]");
inline const QString ExtToken = QStringLiteral("[E]");
inline const QString CounterToken = QStringLiteral("[C]");
inline const QString DateToken = QStringLiteral("[D]");
inline const QString DotExtToken = QStringLiteral(".[E]");
inline constexpr int MaxCounterDigits = 10;
// Leaves every name as it is.
inline const QString DefaultMask = QStringLiteral("[N].[E]");
// The date token's text: sortable, and without characters that names may not hold.
inline const QString DateTokenFormat = QStringLiteral("yyyy-MM-dd_HH-mm-ss");

struct TRenameOptions {
  QString Mask = DefaultMask;
  QString Search; // empty: no replacing
  QString Replace;
  bool Regex = false;
  TCaseMode CaseMode = cmKeep;
  int CounterStart = 1;
  int CounterStep = 1;
  int CounterDigits = 1; // 1 ... MaxCounterDigits
};

struct TRenameItem {
  QString Path;    // full current path
  QString NewName; // new file name, no folder
  QString Error;   // empty when the item is fine
  // The new name differs from the current one, letter case included.
  bool IsChanged() const;
};

// The new name of the file at FileName, the Index-th (0-based) of the selection. Throws Exception
// with the engine's message for a regular expression or a replacement it refuses.
QString BuildNewName(const QString& FileName, int Index, const TRenameOptions& Options);
// One item per path, in order, each with its new name and what is wrong with it.
QList<TRenameItem> PlanRenames(const QStringList& Paths, const TRenameOptions& Options);
// Renames the changed items without error; one line per failure. Nothing is ever replaced: a name
// taken meanwhile makes that item fail and keep (or get back) its old name.
QStringList ApplyRenames(const QList<TRenameItem>& Items);
