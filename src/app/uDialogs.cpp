/*
 * Wraps Qt's modal message and input boxes, each opened over the window active at the time.
 */
#include "uDialogs.h"

#include "uLang.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace {

QWidget* DialogParent() { return QApplication::activeWindow(); }

} // namespace

void ShowError(const QString& Text) {
  QMessageBox::critical(DialogParent(), Translate(QStringLiteral("App.Name")), Text);
}

void ShowMessage(const QString& Text) {
  QMessageBox::information(DialogParent(), Translate(QStringLiteral("App.Name")), Text);
}

bool InputQuery(const QString& Title, const QString& Prompt, QString& Value) {
  bool Ok = false;
  const QString Text = QInputDialog::getText(DialogParent(), Title, Prompt, QLineEdit::Normal, Value, &Ok);
  // Value changes only on success. Trimming serves just the blank test, so the text returned keeps
  // its outer blanks.
  if (!Ok || Text.trimmed().isEmpty())
    return false;
  Value = Text;
  return true;
}
