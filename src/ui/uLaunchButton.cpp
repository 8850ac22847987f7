/*
 * Paints a themed push button whose dot, caption and secondary text are centred as one group.
 * Setters store their value and go through Changed, which asks for both a new layout and a
 * repaint. Layout computes the rectangles that paintEvent draws into, while PreferredWidth
 * measures the same parts with the same font.
 */
#include "uLaunchButton.h"

#include "uTheme.h"
#include "uThemeStyle.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr qreal DotSize = 7;
constexpr qreal DotSpace = 13; // the dot and its gap to the caption
constexpr qreal SubGap = 6;


void DrawLabel(QPainter& P, const QRectF& R, const QString& Text) {
  P.drawText(R, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             P.fontMetrics().elidedText(Text, Qt::ElideRight, int(std::max<qreal>(0, R.width()))));
}

} // namespace

TLaunchButton::TLaunchButton(QWidget* Parent) : QAbstractButton(Parent) {
  SetUIFont(FFont);
  setFont(FFont);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  resize(100, 28);
  // OnClick is looked up at each click, so it may be set or replaced after construction.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (OnClick)
      OnClick(this);
  });
}

void TLaunchButton::SetCaption(const QString& Value) {
  FCaption = Value;
  Changed();
}

void TLaunchButton::SetSubCaption(const QString& Value) {
  FSubCaption = Value;
  Changed();
}

void TLaunchButton::SetAccentColor(QRgb Value) {
  FAccentColor = Value;
  Changed();
}

void TLaunchButton::SetCompact(bool Value) {
  FCompact = Value;
  Changed();
}

qreal TLaunchButton::PreferredWidth() const {
  // The 20 here and the 2 below exceed the 12 that Layout keeps free, which leaves room for its
  // rounding up of each text.
  qreal Total = TextWidth(FFont, FCaption) + 20;
  if (DotVisible())
    Total += DotSize + 6;
  if (SubCaptionVisible())
    Total += SubGap + TextWidth(FFont, FSubCaption);
  return std::ceil(Total) + 2;
}

QSize TLaunchButton::sizeHint() const { return QSize(int(PreferredWidth()), 28); }

void TLaunchButton::Changed() {
  updateGeometry();
  update();
}

TLaunchButton::TLayout TLaunchButton::Layout() const {
  const qreal A = std::ceil(TextWidth(FFont, FCaption)) + 1;
  const qreal B = SubCaptionVisible() ? std::ceil(TextWidth(FFont, FSubCaption)) + 1 : 0;
  const qreal C = DotVisible() ? DotSpace : 0;
  const qreal S = B > 0 ? B + SubGap : 0;
  // Only the caption gives way when space is short, down to 10 pixels; the dot and secondary text
  // keep their widths.
  const qreal G = std::max<qreal>(std::min(A, width() - 12 - C - S), 10);
  // At width 100 with a dot and texts 40 and 20 wide, C is 13, G 41 and S 27, so X is 9.5 rounded
  // to 10 and the caption starts at 23.
  const qreal X = qRound((width() - (C + G + S)) / 2);
  const qreal Y = qRound((height() - DotSize) / 2);
  return {QRectF(X, Y, DotSize, DotSize), QRectF(X + C, 0, G, height()), QRectF(X + C + G + SubGap, 0, B, height())};
}

void TLaunchButton::enterEvent(QEnterEvent* Event) {
  QAbstractButton::enterEvent(Event);
  // The fill depends on underMouse, so entering and leaving each need a repaint.
  update();
}

void TLaunchButton::leaveEvent(QEvent* Event) {
  QAbstractButton::leaveEvent(Event);
  update();
}

void TLaunchButton::paintEvent(QPaintEvent*) {
  QPainter P(this);
  P.setRenderHint(QPainter::Antialiasing);
  const TThemeColor Fill = isDown() ? tcSelInactive : underMouse() ? tcScrollThumb : tcGridHeader;
  P.setPen(QPen(SlotColor(tcEditBorder), 1));
  P.setBrush(SlotColor(Fill));
  // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
  // widget.
  P.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  const TLayout Parts = Layout();
  if (DotVisible()) {
    P.setPen(Qt::NoPen);
    P.setBrush(QColor::fromRgba(FAccentColor));
    P.drawEllipse(Parts.Dot);
  }
  // Must precede DrawLabel, which elides by the metrics of the painter's current font.
  P.setFont(FFont);
  P.setPen(SlotColor(tcTextMain));
  DrawLabel(P, Parts.Caption, FCaption);
  if (SubCaptionVisible()) {
    // Opacity applies to everything drawn afterwards, so the dimmed text comes last.
    P.setOpacity(0.6);
    DrawLabel(P, Parts.SubCaption, FSubCaption);
  }
}
