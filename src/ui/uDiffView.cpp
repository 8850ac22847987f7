#include "uDiffView.h"

#include "uKeyCodes.h"
#include "uPlatformGui.h"
#include "uPlatformNames.h"
#include "uThemeStyle.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QPainter>
#include <QTextLayout>
#include <QWheelEvent>
#include <cmath>

namespace {

constexpr int TopMargin = 4;
constexpr int WheelRows = 3;
// A selected change stands this many rows below the top.
constexpr int ChangeContext = 3;
// A tab shows as this many blanks, without tab stops.
constexpr int TabBlanks = 4;
// The frame of the current change block, in the accent colour.
constexpr qreal FrameWidth = 2;
// Characters that differ within a changed row, over its amber: red where removed, green where added.
constexpr QRgb RemovedCharacters = 0x90F85149;
constexpr QRgb AddedCharacters = 0x903FB950;

// Fill of a row by its kind, on the left and on the right: amber for changed, red for removed, green for
// added, a faint grey for the gap beside them.
QRgb RowFill(TRowKind Kind, bool LeftSide) {
  switch (Kind) {
  case rkChanged:
    return 0x40E5A50A;
  case rkLeftOnly:
    return LeftSide ? 0x40F85149 : 0x18808080;
  case rkRightOnly:
    return LeftSide ? 0x18808080 : 0x403FB950;
  default:
    return 0;
  }
}

int Digits(qsizetype Count) { return int(QString::number(Count).size()); }

// A visible part reaches this many character widths past its room: what a cut does to the text at
// its place (a cluster cut in two, a ligature or a joining form lost) stays out of sight, and a glyph
// reaching back into the room from beyond it is still drawn.
constexpr int SpareColumns = 8;

// Embeddings, overrides, isolates and paragraph separators change the bidirectional levels of what
// follows them up to a place that may lie past any cut.
bool IsExplicit(QChar::Direction Dir) {
  switch (Dir) {
  case QChar::DirLRE:
  case QChar::DirLRO:
  case QChar::DirRLE:
  case QChar::DirRLO:
  case QChar::DirPDF:
  case QChar::DirLRI:
  case QChar::DirRLI:
  case QChar::DirFSI:
  case QChar::DirPDI:
  case QChar::DirB:
    return true;
  default:
    return false;
  }
}

// The first place from From on (between two code points) where Line may be cut without changing
// the order in which the text before it is laid out left to right: the bidirectional levels before
// it cannot depend on what follows, because nothing before it reads right to left or a
// left-to-right letter stands just before it. The line's length when there is none.
qsizetype CutPlace(QStringView Line, qsizetype From) {
  bool RightToLeft = false;
  for (qsizetype P = 0; P < Line.size();) {
    qsizetype Units = 0;
    const QChar::Direction Dir = QChar::direction(CodePointAt(Line, P, Units));
    if (IsExplicit(Dir))
      break;
    RightToLeft |= Dir == QChar::DirR || Dir == QChar::DirAL || Dir == QChar::DirAN;
    P += Units;
    if (P >= From && P < Line.size() && (!RightToLeft || Dir == QChar::DirL))
      return P;
  }
  return Line.size();
}

bool IsBlank(QChar C) { return C == u' ' || C == u'\t'; }

// Where the blanks at the end of Line start; its length when there are none.
qsizetype TrailingBlanks(QStringView Line) {
  qsizetype Start = Line.size();
  while (Start > 0 && IsBlank(Line[Start - 1]))
    --Start;
  return Start;
}

// Where each unit of Line stands in its visible part, of PartSize units with every tab as
// TabBlanks blanks, for the units the part shows; then one entry for the part's end.
QList<int> PartColumns(QStringView Line, qsizetype PartSize) {
  QList<int> Columns;
  int Column = 0;
  for (qsizetype I = 0; I < Line.size() && Column < PartSize; ++I) {
    Columns.append(Column);
    Column += Line[I] == u'\t' ? TabBlanks : 1;
  }
  Columns.append(Column);
  return Columns;
}

// A trailing blank from X0 to X1 made visible at height Y: a dot for a space, an arrow for a tab.
void PaintBlank(QPainter& P, bool Tab, qreal X0, qreal X1, qreal Y) {
  if (!Tab) {
    P.drawEllipse(QPointF((X0 + X1) / 2, Y), 1.5, 1.5);
    return;
  }
  const qreal Tip = X1 - 3, Head = 3;
  P.drawLine(QPointF(X0 + 3, Y), QPointF(Tip, Y));
  P.drawLine(QPointF(Tip - Head, Y - Head), QPointF(Tip, Y));
  P.drawLine(QPointF(Tip - Head, Y + Head), QPointF(Tip, Y));
}

} // namespace

