#include "uMain.h"

#include "uNameOrder.h"

#include "uAppConfig.h"
#include "uArchiveLocation.h"
#include "uArchiver.h"
#include "uFileListView.h"
#include "uFilePanel.h"
#include "uLang.h"
#include "uLaunchButton.h"
#include "uPlatformFolders.h"
#include "uPlatformGui.h"
#include "uPlatformNames.h"
#include "uProgressForm.h"
#include "uRemote.h"
#include "uRemoteLocation.h"
#include "uRoundBox.h"
#include "uTheme.h"
#include "uThemeStyle.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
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
constexpr int BarHeight = 34;
constexpr int SplitterWidth = 8;
constexpr int PanelMinimum = 150;
constexpr int ThemePollMs = 4000;
constexpr int PromptMax = 40;
constexpr int LauncherSpacing = 6;
constexpr int MinLauncherWidth = 36;
constexpr int SeparatorSpacing = 14;
constexpr int SeparatorLeft = 4;
constexpr int SeparatorInset = 4;
const QString PromptEllipsis = QString(QChar(0x2026));
const QString PromptSuffix = QStringLiteral(">");
const QString CaptionSeparator = QStringLiteral(" - ");

struct TKeyButtonInfo {
  const char* Caption;
  const char* Key;
  const char16_t* ShortKey; // where the key would not fit beside the name: Shift as its symbol
};
constexpr std::array<TKeyButtonInfo, TMainForm::KeyButtonCount> KeyButtonInfos = {{
    {"Keys.View", "F3", u"F3"},
    {"Keys.Edit", "F4", u"F4"},
    {"Keys.Copy", "F5", u"F5"},
    {"Keys.Move", "F6", u"F6"},
    {"Keys.Rename", "Shift+F6", u"\u21E7F6"},
    {"Keys.NewFolder", "F7", u"F7"},
    {"Keys.Delete", "F8", u"F8"},
}};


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

QStringList TemporaryCopyPrefixes() {
  return {TRemoteLocation::CopyPrefix(), TArchiveLocation::CopyPrefix(), DecompressedTarPrefix()};
}

} // namespace

TMainForm::TMainForm(QWidget* Parent) : QWidget(Parent), FConfig(std::make_unique<TAppConfig>()) {
  // A crashed run's copies (of remote files, archive entries, decompressed tars) may be large; they go
  // off the user-interface thread.
  QThreadPool::globalInstance()->start([] {
    for (const QString& Prefix : TemporaryCopyPrefixes())
      RemoveLeftoverTempFolders(Prefix);
  });
  FConfig->Load();
  SetLanguage(FConfig->Language);
  SetNumberAwareNames(FConfig->NumberAwareNames);
  FDarkMode = FConfig->IsDark();
  ApplyPalette(FDarkMode, FConfig->Palette(FDarkMode));
  setMinimumSize(700, 400);
  PlaceWindow();
  FContextMenu = new QMenu(this);
  BuildLayout();
  BuildKeyTable();
  SetRunnerOwner(this, [this](bool Value, bool Failed) { JobBusyChanged(Value, Failed); });
  ApplyLanguage();
  ApplyTheme();
  FThemeTimer.setInterval(ThemePollMs);
  connect(&FThemeTimer, &QTimer::timeout, this, [this] { CheckSystemTheme(); });
  FThemeTimer.start();
  RestorePanels();
  SetActivePanel(FConfig->RightActive ? FRightPanel : FLeftPanel);
  if (FConfig->WindowMaximized)
    setWindowState(windowState() | Qt::WindowMaximized);
}

// The copies of remote files and archive entries that were opened go with the program; the files a
// viewer or another program still has open stay readable to it until it lets them go. Decompressed
// tars go with the archive index that uses them.
TMainForm::~TMainForm() {
  RemoveOwnTempFolders(TRemoteLocation::CopyPrefix());
  RemoveOwnTempFolders(TArchiveLocation::CopyPrefix());
}

void TMainForm::PlaceWindow() {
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
  FLeftPanel = NewPanel();
  FRightPanel = NewPanel();
  AreaBox->addWidget(FSplitter);
  BuildQuickView();
  FPanelArea->installEventFilter(this);
  Box->addWidget(FPanelArea, 1);
  Box->addWidget(BuildCommandBar());
  Box->addWidget(BuildKeyBar());
  Box->addWidget(BuildStatusBar());
  setTabOrder(FLeftPanel->List(), FRightPanel->List());
}

