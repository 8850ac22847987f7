/*
 * Shows one location at a time (a local folder, an archive, a result list or a server) as a file
 * list, with tabs, a path row and a status row around it. A move to another location goes through
 * SetLocation, which puts the old one aside in FShownBefore, and ListLocation, which starts the
 * reading in FListing. ListingShown then drops the old one, or ListingFailed lets the location
 * react. What differs between kinds of location is asked of FLocation through Can() and its
 * virtual calls, while keys, git states and sorting are left to FKeys, FGit and FListing.
 */
#include "uFilePanel.h"

#include "uArchive.h"
#include "uArchiveLocation.h"
#include "uDialogs.h"
#include "uDirWatch.h"
#include "uDriveMenu.h"
#include "uDrives.h"
#include "uFileListView.h"
#include "uKeyCodes.h"
#include "uLang.h"
#include "uLaunchButton.h"
#include "uLocalFolder.h"
#include "uLocalLocation.h"
#include "uPanelGit.h"
#include "uPanelKeyMap.h"
#include "uPanelListing.h"
#include "uPlatformEntries.h"
#include "uPlatformFolders.h"
#include "uPlatformGui.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uRemote.h"
#include "uResultLocation.h"
#include "uRoundBox.h"
#include "uTabStrip.h"
#include "uTheme.h"
#include "uThemeStyle.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr int AccentHeight = 3;
constexpr int PathRowHeight = 34;
constexpr int StatusRowHeight = 26;
constexpr int FilterWidth = 180;
constexpr int RefreshDelayMs = 400;
constexpr int DriveButtonWidth = 56;
// A host name cut to a few letters could read as another one ("local" of "localhost"): the button
// grows for it, up to this.
constexpr int HostButtonMaxWidth = 160;
const QString RecentSymbol = QString(QChar(0x25F7));    // a clock face; a circle arrow would read as "reload"
const QString FavoritesSymbol = QString(QChar(0x2605)); // black star
const QString DefaultMask = QStringLiteral("*");

} // namespace

// The order matters: BuildLayout creates FList and FGitText, which FListing and FGit are then
// given by reference, and WireListing assigns to FListing's events. ApplyTheme comes last because
// it recolours widgets that must exist by then.
TFilePanel::TFilePanel(QWidget* Parent)
    : QWidget(Parent), FLocation(std::make_unique<TLocalLocation>(QString())),
      FWatcher(std::make_unique<TDirWatcher>()) {
  BuildLayout();
  FListing = std::make_unique<TPanelListing>(*FList);
  FGit = std::make_unique<TPanelGit>(*this, *FGitText);
  FKeys = std::make_unique<TPanelKeyMap>(*this);
  WireList();
  WireListing();
  // Each change restarts the single-shot timer, so a burst ends in one refresh: changes at 0, 300
  // and 600 ms give a single tick at 1000 ms.
  FWatcher->OnChange = [this](TDirWatcher*) { FRefreshTimer.start(); };
  FRefreshTimer.setSingleShot(true);
  FRefreshTimer.setInterval(RefreshDelayMs);
  connect(&FRefreshTimer, &QTimer::timeout, this, [this] { RefreshTick(); });
  ApplyTheme();
}

// FGit and FListing were built on child widgets, which QWidget's destructor deletes only after
// this body, so those references are still good here. Resetting them by hand also fixes their
// order, whatever the order of the member declarations.
TFilePanel::~TFilePanel() {
  FGit.reset();
  FListing.reset();
  FWatcher->Stop();
}

void TFilePanel::BuildLayout() {
  auto* Box = new QVBoxLayout(this);
  Box->setContentsMargins(0, 0, 0, 0);
  Box->setSpacing(0);
  FAccentStrip = new QWidget(this);
  FAccentStrip->setFixedHeight(AccentHeight);
  FAccentStrip->setAutoFillBackground(true);
  Box->addWidget(FAccentStrip);
  FTabStrip = new TTabStrip(this);
  FTabStrip->setFixedHeight(TTabStrip::StripHeight);
  FTabStrip->hide();
  // The panel becomes the active one before its tabs change, so a handler of OnActivated still
  // sees the old tab. The focus goes to the list in the end, whether the tab was switched or
  // closed.
  FTabStrip->OnTabClick = [this](TTabStrip*, int Index, Qt::MouseButton Button) {
    Raise(OnActivated);
    if (Button == Qt::MiddleButton)
      CloseTabAt(Index);
    else
      SwitchTab(Index);
    FocusList();
  };
  FTabStrip->OnTabClose = [this](TTabStrip*, int Index) {
    Raise(OnActivated);
    CloseTabAt(Index);
    FocusList();
  };
  Box->addWidget(FTabStrip);
  Box->addWidget(BuildPathRow());
  FList = new TFileListView(this);
  Box->addWidget(FList, 1);
  Box->addWidget(BuildStatusRow());

  FDriveMenu = new TDriveMenu(this);
  FDriveMenu->OnChoose = [this](TDriveMenu*) { DriveChosen(); };
  FDriveMenu->OnNotReady = [this](TDriveMenu* Menu) {
    FocusList();
    ShowError(DriveNotReadyMessage(Menu->Chosen()));
  };
  FDriveMenu->OnCancel = [this](TDriveMenu*) { FocusList(); };
}

