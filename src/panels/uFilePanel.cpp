#include "uFilePanel.h"

#include "uArchive.h"
#include "uDialogs.h"
#include "uDirWatch.h"
#include "uDriveMenu.h"
#include "uDrives.h"
#include "uFileListView.h"
#include "uFileOps.h"
#include "uKeyCodes.h"
#include "uLang.h"
#include "uLaunchButton.h"
#include "uLocalFolder.h"
#include "uPlatform.h"
#include "uPlatformGui.h"
#include "uPlatformIo.h"
#include "uPlatformNames.h"
#include "uProgressForm.h"
#include "uRemote.h"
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
constexpr int DriveCaptionLength = 5;
constexpr int DriveButtonWidth = 56;
// A host name cut to a few letters could read as another one ("local" of "localhost"): the button
// grows for it, up to this.
constexpr int HostButtonMaxWidth = 160;
const QString DrivePlaceholder = QStringLiteral("--");
const QString RecentSymbol = QString(QChar(0x25F7));    // a clock face; a circle arrow would read as "reload"
const QString FavoritesSymbol = QString(QChar(0x2605)); // black star
const QString DefaultMask = QStringLiteral("*");

} // namespace

TFilePanel::TFilePanel(QWidget* Parent)
    : QWidget(Parent), FWatcher(std::make_unique<TDirWatcher>()), FFetcher(std::make_unique<TListingFetcher>()),
      FGitFetcher(std::make_unique<TGitStatusFetcher>()) {
  FFetcher->OnRows = [this](QList<TFileEntry> Rows, bool Final) { ReceiveRows(std::move(Rows), Final); };
  FGitFetcher->OnInfo = [this](TGitStatusFetcher*, std::unique_ptr<TGitInfo> Info) { GitInfoArrived(std::move(Info)); };
  BuildLayout();
  WireList();
  FWatcher->OnChange = [this](TDirWatcher*) { FRefreshTimer.start(); };
  FRefreshTimer.setSingleShot(true);
  FRefreshTimer.setInterval(RefreshDelayMs);
  connect(&FRefreshTimer, &QTimer::timeout, this, [this] { RefreshTick(); });
  ApplyTheme();
}

