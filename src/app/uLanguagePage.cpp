/*
 * Builds the language page around a combo box and FLanguageCodes, two lists that must stay in step
 * because the code of an entry is found by its index. The constructor creates the widgets first
 * and fills the box last. Creating a template checks the code, writes the file and then refills
 * the box with the new code chosen. What goes wrong on the way is told in an error box.
 */
#include "uLanguagePage.h"

#include "uDialogs.h"
#include "uLang.h"
#include "uPlatformFolders.h"
#include "uPlatformGui.h"
#include "uPlatformNames.h"
#include "uPlatformWrite.h"
#include "uTypes.h"

#include <QComboBox>
#include <QLabel>

namespace {

constexpr int TopHeight = 44;
constexpr int SideWidth = 190;

QString Text(const char* Key) { return Translate(QString::fromLatin1(Key)); }

bool LanguageExists(const QString& Code) {
  for (const TLanguageInfo& L : AvailableLanguages())
    if (L.Code == Code)
      return true;
  return false;
}

} // namespace

TLanguagePage::TLanguagePage(QWidget* Parent, const QString& Language) : TSettingsPage(Parent, SideWidth) {
  QWidget* Strip = AddTopStrip(TopHeight);
  AddRowLabel(Strip, Text("Settings.Language"), PageMargin, 12);
  FLanguageBox = AddCombo(Strip, ControlX, 10);
  FInfoLabel = NewWrappingLabel(this, Text("Settings.LanguageInfo") + u'\n' + DisplayFileName(UserLanguageDir()));
  FInfoLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  SetMain(FInfoLabel, QMargins(PageMargin, PageMargin, 16, PageMargin));
  AddSideButton(Text("Settings.CreateTemplate"), [this] { CreateTemplate(); });
  AddSideButton(Text("Settings.OpenLanguageFolder"), [this] { OpenLanguageFolder(); });
  FillLanguages(Language);
}

// Without a current entry the index is -1 and value() gives an empty string, the same as for the
// automatic choice.
QString TLanguagePage::SelectedCode() const { return FLanguageCodes.value(FLanguageBox->currentIndex()); }

void TLanguagePage::FillLanguages(const QString& Selected) {
  FLanguageBox->clear();
  // Entry 0 stands for the automatic choice in both lists. Whatever is added to the box must also
  // be added here, or SelectedCode returns the code of another language.
  FLanguageCodes = {QString()};
  FLanguageBox->addItem(Text("Settings.LanguageAuto"));
  for (const TLanguageInfo& L : AvailableLanguages()) {
    FLanguageBox->addItem(L.Name);
    FLanguageCodes << L.Code;
  }
  // 0 means both "not found yet" and the automatic entry, so the search starts at 1 and stops at
  // the first match. With the codes '', 'nl', 'en', a Selected of 'EN' gives 2 and 'fr' gives 0.
  int Chosen = 0;
  for (int I = 1; I < FLanguageCodes.size() && Chosen == 0; ++I)
    if (FLanguageCodes[I].compare(Selected, Qt::CaseInsensitive) == 0)
      Chosen = I;
  FLanguageBox->setCurrentIndex(Chosen);
}

void TLanguagePage::CreateTemplate() {
  QStringList Values{QString(), QString()};
  if (!InputQueryMulti(Text("Settings.TemplateTitle"), {Text("Settings.TemplateCode"), Text("Settings.TemplateName")},
                       Values, false))
    return;
  // LanguageExists compares exactly and the listed codes are lower case, so ' DE ' must become
  // 'de' here to be recognised as a language there is.
  const QString Code = Values[0].trimmed().toLower();
  if (!IsValidLanguageCode(Code))
    return ShowErrorBox(TranslateFmt(QStringLiteral("Lang.InvalidCode"), {QuotedName(Code)}));
  if (LanguageExists(Code))
    return ShowErrorBox(TranslateFmt(QStringLiteral("Settings.LanguageExists"), {QuotedName(Code)}));
  const QString Name = Values[1].trimmed();
  try {
    // An empty name is replaced by the code. The refill has to follow the write, because
    // FillLanguages asks for the available languages anew.
    const QString File = CreateLanguageTemplate(Code, Name.isEmpty() ? Code : Name);
    FillLanguages(Code);
    ShowMessageBox(TranslateFmt(QStringLiteral("Settings.TemplateWritten"), {QuotedName(File)}));
    ShellOpen(File);
  } catch (const Exception& E) {
    ShowErrorBox(E.Message());
  }
}

// The settings folder is private to the user: it is made so before the folder inside it.
void TLanguagePage::OpenLanguageFolder() {
  const QString Dir = UserLanguageDir();
  // When the settings folder cannot be made, MakeFolders is not tried. Either failure gives the
  // same message, naming the language folder.
  if (!EnsureSettingsDir() || MakeFolders(Dir) != 0)
    return ShowErrorBox(TranslateFmt(QStringLiteral("Lang.CreateFolderFailed"), {QuotedName(Dir)}));
  ShellOpen(Dir);
}
