// A typed password kept with the password prompt's box: with no vault yet, the user chooses a master
// password (typed twice alike) and the account lands in a new vault file.
// labels: window remote
#include "uVaultWindow.h"

class TWindowVaultNewTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void theKeepBoxMakesAVault() {
    TVaultWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    QVERIFY(F.Start());
    QVERIFY(!QFile::exists(F.VaultFile()));
    bool Ticked = true;
    TDialogScript Script({{IsServerPrompt, AnswerKeeping(Ticked, true, ServerPassword)},
                          {IsNewMasterPrompt, TypeValues({QStringLiteral("one")})},
                          {IsNewMasterPrompt, TypeValues({QStringLiteral("two")})},
                          {IsMessage, PressReturn}, // they differ: once more
                          {IsNewMasterPrompt, TypeValues({QStringLiteral("master")})},
                          {IsNewMasterPrompt, TypeValues({QStringLiteral("master")})}});
    F.TypePath(F.Url(QStringLiteral("tester")));
    QVERIFY(Script.Finished());
    QVERIFY(!Ticked); // no vault holds this login yet
    QCOMPARE(Script.Texts[3], Tr("Vault.MastersDiffer"));
    QVERIFY(IsRemote(F.Left()));
    const QList<TVaultAccount> Saved = F.SavedAccounts(QStringLiteral("master"));
    QCOMPARE(Saved.size(), 1);
    QCOMPARE(Saved[0].Name, QStringLiteral("tester@localhost"));
    QCOMPARE(Saved[0].Url, F.Url(QStringLiteral("tester")));
    QCOMPARE(Saved[0].Password, QString::fromLatin1(ServerPassword));
    QVERIFY(!ReadTestFile(F.VaultFile()).contains(ServerPassword));
  }
};

QTEST_MAIN(TWindowVaultNewTest)
#include "tst_window_vault_new.moc"
