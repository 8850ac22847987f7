// How a panel gets its listings: a row source runs on the listing worker, and every listing, whatever
// made it, reaches the list through ReceiveRows, which carries the user's place over. The rows shown
// always belong to the location Path names: another location shows the reading row (and then its
// first rows) while it is read, never the rows of the one before.
#include "uFilePanel.h"

#include "uFileListView.h"
#include "uLocalFolder.h"

#include <QSet>
#include <utility>

namespace {

// How long a request waits for its listing before the window goes on: a folder read in this time
// shows at once, without the reading row.
constexpr int SettleMs = 40;

} // namespace

TFilePanel::TListingRequest TFilePanel::NewRequest(TListingKind Kind) const {
  TListingRequest R;
  R.Kind = Kind;
  R.Results = FInResults;
  R.Mode = FSortMode;
  R.Desc = FSortDesc;
  return R;
}

TRowSource TFilePanel::LocalSource() const {
  return [Path = FPath, Hidden = FShowHidden, Mode = FSortMode, Desc = FSortDesc](TListingJob& Job) {
    return ListLocal(Path, Hidden, Mode, Desc, &Job);
  };
}

TRowSource TFilePanel::PathsSource(const QStringList& Paths) const {
  return [Base = FPath, Paths, Mode = FSortMode, Desc = FSortDesc](TListingJob&) {
    return ListPaths(Base, Paths, Mode, Desc);
  };
}

void TFilePanel::RequestListing(TRowSource Source, const TListingRequest& Request, bool Reading) {
  FRequest = Request;
  FFetcher->Start(std::move(Source), Reading);
  if (FFetcher->Settle(SettleMs) || !Reading || FRequest.ShownOwn)
    return;
  QList<TFileEntry> Rows;
  if (FInResults || IsArchive() || !ParentFolder(FPath).isEmpty())
    Rows.append(ParentEntry());
  ShowOwnRows(std::move(Rows));
}

QString TFilePanel::CursorRowName() const {
  const int Row = FList->Row();
  return Row >= 0 && Row < FList->Entries().size() ? FList->Entries()[Row].Name : QString();
}

// The reading row, then first rows: a listing of the new location, so its cursor, marks and filter
// are the user's to change until the whole listing arrives.
void TFilePanel::ShowOwnRows(QList<TFileEntry> Rows) {
  const int Cursor = RowOf(Rows, FRequest.SelectName, FRequest.DefaultRow);
  if (FRequest.ShownOwn)
    FList->UpdateEntries(std::move(Rows), Cursor);
  else
    FList->SetEntries(std::move(Rows), Cursor);
  FRequest.ShownOwn = true;
  FRequest.ShownCursor = CursorRowName();
  FList->SetReading(true);
  UpdateStatus();
}

void TFilePanel::ReceiveRows(QList<TFileEntry> Rows, bool Final) {
  SetGitStates(Rows);
  if (!Final)
    return ShowOwnRows(std::move(Rows));
  if (FRequest.Failure && *FRequest.Failure)
    return ArchiveListingFailed(**FRequest.Failure);
  if (FRequest.Mode != FSortMode || FRequest.Desc != FSortDesc) {
    TListingRequest Again = FRequest;
    Again.Mode = FSortMode;
    Again.Desc = FSortDesc;
    RequestListing(
        [Rows = std::move(Rows), Mode = FSortMode, Desc = FSortDesc](TListingJob&) mutable {
          SortFileEntries(Rows, Mode, Desc);
          return Rows;
        },
        Again, false);
    return;
  }
  FList->SetReading(false);
  if (FRequest.Kind == lkNew && !FRequest.ShownOwn) {
    const int Cursor = RowOf(Rows, FRequest.SelectName, FRequest.DefaultRow);
    FList->SetEntries(std::move(Rows), Cursor);
  } else {
    // On rows of its own a new listing keeps where the user moved the cursor, else it takes SelectName.
    const bool Moved = FRequest.Kind == lkUpdate || CursorRowName() != FRequest.ShownCursor;
    int Cursor = CarryOver(Rows, Moved ? CursorRowName() : QString(), FRequest.KeepMarks);
    if (!Moved)
      Cursor = RowOf(Rows, FRequest.SelectName, FRequest.DefaultRow);
    FList->UpdateEntries(std::move(Rows), Cursor);
  }
  if (FRequest.Results)
    FResultCount = int(FList->AllEntries().size()) - 1;
  UpdateStatus();
  if (std::exchange(FRefreshAfterListing, false))
    Refresh();
}

int TFilePanel::CarryOver(QList<TFileEntry>& Rows, const QString& CursorName, bool KeepMarks) const {
  QSet<QString> Marked;
  QHash<QString, qint64> Sizes;
  if (KeepMarks)
    for (const TFileEntry& E : FList->AllEntries()) {
      if (E.Marked)
        Marked.insert(E.Name);
      if (E.IsDir && E.HasSize)
        Sizes.insert(E.Name, E.Size);
    }
  int Cursor = qBound(0, FList->Row(), int(Rows.size()) - 1);
  for (qsizetype I = 0; I < Rows.size(); ++I) {
    TFileEntry& E = Rows[I];
    if (!Sizes.isEmpty() && E.IsDir && Sizes.contains(E.Name)) {
      E.Size = Sizes.value(E.Name);
      E.HasSize = true;
    }
    E.Marked = !Marked.isEmpty() && !E.IsParent && Marked.contains(E.Name);
    if (!CursorName.isEmpty() && E.Name == CursorName)
      Cursor = int(I);
  }
  return Cursor;
}
