/*
 * Shows a folder's rows in a custom-painted table with a quick filter, marks, a cursor row and a
 * scroll bar. The full listing is in FAllEntries; while a filter is set, FFiltered holds copies of
 * the matching rows in the same order, and changes to marks or sizes made on the copies are
 * carried back. Row numbers, FRow and FTopRow refer to the shown list, so each change of the list
 * or filter sets them anew. Keys and clicks end in SetRow, scrolling in SetTopRow, and both clamp
 * their argument. The owner learns of changes through the On... callbacks, most of them raised
 * after the state has been updated.
 */
#include "uFileListView.h"

#include "uFileOps.h"
#include "uKeyCodes.h"
#include "uLang.h"
#include "uPlatformGui.h"
#include "uPlatformNames.h"
#include "uThemeStyle.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// The wildcard characters that switch the quick filter from a substring to a file mask.
bool HasWildcard(const QString& Text) {
  return Text.contains(QLatin1Char('*')) || Text.contains(QLatin1Char('?'));
}

// A file mask as an anchored, case-insensitive expression: '*' any run (path separators included),
// '?' any one character, '[...]' a character set ('!' or '^' first negates it).
QRegularExpression FileMaskRegex(const QString& Mask) {
  QString R;
  const qsizetype N = Mask.size();
  for (qsizetype I = 0; I < N; ++I) {
    const QChar C = Mask[I];
    if (C == QLatin1Char('*')) {
      R += QLatin1String(".*");
    } else if (C == QLatin1Char('?')) {
      R += QLatin1Char('.');
    } else if (C == QLatin1Char('[')) {
      qsizetype J = I + 1;
      const bool Negated = J < N && (Mask[J] == QLatin1Char('!') || Mask[J] == QLatin1Char('^'));
      if (Negated)
        ++J;
      const qsizetype SetStart = J;
      if (J < N && Mask[J] == QLatin1Char(']')) // a ']' right after the '[' is a member
        ++J;
      while (J < N && Mask[J] != QLatin1Char(']'))
        ++J;
      if (J >= N) { // no closing bracket: a literal '['
        R += QLatin1String("\\[");
        continue;
      }
      R += Negated ? QLatin1String("[^") : QLatin1String("[");
      for (qsizetype K = SetStart; K < J; ++K) {
        const QChar M = Mask[K];
        // '-' is left unescaped so that ranges work: "[!a-c]*.txt" becomes "[^a-c].*\.txt".
        if (M == QLatin1Char('\\') || M == QLatin1Char('[') || M == QLatin1Char(']') || M == QLatin1Char('^'))
          R += QLatin1Char('\\');
        R += M;
      }
      R += QLatin1Char(']');
      // J is at the closing bracket, and the loop's own increment steps past it.
      I = J;
    } else {
      R += QRegularExpression::escape(QString(C));
    }
  }
  // Anchoring makes the mask cover the whole name, so "*.c" does not match "a.cpp".
  return QRegularExpression(QRegularExpression::anchoredPattern(R), QRegularExpression::CaseInsensitiveOption |
                                                                         QRegularExpression::DotMatchesEverythingOption |
                                                                         QRegularExpression::UseUnicodePropertiesOption);
}

QString LocaleLower(const QString& Text) { return QLocale().toLower(Text); }

// The list's navigation keys and the row each one leads to.
bool NavigationTarget(quint16 Key, int Row, int Last, int Visible, int& Target) {
  // Targets may lie outside the list; SetRow clamps them. A page keeps one row of overlap: with 20
  // visible rows, page up from row 30 leads to row 11.
  switch (Key) {
  case vkPrior:
    Target = Row - Visible + 1;
    return true;
  case vkNext:
    Target = Row + Visible - 1;
    return true;
  case vkEnd:
    Target = Last;
    return true;
  case vkHome:
    Target = 0;
    return true;
  case vkUp:
    Target = Row - 1;
    return true;
  case vkDown:
    Target = Row + 1;
    return true;
  default:
    return false;
  }
}

QStringList DroppedFiles(const QMimeData* Data) { return Data ? DroppedPaths(*Data) : QStringList(); }

// Rounds to the nearest integer, halves to even.
int RoundEven(double Value) { return int(std::nearbyint(Value)); }

} // namespace