QWidget* TMainForm::BuildHeader() {
  FHeaderBar = new TBar(this, tcHeaderBg);
  FHeaderBar->setFixedHeight(HeaderHeight);
  auto* Box = new QHBoxLayout(FHeaderBar);
  Box->setContentsMargins(10, 7, 10, 7);
  Box->setSpacing(0);
  FLauncherStrip = new QWidget(FHeaderBar);
  FLauncherStrip->installEventFilter(this);
  FSettingsButton = new TLaunchButton(FHeaderBar);
  FSettingsButton->SetSubCaption(QStringLiteral("F9"));
  FSettingsButton->OnClick = [this](TLaunchButton*) { ShowSettings(); };
  Box->addWidget(FLauncherStrip, 1);
  Box->addWidget(FSettingsButton);
  return FHeaderBar;
}

QWidget* TMainForm::BuildCommandBar() {
  FCommandBar = new QWidget(this);
  FCommandBar->setFixedHeight(BarHeight + 2);
  auto* Box = new QHBoxLayout(FCommandBar);
  Box->setContentsMargins(12, 4, 8, 6);
  Box->setSpacing(6);
  FPromptText = NewUIText(FCommandBar);
  FCommandBox = new TRoundBox(FCommandBar);
  FCommandEdit = FCommandBox->Edit();
  FCommandEdit->installEventFilter(this);
  Box->addWidget(FPromptText);
  Box->addWidget(FCommandBox, 1);
  return FCommandBar;
}

QWidget* TMainForm::BuildKeyBar() {
  FKeyBar = new QWidget(this);
  FKeyBar->setFixedHeight(BarHeight);
  FKeyBar->installEventFilter(this);
  for (int I = 0; I < KeyButtonCount; ++I) {
    FKeyButtons[size_t(I)] = new TLaunchButton(FKeyBar);
    FKeyButtons[size_t(I)]->SetSubCaption(QString::fromLatin1(KeyButtonInfos[size_t(I)].Key));
    FKeyButtons[size_t(I)]->OnClick = [this, I](TLaunchButton*) { RunCommand(I); };
  }
  return FKeyBar;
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
    if (Sender == FActivePanel)
      UpdateCaption();
  };
  Panel->OnDropFiles = [this](TFilePanel* Sender, const QStringList& Files, const QString& TargetDir, bool Move) {
    PanelDropFiles(Sender, Files, TargetDir, Move);
  };
  Panel->SetOnCursorChanged([this](TFileListView* Sender) { CursorChanged(Sender); });
  Panel->OnApproveGitRunners = [this](TFilePanel*, const QString& Root, const TGitRunners& Runners) {
    return ApproveGitRunners(Root, Runners);
  };
  Panel->OnDragDone = [this](TFilePanel*) {
    FLeftPanel->Refresh();
    FRightPanel->Refresh();
  };
  return Panel;
}

// Both panels show a tab strip while either wants one, so their lists start at the same height.
void TMainForm::AlignTabRows() {
  if (!FLeftPanel || !FRightPanel)
    return;
  const bool Either = FLeftPanel->WantsTabStrip() || FRightPanel->WantsTabStrip();
  FLeftPanel->SetTabRowShared(Either);
  FRightPanel->SetTabRowShared(Either);
}

// After a job the marks it acted on go and both panels show its result. After a failed one the job
// says what went wrong: a listing that fails for the same reason (the server went away) keeps quiet.
void TMainForm::JobBusyChanged(bool Value, bool Failed) {
  FBusy = Value;
  if (Value)
    return;
  FActivePanel->List()->ClearMarks();
  FLeftPanel->Refresh(Failed);
  FRightPanel->Refresh(Failed);
}

// The two shown parts (both panels, or a panel and the quick view) get half of the width each.
void TMainForm::SplitPanels() {
  const int Half = (FSplitter->width() - FSplitter->handleWidth()) / 2;
  QList<int> Sizes;
  bool First = true;
  for (int I = 0; I < FSplitter->count(); ++I) {
    const bool Shown = !FSplitter->widget(I)->isHidden();
    Sizes << (!Shown ? 0 : First ? Half : FSplitter->width() - FSplitter->handleWidth() - Half);
    First = First && !Shown;
  }
  FSplitter->setSizes(Sizes);
}

