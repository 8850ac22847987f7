// The tabs of a panel and their back and forward history.
#include "uFilePanel.h"

#include "uFileListView.h"
#include "uLocalFolder.h"
#include "uPlatform.h"
#include "uPlatformNames.h"
#include "uRemote.h"
#include "uTabStrip.h"

#include <QApplication>
#include <QScopedValueRollback>

void TFilePanel::RememberCursorName() { FTabs.Current().LastName = CurrentName(); }

void TFilePanel::NewTab() {
  RememberCursorName();
  const QString Folder = FolderUnderCursor();
  FTabs.InsertAfterCurrent(Folder.isEmpty() ? FPath : Folder);
  SwitchTab(FTabs.Index() + 1);
}

void TFilePanel::SwitchTab(int Index) {
  if (!FTabs.IsValidIndex(Index))
    return;
  RememberCursorName();
  FRemote = nullptr;
  FRemoteDir.clear();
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
      FPath = Tab.Path;
      FRemote = Tab.Session.get();
      if (!LoadRemoteDir(Tab.RemoteDir, Tab.LastName, false))
        ShowLocalFolder();
    } else {
      Navigate(Tab.Path, Tab.LastName);
      // A tab whose folder vanished while it was not shown opens the nearest folder that is left,
      // instead of leaving the previous tab's listing under this tab's caption.
      if (!Tab.Path.isEmpty() && FPath != Tab.Path)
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
    if (IsRemote())
      ShowLocalFolder();
    else
      QApplication::beep();
    return;
  case coClosedCurrent:
    // The closed tab took its session along.
    FRemote = nullptr;
    FRemoteDir.clear();
    LoadTab();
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
  RememberCursorName();
  FTabs.InsertAfterCurrent(Dir);
  SwitchTab(FTabs.Index() + 1);
}

void TFilePanel::RestoreTabs(const QStringList& Paths, int AIndex, const QString& Fallback) {
  FRemote = nullptr;
  FRemoteDir.clear();
  FTabs.Restore(Paths, AIndex, Fallback);
  const QScopedValueRollback Guard(FNoHistory, true);
  Navigate(FTabs.Current().Path);
  if (FPath.isEmpty())
    Navigate(HomeDir());
  UpdateTabs();
}

void TFilePanel::UpdateTabs() {
  const bool Visible = FTabs.StripVisible();
  FTabStrip->setVisible(Visible);
  if (!Visible)
    return;
  QStringList Captions;
  QList<bool> Remote;
  for (int I = 0; I < FTabs.Count(); ++I) {
    const TRemoteSession* Session = FTabs.At(I).Session.get();
    Captions << DisplayFileName(Session ? RemoteTabCaption(Session->Address().User, Session->Address().Host)
                                        : LocalTabCaption(FTabs.At(I).Path));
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
  const QString Old = FPath;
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
  const QString Old = FPath;
  {
    const QScopedValueRollback Guard(FNoHistory, true);
    Navigate(Entry);
  }
  FTabs.Current().AddBack(Old);
}

