/*
 * Builds the main window and connects its parts: two file panels in a splitter, a quick view, the
 * launcher strip, command line, key bar and status bar. The parts do not call each other; they
 * raise callbacks, and the window passes the news on. FActivePanel is the state they share:
 * SetActivePanel hands it to the parts, and UpdateCaption then brings the title, prompt and folder
 * launchers in line with its location. The settings in FConfig are loaded before anything else is
 * set up and are written back when the window closes. While a job runs, FBusy keeps the window
 * open.
 */
#include "uMain.h"

#include "uNameOrder.h"

#include "uAppConfig.h"
#include "uArchiveLocation.h"
#include "uArchiver.h"
#include "uCommandLine.h"
#include "uDialogs.h"
#include "uFileListView.h"
#include "uFilePanel.h"
#include "uGit.h"
#include "uLang.h"
#include "uLaunchButton.h"
#include "uLauncherBar.h"
#include "uPlatformFolders.h"
#include "uPlatformGui.h"
#include "uPlatformNames.h"
#include "uProgressForm.h"
#include "uQuickViewPane.h"
#include "uRemote.h"
#include "uRemoteEdit.h"
#include "uRemoteLocation.h"
#include "uTheme.h"
#include "uThemeStyle.h"
#include "uUpdate.h"
#include "uUpdateDialogs.h"

#include <QCloseEvent>
#include <QDate>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QThreadPool>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int DefaultWidth = 1150;
constexpr int DefaultHeight = 720;
constexpr int HeaderHeight = 42;
constexpr int StatusHeight = 30;
constexpr int SplitterWidth = 8;
constexpr int PanelMinimum = 150;
constexpr int ThemePollMs = 4000;
constexpr int RemoteEditPollMs = 1000;
const QString CaptionSeparator = QStringLiteral(" - ");

// A bar that fills itself with one palette slot.
class TBar : public QWidget {
public:
  TBar(QWidget* Parent, TThemeColor Fill) : QWidget(Parent), FFill(Fill) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter P(this);
    P.fillRect(rect(), SlotColor(FFill));
  }

private:
  // The slot is kept, not its colour, so a repaint after ApplyPalette shows the new theme.
  TThemeColor FFill;
};

// The gap between the panels: it moves them but draws no grip.
class TPanelSplitter : public QSplitter {
public:
  explicit TPanelSplitter(QWidget* Parent) : QSplitter(Qt::Horizontal, Parent) {}

protected:
  class THandle : public QSplitterHandle {
  public:
    using QSplitterHandle::QSplitterHandle;

  protected:
    void paintEvent(QPaintEvent*) override {}
  };
  QSplitterHandle* createHandle() override { return new THandle(orientation(), this); }
};

// The kinds of temporary folder that a start clears of leftovers. The destructor removes only the
// first two kinds, so a new kind of copy needs a decision in both places.
QStringList TemporaryCopyPrefixes() {
  return {TRemoteLocation::CopyPrefix(), TArchiveLocation::CopyPrefix(), DecompressedTarPrefix(),
          TRemoteEditList::FolderPrefix()};
}

} // namespace

