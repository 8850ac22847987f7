#pragma once
// The main window.

#include <QWidget>

class TMainForm : public QWidget {
  Q_OBJECT
public:
  explicit TMainForm(QWidget* Parent = nullptr);

  void ApplyTheme();
  void ApplyLanguage();

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  bool DarkMode = true;
};
