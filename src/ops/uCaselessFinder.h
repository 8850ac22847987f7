#pragma once
// Finding a text in bytes without regard to the case of ASCII letters, a vector of positions at a time.

#include <QByteArray>
#include <QByteArrayView>

class TCaselessFinder {
public:
  // ASCII letters of Needle match either case; every other byte matches only itself.
  explicit TCaselessFinder(QByteArrayView Needle);

  // The offset of the first occurrence in Data, or -1; 0 for an empty needle.
  qsizetype IndexIn(QByteArrayView Data) const;
  qsizetype Size() const { return FFolded.size(); }

private:
  bool MatchesAt(const uchar* At) const;

  QByteArray FFolded; // the needle with its letters in lower case
  QByteArray FFolds;  // per byte 0x20 for a letter (or-ing it folds a byte of either case), else 0
  // The two offsets of the needle whose bytes are tested for every position first: rare bytes in
  // text, so few positions get the full comparison.
  qsizetype FFirst = 0;
  qsizetype FSecond = 0;
};

// Data holds a byte outside ASCII.
bool HasNonAscii(QByteArrayView Data);
