#include "uRemoteSteps.h"

#include "uDialogs.h"
#include "uLang.h"
#include "uPlatformFolders.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uProgressForm.h"
#include "uRemote.h"
#include "uRemoteTransfer.h"
#include "uVault.h"
#include "uVaultDialogs.h"

#include <optional>

namespace {

QString Text(const char* Key) { return Translate(QString::fromLatin1(Key)); }

// Runs Work under the progress window with Holder as the job, in the session's turn; false after a
// cancel, also when the cancel broke the connection under a request and so made it fail.
bool RunRemoteStep(const char* TitleKey, TRemoteTransfer& Holder, const std::function<void()>& Work) {
  Holder.AbortOnCancel = true;
  return RunWithProgress(Text(TitleKey), Holder, [&Holder, &Work] {
    const auto Turn = Holder.Session().TakeTurn();
    Work();
  });
}

// A server met for the first time is trusted only on the user's yes, after seeing its key. False
// when the user said no or the key could not be written down (said).
bool TrustNewHost(TRemoteSession& Session, const TUnknownHost& Host) {
  if (!Confirm(TranslateFmt(QStringLiteral("Panel.RemoteTrustHost"),
                            {DisplayFileName(Host.Where), Host.Fingerprints.join(u'\n')}),
               true))
    return false;
  try {
    Session.TrustHost(Host);
    return true;
  } catch (const Exception& E) {
    ShowError(E.Message());
    return false;
  }
}

// How the password of a login came about: typed by the user, and to be kept in the vault.
struct TLoginPassword {
  bool Typed = false;
  bool Keep = false;
};

// The vault answers a refused login once, before the user is asked: true when it gave a password.
bool PasswordFromVault(TRemoteSession& Session, bool& VaultTried) {
  TVault& V = Vault();
  if (VaultTried || !Session.Address().Password.isEmpty() || V.Unlocked() || !V.Exists())
    return false;
  VaultTried = true;
  if (!UnlockVault(false))
    return false;
  const QString Password = RememberedPassword(SessionKey(Session.Address()));
  if (Password.isEmpty())
    return false;
  Session.SetPassword(Password);
  return true;
}

// Asks for the password of a refused login; the box to keep it starts ticked for an account the vault
// holds. False when the user cancelled.
bool AskPassword(TRemoteSession& Session, TLoginPassword& Login) {
  const QString Where = Session.Address().ToUrl(false);
  const QString Prefix = Login.Typed || !Session.Address().Password.isEmpty()
                             ? Text("Panel.RemoteWrongPassword") + QStringLiteral("\n\n")
                             : QString();
  Login.Keep = Login.Keep || (Vault().Unlocked() && Vault().IndexOf(SessionKey(Session.Address())) >= 0);
  QString Password;
  if (!PasswordQuery(Text("Panel.RemotePasswordTitle"), Prefix + TranslateFmt(QStringLiteral("Panel.RemotePasswordPrompt"), {Where}),
                     Password, Text("Panel.RemoteKeepPassword"), Login.Keep))
    return false;
  Login.Typed = true;
  Session.SetPassword(Password);
  return true;
}

// Connects, asking for a password for as long as the server refuses the login and the user gives
// one (the vault first), and whether to trust a server met for the first time. False after a cancel,
// and after any other failure, which is shown.
bool Connect(TRemoteSession& Session, TLoginPassword& Login) {
  const QString Where = Session.Address().ToUrl(false);
  bool VaultTried = false;
  for (;;) {
    TRemoteTransfer Holder(Session);
    Holder.StatusText = TranslateFmt(QStringLiteral("Panel.RemoteConnecting"), {Where});
    bool Refused = false;
    std::optional<TUnknownHost> NewHost;
    if (!RunRemoteStep("Panel.RemoteConnectTitle", Holder, [&Session, &Refused, &NewHost] {
          try {
            Session.Connect();
          } catch (const ERemoteAuthError&) {
            Refused = true;
            throw;
          } catch (const ERemoteUnknownHost& E) {
            NewHost = E.Host();
            throw;
          }
        }))
      return false;
    if (NewHost) {
      if (!TrustNewHost(Session, *NewHost))
        return false;
      continue;
    }
    if (Refused) {
      if (!PasswordFromVault(Session, VaultTried) && !AskPassword(Session, Login))
        return false;
      continue;
    }
    if (!Holder.Errors().isEmpty()) {
      ShowError(TranslateFmt(QStringLiteral("Panel.RemoteConnectFailed"), {Where, Holder.Errors().first()}));
      return false;
    }
    return true;
  }
}

} // namespace

std::unique_ptr<TRemoteSession> LogIn(const QString& Url) {
  TRemoteAddress Address;
  if (!ParseRemoteAddress(Url, Address)) {
    ShowError(TranslateFmt(QStringLiteral("Panel.RemoteBadAddress"), {DisplayFileName(WithoutPassword(Url))}));
    return nullptr;
  }
  if (Address.Password.isEmpty())
    Address.Password = RememberedPassword(SessionKey(Address));
  std::unique_ptr<TRemoteSession> Session = Address.CreateSession();
  if (!Session) {
    ShowError(TranslateFmt(QStringLiteral("Panel.RemoteUnavailable"), {RemoteSchemeName(Address.Kind)}));
    return nullptr;
  }
  TLoginPassword Login;
  if (!Connect(*Session, Login))
    return nullptr;
  if (!Session->Address().Password.isEmpty())
    RememberPassword(SessionKey(Address), Session->Address().Password);
  if (Login.Typed && Login.Keep)
    SaveToVault(Address, Session->Address().Password);
  return Session;
}

// The copy goes into a folder of its own that only this user can enter (a shared temporary folder
// with a predictable name would let another user put a link in its place), on the temporary file
// system meant for large files: the small in-memory runtime folder would fill up.
QString FetchToTemp(TRemoteSession& Session, const QString& Item, const QString& Prefix) {
  const QString Name = RemoteBaseName(Item);
  const QString Dir = MakeRunTempFolder(Prefix);
  if (Dir.isEmpty()) {
    ShowError(TranslateFmt(QStringLiteral("Panel.RemoteTempFailed"), {DisplayFileName(Name)}));
    return QString();
  }
  TRemoteTransfer Transfer(Session);
  if (!RunRemoteStep("Panel.RemoteDownloadTitle", Transfer, [&Transfer, &Item, &Dir] {
        Transfer.Download({Item}, Dir, false);
      }))
    return QString();
  if (!Transfer.Errors().isEmpty()) {
    ShowError(TranslateFmt(QStringLiteral("Panel.RemoteDownloadFailed"), {Transfer.Errors().first()}));
    return QString();
  }
  return JoinPath(Dir, Name);
}