TFilePanel::~TFilePanel() {
  FRemote = nullptr; // only refers to the session its tab frees
  FGitFetcher.reset();
  FFetcher.reset();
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
  FDriveButton = NewButton(DrivePlaceholder, DriveButtonWidth);
  FDriveButton->OnClick = [this](TLaunchButton*) { ShowDrives(); };
  FRecentButton = NewButton(RecentSymbol, 32);
  FRecentButton->OnClick = [this](TLaunchButton*) {
    Raise(OnActivated);
    Raise(OnRecentClick);
  };
  FFavoritesButton = NewButton(FavoritesSymbol, 32);
  FFavoritesButton->OnClick = [this](TLaunchButton*) {
    Raise(OnActivated);
    Raise(OnFavoritesClick);
  };
  FPathBox = new TRoundBox(Row);
  FPathEdit = FPathBox->Edit();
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
  connect(FFilterEdit, &QLineEdit::textEdited, this, [this](const QString& Text) {
    if (FFilterGuard)
      return;
    FList->SetFilter(Text);
    UpdateStatus();
  });
  FStatusText = NewUIText(Row);
  FGitText = NewUIText(Row);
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
  BuildKeyRules();
  FList->OnKeyDown = [this](quint16& Key, QChar& KeyChar, TShiftState Shift) { PanelKeyDown(Key, KeyChar, Shift); };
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

void TFilePanel::Raise(const TNotifyEvent& Event) {
  if (Event)
    Event(this);
}

void TFilePanel::SetOnCursorChanged(std::function<void(TFileListView*)> Handler) {
  FList->OnRowChanged = std::move(Handler);
}

// ---- Navigation and listing ----

void TFilePanel::Navigate(const QString& APath, const QString& SelectName) {
  if (IsRemoteUrl(APath.trimmed())) {
    OpenUrl(APath.trimmed());
    return;
  }
  const QString T = TypedFolder(APath, [](const QString& Text) { return ExpandTypedPath(Text, CurrentFolder()); });
  if (T.isEmpty())
    return;
  if (!IsFolder(T)) {
    QApplication::beep();
    return;
  }
  if (!FNoHistory)
    FTabs.Current().RecordNavigation(FPath, T);
  // The listing shown stays while the same local folder is read again; another gets the reading row.
  const bool SameFolder = T == FPath && !FInResults && !FRemoteRows && !IsArchive();
  FPath = T;
  FTabs.Current().Path = T;
  FInResults = false;
  FArchiveFile.clear();
  FArchiveDir.clear();
  CloseRemote();
  FRemoteRows = false;
  FTypeAhead.clear();
  FPathEdit->setText(LocationText());
  UpdateDriveButton();
  FRefreshAfterListing = false;
  TListingRequest Request = NewRequest(lkNew);
  Request.SelectName = SelectName;
  RequestListing(LocalSource(), Request, !SameFolder);
  RefreshGit(true);
  if (FAutoRefresh)
    FWatcher->Watch(FPath);
  UpdateTabs();
  Raise(OnPathChanged);
}

QString TFilePanel::LocationText() const {
  return DisplayFileName(IsRemote() ? RemoteUrl() : IsArchive() ? ArchiveText() : FPath);
}

QString TFilePanel::RowPath(const QString& Name) const {
  return Name.startsWith(QLatin1Char('/')) ? Name : JoinPath(FPath, Name);
}

void TFilePanel::ShowResults(const QStringList& Paths) {
  FInResults = true;
  FRefreshAfterListing = false;
  FWatcher->Watch(QString());
  TListingRequest Request = NewRequest(lkNew);
  Request.DefaultRow = 1;
  RequestListing(PathsSource(Paths), Request, true);
  RefreshGit(false);
  FocusList();
}

// The folder the results were found in may have gone meanwhile: the nearest one left is shown then.
void TFilePanel::LeaveResults() {
  if (FInResults)
    ShowLocalFolder();
}

void TFilePanel::RefreshResults() {
  QStringList Paths;
  for (const TFileEntry& E : FList->AllEntries())
    if (!E.IsParent)
      Paths << RowPath(E.Name);
  TListingRequest Request = NewRequest(lkUpdate);
  Request.KeepMarks = false;
  RequestListing(PathsSource(Paths), Request, false);
}

// A refresh asked for while a listing is on its way waits for it, so that a folder that keeps
// changing is still listed to the end.
void TFilePanel::Refresh() {
  if (FPath.isEmpty())
    return;
  if (FFetcher->Busy()) {
    FRefreshAfterListing = true;
    return;
  }
  if (IsRemote()) {
    LoadRemoteDir(FRemoteDir, CursorRowName(), false);
    return;
  }
  if (IsArchive())
    return ListArchive(lkUpdate, QString());
  if (FInResults)
    return RefreshResults();
  // Rows of a remote folder left behind are no listing of Path to keep the place in.
  if (!IsFolder(FPath) || FRemoteRows)
    return ShowLocalFolder();
  RequestListing(LocalSource(), NewRequest(lkUpdate), false);
  RefreshGit(false);
}

void TFilePanel::ShowLocalFolder() {
  const QScopedValueRollback Guard(FNoHistory, true);
  Navigate(NearestFolder(FPath));
}

QString TFilePanel::NearestFolder(const QString& P) {
  QString Folder = P;
  while (!Folder.isEmpty() && !IsFolder(Folder))
    Folder = ParentFolder(Folder);
  return Folder.isEmpty() ? HomeDir() : Folder;
}

void TFilePanel::RefreshTick() {
  if (PathEditFocused() || FDriveMenu->isVisible() || FInResults || IsRemote() || IsArchive()) {
    FRefreshTimer.start();
    return;
  }
  Refresh();
}

void TFilePanel::GoUp() {
  if (IsRemote())
    return RemoteGoUp();
  if (IsArchive())
    return ArchiveGoUp();
  if (FInResults)
    return LeaveResults();
  const QString Up = ParentFolder(FPath);
  if (!Up.isEmpty())
    Navigate(Up, LastComponent(FPath));
}

void TFilePanel::OpenCurrent() {
  const int Row = FList->Row();
  if (Row < 0 || Row >= FList->Entries().size())
    return;
  const TFileEntry E = FList->Entries()[Row];
  const QString Full = RowPath(E.Name);
  if (E.IsParent)
    GoUp();
  else if (IsRemote())
    OpenRemoteRow(E);
  else if (IsArchive())
    OpenArchiveRow(E);
  else if (E.IsDir)
    Navigate(Full);
  else if (FInResults)
    Navigate(ParentFolder(Full), LastComponent(Full));
  else if (IsArchiveFile(E.Name))
    OpenArchive(Full, QString(), QString());
  else
    ShellOpen(Full);
}

QString TFilePanel::CurrentName() const {
  const int Row = FList->Row();
  if (Row < 0 || Row >= FList->Entries().size() || FList->Entries()[Row].IsParent)
    return {};
  return FList->Entries()[Row].Name;
}

QString TFilePanel::CurrentPath() const {
  const QString Name = CurrentName();
  return Name.isEmpty() || IsArchive() || IsRemote() ? QString() : RowPath(Name);
}

TGitState TFilePanel::GitStateOf(const QString& Name) const {
  for (const TFileEntry& E : FList->Entries())
    if (!E.IsParent && E.Name == Name)
      return E.Git;
  return gsNone;
}

QString TFilePanel::FolderUnderCursor() const {
  const int Row = FList->Row();
  if (IsRemote() || IsArchive() || Row < 0 || Row >= FList->Entries().size())
    return {};
  const TFileEntry& E = FList->Entries()[Row];
  return E.IsDir && !E.IsParent ? RowPath(E.Name) : QString();
}

QList<TFileEntry> TFilePanel::SelectedRows() const {
  QList<TFileEntry> Rows;
  for (const TFileEntry& E : FList->Entries())
    if (E.Marked)
      Rows << E;
  const int Row = FList->Row();
  if (Rows.isEmpty() && Row >= 0 && Row < FList->Entries().size() && !FList->Entries()[Row].IsParent)
    Rows << FList->Entries()[Row];
  return Rows;
}

// Rows inside an archive or on a server are no local paths.
QStringList TFilePanel::SelectedPaths() const {
  QStringList Result;
  if (!IsArchive() && !IsRemote())
    for (const TFileEntry& E : SelectedRows())
      Result << RowPath(E.Name);
  return Result;
}

// The size of one folder, counted under the runner so it can be watched and cancelled. A count that
// failed (a folder it cannot read) leaves the row as it was and says why. A listing may arrive while
// the runner waits, so the size goes to the row by its name; returns where that row is now, -1 when
// it is gone.
int TFilePanel::CalcFolderSize(int Index) {
  const QString Name = FList->Entries()[Index].Name;
  const QString Dir = RowPath(Name);
  TFileOperation Op;
  const bool Counted =
      RunWithProgress(Translate(QStringLiteral("Panel.FolderSizeTitle")), Op, [&Op, Dir] { Op.Count({Dir}); }) &&
      Op.Errors().isEmpty();
  const QList<TFileEntry>& Rows = FList->Entries();
  Index = -1;
  for (qsizetype I = 0; I < Rows.size() && Index < 0; ++I)
    if (Rows[I].Name == Name)
      Index = int(I);
  if (Counted && Index >= 0)
    FList->SetFolderSize(Index, Op.TotalBytes());
  ShowErrors(Op);
  return Index;
}

// ---- Sorting ----

// Rows on their way are sorted anew when they arrive in another order than the panel's.
void TFilePanel::SetSort(TSortMode AMode, bool ADesc) {
  FSortMode = AMode;
  FSortDesc = ADesc;
  UpdateSortIndicator();
  if (FList->AllEntries().isEmpty() || FFetcher->Busy())
    return;
  RequestListing(
      [Rows = FList->AllEntries(), AMode, ADesc](TListingJob&) mutable {
        SortFileEntries(Rows, AMode, ADesc);
        return Rows;
      },
      NewRequest(lkUpdate), false);
}

void TFilePanel::ToggleSort(TSortMode AMode) {
  if (AMode == FSortMode)
    SetSort(AMode, !FSortDesc);
  else
    SetSort(AMode, AMode == smSize || AMode == smTime);
}

void TFilePanel::HeaderClick(int Column) {
  if (Column == 0 && FSortMode == smName && FSortDesc)
    SetSort(smExt, false);
  else if (Column == 0 && FSortMode == smExt && FSortDesc)
    SetSort(smName, false);
  else
    ToggleSort(Column == 1 ? smSize : Column == 2 ? smTime : smName);
}

void TFilePanel::UpdateSortIndicator() {
  if (FSortMode == smExt)
    FList->SetSortIndicator(0, FSortDesc, Translate(QStringLiteral("Panel.SortExtNote")));
  else
    FList->SetSortIndicator(FSortMode == smSize ? 1 : FSortMode == smTime ? 2 : 0, FSortDesc, QString());
}

// ---- Status line, filter, path edit ----

void TFilePanel::UpdateStatus() {
  qint64 Total = 0;
  const int MarkedCount = FList->MarkedCount(Total);
  if (MarkedCount > 0) {
    FStatusText->setText(
        TranslateFmt(QStringLiteral("Status.Marked"), {QString::number(MarkedCount), FormatSize(Total)}));
    return;
  }
  if (FList->Reading()) {
    FStatusText->setText(Translate(QStringLiteral("List.Reading")));
    return;
  }
  if (FInResults) {
    FStatusText->setText(TranslateFmt(QStringLiteral("Status.Results"), {QString::number(FResultCount)}));
    return;
  }
  if (IsArchive()) {
    FStatusText->setText(ArchiveStatusText());
    return;
  }
  if (IsRemote()) {
    const qsizetype Count = FList->Entries().size() - 1;
    FStatusText->setText(TranslateCount(Count, QStringLiteral("Panel.RemoteStatusOne"),
                                        QStringLiteral("Panel.RemoteStatus"),
                                        {FRemote->Address().ToUrl(false), QString::number(Count)}));
    return;
  }
  int Folders = 0;
  int Files = 0;
  qint64 Bytes = 0;
  for (const TFileEntry& E : FList->Entries()) {
    if (E.IsParent)
      continue;
    if (E.IsDir) {
      ++Folders;
    } else {
      ++Files;
      Bytes += E.Size;
    }
  }
  FStatusText->setText(FolderContentsText(Folders, Files, Bytes));
}

QString TFilePanel::StatusText() const { return FStatusText->text(); }

void TFilePanel::ShowFilter() {
  if (FFilterEdit->isVisible() && FFilterEdit->hasFocus())
    return;
  FFilterEdit->show();
  FFilterEdit->setFocus();
  FFilterEdit->selectAll();
}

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
  QString Mask = DefaultMask;
  if (InputQuery(Translate(Value ? QStringLiteral("Panel.MarkTitle") : QStringLiteral("Panel.UnmarkTitle")),
                 Translate(QStringLiteral("Panel.MaskPrompt")), Mask))
    FList->MarkByMask(Mask, Value);
  FocusList();
}

