#pragma once
// The content test of the file search, prepared once per search text.

#include "uCaselessFinder.h"

#include <QByteArray>
#include <QString>
#include <functional>

class TRegularFile;

// Files larger than this are never searched where their whole text has to be decoded at once.
inline constexpr qint64 MaxContentSearchSize = 32 * 1024 * 1024;

class TContentMatcher {
public:
  static constexpr qsizetype DefaultBlockSize = 128 * 1024;

  // LowerText: the text to find, in lower case already. Files are read BlockSize bytes at a time;
  // once Cancelled answers true, a file still being read counts as not containing it.
  explicit TContentMatcher(const QString& LowerText, std::function<bool()> Cancelled = {},
                           qsizetype BlockSize = DefaultBlockSize);

  // The regular file at the native path (EncodeFileName) contains the text without regard to case, as
  // its text: decoded by byte-order mark, else as UTF-8 when valid, else as Windows-1252, and lower-cased.
  // Buffer holds the blocks read; one per thread, kept between calls.
  bool Contains(const QByteArray& NativePath, QByteArray& Buffer) const;

private:
  enum TScan { scMiss, scHit, scDecode };
  TScan ScanBlocks(TRegularFile& File, QByteArray& Buffer) const;
  TScan ScanWindow(QByteArrayView Window, bool AtFileStart) const;
  bool DecodedContains(const QByteArray& NativePath) const;

  const QString FText;
  const std::function<bool()> FCancelled;
  const bool FAscii;
  const TCaselessFinder FFinder;
  // Letters beyond ASCII whose lower case is an ASCII letter of the text: there the bytes alone cannot
  // tell, so a file that holds one is decoded.
  const bool FWatchDottedI;
  const bool FWatchKelvin;
  const qsizetype FBlockSize;
  const qsizetype FOverlap; // bytes kept from one block for the next, for hits across block ends
};

// The regular file Path contains LowerText (in lower case already), as TContentMatcher decides it.
bool FileContains(const QString& Path, const QString& LowerText);
