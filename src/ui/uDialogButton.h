#pragma once
// The push button of the program's windows.

#include <QPushButton>

// With the keyboard focus it wears a ring in the theme's accent colour: the style's own focus mark
// is hard to see, on dark buttons all but invisible.
class TDialogButton : public QPushButton {
public:
  static constexpr qreal FocusRingWidth = 2;

  using QPushButton::QPushButton;

protected:
  void paintEvent(QPaintEvent* Event) override;
};
