// Stand-in for the folder helpers of uPlatform until that unit lands; removed then.

#include "uPlatform.h"

#include <QDir>

QString HomeDir() {
  const QString Home = qEnvironmentVariable("HOME");
  return Home.isEmpty() ? QDir::homePath() : Home;
}

QString EnvFolder(const QString& Sub) {
  QString Base = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (Base.isEmpty())
    Base = HomeDir() + QStringLiteral("/.config");
  return Base + u'/' + Sub;
}

QString SettingsDir() { return EnvFolder(QStringLiteral("parlane")); }

QString LegacySettingsDir() { return EnvFolder(QStringLiteral("parlane-legacy")); }
