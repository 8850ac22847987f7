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
// Translate(Key) with %1..%n replaced by Args (%% is a literal percent sign). A translation that
// names a placeholder beyond Args falls back to the English text, then to Key.
QString TranslateFmt(const QString& Key, const QStringList& Args);

QList<TLanguageInfo> AvailableLanguages();
void SetLanguage(const QString& Code);
bool IsValidLanguageCode(const QString& Code);
// Writes a template for a new translation into UserLanguageDir; returns its path. Throws Exception.
QString CreateLanguageTemplate(const QString& Code, const QString& Name);
QString UserLanguageDir();
QString AppLanguageDir();
// The code of the language currently chosen.
QString CurrentLanguageCode();

// Calls Proc with every built-in text in table order.
void ForEachText(const std::function<void(const TText&)>& Proc);