TFileListView::TFileListView(QWidget* Parent) : QWidget(Parent) {
  SetFixedFont(FListFont);
  FBoldFont = FListFont;
  FBoldFont.setBold(true);
  SetUIFont(FHeaderFont);
  setFocusPolicy(Qt::StrongFocus);
  // Qt then does not clear the background first, so paintEvent has to fill the whole widget
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAcceptDrops(true);
  // The context menu is raised on the release of the right button, as OnContextMenu.
  setContextMenuPolicy(Qt::PreventContextMenu);
}

// ---- Geometry ----

int TFileListView::VisibleRows() const { return std::max(1, (height() - HeaderHeight) / RowHeight); }

// Counts whole rows only, so a last row that is partly cut off already calls for the bar.
bool TFileListView::ScrollBarNeeded() const { return VisibleRows() < Entries().size(); }

int TFileListView::RowAt(qreal Y) const {
  if (Y < HeaderHeight)
    return -1;
  // floor keeps the fraction of a row with its own row: one and a half rows below the header is
  // index 1 plus FTopRow.
  const int Index = int(std::floor((Y - HeaderHeight) / RowHeight)) + FTopRow;
  return Index < Entries().size() ? Index : -1;
}

// Widths come from the widest texts the columns are expected to hold, not from the rows present,
// so they do not jump from folder to folder.
TListColumns TFileListView::ColumnWidths() const {
  TFileEntry Folder;
  Folder.IsDir = true;
  // The parent and folder labels are measured in bold because PaintRow draws those rows in bold.
  qreal SizeText = std::max(TextWidth(FBoldFont, EntrySizeText(ParentEntry())), TextWidth(FBoldFont, EntrySizeText(Folder)));
  for (const QString& Widest : WidestSizeTexts())
    SizeText = std::max(SizeText, TextWidth(FListFont, Widest));
  TFileEntry Sample;
  Sample.Time = QDateTimeToDateTime(QDateTime(QDate(2088, 12, 28), QTime(18, 58, 0)));
  TListColumns C;
  // The 16 pixels are the 8 pixel inset that DrawCell leaves on both sides.
  C.Size = std::ceil(SizeText) + 16;
  C.Time = std::ceil(TextWidth(FListFont, EntryTimeText(Sample))) + 16;
  const qreal Room = width() - (ScrollBarNeeded() ? ScrollBarWidth : 0);
  // The name column takes what is left but at least 80 pixels, so in a narrow widget the table can
  // be wider than the room for it.
  C.Name = std::max<qreal>(80, Room - C.Size - C.Time);
  C.Table = C.Name + C.Size + C.Time;
  return C;
}

bool TFileListView::OnScrollBar(QPointF Pos) const {
  return ScrollBarNeeded() && Pos.x() >= width() - ScrollBarWidth && Pos.y() >= HeaderHeight;
}

QRectF TFileListView::TrackRect() const {
  return QRectF(width() - ScrollBarWidth, HeaderHeight, ScrollBarWidth, height() - HeaderHeight);
}

QRectF TFileListView::ThumbRect() const {
  const QRectF Track = TrackRect();
  const int Count = int(Entries().size());
  const int Visible = VisibleRows();
  // The thumb's share of the track is the visible share of the rows: 10 of 100 rows on a 300 pixel
  // track give 30 pixels. The minimum of 24 keeps it large enough to grab.
  const qreal Height = std::max<qreal>(24, Track.height() * Visible / std::max(Count, 1));
  qreal Top = Track.top();
  // A needed bar means Count is above Visible, so the divisor is positive. At the last possible
  // top row the fraction is 1 and the thumb touches the track's bottom.
  if (ScrollBarNeeded())
    Top += (Track.height() - Height) * FTopRow / (Count - Visible);
  return QRectF(Track.left() + 2, Top, Track.width() - 4, Height);
}

void TFileListView::ClampTopRow() {
  // The inner max keeps the upper bound at 0 when all rows fit, as clamp requires a bound not
  // below the lower one.
  FTopRow = std::clamp(FTopRow, 0, std::max(0, int(Entries().size()) - VisibleRows()));
}

