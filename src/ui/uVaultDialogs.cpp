/*
 * Leads the user through unlocking or creating the password vault, editing its accounts and
 * changing its master password. SaveToVault and ManageVault unlock it first, while
 * EditVaultAccount leaves that to its caller. Put and Delete are each followed by SaveVault.
 * Creating, unlocking, saving and changing the master run through Said, which shows a failure and
 * returns false.
 */
#include "uVaultDialogs.h"

#include "uDialogs.h"
#include "uLang.h"
#include "uPlatformNames.h"
#include "uRemote.h"
#include "uVault.h"

namespace {

QString Text(const char* Key) { return Translate(QString::fromLatin1(Key)); }

// The vault's own operations fail with the file's name in their message.
template <typename Work> bool Said(Work&& Do) {
  // True means only that Do threw nothing; a result of its own has to come out through a capture,
  // as Opened does in UnlockVault. Exceptions of other types pass through.
  try {
    Do();
    return true;
  } catch (const Exception& E) {
    ShowError(E.Message());
    return false;
  }
}

} // namespace

bool UnlockVault(bool CreateIfMissing) {
  TVault& V = Vault();
  if (V.Unlocked())
    return true;
  if (!V.Exists()) {
    if (!CreateIfMissing)
      return false;
    const QString Master = AskNewMaster();
    // An empty master can only mean that the user cancelled, since AskNewMaster never accepts one.
    return !Master.isEmpty() && Said([&] { V.CreateNew(Master); });
  }
  QString Prompt = Text("Vault.UnlockPrompt");
  for (;;) {
    QString Master;
    if (!PasswordQuery(Text("Vault.UnlockTitle"), Prompt, Master))
      return false;
    bool Opened = false;
    // An exception ends the attempt, whereas a wrong master password leaves Opened false and asks
    // again with a changed prompt.
    if (!Said([&] { Opened = V.Unlock(Master); }))
      return false;
    if (Opened)
      return true;
    Prompt = Text("Vault.WrongMaster") + QStringLiteral("\n\n") + Text("Vault.UnlockPrompt");
  }
}

QString AskNewMaster() {
  for (;;) {
    QString First, Second;
    if (!PasswordQuery(Text("Vault.NewMasterTitle"), Text("Vault.NewMasterPrompt"), First))
      return {};
    // An empty entry asks again without a message; two entries that differ start over with the
    // first.
    if (First.isEmpty())
      continue;
    if (!PasswordQuery(Text("Vault.NewMasterTitle"), Text("Vault.RepeatMasterPrompt"), Second))
      return {};
    if (First == Second)
      return First;
    ShowError(Text("Vault.MastersDiffer"));
  }
}

bool SaveVault() {
  return Said([] { Vault().Save(); });
}

void SaveToVault(const TRemoteAddress& Address, const QString& Password) {
  if (!UnlockVault(true))
    return;
  TVault& V = Vault();
  const int Index = V.IndexOf(SessionKey(Address));
  TVaultAccount Account;
  if (Index >= 0) {
    Account = V.Accounts()[Index];
  } else {
    Account.Name = Address.User.isEmpty() ? Address.Host : Address.User + QLatin1Char('@') + Address.Host;
    Account.Url = Address.ToUrl(true);
  }
  Account.Password = Password;
  V.Put(Index, Account);
  SaveVault();
}

void EditVaultAccount(int Index, const TVaultAccount& Account) {
  // The copies live outside the loop, so after a bad address the user finds the earlier input
  // again.
  QString Name = Account.Name, Url = Account.Url, Password = Account.Password;
  for (;;) {
    const TModalResult Result = AccountQuery(Name, Url, Password, Index >= 0);
    if (Result == mrAbort) {
      if (Confirm(TranslateFmt(QStringLiteral("Vault.DeleteAccount"), {AccountCaption(Account)}), true)) {
        Vault().Delete(Index);
        SaveVault();
      }
      return;
    }
    if (Result != mrOk)
      return;
    TRemoteAddress Address;
    if (!ParseRemoteAddress(Url, Address)) {
      // Whatever was typed as a password in it is not shown back.
      ShowError(TranslateFmt(QStringLiteral("Panel.RemoteBadAddress"), {DisplayFileName(WithoutPassword(Url))}));
      continue;
    }
    // The password field wins over a password within the address. Clearing the latter afterwards
    // keeps it out of the stored address and of a name made from it.
    if (Password.isEmpty())
      Password = Address.Password;
    Address.Password.clear();
    TVaultAccount Changed{Name.isEmpty() ? Address.ToUrl(false) : Name, Address.ToUrl(true), Password};
    Vault().Put(Index, Changed);
    SaveVault();
    return;
  }
}

void ManageVault(const QString& Url) {
  if (!UnlockVault(true))
    return;
  int Chosen = 0;
  for (;;) {
    const TVault& V = Vault();
    QStringList Lines;
    for (const TVaultAccount& A : V.Accounts())
      Lines << AccountCaption(A);
    // Accounts come first, so with three of them index 3 adds an account and 4 changes the master
    // password.
    const int Add = int(Lines.size());
    Lines << Text("Vault.AddAccount") << Text("Vault.ChangeMaster");
    Chosen = ChooseFromList(Text("Vault.ManageTitle"), Lines, std::min(Chosen, int(Lines.size()) - 1));
    if (Chosen < 0)
      return;
    if (Chosen < Add) {
      const TVaultAccount Account = V.Accounts()[Chosen]; // the edit changes the list
      EditVaultAccount(Chosen, Account);
    } else if (Chosen == Add) {
      EditVaultAccount(-1, TVaultAccount{QString(), Url, QString()});
    } else {
      const QString Master = AskNewMaster();
      // The message appears only when both the change and the save went through; a failure in
      // either has already been shown by Said.
      if (!Master.isEmpty() && Said([&] { Vault().ChangeMaster(Master); }) && SaveVault())
        ShowMessage(Text("Vault.MasterChanged"));
    }
  }
}