TMainForm::TMainForm(QWidget* Parent) : QWidget(Parent), FConfig(std::make_unique<TAppConfig>()) {
  // A crashed run's copies (of remote files, archive entries, decompressed tars) may be large; they go
  // off the user-interface thread.
  QThreadPool::globalInstance()->start([] {
    for (const QString& Prefix : TemporaryCopyPrefixes())
      RemoveLeftoverTempFolders(Prefix);
  });
  // Loading comes first: the language, name order, palette, window place and panels below are all
  // taken from FConfig.
  FConfig->Load();
  SetLanguage(FConfig->Language);
  SetNumberAwareNames(FConfig->NumberAwareNames);
  FDarkMode = FConfig->IsDark();
  ApplyPalette(FDarkMode, FConfig->Palette(FDarkMode));
  setMinimumSize(700, 400);
  PlaceWindow();
  FContextMenu = new QMenu(this);
  // The commands must be there before BuildLayout, which reads the key of the settings command
  // from FCommands and hands the table to the key bar.
  BuildCommands();
  BuildKeyTable();
  BuildLayout();
  // Job changes end in JobBusyChanged, which works on both panels, so this follows the layout.
  SetRunnerOwner(this, [this](bool Value, bool Failed) { JobBusyChanged(Value, Failed); });
  ApplyLanguage();
  ApplyTheme();
  FThemeTimer.setInterval(ThemePollMs);
  connect(&FThemeTimer, &QTimer::timeout, this, [this] { CheckSystemTheme(); });
  FThemeTimer.start();
  FRemoteEdits = std::make_unique<TRemoteEditList>();
  // This timer is only prepared here; unlike the theme timer it is not started.
  FRemoteEditTimer.setInterval(RemoteEditPollMs);
  connect(&FRemoteEditTimer, &QTimer::timeout, this, [this] { CheckRemoteEdits(); });
  RestorePanels();
  // Comes after the tabs are restored, because it sets the title, prompt and folder launchers from
  // the path the panel then has.
  SetActivePanel(FConfig->RightActive ? FRightPanel : FLeftPanel);
  // The normal geometry was set by PlaceWindow, so the window has a size to return to when it
  // leaves the maximized state.
  if (FConfig->WindowMaximized)
    setWindowState(windowState() | Qt::WindowMaximized);
}

// The copies of remote files and archive entries that were opened go with the program; the files a
// viewer or another program still has open stay readable to it until it lets them go. Decompressed
// tars go with the archive index that uses them. The copies of remote edits stay: an editor may still
// save into them; the next start removes them.
TMainForm::~TMainForm() {
  RemoveOwnTempFolders(TRemoteLocation::CopyPrefix());
  RemoveOwnTempFolders(TArchiveLocation::CopyPrefix());
}

void TMainForm::PlaceWindow() {
  // A width or height below 1 counts as no stored place. The default size is then centred on the
  // primary screen: with an available area of 1920 x 1040 at 0,0 the centre is 959,519 and the
  // window goes to 959 - 575 = 384 and 519 - 360 = 159.
  if (FConfig->WindowWidth < 1 || FConfig->WindowHeight < 1) {
    resize(DefaultWidth, DefaultHeight);
    if (const QScreen* Screen = QGuiApplication::primaryScreen())
      move(Screen->availableGeometry().center() - QPoint(DefaultWidth / 2, DefaultHeight / 2));
    return;
  }
  setGeometry(FConfig->WindowLeft, FConfig->WindowTop, FConfig->WindowWidth, FConfig->WindowHeight);
}

// ---- Layout ----

void TMainForm::BuildLayout() {
  auto* Box = new QVBoxLayout(this);
  Box->setContentsMargins(0, 0, 0, 0);
  Box->setSpacing(0);
  Box->addWidget(BuildHeader());
  FPanelArea = new QWidget(this);
  auto* AreaBox = new QHBoxLayout(FPanelArea);
  AreaBox->setContentsMargins(8, 8, 8, 8);
  FSplitter = new TPanelSplitter(FPanelArea);
  FSplitter->setHandleWidth(SplitterWidth);
  FSplitter->setChildrenCollapsible(false);
  // NewPanel adds the panel to FSplitter, so the splitter must exist, and the order of these two
  // calls decides which panel is on the left.
  FLeftPanel = NewPanel();
  FRightPanel = NewPanel();
  AreaBox->addWidget(FSplitter);
  FQuickView = new TQuickViewPane(FPanelArea);
  // With the same minimum as a panel, the quick view can get as narrow as the panel beside it.
  FQuickView->setMinimumWidth(FLeftPanel->minimumWidth());
  // Lets eventFilter see the area's resizes, on which the panels are split evenly again.
  FPanelArea->installEventFilter(this);
  Box->addWidget(FPanelArea, 1);
  Box->addWidget(BuildCommandLine());
  FKeyBar = new TKeyBar(this, *FCommands);
  Box->addWidget(FKeyBar);
  Box->addWidget(BuildStatusBar());
  setTabOrder(FLeftPanel->List(), FRightPanel->List());
}