// Scrolls the view only; the cursor row stays where it is and may leave the visible part.
void TFileListView::SetTopRow(int Value) {
  const int Old = FTopRow;
  FTopRow = Value;
  ClampTopRow();
  if (FTopRow != Old)
    update();
}

// Scrolls by the least amount that shows the cursor: with 10 visible rows and top row 0, row 25
// makes the top row 16. The clamp also runs without a cursor, so a shorter list leaves no empty
// space below.
void TFileListView::ScrollIntoView() {
  if (FRow >= 0) {
    if (FRow < FTopRow)
      FTopRow = FRow;
    else if (FRow >= FTopRow + VisibleRows())
      FTopRow = FRow - VisibleRows() + 1;
  }
  ClampTopRow();
}

// ---- Listing, filter, cursor ----

void TFileListView::Raise(const TNotifyEvent& Event) {
  if (Event)
    Event(this);
}

bool TFileListView::PassesFilter(const TFileEntry& E) const {
  if (E.IsParent || FFilter.isEmpty())
    return true;
  // An empty pattern marks a plain substring filter; a mask from FileMaskRegex always has the
  // anchors in its pattern.
  if (!FFilterMask.pattern().isEmpty())
    return FFilterMask.match(DisplayFileName(E.Name)).hasMatch();
  return LocaleLower(DisplayFileName(E.Name)).contains(FFilterLower);
}

void TFileListView::ApplyFilter() {
  FFiltered.clear();
  if (FFilter.isEmpty())
    return;
  // The copies keep the order of FAllEntries, which MarkSync relies on.
  for (const TFileEntry& E : FAllEntries)
    if (PassesFilter(E))
      FFiltered.append(E);
}

// Takes a new listing and starts afresh: the filter is dropped and the view returns to the top
// before ARow is applied. ARow therefore counts in the full list.
void TFileListView::SetEntries(QList<TFileEntry> AEntries, int ARow) {
  FAllEntries = std::move(AEntries);
  FFiltered.clear();
  const bool HadFilter = !FFilter.isEmpty();
  FFilter.clear();
  FFilterLower.clear();
  FFilterMask = QRegularExpression();
  if (HadFilter)
    Raise(OnFilterReset);
  FTopRow = 0;
  FRow = -1;
  if (!Entries().isEmpty()) {
    SetRow(ARow);
    return;
  }
  // An empty list skips SetRow, so the repaint and the event are raised here, with FRow at -1.
  update();
  Raise(OnRowChanged);
}

// Refreshes the listing in place, keeping the filter and, where possible, the scroll position.
// ARow is an index into AEntries, not into the filtered rows.
void TFileListView::UpdateEntries(QList<TFileEntry> AEntries, int ARow) {
  const bool HasName = ARow >= 0 && ARow < AEntries.size();
  // The name has to be read before the list is moved away below.
  const QString Name = HasName ? AEntries[ARow].Name : QString();
  FAllEntries = std::move(AEntries);
  ApplyFilter();
  const QList<TFileEntry>& Rows = Entries();
  // Under a filter the row is found again by name. If the filter hides it, ARow stays as it was
  // and is clamped to the filtered rows.
  if (!FFilter.isEmpty() && HasName) {
    for (qsizetype I = Rows.size() - 1; I >= 0; --I)
      if (Rows[I].Name == Name) {
        ARow = int(I);
        break;
      }
  }
  FRow = Rows.isEmpty() ? -1 : std::clamp(ARow, 0, int(Rows.size()) - 1);
  ScrollIntoView();
  update();
  Raise(OnRowChanged);
}

void TFileListView::SetFilter(const QString& Value) {
  if (Value == FFilter)
    return;
  // The cursor's name is taken while Entries still shows the old rows; after ApplyFilter the same
  // index may be another file.
  const bool HadCursor = FRow >= 0 && FRow < Entries().size();
  const QString OldName = HadCursor ? Entries()[FRow].Name : QString();
  FFilter = Value;
  FFilterLower = LocaleLower(Value);
  FFilterMask = HasWildcard(Value) ? FileMaskRegex(Value) : QRegularExpression();
  ApplyFilter();
  FTopRow = 0;
  FRow = -1;
  const QList<TFileEntry>& Rows = Entries();
  if (Rows.isEmpty()) {
    update();
    Raise(OnRowChanged);
    return;
  }
  // Without a row to return to, the cursor goes to the first real entry and skips the parent row,
  // unless that is the only one.
  int Start = Rows.size() >= 2 && Rows[0].IsParent ? 1 : 0;
  if (HadCursor)
    for (qsizetype I = Rows.size() - 1; I >= 0; --I)
      if (!Rows[I].IsParent && Rows[I].Name == OldName) {
        Start = int(I);
        break;
      }
  SetRow(Start);
}

