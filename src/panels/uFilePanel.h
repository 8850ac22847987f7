#pragma once
// One of the two file panels: tabs, path bar, the list of a location, status line and quick filter.
// Where the panel is, is one location object (uPanelLocation.h); the panel never asks which kind.

#include "uFileEntry.h"
#include "uPanelLocation.h"
#include "uPanelTab.h"
#include "uTypes.h"

#include <QHash>
#include <QPointF>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class TDirWatcher;
class TDriveMenu;
class TFileListView;
class TLaunchButton;
class TPanelGit;
class TPanelKeyMap;
class TPanelListing;
class TRoundBox;
class TTabStrip;
struct TGitRunners;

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

  // The local folder: the one shown, or the one the panel came from.
  const QString& Path() const { return FLocation->Folder(); }
  const TPanelLocation& Location() const { return *FLocation; }
  TFileListView* List() const { return FList; }
  int TabIndex() const { return FTabs.Index(); }
  TSortMode SortMode() const;
  bool SortDesc() const;
  bool ShowHidden() const { return FShowHidden; }
  void SetShowHidden(bool Value);
  bool ShowGit() const;
  void SetShowGit(bool Value);
  bool AutoRefresh() const { return FAutoRefresh; }
  void SetAutoRefresh(bool Value);
  bool Active() const;
  void SetActive(bool Value);

  // Navigation and listing.
  // Shows a local folder (or opens a typed remote location), with the cursor on SelectName.
  void Navigate(const QString& APath, const QString& SelectName = QString());
  // What the path bar does with a typed path (Return).
  void OpenTypedPath(const QString& Text);
  // Lists the location again. QuietFailure: a failure of this listing was already said (a job that
  // failed reported it), so the location does not say it again.
  void Refresh(bool QuietFailure = false);
  bool FailureAlreadySaid() const { return FQuietFailure; }
  void GoUp();
  void OpenCurrent();
  void SetSort(TSortMode AMode, bool ADesc);
  void ToggleSort(TSortMode AMode);
  QString CurrentName() const;
  // The cursor row of the rows shown, nullptr when there is none.
  const TFileEntry* CursorRow() const;
  // The full path of the cursor row where rows are local files; '' on the parent row, in an empty
  // list, an archive or on a server.
  QString CurrentPath() const;
  // The cursor row's path when it is a folder of local files, else ''.
  QString FolderUnderCursor() const;
  // The git state of the listed row Name; gsNone when there is no such row.
  TGitState GitStateOf(const QString& Name) const;
  // A git status read was started and its result has not arrived yet.
  bool GitPending() const;
  // The git menu was asked for and its lists have not arrived yet.
  bool GitMenuPending() const;
  // The branch text at the right of the status row.
  QLabel* GitLabel() const { return FGitText; }
  // The items of the marked rows shown (else of the cursor row unless it is the parent row), of the
  // location's kind (TPanelLocation::ItemOf).
  QStringList SelectedItems() const;
  // SelectedItems where they are local files, else none.
  QStringList SelectedPaths() const;
  // The location shown, as the path edit shows it.
  QString LocationText() const { return FLocation->PathText(); }
  // Connects to a remote location (asking for a password while the server refuses the login) and lists
  // its start folder, else the login's home folder, else the local folder comes back. False when no
  // connection was made.
  bool OpenUrl(const QString& Url);
  // Shows the folder InnerDir of the archive ZipFile, read on the listing worker, with the cursor on
  // SelectName. An archive that cannot be read is named in a message and the local folder comes back.
  void OpenArchive(const QString& ZipFile, const QString& InnerDir, const QString& SelectName);
  // A list of found paths in place of the folder; LeaveResults returns to the folder from a location
  // that stands in for it.
  void ShowResults(const QStringList& Paths);
  void LeaveResults();
  // Shows Location (another one, of any kind) with the cursor on SelectName once its rows arrive.
  void ShowLocation(std::unique_ptr<TPanelLocation> Location, const QString& SelectName);
  // Shows the local folder, or the nearest one left when it went, without history: leaves any other
  // location (freeing the current tab's session).
  void ShowLocalFolder(const QString& SelectName = QString());
  // The first listing of the location shown failed: the location and rows shown before come back.
  void ShowPrevious();
  // Lists the location shown again as a new listing, with the cursor on SelectName; a listing of it
  // already on its way takes that cursor instead.
  void ListAgain(const QString& SelectName);
  // A listing was asked for and has not arrived whole; the rows shown may still be those before.
  bool ListingPending() const;

  // Key with Shift is one of the panel's own keys (its keyboard map or the list's cursor keys),
  // whatever state the panel is in.
  bool OwnsKey(quint16 Key, TShiftState Shift) const;

  void ShowFilter();
  // Empties the quick filter (the list shows all rows again), hides it and focuses the list.
  void ClearFilter();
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
  // As a press of the recent-folders button.
  void ClickRecent();
  QPointF RecentMenuPoint() const;
  QPointF FavoritesMenuPoint() const;
  TTabStrip* TabStrip() const { return FTabStrip; }
  TDriveMenu* DriveMenu() const { return FDriveMenu; }
  QLineEdit* PathEdit() const { return FPathEdit; }
  QLineEdit* FilterEdit() const { return FFilterEdit; }
  TLaunchButton* DriveButton() const { return FDriveButton; }
  QString StatusText() const;
  // The panel's tabs are worth a strip: several tabs, or a remote one. SetTabRowShared shows the strip
  // all the same, while the other panel shows its own.
  bool WantsTabStrip() const;
  void SetTabRowShared(bool Value);

  // The list's cursor or listing changed (Sender is the list).
  void SetOnCursorChanged(std::function<void(TFileListView* Sender)> Handler);

  TNotifyEvent OnActivated;
  // Navigate showed a local folder, or OpenArchive an archive: the folder is a recent one.
  TNotifyEvent OnPathChanged;
  // Another location is shown (also the one before coming back after a failed listing).
  TNotifyEvent OnLocationChanged;
  TNotifyEvent OnDragDone;
  TNotifyEvent OnRecentClick;
  TNotifyEvent OnFavoritesClick;
  // The first folder of a new connection was listed.
  TNotifyEvent OnRemoteOpened;
  // WantsTabStrip changed.
  TNotifyEvent OnTabsChanged;
  TContextMenuEvent OnContextMenu;
  TPanelDropEvent OnDropFiles;
  // Asked before a branch switch in the working tree Root of a repository with hooks or filter
  // drivers of its own; true lets the switch run them. Unset: they never run.
  TGitRunnersEvent OnApproveGitRunners;