QWidget* TFilePanel::BuildPathRow() {
  auto* Row = new QWidget(this);
  Row->setFixedHeight(PathRowHeight);
  auto* Box = new QHBoxLayout(Row);
  Box->setContentsMargins(4, 4, 4, 4);
  Box->setSpacing(4);
  auto NewButton = [Row](const QString& Caption, int Width) {
    auto* B = new TLaunchButton(Row);
    B->SetCaption(Caption);
    B->setFixedWidth(Width);
    return B;
  };
  // The caption is only a placeholder: UpdateDriveButton sets the real one, and the width with it,
  // whenever a location is shown.
  FDriveButton = NewButton(DrivePlaceholder, DriveButtonWidth);
  FDriveButton->OnClick = [this](TLaunchButton*) { ShowDrives(); };
  FRecentButton = NewButton(RecentSymbol, 32);
  FRecentButton->OnClick = [this](TLaunchButton*) { ClickRecent(); };
  FFavoritesButton = NewButton(FavoritesSymbol, 32);
  FFavoritesButton->OnClick = [this](TLaunchButton*) {
    Raise(OnActivated);
    Raise(OnFavoritesClick);
  };
  FPathBox = new TRoundBox(Row);
  FPathEdit = FPathBox->Edit();
  // Enter and Escape of the edit are handled in eventFilter, which also activates the panel when
  // the edit gets the focus.
  FPathEdit->installEventFilter(this);
  Box->addWidget(FDriveButton);
  Box->addWidget(FPathBox, 1);
  Box->addWidget(FRecentButton);
  Box->addWidget(FFavoritesButton);
  return Row;
}

QWidget* TFilePanel::BuildStatusRow() {
  auto* Row = new QWidget(this);
  Row->setFixedHeight(StatusRowHeight);
  auto* Box = new QHBoxLayout(Row);
  Box->setContentsMargins(4, 2, 10, 2);
  Box->setSpacing(8);
  FFilterEdit = new QLineEdit(Row);
  FFilterEdit->setFixedWidth(FilterWidth);
  // Not a tab stop: Tab goes from list to list, and a shown filter must not catch it on the way.
  FFilterEdit->setFocusPolicy(Qt::ClickFocus);
  QFont F = FFilterEdit->font();
  SetUIFont(F);
  FFilterEdit->setFont(F);
  FFilterEdit->hide();
  FFilterEdit->installEventFilter(this);
  // Qt emits textEdited for the user's typing only, not for setText or clear. Code that changes
  // the text itself must therefore call FList->SetFilter as well, as ClearFilter and ShowPrevious
  // do.
  connect(FFilterEdit, &QLineEdit::textEdited, this, [this](const QString& Text) {
    if (FFilterGuard)
      return;
    FList->SetFilter(Text);
    UpdateStatus();
  });
  FStatusText = NewUIText(Row);
  FGitText = NewUIText(Row);
  // The label must receive the mouse itself: eventFilter opens the git menu on its button release,
  // and the pointing hand shows that it can be clicked.
  FGitText->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  FGitText->setCursor(Qt::PointingHandCursor);
  FGitText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  FGitText->installEventFilter(this);
  Box->addWidget(FFilterEdit);
  Box->addWidget(FStatusText, 1);
  Box->addWidget(FGitText);
  return Row;
}

