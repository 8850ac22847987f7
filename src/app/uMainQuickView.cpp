// The main window's quick view: the entry under the active panel's cursor, shown beside that panel.
#include "uMain.h"

#include "uFileListView.h"
#include "uFileOps.h"
#include "uFilePanel.h"
#include "uFileView.h"
#include "uLang.h"
#include "uPlatformEntries.h"
#include "uPlatformNames.h"
#include "uThemeStyle.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The preview follows once the cursor has rested this long.
constexpr int QuickViewDelay = 150;
// A folder is counted on the UI thread for at most this long.
constexpr qint64 FolderCountLimit = 400;
constexpr int InfoHeight = 26;

} // namespace

QWidget* TMainForm::BuildQuickView() {
  FQuickViewPane = new QWidget(FPanelArea);
  FQuickViewPane->hide();
  FQuickViewPane->setMinimumWidth(FLeftPanel->minimumWidth());
  auto* Box = new QVBoxLayout(FQuickViewPane);
  Box->setContentsMargins(0, 0, 0, 0);
  Box->setSpacing(0);
  FQuickViewer = new TFileView(FQuickViewPane);
  FQuickViewer->setFocusPolicy(Qt::NoFocus); // the keyboard stays with the list
  Box->addWidget(FQuickViewer, 1);
  FQuickViewInfo = NewUIText(FQuickViewPane);
  FQuickViewInfo->setFixedHeight(InfoHeight);
  FQuickViewInfo->setContentsMargins(10, 0, 10, 0);
  SetTextColor(FQuickViewInfo, tcTextDim);
  Box->addWidget(FQuickViewInfo);
  FQuickViewer->OnChange = [this](TFileView* Sender) { FQuickViewInfo->setText(Sender->StatusText()); };
  FQuickViewTimer.setSingleShot(true);
  FQuickViewTimer.setInterval(QuickViewDelay);
  connect(&FQuickViewTimer, &QTimer::timeout, this, [this] { UpdateQuickView(); });
  return FQuickViewPane;
}

void TMainForm::ToggleQuickView() {
  if (!FQuickViewPane->isHidden()) {
    FQuickViewTimer.stop();
    FQuickViewPane->hide();
    FQuickViewPane->setParent(FPanelArea); // out of the splitter: the panels share it again
    FQuickViewer->ClearView();
    FLeftPanel->show();
    FRightPanel->show();
    SplitPanels();
  } else {
    ShowQuickView();
    UpdateQuickView();
  }
  FActivePanel->FocusList();
}

// The pane takes the place and width of the panel it hides.
void TMainForm::ShowQuickView() {
  const bool LeftActive = FActivePanel == FLeftPanel;
  const QList<int> Sizes = FSplitter->sizes();
  TFilePanel* Hidden = LeftActive ? FRightPanel : FLeftPanel;
  FSplitter->insertWidget(LeftActive ? 2 : 0, FQuickViewPane);
  Hidden->hide();
  FActivePanel->show();
  FQuickViewPane->show();
  // Left, hidden right, pane; or pane, hidden left, right.
  FSplitter->setSizes({Sizes.value(0), 0, Sizes.value(1)});
}

void TMainForm::CursorChanged(TFileListView* Sender) {
  if (FQuickViewPane->isHidden() || !FActivePanel || Sender != FActivePanel->List())
    return;
  FQuickViewTimer.start(); // a restart: the preview follows once the cursor rests
}

void TMainForm::UpdateQuickView() {
  FQuickViewTimer.stop();
  if (FQuickViewPane->isHidden())
    return;
  const QString Full = FActivePanel->CurrentPath();
  if (Full.isEmpty())
    return FQuickViewer->ClearView();
  if (IsFolder(Full))
    FQuickViewer->ShowText(DisplayFileName(Full) + QStringLiteral("\n\n") + FolderSummary(Full));
  else if (FQuickViewer->FileName() != Full)
    FQuickViewer->LoadFile(Full);
}

// Counted on this thread with a deadline, so the window waits a moment at most; a count cut short
// says how much it found at least.
QString TMainForm::FolderSummary(const QString& Folder) const {
  TFileOperation Op;
  Op.SetDeadline(QDateTime::currentMSecsSinceEpoch() + FolderCountLimit);
  bool Whole = true;
  try {
    Op.Count({Folder});
  } catch (const std::exception&) {
    Whole = false;
  }
  // The folder itself is the first folder counted.
  const QString Contents = FolderContentsText(std::max(Op.TotalFolders() - 1, 0), Op.TotalItems(), Op.TotalBytes());
  return Whole ? Contents : TranslateFmt(QStringLiteral("QuickView.FolderAtLeast"), {Contents});
}
