#pragma once
// A rounded, filled and framed box that shows an edit through: the path box and the command box.

#include <QRgb>
#include <QWidget>

class TRoundBox : public QWidget {
public:
  explicit TRoundBox(QWidget* Parent = nullptr);
  void SetColors(QRgb Fill, QRgb Stroke);

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  QRgb FFill = 0;
  QRgb FStroke = 0;
};

class QLineEdit;
// Makes an edit draw only its text, so the box behind it shows: transparent base, no frame.
void MakeEditTransparent(QLineEdit* Edit, QRgb Text);
