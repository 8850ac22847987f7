#pragma once
// A miniature of the main window painted in a palette: the header with a path box, a panel with its
// list header, two folders, a file and the two cursor rows, and a scroll thumb.

#include "uTheme.h"

#include <QWidget>

class TThemePreview : public QWidget {
public:
  explicit TThemePreview(QWidget* Parent);

  const TThemeColors& Colors() const { return FColors; }
  // Paints in Colors from now on.
  void SetColors(const TThemeColors& Colors);

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  TThemeColors FColors;
};
