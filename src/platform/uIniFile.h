#pragma once
// The in-memory INI reader and writer (SimpleIni) as every INI file of the program reads it: the
// settings file, the language files and the folder launcher files.

#include <QByteArray>
#include <QString>
#include <SimpleIni.h>

// Parses Data as UTF-8 INI text into Ini. Damage never hides the lines after it: a NUL byte reads as
// a line end (the parser would stop there), and a section header line without its closing bracket
// becomes a comment (the parser would take the lines after it for a section name of its own, which
// a save writes back one line longer every time). False when the parser refuses the data.
bool LoadIniData(CSimpleIniA& Ini, QByteArray Data);
// LoadIniData of the regular file FileName; false when it is missing, no regular file, too big or
// unreadable.
bool LoadIniFile(CSimpleIniA& Ini, const QString& FileName);
// The text of Ini, in the form that LoadIniData reads back to the same text.
QByteArray IniText(const CSimpleIniA& Ini);

// Value as one INI value line holds it exactly. A value that the reader would change (a blank at
// either end, trimmed by the parser; a leading double quote or byte-order mark; a line break or
// another control character, which would start keys and sections of its own; text that is not valid
// UTF-16) is written in double quotes with \\, \", \n, \r, \t and \uXXXX escapes; every other value
// as it is.
QString QuoteIniValue(const QString& Value);
// The value that QuoteIniValue gave Text. Text that is not a well-formed quoted form (a value written
// by hand) is taken as it is.
QString UnquoteIniValue(const QString& Text);
