#pragma once
// Looking at painted windows in GUI tests: both themes in both languages, and how well a control's
// border stands out from the window.

#include "uLang.h"
#include "uTheme.h"
#include "uThemeStyle.h"

#include <QCheckBox>
#include <QImage>
#include <QStyleOptionButton>
#include <QTest>
#include <QWidget>
#include <cmath>

// The rows of a test of looks: columns Dark and Language, each theme in each language.
inline void AddLookRows() {
  QTest::addColumn<bool>("Dark");
  QTest::addColumn<QString>("Language");
  for (const char* Language : {"en", "nl"})
    for (const bool Dark : {true, false})
      QTest::addRow("%s %s", Dark ? "dark" : "light", Language) << Dark << QString::fromLatin1(Language);
}

// Windows made from now on show the theme and the language.
inline void ApplyLook(bool Dark, const QString& Language) {
  SetLanguage(Language);
  ApplyPalette(Dark, DefaultPalette(Dark));
  ApplyStyle(Dark);
}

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
