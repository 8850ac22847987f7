#include "uPanelListing.h"

#include "uFileListView.h"

#include <QHash>
#include <QSet>
#include <utility>

namespace {

// How long a request waits for its listing before the window goes on: a folder read in this time
// shows at once, without the reading row.
constexpr int SettleMs = 40;

TRowSource Sorted(QList<TFileEntry> Rows, TSortMode Mode, bool Desc) {
  return [Rows = std::move(Rows), Mode, Desc](TListingJob&) mutable {
    SortFileEntries(Rows, Mode, Desc);
    return Rows;
  };
}

} // namespace

TPanelListing::TPanelListing(TFileListView& List) : FList(List) {
  FFetcher.OnRows = [this](QList<TFileEntry> Rows, bool Final) { Receive(std::move(Rows), Final); };
  FFetcher.OnFailed = [this](const QString& Message) { Failed(Message); };
}

void TPanelListing::SetSort(TSortMode Mode, bool Desc) {
  FMode = Mode;
  FDesc = Desc;
  if (FList.AllEntries().isEmpty() || Busy())
    return;
  TRequest Request;
  Request.Kind = lkUpdate;
  Run(Sorted(FList.AllEntries(), Mode, Desc), Request, false);
}

void TPanelListing::Start(TRowSource Source, const TRequest& Request) {
  if (Request.Kind == lkNew)
    FRefreshDue = false;
  Run(std::move(Source), Request, false);
}

void TPanelListing::Run(TRowSource Source, const TRequest& Request, bool ShownOwn) {
  FRequest = Request;
  FRequestMode = FMode;
  FRequestDesc = FDesc;
  FShownOwn = ShownOwn;
  FFetcher.Start(std::move(Source), Request.Reading);
  if (FFetcher.Settle(SettleMs) || !Request.Reading || FShownOwn)
    return;
  QList<TFileEntry> Rows;
  if (Request.ParentRow)
    Rows.append(ParentEntry());
  ShowOwnRows(std::move(Rows));
}

bool TPanelListing::Retarget(const QString& SelectName) {
  if (!Busy() || FRequest.Kind != lkNew || FShownOwn)
    return false;
  FRequest.SelectName = SelectName;
  return true;
}

QString TPanelListing::CursorRowName() const {
  const int Row = FList.Row();
  return Row >= 0 && Row < FList.Entries().size() ? FList.Entries()[Row].Name : QString();
}

// The reading row, then first rows: a listing of the new location, so its cursor, marks and filter
// are the user's to change until the whole listing arrives.
void TPanelListing::ShowOwnRows(QList<TFileEntry> Rows) {
  const int Cursor = RowOf(Rows, FRequest.SelectName, FRequest.DefaultRow);
  if (FShownOwn)
    FList.UpdateEntries(std::move(Rows), Cursor);
  else
    FList.SetEntries(std::move(Rows), Cursor);
  FShownOwn = true;
  FShownCursor = CursorRowName();
  FList.SetReading(true);
  if (OnShown)
    OnShown(false);
}

void TPanelListing::Receive(QList<TFileEntry> Rows, bool Final) {
  if (OnArrive)
    OnArrive(Rows);
  if (!Final)
    return ShowOwnRows(std::move(Rows));
  if (FRequestMode != FMode || FRequestDesc != FDesc) {
    TRequest Again = FRequest;
    Again.Reading = false;
    Run(Sorted(std::move(Rows), FMode, FDesc), Again, FShownOwn);
    return;
  }
  FList.SetReading(false);
  if (FRequest.Kind == lkNew && !FShownOwn) {
    const int Cursor = RowOf(Rows, FRequest.SelectName, FRequest.DefaultRow);
    FList.SetEntries(std::move(Rows), Cursor);
  } else {
    // On rows of its own a new listing keeps where the user moved the cursor, else it takes SelectName.
    const bool Moved = FRequest.Kind == lkUpdate || CursorRowName() != FShownCursor;
    int Cursor = CarryOver(Rows, Moved ? CursorRowName() : QString(), FRequest.KeepMarks);
    if (!Moved)
      Cursor = RowOf(Rows, FRequest.SelectName, FRequest.DefaultRow);
    FList.UpdateEntries(std::move(Rows), Cursor);
  }
  if (OnShown)
    OnShown(true);
  if (std::exchange(FRefreshDue, false) && OnRefreshDue)
    OnRefreshDue();
}

void TPanelListing::Failed(const QString& Message) {
  FList.SetReading(false);
  if (OnFailed)
    OnFailed(Message);
}

int TPanelListing::CarryOver(QList<TFileEntry>& Rows, const QString& CursorName, bool KeepMarks) const {
  QSet<QString> Marked;
  QHash<QString, qint64> Sizes;
  if (KeepMarks)
    for (const TFileEntry& E : FList.AllEntries()) {
      if (E.Marked)
        Marked.insert(E.Name);
      if (E.IsDir && E.HasSize)
        Sizes.insert(E.Name, E.Size);
    }
  int Cursor = qBound(0, FList.Row(), int(Rows.size()) - 1);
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
