#pragma once
// Measuring painted windows in GUI tests: how well a control's border stands out from the window.

#include <QCheckBox>
#include <QImage>
#include <QStyleOptionButton>
#include <QWidget>
#include <cmath>

// How far apart two colours are in lightness, as the web's accessibility guidelines measure it: 1 for
// equal ones up to 21 for black on white; 3 is their least for the borders of controls.
inline double ContrastRatio(QRgb A, QRgb B) {
  const auto Luminance = [](QRgb C) {
    const auto Linear = [](int Channel) {
      const double V = Channel / 255.0;
      return V <= 0.04045 ? V / 12.92 : std::pow((V + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * Linear(qRed(C)) + 0.7152 * Linear(qGreen(C)) + 0.0722 * Linear(qBlue(C));
  };
  const double La = Luminance(A), Lb = Luminance(B);
  return (std::max(La, Lb) + 0.05) / (std::min(La, Lb) + 0.05);
}

// The contrast of the middle of the left border of Box (in the coordinates of W) against the window
// just left of it, in Shot, a grab of Window.
inline double BorderContrast(const QImage& Shot, const QWidget* Window, const QWidget* W, const QRect& Box) {
  const QPoint Middle = W->mapTo(Window, QPoint(Box.left(), Box.center().y()));
  return ContrastRatio(Shot.pixel(Middle), Shot.pixel(Middle - QPoint(3, 0)));
}

// Where Box draws its check box.
inline QRect IndicatorOf(const QCheckBox* Box) {
  QStyleOptionButton Option;
  Option.initFrom(Box);
  return Box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &Option, Box);
}
