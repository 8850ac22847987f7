/*
 * Paints a rounded box in two stored colors and strips an edit of its own background so that the
 * box shows behind it.
 */
#include "uRoundBox.h"

#include <QLineEdit>
#include <QPainter>

namespace {

constexpr qreal Radius = 4;

} // namespace

TRoundBox::TRoundBox(QWidget* Parent) : QWidget(Parent) {}

void TRoundBox::SetColors(QRgb Fill, QRgb Stroke) {
  FFill = Fill;
  FStroke = Stroke;
  update();
}

void TRoundBox::paintEvent(QPaintEvent*) {
  QPainter P(this);
  P.setRenderHint(QPainter::Antialiasing);
  P.setPen(QPen(QColor::fromRgba(FStroke), 1));
  P.setBrush(QColor::fromRgba(FFill));
  // The pen is centred on the outline, so the half-pixel inset keeps its full width inside: a
  // 100-pixel box is outlined from 0.5 to 99.5.
  P.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius, Radius);
}

void MakeEditTransparent(QLineEdit* Edit, QRgb Text) {
  Edit->setFrame(false);
  Edit->setAttribute(Qt::WA_TranslucentBackground);
  QPalette Pal = Edit->palette();
  Pal.setColor(QPalette::Base, Qt::transparent);
  Pal.setColor(QPalette::Text, QColor::fromRgba(Text));
  Edit->setPalette(Pal);
}
