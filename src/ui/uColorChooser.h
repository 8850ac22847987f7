#pragma once
// Qt's colour chooser in the program's language.

#include <QString>
#include <QtGui/qrgb.h>

class QWidget;

// The desktop's colour chooser where it has one, else Qt's with its texts from the text table;
// captioned ACaption, starting at Color, without an alpha channel. On OK Color is the colour chosen,
// opaque, and the result true.
bool ChooseColor(QWidget* Owner, const QString& ACaption, QRgb& Color);