QWidget* TMainForm::BuildHeader() {
  FHeaderBar = new TBar(this, tcHeaderBg);
  FHeaderBar->setFixedHeight(HeaderHeight);
  auto* Box = new QHBoxLayout(FHeaderBar);
  Box->setContentsMargins(10, 7, 10, 7);
  Box->setSpacing(0);
  FLauncherBar = new TLauncherBar(FHeaderBar, *FConfig);
  // The strip asks this before a launcher from a folder's file may answer a key. Left unset, the
  // strip would take no key for built in, and such a launcher could claim one of the window's own.
  FLauncherBar->OnBuiltInKey = [this](quint16 Key, TShiftState Shift) { return IsBuiltInKey(Key, Shift); };
  FLauncherBar->OnEditFile = [this](const QString& FileName) { OpenInEditor(FileName); };
  FSettingsButton = new TLaunchButton(FHeaderBar);
  // The caption is not set here but in ApplyLanguage, together with the width that depends on it.
  FSettingsButton->SetSubCaption(FCommands->KeyText(cmSettings));
  FSettingsButton->OnClick = [this](TLaunchButton*) { RunCommand(cmSettings); };
  // The stretch gives the strip all the width the settings button leaves; the strip fits its
  // buttons to that in its resize event.
  Box->addWidget(FLauncherBar, 1);
  Box->addWidget(FSettingsButton);
  return FHeaderBar;
}

QWidget* TMainForm::BuildCommandLine() {
  FCommandLine = new TCommandLine(this, *FConfig);
  // RunHere starts the command in the active panel's folder with that panel's selection.
  FCommandLine->OnRun = [this](const TLauncher& L) { FLauncherBar->RunHere(L); };
  return FCommandLine;
}

QWidget* TMainForm::BuildStatusBar() {
  FStatusBar = new TBar(this, tcHeaderBg);
  FStatusBar->setFixedHeight(StatusHeight);
  auto* Box = new QHBoxLayout(FStatusBar);
  Box->setContentsMargins(12, 0, 12, 0);
  FStatusLeft = NewUIText(FStatusBar);
  FStatusLeft->setText(Translate(QStringLiteral("App.Name")));
  FStatusRight = NewUIText(FStatusBar);
  Box->addWidget(FStatusLeft);
  Box->addStretch(1);
  Box->addWidget(FStatusRight);
  return FStatusBar;
}

TFilePanel* TMainForm::NewPanel() {
  auto* Panel = new TFilePanel(FSplitter);
  Panel->setMinimumWidth(PanelMinimum);
  FSplitter->addWidget(Panel);
  Panel->OnActivated = [this](TFilePanel* Sender) {
    // Activating the active panel again changes nothing, so the title, prompt and launcher file
    // are not gone through once more.
    if (Sender != FActivePanel)
      SetActivePanel(Sender);
  };
  Panel->OnPathChanged = [this](TFilePanel* Sender) { FConfig->AddRecentFolder(Sender->Path()); };
  Panel->OnContextMenu = [this](TFilePanel* Sender, QPointF ScreenPos) { ShowPanelMenu(Sender, ScreenPos); };
  Panel->OnRecentClick = [this](TFilePanel* Sender) { ShowRecentMenu(Sender); };
  Panel->OnFavoritesClick = [this](TFilePanel* Sender) { ShowFavoritesMenu(Sender); };
  Panel->OnRemoteOpened = [this](TFilePanel* Sender) {
    FConfig->AddRecentUrl(Sender->Location().Session()->Address().ToUrl(false));
  };
  Panel->OnTabsChanged = [this](TFilePanel*) { AlignTabRows(); };
  Panel->OnLocationChanged = [this](TFilePanel* Sender) {
    // Only the active panel's location is shown in the title and prompt; the other one may change
    // without touching them.
    if (Sender == FActivePanel)
      UpdateCaption();
  };
  Panel->OnDropFiles = [this](TFilePanel* Sender, const QStringList& Files, const QString& TargetDir, bool Move) {
    PanelDropFiles(Sender, Files, TargetDir, Move);
  };
  // The quick view is created after the panels. That works because the lambda captures the window
  // and reads FQuickView only when it is called.
  Panel->SetOnCursorChanged([this](TFileListView* Sender) { FQuickView->CursorChanged(Sender); });
  Panel->OnApproveGitRunners = [this](TFilePanel*, const QString& Root, const TGitRunners& Runners) {
    return ApproveGitRunners(Root, Runners);
  };
  // A drag can take files out of one panel and put them in the other, so both are read again.
  Panel->OnDragDone = [this](TFilePanel*) {
    FLeftPanel->Refresh();
    FRightPanel->Refresh();
  };
  return Panel;
}

