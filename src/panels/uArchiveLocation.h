#pragma once
// A folder inside an archive file, read on the listing worker (a big compressed tar is read whole the
// first time). Its Folder is the local folder that holds the archive; entries open as private local
// copies.

#include "uEntryLocation.h"

class TArchiveLocation : public TEntryLocation {
public:
  // The folder InnerDir (ending with '/', '' for the root) of the archive File.
  TArchiveLocation(const QString& AFolder, const QString& AFile, const QString& AInnerDir);

  // The prefix of the run folders that hold local copies of entries: the main window removes them when
  // the program ends, and those of a crashed run at the next start.
  static QString CopyPrefix();

  TRowSource Source(const TListOptions& Options, const QList<TFileEntry>& Shown) const override;
  // The local folder comes back with the cursor on the archive, and a message says why.
  void ListingFailed(TFilePanel& Panel, const QString& Message, bool First) const override;
  // Up from the root is the folder that holds the archive, with the cursor on it; else the cursor
  // lands on the folder left.
  void GoUp(TFilePanel& Panel) const override;

  TItemKind ItemKind() const override { return ikArchiveEntry; }
  // Extracts the entry into a new run folder of CopyPrefix.
  QString LocalFile(const QString& Name) const override;
  QString ArchiveFile() const override { return FFile; }
  // The archive's name, then the folder inside it.
  QString TargetText() const override;

  // The archive file, then the folder inside it, each separator the path delimiter.
  QString PathText() const override;
  QString StatusText(const TFileListView& List) const override;
  // Only a ZIP archive takes files.
  TLocationAbilities Abilities() const override;
  QString Refusal(TLocationAbility A) const override;

protected:
  void OpenFolder(TFilePanel& Panel, const QString& Item) const override;

private:
  const QString FFile;
};
