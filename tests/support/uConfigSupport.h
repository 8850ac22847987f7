#pragma once
// Helpers for the tests of the settings file.

#include "uAppConfig.h"

#include <QString>
#include <QStringList>

// The names of the fields in which A and B differ.
QStringList ConfigDifferences(const TAppConfig& A, const TAppConfig& B);
// Puts Text into every string of C that the file keeps as it is: the general strings and sort modes
// replaced, the launchers' names extended and their commands and hotkeys replaced, the first editor's
// command replaced, and Text added as the second entry of the tab and recent lists.
void PutTextEverywhere(TAppConfig& C, const QString& Text);
