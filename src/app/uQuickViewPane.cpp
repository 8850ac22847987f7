#include "uQuickViewPane.h"

#include "uFileListView.h"
#include "uFileOps.h"
#include "uFilePanel.h"
#include "uFileView.h"
#include "uLang.h"
#include "uPlatformEntries.h"
#include "uPlatformNames.h"
#include "uThemeStyle.h"

#include <QDateTime>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The preview follows once the cursor has rested this long.
constexpr int QuickViewDelay = 150;
// A folder is counted on the UI thread for at most this long.
constexpr qint64 FolderCountLimit = 400;
constexpr int InfoHeight = 26;

} // namespace

TQuickViewPane::TQuickViewPane(QWidget* Parent) : QWidget(Parent) {
  hide();
  auto* Box = new QVBoxLayout(this);
  Box->setContentsMargins(0, 0, 0, 0);
  Box->setSpacing(0);
  FQuickViewer = new TFileView(this);
  FQuickViewer->setFocusPolicy(Qt::NoFocus); // the keyboard stays with the list
  Box->addWidget(FQuickViewer, 1);
  FQuickViewInfo = NewUIText(this);
  FQuickViewInfo->setFixedHeight(InfoHeight);
  FQuickViewInfo->setContentsMargins(10, 0, 10, 0);
  SetTextColor(FQuickViewInfo, tcTextDim);
  Box->addWidget(FQuickViewInfo);
  FQuickViewer->OnChange = [this](TFileView* Sender) { FQuickViewInfo->setText(Sender->StatusText()); };
  FQuickViewTimer.setSingleShot(true);
  FQuickViewTimer.setInterval(QuickViewDelay);
  connect(&FQuickViewTimer, &QTimer::timeout, this, [this] { UpdateQuickView(); });
}

void TQuickViewPane::SetPanel(TFilePanel* Panel) { FPanel = Panel; }

void TQuickViewPane::CursorChanged(TFileListView* Sender) {
  if (isHidden() || !FPanel || Sender != FPanel->List())
    return;
  FQuickViewTimer.start(); // a restart: the preview follows once the cursor rests
}

void TQuickViewPane::ClearView() {
  FQuickViewTimer.stop();
  FQuickViewer->ClearView();
}

void TQuickViewPane::UpdateQuickView() {
  FQuickViewTimer.stop();
  if (isHidden())
    return;
  const QString Full = FPanel->CurrentPath();
  if (Full.isEmpty())
    return FQuickViewer->ClearView();
  if (IsFolder(Full))
    FQuickViewer->ShowText(DisplayFileName(Full) + QStringLiteral("\n\n") + FolderSummary(Full));
  else if (FQuickViewer->FileName() != Full)
    FQuickViewer->LoadFile(Full);
}

// Counted on this thread with a deadline, so the window waits a moment at most; a count cut short
// says how much it found at least.
QString TQuickViewPane::FolderSummary(const QString& Folder) const {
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