// Both panels show a tab strip while either wants one, so their lists start at the same height.
void TMainForm::AlignTabRows() {
  // OnTabsChanged is connected inside NewPanel, when the other panel may not have been made yet.
  if (!FLeftPanel || !FRightPanel)
    return;
  const bool Either = FLeftPanel->WantsTabStrip() || FRightPanel->WantsTabStrip();
  FLeftPanel->SetTabRowShared(Either);
  FRightPanel->SetTabRowShared(Either);
}

bool TMainForm::ApproveGitRunners(const QString& Root, const TGitRunners& Runners) {
  // An earlier answer for this repository and digest, yes or no, is returned without a question.
  // Only when there is none does the user get the list of hooks and filters.
  if (const std::optional<bool> Answer = FConfig->GitRunnersAnswer(Runners.Repository, Runners.Digest))
    return *Answer;
  QStringList Lines;
  for (const QString& Hook : Runners.Hooks)
    Lines << TranslateFmt(QStringLiteral("Panel.GitRunsHook"), {DisplayFileName(Hook)});
  Lines << Runners.Filters;
  const QString Question =
      TranslateFmt(QStringLiteral("Panel.GitTrustRunners"), {DisplayFileName(Root), Lines.join(u'\n')});
  const bool Allowed = Confirm(Question, true);
  // A no is recorded as well as a yes, so the same digest need not be asked about again.
  FConfig->AnswerGitRunners(Runners.Repository, Runners.Digest, Allowed);
  return Allowed;
}

// After a job the marks it acted on go and both panels show its result. After a failed one the job
// says what went wrong: a listing that fails for the same reason (the server went away) keeps quiet.
void TMainForm::JobBusyChanged(bool Value, bool Failed) {
  // Set at both ends of a job, because closeEvent relies on it. What follows is for the end only:
  // the marks go from the active panel, then both listings are read again.
  FBusy = Value;
  if (Value)
    return;
  FActivePanel->List()->ClearMarks();
  FLeftPanel->Refresh(Failed);
  FRightPanel->Refresh(Failed);
}

// The two shown parts (both panels, or a panel and the quick view) get half of the width each.
void TMainForm::SplitPanels() {
  // The second part gets what the first leaves, so an odd width loses no pixel: 1007 wide with a
  // handle of 8 leaves 999, split into 499 and 500.
  const int Half = (FSplitter->width() - FSplitter->handleWidth()) / 2;
  QList<int> Sizes;
  bool First = true;
  for (int I = 0; I < FSplitter->count(); ++I) {
    const bool Shown = !FSplitter->widget(I)->isHidden();
    // Hidden widgets get 0 but keep their place in the list, as setSizes goes by index. First
    // stays true until a shown widget has been met, so a hidden left panel does not use up the
    // first half.
    Sizes << (!Shown ? 0 : First ? Half : FSplitter->width() - FSplitter->handleWidth() - Half);
    First = First && !Shown;
  }
  FSplitter->setSizes(Sizes);
}

bool TMainForm::eventFilter(QObject* Watched, QEvent* Event) {
  // A resize of the area undoes a division the user made by dragging the splitter. The event is
  // only watched here and still goes on to its receiver.
  if (Watched == FPanelArea && Event->type() == QEvent::Resize)
    SplitPanels();
  return QWidget::eventFilter(Watched, Event);
}

// ---- Panels and the active side ----

void TMainForm::RestorePanels() {
  // Index 0 is the left side and 1 the right, in the settings too. SaveState uses the same order;
  // changing it in one place would swap the sides at the next start.
  const std::array<TFilePanel*, 2> Panels = {FLeftPanel, FRightPanel};
  const std::array<QString, 2> Fallbacks = {FConfig->LeftPath, FConfig->RightPath};
  for (size_t Side = 0; Side < Panels.size(); ++Side) {
    TFilePanel* P = Panels[Side];
    // The display and sort settings go in before RestoreTabs, so they already hold when the tabs
    // come back.
    P->SetShowHidden(FConfig->ShowHidden);
    P->SetShowGit(FConfig->ShowGit);
    P->SetSort(SortModeFromName(FConfig->SortModes[Side]), FConfig->SortDescending[Side]);
    P->RestoreTabs(FConfig->PanelTabs[Side], FConfig->ActiveTab[Side], Fallbacks[Side]);
  }
}