QString VisiblePart(QStringView Line, const QFont& Font, qreal Room) {
  const QFontMetricsF Metrics(Font);
  const qreal Wanted = Room + SpareColumns * Metrics.maxWidth();
  for (qsizetype Length = qsizetype(Wanted / Metrics.averageCharWidth()) + 1;;) {
    const qsizetype Cut = CutPlace(Line, Length);
    QString Part = Line.left(Cut).toString();
    Part.replace(u'\t', QString(TabBlanks, u' '));
    if (Cut == Line.size() || Metrics.horizontalAdvance(Part) >= Wanted)
      return Part;
    Length = 2 * Cut;
  }
}

TDiffView::TDiffView(QWidget* Parent) : QWidget(Parent) {
  setFocusPolicy(Qt::StrongFocus);
  SetFixedFont(FTextFont);
  FRowHeight = std::ceil(TextHeight(FTextFont) * 1.25);
  FCharWidth = TextWidth(FTextFont, QStringLiteral("0123456789")) / 10;
}

void TDiffView::SetLines(const TTextLines& ALeft, const TTextLines& ARight, const QList<TCompareRow>& ARows) {
  FLeftLines = ALeft;
  FRightLines = ARight;
  FRows = ARows;
  FDetails.clear();
  FChangeCount = ::ChangeCount(FRows);
  FTopRow = 0;
  FCurrentChange = -1;
  FCurrentEnd = -1;
  GoToChange(1);
  update();
}

void TDiffView::GoToChange(int Dir) {
  const int Row = FindChange(FRows, FCurrentChange, Dir);
  if (Row < 0)
    return;
  FCurrentChange = Row;
  for (FCurrentEnd = Row; FCurrentEnd < FRows.size() && FRows[FCurrentEnd].Kind != rkEqual;)
    ++FCurrentEnd;
  update(); // the frame moves also when the rows stay where they are
  ScrollTo(Row - ChangeContext);
}

int TDiffView::VisibleRows() const { return std::max(1, int(std::floor((height() - 8) / FRowHeight))); }

void TDiffView::ScrollTo(int Row) {
  const int Top = std::clamp(Row, 0, std::max(0, int(FRows.size()) - VisibleRows()));
  if (Top != FTopRow) {
    FTopRow = Top;
    update();
  }
  if (OnChange)
    OnChange(this);
}

QRectF TDiffView::TextRoom(int Row, bool LeftSide) const {
  const qreal Left = HalfLeft(LeftSide) + Gutter() + 10;
  return {Left, RowTop(Row), HalfRight(LeftSide) - 4 - Left, FRowHeight};
}

void TDiffView::wheelEvent(QWheelEvent* Event) {
  const int Delta = Event->angleDelta().y();
  if (Delta != 0)
    ScrollTo(FTopRow + (Delta > 0 ? -WheelRows : WheelRows));
  Event->accept();
}

void TDiffView::keyPressEvent(QKeyEvent* Event) {
  auto [Key, KeyChar, Shift] = KeyEventToKey(*Event);
  switch (Key) {
  case vkPrior:
    return ScrollTo(FTopRow - VisibleRows());
  case vkNext:
    return ScrollTo(FTopRow + VisibleRows());
  case vkUp:
    return ScrollTo(FTopRow - 1);
  case vkDown:
    return ScrollTo(FTopRow + 1);
  case vkHome:
    return ScrollTo(0);
  case vkEnd:
    return ScrollTo(int(FRows.size()));
  default:
    QWidget::keyPressEvent(Event); // the window's own keys
  }
}

void TDiffView::paintEvent(QPaintEvent*) {
  QPainter P(this);
  P.fillRect(rect(), SlotColor(tcGridBg));
  PaintHalf(P, true);
  PaintHalf(P, false);
  P.fillRect(QRectF(width() / 2, 0, 1, height()), SlotColor(tcScrollThumb));
  PaintCurrentChange(P);
}

qreal TDiffView::HalfLeft(bool LeftSide) const { return LeftSide ? 0 : width() / 2 + 1; }

qreal TDiffView::HalfRight(bool LeftSide) const { return LeftSide ? width() / 2 - 1 : width(); }

qreal TDiffView::Gutter() const { return FCharWidth * (Digits(std::max(FLeftLines.Count(), FRightLines.Count())) + 1); }

qreal TDiffView::RowTop(int Row) const { return TopMargin + (Row - FTopRow) * FRowHeight; }

const TDiffView::TRowDetail& TDiffView::Detail(int Row) const {
  if (const auto Found = FDetails.constFind(Row); Found != FDetails.cend())
    return *Found;
  const TCompareRow& R = FRows[Row];
  const QStringView Left = R.Left >= 0 ? FLeftLines[R.Left] : QStringView();
  const QStringView Right = R.Right >= 0 ? FRightLines[R.Right] : QStringView();
  TRowDetail D;
  if (R.Kind == rkChanged)
    D.Changes = LineChanges(Left, Right);
  D.LeftBlanks = TrailingBlanks(Left);
  D.RightBlanks = TrailingBlanks(Right);
  return *FDetails.insert(Row, D);
}