void TFilePanel::WireList() {
  FList->OnActivated = [this](TFileListView*) { Raise(OnActivated); };
  FList->OnOpen = [this](TFileListView*) { OpenCurrent(); };
  FList->OnKeyDown = [this](quint16& Key, QChar& KeyChar, TShiftState Shift) { FKeys->KeyDown(Key, KeyChar, Shift); };
  FList->OnContextMenu = [this](TFileListView*, QPointF ScreenPos) {
    if (OnContextMenu)
      OnContextMenu(this, ScreenPos);
  };
  FList->OnMarksChanged = [this](TFileListView*) { UpdateStatus(); };
  FList->OnFilterReset = [this](TFileListView*) { ResetFilter(); };
  FList->OnHeaderClick = [this](TFileListView*, int Column) { HeaderClick(Column); };
  FList->OnStartDrag = [this](TFileListView*) { StartDrag(); };
  FList->OnDropFiles = [this](TFileListView*, const QStringList& Files, int Row) { DropFiles(Files, Row); };
}

void TFilePanel::WireListing() {
  FListing->OnArrive = [this](QList<TFileEntry>& Rows) { FGit->SetStates(Rows); };
  FListing->OnShown = [this](bool Whole) { ListingShown(Whole); };
  FListing->OnFailed = [this](const QString& Message) { ListingFailed(Message); };
  FListing->OnRefreshDue = [this] { Refresh(); };
}

// Handlers are optional; calling an empty std::function would throw, hence the test.
void TFilePanel::Raise(const TNotifyEvent& Event) {
  if (Event)
    Event(this);
}

// There is one slot, so a new handler replaces the one before. It receives the list, not the
// panel.
void TFilePanel::SetOnCursorChanged(std::function<void(TFileListView*)> Handler) {
  FList->OnRowChanged = std::move(Handler);
}

// ---- Where the panel is ----

void TFilePanel::Navigate(const QString& APath, const QString& SelectName) {
  // Server addresses are sorted out first, before the text is expanded as a local path.
  if (IsRemoteUrl(APath.trimmed())) {
    OpenUrl(APath.trimmed());
    return;
  }
  // Relative text is resolved against CurrentFolder().
  const QString T = TypedFolder(APath, [](const QString& Text) { return ExpandTypedPath(Text, CurrentFolder()); });
  if (T.isEmpty())
    return;
  if (!IsFolder(T)) {
    QApplication::beep();
    return;
  }
  // Recorded before the tab's path is overwritten, while Path() still gives the folder being left.
  // ShowLocalFolder sets FNoHistory so that a fallback leaves no entry.
  if (!FNoHistory)
    FTabs.Current().RecordNavigation(Path(), T);
  FTabs.Current().Path = T;
  CloseRemote();
  ShowLocation(std::make_unique<TLocalLocation>(T), SelectName);
  Raise(OnPathChanged);
}

// A folder opens; a file opens its folder with the cursor on it. An archive opens at its top, and a
// path into one (the archive's index is not read for it here) at the folder before the last name,
// with the cursor on that name; a path that ends with a slash opens the folder it names.
void TFilePanel::OpenTypedPath(const QString& Text) {
  const QString T = IsRemoteUrl(Text.trimmed())
                        ? QString()
                        : TypedFolder(Text, [](const QString& S) { return ExpandTypedPath(S, CurrentFolder()); });
  // Navigate handles a server address, empty text and a plain folder by itself, and it gets the
  // text as typed because it does its own expanding.
  if (T.isEmpty() || IsFolder(T)) {
    Navigate(Text);
    return;
  }
  QString File = T;
  QStringList Inside;
  // Climbs to the nearest existing path and collects the names dropped on the way, in order. For
  // a.zip/docs/read.txt it stops at a.zip with Inside holding docs and read.txt. The second
  // condition ends the loop at a root, which is its own parent.
  while (!PathExists(File) && ParentFolder(File) != File) {
    Inside.prepend(LastComponent(File));
    File = ParentFolder(File);
  }
  // Names left over below something that is not an archive cannot be opened, and neither can a
  // remainder that stopped at a folder, as happens for a mistyped name.
  if (!IsFile(File) || (!Inside.isEmpty() && !IsArchiveFile(File))) {
    QApplication::beep();
    return;
  }
  Navigate(ParentFolder(File), LastComponent(File));
  // A plain file is done once the cursor is on it. The path is compared because Navigate can
  // refuse the folder, and the archive must not open over some other one.
  if (!IsArchiveFile(File) || Path() != ParentFolder(File))
    return;
  // The empty name takes the place of the last one, so takeLast leaves the whole path as the
  // folder. Inside of docs alone gives the top folder with the cursor on docs; docs plus the empty
  // name gives the folder docs/ and no name to select.
  if (Text.endsWith(u'/') && !Inside.isEmpty())
    Inside << QString();
  const QString Name = Inside.isEmpty() ? QString() : Inside.takeLast();
  OpenArchive(File, Inside.isEmpty() ? QString() : Inside.join(u'/') + u'/', Name);
}

