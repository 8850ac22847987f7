#pragma once
// The settings window: launchers, editor associations, appearance, language and updates on five
// pages. It edits copies in its controls and writes them into the configuration only when OK finds
// every row valid.

#include "uDialogForm.h"
#include "uLaunchers.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QTabWidget;
class TAppConfig;
class TAppearancePage;
class TLanguagePage;
class TMainForm;
class TSettingsGrid;

class TSettingsForm : public TDialogForm {
public:
  static constexpr int FormWidth = 820;
  static constexpr int FormHeight = 560;
  enum TPage { spLaunchers, spEditors, spAppearance, spLanguage, spUpdates };

  TSettingsForm(QWidget* Owner, TAppConfig& Config);

  // Checks every row of both grids; on the first faulty one says what is wrong, shows its page with
  // the row selected and returns false, writing nothing. Otherwise writes all the window holds into
  // the configuration and returns true.
  bool ApplySettings();
  // The update button: runs OnCheckUpdate.
  void CheckUpdateClick();
  // The on-demand update check, run by the update button.
  std::function<void()> OnCheckUpdate;

  QTabWidget* Pages() const { return FPages; }
  QComboBox* TerminalBox() const { return FTerminalBox; }
  TSettingsGrid* LauncherGrid() const { return FLauncherGrid; }
  TSettingsGrid* EditorGrid() const { return FEditorGrid; }
  TAppearancePage* Appearance() const { return FAppearance; }
  TLanguagePage* Language() const { return FLanguage; }
  QLabel* UpdateInfoLabel() const { return FUpdateInfoLabel; }
  QCheckBox* AutoUpdateBox() const { return FAutoUpdateBox; }

private:
  QWidget* BuildLaunchersPage();
  QWidget* BuildEditorsPage();
  QWidget* BuildUpdatesPage();
  // Shows the grid's page with Row selected, then Message.
  void RefuseRow(TSettingsGrid* Grid, TPage Page, int Row, const QString& Message);
  // The rows of the grids as launchers and associations; false after a refusal.
  bool CollectLaunchers(TLauncherList& Launchers);
  bool CollectEditors(TEditorAssocList& Assocs);
  // The program chooser for the editor of the selected row, or of a new one.
  void BrowseEditor();
  void OkClick();

  TAppConfig& FConfig;
  QTabWidget* FPages = nullptr;
  QComboBox* FTerminalBox = nullptr;
  TSettingsGrid* FLauncherGrid = nullptr;
  TSettingsGrid* FEditorGrid = nullptr;
  TAppearancePage* FAppearance = nullptr;
  TLanguagePage* FLanguage = nullptr;
  QLabel* FUpdateInfoLabel = nullptr;
  QCheckBox* FAutoUpdateBox = nullptr;
};

// Shows the settings window on Owner's configuration; true exactly when it closed with OK (the
// configuration then holds what it showed).
bool ShowSettingsWindow(TMainForm& Owner, TAppConfig& Config);
