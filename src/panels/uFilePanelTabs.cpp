// The tabs of a panel, their back and forward history, and the connection a remote tab owns.
#include "uFilePanel.h"

#include "uLocalFolder.h"
#include "uPlatformFolders.h"
#include "uPlatformNames.h"
#include "uRemote.h"
#include "uRemoteLocation.h"
#include "uRemoteSteps.h"
#include "uTabStrip.h"

#include <QApplication>
#include <QScopedValueRollback>

// The tab's connection is made here and kept by the tab; the panel lists its start folder, else the
// login's home folder, else it shows the local folder again, which ends the connection.
bool TFilePanel::OpenUrl(const QString& Url) {
  const std::shared_ptr<TRemoteSession> Session = LogIn(Url);
  if (!Session)
    return false;
  CloseRemote();
  FTabs.Current().Session = Session;
  const QString Home = Session->Home();
  const QString Dir = Session->Address().Path.isEmpty() ? Home : Session->Address().Path;
  ShowLocation(
      std::make_unique<TRemoteLocation>(Path(), Session, TRemoteStep{Dir, Dir != Home ? rfHome : rfLeave, false, true}),
      QString());
  FocusList();
  return true;
}

void TFilePanel::CloseRemote() {
  FTabs.Current().Session.reset();
  FTabs.Current().RemoteDir.clear();
}

// The folder under the cursor, else the one shown; a new tab of a remote tab stays on its server
// and shares its connection.
void TFilePanel::NewTab() {
  LeaveTab();
  const TPanelTab& Old = FTabs.Current();
  if (Old.Session) {
    const TFileEntry* Row = CursorRow();
    const bool OnFolder = Row && Row->IsDir && !Row->IsParent;
    TPanelTab& New = FTabs.At(FTabs.InsertAfterCurrent(Old.Path));
    New.Session = Old.Session;
    New.RemoteDir = OnFolder ? Old.RemoteDir + Row->Name + u'/' : Old.RemoteDir;
  } else {
    const QString Folder = FolderUnderCursor();
    FTabs.InsertAfterCurrent(Folder.isEmpty() ? Path() : Folder);
  }
  SwitchTab(FTabs.Index() + 1);
}

// A remote tab keeps its folder for when it comes back.
void TFilePanel::LeaveTab() {
  TPanelTab& Tab = FTabs.Current();
  Tab.LastName = CurrentName();
  if (Tab.Session)
    Tab.RemoteDir = FLocation->Dir();
}

void TFilePanel::SwitchTab(int Index) {
  if (!FTabs.IsValidIndex(Index))
    return;
  LeaveTab();
  FTabs.Select(Index);
  LoadTab();
}

// A remote tab lists its folder again on its own session, which stayed connected; when that fails
// the tab goes back to its local folder and its session is freed.
void TFilePanel::LoadTab() {
  {
    const QScopedValueRollback Guard(FNoHistory, true);
    const TPanelTab& Tab = FTabs.Current();
    if (Tab.Session) {
      ShowLocation(std::make_unique<TRemoteLocation>(Tab.Path, Tab.Session, TRemoteStep{Tab.RemoteDir, rfLeave}),
                   Tab.LastName);
    } else {
      Navigate(Tab.Path, Tab.LastName);
      // A tab whose folder vanished while it was not shown opens the nearest folder that is left,
      // instead of leaving the previous tab's listing under this tab's caption.
      if (!Tab.Path.isEmpty() && Path() != Tab.Path)
        Navigate(NearestFolder(Tab.Path));
    }
  }
  UpdateTabs();
}

void TFilePanel::CloseTab() { CloseTabAt(FTabs.Index()); }

void TFilePanel::CloseTabAt(int Index) {
  switch (FTabs.CloseAt(Index)) {
  case coIgnored:
    return;
  case coOnlyTab:
    if (FTabs.Current().Session)
      ShowLocalFolder();
    else
      QApplication::beep();
    return;
  case coClosedCurrent:
    LoadTab(); // the closed tab took its session along
    return;
  case coClosedOther:
    UpdateTabs();
    return;
  }
}

void TFilePanel::CycleTab(int Delta) {
  const int Target = FTabs.CycleTarget(Delta);
  if (Target >= 0)
    SwitchTab(Target);
}

void TFilePanel::OpenInTab(const QString& Dir) {
  const int Found = FTabs.FindLocal(Dir);
  if (Found >= 0) {
    SwitchTab(Found);
    return;
  }
  LeaveTab();
  FTabs.InsertAfterCurrent(Dir);
  SwitchTab(FTabs.Index() + 1);
}

void TFilePanel::RestoreTabs(const QStringList& Paths, int AIndex, const QString& Fallback) {
  FTabs.Restore(Paths, AIndex, Fallback);
  const QScopedValueRollback Guard(FNoHistory, true);
  Navigate(FTabs.Current().Path);
  if (Path().isEmpty())
    Navigate(HomeDir());
  UpdateTabs();
}

bool TFilePanel::WantsTabStrip() const { return FTabs.StripVisible(); }

void TFilePanel::SetTabRowShared(bool Value) {
  if (Value == FTabRowShared)
    return;
  FTabRowShared = Value;
  UpdateTabs();
}

// The strip also shows while the other panel shows its own, so the two lists line up.
void TFilePanel::UpdateTabs() {
  const bool Wanted = WantsTabStrip();
  FTabStrip->setVisible(Wanted || FTabRowShared);
  if (Wanted != FTabStripWanted) {
    FTabStripWanted = Wanted;
    Raise(OnTabsChanged);
  }
  if (FTabStrip->isHidden())
    return;
  QStringList Captions;
  QList<bool> Remote;
  for (int I = 0; I < FTabs.Count(); ++I) {
    const TPanelTab& Tab = FTabs.At(I);
    const TRemoteSession* Session = Tab.Session.get();
    const QString Dir = I == FTabs.Index() && Session ? FLocation->Dir() : Tab.RemoteDir;
    Captions << DisplayFileName(Session ? RemoteTabCaption(Session->Address().User, Session->Address().Host, Dir)
                                        : LocalTabCaption(Tab.Path));
    Remote << (Session != nullptr);
  }
  FTabStrip->SetTabs(Captions, Remote, FTabs.Index());
}

void TFilePanel::GoBack() {
  const QString Entry = FTabs.Current().TakeBack();
  if (Entry.isEmpty()) {
    QApplication::beep();
    return;
  }
  const QString Old = Path();
  {
    const QScopedValueRollback Guard(FNoHistory, true);
    Navigate(Entry, LastComponent(Old));
  }
  FTabs.Current().AddForward(Old);
}

void TFilePanel::GoForward() {
  const QString Entry = FTabs.Current().TakeForward();
  if (Entry.isEmpty()) {
    QApplication::beep();
    return;
  }
  const QString Old = Path();
  {
    const QScopedValueRollback Guard(FNoHistory, true);
    Navigate(Entry);
  }
  FTabs.Current().AddBack(Old);
}
