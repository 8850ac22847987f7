// The main window's quick view: the pane takes the place of the panel beside the active one.
#include "uMain.h"

#include "uFilePanel.h"
#include "uQuickViewPane.h"

#include <QSplitter>

void TMainForm::ToggleQuickView() {
  if (!FQuickView->isHidden()) {
    FQuickView->hide();
    FQuickView->setParent(FPanelArea); // out of the splitter: the panels share it again
    FQuickView->ClearView();
    FLeftPanel->show();
    FRightPanel->show();
    SplitPanels();
  } else {
    ShowQuickView();
    FQuickView->UpdateQuickView();
  }
  FActivePanel->FocusList();
}

// The pane takes the place and width of the panel it hides.
void TMainForm::ShowQuickView() {
  const bool LeftActive = FActivePanel == FLeftPanel;
  const QList<int> Sizes = FSplitter->sizes();
  TFilePanel* Hidden = LeftActive ? FRightPanel : FLeftPanel;
  FSplitter->insertWidget(LeftActive ? 2 : 0, FQuickView);
  Hidden->hide();
  FActivePanel->show();
  FQuickView->show();
  // Left, hidden right, pane; or pane, hidden left, right.
  FSplitter->setSizes({Sizes.value(0), 0, Sizes.value(1)});
}
