#include "uAskPass.h"
#include "uMain.h"
#include "uPlatformCopy.h"

#include <QApplication>

int main(int argc, char** argv) {
  // First of all: a password-helper start answers and ends here, before any window or setting.
  AskPassInitialization(argc, argv);
  IgnoreFileSizeSignal();

  QApplication App(argc, argv);
  // No display name: Qt would add it to every window title, and the main window's caption already
  // begins with the product name.
  QApplication::setApplicationName(QStringLiteral("Parlane"));
  TMainForm Form;
  Form.show();
  return App.exec();
}
