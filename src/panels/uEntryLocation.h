#pragma once
// A location whose items are entries of a folder of its own, inside an archive or on a server: folders
// end with '/', by which extraction and transfers tell them from files, and a file opens as a private
// local copy (LocalFile).

#include "uPanelLocation.h"

class TEntryLocation : public TPanelLocation {
public:
  // ADir: the folder of the entries ('' or ending with '/').
  TEntryLocation(const QString& AFolder, const QString& ADir) : TPanelLocation(AFolder), FDir(ADir) {}

  // A folder row is entered, a file row opened through its copy.
  void Open(TFilePanel& Panel, const TFileEntry& Row) const override;
  QString ItemOf(const TFileEntry& Row) const override;
  bool IsFileRow(const TFileEntry& Row) const override { return !Row.IsDir && !Row.IsParent; }
  QString Dir() const override { return FDir; }

protected:
  // Shows the folder Item (ending with '/') of the same place.
  virtual void OpenFolder(TFilePanel& Panel, const QString& Item) const = 0;

private:
  const QString FDir;
};
