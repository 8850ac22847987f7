/*
 * Lists found paths as panel rows, and leads from a row back to real folders through the panel's
 * navigation. The paths of the search stay fixed in FPaths, while a refresh takes its paths from
 * the rows on show.
 */
#include "uResultLocation.h"

#include "uFileListView.h"
#include "uFilePanel.h"
#include "uLang.h"
#include "uLocalFolder.h"
#include "uPlatformPaths.h"

TResultLocation::TResultLocation(const QString& AFolder, const QStringList& APaths)
    : TPanelLocation(AFolder), FPaths(APaths) {}

TRowSource TResultLocation::Source(const TListOptions& Options, const QList<TFileEntry>& Shown) const {
  QStringList Paths = FPaths;
  // An empty Shown means the first listing and uses FPaths. Shown with just the parent row gives
  // no paths, so a list whose results have all gone does not fill up again.
  if (!Shown.isEmpty()) {
    Paths.clear();
    for (const TFileEntry& E : Shown)
      if (!E.IsParent)
        Paths << ItemOf(E);
  }
  return [Base = Folder(), Paths, Options](TListingJob&) { return ListPaths(Base, Paths, Options.Mode, Options.Desc); };
}

void TResultLocation::GoUp(TFilePanel& Panel) const { Panel.LeaveResults(); }

void TResultLocation::Open(TFilePanel& Panel, const TFileEntry& Row) const {
  const QString Full = ItemOf(Row);
  if (Row.IsDir)
    Panel.Navigate(Full);
  else
    Panel.Navigate(ParentFolder(Full), LastComponent(Full));
}

QString TResultLocation::StatusText(const TFileListView& List) const {
  // The parent row is not a result: 6 entries count as 5, and an empty list as 0, not -1.
  const qsizetype Count = qMax<qsizetype>(List.AllEntries().size() - 1, 0);
  return TranslateFmt(QStringLiteral("Status.Results"), {FormatCount(Count)});
}

TLocationAbilities TResultLocation::Abilities() const {
  return laLocalFiles | laTakeFiles | laChange | laEdit | laNewFile | laPack | laSearch | laLeftByEscape;
}
