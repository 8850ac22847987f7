#pragma once
// A list of found paths in place of the folder they were searched in (the location's Folder): rows
// below it are named relative to it, others by their full path.

#include "uPanelLocation.h"

#include <QStringList>

class TResultLocation : public TPanelLocation {
public:
  TResultLocation(const QString& AFolder, const QStringList& APaths);

  // The paths found at first; a refresh lists the rows shown again, so what went stays gone.
  TRowSource Source(const TListOptions& Options, const QList<TFileEntry>& Shown) const override;
  TRefreshWay RefreshWay() const override { return rwKeepCursor; }
  // Back to the folder.
  void GoUp(TFilePanel& Panel) const override;
  // A folder is entered; a file shows its folder with the cursor on it.
  void Open(TFilePanel& Panel, const TFileEntry& Row) const override;
  QString StatusText(const TFileListView& List) const override;
  TLocationAbilities Abilities() const override;

private:
  const QStringList FPaths;
};