void TMainForm::SetActivePanel(TFilePanel* Panel) {
  // The quick view shows the entry of the one panel beside it.
  if (Panel->isHidden() && !FQuickView->isHidden())
    return;
  // Must be set before the calls below, since OtherPanel and UpdateCaption read it.
  FActivePanel = Panel;
  FLeftPanel->SetActive(Panel == FLeftPanel);
  FRightPanel->SetActive(Panel == FRightPanel);
  FCommandLine->SetPanel(Panel);
  FLauncherBar->SetPanels(Panel, OtherPanel());
  FQuickView->SetPanel(Panel);
  UpdateCaption();
}

TFilePanel* TMainForm::OtherPanel() const { return FActivePanel == FLeftPanel ? FRightPanel : FLeftPanel; }

// The home folder stands in while no panel is active, as when the constructor applies the language
// before it chooses the active side.
QString TMainForm::ActivePath() const { return FActivePanel ? FActivePanel->Path() : HomeDir(); }

QLineEdit* TMainForm::CommandEdit() const { return FCommandLine->CommandEdit(); }
QLabel* TMainForm::PromptText() const { return FCommandLine->PromptText(); }
int TMainForm::HistoryIndex() const { return FCommandLine->HistoryIndex(); }
QWidget* TMainForm::LauncherStrip() const { return FLauncherBar; }
const TFolderLaunchers& TMainForm::FolderLaunchers() const { return FLauncherBar->FolderLaunchers(); }
QWidget* TMainForm::QuickViewPane() const { return FQuickView; }
TFileView* TMainForm::QuickViewer() const { return FQuickView->QuickViewer(); }
QLabel* TMainForm::QuickViewInfo() const { return FQuickView->QuickViewInfo(); }

void TMainForm::UpdateCaption() {
  setWindowTitle(Translate(QStringLiteral("App.Name")) + CaptionSeparator +
                 (FActivePanel ? FActivePanel->Location().TitleText() : DisplayFileName(ActivePath())));
  FCommandLine->UpdatePrompt(ActivePath());
  // This runs on every change of location or side, but the strip rebuilds its buttons only when
  // the reload reports a change.
  FLauncherBar->ReloadFolderLaunchers(ActivePath());
}

// ---- Theme and language ----

void TMainForm::ApplyTheme() {
  // CheckSystemTheme compares the system with this field. If it were not renewed here, each poll
  // after a change of the system theme would apply the theme again.
  FDarkMode = FConfig->IsDark();
  // The palette is replaced before the style and the text colours are set from it.
  ApplyPalette(FDarkMode, FConfig->Palette(FDarkMode));
  ApplyStyle(FDarkMode);
  for (QLabel* Text : {FStatusLeft, FStatusRight})
    SetTextColor(Text, tcTextDim);
  FCommandLine->ApplyTheme();
  FLeftPanel->ApplyTheme();
  FRightPanel->ApplyTheme();
  SetDarkTitleBar(this, FDarkMode);
  // Widgets that paint from palette slots, such as TBar, notice nothing of a new palette until
  // they are repainted.
  for (QWidget* W : findChildren<QWidget*>())
    W->update();
  update();
}

void TMainForm::CheckSystemTheme() {
  // Runs at each tick of the theme timer, every four seconds, and does nothing when the user has
  // fixed a light or dark theme.
  if (FConfig->ThemeMode == tmSystem && SystemUsesDark() != FDarkMode)
    ApplyTheme();
}

void TMainForm::ApplyLanguage() {
  FSettingsButton->SetCaption(Translate(QStringLiteral("App.Settings")));
  // The preferred width depends on the caption, so it is asked for after the caption is set.
  // Rounding up keeps the text from being cut: 91.2 becomes 92.
  FSettingsButton->setFixedWidth(int(std::ceil(FSettingsButton->PreferredWidth())));
  FStatusRight->setText(
      TranslateFmt(QStringLiteral("App.StatusBrowser"),
                   {FCommands->KeyText(cmOpenInBrowser), Translate(QStringLiteral("App.FileBrowser"))}));
  FKeyBar->ApplyLanguage();
  // The buttons are made anew because their hints are translated when a button is created.
  FLauncherBar->UpdateLaunchers();
  UpdateCaption();
  FLeftPanel->ApplyLanguage();
  FRightPanel->ApplyLanguage();
}