void TDiffView::PaintHalf(QPainter& P, bool LeftSide) const {
  const qreal Left = HalfLeft(LeftSide), Right = HalfRight(LeftSide);
  P.save();
  P.setClipRect(QRectF(Left, 0, Right - Left, height()));
  P.setFont(FTextFont);
  const TTextLines& Lines = LeftSide ? FLeftLines : FRightLines;
  const int Last = std::min(FTopRow + VisibleRows(), int(FRows.size()) - 1);
  for (int Row = FTopRow; Row <= Last; ++Row) {
    const TCompareRow& R = FRows[Row];
    const QRectF Band(Left, RowTop(Row), Right - Left, FRowHeight);
    if (const QRgb Fill = RowFill(R.Kind, LeftSide))
      P.fillRect(Band, QColor::fromRgba(Fill));
    const int Line = LeftSide ? R.Left : R.Right;
    if (Line < 0)
      continue;
    P.setPen(SlotColor(tcTextDim));
    P.drawText(QRectF(Left + 4, Band.top(), Gutter() - 4, FRowHeight), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(Line + 1));
    if (R.Kind == rkEqual) {
      PaintLine(P, TextRoom(Row, LeftSide), Lines[Line], {}, 0, Lines[Line].size());
      continue;
    }
    const TRowDetail& D = Detail(Row);
    PaintLine(P, TextRoom(Row, LeftSide), Lines[Line], LeftSide ? D.Changes.Left : D.Changes.Right,
              LeftSide ? RemovedCharacters : AddedCharacters, LeftSide ? D.LeftBlanks : D.RightBlanks);
  }
  P.restore();
}

// The visible part of Line, its Changed runs on ChangedFill, and its blanks from Blanks on marked.
void TDiffView::PaintLine(QPainter& P, const QRectF& Room, QStringView Line, const QList<TTextRun>& Changed,
                          QRgb ChangedFill, qsizetype Blanks) const {
  QString Part = VisiblePart(Line, FTextFont, Room.width());
  if (Part.isEmpty())
    return;
  // Line separators would start a second line of the layout; the row shows one.
  for (QChar& C : Part)
    if (C == QChar::LineSeparator || C == QChar::ParagraphSeparator)
      C = u' ';
  const QList<int> Columns = PartColumns(Line, Part.size());
  const qsizetype Shown = Columns.size() - 1; // units of Line in Part
  QTextLayout Layout(Part, FTextFont);
  QTextOption Option(Qt::AlignLeft);
  Option.setWrapMode(QTextOption::NoWrap);
  Option.setTextDirection(Qt::LeftToRight);
  Layout.setTextOption(Option);
  Layout.beginLayout();
  const QTextLine Text = Layout.createLine();
  Layout.endLayout();
  const QPointF At(Room.left(), Room.top() + (Room.height() - Text.height()) / 2);
  // Where units of Part stand: one place per piece of one direction and font, so a run across a
  // change of direction is shown in each of its places.
  const auto Places = [&](qsizetype Unit, qsizetype End) {
    QList<QRectF> Rects;
    const int From = Columns[Unit], To = Columns[std::min(End, Shown)];
    for (const QGlyphRun& Piece : Text.glyphRuns(From, To - From))
      Rects.append(QRectF(At.x() + Piece.boundingRect().left(), At.y(), Piece.boundingRect().width(), Text.height()));
    return Rects;
  };
  P.save();
  P.setClipRect(Room, Qt::IntersectClip);
  for (const TTextRun& Run : Changed) {
    if (Run.Start >= Shown)
      break;
    for (const QRectF& Place : Places(Run.Start, Run.Start + Run.Length))
      P.fillRect(Place, QColor::fromRgba(ChangedFill));
  }
  P.setPen(SlotColor(tcFileText));
  Layout.draw(&P, At);
  if (Blanks < Shown) {
    P.setRenderHint(QPainter::Antialiasing);
    P.setPen(QPen(SlotColor(tcTextDim), 1));
    P.setBrush(SlotColor(tcTextDim));
    const qreal Middle = At.y() + Text.ascent() - QFontMetricsF(FTextFont).xHeight() / 2;
    for (qsizetype I = Blanks; I < Shown; ++I) {
      QRectF Place;
      for (const QRectF& Piece : Places(I, I + 1))
        Place |= Piece;
      PaintBlank(P, Line[I] == u'\t', Place.left(), Place.right(), Middle);
    }
  }
  P.restore();
}

void TDiffView::PaintCurrentChange(QPainter& P) const {
  if (FCurrentChange < 0)
    return;
  // Kept just outside the control where the block reaches past it, so that side stays open.
  const qreal Top = std::max(RowTop(FCurrentChange), -FrameWidth);
  const qreal Bottom = std::min(RowTop(FCurrentEnd), height() + FrameWidth);
  if (Bottom <= 0 || Top >= height())
    return;
  P.setPen(QPen(SlotColor(tcAccent), FrameWidth));
  P.setBrush(Qt::NoBrush);
  P.drawRect(QRectF(FrameWidth / 2, Top + FrameWidth / 2, width() - FrameWidth, Bottom - Top - FrameWidth));
}