// A button too narrow for its command name and key shows the key's short form, else the name alone.
void TMainForm::LayoutKeyButtons() {
  const float W = float(FKeyBar->width() - 8 - 8 - 36) / float(KeyButtonCount);
  for (int I = 0; I < KeyButtonCount; ++I) {
    TLaunchButton* B = FKeyButtons[size_t(I)];
    const TKeyButtonInfo& Info = KeyButtonInfos[size_t(I)];
    B->setGeometry(8 + int(std::lround(float(I) * (W + 6))), 3, int(std::lround(W)), FKeyBar->height() - 6);
    B->SetCompact(false);
    B->SetSubCaption(QString::fromLatin1(Info.Key));
    const QString Short = QString::fromUtf16(Info.ShortKey);
    if (B->PreferredWidth() > B->width() && QFontMetrics(B->LabelFont()).inFontUcs4(Short.front().unicode()))
      B->SetSubCaption(Short);
    B->SetCompact(B->PreferredWidth() > B->width());
  }
}

bool TMainForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FCommandEdit && Event->type() == QEvent::KeyPress && FActivePanel) {
    auto [Key, KeyChar, Shift] = KeyEventToKey(*static_cast<QKeyEvent*>(Event));
    if (CommandKeyDown(Key))
      return true;
  }
  if (Event->type() == QEvent::Resize) {
    if (Watched == FPanelArea)
      SplitPanels();
    else if (Watched == FKeyBar)
      LayoutKeyButtons();
    else if (Watched == FLauncherStrip)
      FitLaunchers();
  }
  return QWidget::eventFilter(Watched, Event);
}

// ---- Panels and the active side ----

void TMainForm::RestorePanels() {
  const std::array<TFilePanel*, 2> Panels = {FLeftPanel, FRightPanel};
  const std::array<QString, 2> Fallbacks = {FConfig->LeftPath, FConfig->RightPath};
  for (size_t Side = 0; Side < Panels.size(); ++Side) {
    TFilePanel* P = Panels[Side];
    P->SetShowHidden(FConfig->ShowHidden);
    P->SetShowGit(FConfig->ShowGit);
    P->SetSort(SortModeFromName(FConfig->SortModes[Side]), FConfig->SortDescending[Side]);
    P->RestoreTabs(FConfig->PanelTabs[Side], FConfig->ActiveTab[Side], Fallbacks[Side]);
  }
}

void TMainForm::SetActivePanel(TFilePanel* Panel) {
  // The quick view shows the entry of the one panel beside it.
  if (Panel->isHidden() && !FQuickViewPane->isHidden())
    return;
  FActivePanel = Panel;
  FLeftPanel->SetActive(Panel == FLeftPanel);
  FRightPanel->SetActive(Panel == FRightPanel);
  UpdateCaption();
}

TFilePanel* TMainForm::OtherPanel() const { return FActivePanel == FLeftPanel ? FRightPanel : FLeftPanel; }

QString TMainForm::ActivePath() const { return FActivePanel ? FActivePanel->Path() : HomeDir(); }

void TMainForm::UpdateCaption() {
  setWindowTitle(Translate(QStringLiteral("App.Name")) + CaptionSeparator +
                 (FActivePanel ? FActivePanel->Location().TitleText() : DisplayFileName(ActivePath())));
  UpdatePrompt();
  ReloadFolderLaunchers();
}

void TMainForm::UpdatePrompt() {
  QString S = DisplayFileName(ActivePath());
  if (S.size() > PromptMax)
    S = PromptEllipsis + S.right(PromptMax - 1);
  if (FActivePanel)
    S = FActivePanel->Location().PromptText(S);
  FPromptText->setText(S + PromptSuffix);
  FPromptText->setFixedWidth(int(std::ceil(TextWidth(FPromptText->font(), FPromptText->text()))) + 4);
}

// ---- Header launchers ----

TBarSeparator::TBarSeparator(QWidget* Parent) : QWidget(Parent) { setFixedWidth(1); }

void TBarSeparator::paintEvent(QPaintEvent*) {
  QPainter P(this);
  P.fillRect(rect(), SlotColor(tcEditBorder));
}

