#pragma once
// The side-by-side diff display: left and right lines in two halves, changes coloured down to the
// characters that differ, the current change block framed, walked by block.

#include "uCompare.h"

#include <QFont>
#include <QHash>
#include <QWidget>
#include <functional>

// The start of Line, tabs as four blanks, that draws into a room Room wide exactly as the whole line
// would (one line, left-aligned, left to right, cut off at the room's edge): laying out a very long
// line costs about what is visible of it. A right-to-left run that reaches past the room is taken to
// its end, and a line with an explicit embedding or a paragraph separator before that place whole.
QString VisiblePart(QStringView Line, const QFont& Font, qreal Room);

class TDiffView : public QWidget {
public:
  explicit TDiffView(QWidget* Parent);

  // Shows the two sides with the rows of their script and selects the first change.
  void SetLines(const TTextLines& ALeft, const TTextLines& ARight, const QList<TCompareRow>& ARows);
  // To the next change block (Dir > 0) or the previous one, shown three rows below the top; nothing
  // happens past either end.
  void GoToChange(int Dir);
  int ChangeCount() const { return FChangeCount; }
  int VisibleRows() const;
  // Clamped to the rows there are; OnChange is called in every case.
  void ScrollTo(int Row);

  int TopRow() const { return FTopRow; }
  int CurrentChange() const { return FCurrentChange; }
  const QList<TCompareRow>& Rows() const { return FRows; }
  qreal RowHeight() const { return FRowHeight; }
  qreal CharWidth() const { return FCharWidth; }
  // Where the text of Row stands on either side: from the end of the line numbers to the half's edge.
  QRectF TextRoom(int Row, bool LeftSide) const;

  std::function<void(TDiffView* Sender)> OnChange;

protected:
  void wheelEvent(QWheelEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;

private:
  // What painting a row that is not equal needs besides its lines, worked out when it is first painted.
  struct TRowDetail {
    TLineChanges Changes;
    qsizetype LeftBlanks = 0; // where the trailing blanks of each side's line start
    qsizetype RightBlanks = 0;
  };

  const TRowDetail& Detail(int Row) const;
  qreal HalfLeft(bool LeftSide) const;
  qreal HalfRight(bool LeftSide) const;
  qreal Gutter() const;
  qreal RowTop(int Row) const;
  void PaintHalf(QPainter& P, bool LeftSide) const;
  void PaintLine(QPainter& P, const QRectF& Room, QStringView Line, const QList<TTextRun>& Changed, QRgb ChangedFill,
                 qsizetype Blanks) const;
  void PaintCurrentChange(QPainter& P) const;

  QFont FTextFont;
  TTextLines FLeftLines;
  TTextLines FRightLines;
  QList<TCompareRow> FRows;
  int FChangeCount = 0;
  int FTopRow = 0;
  int FCurrentChange = -1;
  int FCurrentEnd = -1; // one past the last row of the current change block
  mutable QHash<int, TRowDetail> FDetails;
  qreal FRowHeight = 0;
  qreal FCharWidth = 0;
};