// The one place for cursor moves by key or mouse: any value is accepted, so -5 becomes 0 and too
// large a value the last row. OnRowChanged is raised even if the row is the same.
void TFileListView::SetRow(int Value) {
  const int Count = int(Entries().size());
  FRow = Count == 0 ? -1 : std::clamp(Value, 0, Count - 1);
  ScrollIntoView();
  update();
  Raise(OnRowChanged);
}

void TFileListView::SetActive(bool Value) {
  FActive = Value;
  update();
}

void TFileListView::SetReading(bool Value) {
  if (Value == FReading)
    return;
  FReading = Value;
  update();
}

void TFileListView::SetSortIndicator(int Column, bool Desc, const QString& Note) {
  FSortColumn = Column;
  FSortDesc = Desc;
  FSortNote = Note;
  update();
}

// ---- Marks ----

void TFileListView::MarkSync() {
  if (!FFilter.isEmpty()) {
    // One pass is enough because the filtered rows are in the order of the full list. With a, b, c
    // in full and a, c filtered, J waits at c while b passes, and b keeps its own mark.
    qsizetype J = 0;
    for (TFileEntry& E : FAllEntries)
      if (J < FFiltered.size() && E.Name == FFiltered[J].Name) {
        E.Marked = FFiltered[J].Marked;
        ++J;
      }
  }
  update();
  Raise(OnMarksChanged);
}

void TFileListView::ToggleMark(int Index) {
  QList<TFileEntry>& Rows = Shown();
  if (Index < 0 || Index >= Rows.size() || Rows[Index].IsParent)
    return;
  Rows[Index].Marked = !Rows[Index].Marked;
  MarkSync();
}

void TFileListView::MarkAll(bool Value) {
  MarkWhere([Value](const TFileEntry&) { return Value; });
}

void TFileListView::InvertMarks() {
  MarkWhere([](const TFileEntry& E) { return !E.Marked; });
}

// Sets or clears the mark of every shown row, so rows that fail Pred lose theirs. The parent row
// is never marked, and rows hidden by the filter are left alone.
void TFileListView::MarkWhere(const std::function<bool(const TFileEntry&)>& Pred) {
  for (TFileEntry& E : Shown())
    E.Marked = !E.IsParent && Pred(E);
  MarkSync();
}

void TFileListView::MarkByMask(const QString& Mask, bool Value) {
  static const QRegularExpression Separators(QStringLiteral("[;,]"));
  QList<QRegularExpression> Masks;
  // "*.cpp; *.h" gives two masks, and trimming drops the space before the second.
  for (const QString& Part : Mask.split(Separators, Qt::SkipEmptyParts))
    Masks.append(FileMaskRegex(Part.trimmed()));
  for (TFileEntry& E : Shown()) {
    if (E.IsParent)
      continue;
    // One matching mask is enough. Rows that match none keep their mark, so several calls can add
    // up or take away from a selection.
    if (std::any_of(Masks.cbegin(), Masks.cend(),
                    [&](const QRegularExpression& R) { return R.match(DisplayFileName(E.Name)).hasMatch(); }))
      E.Marked = Value;
  }
  MarkSync();
}

bool TFileListView::AnyMarked() const {
  const QList<TFileEntry>& Rows = Entries();
  return std::any_of(Rows.cbegin(), Rows.cend(), [](const TFileEntry& E) { return E.Marked; });
}

bool TFileListView::ClearMarks() {
  // Nothing marked means no OnMarksChanged either; the result tells the caller whether there was
  // something to clear.
  const bool Any = AnyMarked();
  if (Any)
    MarkAll(false);
  return Any;
}

int TFileListView::MarkedCount(qint64& TotalSize) const {
  int Count = 0;
  TotalSize = 0;
  for (const TFileEntry& E : Entries()) {
    if (!E.Marked)
      continue;
    ++Count;
    // A folder whose size is not yet known is counted but adds no bytes.
    if (!E.IsDir || E.HasSize)
      TotalSize += E.Size;
  }
  return Count;
}

