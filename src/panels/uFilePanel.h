#pragma once
// One of the two file panels: tabs, path bar, the list of a location, status line and quick filter.

#include "uFileEntry.h"
#include "uGitStatusFetcher.h"
#include "uListingFetcher.h"
#include "uPanelTab.h"
#include "uTypes.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointF>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class TDirWatcher;
class TDriveMenu;
class TFileListView;
class TLaunchButton;
class TRemoteSession;
struct TRemoteItem;
class TRoundBox;
class TTabStrip;

class TFilePanel : public QWidget {
public:
  using TNotifyEvent = std::function<void(TFilePanel* Sender)>;
  using TContextMenuEvent = std::function<void(TFilePanel* Sender, QPointF ScreenPos)>;
  using TPanelDropEvent =
      std::function<void(TFilePanel* Sender, const QStringList& Files, const QString& TargetDir, bool Move)>;
  using TGitRunnersEvent =
      std::function<bool(TFilePanel* Sender, const QString& Root, const TGitRunners& Runners)>;

  explicit TFilePanel(QWidget* Parent = nullptr);
  ~TFilePanel() override;

  const QString& Path() const { return FPath; }
  TFileListView* List() const { return FList; }
  int TabIndex() const { return FTabs.Index(); }
  bool InResults() const { return FInResults; }
  // The current tab's session while a remote folder is shown, else nullptr; the tab owns it.
  TRemoteSession* Remote() const { return FRemote; }
  // The remote folder shown, ending with '/'; '' unless remote.
  const QString& RemoteDir() const { return FRemoteDir; }
  bool IsRemote() const { return FRemote != nullptr; }
  bool IsArchive() const { return !FArchiveFile.isEmpty(); }
  // The archive shown ('' when none) and the folder inside it ('' at its root, else ending with '/').
  const QString& ArchiveFile() const { return FArchiveFile; }
  const QString& ArchiveDir() const { return FArchiveDir; }
  TSortMode SortMode() const { return FSortMode; }
  bool SortDesc() const { return FSortDesc; }
  bool ShowHidden() const { return FShowHidden; }
  void SetShowHidden(bool Value);
  bool ShowGit() const { return FShowGit; }
  void SetShowGit(bool Value);
  bool AutoRefresh() const { return FAutoRefresh; }
  void SetAutoRefresh(bool Value);
  bool Active() const;
  void SetActive(bool Value);

