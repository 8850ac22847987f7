// A login the server refuses asks the vault first: once its master password is given, the account's
// password logs in without the password prompt; a wrong master password is said in the next prompt.
// A vault account whose password the server no longer takes gets the prompt with its keep box ticked,
// and the new password replaces the old one in the vault.
// labels: window remote
#include "uVaultWindow.h"

namespace {

const QString Master = QStringLiteral("master");

// The vault file holds Accounts; the run's password memory does not know them yet.
void WriteVault(const QString& File, const QList<TVaultAccount>& Accounts) {
  TVault V(File);
  V.CreateNew(Master);
  for (const TVaultAccount& A : Accounts)
    V.Put(-1, A);
  V.Save();
  for (const TVaultAccount& A : Accounts) {
    TRemoteAddress Address;
    QVERIFY(ParseRemoteAddress(A.Url, Address));
    RememberPassword(SessionKey(Address), QString());
  }
}

} // namespace

class TWindowVaultLoginTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // First in this process: the vault is locked.
  void theVaultAnswersARefusedLogin() {
    TVaultWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    WriteVault(F.VaultFile(), {{QStringLiteral("work"), F.Url(QStringLiteral("ann")), ServerPassword},
                               {QStringLiteral("old"), F.Url(QStringLiteral("bob")), QStringLiteral("outdated")}});
    QVERIFY(F.Start());
    TDialogScript Script({{IsUnlockPrompt, TypeValues({QStringLiteral("wrong")})},
                          {IsUnlockPrompt, TypeValues({Master})}});
    F.TypePath(F.Url(QStringLiteral("ann")));
    QVERIFY(Script.Finished());
    QCOMPARE(Script.Texts[0], Tr("Vault.UnlockPrompt"));
    QCOMPARE(Script.Texts[1], Tr("Vault.WrongMaster") + QStringLiteral("\n\n") + Tr("Vault.UnlockPrompt"));
    QVERIFY(IsRemote(F.Left()));
    QCOMPARE(F.Server.Starts().size(), 2); // refused without a password, then in with the vault's
  }

  void aStalePasswordIsReplacedInTheVault() {
    TVaultWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    // The vault the first test unlocked holds bob with the password the server no longer takes, and
    // the run remembers it: the login tries it, and the prompt that follows keeps the new one.
    QVERIFY(Vault().Unlocked());
    QVERIFY(F.Start());
    bool Ticked = false;
    TDialogScript Script({{IsServerPrompt, AnswerKeeping(Ticked, true, ServerPassword)}});
    F.TypePath(F.Url(QStringLiteral("bob")));
    QVERIFY(Script.Finished());
    QVERIFY(Ticked);
    QVERIFY(Script.Texts[0].startsWith(Tr("Panel.RemoteWrongPassword")));
    QVERIFY(IsRemote(F.Left()));
    const QList<TVaultAccount> Saved = F.SavedAccounts(Master);
    const auto Bob = std::find_if(Saved.cbegin(), Saved.cend(), [](const TVaultAccount& A) { return A.Name == u"old"; });
    QVERIFY(Bob != Saved.cend());
    QCOMPARE(Bob->Password, QString::fromLatin1(ServerPassword));
  }
};

QTEST_MAIN(TWindowVaultLoginTest)
#include "tst_window_vault_login.moc"
