#pragma once
// Shared test helpers.

#include <QString>
#include <QTemporaryDir>

// Points HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR at a fresh private folder for the test's life,
// so no test reads or writes the real user's settings.
class TTestHome {
public:
  TTestHome();
  ~TTestHome();
  QString Path() const { return FDir.path(); }
  QString ConfigDir() const { return FDir.path() + QStringLiteral("/.config"); }

private:
  QTemporaryDir FDir;
  QByteArray FOldHome, FOldConfig, FOldRuntime;
};

// Writes Data to Path (creating folders); fails the test on error.
void WriteTestFile(const QString& Path, const QByteArray& Data);
QByteArray ReadTestFile(const QString& Path);
