#pragma once
// The multi-rename window: mask, search and replace, letter case and counter above, the live preview
// of every old and new name with its problems in the middle, the counts and the buttons below.

#include "uDialogForm.h"
#include "uRename.h"

#include <QList>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TRenameForm : public TDialogForm {
public:
  static constexpr int FormWidth = 900;
  static constexpr int FormHeight = 580;

  explicit TRenameForm(const QStringList& AFiles, QWidget* Owner = DialogOwner());

  // The plan for the options shown now.
  const QList<TRenameItem>& Items() const { return FItems; }
  // The options as the controls give them; numbers that are none count as 1, digits stay within
  // 1 ... MaxCounterDigits.
  TRenameOptions Options() const;

  QLineEdit* MaskEdit() const { return FMaskEdit; }
  QLineEdit* SearchEdit() const { return FSearchEdit; }
  QLineEdit* ReplaceEdit() const { return FReplaceEdit; }
  QLineEdit* CounterStartEdit() const { return FCounterStartEdit; }
  QLineEdit* CounterStepEdit() const { return FCounterStepEdit; }
  QLineEdit* CounterDigitsEdit() const { return FCounterDigitsEdit; }
  QCheckBox* RegexBox() const { return FRegexBox; }
  QComboBox* CaseBox() const { return FCaseBox; }
  QListWidget* PreviewList() const { return FPreviewList; }
  QLabel* StatusLabel() const { return FStatusLabel; }
  QPushButton* RenameButton() const { return FRenameButton; }

protected:
  void showEvent(QShowEvent* Event) override;

private:
  QWidget* BuildTopArea();
  QLineEdit* AddRow(QWidget* Area, const char* LabelKey, int LabelX, int LabelWidth, int Y, int EditX, int EditWidth,
                    const QString& Text);
  void Replan();
  QString PreviewLine(const TRenameItem& Item) const;

  QStringList FFiles;
  QList<TRenameItem> FItems;
  QLineEdit* FMaskEdit = nullptr;
  QLineEdit* FSearchEdit = nullptr;
  QLineEdit* FReplaceEdit = nullptr;
  QLineEdit* FCounterStartEdit = nullptr;
  QLineEdit* FCounterStepEdit = nullptr;
  QLineEdit* FCounterDigitsEdit = nullptr;
  QCheckBox* FRegexBox = nullptr;
  QComboBox* FCaseBox = nullptr;
  QListWidget* FPreviewList = nullptr;
  QLabel* FStatusLabel = nullptr;
  QPushButton* FRenameButton = nullptr;
};

// Shows the window on Files and, when it ends with the rename button, applies its plan and returns
// true; failures are shown together in one message. False, without a window, for no files.
bool MultiRename(const QStringList& Files);
