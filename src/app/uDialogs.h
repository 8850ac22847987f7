#pragma once
// The program's modal questions and messages (user-interface thread only).

#include <QString>

class QWidget;

void ShowError(const QString& Text);
void ShowMessage(const QString& Text);
// A single line of input; false when cancelled or confirmed blank.
bool InputQuery(const QString& Title, const QString& Prompt, QString& Value);