// The rows shown stay while the same listing is read again; another gets the reading row.
void TFilePanel::ShowLocation(std::unique_ptr<TPanelLocation> Location, const QString& SelectName) {
  // Compared first, because SetLocation replaces FLocation.
  const bool Same = Location->SameListing(*FLocation);
  SetLocation(std::move(Location));
  ListLocation(SelectName, !Same);
}

void TFilePanel::SetLocation(std::unique_ptr<TPanelLocation> Location) {
  // The snapshot has to be taken before the new listing starts, since new entries clear the list's
  // filter and replace its rows. The cursor is kept by name, and ShowPrevious looks its row up
  // again. Copying the rows is cheap, as QList shares its data until one side changes.
  TShownBefore Before;
  Before.Rows = FList->AllEntries();
  Before.CursorName = CursorRowName();
  Before.Filter = FList->Filter();
  Before.Location = std::exchange(FLocation, std::move(Location));
  FShownBefore = std::move(Before);
  // Set here and cleared by the first whole listing or by a failure, so that both can tell a
  // location just entered from one that is being read again.
  FFirstListing = true;
  FKeys->ResetTypeAhead();
  LocationShown();
}

// Brings everything but the rows in line with FLocation. Both SetLocation and ShowPrevious call
// it, so it must run after FLocation has been assigned.
void TFilePanel::LocationShown() {
  FPathEdit->setText(LocationText());
  UpdateDriveButton();
  FWatcher->Watch(FAutoRefresh && FLocation->Can(laFolder) ? Path() : QString());
  FGit->Refresh(true);
  UpdateTabs();
  Raise(OnLocationChanged);
}

// Reads the location from scratch: the source gets no earlier rows, unlike in Refresh, which
// passes the current ones for an update.
void TFilePanel::ListLocation(const QString& SelectName, bool Reading, int DefaultRow) {
  TPanelListing::TRequest Request;
  Request.SelectName = SelectName;
  Request.DefaultRow = DefaultRow;
  Request.Reading = Reading;
  Request.ParentRow = FLocation->HasParentRow();
  FListing->Start(FLocation->Source(ListOptions(), {}), Request);
}

// The sort order is kept in FListing alone and read from there for each request, so a request
// always carries the order in force.
TListOptions TFilePanel::ListOptions() const { return {FShowHidden, FListing->SortMode(), FListing->SortDesc()}; }

// A new request would break the one on its way (a server connects again after that).
void TFilePanel::ListAgain(const QString& SelectName) {
  // SetLocation does not stop or start a request, so while FFirstListing is set the one on its way
  // may belong to the location before. It is retargeted only once the present location has been
  // listed.
  if (!FFirstListing && FListing->Retarget(SelectName))
    return;
  ListLocation(SelectName, false);
}

bool TFilePanel::ListingPending() const { return FListing->Busy(); }

// The location before is kept until the new one's rows are there, for a first listing that fails.
void TFilePanel::ListingShown(bool Whole) {
  UpdateStatus();
  if (Whole)
    FQuietFailure = false;
  // The exchange runs only for a whole listing, thanks to the short circuit, so rows that arrive
  // in part neither use up the flag nor drop the location kept for a failure.
  if (!Whole || !std::exchange(FFirstListing, false))
    return;
  // Both the flag and the snapshot are settled before the location is told, so a Listed that moves
  // the panel on can set them anew.
  FShownBefore.reset();
  FLocation->Listed(*this);
}

void TFilePanel::ListingFailed(const QString& Message) {
  // The first-listing flag is cleared before the location handles the failure, but FQuietFailure
  // only afterwards, so it still holds its value during the call.
  FLocation->ListingFailed(*this, Message, std::exchange(FFirstListing, false));
  FQuietFailure = false;
}

void TFilePanel::ShowPrevious() {
  if (!FShownBefore)
    return;
  // Moved out and reset first: LocationShown raises an event below, and by then the panel must no
  // longer hold a half-emptied snapshot.
  TShownBefore Before = std::move(*FShownBefore);
  FShownBefore.reset();
  FLocation = std::move(Before.Location);
  const int Cursor = RowOf(Before.Rows, Before.CursorName, 0);
  FList->SetEntries(std::move(Before.Rows), Cursor);
  // Must follow SetEntries, which clears a filter. Setting the edit's text does not filter by
  // itself, so the list is told separately.
  if (!Before.Filter.isEmpty()) {
    FFilterEdit->setText(Before.Filter);
    FFilterEdit->show();
    FList->SetFilter(Before.Filter);
  }
  LocationShown();
  UpdateStatus();
}

