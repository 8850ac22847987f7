#pragma once
// The drive popup of a file panel: a custom-drawn list of drives over the file list, driven by
// keys, type-ahead and the mouse.

#include "uDrives.h"
#include "uTypes.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QWidget>
#include <functional>

class TDriveMenu;

using TDriveMenuEvent = std::function<void(TDriveMenu* Sender)>;

class TDriveMenu : public QWidget {
public:
  static constexpr int TitleTop = 6;
  static constexpr int ItemsTop = 32;
  static constexpr int ItemHeight = 26;

  // Hidden until Popup.
  explicit TDriveMenu(QWidget* Parent = nullptr);

  // Shows the menu centred over Area (parent coordinates), 8 pixels below its top and never wider
  // or taller than Area less 16, with the drive whose Path is Current selected, and focuses it.
  void Popup(const QList<TDriveInfo>& ADrives, const QString& Current, const QRectF& Area);
  // The drive at the selected index, or an empty record.
  TDriveInfo Chosen() const;

  const QList<TDriveInfo>& Drives() const { return FDrives; }
  int SelectedIndex() const { return FSelected; }
  qreal CaptionColumnWidth() const { return FCaptionWidth; }
  // The item under y, -1 outside the items.
  int ItemAt(qreal Y) const;

  // Key in the program's key-code space. Consumed keys come back as 0, a consumed character as 0.
  void KeyDown(quint16& Key, QChar& KeyChar, TShiftState Shift);

  // A ready drive was chosen (Enter, click, type-ahead); the menu is hidden.
  TDriveMenuEvent OnChoose;
  // A drive that is not ready was chosen: the menu is hidden and the panel tells the user.
  TDriveMenuEvent OnNotReady;
  // Escape; losing the focus hides the menu without an event.
  TDriveMenuEvent OnCancel;

protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;

private:
  void Choose(int Index);
  void Select(int Index);
  // The next drive after the selected one, cyclically, whose caption starts with C; -1 when none.
  int FindByLetter(QChar C) const;

  QFont FFont;
  QFont FBoldFont;
  QList<TDriveInfo> FDrives;
  int FSelected = 0;
  qreal FCaptionWidth = 0;
};
