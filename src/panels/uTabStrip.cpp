/*
 * Paints a row of equally wide tabs and turns mouse presses into callbacks for choosing or closing
 * one. The geometry is computed from the widget size and the number of captions at each call, and
 * painting and hit testing share it, so a tab reacts where it is drawn. A press changes no tab
 * here: the receiver of the callback acts and supplies the new state through SetTabs.
 */
#include "uTabStrip.h"

#include "uTheme.h"
#include "uThemeStyle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr qreal MaxTabWidth = 170;
constexpr qreal TabGap = 2;
constexpr qreal LeftMargin = 4;
constexpr qreal TabTop = 3;
constexpr qreal CloseSize = 16;
constexpr qreal CloseRightGap = 6;


// A rectangle with only its two top corners rounded.
QPainterPath TopRoundedRect(const QRectF& R, qreal Radius) {
  QPainterPath Path;
  Path.moveTo(R.bottomLeft());
  Path.lineTo(R.left(), R.top() + Radius);
  // Angles count counter-clockwise from three o'clock, so this arc starts at the left edge and
  // sweeps clockwise to the top.
  Path.arcTo(QRectF(R.left(), R.top(), 2 * Radius, 2 * Radius), 180, -90);
  Path.lineTo(R.right() - Radius, R.top());
  Path.arcTo(QRectF(R.right() - 2 * Radius, R.top(), 2 * Radius, 2 * Radius), 90, -90);
  Path.lineTo(R.bottomRight());
  Path.closeSubpath();
  return Path;
}

} // namespace

TTabStrip::TTabStrip(QWidget* Parent) : QWidget(Parent) {
  SetUIFont(FFont);
  setFont(FFont);
  // Without tracking, moves arrive only while a button is held, and the close box would not light
  // up on hover.
  setMouseTracking(true);
}

void TTabStrip::SetTabs(const QStringList& ACaptions, const QList<bool>& ARemote, int AIndex) {
  FCaptions = ACaptions;
  FRemote = ARemote;
  FActiveIndex = AIndex;
  // The hot index belonged to the old tabs; the next mouse move finds it anew.
  FHotClose = -1;
  update();
}

qreal TTabStrip::TabWidth() const {
  if (FCaptions.isEmpty())
    return MaxTabWidth;
  // At width 400, four tabs get 392 / 4 - 2 = 96 each, while a single tab is held at 170.
  return std::min(MaxTabWidth, (width() - 8) / qreal(FCaptions.size()) - TabGap);
}

QRectF TTabStrip::TabRect(int Index) const {
  const qreal W = TabWidth();
  return QRectF(Index * (W + TabGap) + LeftMargin, TabTop, W, height() - TabTop);
}

int TTabStrip::TabAt(qreal X) const {
  // The gap after a tab counts as part of it. Rounding down rather than towards zero makes a point
  // in the left margin -1, not tab 0.
  const int Index = int(std::floor((X - LeftMargin) / (TabWidth() + TabGap)));
  return Index < 0 || Index >= FCaptions.size() ? -1 : Index;
}

bool TTabStrip::HasCloseButton(int Index) const {
  if (Index < 0 || Index >= FCaptions.size())
    return false;
  // The value call gives false when FRemote is shorter than the captions.
  return FCaptions.size() > 1 || FRemote.value(Index);
}

QRectF TTabStrip::CloseBoxRect(int Index) const {
  const QRectF Tab = TabRect(Index);
  return QRectF(Tab.right() - CloseRightGap - CloseSize, Tab.top() + (Tab.height() - CloseSize) / 2, CloseSize,
                CloseSize);
}

int TTabStrip::CloseHitTest(const QPointF& P) const {
  const int Index = TabAt(P.x());
  // The button test comes first and also rejects the -1 that TabAt gives for a point beside the
  // tabs.
  return HasCloseButton(Index) && CloseBoxRect(Index).contains(P) ? Index : -1;
}

QSize TTabStrip::sizeHint() const { return QSize(400, StripHeight); }

void TTabStrip::mousePressEvent(QMouseEvent* Event) {
  QWidget::mousePressEvent(Event);
  const QPointF P = Event->position();
  const int Close = CloseHitTest(P);
  // Only the left button closes; another button on the close box counts as a press on the tab
  // itself.
  if (Event->button() != Qt::LeftButton || Close < 0) {
    const int Tab = TabAt(P.x());
    if (Tab >= 0 && OnTabClick)
      OnTabClick(this, Tab, Event->button());
  } else if (OnTabClose) {
    OnTabClose(this, Close);
  }
}

void TTabStrip::mouseMoveEvent(QMouseEvent* Event) {
  QWidget::mouseMoveEvent(Event);
  SetHotClose(CloseHitTest(Event->position()));
}

void TTabStrip::leaveEvent(QEvent* Event) {
  QWidget::leaveEvent(Event);
  SetHotClose(-1);
}

void TTabStrip::SetHotClose(int Index) {
  // Mouse moves come in quick succession, so a repaint is requested only when the hot box changes.
  if (Index == FHotClose)
    return;
  FHotClose = Index;
  update();
}

void TTabStrip::paintEvent(QPaintEvent*) {
  QPainter P(this);
  P.setRenderHint(QPainter::Antialiasing);
  P.setClipRect(rect());
  P.setFont(FFont);
  for (int I = 0; I < FCaptions.size(); ++I) {
    const QRectF R = TabRect(I);
    const bool Active = I == FActiveIndex;
    P.fillPath(TopRoundedRect(R, 5), SlotColor(Active ? tcGridBg : tcGridHeader));

    qreal TextLeft = R.left() + 10;
    qreal TextRight = R.right() - 8;
    if (FRemote.value(I)) {
      P.setPen(Qt::NoPen);
      P.setBrush(SlotColor(tcAccent));
      P.drawEllipse(QRectF(TextLeft, R.top() + (R.height() - 7) / 2, 7, 7));
      // The 7-wide dot and a gap of 6 push the caption to the right.
      TextLeft += 13;
    }
    if (HasCloseButton(I)) {
      const QRectF Box = CloseBoxRect(I);
      TextRight = Box.left() - 2;
      const bool Hot = I == FHotClose;
      if (Hot) {
        P.setPen(Qt::NoPen);
        P.setBrush(SlotColor(tcScrollThumb));
        P.drawRoundedRect(Box, 3, 3);
      }
      P.setPen(QPen(SlotColor(Active || Hot ? tcTextMain : tcTextDim), 1.2));
      const QRectF Cross = Box.adjusted(4.5, 4.5, -4.5, -4.5);
      P.drawLine(Cross.topLeft(), Cross.bottomRight());
      P.drawLine(Cross.topRight(), Cross.bottomLeft());
    }
    // A narrow tab can leave no room: at width 30 with a close box, the text would run from 10 to
    // 6, so its width is held at 0.
    const QRectF Text(TextLeft, R.top(), std::max<qreal>(0, TextRight - TextLeft), R.height());
    P.setPen(SlotColor(Active ? tcTextMain : tcTextDim));
    P.drawText(Text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               P.fontMetrics().elidedText(FCaptions[I], Qt::ElideRight, int(Text.width())));
  }
}