void TFilePanel::OpenArchive(const QString& ZipFile, const QString& InnerDir, const QString& SelectName) {
  // Path() stays the local folder while the archive is shown, so ShowLocalFolder can lead back to
  // it.
  ShowLocation(std::make_unique<TArchiveLocation>(Path(), ZipFile, InnerDir), SelectName);
  Raise(OnPathChanged);
}

void TFilePanel::ShowResults(const QStringList& Paths) {
  SetLocation(std::make_unique<TResultLocation>(Path(), Paths));
  ListLocation(QString(), true, 1); // the cursor on the first result
  FocusList();
}

// The folder the results were found in may have gone meanwhile: the nearest one left is shown then.
void TFilePanel::LeaveResults() {
  if (FLocation->Can(laLeftByEscape))
    ShowLocalFolder();
}

void TFilePanel::ShowLocalFolder(const QString& SelectName) {
  // The guard restores the former value on every way out, so a call made while history is already
  // off does not switch it on again.
  const QScopedValueRollback Guard(FNoHistory, true);
  Navigate(NearestFolder(Path()), SelectName);
}

// A refresh asked for while a listing is on its way waits for it.
void TFilePanel::Refresh(bool QuietFailure) {
  // Without a path there is nothing to read yet.
  if (Path().isEmpty())
    return;
  FQuietFailure = QuietFailure;
  if (FListing->Busy()) {
    FListing->RefreshWhenDone();
    return;
  }
  // Checked before a request is made: a location that has gone is left for the nearest folder
  // still there, instead of ending in a failed listing.
  if (FLocation->Vanished())
    return ShowLocalFolder();
  const TRefreshWay Way = FLocation->RefreshWay();
  // A location that cannot be updated in place is listed again, with the cursor put back by name.
  if (Way == rwAnew)
    return ListAgain(CursorRowName());
  TPanelListing::TRequest Request;
  Request.Kind = TPanelListing::lkUpdate;
  Request.KeepMarks = Way == rwKeepPlace;
  // The source gets all rows, not just the ones shown, so the rows hidden by a filter take part in
  // the update too.
  FListing->Start(FLocation->Source(ListOptions(), FList->AllEntries()), Request);
  FGit->Refresh(false);
}

void TFilePanel::RefreshTick() {
  // The tick is put off, not dropped, while a path is being typed or the drive menu is open, so
  // the change is still picked up afterwards.
  if (PathEditFocused() || FDriveMenu->isVisible() || !FLocation->Can(laFolder)) {
    FRefreshTimer.start();
    return;
  }
  Refresh();
}

void TFilePanel::GoUp() { FLocation->GoUp(*this); }

void TFilePanel::OpenCurrent() {
  const TFileEntry* Row = CursorRow();
  if (!Row)
    return;
  // A copy, because CursorRow points into the list, and opening the entry or going up can replace
  // the rows while E is still in use.
  const TFileEntry E = *Row;
  if (E.IsParent)
    GoUp();
  else
    FLocation->Open(*this, E);
}

// The pointer leads into the rows shown and holds only until they change. It is null without a
// cursor, where Row() is -1.
const TFileEntry* TFilePanel::CursorRow() const {
  const int Row = FList->Row();
  return Row >= 0 && Row < FList->Entries().size() ? &FList->Entries()[Row] : nullptr;
}

// Includes the parent row, so a new listing can put the cursor back on it. CurrentName, in
// contrast, is empty there.
QString TFilePanel::CursorRowName() const {
  const TFileEntry* Row = CursorRow();
  return Row ? Row->Name : QString();
}

QString TFilePanel::CurrentName() const {
  const TFileEntry* Row = CursorRow();
  return Row && !Row->IsParent ? Row->Name : QString();
}

// Empty as well where the location's items are not local files, so a caller never takes a name
// inside an archive or on a server for a path on disk.
QString TFilePanel::CurrentPath() const {
  const TFileEntry* Row = CursorRow();
  return Row && !Row->IsParent && FLocation->Can(laLocalFiles) ? FLocation->ItemOf(*Row) : QString();
}

// Looks through the rows shown, so a name hidden by the filter gives gsNone just as an unknown one
// does.
TGitState TFilePanel::GitStateOf(const QString& Name) const {
  for (const TFileEntry& E : FList->Entries())
    if (!E.IsParent && E.Name == Name)
      return E.Git;
  return gsNone;
}

