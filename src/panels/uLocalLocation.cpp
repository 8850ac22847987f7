/*
 * Makes a local folder usable as a panel's location, listing it through ListLocal and sending
 * moves and opened files to the panel or the desktop.
 */
#include "uLocalLocation.h"

#include "uArchive.h"
#include "uFileListView.h"
#include "uFilePanel.h"
#include "uLang.h"
#include "uLocalFolder.h"
#include "uPlatformEntries.h"
#include "uPlatformGui.h"
#include "uPlatformPaths.h"

// Path and options are copied into the closure, which runs on a worker and so needs nothing from
// this object.
TRowSource TLocalLocation::Source(const TListOptions& Options, const QList<TFileEntry>&) const {
  return [Path = Folder(), Options](TListingJob& Job) {
    return ListLocal(Path, Options.ShowHidden, Options.Mode, Options.Desc, &Job);
  };
}

// The same test decides in ListLocal whether a parent row is added; the two must agree.
bool TLocalLocation::HasParentRow() const { return !ParentFolder(Folder()).isEmpty(); }

// Only a local folder is its own folder.
bool TLocalLocation::SameListing(const TPanelLocation& Other) const {
  return Other.Can(laFolder) && Other.Folder() == Folder();
}

bool TLocalLocation::Vanished() const { return !IsFolder(Folder()); }

void TLocalLocation::GoUp(TFilePanel& Panel) const {
  const QString Up = ParentFolder(Folder());
  if (!Up.isEmpty())
    Panel.Navigate(Up, LastComponent(Folder()));
}

void TLocalLocation::Open(TFilePanel& Panel, const TFileEntry& Row) const {
  const QString Full = ItemOf(Row);
  // Folders are tested first, so one named like an archive is still entered.
  if (Row.IsDir)
    Panel.Navigate(Full);
  else if (IsArchiveFile(Row.Name))
    Panel.OpenArchive(Full, QString(), QString());
  else
    ShellOpen(Full);
}

QString TLocalLocation::StatusText(const TFileListView& List) const { return RowsContentsText(List.Entries()); }

TLocationAbilities TLocalLocation::Abilities() const {
  return laLocalFiles | laFolder | laTakeFiles | laTakeDrops | laChange | laEdit | laNewFile | laPack | laSearch | laCompare;
}