void TMainForm::paintEvent(QPaintEvent*) {
  QPainter P(this);
  P.fillRect(rect(), SlotColor(tcAppBg));
}

// ---- Show and close ----

void TMainForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // The constructor set the title bar before the window was shown; it is set again for the window
  // now on screen.
  SetDarkTitleBar(this, FDarkMode);
  if (FActivePanel)
    FActivePanel->FocusList();
  // A window can be shown more than once, while the work below belongs to the first time only.
  if (FStartupQueued)
    return;
  FStartupQueued = true;
  // Queued, so it runs from the event loop after this handler has returned and does not hold up
  // the showing. With the window as context, the call is dropped if the window is destroyed first.
  QMetaObject::invokeMethod(
      this,
      [this] {
        UpdateCaption();
        if (FActivePanel)
          FActivePanel->FocusList();
        CheckUpdatesAtStart();
      },
      Qt::QueuedConnection);
}

// Once a day, in the background; only a newer version the user did not turn down shows, and a
// failure stays quiet. The day is taken before the request, so a failed check waits for tomorrow.
void TMainForm::CheckUpdatesAtStart() {
  const QString Today = QDate::currentDate().toString(LastUpdateCheckFormat);
  if (!FConfig->AutoCheckUpdates || FConfig->LastUpdateCheck == Today)
    return;
  FConfig->LastUpdateCheck = Today;
  // The answer may come after the window is gone; the pointer is then null and the callback does
  // nothing.
  const QPointer<TMainForm> Self(this);
  CheckForUpdate([Self](bool HasUpdate, const TUpdateInfo& Info, const QString&) {
    // The order of the tests matters: Self guards the uses after it, and ShowUpdate comes last so
    // that it is called only for a version to be shown. Its result decides whether the version is
    // recorded, and a recorded version is not offered again at a later start.
    if (Self && HasUpdate && Info.Version != Self->FConfig->LastNotifiedVersion && ShowUpdate(Info))
      Self->FConfig->LastNotifiedVersion = Info.Version;
  });
}

void TMainForm::closeEvent(QCloseEvent* Event) {
  // The close is refused, not postponed: once JobBusyChanged has reported the end of the job, the
  // user has to close the window again.
  if (FBusy) {
    Event->ignore();
    return;
  }
  OfferUnsentEdits();
  SaveState();
  Event->accept();
}

void TMainForm::SaveState() {
  FConfig->LeftPath = FLeftPanel->Path();
  FConfig->RightPath = FRightPanel->Path();
  FConfig->RightActive = FActivePanel == FRightPanel;
  const std::array<TFilePanel*, 2> Panels = {FLeftPanel, FRightPanel};
  for (size_t Side = 0; Side < Panels.size(); ++Side) {
    // Each value goes to the index from which RestorePanels reads it.
    FConfig->PanelTabs[Side] = Panels[Side]->TabPaths();
    FConfig->ActiveTab[Side] = Panels[Side]->TabIndex();
    FConfig->SortModes[Side] = SortModeName(Panels[Side]->SortMode());
    FConfig->SortDescending[Side] = Panels[Side]->SortDesc();
  }
  FConfig->WindowMaximized = isMaximized();
  // The place is stored only for a window in its normal state. When it is maximized or minimized
  // the earlier values stay, so the next start still has a normal size beneath the maximized
  // state. The position is that of geometry(), without the frame, which is what setGeometry in
  // PlaceWindow expects.
  if (windowState() == Qt::WindowNoState) {
    FConfig->WindowLeft = geometry().left();
    FConfig->WindowTop = geometry().top();
    FConfig->WindowWidth = width();
    FConfig->WindowHeight = height();
  }
  try {
    FConfig->Save();
  } catch (const Exception&) {
    // A settings file that cannot be written must not keep the window from closing.
  }
}
