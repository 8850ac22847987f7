// The main window's commands on remote locations: copy and move between a remote and a local panel,
// and delete, new folder and rename on a remote panel. Each runs on the session of the panel's
// location, which the job holds for as long as it runs.
#include "uMain.h"

#include "uAppConfig.h"
#include "uDialogs.h"
#include "uFileOps.h"
#include "uFilePanel.h"
#include "uLang.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uProgressForm.h"
#include "uRemoteTransfer.h"
#include "uVault.h"
#include "uVaultDialogs.h"

#include <QApplication>

namespace {

QString TransferTitle(bool IsMove) {
  return IsMove ? QStringLiteral("Main.RemoteMoveTitle") : QStringLiteral("Main.RemoteCopyTitle");
}

bool Rooted(const QString& Dest) { return Dest.startsWith(QLatin1Char('/')); }

// What a new connection starts from, and what the accounts dialog offers for a local panel.
const QString NewLocationPrefix = QStringLiteral("sftp://");

enum TChoice { chAccount, chUnlock, chRecent, chNew, chManage, chDisconnect };

// The connection menu: three lists built together.
struct TConnectMenu {
  QStringList Captions;
  QList<TChoice> Choices;
  QList<int> Indexes; // into the accounts or the recent locations; -1 when neither
  void Add(const QString& Caption, TChoice Choice, int Index = -1) {
    Captions << Caption;
    Choices << Choice;
    Indexes << Index;
  }
};

// The login a location names (scheme, user, host, port), in lower case; '' when it does not parse.
QString LoginOf(const QString& Url) {
  TRemoteAddress Address;
  return ParseRemoteAddress(Url, Address) ? Address.ToUrl(false).toLower() : QString();
}

// A recent location is left out where an account of the unlocked vault logs in the same way: it is
// listed once, as the account.
bool IsVaultAccount(const QString& Url) {
  const TVault& V = Vault();
  const QString Login = LoginOf(Url);
  return V.Unlocked() && std::any_of(V.Accounts().cbegin(), V.Accounts().cend(), [&](const TVaultAccount& A) {
           return A.Url.compare(Url, Qt::CaseInsensitive) == 0 || (!Login.isEmpty() && LoginOf(A.Url) == Login);
         });
}

// Accounts (or the unlock entry), recent locations, new, manage, and disconnect for a remote panel.
TConnectMenu ConnectMenu(const QStringList& RecentUrls, bool Remote) {
  TConnectMenu Menu;
  const TVault& V = Vault();
  if (V.Unlocked()) {
    for (int I = 0; I < V.Accounts().size(); ++I)
      Menu.Add(AccountCaption(V.Accounts()[I]), chAccount, I);
  } else if (V.Exists()) {
    Menu.Add(Translate(QStringLiteral("Main.ConnectUnlock")), chUnlock);
  }
  for (int I = 0; I < RecentUrls.size(); ++I)
    if (!IsVaultAccount(RecentUrls[I]))
      Menu.Add(RecentUrls[I], chRecent, I);
  Menu.Add(Translate(QStringLiteral("Main.ConnectNew")), chNew);
  Menu.Add(Translate(QStringLiteral("Main.ConnectManage")), chManage);
  if (Remote)
    Menu.Add(Translate(QStringLiteral("Main.ConnectDisconnect")), chDisconnect);
  return Menu;
}

} // namespace

// The menu of accounts and recent locations; the chosen one opens in the active panel, in a new tab
// of it when it already shows a server.
void TMainForm::ConnectServer() {
  if (FBusy)
    return;
  TFilePanel* P = FActivePanel;
  const std::shared_ptr<TRemoteSession> Shown = P->Location().Session();
  QString Url;
  for (;;) {
    const TConnectMenu Menu = ConnectMenu(FConfig->RecentUrls, Shown != nullptr);
    const int Chosen = ChooseFromList(Translate(QStringLiteral("Main.ConnectTitle")), Menu.Captions, 0);
    if (Chosen < 0)
      return;
    const int Index = Menu.Indexes[Chosen];
    switch (Menu.Choices[Chosen]) {
    case chAccount:
      Url = Vault().Accounts()[Index].Url;
      break;
    case chRecent:
      Url = FConfig->RecentUrls[Index];
      break;
    case chUnlock:
      UnlockVault(false);
      continue;
    case chManage:
      ManageVault(Shown ? Shown->Address().ToUrl(false) : NewLocationPrefix);
      continue;
    case chNew:
      Url = NewLocationPrefix;
      if (!InputQuery(Translate(QStringLiteral("Main.ConnectNewTitle")), Translate(QStringLiteral("Main.ConnectNewPrompt")), Url))
        return;
      break;
    case chDisconnect:
      P->ShowLocalFolder();
      P->FocusList();
      return;
    }
    break;
  }
  if (!Shown) {
    P->OpenUrl(Url);
    return;
  }
  P->NewTab();
  if (!P->OpenUrl(Url))
    P->CloseTab();
}

void TMainForm::RefuseRemoteCopy(bool) { ShowMessageBox(Translate(QStringLiteral("Main.RemoteCopyNotHere"))); }

