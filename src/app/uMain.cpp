#include "uMain.h"

TMainForm::TMainForm(QWidget* Parent) : QWidget(Parent) {
  setWindowTitle(QStringLiteral("Parlane"));
  resize(1150, 720);
  setMinimumSize(700, 400);
}