// The ends may come in either order, but both must be rows of the shown list, as the loop does not
// check them.
void TFileListView::MarkRange(int From, int To) {
  QList<TFileEntry>& Rows = Shown();
  for (int I = std::min(From, To); I <= std::max(From, To); ++I)
    Rows[I].Marked = !Rows[I].IsParent;
  MarkSync();
}

void TFileListView::SetFolderSize(int Index, qint64 Size) {
  QList<TFileEntry>& Rows = Shown();
  if (Index < 0 || Index >= Rows.size())
    return;
  const auto Give = [Size](TFileEntry& E) {
    E.Size = Size;
    E.HasSize = true;
  };
  Give(Rows[Index]);
  // Filtered rows are copies, so the full list gets the size as well; otherwise it would be gone
  // once the filter is lifted.
  if (!FFilter.isEmpty())
    for (TFileEntry& E : FAllEntries)
      if (E.Name == Rows[Index].Name)
        Give(E);
  update();
}

// ---- Keyboard ----

bool TFileListView::event(QEvent* E) {
  // Tab would move the focus before keyPressEvent sees it; the key hook gets it first.
  if (E->type() == QEvent::KeyPress) {
    auto* K = static_cast<QKeyEvent*>(E);
    if (K->key() == Qt::Key_Tab || K->key() == Qt::Key_Backtab) {
      // A Tab taken by the hook ends here and the focus stays in the list.
      if (HandleKey(*K))
        return true;
      // Only Tab without Ctrl or Alt moves the focus, backwards with Shift; the other combinations
      // are left ignored for the parent widget.
      if (!(K->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
          focusNextPrevChild(K->key() == Qt::Key_Tab && !(K->modifiers() & Qt::ShiftModifier)))
        return true;
      K->ignore();
      return false;
    }
  }
  return QWidget::event(E);
}

bool TFileListView::IsNavigationKey(quint16 Key) {
  // Only the answer yes or no matters, so the row, count and target are dummies.
  int Target = 0;
  return NavigationTarget(Key, 0, 0, 1, Target);
}

void TFileListView::keyPressEvent(QKeyEvent* E) {
  if (HandleKey(*E))
    E->accept();
  else
    E->ignore(); // the main window's key table comes next
}

// Returns true when the key is used up. The hook comes first and can take the key by setting it to
// 0 or swap it for another, which is then tried as a navigation key.
bool TFileListView::HandleKey(const QKeyEvent& E) {
  auto [Key, KeyChar, Shift] = KeyEventToKey(E);
  // The values before the hook are kept, because a 0 afterwards means "taken" only if there was
  // something to take.
  const quint16 Pressed = Key;
  const QChar Typed = KeyChar;
  if (OnKeyDown)
    OnKeyDown(Key, KeyChar, Shift);
  if (Pressed != 0 && Key == 0)
    return true;
  int Target = 0;
  // In an empty list the navigation keys are not used up and go on to the caller.
  if (!Entries().isEmpty() && NavigationTarget(Key, FRow, int(Entries().size()) - 1, VisibleRows(), Target)) {
    SetRow(Target);
    return true;
  }
  // A key without a code whose character the hook took.
  return Pressed == 0 && !Typed.isNull() && KeyChar.isNull();
}

// ---- Mouse ----

void TFileListView::mouseDoubleClickEvent(QMouseEvent* E) {
  // On the header and the scroll bar a quick second click sorts or pages again; it opens nothing.
  const QPointF Pos = E->position();
  if (E->button() == Qt::LeftButton && Pos.y() >= HeaderHeight && !OnScrollBar(Pos))
    Raise(OnOpen);
  // Qt sends the double click in place of the second press, so the usual press handling has to be
  // run from here.
  MousePress(E, true);
}

void TFileListView::mousePressEvent(QMouseEvent* E) { MousePress(E, false); }

// Checks the header first, then the scroll bar, then the rows. Right clicks on the first two fall
// through to the row lookup.
void TFileListView::MousePress(QMouseEvent* E, bool DoubleClick) {
  if (focusPolicy() & Qt::ClickFocus && !hasFocus())
    setFocus(Qt::MouseFocusReason);
  Raise(OnActivated);
  const QPointF Pos = E->position();
  const bool Left = E->button() == Qt::LeftButton;
  if (Left && Pos.y() < HeaderHeight) {
    if (OnHeaderClick) {
      const TListColumns C = ColumnWidths();
      // The columns are numbered 0 name, 1 size, 2 time, as SetSortIndicator's column is when the
      // header is painted.
      OnHeaderClick(this, Pos.x() < C.Name ? 0 : Pos.x() < C.Name + C.Size ? 1 : 2);
    }
    return;
  }
  if (Left && OnScrollBar(Pos)) {
    const QRectF Thumb = ThumbRect();
    // A click on the track above or below the thumb moves one page; on the thumb it starts a drag.
    if (Pos.y() < Thumb.top())
      SetTopRow(FTopRow - VisibleRows());
    else if (Pos.y() >= Thumb.bottom())
      SetTopRow(FTopRow + VisibleRows());
    else {
      FThumbDrag = true;
      // Remembering where in the thumb the press fell keeps it from jumping under the mouse on the
      // first move.
      FGrabOffset = Pos.y() - Thumb.top();
    }
    return;
  }
  const int Index = RowAt(Pos.y());
  if (Left) {
    const Qt::KeyboardModifiers Mods = E->modifiers();
    // The press only arms a drag; mouseMoveEvent starts it once the mouse has gone far enough.
    if (Index >= 0 && !DoubleClick) {
      FDragPending = true;
      FPressPoint = Pos;
    }
    // A plain left click drops all marks, also on the empty space below the rows. A right click
    // never gets here, so the marks are still there for the context menu.
    if (!(Mods & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)))
      ClearMarks();
    if (Index < 0)
      return;
    // Marking has to come before SetRow below, since FRow is still the old cursor and the start of
    // the Shift range.
    if (Mods & (Qt::ControlModifier | Qt::MetaModifier))
      ToggleMark(Index);
    else if (Mods & Qt::ShiftModifier && FRow >= 0)
      MarkRange(FRow, Index);
  }
  // Any button moves the cursor, so a context menu opens with the clicked row current.
  if (Index >= 0)
    SetRow(Index);
}