  // Navigation and listing.
  void Navigate(const QString& APath, const QString& SelectName = QString());
  void Refresh();
  void GoUp();
  void OpenCurrent();
  void SetSort(TSortMode AMode, bool ADesc);
  void ToggleSort(TSortMode AMode);
  QString CurrentName() const;
  // The full path of the cursor row of a local folder or a result list, whose names may be relative
  // to Path or absolute; '' on the parent row, in an empty list, an archive or on a server.
  QString CurrentPath() const;
  QString FolderUnderCursor() const;
  // The git state of the listed row Name; gsNone when there is no such row.
  TGitState GitStateOf(const QString& Name) const;
  // A git status read was started and its result has not arrived yet.
  bool GitPending() const { return FGitFetcher->Busy(); }
  // The git menu was asked for and its lists have not arrived yet.
  bool GitMenuPending() const { return FGitMenuRun.Busy(); }
  // The branch text at the right of the status row.
  QLabel* GitLabel() const { return FGitText; }
  QStringList SelectedPaths() const;
  // The location shown, as the path edit shows it.
  QString LocationText() const;
  // Connects to a remote location (asking for a password while the server refuses the login) and
  // shows its folder; true when a remote folder is shown at the end.
  bool OpenUrl(const QString& Url);
  // Lists Dir of the session shown, with the cursor on SelectName; a failure is shown unless Quiet,
  // and the rows shown stay.
  bool LoadRemoteDir(const QString& Dir, const QString& SelectName, bool Quiet);
  // The location of RemoteDir, or of its entry Name: the address without password and the path,
  // written so that it reads back as exactly that path (PercentEncodedPath); '' unless remote.
  QString RemoteUrl(const QString& Name = QString()) const;
  // Remote paths of the marked rows shown (else of the cursor row); folders end with '/'.
  QStringList SelectedRemotePaths() const;
  // Downloads Name of RemoteDir into a new run folder of RemoteCopyPrefix (MakeRunTempFolder); the
  // local copy's path, or '' after a failure (shown) or a cancel.
  QString DownloadToTemp(const QString& Name);
  // The prefix of the run folders that hold local copies of remote files: the main window removes
  // them when the program ends, and those of a crashed run at the next start.
  static QString RemoteCopyPrefix();
  // Shows the folder InnerDir of the archive ZipFile, read on the listing worker, with the cursor on
  // SelectName. An archive that cannot be read is named in a message and the local folder comes back.
  void OpenArchive(const QString& ZipFile, const QString& InnerDir, const QString& SelectName);
  // Names inside the archive of the marked rows shown (else of the cursor row); folders end with '/'.
  QStringList SelectedArchiveItems() const;
  // Extracts Name of ArchiveDir into a new run folder of ArchiveCopyPrefix under the progress runner;
  // the local copy's path, or '' after a failure (shown) or a cancel.
  QString ExtractToTemp(const QString& Name);
  // The prefix of the run folders that hold local copies of archive entries, removed as those of
  // RemoteCopyPrefix are.
  static QString ArchiveCopyPrefix();
  // A list of found paths in place of the folder; LeaveResults returns to the folder.
  void ShowResults(const QStringList& Paths);
  void LeaveResults();
  int ResultCount() const { return FResultCount; }
  // A listing was asked for and has not arrived whole; the rows shown are still those of Path.
  bool ListingPending() const { return FFetcher->Busy(); }

  // Key with Shift is one of the panel's own keys (its keyboard map or the list's cursor keys),
  // whatever state the panel is in.
  bool OwnsKey(quint16 Key, TShiftState Shift) const;

  void ShowFilter();
  void EditPath();
  bool PathEditFocused() const;
  void FocusList();
  void AskMarkMask(bool Value);
  void ShowGitMenu();
  void ApplyTheme();
  void ApplyLanguage();

  // Tabs and history.
  void NewTab();
  void CloseTab();
  void CloseTabAt(int Index);
  void SwitchTab(int Index);
  void CycleTab(int Delta);
  void OpenInTab(const QString& Dir);
  QStringList TabPaths() const { return FTabs.Paths(); }
  void RestoreTabs(const QStringList& Paths, int AIndex, const QString& Fallback);
  void GoBack();
  void GoForward();
  int TabCount() const { return FTabs.Count(); }

  // Path bar.
  void ShowDrives();
  QPointF RecentMenuPoint() const;
  QPointF FavoritesMenuPoint() const;
  TTabStrip* TabStrip() const { return FTabStrip; }
  TDriveMenu* DriveMenu() const { return FDriveMenu; }
  QLineEdit* PathEdit() const { return FPathEdit; }
  QLineEdit* FilterEdit() const { return FFilterEdit; }
  TLaunchButton* DriveButton() const { return FDriveButton; }
  QString StatusText() const;

  // The list's cursor or listing changed (Sender is the list).
  void SetOnCursorChanged(std::function<void(TFileListView* Sender)> Handler);

