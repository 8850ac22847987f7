#pragma once
// The main window: header with launchers, two file panels, command line, function-key bar, status bar.

#include "uCommandTable.h"
#include "uKeyBar.h"
#include "uPanelLocation.h"
#include "uTypes.h"

#include <QPointF>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class TAppConfig;
class TCommandLine;
class TFilePanel;
class TFileView;
class TLaunchButton;
class TLauncherBar;
class TQuickViewPane;
class TRemoteEditList;
struct TFolderLaunchers;
struct TGitRunners;
struct TRemoteEdit;

// "3 items", or the one item's name in quotes.
QString DescribeItems(const QStringList& Paths);
// The rename dialog with OldName's base preselected. False when it was cancelled, the name stayed, or
// the new one is not a valid name (said in a message).
bool AskNewName(const QString& OldName, QString& NewName);

// The window holds the two panels and wires its parts to them: the launcher strip of the header,
// the command line, the function-key bar and the quick view; the command table holds what keys,
// buttons, menus and the palette run.
class TMainForm : public QWidget {
public:
  static constexpr int KeyButtonCount = TKeyBar::ButtonCount;

  explicit TMainForm(QWidget* Parent = nullptr);
  ~TMainForm() override;

  TFilePanel* LeftPanel() const { return FLeftPanel; }
  TFilePanel* RightPanel() const { return FRightPanel; }
  TFilePanel* ActivePanel() const { return FActivePanel; }
  TAppConfig& Config() const { return *FConfig; }
  const TCommandTable& Commands() const { return *FCommands; }
  QLineEdit* CommandEdit() const;
  QLabel* PromptText() const;
  int HistoryIndex() const;
  QWidget* LauncherStrip() const;
  const TFolderLaunchers& FolderLaunchers() const;
  QSplitter* Splitter() const { return FSplitter; }
  TLaunchButton* KeyButton(int Index) const { return FKeyBar->KeyButton(Index); }

  void SetActivePanel(TFilePanel* Panel);
  TFilePanel* OtherPanel() const;
  QString ActivePath() const;
  // While a job runs keys, commands, drops and closing are refused.
  bool Busy() const { return FBusy; }
  void SetBusy(bool Value) { FBusy = Value; }

  void UpdateCaption();
  void ApplyTheme();
  void ApplyLanguage();
  void SplitPanels();

  // Commands and keys.
  void FormKeyDown(quint16& Key, QChar& KeyChar, TShiftState Shift);
  // Runs a command of the table, as its key, its button, its menu item or its palette entry does.
  void RunCommand(TCommandId Id);
  void OpenInEditor(const QString& FileName);
  void ToggleHidden();
  void ToggleNumberOrder();
  // The settings window; after OK the configuration is saved and the window re-reads its texts, its
  // theme and the panel options.
  void ShowSettings();
  // The update check asked for by the user (the palette, the settings window).
  // The window is typing while the active path edit or the command line has the focus.
  bool Typing() const;
  void ShowPanelMenu(TFilePanel* Sender, QPointF ScreenPos);
  void ShowRecentMenu(TFilePanel* P);
  void ShowFavoritesMenu(TFilePanel* P);
  void ShowFolderMenu(TFilePanel* P, const QStringList& Items, QPointF Point, bool Favorites);
  QMenu* ContextMenu() const { return FContextMenu; }

  void ShowCommandPalette();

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
  QWidget* QuickViewPane() const;
  TFileView* QuickViewer() const;
  QLabel* QuickViewInfo() const;

  // Remote edit: the timer that watches the local copies of edited remote files; it runs while there
  // are any.
  const QTimer& RemoteEditTimer() const { return FRemoteEditTimer; }

protected:
  void paintEvent(QPaintEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void BuildLayout();
  QWidget* BuildHeader();
  QWidget* BuildCommandLine();
  QWidget* BuildStatusBar();
  TFilePanel* NewPanel();
  void PlaceWindow();
  void RestorePanels();
  void SaveState();
  void CheckSystemTheme();
  // Hidden entries, git states and the number order of both panels as the configuration has them.
  void ApplyPanelOptions();
  bool IsBuiltInKey(quint16 Key, TShiftState Shift) const;
  // Whether a branch switch in the working tree Root may run the repository's own hooks and filter
  // drivers: the answer given about exactly these, else the user's answer to a question that shows
  // them, remembered either way.
  bool ApproveGitRunners(const QString& Root, const TGitRunners& Runners);
  void BuildCommands();
  void BuildKeyTable();
  // A file command: refused while a job runs; the keyboard goes back to the list afterwards unless
  // the path edit has it.
  void RunOnFiles(const std::function<void()>& Command);
  void JobBusyChanged(bool Value, bool Failed);
  void AlignTabRows();
  // For a command whose window comes in a later version.
  // F3 and F4 on the cursor row: a file in the viewer or the editor, as a local copy where it is
  // no local file; other rows are opened (F3) or refused (F4). F4 on a server edits the selected
  // files (EditRemote).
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
  void ConnectServer();
  void CheckUpdatesAtStart();
  void DeleteRemoteSelected();
  void MakeRemoteDir();
  void RenameRemoteCurrent();
  void InsertCurrentName(bool FullPath);
  // Remote edit. F4 on a server: the selected files go into a new run folder and open in the editor.
  void EditRemote();
  // The timer's tick: the saved copies are offered for upload, unless a job runs or a window waits
  // for the user.
  void CheckRemoteEdits();
  // One question per edit; a declined version is handled, a failed upload is not.
  void AskUploads(const QList<TRemoteEdit*>& Edits);
  // Puts E's copy in the place of its remote file and refreshes the panels on its folder. Only an
  // upload the server got handles a version, the one it started with: a save while it ran is offered
  // again.
  void UploadEdit(TRemoteEdit& E);
  // At the close: the watch ends, and every unsent version is offered once more.
  void OfferUnsentEdits();

  QString FSearchMask = QStringLiteral("*");
  QString FSearchText;
  QString FContextFolder;
  QMenu* FContextMenu = nullptr;

  std::unique_ptr<TAppConfig> FConfig;
  std::unique_ptr<TCommandTable> FCommands;
  bool FDarkMode = true;
  bool FBusy = false;
  bool FStartupQueued = false;

  QWidget* FHeaderBar = nullptr;
  TLauncherBar* FLauncherBar = nullptr;
  TLaunchButton* FSettingsButton = nullptr;
  QWidget* FPanelArea = nullptr;
  QSplitter* FSplitter = nullptr;
  TFilePanel* FLeftPanel = nullptr;
  TFilePanel* FRightPanel = nullptr;
  TFilePanel* FActivePanel = nullptr;
  TCommandLine* FCommandLine = nullptr;
  TKeyBar* FKeyBar = nullptr;
  QWidget* FStatusBar = nullptr;
  QLabel* FStatusLeft = nullptr;
  QLabel* FStatusRight = nullptr;
  QTimer FThemeTimer;
  TQuickViewPane* FQuickView = nullptr;
  std::unique_ptr<TRemoteEditList> FRemoteEdits;
  QTimer FRemoteEditTimer;
  bool FCheckingEdits = false; // the upload questions are open
};
