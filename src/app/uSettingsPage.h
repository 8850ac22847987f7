#pragma once
// A page of the settings window: an optional strip of controls at the top, a main control with a
// column of buttons at its right, and an optional control at the bottom.

#include <QString>
#include <QWidget>
#include <functional>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

class TSettingsPage : public QWidget {
public:
  static constexpr int PageMargin = 8;
  static constexpr int ControlX = 200; // where the control of a labelled row stands
  static constexpr int ComboWidth = 220;

  // SideWidth: the width of the button column.
  TSettingsPage(QWidget* Parent, int SideWidth);

  // The strip at the top, Height high; its controls stand at fixed places.
  QWidget* AddTopStrip(int Height);
  // The control that takes the room left, with Margins around it.
  void SetMain(QWidget* Control, const QMargins& Margins);
  // A control below the main one and the buttons.
  void AddBottom(QWidget* Control, const QMargins& Margins);
  // A button below those already in the side column.
  QPushButton* AddSideButton(const QString& Caption, const std::function<void()>& OnClick);

  // The label of a row of the top strip at (X, Y), as wide as the room before ControlX.
  static QLabel* AddRowLabel(QWidget* Strip, const QString& Text, int X, int Y);
  static QComboBox* AddCombo(QWidget* Strip, int X, int Y);
  static QCheckBox* AddCheckBox(QWidget* Strip, const QString& Caption, int X, int Y, int Width);
  // A text that wraps at the width it gets, from its top.
  static QLabel* NewWrappingLabel(QWidget* Parent, const QString& Text);

private:
  QVBoxLayout* FBox;
  QBoxLayout* FMiddle;
  QVBoxLayout* FSide;
};