void TFileListView::mouseMoveEvent(QMouseEvent* E) {
  const QPointF Pos = E->position();
  // Moving more than DragThreshold along either axis is enough.
  if (FDragPending && !FThumbDrag &&
      (std::abs(Pos.x() - FPressPoint.x()) > DragThreshold || std::abs(Pos.y() - FPressPoint.y()) > DragThreshold)) {
    // Disarmed before the event, so one press starts at most one drag.
    FDragPending = false;
    Raise(OnStartDrag);
  } else if (FThumbDrag) {
    const QRectF Track = TrackRect();
    const qreal Free = Track.height() - ThumbRect().height();
    // Reverses the formula of ThumbRect. With a 300 pixel track, a 30 pixel thumb, 100 rows and 10
    // visible, a thumb 135 pixels down gives 135 / 270 * 90 = row 45. Free is 0 or less when the
    // thumb fills the track, and nothing moves then.
    if (Free > 0)
      SetTopRow(RoundEven((Pos.y() - FGrabOffset - Track.top()) / Free * (Entries().size() - VisibleRows())));
  }
}

void TFileListView::mouseReleaseEvent(QMouseEvent* E) {
  // Any release ends both kinds of drag, whichever button it was.
  FThumbDrag = false;
  FDragPending = false;
  if (E->button() == Qt::RightButton && OnContextMenu)
    OnContextMenu(this, mapToGlobal(E->position()));
}

void TFileListView::wheelEvent(QWheelEvent* E) {
  // Qt reports 120 for a usual wheel notch, which scrolls 3 rows; turning away from the user is
  // positive and moves towards the top. Small steps are rounded each on their own: 60 gives 1.5,
  // so 2 rows, and 15 gives none.
  SetTopRow(FTopRow - RoundEven(E->angleDelta().y() / 120.0 * 3));
  E->accept();
}

void TFileListView::focusInEvent(QFocusEvent* E) {
  QWidget::focusInEvent(E);
  Raise(OnActivated);
}

