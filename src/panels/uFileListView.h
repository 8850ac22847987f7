#pragma once
// The custom-drawn file list of a panel: a three-column table (name, size, time) with a header and its own
// scroll bar. It holds the rows, applies the quick filter, keeps the cursor and the marks, and turns mouse,
// wheel, keys and drops into state changes and events. It knows nothing of folders or servers.

#include "uFileEntry.h"
#include "uTypes.h"

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>
#include <functional>

// The three columns laid out left to right: name, size, time.
struct TListColumns {
  qreal Name = 0;
  qreal Size = 0;
  qreal Time = 0;
  qreal Table = 0;
};

class TFileListView : public QWidget {
public:
  static constexpr int HeaderHeight = 24;
  static constexpr int RowHeight = 24;
  static constexpr int ScrollBarWidth = 10;
  // How far the pointer travels with the left button held before a drag of the rows starts.
  static constexpr int DragThreshold = 6;

  using TNotifyEvent = std::function<void(TFileListView* Sender)>;

  explicit TFileListView(QWidget* Parent = nullptr);

  // The rows shown (AllEntries after the filter) and all rows of the listing.
  const QList<TFileEntry>& Entries() const { return FFilter.isEmpty() ? FAllEntries : FFiltered; }
  const QList<TFileEntry>& AllEntries() const { return FAllEntries; }

  // The listing is taken by value: move it in to spare a copy of a big one.
  // A new listing: clears a non-empty filter (raising OnFilterReset) and puts the cursor on ARow.
  void SetEntries(QList<TFileEntry> AEntries, int ARow);
  // A changed version of the same listing: keeps the filter and, while filtered, the cursor's name.
  void UpdateEntries(QList<TFileEntry> AEntries, int ARow);

  QString Filter() const { return FFilter; }
  void SetFilter(const QString& Value);
  // The cursor row, an index into Entries, -1 for none. The setter clamps, scrolls it into view and
  // always raises OnRowChanged.
  int Row() const { return FRow; }
  void SetRow(int Value);
  bool Active() const { return FActive; }
  void SetActive(bool Value);

  int TopRow() const { return FTopRow; }
  // Clamped; repaints only when it changed.
  void SetTopRow(int Value);
  int VisibleRows() const;
  // The row at a vertical position, -1 on the header or below the last row.
  int RowAt(qreal Y) const;
  int DropRow() const { return FDropRow; }
  bool ScrollBarNeeded() const;
  TListColumns ColumnWidths() const;
  QRectF TrackRect() const;
  QRectF ThumbRect() const;

  // The listing is still being read: a dim "reading..." line follows the rows.
  bool Reading() const { return FReading; }
  void SetReading(bool Value);

  void SetSortIndicator(int Column, bool Desc, const QString& Note);
  int SortColumn() const { return FSortColumn; }
  bool SortDesc() const { return FSortDesc; }
  QString SortNote() const { return FSortNote; }

  // Marks act on the rows shown; the parent row is never marked.
  void ToggleMark(int Index);
  void MarkAll(bool Value);
  void InvertMarks();
  bool AnyMarked() const;
  // MarkAll(false) when anything is marked; returns whether anything was.
  bool ClearMarks();
  // Mask: file masks separated by semicolons or commas; rows matching none keep their mark.
  void MarkByMask(const QString& Mask, bool Value);
  void MarkWhere(const std::function<bool(const TFileEntry&)>& Pred);
  // The marked rows shown; TotalSize adds files and folders whose size is known.
  int MarkedCount(qint64& TotalSize) const;

  void SetFolderSize(int Index, qint64 Size);

  // Key moves the cursor (with any modifiers) when OnKeyDown leaves it.
  static bool IsNavigationKey(quint16 Key);
  // Sees every key pressed while the list has the focus, before the list's own navigation; setting
  // Key to 0 consumes it.
  std::function<void(quint16& Key, QChar& KeyChar, TShiftState Shift)> OnKeyDown;
  TNotifyEvent OnFilterReset;
  TNotifyEvent OnActivated;
  TNotifyEvent OnOpen;
  std::function<void(TFileListView* Sender, QPointF ScreenPos)> OnContextMenu;
  TNotifyEvent OnMarksChanged;
  std::function<void(TFileListView* Sender, int Column)> OnHeaderClick;
  TNotifyEvent OnRowChanged;
  TNotifyEvent OnStartDrag;
  std::function<void(TFileListView* Sender, const QStringList& Files, int Row)> OnDropFiles;

protected:
  bool event(QEvent* E) override;
  void mouseDoubleClickEvent(QMouseEvent* E) override;
  void mousePressEvent(QMouseEvent* E) override;
  void mouseMoveEvent(QMouseEvent* E) override;
  void mouseReleaseEvent(QMouseEvent* E) override;
  void wheelEvent(QWheelEvent* E) override;
  void keyPressEvent(QKeyEvent* E) override;
  void dragEnterEvent(QDragEnterEvent* E) override;
  void dragMoveEvent(QDragMoveEvent* E) override;
  void dropEvent(QDropEvent* E) override;
  void dragLeaveEvent(QDragLeaveEvent* E) override;
  void focusInEvent(QFocusEvent* E) override;
  void paintEvent(QPaintEvent* E) override;
  void resizeEvent(QResizeEvent* E) override;

private:
  QList<TFileEntry>& Shown() { return FFilter.isEmpty() ? FAllEntries : FFiltered; }
  bool PassesFilter(const TFileEntry& E) const;
  void ApplyFilter();
  bool OnScrollBar(QPointF Pos) const;
  void ScrollIntoView();
  void ClampTopRow();
  void MarkSync();
  void Raise(const TNotifyEvent& Event);
  // Runs the key hook and the navigation; true when the key was consumed.
  bool HandleKey(const QKeyEvent& E);
  void MousePress(QMouseEvent* E, bool DoubleClick);
  void MarkRange(int From, int To);
  // Sets DropRow from a drag at Pos; false when the drag carries no file names.
  bool DragAt(QDropEvent* E);

  void PaintHeader(QPainter& P, const TListColumns& C) const;
  void PaintRow(QPainter& P, const TListColumns& C, int Index) const;
  void PaintScrollBar(QPainter& P) const;
  void PaintReading(QPainter& P, const TListColumns& C) const;

  QFont FListFont;
  QFont FBoldFont;
  QFont FHeaderFont;
  QList<TFileEntry> FAllEntries;
  // The rows passing a non-empty filter; unused while the filter is empty.
  QList<TFileEntry> FFiltered;
  QString FFilter;
  QString FFilterLower;
  QRegularExpression FFilterMask;
  int FRow = -1;
  int FTopRow = 0;
  bool FActive = false;
  bool FThumbDrag = false;
  qreal FGrabOffset = 0;
  bool FDragPending = false;
  QPointF FPressPoint;
  int FDropRow = -1;
  int FSortColumn = 0;
  bool FSortDesc = false;
  QString FSortNote;
  bool FReading = false;
};
