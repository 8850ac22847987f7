#pragma once
// How a panel's list gets its rows: a row source runs on the listing worker, and every listing,
// whatever made it, reaches the list through here, which carries the user's place over. The rows
// shown always belong to the location the panel is at: another location shows the reading row (and
// then its first rows) while it is read, never the rows of the one before.

#include "uFileEntry.h"
#include "uListingFetcher.h"

#include <QString>
#include <functional>

class TFileListView;

class TPanelListing {
public:
  // What the list does with the rows of the listing it waits for.
  enum TKind {
    lkNew,    // another listing: the cursor on SelectName (else DefaultRow), no filter
    lkUpdate, // the listing shown, read again or sorted: cursor, marks and folder sizes carried over
  };
  struct TRequest {
    TKind Kind = lkNew;
    QString SelectName;
    int DefaultRow = 0;
    bool KeepMarks = true; // lkUpdate: marks and folder sizes carried over by name
    // lkNew of another location: the reading row shows (after ParentRow when set) until rows arrive.
    bool Reading = false;
    bool ParentRow = false;
  };

  explicit TPanelListing(TFileListView& List);

  TSortMode SortMode() const { return FMode; }
  bool SortDesc() const { return FDesc; }
  // The order of the rows: those shown are sorted on the worker, rows on their way when they arrive.
  void SetSort(TSortMode Mode, bool Desc);
  // Runs Source, which makes rows in the order SortMode gives, on the worker; a listing ready within
  // a moment is shown before this returns.
  void Start(TRowSource Source, const TRequest& Request);
  // A new listing on its way, of which nothing is shown yet, puts the cursor on SelectName; false when
  // there is none.
  bool Retarget(const QString& SelectName);
  // A listing was asked for and has not arrived whole.
  bool Busy() const { return FFetcher.Busy(); }
  // A refresh asked for while a listing is on its way runs when that arrives (OnRefreshDue), so that
  // a folder that keeps changing is still listed to the end.
  void RefreshWhenDone() { FRefreshDue = true; }

  // The rows of a listing before they reach the list; they may be changed (git states).
  std::function<void(QList<TFileEntry>& Rows)> OnArrive;
  // Rows reached the list; Whole: the whole listing.
  std::function<void(bool Whole)> OnShown;
  std::function<void(const QString& Message)> OnFailed;
  std::function<void()> OnRefreshDue;

private:
  // ShownOwn: rows of the requested location are shown already (a listing sorted anew).
  void Run(TRowSource Source, const TRequest& Request, bool ShownOwn);
  void Receive(QList<TFileEntry> Rows, bool Final);
  void Failed(const QString& Message);
  void ShowOwnRows(QList<TFileEntry> Rows);
  // The refresh rule on Rows: marks (when KeepMarks) and folder sizes of the shown rows by name; the
  // cursor index of CursorName, else the old cursor row number.
  int CarryOver(QList<TFileEntry>& Rows, const QString& CursorName, bool KeepMarks) const;
  QString CursorRowName() const;

  TFileListView& FList;
  TSortMode FMode = smName;
  bool FDesc = false;
  TRequest FRequest;
  TSortMode FRequestMode = smName; // the order the rows on their way come in
  bool FRequestDesc = false;
  // lkNew: rows of the new location are shown already (the reading row, first rows), with the cursor
  // on ShownCursor.
  bool FShownOwn = false;
  QString FShownCursor;
  bool FRefreshDue = false;
  TListingFetcher FFetcher; // last: its workers end before the rest goes
};