void TFileListView::resizeEvent(QResizeEvent* E) {
  QWidget::resizeEvent(E);
  // The number of visible rows has changed, so the cursor could now be below the edge or the top
  // row too far down.
  ScrollIntoView();
}

// ---- Drop target ----

bool TFileListView::DragAt(QDropEvent* E) {
  if (DroppedFiles(E->mimeData()).isEmpty()) {
    E->ignore();
    return false;
  }
  // Copying is the default and Shift moves; dropEvent applies the same rule again with the
  // modifiers held at the drop.
  E->setDropAction(E->modifiers() & Qt::ShiftModifier ? Qt::MoveAction : Qt::CopyAction);
  E->accept();
  int Candidate = RowAt(E->position().y());
  // Only folders and the parent row can be targets; over a file the drop has no row, which is -1.
  if (Candidate >= 0 && !Entries()[Candidate].IsDir && !Entries()[Candidate].IsParent)
    Candidate = -1;
  // Moves come in a steady stream, so a repaint is asked for only when the highlighted row
  // changes.
  if (Candidate != FDropRow) {
    FDropRow = Candidate;
    update();
  }
  return true;
}

void TFileListView::dragEnterEvent(QDragEnterEvent* E) { DragAt(E); }

void TFileListView::dragMoveEvent(QDragMoveEvent* E) { DragAt(E); }

void TFileListView::dropEvent(QDropEvent* E) {
  // The target is the row last highlighted by DragAt. It is cleared before OnDropFiles, so the
  // frame does not remain while the handler works.
  const int Target = FDropRow;
  FDropRow = -1;
  update();
  const QStringList Files = DroppedFiles(E->mimeData());
  if (Files.isEmpty()) {
    E->ignore();
    return;
  }
  E->setDropAction(E->modifiers() & Qt::ShiftModifier ? Qt::MoveAction : Qt::CopyAction);
  E->accept();
  if (OnDropFiles)
    OnDropFiles(this, Files, Target);
}

void TFileListView::dragLeaveEvent(QDragLeaveEvent* E) {
  QWidget::dragLeaveEvent(E);
  FDropRow = -1;
  update();
}

// ---- Painting ----

namespace {


// One cell: clipped to (X1, Y, X2, Y + RowHeight), the text inset by 8 pixels, on one line, centred
// vertically.
void DrawCell(QPainter& P, qreal X1, qreal X2, qreal Y, const QString& Text, Qt::Alignment Align) {
  if (Text.isEmpty() || X2 <= X1)
    return;
  // The save and restore pair keeps this cell's clip from cutting off the next one.
  P.save();
  P.setClipRect(QRectF(X1, Y, X2 - X1, TFileListView::RowHeight), Qt::IntersectClip);
  P.drawText(QRectF(X1 + 8, Y, X2 - X1 - 16, TFileListView::RowHeight),
             int(Align | Qt::AlignVCenter) | Qt::TextSingleLine, Text);
  P.restore();
}

} // namespace

void TFileListView::paintEvent(QPaintEvent*) {
  QPainter P(this);
  P.setClipRect(rect());
  P.fillRect(rect(), SlotColor(tcGridBg));
  const TListColumns C = ColumnWidths();
  PaintHeader(P, C);
  // One row more than fits whole is painted, so the cut-off row at the bottom edge is not left
  // blank.
  const int Last = std::min(FTopRow + VisibleRows(), int(Entries().size()) - 1);
  for (int I = FTopRow; I <= Last; ++I)
    PaintRow(P, C, I);
  if (FReading)
    PaintReading(P, C);
  // Comes last, over any row parts that reach under the bar.
  if (ScrollBarNeeded())
    PaintScrollBar(P);
}

