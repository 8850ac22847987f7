#pragma once
// The window beside an SFTP server that wants a password, with the vault in the window's settings
// folder. The vault's state lasts the test process, as it lasts a run of the program: each process
// starts with it locked.

#include "../commands/tst_window_commands.h"

#include "uRemote.h"
#include "uSftpFixture.h"
#include "uVault.h"

#include <QCheckBox>

inline constexpr char ServerPassword[] = "s3cret";

class TVaultWindow : public TCommandWindow {
public:
  TVaultWindow() : Local(Dir(QStringLiteral("local"))) {
    QDir().mkpath(Server.Root());
    WriteSettings(Local, Dir(QStringLiteral("other")));
    Server.SetRequiredPassword(ServerPassword);
  }
  ~TVaultWindow() { Form.reset(); } // its sessions end before their server goes

  QString Url(const QString& User) const {
    return QStringLiteral("sftp://") + User + QStringLiteral("@localhost") + Server.Root() + u'/';
  }
  QString VaultFile() const { return Vault().FileName(); }
  // The accounts of the vault file as a fresh reading of it finds them.
  QList<TVaultAccount> SavedAccounts(const QString& Master) const {
    TVault V(VaultFile());
    return V.Unlock(Master) ? V.Accounts() : QList<TVaultAccount>{};
  }

  TSftpServerFixture Server;
  const QString Local;
};

inline bool IsServerPrompt(TDialogForm* D) {
  return IsPasswordPrompt(D) && D->windowTitle() == Tr("Panel.RemotePasswordTitle");
}
inline bool IsUnlockPrompt(TDialogForm* D) { return IsPasswordPrompt(D) && D->windowTitle() == Tr("Vault.UnlockTitle"); }
inline bool IsNewMasterPrompt(TDialogForm* D) {
  return IsPasswordPrompt(D) && D->windowTitle() == Tr("Vault.NewMasterTitle");
}

// Notes whether the keep box was ticked in Ticked, sets it to Keep with a click when it differs, then
// types Password.
inline std::function<void(TDialogForm*)> AnswerKeeping(bool& Ticked, bool Keep, const QString& Password) {
  return [&Ticked, Keep, Password](TDialogForm* D) {
    QCheckBox* Box = D->findChild<QCheckBox*>();
    Ticked = Box && Box->isChecked();
    if (Box && Box->isChecked() != Keep)
      ClickCheckBox(Box);
    TypeValues({Password})(D);
  };
}
