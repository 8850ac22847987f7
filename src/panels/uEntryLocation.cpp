/*
 * Folders are entered through OpenFolder by an item name that ends with '/', while files go to
 * ShellOpen as a local copy.
 */
#include "uEntryLocation.h"

#include "uPlatformGui.h"

void TEntryLocation::Open(TFilePanel& Panel, const TFileEntry& Row) const {
  if (Row.IsDir) {
    OpenFolder(Panel, ItemOf(Row));
    return;
  }
  // An empty path means there is no copy to open, and the row then does nothing.
  const QString Local = LocalFile(Row.Name);
  if (!Local.isEmpty())
    ShellOpen(Local);
}

QString TEntryLocation::ItemOf(const TFileEntry& Row) const {
  return FDir + Row.Name + (Row.IsDir ? QStringLiteral("/") : QString());
}
