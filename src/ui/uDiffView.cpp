#include "uDiffView.h"

#include "uKeyCodes.h"
#include "uPlatformGui.h"
#include "uPlatformNames.h"
#include "uThemeStyle.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

namespace {

constexpr int TopMargin = 4;
constexpr int WheelRows = 3;
// A selected change stands this many rows below the top.
constexpr int ChangeContext = 3;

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

} // namespace

QString VisiblePart(QStringView Line, const QFont& Font, qreal Room) {
  const QFontMetricsF Metrics(Font);
  const qreal Wanted = Room + SpareColumns * Metrics.maxWidth();
  for (qsizetype Length = qsizetype(Wanted / Metrics.averageCharWidth()) + 1;;) {
    const qsizetype Cut = CutPlace(Line, Length);
    QString Part = Line.left(Cut).toString();
    Part.replace(u'\t', QStringLiteral("    "));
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
  FChangeCount = ::ChangeCount(FRows);
  FTopRow = 0;
  FCurrentChange = -1;
  GoToChange(1);
  update();
}

void TDiffView::GoToChange(int Dir) {
  const int Row = FindChange(FRows, FCurrentChange, Dir);
  if (Row < 0)
    return;
  FCurrentChange = Row;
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

void TDiffView::wheelEvent(QWheelEvent* Event) {
  const int Delta = Event->angleDelta().y();
  if (Delta != 0)
    ScrollTo(FTopRow + (Delta > 0 ? -WheelRows : WheelRows));
  Event->accept();
}

void TDiffView::keyPressEvent(QKeyEvent* Event) {
  quint16 Key = 0;
  QChar KeyChar;
  TShiftState Shift;
  KeyEventToKey(*Event, Key, KeyChar, Shift);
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
  const qreal Mid = width() / 2;
  PaintHalf(P, 0, Mid - 1, true);
  PaintHalf(P, Mid + 1, width(), false);
  P.fillRect(QRectF(Mid, 0, 1, height()), SlotColor(tcScrollThumb));
}

void TDiffView::PaintHalf(QPainter& P, qreal Left, qreal Right, bool LeftSide) const {
  P.save();
  P.setClipRect(QRectF(Left, 0, Right - Left, height()));
  P.setFont(FTextFont);
  const TTextLines& Lines = LeftSide ? FLeftLines : FRightLines;
  const qreal Gutter = FCharWidth * (Digits(std::max(FLeftLines.Count(), FRightLines.Count())) + 1);
  const int Last = std::min(FTopRow + VisibleRows(), int(FRows.size()) - 1);
  for (int Row = FTopRow; Row <= Last; ++Row) {
    const TCompareRow& R = FRows[Row];
    const QRectF Band(Left, TopMargin + (Row - FTopRow) * FRowHeight, Right - Left, FRowHeight);
    if (const QRgb Fill = RowFill(R.Kind, LeftSide))
      P.fillRect(Band, QColor::fromRgba(Fill));
    const int Line = LeftSide ? R.Left : R.Right;
    if (Line < 0)
      continue;
    P.setPen(SlotColor(tcTextDim));
    P.drawText(QRectF(Left + 4, Band.top(), Gutter - 4, FRowHeight), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(Line + 1));
    P.setPen(SlotColor(tcFileText));
    const QRectF TextRoom(Left + Gutter + 10, Band.top(), Right - 4 - (Left + Gutter + 10), FRowHeight);
    P.drawText(TextRoom, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextForceLeftToRight,
               VisiblePart(Lines[Line], FTextFont, TextRoom.width()));
  }
  P.restore();
}