void TFileListView::PaintHeader(QPainter& P, const TListColumns& C) const {
  P.fillRect(QRectF(0, 0, width(), HeaderHeight), SlotColor(tcGridHeader));
  P.setFont(FHeaderFont);
  P.setPen(SlotColor(tcTextDim));
  const QString Captions[3] = {Translate(QStringLiteral("List.NameColumn")), Translate(QStringLiteral("List.SizeColumn")),
                               Translate(QStringLiteral("List.TimeColumn"))};
  const qreal Left[3] = {0, C.Name, C.Name + C.Size};
  const qreal Width[3] = {C.Name, C.Size, C.Time};
  const Qt::Alignment Align[3] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignLeft};
  for (int Column = 0; Column < 3; ++Column) {
    QString Caption = Captions[Column];
    if (Column == FSortColumn) {
      // The sorted column's caption gets the note, if there is one, and then the arrow: "Name ·
      // note ▲".
      if (!FSortNote.isEmpty())
        Caption += QStringLiteral(" \u00B7 ") + FSortNote;
      Caption += FSortDesc ? QStringLiteral(" \u25BC") : QStringLiteral(" \u25B2");
    }
    DrawCell(P, Left[Column], Left[Column] + Width[Column], 0, Caption, Align[Column]);
  }
}

void TFileListView::PaintRow(QPainter& P, const TListColumns& C, int Index) const {
  const TFileEntry& E = Entries()[Index];
  const qreal Y = (Index - FTopRow) * RowHeight + HeaderHeight;
  TThemeColor Text;
  // The cursor's colours win over the mark's, and the mark's over the Git and folder colours.
  if (Index == FRow) {
    P.fillRect(QRectF(0, Y, C.Table, RowHeight), SlotColor(FActive ? tcSelActive : tcSelInactive));
    Text = FActive ? tcSelText : tcSelInactiveText;
  } else {
    Text = E.Marked ? tcMarkedText : EntryTextColor(E);
  }
  if (Index == FDropRow) {
    P.save();
    P.setRenderHint(QPainter::Antialiasing);
    P.setPen(QPen(SlotColor(tcAccent), 2));
    P.setBrush(Qt::NoBrush);
    P.drawRoundedRect(QRectF(1, Y + 1, C.Table - 2, RowHeight - 2), 3, 3);
    P.restore();
  }
  // This bar at the left edge still shows a mark on the cursor row, where the text colour does
  // not.
  if (E.Marked)
    P.fillRect(QRectF(0, Y + 3, 3, RowHeight - 6), SlotColor(tcMarkedText));
  P.setFont(E.IsDir || E.IsParent ? FBoldFont : FListFont);
  P.setPen(SlotColor(Text));
  const bool HasGit = E.Git != gsNone;
  // The name gives up 18 pixels to the glyph. With C.Name at 200 it is clipped at 182 and, after
  // the inset, its text ends at 174; the glyph's box runs from 178 to 196.
  DrawCell(P, 0, C.Name - (HasGit ? 18 : 0), Y, DisplayFileName(E.Name), Qt::AlignLeft);
  if (HasGit) {
    P.setFont(FListFont);
    P.drawText(QRectF(C.Name - 22, Y, 18, RowHeight), Qt::AlignCenter | Qt::TextSingleLine, GitGlyph(E.Git));
    // The glyph is drawn in the regular font, so a folder's bold has to be set again for its size
    // and time.
    P.setFont(E.IsDir ? FBoldFont : FListFont);
  }
  DrawCell(P, C.Name, C.Name + C.Size, Y, EntrySizeText(E), Qt::AlignRight);
  DrawCell(P, C.Name + C.Size, C.Table, Y, EntryTimeText(E), Qt::AlignLeft);
}

void TFileListView::PaintReading(QPainter& P, const TListColumns& C) const {
  // The notice takes the line just after the last entry, as if it were one more row.
  const int Index = int(Entries().size());
  // Further down than the partly visible row there is nothing to see, so the notice is skipped.
  if (Index > FTopRow + VisibleRows())
    return;
  P.setFont(FListFont);
  P.setPen(SlotColor(tcTextDim));
  DrawCell(P, 0, C.Name, (Index - FTopRow) * RowHeight + HeaderHeight, Translate(QStringLiteral("List.Reading")),
           Qt::AlignLeft);
}

void TFileListView::PaintScrollBar(QPainter& P) const {
  P.fillRect(TrackRect(), SlotColor(tcGridBg));
  // Antialiasing and the brush are only for the thumb's round corners and are undone afterwards.
  P.save();
  P.setRenderHint(QPainter::Antialiasing);
  P.setPen(Qt::NoPen);
  P.setBrush(SlotColor(tcScrollThumb));
  P.drawRoundedRect(ThumbRect(), 3, 3);
  P.restore();
}
