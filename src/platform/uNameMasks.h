#pragma once
// Wildcard masks compiled once for matching many names: * stands for any run of characters, ? for one
// character, every other character for itself, without regard to case. Names are matched as the
// system spells them, so a name that is not valid UTF-8 matches as its own bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

class TNameMasks {
public:
  explicit TNameMasks(const QStringList& Masks);

  // The name's bytes (NUL-terminated) match at least one mask.
  bool Matches(const char* NativeName) const;
  bool Matches(const QString& Name) const;

private:
  QList<QByteArray> FPatterns; // for fnmatch
  bool FMatchesAll = false;    // one of the masks is "*"
};

// Name matches the one wildcard mask Mask, as TNameMasks matches it.
bool MatchesMask(const QString& Name, const QString& Mask);
