#include "uDialogs.h"

#include "uLang.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>

namespace {

QString Text(const char* Key) { return Translate(QString::fromLatin1(Key)); }

QString AppTitle() { return Text("App.Name"); }

void AddCancelOk(TDialogForm& Form) {
  Form.AddButton(Text("Dialog.Cancel"), mrCancel, false, true);
  Form.AddButton(Text("Dialog.Ok"), mrOk, true, false);
}

// The base name of a file name (the text before its last dot) when asked and there is one, else all.
void SelectStart(QLineEdit* Edit, bool SelectName) {
  const int Dot = Edit->text().lastIndexOf(QLatin1Char('.'));
  if (SelectName && Dot > 0)
    Edit->setSelection(0, Dot);
  else
    Edit->selectAll();
}

QLineEdit* AddPasswordEdit(TDialogForm& Form, const QString& Value) {
  QLineEdit* Edit = Form.AddEdit(Value);
  Edit->setEchoMode(QLineEdit::Password);
  return Edit;
}

} // namespace

void ShowMessageBox(const QString& AText) {
  TDialogForm Form(AppTitle());
  Form.AddLabel(AText);
  Form.AddButton(Text("Dialog.Ok"), mrOk, true, true);
  Form.FitHeight();
  Form.ShowModal();
}

void ShowErrorBox(const QString& AText) { ShowMessageBox(AText); }

void ShowMessage(const QString& Text) { ShowMessageBox(Text); }

void ShowError(const QString& Text) { ShowErrorBox(Text); }

bool Confirm(const QString& AText, bool DefaultNo) {
  TDialogForm Form(AppTitle());
  Form.AddLabel(AText);
  Form.AddButton(Text("Dialog.No"), mrNo, DefaultNo, true);
  Form.AddButton(Text("Dialog.Yes"), mrYes, !DefaultNo, false);
  Form.FitHeight();
  return Form.ShowModal() == mrYes;
}

bool InputQueryMulti(const QString& ACaption, const QStringList& Prompts, QStringList& Values, bool SelectName) {
  TDialogForm Form(ACaption);
  Values.resize(Prompts.size());
  QList<QLineEdit*> Edits;
  for (qsizetype I = 0; I < Prompts.size(); ++I) {
    Form.AddLabel(Prompts[I]);
    Edits << Form.AddEdit(Values[I]);
  }
  AddCancelOk(Form);
  Form.FitHeight();
  if (!Edits.isEmpty()) {
    Edits.first()->setFocus();
    SelectStart(Edits.first(), SelectName);
  }
  if (Form.ShowModal() != mrOk)
    return false;
  for (qsizetype I = 0; I < Edits.size(); ++I)
    Values[I] = Edits[I]->text();
  return true;
}

bool InputQuery(const QString& ACaption, const QString& APrompt, QString& Value, bool SelectName) {
  QStringList Values{Value};
  if (!InputQueryMulti(ACaption, {APrompt}, Values, SelectName))
    return false;
  const QString Typed = Values.first().trimmed();
  if (Typed.isEmpty())
    return false;
  Value = Typed;
  return true;
}

bool PasswordQuery(const QString& ACaption, const QString& AText, QString& Value, const QString& ACheckCaption,
                   bool& Checked) {
  TDialogForm Form(ACaption);
  Form.AddLabel(AText);
  QLineEdit* Edit = AddPasswordEdit(Form, Value);
  QCheckBox* Box = ACheckCaption.isEmpty() ? nullptr : Form.AddCheckBox(ACheckCaption, Checked);
  AddCancelOk(Form);
  Form.FitHeight();
  Edit->setFocus();
  if (Form.ShowModal() != mrOk)
    return false;
  Value = Edit->text();
  if (Box)
    Checked = Box->isChecked();
  return true;
}

bool PasswordQuery(const QString& ACaption, const QString& AText, QString& Value) {
  bool Unused = false;
  return PasswordQuery(ACaption, AText, Value, QString(), Unused);
}

bool ConfirmWithCheck(const QString& AText, const QString& AYesCaption, const QString& ANoCaption,
                      const QString& ACheckCaption, bool& Checked) {
  TDialogForm Form(AppTitle());
  Form.AddLabel(AText);
  QCheckBox* Box = Form.AddCheckBox(ACheckCaption, Checked);
  Form.AddButton(ANoCaption, mrNo, false, true);
  Form.AddButton(AYesCaption, mrYes, true, false);
  Form.FitHeight();
  const bool Yes = Form.ShowModal() == mrYes;
  Checked = Box->isChecked();
  return Yes;
}

TModalResult AccountQuery(QString& Name, QString& Url, QString& Password, bool AllowDelete) {
  TDialogForm Form(Text("Dialog.AccountTitle"));
  Form.AddLabel(Text("Dialog.AccountName"));
  QLineEdit* NameEdit = Form.AddEdit(Name);
  Form.AddLabel(Text("Dialog.AccountUrl"));
  QLineEdit* UrlEdit = Form.AddEdit(Url);
  Form.AddLabel(Text("Dialog.AccountPassword"));
  QLineEdit* PasswordEdit = AddPasswordEdit(Form, Password);
  AddCancelOk(Form);
  if (AllowDelete)
    Form.AddButton(Text("Dialog.Delete"), mrAbort, false, false);
  Form.FitHeight();
  (Name.isEmpty() ? NameEdit : PasswordEdit)->setFocus();
  const TModalResult Result = Form.ShowModal();
  if (Result == mrOk) {
    Name = NameEdit->text().trimmed();
    Url = UrlEdit->text().trimmed();
    Password = PasswordEdit->text();
  }
  return Result;
}

int ChooseFromList(const QString& ACaption, const QStringList& Items, int AIndex) {
  if (Items.isEmpty())
    return -1;
  TDialogForm Form(ACaption);
  QListWidget* List = Form.AddListBox(568, 320, 4);
  List->addItems(Items);
  List->setCurrentRow(std::clamp(AIndex, 0, int(Items.size()) - 1));
  AddCancelOk(Form);
  Form.FitHeight();
  Form.SetClientWidth(600);
  List->setFocus();
  return Form.ShowModal() == mrOk ? TDialogForm::SelectedRow(List) : -1;
}