// Keys of the filter and path edits; true when consumed.
bool TFilePanel::FilterKey(quint16 Key) {
  if (Key == vkEscape) {
    FFilterEdit->clear();
    FList->SetFilter(QString());
    UpdateStatus();
    FFilterEdit->hide();
    FocusList();
    return true;
  }
  if (Key == vkTab || Key == vkReturn || Key == vkUp || Key == vkDown) {
    FocusList();
    return true;
  }
  return false;
}

bool TFilePanel::PathKey(quint16 Key) {
  if (Key == vkReturn)
    Navigate(ReadDisplayedFileName(FPathEdit->text()));
  if (Key != vkReturn && Key != vkEscape)
    return false;
  FPathEdit->setText(LocationText());
  FocusList();
  return true;
}

bool TFilePanel::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::KeyPress && (Watched == FFilterEdit || Watched == FPathEdit)) {
    quint16 Key = 0;
    QChar KeyChar;
    TShiftState Shift;
    KeyEventToKey(*static_cast<QKeyEvent*>(Event), Key, KeyChar, Shift);
    return Watched == FFilterEdit ? FilterKey(Key) : PathKey(Key);
  }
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
  if (IsRemote() || IsArchive())
    return;
  const QStringList Paths = SelectedPaths();
  if (Paths.isEmpty())
    return;
  StartShellDrag(Paths, FList);
  Raise(OnDragDone);
}