bool TMainForm::AskRemoteTarget(const QStringList& Items, bool IsMove, const QString& Start, QString& Dest) {
  if (Items.isEmpty()) {
    QApplication::beep();
    return false;
  }
  const QString PromptKey = IsMove ? QStringLiteral("Main.RemoteMovePrompt") : QStringLiteral("Main.RemoteCopyPrompt");
  QString Typed = DisplayFileName(Start);
  if (!InputQuery(Translate(TransferTitle(IsMove)), TranslateFmt(PromptKey, {DescribeItems(Items)}), Typed))
    return false;
  Dest = ReadDisplayedFileName(Typed);
  return true;
}

// A download goes into a local folder, never into the folder a result list stands for.
void TMainForm::Download(bool IsMove) {
  const TFilePanel* A = FActivePanel;
  const TFilePanel* O = OtherPanel();
  if (!O->Location().Can(laFolder))
    return RefuseRemoteCopy(IsMove);
  const QStringList Items = A->SelectedItems();
  const std::shared_ptr<TRemoteSession> Session = A->Location().Session();
  const QString Base = A->Path();
  QString Dest;
  if (!AskRemoteTarget(Items, IsMove, JoinPath(O->Path(), QString()), Dest))
    return;
  RunRemote(TransferTitle(IsMove), *Session,
            [Items, Dest = Rooted(Dest) ? Dest : JoinPath(Base, Dest), IsMove](TRemoteTransfer& Op) {
              Op.Download(Items, Dest, IsMove);
            });
}

void TMainForm::Upload(bool IsMove) {
  const QStringList Items = FActivePanel->SelectedPaths();
  const std::shared_ptr<TRemoteSession> Session = OtherPanel()->Location().Session();
  const QString Dir = OtherPanel()->Location().Dir();
  QString Dest;
  if (!AskRemoteTarget(Items, IsMove, Dir, Dest))
    return;
  RunRemote(TransferTitle(IsMove), *Session,
            [Items, Dest = Rooted(Dest) ? Dest : JoinRemotePath(Dir, Dest), IsMove](TRemoteTransfer& Op) {
              Op.Upload(Items, Dest, IsMove);
            });
}

// Dropped files go to the folder the server shows, never to the local folder the panel keeps.
void TMainForm::DropOnRemote(TFilePanel* P, const QStringList& Paths, const QString&, bool Move) {
  const std::shared_ptr<TRemoteSession> Session = P->Location().Session();
  const QString Dir = P->Location().Dir();
  if (!ConfirmDrop(Paths, P->Location().TargetText(), Move))
    return;
  RunRemote(TransferTitle(Move), *Session, [Paths, Dir, Move](TRemoteTransfer& Op) { Op.Upload(Paths, Dir, Move); });
}

// Shift+F8 as F8: a remote delete has no trash.
void TMainForm::DeleteRemoteSelected() {
  const QStringList Items = FActivePanel->SelectedItems();
  const std::shared_ptr<TRemoteSession> Session = FActivePanel->Location().Session();
  if (Items.isEmpty()) {
    QApplication::beep();
    return;
  }
  if (!Confirm(TranslateFmt(QStringLiteral("Main.RemoteDeleteQuestion"), {DescribeItems(Items)}), true))
    return;
  RunRemote(QStringLiteral("Main.RemoteDeleteTitle"), *Session,
            [Items](TRemoteTransfer& Op) { Op.DeleteRemote(Items); });
}

void TMainForm::MakeRemoteDir() {
  TFilePanel* P = FActivePanel;
  const std::shared_ptr<TRemoteSession> Session = P->Location().Session();
  const QString Dir = P->Location().Dir();
  QString Typed;
  if (!InputQuery(Translate(QStringLiteral("Main.RemoteMakeDirTitle")),
                  Translate(QStringLiteral("Main.RemoteMakeDirPrompt")), Typed))
    return;
  const QString Name = ReadDisplayedFileName(Typed);
  if (!IsValidFileName(Name)) {
    ShowMessageBox(TranslateFmt(QStringLiteral("Cmd.InvalidName"), {QuotedName(Name)}));
    return;
  }
  RunRemote(QStringLiteral("Main.RemoteMakeDirTitle"), *Session,
            [Full = Dir + Name](TRemoteTransfer& Op) { Op.MakeRemoteDir(Full); });
  P->ListAgain(Name);
}

void TMainForm::RenameRemoteCurrent() {
  TFilePanel* P = FActivePanel;
  const QString OldName = P->CurrentName();
  if (OldName.isEmpty()) {
    QApplication::beep();
    return;
  }
  const std::shared_ptr<TRemoteSession> Session = P->Location().Session();
  const QString Dir = P->Location().Dir();
  QString NewName;
  if (!AskNewName(OldName, NewName))
    return;
  RunRemote(QStringLiteral("Main.RemoteRenameTitle"), *Session,
            [Old = Dir + OldName, New = Dir + NewName](TRemoteTransfer& Op) { Op.RenameRemote(Old, New); });
  P->ListAgain(NewName);
}