protected:
  void paintEvent(QPaintEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  // What was shown before a new location, for when its first listing fails.
  struct TShownBefore {
    std::unique_ptr<TPanelLocation> Location;
    QList<TFileEntry> Rows;
    QString CursorName;
    QString Filter;
  };

  void BuildLayout();
  QWidget* BuildPathRow();
  QWidget* BuildStatusRow();
  void WireList();
  void WireListing();
  void Raise(const TNotifyEvent& Event);

  // Makes Location the one shown, and the path bar, watcher, git display and tabs say so.
  void SetLocation(std::unique_ptr<TPanelLocation> Location);
  void LocationShown();
  // A new listing of the location shown, with the cursor on SelectName; Reading: the reading row
  // shows until its rows arrive.
  void ListLocation(const QString& SelectName, bool Reading, int DefaultRow = 0);
  TListOptions ListOptions() const;
  void ListingShown(bool Whole);
  void ListingFailed(const QString& Message);
  QString CursorRowName() const;
  // The marked rows shown, else the cursor row unless it is the parent row.
  QList<TFileEntry> SelectedRows() const;
  void UpdateStatus();
  void UpdateDriveButton();
  void UpdateSortIndicator();
  void HeaderClick(int Column);
  bool FilterKey(quint16 Key);
  bool PathKey(quint16 Key);
  void StartDrag();
  void DropFiles(const QStringList& Files, int Row);
  void DriveChosen();
  void RefreshTick();
  void ResetFilter();

  // Tabs.
  void UpdateTabs();
  void LoadTab();
  void LeaveTab();
  // Frees the current tab's session, which ends its connection.
  void CloseRemote();

  TPanelTabs FTabs;
  bool FNoHistory = false;
  bool FTabRowShared = false;
  bool FQuietFailure = false;
  bool FTabStripWanted = false;
  bool FShowHidden = false;
  bool FAutoRefresh = true;
  bool FFilterGuard = false;
  QHash<QString, QString> FLastFolderByDrive;
  std::unique_ptr<TPanelLocation> FLocation;
  // Set from a new location until its first listing arrived whole or failed.
  bool FFirstListing = false;
  std::optional<TShownBefore> FShownBefore;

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
  std::unique_ptr<TPanelListing> FListing;
  std::unique_ptr<TPanelGit> FGit;
  std::unique_ptr<TPanelKeyMap> FKeys;
};