void TFilePanel::DropFiles(const QStringList& Files, int Row) {
  if (FInResults || !OnDropFiles)
    return;
  QString TargetDir = FPath;
  if (Row >= 0 && Row < FList->Entries().size() && !IsArchive() && !IsRemote()) {
    const TFileEntry& E = FList->Entries()[Row];
    if (E.IsParent)
      TargetDir = ParentFolder(FPath);
    else if (E.IsDir)
      TargetDir = RowPath(E.Name);
  }
  OnDropFiles(this, Files, TargetDir, IsShiftDown());
}

// ---- Path bar and drives ----

// A remote panel is on its server, whatever local folder it keeps for leaving it.
void TFilePanel::UpdateDriveButton() {
  if (FRemote) {
    FDriveButton->SetCaption(DisplayFileName(FRemote->Address().Host));
    FDriveButton->setFixedWidth(
        std::clamp(int(std::ceil(FDriveButton->PreferredWidth())), DriveButtonWidth, HostButtonMaxWidth));
    FDriveButton->setToolTip(FRemote->Address().ToUrl(false));
    return;
  }
  FDriveButton->setFixedWidth(DriveButtonWidth);
  const QString Drive = DriveOfPath(FPath);
  if (Drive.isEmpty()) {
    FDriveButton->SetCaption(DrivePlaceholder);
    return;
  }
  FLastFolderByDrive.insert(Drive, FPath);
  FDriveButton->SetCaption(DisplayFileName(DriveCaption(Drive)).left(DriveCaptionLength));
  FDriveButton->setToolTip(DisplayFileName(Drive));
}