QString TFilePanel::FolderUnderCursor() const {
  const TFileEntry* Row = CursorRow();
  return Row && Row->IsDir && !Row->IsParent && FLocation->Can(laLocalFiles) ? FLocation->ItemOf(*Row) : QString();
}

// The marked rows count, and the cursor's row only when none is marked. Marks hidden by the filter
// are left out: with five marked and two of them filtered away, three rows are returned. On the
// parent row with no marks the result is empty.
QList<TFileEntry> TFilePanel::SelectedRows() const {
  QList<TFileEntry> Rows;
  for (const TFileEntry& E : FList->Entries())
    if (E.Marked)
      Rows << E;
  const TFileEntry* Row = CursorRow();
  if (Rows.isEmpty() && Row && !Row->IsParent)
    Rows << *Row;
  return Rows;
}

QStringList TFilePanel::SelectedItems() const {
  QStringList Items;
  for (const TFileEntry& E : SelectedRows())
    Items << FLocation->ItemOf(E);
  return Items;
}

QStringList TFilePanel::SelectedPaths() const {
  return FLocation->Can(laLocalFiles) ? SelectedItems() : QStringList();
}

bool TFilePanel::OwnsKey(quint16 Key, TShiftState Shift) const { return FKeys->Owns(Key, Shift); }

bool TFilePanel::GitPending() const { return FGit->Pending(); }

bool TFilePanel::GitMenuPending() const { return FGit->MenuPending(); }

void TFilePanel::ShowGitMenu() { FGit->ShowMenu(); }

// ---- Sorting ----

TSortMode TFilePanel::SortMode() const { return FListing->SortMode(); }

bool TFilePanel::SortDesc() const { return FListing->SortDesc(); }

void TFilePanel::SetSort(TSortMode AMode, bool ADesc) {
  FListing->SetSort(AMode, ADesc);
  UpdateSortIndicator();
}

void TFilePanel::ToggleSort(TSortMode AMode) {
  // The current mode flips its direction; another one starts descending for size and time, so the
  // largest or newest come first, and ascending for the rest.
  if (AMode == SortMode())
    SetSort(AMode, !SortDesc());
  else
    SetSort(AMode, AMode == smSize || AMode == smTime);
}

void TFilePanel::HeaderClick(int Column) {
  // Extension has no column of its own and is reached through the name column: a click there while
  // sorted by name descending turns to extension ascending.
  if (Column == 0 && SortMode() == smName && SortDesc())
    SetSort(smExt, false);
  else if (Column == 0 && SortMode() == smExt && SortDesc())
    SetSort(smName, false);
  else
    ToggleSort(Column == 1 ? smSize : Column == 2 ? smTime : smName);
}

// The column numbers match those HeaderClick receives: 0 name, 1 size, 2 time. Sorting by
// extension uses column 0 with a note to tell it apart from sorting by name.
void TFilePanel::UpdateSortIndicator() {
  const TSortMode Mode = SortMode();
  if (Mode == smExt)
    FList->SetSortIndicator(0, SortDesc(), Translate(QStringLiteral("Panel.SortExtNote")));
  else
    FList->SetSortIndicator(Mode == smSize ? 1 : Mode == smTime ? 2 : 0, SortDesc(), QString());
}

// ---- Status line, filter, path edit ----

void TFilePanel::UpdateStatus() {
  // Marks come first, then the reading note, then the location's own text, so a count of marked
  // rows stays visible even during a listing.
  qint64 Total = 0;
  const int MarkedCount = FList->MarkedCount(Total);
  if (MarkedCount > 0) {
    FStatusText->setText(
        TranslateFmt(QStringLiteral("Status.Marked"), {FormatCount(MarkedCount), FormatSize(Total)}));
    return;
  }
  if (FList->Reading()) {
    FStatusText->setText(Translate(QStringLiteral("List.Reading")));
    return;
  }
  FStatusText->setText(FLocation->StatusText(*FList));
}

QString TFilePanel::StatusText() const { return FStatusText->text(); }

void TFilePanel::ShowFilter() {
  // With the edit already in use, selecting everything would let the next key overwrite what has
  // been typed.
  if (FFilterEdit->isVisible() && FFilterEdit->hasFocus())
    return;
  FFilterEdit->show();
  FFilterEdit->setFocus();
  FFilterEdit->selectAll();
}

