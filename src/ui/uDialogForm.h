#pragma once
// The base of every small modal window: a content area filled from top to bottom and a button bar.

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The data role of a list row's second text, shown right-aligned in a column of its own.
inline constexpr int SecondTextRole = Qt::UserRole + 1;

// How a modal window was closed. Closing it by its frame counts as mrCancel.
enum TModalResult { mrNone, mrOk, mrCancel, mrAbort, mrYes, mrNo, mrYesToAll, mrNoToAll };

// The window that owns and centres the dialogs: the modal window that is open, else the one set (the
// main window), else the active window.
void SetDialogOwner(QWidget* Owner);
QWidget* DialogOwner();

class TDialogForm : public QDialog {
public:
  static constexpr int ClientWidth = 480;
  static constexpr int Margin = 16;
  static constexpr int ContentWidth = ClientWidth - 2 * Margin;
  static constexpr int ButtonBarHeight = 54;

  explicit TDialogForm(const QString& ACaption, QWidget* Owner = DialogOwner());

  QWidget* ButtonBar() const { return FButtonBar; }
  QWidget* Content() const { return FContent; }
  // Where the next content control goes.
  qreal Y() const { return FY; }

  // Buttons stand left to right in the order they are added; Enter presses the default button,
  // Escape the cancel button. A button with mrNone does not close the window.
  QPushButton* AddButton(const QString& ACaption, TModalResult AResult, bool IsDefault, bool IsCancel);
  QLabel* AddLabel(const QString& AText, bool Bold = false);
  QLineEdit* AddEdit(const QString& AText);
  QCheckBox* AddCheckBox(const QString& ACaption, bool AChecked);
  void AddSpace(qreal H);
  // A list with rows of 24 pixels; a double click on a row closes the window with mrOk. A row's
  // SecondTextRole text stands right-aligned; the selected row has the theme's cursor colours also
  // while another control of the window has the focus.
  QListWidget* AddListBox(int Width, int Height, qreal After);
  // Puts Control at the left margin and the current position and moves below it by After.
  void Place(QWidget* Control, int Width, int Height, qreal After);
  // Width ClientWidth, height to the content plus the button bar.
  void FitHeight();
  void SetClientWidth(int Width);
  TModalResult ShowModal();

  // The height AddLabel gives AText: wrapped at the content width, at least one line, plus 4.
  static int LabelHeight(const QFont& Font, const QString& AText);
  // The selected row of List, -1 when none.
  static int SelectedRow(const QListWidget* List);

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void reject() override;

private:
  void OrderButtonTabs();

  QWidget* FButtonBar;
  QWidget* FContent;
  qreal FY = Margin;
  QPushButton* FDefaultButton = nullptr;
  QPushButton* FCancelButton = nullptr;
};