void TFilePanel::ShowDrives() {
  Raise(OnActivated);
  FDriveMenu->Popup(ListDrives(), DriveOfPath(FPath), QRectF(FList->geometry()));
}

void TFilePanel::DriveChosen() {
  const TDriveInfo Drive = FDriveMenu->Chosen();
  FocusList();
  if (!IsFolder(Drive.Path)) {
    ShowError(DriveNotReadyMessage(Drive));
    return;
  }
  const QString Last = FLastFolderByDrive.value(Drive.Path);
  Navigate(!Last.isEmpty() && IsFolder(Last) ? Last : Drive.Path);
}

QPointF TFilePanel::RecentMenuPoint() const { return FRecentButton->mapToGlobal(QPointF(0, FRecentButton->height())); }

QPointF TFilePanel::FavoritesMenuPoint() const {
  return FFavoritesButton->mapToGlobal(QPointF(0, FFavoritesButton->height()));
}

// ---- Properties, theme, language ----

void TFilePanel::SetShowHidden(bool Value) {
  if (Value == FShowHidden)
    return;
  FShowHidden = Value;
  if (!FPath.isEmpty())
    Refresh();
}


void TFilePanel::SetAutoRefresh(bool Value) {
  FAutoRefresh = Value;
  FWatcher->Watch(Value && !IsRemote() && !IsArchive() ? FPath : QString());
}

bool TFilePanel::Active() const { return FList->Active(); }

void TFilePanel::SetActive(bool Value) {
  FList->SetActive(Value);
  QPalette Pal = FAccentStrip->palette();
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
  UpdateStatus();
  UpdateSortIndicator();
  FList->update();
}

void TFilePanel::paintEvent(QPaintEvent*) {
  QPainter P(this);
  P.fillRect(rect(), SlotColor(tcPanelBg));
}
