#pragma once
// The main window: header with launchers, two file panels, command line, function-key bar, status bar.

#include "uLaunchFiles.h"
#include "uPanelLocation.h"
#include "uTypes.h"

#include <QPointF>
#include <QStringList>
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
class TFileView;
class TFileListView;
class TLaunchButton;
class TRoundBox;
struct TGitRunners;

// The hotkey with Shift added after its last modifier: the key that resumes a launcher; '' when it has Shift.
QString ShiftedHotkey(const QString& H);
// "3 items", or the one item's name in quotes.
QString DescribeItems(const QStringList& Paths);
// The rename dialog with OldName's base preselected. False when it was cancelled, the name stayed, or
// the new one is not a valid name (said in a message).
bool AskNewName(const QString& OldName, QString& NewName);

// The thin rule between the launchers of the settings and those of a folder's launcher file.
class TBarSeparator : public QWidget {
public:
  explicit TBarSeparator(QWidget* Parent);

protected:
  void paintEvent(QPaintEvent* Event) override;
};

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
  void ToggleNumberOrder();
  void ShowSettings();
  // The window is typing while the active path edit or the command line has the focus.
  bool Typing() const;
  void ShowPanelMenu(TFilePanel* Sender, QPointF ScreenPos);
  void ShowRecentMenu(TFilePanel* P);
  void ShowFavoritesMenu(TFilePanel* P);
  void ShowFolderMenu(TFilePanel* P, const QStringList& Items, QPointF Point, bool Favorites);
  QMenu* ContextMenu() const { return FContextMenu; }

  void ShowCommandPalette();

  // Launchers: Tag 0..999 a launcher of the settings, 1000 and above one of the folder launcher file.
  const TLauncher* LauncherByTag(int Tag) const;
  void LauncherClick(int Tag);
  void StartLauncher(int Tag, const QString& Dir, const QStringList& Files, bool Resume);
  // Approve, when set, is asked with the expanded command before anything starts.
  bool RunLauncher(const TLauncher& L, const QString& Dir, const QStringList& Files, const TApproveRun& Approve = {});
  std::function<void()> LaunchAction(int Tag, bool Resume);
  void ReloadFolderLaunchers();
  void EditFolderLaunchers();
  const TFolderLaunchers& FolderLaunchers() const { return FFolderLaunchers; }

  // File commands.
  void CopyOrMove(bool IsMove);
  void DeleteSelected(bool Permanent);
  void RenameCurrent();
  void MakeDir();
  void NewFile();
  void SearchFiles();
  void CompareFolders();
  void CompareFiles();
  void MultiRename();
  void PanelDropFiles(TFilePanel* Sender, const QStringList& F, const QString& T, bool Move);
  void DropFiles(TFilePanel* Panel, const QStringList& Paths, const QString& TargetDir, bool Move);
  bool ConfirmDrop(const QStringList& Paths, const QString& Target, bool Move);
  // The active panel's location cannot do A: says so (or beeps) and returns true.
  bool Refused(TLocationAbility A) const;
  static bool Refused(const TPanelLocation& L, TLocationAbility A);

  // Archive commands: jobs that pack into a ZIP archive and extract Items (all when empty) into Dest.
  void PackTo(const QString& Zip, const QStringList& Paths, const QString& Inner);
  void ExtractTo(const QString& Zip, const QStringList& Items, const QString& Dest);
  void PackSelected();
  void ExtractArchive();

  // Quick view: the entry under the active panel's cursor shown in place of the other panel.
  void ToggleQuickView();
  void ShowQuickView();
  void UpdateQuickView();
  void CursorChanged(TFileListView* Sender);
  QWidget* QuickViewPane() const { return FQuickViewPane; }
  TFileView* QuickViewer() const { return FQuickViewer; }
  QLabel* QuickViewInfo() const { return FQuickViewInfo; }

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
  QWidget* BuildQuickView();
  QString FolderSummary(const QString& Folder) const;
  TFilePanel* NewPanel();
  void PlaceWindow();
  void RestorePanels();
  void SaveState();
  void CheckSystemTheme();
  void AddLauncherButton(int Tag);
  QList<int> LauncherTags() const;
  QList<int> UserLauncherTags() const;
  QList<int> FolderLauncherTags() const;
  int HotkeyLauncher(const QList<int>& Tags, quint16 Key, TShiftState Shift, bool& Resume) const;
  bool IsBuiltInKey(quint16 Key, TShiftState Shift) const;
  bool FolderHotkeyAllowed(const QString& Hotkey) const;
  QString HotkeyOf(int Tag) const;
  bool LauncherHotkey(quint16 Key, TShiftState Shift);
  TApproveRun LauncherFileApproval() const;
  // Whether a branch switch in the working tree Root may run the repository's own hooks and filter
  // drivers: the answer given about exactly these, else the user's answer to a question that shows
  // them, remembered either way.
  bool ApproveGitRunners(const QString& Root, const TGitRunners& Runners);
  void AddLauncherMenuItems();
  void BuildKeyTable();
  void JobBusyChanged(bool Value, bool Failed);
  void AlignTabRows();
  // For a command whose window comes in a later version.
  void ShowNotAvailable(const QString& CaptionKey);
  using TPaletteAdd = std::function<void(const QString& Caption, const QString& Shortcut, std::function<void()>)>;
  void AddLauncherEntries(const TPaletteAdd& Add);
  bool CommandKeyDown(quint16 Key);
  void BrowseHistory(int Delta);
  bool ChangeFolderCommand(const QString& Typed);
  void ShowActivePanelDrives(TFilePanel* P);
  // F3 and F4 on the cursor row: a file in the viewer or the editor, as a local copy where it is
  // no local file; other rows are opened (F3) or refused (F4).
  void ViewCurrent();
  void EditCurrent();
  // CopyOrMove by the kind of items on each side (CopyOrMove has the table): between local folders,
  // into and out of archives, up to and down from a server, and the refused pairs.
  void CopyFiles(bool IsMove);
  void PackIntoOther(bool IsMove);
  void CopyOutOfArchive(bool IsMove);
  void Upload(bool IsMove);
  void Download(bool IsMove);
  void RefuseRemoteCopy(bool IsMove);
  // The question of a transfer to or from a server, with Start proposed: false after a cancel, or
  // with a beep when Items is empty.
  bool AskRemoteTarget(const QStringList& Items, bool IsMove, const QString& Start, QString& Dest);
  // DropFiles by the kind of items the panel holds.
  void DropLocal(TFilePanel* P, const QStringList& Paths, const QString& TargetDir, bool Move);
  void DropOnArchive(TFilePanel* P, const QStringList& Paths, const QString& TargetDir, bool Move);
  void DropOnRemote(TFilePanel* P, const QStringList& Paths, const QString& TargetDir, bool Move);
  // Packs Paths into the ZIP archive of Archive's location when it takes files and Asked(how the
  // question names it) says yes.
  void PackAfterQuestion(const TPanelLocation& Archive, const QStringList& Paths,
                         const std::function<bool(const QString& Target)>& Asked);
  // The remote versions of DeleteSelected, MakeDir and RenameCurrent.
  void DeleteRemoteSelected();
  void MakeRemoteDir();
  void RenameRemoteCurrent();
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
  QString FSearchMask = QStringLiteral("*");
  QString FSearchText;
  QString FContextFolder;
  QMenu* FContextMenu = nullptr;
  TFolderLaunchers FFolderLaunchers;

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
  QWidget* FQuickViewPane = nullptr;
  TFileView* FQuickViewer = nullptr;
  QLabel* FQuickViewInfo = nullptr;
  QTimer FQuickViewTimer;
};
