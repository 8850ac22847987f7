/*
 * Lets the style paint the button, then draws a focus ring over it.
 */
#include "uDialogButton.h"

#include "uTheme.h"
#include "uThemeStyle.h"

#include <QPainter>

void TDialogButton::paintEvent(QPaintEvent* Event) {
  QPushButton::paintEvent(Event);
  if (!hasFocus())
    return;
  QPainter P(this);
  P.setRenderHint(QPainter::Antialiasing);
  P.setPen(QPen(SlotColor(tcAccent), FocusRingWidth));
  P.setBrush(Qt::NoBrush);
  // A pen is centred on its path; 1 pixel inwards keeps all 2 inside.
  const qreal Half = FocusRingWidth / 2;
  P.drawRoundedRect(QRectF(rect()).adjusted(Half, Half, -Half, -Half), 3, 3);
}
