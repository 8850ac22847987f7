#pragma once
// The recursive file search: names by wildcard masks, and optionally files that contain a text.

#include "uFileOps.h"

#include <QString>
#include <QStringList>
#include <atomic>

class TFileSearch : public TFileOperation {
public:
  // Walks the tree below Root depth first (links to folders are not entered). A hit is a name that
  // matches one of Masks and, when Text is not empty, a file that contains Text without regard to
  // case; with an empty Text folders can be hits too. Hits go to Results in the order of discovery.
  void Search(const QString& Root, const QString& Masks, const QString& Text);

  // A copy of the hits so far, taken under the lock.
  QStringList Results() const;
  int FoldersScanned() const { return FFoldersScanned; }
  // The masks of the last Search.
  const QStringList& MaskList() const { return FMaskList; }
  // Hits, files examined and folders scanned.
  QString Summary() const override;

  // Masks split at ';' and ',', trimmed, blank ones dropped; {"*"} when none is left.
  static QStringList SplitMasks(const QString& Masks);

private:
  class TContentTests;
  void ScanFolder(const QString& D, TContentTests* Tests);
  bool MatchesMasks(const QString& Name) const;
  void AddResult(const QString& Path);

  QStringList FMaskList;
  QString FSearchText;
  QStringList FResults;
  std::atomic<int> FFoldersScanned = 0;
};

// Files larger than this are never searched for a text (they are read whole).
inline constexpr qint64 MaxContentSearchSize = 32 * 1024 * 1024;

// The regular file Path, decoded as a text file (byte-order mark, else UTF-8 when valid, else
// Windows-1252) and lower-cased, contains LowerText (which is lower case already).
bool FileContains(const QString& Path, const QString& LowerText);
