#pragma once
// The program's small modal windows: messages, questions, input, password, account and a choice list.
// All of them are for the user-interface thread only and return plain values. The window caption is
// the program's name unless a caption is passed.

#include "uDialogForm.h"

#include <QString>
#include <QStringList>

// One text and an OK button; the two behave identically.
void ShowMessageBox(const QString& AText);
void ShowErrorBox(const QString& AText);
void ShowMessage(const QString& Text);
void ShowError(const QString& Text);

// A yes/no question; true for Yes. Escape and closing the window answer No.
bool Confirm(const QString& AText, bool DefaultNo);

// One labelled edit per prompt; Values gets as many elements (existing ones keep their text) and,
// on OK, every edit's text as typed. SelectName selects the base name of the first value.
bool InputQueryMulti(const QString& ACaption, const QStringList& Prompts, QStringList& Values, bool SelectName);
// One labelled edit; true only for OK with a text that is not blank, and Value is then the trimmed text.
bool InputQuery(const QString& ACaption, const QString& APrompt, QString& Value, bool SelectName = false);

// A password edit (nothing echoed) and, when ACheckCaption is not empty, a check box. On OK Value is
// the text as typed and Checked the box state.
bool PasswordQuery(const QString& ACaption, const QString& AText, QString& Value, const QString& ACheckCaption,
                   bool& Checked);
bool PasswordQuery(const QString& ACaption, const QString& AText, QString& Value);

// A question with a check box; Checked takes the box state whatever the answer. True for Yes.
bool ConfirmWithCheck(const QString& AText, const QString& AYesCaption, const QString& ANoCaption,
                      const QString& ACheckCaption, bool& Checked);

// Name, address and password of a server account. mrOk (Name and Url trimmed, Password as typed),
// mrCancel, or mrAbort for the delete button that AllowDelete adds.
TModalResult AccountQuery(QString& Name, QString& Url, QString& Password, bool AllowDelete);

// The chosen index after OK, else -1; no window at all for an empty list.
int ChooseFromList(const QString& ACaption, const QStringList& Items, int AIndex);
