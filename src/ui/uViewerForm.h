#pragma once
// The modal viewer window: one file in a TFileView with a status footer and the viewer's keys.

#include "uTypes.h"

#include <QDialog>
#include <QString>

class QLabel;
class TFileView;

class TViewerForm : public QDialog {
public:
  TViewerForm(const QString& FileName, QWidget* Owner);

  TFileView* View() const { return FView; }
  QLabel* StatusLabel() const { return FStatus; }
  // The viewer's own keys (program key numbers), letters in either case; true when the key was taken.
  bool ViewerKeyDown(quint16 Key, TShiftState Shift);

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

private:
  void UpdateStatus();
  // Asks for the text to find (prefilled with the last one) and searches.
  void AskAndFind();
  void Find();

  TFileView* FView;
  QLabel* FStatus;
  QString FSearchText;
};

// Shows FileName in a modal viewer window; with StartInDiff it turns to the git diff once git has
// given it.
void ShowViewer(const QString& FileName, bool StartInDiff);
