#pragma once
// The file compare window: both paths above, the diff view, the count of changes and the keys below.

#include "uLatestRun.h"

#include <QDialog>
#include <QString>
#include <atomic>

class QFont;
class QLabel;
class TDiffView;
struct TFileComparison;

// Text shortened from its start until it fits into Room: leading characters give way to an ellipsis.
QString ShortenFromLeft(const QString& Text, const QFont& Font, qreal Room);

class TCompareForm : public QDialog {
public:
  // A comparison still searching after this long is given up, and the status bar says so.
  static constexpr int SearchSeconds = 10;

  TCompareForm(const QString& ALeftFile, const QString& ARightFile, QWidget* Owner);
  ~TCompareForm() override;

  TDiffView* DiffView() const { return FDiffView; }
  QLabel* StatusLabel() const { return FStatusLabel; }
  QLabel* LeftLabel() const { return FLeftLabel; }
  QLabel* RightLabel() const { return FRightLabel; }

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

private:
  void StartComparing();
  void Compared(const TFileComparison& Result);
  void ShowCounts();

  TDiffView* FDiffView;
  QLabel* FStatusLabel;
  QLabel* FLeftLabel;
  QLabel* FRightLabel;
  QString FLeftFile;
  QString FRightFile;
  // The search's stop: the time for it is up, or the window closes.
  std::atomic<bool> FStop = false;
  TLatestRun FRun; // last: it goes first, before anything its delivery touches
};

// Opens the compare window on the two files, modal, and closes it again.
void ShowFileCompare(const QString& LeftFile, const QString& RightFile);
