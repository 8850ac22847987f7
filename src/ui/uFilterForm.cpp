/*
 * Narrows a list of captions as the user types and hands back the chosen entry's index in the
 * caller's original list. Each change of the filter text rebuilds the list widget together with
 * FMap, which translates a visible row into that original index. Keyboard focus stays in the edit,
 * so an event filter takes the navigation keys from it and applies them to the list.
 */
#include "uFilterForm.h"

#include "uLang.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>

namespace {

constexpr int ListWidth = 648;
constexpr int PageRows = 10;

QString Lower(const QString& Text) { return QLocale().toLower(Text); }

} // namespace

QList<int> FilterEntries(const QString& Filter, const QStringList& Captions, const QStringList& Shortcuts) {
  // Runs of blanks yield no empty words, and a blank filter yields no words at all, which the
  // all_of below accepts for every entry.
  const QStringList Words = Lower(Filter.trimmed()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QList<int> Result;
  for (qsizetype I = 0; I < Captions.size(); ++I) {
    // The blank between caption and key keeps a word from matching across the two.
    const QString Hay = Lower(Captions[I] + QLatin1Char(' ') + Shortcuts.value(I));
    // With caption "Copy" and shortcut "F5" the text searched is "copy f5", so "f5 co" matches but
    // "yf" does not.
    if (std::all_of(Words.begin(), Words.end(), [&Hay](const QString& Word) { return Hay.contains(Word); }))
      Result << int(I);
  }
  return Result;
}

TFilterForm::TFilterForm(const QString& ACaption, const QStringList& Captions, const QStringList& Shortcuts)
    : TDialogForm(ACaption), FFilterEdit(new QLineEdit(Content())), FCaptions(Captions), FShortcuts(Shortcuts) {
  FFilterEdit->setPlaceholderText(Translate(QStringLiteral("Filter.Placeholder")));
  Place(FFilterEdit, ListWidth, 28, 10);
  connect(FFilterEdit, &QLineEdit::textChanged, this, &TFilterForm::Refilter);
  FFilterEdit->installEventFilter(this);
  FList = AddListBox(ListWidth, 380, 4);
  // Needs both the edit and the list to exist, so it follows their creation.
  Refilter();
  AddButton(Translate(QStringLiteral("Dialog.Cancel")), mrCancel, false, true);
  AddButton(Translate(QStringLiteral("Dialog.Ok")), mrOk, false, false);
  FitHeight();
  SetClientWidth(680);
  FFilterEdit->setFocus();
}

int TFilterForm::Chosen() const {
  const int Row = SelectedRow(FList);
  return Row >= 0 ? FMap[Row] : -1;
}

void TFilterForm::Refilter() {
  FList->setUpdatesEnabled(false);
  FList->clear();
  // Rows are added in the order of FMap; Chosen relies on row N standing for FMap[N], so duplicate
  // captions stay distinct.
  FMap = FilterEntries(FFilterEdit->text(), FCaptions, FShortcuts);
  for (const int I : FMap) {
    auto* Item = new QListWidgetItem(FCaptions[I], FList);
    Item->setData(SecondTextRole, FShortcuts.value(I));
  }
  FList->setUpdatesEnabled(true);
  if (FList->count() > 0)
    SelectRow(0);
}

void TFilterForm::SelectRow(int Row) {
  // An empty list would give std::clamp an upper bound below its lower one, which is undefined.
  if (FList->count() > 0)
    FList->setCurrentRow(std::clamp(Row, 0, FList->count() - 1));
}

// The filter edit keeps the focus; these keys move in the list or choose, all others edit the filter.
bool TFilterForm::FilterKeyDown(int Key) {
  const int Row = FList->currentRow();
  switch (Key) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
    // Without a match the key is still consumed and the dialog stays open.
    if (Chosen() >= 0)
      done(mrOk);
    return true;
  case Qt::Key_Up:
    SelectRow(Row - 1);
    return true;
  case Qt::Key_Down:
    SelectRow(Row + 1);
    return true;
  case Qt::Key_PageUp:
    SelectRow(Row - PageRows);
    return true;
  case Qt::Key_PageDown:
    // Overshooting is fine: from row 3 of 8, row 13 is clamped to 7.
    SelectRow(Row + PageRows);
    return true;
  default:
    return false;
  }
}

bool TFilterForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FFilterEdit && Event->type() == QEvent::KeyPress &&
      FilterKeyDown(static_cast<QKeyEvent*>(Event)->key()))
    return true;
  return TDialogForm::eventFilter(Watched, Event);
}

int ChooseFiltered(const QString& ACaption, const QStringList& Captions, const QStringList& Shortcuts) {
  TFilterForm Form(ACaption, Captions, Shortcuts);
  return Form.ShowModal() == mrOk ? Form.Chosen() : -1;
}
