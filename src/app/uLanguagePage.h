#pragma once
// The language page of the settings window: the interface language, templates for new translations
// and the folder they go in.

#include "uSettingsPage.h"

#include <QStringList>

class QComboBox;
class QLabel;

class TLanguagePage : public TSettingsPage {
public:
  TLanguagePage(QWidget* Parent, const QString& Language);

  QComboBox* LanguageBox() const { return FLanguageBox; }
  QLabel* InfoLabel() const { return FInfoLabel; }
  // The code of the chosen entry, '' for the automatic choice.
  QString SelectedCode() const;
  // The automatic choice, then every available language; the entry of Selected (case ignored)
  // chosen, else the automatic one.
  void FillLanguages(const QString& Selected);
  // Asks for a code and a name and writes the template of that language, refusing invalid codes and
  // those of a language there is; the new language is chosen and its file opened.
  void CreateTemplate();
  // Opens the user's language folder, made first when missing.
  void OpenLanguageFolder();

private:
  QComboBox* FLanguageBox = nullptr;
  QLabel* FInfoLabel = nullptr;
  QStringList FLanguageCodes; // per entry of FLanguageBox; entry 0 is '' (automatic)
};
