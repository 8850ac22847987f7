#pragma once
// Every text the user sees, by key, in two built-in languages plus language files.

#include <QList>
#include <functional>
#include <QString>
#include <QStringList>

struct TText {
  const char* Key;
  const char* NL;
  const char* EN;
};

struct TLanguageInfo {
  QString Code;     // lower case
  QString Name;     // display name
  QString FileName; // full path; empty for a built-in language no file extends
};

// The text of Key in the chosen language, else English, else Key itself. Safe from any thread.
QString Translate(const QString& Key);
// Translate(Key) with %1..%9 replaced by Args (%% is a literal percent sign; "%12" is Args[0] then
// "2"; a '%' before anything else stays as it is). A translation that names %0 or a placeholder
// beyond Args falls back to the English text, then to Key; when Key does not fit either (a caller
// fault), throws Exception.
QString TranslateFmt(const QString& Key, const QStringList& Args);
// Name (a file, folder, path or other typed name) as every message shows it: in the quote marks of
// the language, undecodable bytes as \\xHH (DisplayFileName).
QString QuotedName(const QString& Name);
// Count in digits grouped by thousands with the language's separator: 1,234,567 or 1.234.567.
QString FormatCount(qint64 Count);
// TranslateFmt of OneKey when Count is 1, else of ManyKey: the singular and the plural of a count.
QString TranslateCount(qint64 Count, const QString& OneKey, const QString& ManyKey, const QStringList& Args);
// TranslateCount with the count, so formatted, as the one argument: "1 file", "1.234 bestanden".
QString CountText(qint64 Count, const QString& OneKey, const QString& ManyKey);

// The built-in languages, then the language files of AppLanguageDir and UserLanguageDir (*.lng),
// scanned anew at every call.
QList<TLanguageInfo> AvailableLanguages();
// "" or "system" picks the system's language; an unknown code picks English.
void SetLanguage(const QString& Code);
bool IsValidLanguageCode(const QString& Code);
// Writes a template for a new translation into UserLanguageDir; returns its path. Throws Exception.
QString CreateLanguageTemplate(const QString& Code, const QString& Name);
// SettingsDir() + "/lang".
QString UserLanguageDir();
// <executable folder>/lang when it exists (build tree), else <executable folder>/../share/parlane/lang;
// the environment variable PARLANE_LANG_DIR replaces it (tests, portable set-ups).
QString AppLanguageDir();
// The code of the language currently chosen.
QString CurrentLanguageCode();

// Calls Proc with every built-in text in table order.
void ForEachText(const std::function<void(const TText&)>& Proc);

// The placeholder numbers Text names, in order of appearance (%0 gives 0; %% is none).
QList<int> FormatPlaceholders(const QString& Text);

// The built-in table (uLangTexts.cpp); the order matters only for the template.
extern const TText BuiltinTexts[];
extern const int BuiltinTextCount;