// When the list raises OnFilterReset it has dropped its filter already, so only the edit has to
// follow. ClearFilter is the way to remove the filter from both.
void TFilePanel::ResetFilter() {
  FFilterGuard = true;
  FFilterEdit->clear();
  FFilterGuard = false;
  FFilterEdit->hide();
}

void TFilePanel::EditPath() {
  FPathEdit->setFocus();
  FPathEdit->selectAll();
}

bool TFilePanel::PathEditFocused() const { return FPathEdit->hasFocus(); }

void TFilePanel::FocusList() { FList->setFocus(); }

void TFilePanel::AskMarkMask(bool Value) {
  // InputQuery edits Mask in place. When it is cancelled the marks stay as they are, but the list
  // gets the focus back either way.
  QString Mask = DefaultMask;
  if (InputQuery(Translate(Value ? QStringLiteral("Panel.MarkTitle") : QStringLiteral("Panel.UnmarkTitle")),
                 Translate(QStringLiteral("Panel.MaskPrompt")), Mask))
    FList->MarkByMask(Mask, Value);
  FocusList();
}

void TFilePanel::ClearFilter() {
  FFilterEdit->clear();
  FList->SetFilter(QString());
  UpdateStatus();
  FFilterEdit->hide();
  FocusList();
}

// Keys of the filter and path edits; true when consumed.
bool TFilePanel::FilterKey(quint16 Key) {
  if (Key == vkEscape) {
    ClearFilter();
    return true;
  }
  // These keys leave the filter in force and only move the focus. The key is consumed, so the
  // first Up or Down does not move the cursor yet.
  if (Key == vkTab || Key == vkReturn || Key == vkUp || Key == vkDown) {
    FocusList();
    return true;
  }
  return false;
}

bool TFilePanel::PathKey(quint16 Key) {
  if (Key == vkReturn)
    OpenTypedPath(ReadDisplayedFileName(FPathEdit->text()));
  if (Key != vkReturn && Key != vkEscape)
    return false;
  // Runs for Enter as well as Escape, so after a path that could not be opened the edit shows the
  // actual location again, not the rejected text.
  FPathEdit->setText(LocationText());
  FocusList();
  return true;
}

bool TFilePanel::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::KeyPress && (Watched == FFilterEdit || Watched == FPathEdit)) {
    auto [Key, KeyChar, Shift] = KeyEventToKey(*static_cast<QKeyEvent*>(Event));
    // True stops the key here; false lets the edit handle it as ordinary typing.
    return Watched == FFilterEdit ? FilterKey(Key) : PathKey(Key);
  }
  // An empty filter edit goes away with the focus; one with text stays visible, since the list is
  // still filtered by it.
  if (Event->type() == QEvent::FocusOut && Watched == FFilterEdit && FFilterEdit->text().isEmpty())
    FFilterEdit->hide();
  if (Event->type() == QEvent::FocusIn && (Watched == FFilterEdit || Watched == FPathEdit))
    Raise(OnActivated);
  if (Event->type() == QEvent::MouseButtonRelease && Watched == FGitText)
    ShowGitMenu();
  return QWidget::eventFilter(Watched, Event);
}

// ---- Drag and drop ----

void TFilePanel::StartDrag() {
  if (!FLocation->Can(laLocalFiles))
    return;
  const QStringList Paths = SelectedPaths();
  // This happens when nothing is marked and the cursor is on the parent row or on no row.
  if (Paths.isEmpty())
    return;
  StartShellDrag(Paths, FList);
  Raise(OnDragDone);
}

void TFilePanel::DropFiles(const QStringList& Files, int Row) {
  if (!FLocation->Can(laTakeDrops) || !OnDropFiles)
    return;
  // A drop on a file row, on empty space (row -1) or in a location without local files goes to the
  // panel's own folder. Only the parent row and folder rows redirect it.
  QString TargetDir = Path();
  if (Row >= 0 && Row < FList->Entries().size() && FLocation->Can(laLocalFiles)) {
    const TFileEntry& E = FList->Entries()[Row];
    if (E.IsParent)
      TargetDir = ParentFolder(Path());
    else if (E.IsDir)
      TargetDir = FLocation->ItemOf(E);
  }
  OnDropFiles(this, Files, TargetDir, IsShiftDown());
}

// ---- Path bar and drives ----

