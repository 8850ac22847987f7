#include "uAskPass.h"
#include "uMain.h"
#include "uPlatformFiles.h"

#include <QApplication>

int main(int argc, char** argv) {
  // First of all: a password-helper start answers and ends here, before any window or setting.
  AskPassInitialization(argc, argv);
  IgnoreFileSizeSignal();

  QApplication App(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Parlane"));
  QApplication::setApplicationDisplayName(QStringLiteral("Parlane"));
  TMainForm Form;
  Form.show();
  return App.exec();
}
