#include "uMain.h"

#include "uLang.h"
#include "uTheme.h"
#include "uThemeStyle.h"

#include <QPainter>

namespace {

constexpr int HeaderHeight = 42;
constexpr int StatusHeight = 30;

QColor Slot(TThemeColor C) { return QColor::fromRgba(Palette[C]); }

} // namespace

TMainForm::TMainForm(QWidget* Parent) : QWidget(Parent) {
  SetLanguage(QString());
  DarkMode = IsDarkMode(tmSystem);
  ApplyPalette(DarkMode, DefaultPalette(DarkMode));
  resize(1150, 720);
  setMinimumSize(700, 400);
  ApplyLanguage();
  ApplyTheme();
}

void TMainForm::ApplyTheme() {
  ApplyStyle(DarkMode);
  SetDarkTitleBar(this, DarkMode);
  QFont Font = font();
  SetUIFont(Font);
  setFont(Font);
  update();
}

void TMainForm::ApplyLanguage() { setWindowTitle(Translate(QStringLiteral("App.Name"))); }

void TMainForm::paintEvent(QPaintEvent*) {
  QPainter P(this);
  P.fillRect(rect(), Slot(tcAppBg));
  P.fillRect(0, 0, width(), HeaderHeight, Slot(tcHeaderBg));
  P.fillRect(0, height() - StatusHeight, width(), StatusHeight, Slot(tcHeaderBg));
}
