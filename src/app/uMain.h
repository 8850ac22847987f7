#pragma once
// The main window.

#include <QWidget>

class TMainForm : public QWidget {
  Q_OBJECT
public:
  explicit TMainForm(QWidget* Parent = nullptr);
};