  TNotifyEvent OnActivated;
  TNotifyEvent OnPathChanged;
  TNotifyEvent OnDragDone;
  TNotifyEvent OnRecentClick;
  TNotifyEvent OnFavoritesClick;
  TNotifyEvent OnRemoteOpened;
  // Another remote folder is shown (also the first of a connection, and a remote tab's when it comes back).
  TNotifyEvent OnRemoteDirChanged;
  TContextMenuEvent OnContextMenu;
  TPanelDropEvent OnDropFiles;
  // Asked before a branch switch in the working tree Root of a repository with hooks or filter
  // drivers of its own; true lets the switch run them. Unset: they never run.
  TGitRunnersEvent OnApproveGitRunners;

protected:
  void paintEvent(QPaintEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void BuildLayout();
  QWidget* BuildPathRow();
  QWidget* BuildStatusRow();
  void WireList();
  void Raise(const TNotifyEvent& Event);

  // ---- Listing: every listing reaches the list through ReceiveRows ----
  // What the panel does with the rows of the listing it waits for.
  enum TListingKind {
    lkNew,    // another listing: the cursor on SelectName (else DefaultRow), no filter
    lkUpdate, // the listing shown, read again or sorted: cursor, marks and folder sizes carried over
  };
  struct TListingRequest {
    TListingKind Kind = lkNew;
    QString SelectName;
    int DefaultRow = 0;
    bool KeepMarks = true; // lkUpdate: marks and folder sizes carried over by name
    bool Results = false;  // a result list: ResultCount follows it
    TSortMode Mode = smName; // the order the rows come in
    bool Desc = false;
    // lkNew: rows of the new location are shown already (the reading row, first rows), with the
    // cursor on ShownCursor.
    bool ShownOwn = false;
    QString ShownCursor;
    // An archive listing: why it failed, set on the worker before its rows arrive.
    std::shared_ptr<std::optional<QString>> Failure;
  };
  TListingRequest NewRequest(TListingKind Kind) const;
  // Runs Source on the worker; a listing ready within a moment is shown before this returns, else
  // Reading shows the reading row (a new location) or leaves the listing shown until it arrives.
  void RequestListing(TRowSource Source, const TListingRequest& Request, bool Reading);
  TRowSource LocalSource() const;
  TRowSource PathsSource(const QStringList& Paths) const;
  void ReceiveRows(QList<TFileEntry> Rows, bool Final);
  void ShowOwnRows(QList<TFileEntry> Rows);
  // Today's refresh rule on Rows: marks (when KeepMarks) and folder sizes of the shown rows by name;
  // the cursor index of CursorName, else the old cursor row number.
  int CarryOver(QList<TFileEntry>& Rows, const QString& CursorName, bool KeepMarks) const;
  QString CursorRowName() const;
  // The full path of a row: result rows outside the folder carry their full path as name.
  QString RowPath(const QString& Name) const;
  void RefreshResults();
  // P when it is a folder, else its nearest existing ancestor, else the home folder.
  static QString NearestFolder(const QString& P);
  // Navigates to Path, or the nearest folder left when it went, without history: leaves a result
  // list or a remote folder (freeing the current tab's session).
  void ShowLocalFolder();
  // The marked rows shown, else the cursor row unless it is the parent row.
  QList<TFileEntry> SelectedRows() const;
  void UpdateStatus();
  void UpdateDriveButton();
  void UpdateSortIndicator();
  void UpdateTabs();
  void LoadTab();

  // ---- Remote mode ----
  bool ConnectRemote(TRemoteSession& Session);
  // Dir's entries through the progress runner, cancelable at once; false after a failure (shown
  // unless Quiet) or a cancel.
  bool ListRemote(const QString& Dir, QList<TRemoteItem>& Items, bool Quiet);
  void ShowRemoteItems(const QList<TRemoteItem>& Items, const QString& SelectName);
  // Forgets the remote location and frees the current tab's session.
  void CloseRemote();
  void RemoteGoUp();
  void OpenRemoteRow(const TFileEntry& E);
  void RememberCursorName();

  // ---- Archive mode ----
  void ListArchive(TListingKind Kind, const QString& SelectName);
  void ArchiveListingFailed(const QString& Message);
  // ArchiveFile, then ArchiveDir, each separator the path delimiter.
  QString ArchiveText() const;
  QString ArchiveStatusText() const;
  void ArchiveGoUp();
  void OpenArchiveRow(const TFileEntry& E);
  void OpenArchiveItem(const QString& Name);
  void HeaderClick(int Column);
  void BuildKeyRules();
  void PanelKeyDown(quint16& Key, QChar& KeyChar, TShiftState Shift);
  bool FilterKey(quint16 Key);
  bool PathKey(quint16 Key);
  void TypeAheadChar(QChar C);
  int CalcFolderSize(int Index);
  bool TypeAheadActive() const;
  void StartDrag();
  void DropFiles(const QStringList& Files, int Row);
  void DriveChosen();
  void RefreshTick();
  void ResetFilter();

  // ---- Git ----
  // Local folders only: remote, archive and result rows never carry git states.
  bool ShowsLocalFolder() const;
  // Starts a status read of Path (unless Force, at most one per 2 s), or clears the git display where
  // it is off or the panel shows no local folder.
  void RefreshGit(bool Force);
  void GitInfoArrived(std::unique_ptr<TGitInfo> Info);
  // Each row's Git from the last status read; true when any changed.
  bool SetGitStates(QList<TFileEntry>& Rows) const;
  void ApplyGitStates();
  void ShowGitText(const QString& Text);
  void ChooseFromGitMenu(const QString& Root, const TGitBranchMenu& Menu);
  void SwitchGitBranch(const QString& Root, const QString& Branch, const TGitRunners& Runners);

  // One rule of the keyboard map: whether it is about this key, character and modifiers, and what
  // it does. Act returns false when the panel's state does not call for it; the next rule is tried.
  using TKeyTest = std::function<bool(quint16 Key, QChar KeyChar, TShiftState Shift)>;
  struct TKeyRule {
    TKeyTest Applies;
    TKeyTest Act;
  };
  std::vector<TKeyRule> FKeyRules;
  TPanelTabs FTabs;
  bool FNoHistory = false;
  QString FPath;
  bool FShowHidden = false;
  bool FShowGit = true;
  bool FAutoRefresh = true;
  bool FInResults = false;
  int FResultCount = 0;
  TRemoteSession* FRemote = nullptr; // the current tab's session, not owned
  QString FRemoteDir;
  bool FRemoteRows = false; // the rows shown are a remote listing, also after the session went
  QString FArchiveFile;
  QString FArchiveDir;
  TSortMode FSortMode = smName;
  bool FSortDesc = false;
  QString FTypeAhead;
  QElapsedTimer FTypeAheadTick;
  bool FFilterGuard = false;
  QHash<QString, QString> FLastFolderByDrive;

  QWidget* FAccentStrip = nullptr;
  TTabStrip* FTabStrip = nullptr;
  TLaunchButton* FDriveButton = nullptr;
  TLaunchButton* FRecentButton = nullptr;
  TLaunchButton* FFavoritesButton = nullptr;
  TRoundBox* FPathBox = nullptr;
  QLineEdit* FPathEdit = nullptr;
  TFileListView* FList = nullptr;
  QLineEdit* FFilterEdit = nullptr;
  QLabel* FStatusText = nullptr;
  QLabel* FGitText = nullptr;
  TDriveMenu* FDriveMenu = nullptr;
  std::unique_ptr<TDirWatcher> FWatcher;
  QTimer FRefreshTimer;
  std::unique_ptr<TListingFetcher> FFetcher;
  std::unique_ptr<TGitStatusFetcher> FGitFetcher;
  std::unique_ptr<TGitInfo> FGitInfo; // the last status read; none while nothing was read or git is off
  QElapsedTimer FGitTick;             // when the last status read started
  TLatestRun FGitMenuRun;
  TListingRequest FRequest;
  // A Refresh came while a listing was on its way: it runs when that arrives.
  bool FRefreshAfterListing = false;
};
