#pragma once
// The filtered choice list: a filter edit above a list that narrows while the user types.

#include "uDialogForm.h"

#include <QList>
#include <QStringList>

class QLineEdit;
class QListWidget;

// The index into Captions of the chosen entry, -1 when cancelled or nothing was chosen. Shortcuts
// has one text per caption (may be empty); the filter words may match in either, in any order.
int ChooseFiltered(const QString& ACaption, const QStringList& Captions, const QStringList& Shortcuts);

// The indexes of the entries whose caption and shortcut hold every word of Filter (any order, case
// ignored); all of them for a blank filter.
QList<int> FilterEntries(const QString& Filter, const QStringList& Captions, const QStringList& Shortcuts);

class TFilterForm : public TDialogForm {
public:
  TFilterForm(const QString& ACaption, const QStringList& Captions, const QStringList& Shortcuts);

  QLineEdit* FilterEdit() const { return FFilterEdit; }
  QListWidget* List() const { return FList; }
  // The entry of the selected row, -1 when none.
  int Chosen() const;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void Refilter();
  bool FilterKeyDown(int Key);
  void SelectRow(int Row);

  QLineEdit* FFilterEdit;
  QListWidget* FList;
  QStringList FCaptions;
  QStringList FShortcuts;
  QList<int> FMap;
};