void TFilePanel::UpdateDriveButton() {
  const TDriveText Text = FLocation->DriveText();
  FDriveButton->SetCaption(Text.Caption);
  // Rounded up so that a fraction of a pixel does not cut the text, then held between 56 and 160:
  // a wish of 40 gives 56, 100.2 gives 101 and 300 gives 160.
  FDriveButton->setFixedWidth(Text.Whole ? std::clamp(int(std::ceil(FDriveButton->PreferredWidth())), DriveButtonWidth,
                                                      HostButtonMaxWidth)
                                         : DriveButtonWidth);
  if (!Text.Hint.isEmpty())
    FDriveButton->setToolTip(Text.Hint);
  // Remembers the last folder shown on each drive; DriveChosen looks it up by the drive's path, so
  // both keys must have the same form.
  if (!Text.Drive.isEmpty())
    FLastFolderByDrive.insert(Text.Drive, Path());
}

void TFilePanel::ShowDrives() {
  Raise(OnActivated);
  FDriveMenu->Popup(ListDrives(), DriveOfPath(Path()), QRectF(FList->geometry()));
}

void TFilePanel::DriveChosen() {
  const TDriveInfo Drive = FDriveMenu->Chosen();
  FocusList();
  // Checked again at this point because a drive can go away while the menu is open.
  if (!IsFolder(Drive.Path)) {
    ShowError(DriveNotReadyMessage(Drive));
    return;
  }
  const QString Last = FLastFolderByDrive.value(Drive.Path);
  // The remembered folder may have been deleted since, in which case the drive's top is opened.
  Navigate(!Last.isEmpty() && IsFolder(Last) ? Last : Drive.Path);
}

void TFilePanel::ClickRecent() {
  Raise(OnActivated);
  Raise(OnRecentClick);
}

// The lower left corner of the button in screen coordinates, so that a menu can open right below
// it.
QPointF TFilePanel::RecentMenuPoint() const { return FRecentButton->mapToGlobal(QPointF(0, FRecentButton->height())); }

QPointF TFilePanel::FavoritesMenuPoint() const {
  return FFavoritesButton->mapToGlobal(QPointF(0, FFavoritesButton->height()));
}

// ---- Properties, theme, language ----

void TFilePanel::SetShowHidden(bool Value) {
  if (Value == FShowHidden)
    return;
  // Stored before the refresh, which reads it through ListOptions.
  FShowHidden = Value;
  if (!Path().isEmpty())
    Refresh();
}

bool TFilePanel::ShowGit() const { return FGit->Show(); }

void TFilePanel::SetShowGit(bool Value) { FGit->SetShow(Value); }

void TFilePanel::SetAutoRefresh(bool Value) {
  FAutoRefresh = Value;
  FWatcher->Watch(Value && FLocation->Can(laLocalFiles) ? Path() : QString());
}

bool TFilePanel::Active() const { return FList->Active(); }

void TFilePanel::SetActive(bool Value) {
  FList->SetActive(Value);
  QPalette Pal = FAccentStrip->palette();
  // The strip of an inactive panel is painted in the background colour rather than hidden, so the
  // layout does not shift when the active panel changes.
  Pal.setColor(QPalette::Window, SlotColor(Value ? tcAccent : tcPanelBg));
  FAccentStrip->setPalette(Pal);
}

void TFilePanel::ApplyTheme() {
  FTabStrip->update();
  FPathBox->ApplyTheme();
  SetTextColor(FStatusText, tcTextDim);
  SetTextColor(FGitText, tcTextDim);
  for (TLaunchButton* B : {FDriveButton, FRecentButton, FFavoritesButton})
    B->update();
  // Sets the same state again, because the strip's palette holds a colour taken from the theme
  // before.
  SetActive(Active());
  FList->update();
  update();
}

void TFilePanel::ApplyLanguage() {
  FFilterEdit->setPlaceholderText(Translate(QStringLiteral("Panel.FilterPrompt")));
  FGitText->setToolTip(Translate(QStringLiteral("Panel.GitHint")));
  FDriveButton->setToolTip(Translate(QStringLiteral("Panel.DriveHint")));
  FRecentButton->setToolTip(Translate(QStringLiteral("Panel.RecentHint")));
  FFavoritesButton->setToolTip(Translate(QStringLiteral("Panel.FavoritesHint")));
  // The status line and the sort note hold text that was already translated, so both are built
  // anew in the new language.
  UpdateStatus();
  UpdateSortIndicator();
  FList->update();
}

// Fills the gaps that the child widgets leave, such as the margins of the path and status rows.
void TFilePanel::paintEvent(QPaintEvent*) {
  QPainter P(this);
  P.fillRect(rect(), SlotColor(tcPanelBg));
}
