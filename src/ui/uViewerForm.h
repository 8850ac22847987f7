#pragma once
// The modal viewer window: one file in a TFileView with a status footer and the viewer's keys.

#include "uTypes.h"

#include <QDialog>
#include <QString>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;
class TFileView;

class TViewerForm : public QDialog {
public:
  TViewerForm(const QString& FileName, QWidget* Owner);

  TFileView* View() const { return FView; }
  // The file's status at the left of the footer (its whole text as the tool tip), the key hint at the
  // right; while a search runs, its progress and its cancel button stand in place of the hint.
  QLabel* StatusLabel() const { return FStatus; }
  QLabel* HintLabel() const { return FHints; }
  QWidget* FindBox() const { return FFindBox; }
  QPushButton* CancelFindButton() const { return FCancelFind; }
  // The viewer's own keys (program key numbers), letters in either case; true when the key was taken.
  bool ViewerKeyDown(quint16 Key, TShiftState Shift);

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

private:
  QWidget* NewFooter();
  void NewFindBox(QWidget* Parent);
  void UpdateStatus();
  // Shares the footer's width out: the hint (or the search) whole, the status in the rest, and both
  // cut only when the window is too narrow for even a short status.
  void FitFooter();
  QString FittedStatus(int Width) const;
  void ShowFindProgress();
  void FindEnded();
  void SayNotFound();
  // Asks for the text to find (prefilled with the last one) and searches.
  void AskAndFind();
  void Find();

  TFileView* FView;
  QLabel* FStatus = nullptr;
  QLabel* FHints = nullptr;
  QWidget* FFindBox = nullptr;
  QLabel* FFinding = nullptr;
  QProgressBar* FFindBar = nullptr;
  QPushButton* FCancelFind = nullptr;
  QTimer FFindTimer;
  QString FStatusText;
  QString FSearchText;
};

// Shows FileName in a modal viewer window; with StartInDiff it turns to the git diff once git has
// given it.
void ShowViewer(const QString& FileName, bool StartInDiff);
