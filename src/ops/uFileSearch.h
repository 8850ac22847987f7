#pragma once
// The recursive file search: names by wildcard masks, and optionally files that contain a text.

#include "uFileOps.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>

class TNameMasks;

class TFileSearch : public TFileOperation {
public:
  // Walks the tree below Root depth first (links to folders are not entered). A hit is a name that
  // matches one of Masks and, when Text is not empty, a file that contains Text without regard to
  // case (FileContains); with an empty Text folders can be hits too. Hits go to Results in the order
  // of discovery.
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
  // The threads that test file contents while the walk goes on.
  static unsigned ContentThreads();

private:
  class TContentTests;
  void ScanFolder(const QByteArray& D, const TNameMasks& Masks, TContentTests* Tests);
  void AddResult(const QString& Path);

  QStringList FMaskList;
  QString FSearchText;
  QStringList FResults;
  std::atomic<int> FFoldersScanned = 0;
};
