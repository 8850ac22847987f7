/*
 * Shows the settings as a table edited in place, with columns that are fixed in width, fill the
 * room left or offer a pop-up of set texts. SetRows and AddRow both build rows through AppendRow,
 * and the operations on the selected row find it with SelectedRow and leave through SelectRow.
 * Whatever replaces, adds, removes or moves rows for the user first calls EndEditing, so that text
 * still being typed lands in its own cell before the rows shift. FitColumns runs at construction
 * and after each resize.
 */
#include "uSettingsGrid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// A cell edited by picking one of fixed texts; a pick goes into the cell at once.
class TChoiceDelegate : public QStyledItemDelegate {
public:
  TChoiceDelegate(QObject* Parent, QStringList Choices) : QStyledItemDelegate(Parent), FChoices(std::move(Choices)) {}

  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* Box = new QComboBox(Parent);
    Box->addItems(FChoices);
    // activated comes only from a pick by the user, not from setCurrentIndex, so filling the box
    // in setEditorData doesn't commit anything. It also comes when the same text is picked again,
    // which closes the editor as well.
    connect(Box, &QComboBox::activated, this, [this, Box] {
      // Handing the editor back changes nothing of the delegate but its signals want it non-const.
      auto* Self = const_cast<TChoiceDelegate*>(this);
      emit Self->commitData(Box);
      emit Self->closeEditor(Box);
    });
    return Box;
  }

  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override {
    auto* Box = static_cast<QComboBox*>(Editor);
    // A cell text that isn't among the choices gives -1, and the box then opens on the first
    // choice, index 0.
    Box->setCurrentIndex(std::max(0, int(FChoices.indexOf(Index.data().toString()))));
  }

  void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override {
    Model->setData(Index, static_cast<QComboBox*>(Editor)->currentText());
  }

private:
  QStringList FChoices;
};

} // namespace

// A column with choices gets its own delegate. The view doesn't take ownership of a delegate, so
// the grid is made its parent and deletes it.
TSettingsGrid::TSettingsGrid(QWidget* Parent, const QList<TGridColumn>& Columns)
    : QTableWidget(0, int(Columns.size()), Parent), FColumns(Columns) {
  QStringList Captions;
  for (int C = 0; C < FColumns.size(); ++C) {
    Captions << FColumns[C].Caption;
    if (!FColumns[C].Choices.isEmpty())
      setItemDelegateForColumn(C, new TChoiceDelegate(this, FColumns[C].Choices));
  }
  setHorizontalHeaderLabels(Captions);
  // Fixed keeps the user from dragging the column borders; setColumnWidth in FitColumns still
  // works.
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setHighlightSections(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(RowHeight);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWordWrap(false);
  FitColumns();
}

void TSettingsGrid::SetRows(const QList<QStringList>& Rows) {
  EndEditing();
  clearContents();
  setRowCount(0);
  for (const QStringList& Cells : Rows)
    AppendRow(Cells);
}

int TSettingsGrid::AppendRow(const QStringList& Cells) {
  const int Row = rowCount();
  insertRow(Row);
  // Runs over the grid's columns, not over Cells: a short list gives empty cells at the end, and
  // texts beyond the last column are dropped.
  for (int C = 0; C < columnCount(); ++C)
    setItem(Row, C, new QTableWidgetItem(Cells.value(C)));
  return Row;
}

QString TSettingsGrid::Cell(int Row, int Column) const {
  const QTableWidgetItem* Item = item(Row, Column);
  return Item ? Item->text().trimmed() : QString();
}

void TSettingsGrid::SetCell(int Row, int Column, const QString& Text) {
  if (QTableWidgetItem* Item = item(Row, Column))
    Item->setText(Text);
  else
    setItem(Row, Column, new QTableWidgetItem(Text));
}

int TSettingsGrid::SelectedRow() const {
  const QModelIndex Current = currentIndex();
  // A cell can be current while its row isn't selected, for instance after the selection was
  // cleared, so both are asked.
  return Current.isValid() && selectionModel()->isRowSelected(Current.row(), QModelIndex()) ? Current.row() : -1;
}

void TSettingsGrid::SelectRow(int Row) {
  // Takes any number, so callers may pass the -1 that an emptied grid gives.
  if (Row < 0 || Row >= rowCount())
    return;
  setCurrentCell(Row, 0);
  scrollToItem(item(Row, 0));
}

void TSettingsGrid::AddRow(const QStringList& Cells) {
  EndEditing();
  const int Row = AppendRow(Cells);
  setFocus();
  // The new cell has to be current before it is edited: EndEditing looks for the editor at the
  // current index.
  SelectRow(Row);
  editItem(item(Row, 0));
}

void TSettingsGrid::RemoveSelected() {
  const int Row = SelectedRow();
  if (Row < 0)
    return;
  EndEditing();
  removeRow(Row);
  // The row that moved up into the gap is selected, or the new last one: with row 3 of four rows
  // removed, min(3, 2) gives 2. Removing the only row gives min(0, -1), and nothing is selected.
  SelectRow(std::min(Row, rowCount() - 1));
}

void TSettingsGrid::MoveSelected(int Delta) {
  const int Row = SelectedRow(), Other = Row + Delta;
  if (Row < 0 || Other < 0 || Other >= rowCount())
    return;
  EndEditing();
  for (int C = 0; C < columnCount(); ++C) {
    // Both items are taken out before either is put back: setItem deletes the item it finds in a
    // cell and refuses one that still belongs to a table.
    QTableWidgetItem* A = takeItem(Row, C);
    QTableWidgetItem* B = takeItem(Other, C);
    setItem(Row, C, B);
    setItem(Other, C, A);
  }
  SelectRow(Other);
}

void TSettingsGrid::EndEditing() {
  if (state() != QAbstractItemView::EditingState)
    return;
  if (QWidget* Editor = indexWidget(currentIndex())) {
    // The commit must come first, as closing alone would drop the typed text.
    commitData(Editor);
    closeEditor(Editor, QAbstractItemDelegate::NoHint);
  }
}

// Called for the viewport's resizes too, so the scroll bar coming or going is seen.
void TSettingsGrid::resizeEvent(QResizeEvent* Event) {
  QTableWidget::resizeEvent(Event);
  FitColumns();
}

// The room inside the frame, less the scroll bar while it shows: the filling column ends at the edge.
void TSettingsGrid::FitColumns() {
  // Filling columns have Width 0 and add nothing here. With widths 100, 0 and 80 in a viewport of
  // 400 the middle column gets 220; in one of 250 only 70 would be left, so a MinWidth of 120
  // wins.
  int Fixed = 0;
  for (const TGridColumn& C : FColumns)
    Fixed += C.Width;
  for (int C = 0; C < FColumns.size(); ++C)
    setColumnWidth(C, FColumns[C].Width > 0 ? FColumns[C].Width
                                            : std::max(FColumns[C].MinWidth, viewport()->width() - Fixed));
}
