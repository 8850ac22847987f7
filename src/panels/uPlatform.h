#pragma once
// Operating-system services (core part, no GUI). Everything here is free of shared state.

#include <QString>

QString HomeDir();
// A folder below the per-user configuration folder ($XDG_CONFIG_HOME, default ~/.config).
QString EnvFolder(const QString& Sub);
QString SettingsDir();
QString LegacySettingsDir();
