#pragma once
// A rounded, filled and framed box around one edit that draws only its text: the path box and the
// command box.

#include <QWidget>

class QLineEdit;

class TRoundBox : public QWidget {
public:
  explicit TRoundBox(QWidget* Parent = nullptr);
  // The edit inside: UI font, focused only by a click, no frame or background of its own.
  QLineEdit* Edit() const { return FEdit; }
  // Fill, frame and edit text from the palette.
  void ApplyTheme();

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  QLineEdit* FEdit;
};
