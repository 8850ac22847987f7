#pragma once
// An editable grid of the settings window: one row per launcher or editor association, with the
// row operations of the buttons beside it.

#include <QList>
#include <QString>
#include <QStringList>
#include <QTableWidget>

struct TGridColumn {
  TGridColumn(QString ACaption, int AWidth, int AMinWidth = 0, QStringList AChoices = {})
      : Caption(std::move(ACaption)), Width(AWidth), MinWidth(AMinWidth), Choices(std::move(AChoices)) {}

  QString Caption;
  int Width; // 0: the column takes what the others leave, at least MinWidth
  int MinWidth;
  QStringList Choices; // not empty: a pop-up column offering these texts
};

class TSettingsGrid : public QTableWidget {
public:
  static constexpr int RowHeight = 26;

  TSettingsGrid(QWidget* Parent, const QList<TGridColumn>& Columns);

  // Replaces all rows; each row holds one text per column.
  void SetRows(const QList<QStringList>& Rows);
  // The cell's text without the blanks around it.
  QString Cell(int Row, int Column) const;
  void SetCell(int Row, int Column, const QString& Text);
  // The row of the selection, -1 when none.
  int SelectedRow() const;
  // Selects Row with its first cell current, and scrolls it into sight.
  void SelectRow(int Row);
  // A new last row holding Cells; its index.
  int AppendRow(const QStringList& Cells);
  // AppendRow, then the grid takes the keyboard and the row's first cell is being edited.
  void AddRow(const QStringList& Cells);
  void RemoveSelected();
  // Swaps the selected row with the one Delta rows away, the selection moving along; nothing at
  // either end.
  void MoveSelected(int Delta);
  // Puts the text of an open cell editor into its cell and closes it.
  void EndEditing();

protected:
  void resizeEvent(QResizeEvent* Event) override;

private:
  void FitColumns();

  QList<TGridColumn> FColumns;
};
