// Temporary stand-in for the language unit: every text is its key.
#include "uLang.h"

QString Translate(const QString& Key) { return Key; }
