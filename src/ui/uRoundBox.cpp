/*
 * Paints a rounded box behind a line edit that has no frame or fill of its own. ApplyTheme must
 * run again after a palette change, because the edit keeps its text colour in its own palette,
 * while paintEvent looks its colours up each time.
 */
#include "uRoundBox.h"

#include "uThemeStyle.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace {

constexpr qreal Radius = 4;

} // namespace

TRoundBox::TRoundBox(QWidget* Parent) : QWidget(Parent), FEdit(new QLineEdit(this)) {
  auto* Box = new QHBoxLayout(this);
  Box->setContentsMargins(6, 0, 6, 0);
  Box->addWidget(FEdit);
  FEdit->setFocusPolicy(Qt::ClickFocus);
  FEdit->setFrame(false);
  FEdit->setAttribute(Qt::WA_TranslucentBackground);
  QFont F = FEdit->font();
  SetUIFont(F);
  FEdit->setFont(F);
  ApplyTheme();
}

void TRoundBox::ApplyTheme() {
  QPalette Pal = FEdit->palette();
  Pal.setColor(QPalette::Base, Qt::transparent);
  Pal.setColor(QPalette::Text, SlotColor(tcTextMain));
  FEdit->setPalette(Pal);
  update();
}

void TRoundBox::paintEvent(QPaintEvent*) {
  QPainter P(this);
  P.setRenderHint(QPainter::Antialiasing);
  P.setPen(QPen(SlotColor(tcEditBorder), 1));
  P.setBrush(SlotColor(tcEditBg));
  // The half pixel centres the one-pixel pen on whole pixels inside the widget: at width 100 the
  // outline runs from 0.5 to 99.5.
  P.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius, Radius);
}
