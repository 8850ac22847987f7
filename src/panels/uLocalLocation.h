#pragma once
// A local folder in a panel.

#include "uPanelLocation.h"

class TLocalLocation : public TPanelLocation {
public:
  using TPanelLocation::TPanelLocation;

  TRowSource Source(const TListOptions& Options, const QList<TFileEntry>& Shown) const override;
  // The root has none.
  bool HasParentRow() const override;
  bool SameListing(const TPanelLocation& Other) const override;
  bool Vanished() const override;
  void GoUp(TFilePanel& Panel) const override;
  // A folder is entered, an archive file opened as an archive, any other file opened by the desktop.
  void Open(TFilePanel& Panel, const TFileEntry& Row) const override;
  // The folders and files shown, and the size of those files.
  QString StatusText(const TFileListView& List) const override;
  TLocationAbilities Abilities() const override;
};
