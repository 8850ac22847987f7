#pragma once
// The toolkit side of the theme: the application style, window frames, the two fonts, text measuring.

#include "uTheme.h"

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>

class QLabel;
class QWidget;

// The colour of a palette slot, as painters and widget palettes take it.
QColor SlotColor(TThemeColor Slot);
// A one-line text in the UI font that takes no mouse input: the texts of bars and status rows.
QLabel* NewUIText(QWidget* Parent);
// Text colour of a label or edit from a palette slot.
void SetTextColor(QWidget* Widget, TThemeColor Slot);

// Which style ApplyStyle installed last: none yet, the platform's default style, or the dark style.
enum TStyleState { stNone, stDefault, stDark };

// Dark: Fusion; light: the platform's default style, installed again only when the dark style was in
// place. Both with an application palette made from the theme Palette, so lists, menus and controls
// take the theme's colours, and with borders of edits, lists and check boxes that stand out from the
// window in either theme; a repeated call keeps the style and only brings the palette up to date.
// The style installed is a proxy over the one named here.
void ApplyStyle(bool Dark);
TStyleState CurrentStyleState();
// How often ApplyStyle has replaced the look of the application style; the platform's style taking
// the theme's borders at the first call does not count.
int StyleChangeCount();

void SetDarkTitleBar(QWidget* Form, bool Dark);

// The UI font for labels, edits, captions, headers, status lines and dialogs.
void SetUIFont(QFont& Font);
// The fixed-width font for the file rows, the viewer, the diff view and the quick viewer.
void SetFixedFont(QFont& Font);

// Width and height of Text on one line in Font.
QSizeF MeasureText(const QFont& Font, const QString& Text);
qreal TextWidth(const QFont& Font, const QString& Text);
// The line height of Font, measured on a sample with an ascender and a descender.
qreal TextHeight(const QFont& Font);