// Launch buttons share the strip: first all at full width, then all compact, then all shrunk by
// one factor, never below 36; other children keep their width.
void TMainForm::FitLaunchers() {
  const QList<QWidget*> Children = FLauncherStrip->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  const qreal Avail = FLauncherStrip->width() - 8;
  if (Avail <= 0 || Children.isEmpty())
    return;
  auto Need = [&] {
    qreal Sum = 0;
    for (QWidget* C : Children)
      if (auto* B = dynamic_cast<TLaunchButton*>(C))
        Sum += B->PreferredWidth() + LauncherSpacing;
      else
        Sum += C->width() + SeparatorSpacing;
    return Sum;
  };
  auto SetCompact = [&](bool Value) {
    for (QWidget* C : Children)
      if (auto* B = dynamic_cast<TLaunchButton*>(C))
        B->SetCompact(Value);
  };
  SetCompact(false);
  qreal Needed = Need();
  if (Needed > Avail) {
    SetCompact(true);
    Needed = Need();
  }
  // Only the buttons shrink: gaps and the separator keep their size, so the scaled buttons fit.
  qreal Gaps = 0;
  for (QWidget* C : Children)
    Gaps += dynamic_cast<TLaunchButton*>(C) ? LauncherSpacing : C->width() + SeparatorSpacing;
  const qreal Scale = Avail < Needed ? std::max<qreal>(0, Avail - Gaps) / (Needed - Gaps) : 1;
  int X = 0;
  const int H = FLauncherStrip->height();
  for (QWidget* C : Children) {
    if (auto* B = dynamic_cast<TLaunchButton*>(C)) {
      const int W = std::max(MinLauncherWidth, int(std::floor(B->PreferredWidth() * Scale)));
      B->setGeometry(X, 0, W, H);
      X += W + LauncherSpacing;
    } else {
      C->setGeometry(X + SeparatorLeft, SeparatorInset, C->width(), H - 2 * SeparatorInset);
      X += C->width() + SeparatorSpacing;
    }
  }
}

// ---- Theme and language ----

void TMainForm::ApplyTheme() {
  FDarkMode = FConfig->IsDark();
  ApplyPalette(FDarkMode, FConfig->Palette(FDarkMode));
  ApplyStyle(FDarkMode);
  for (QLabel* Text : {FPromptText, FStatusLeft, FStatusRight})
    SetTextColor(Text, tcTextDim);
  FCommandBox->ApplyTheme();
  FLeftPanel->ApplyTheme();
  FRightPanel->ApplyTheme();
  SetDarkTitleBar(this, FDarkMode);
  for (QWidget* W : findChildren<QWidget*>())
    W->update();
  update();
}

void TMainForm::CheckSystemTheme() {
  if (FConfig->ThemeMode == tmSystem && SystemUsesDark() != FDarkMode)
    ApplyTheme();
}

void TMainForm::ApplyLanguage() {
  FSettingsButton->SetCaption(Translate(QStringLiteral("App.Settings")));
  FSettingsButton->setFixedWidth(int(std::ceil(FSettingsButton->PreferredWidth())));
  FStatusRight->setText(TranslateFmt(QStringLiteral("App.StatusBrowser"),
                                     {QStringLiteral("Ctrl+E"), Translate(QStringLiteral("App.FileBrowser"))}));
  for (int I = 0; I < KeyButtonCount; ++I)
    FKeyButtons[size_t(I)]->SetCaption(Translate(QString::fromLatin1(KeyButtonInfos[size_t(I)].Caption)));
  LayoutKeyButtons();
  UpdateLaunchers();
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
  SetDarkTitleBar(this, FDarkMode);
  if (FActivePanel)
    FActivePanel->FocusList();
  if (FStartupQueued)
    return;
  FStartupQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        UpdateCaption();
        if (FActivePanel)
          FActivePanel->FocusList();
      },
      Qt::QueuedConnection);
}

void TMainForm::closeEvent(QCloseEvent* Event) {
  if (FBusy) {
    Event->ignore();
    return;
  }
  SaveState();
  Event->accept();
}

void TMainForm::SaveState() {
  FConfig->LeftPath = FLeftPanel->Path();
  FConfig->RightPath = FRightPanel->Path();
  FConfig->RightActive = FActivePanel == FRightPanel;
  const std::array<TFilePanel*, 2> Panels = {FLeftPanel, FRightPanel};
  for (size_t Side = 0; Side < Panels.size(); ++Side) {
    FConfig->PanelTabs[Side] = Panels[Side]->TabPaths();
    FConfig->ActiveTab[Side] = Panels[Side]->TabIndex();
    FConfig->SortModes[Side] = SortModeName(Panels[Side]->SortMode());
    FConfig->SortDescending[Side] = Panels[Side]->SortDesc();
  }
  FConfig->WindowMaximized = isMaximized();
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
