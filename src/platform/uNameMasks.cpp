/*
 * Turns each mask into an fnmatch pattern once, then tests names against the patterns until one
 * matches.
 */
#include "uNameMasks.h"

#include "uPlatformNames.h"

#include <algorithm>
#include <fnmatch.h>

TNameMasks::TNameMasks(const QStringList& Masks) {
  for (const QString& Mask : Masks) {
    FMatchesAll = FMatchesAll || Mask == QLatin1String("*");
    // fnmatch also knows [...] sets; "[[]" makes a '[' stand for itself.
    QString Pattern = Mask;
    // The mask a[1] becomes a[[]1], whose leftover ] is literal.
    Pattern.replace(QLatin1Char('['), QLatin1String("[[]"));
    FPatterns << EncodeFileName(Pattern);
  }
}

bool TNameMasks::Matches(const char* NativeName) const {
  return FMatchesAll || std::any_of(FPatterns.cbegin(), FPatterns.cend(), [NativeName](const QByteArray& Pattern) {
           // Without FNM_NOESCAPE a backslash in a mask would escape the next character; without
           // FNM_PERIOD, * also matches a leading dot.
           return ::fnmatch(Pattern.constData(), NativeName, FNM_CASEFOLD | FNM_NOESCAPE) == 0;
         });
}

bool TNameMasks::Matches(const QString& Name) const { return Matches(EncodeFileName(Name).constData()); }

bool MatchesMask(const QString& Name, const QString& Mask) { return TNameMasks({Mask}).Matches(Name); }
