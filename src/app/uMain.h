#pragma once
// The main window: header with launchers, two file panels, command line, function-key bar, status bar.

#include "uTypes.h"

#include <QPointF>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class TAppConfig;
class TFilePanel;
class TLaunchButton;
class TRoundBox;

class TMainForm : public QWidget {
public:
  static constexpr int KeyButtonCount = 7;

  explicit TMainForm(QWidget* Parent = nullptr);
  ~TMainForm() override;

  TFilePanel* LeftPanel() const { return FLeftPanel; }
  TFilePanel* RightPanel() const { return FRightPanel; }
  TFilePanel* ActivePanel() const { return FActivePanel; }
  TAppConfig& Config() const { return *FConfig; }
  QLineEdit* CommandEdit() const { return FCommandEdit; }
  QLabel* PromptText() const { return FPromptText; }
  QWidget* LauncherStrip() const { return FLauncherStrip; }
  QSplitter* Splitter() const { return FSplitter; }
  TLaunchButton* KeyButton(int Index) const { return FKeyButtons[size_t(Index)]; }

  void SetActivePanel(TFilePanel* Panel);
  TFilePanel* OtherPanel() const;
  QString ActivePath() const;
  // While a job runs keys, commands, drops and closing are refused.
  bool Busy() const { return FBusy; }
  void SetBusy(bool Value) { FBusy = Value; }

  void UpdateCaption();
  void UpdatePrompt();
  void UpdateLaunchers();
  void FitLaunchers();
  void ApplyTheme();
  void ApplyLanguage();
  void SplitPanels();
  void LayoutKeyButtons();

  // Commands and keys.
  void FormKeyDown(quint16& Key, QChar& KeyChar, TShiftState Shift);
  void RunCommand(int Index);
  void ExecuteCommandLine();
  void InsertIntoCommandLine(const QString& T);
  QStringList SelectedFiles() const;
  void OpenInEditor(const QString& FileName);
  void ToggleHidden();
  // The window is typing while the active path edit or the command line has the focus.
  bool Typing() const;
  void ShowPanelMenu(TFilePanel* Sender, QPointF ScreenPos);
  void ShowRecentMenu(TFilePanel* P);
  void ShowFavoritesMenu(TFilePanel* P);
  void ShowFolderMenu(TFilePanel* P, const QStringList& Items, QPointF Point, bool Favorites);
  QMenu* ContextMenu() const { return FContextMenu; }
  int HistoryIndex() const { return FHistoryIndex; }

protected:
  void paintEvent(QPaintEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void BuildLayout();
  QWidget* BuildHeader();
  QWidget* BuildCommandBar();
  QWidget* BuildKeyBar();
  QWidget* BuildStatusBar();
  TFilePanel* NewPanel();
  void PlaceWindow();
  void RestorePanels();
  void SaveState();
  void CheckSystemTheme();
  void AddLauncherButton(int Index, int Tag);
  void BuildKeyTable();
  bool CommandKeyDown(quint16 Key);
  void BrowseHistory(int Delta);
  bool ChangeFolderCommand(const QString& S);
  void ShowActivePanelDrives(TFilePanel* P);
  void InsertCurrentName(bool FullPath);

  // One row of the key table: the key, when it applies, and what it does.
  struct TKeyRow {
    quint16 Key;
    std::function<bool(TShiftState)> Applies;
    bool NotTyping;
    std::function<void(TShiftState)> Action;
  };
  std::vector<TKeyRow> FKeyTable;
  int FHistoryIndex = -1;
  QString FContextFolder;
  QMenu* FContextMenu = nullptr;

  std::unique_ptr<TAppConfig> FConfig;
  bool FDarkMode = true;
  bool FBusy = false;
  bool FStartupQueued = false;

  QWidget* FHeaderBar = nullptr;
  QWidget* FLauncherStrip = nullptr;
  TLaunchButton* FSettingsButton = nullptr;
  QWidget* FPanelArea = nullptr;
  QSplitter* FSplitter = nullptr;
  TFilePanel* FLeftPanel = nullptr;
  TFilePanel* FRightPanel = nullptr;
  TFilePanel* FActivePanel = nullptr;
  QWidget* FCommandBar = nullptr;
  QLabel* FPromptText = nullptr;
  TRoundBox* FCommandBox = nullptr;
  QLineEdit* FCommandEdit = nullptr;
  QWidget* FKeyBar = nullptr;
  std::array<TLaunchButton*, KeyButtonCount> FKeyButtons{};
  QWidget* FStatusBar = nullptr;
  QLabel* FStatusLeft = nullptr;
  QLabel* FStatusRight = nullptr;
  QTimer FThemeTimer;
};
