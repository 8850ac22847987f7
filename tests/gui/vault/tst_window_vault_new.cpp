// A typed password kept with the password prompt's box: with no vault yet, the user chooses a master
// password (typed twice alike) and the account lands in a new vault file. Then the accounts dialog of
// Ctrl+F: a password typed into an account's location moves out of it, and an account is deleted.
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

  // Second: the vault of the first test is unlocked.
  void theAccountsDialogAddsAndDeletes() {
    TVaultWindow F;
    QVERIFY(F.Start());
    QVERIFY(Vault().Unlocked());
    QStringList Rows;
    int Ignored = -1;
    TDialogScript Add({{IsChoice, Choose(Rows, Ignored, Tr("Main.ConnectManage"))},
                       {IsChoice, Choose(Rows, Ignored, Tr("Vault.AddAccount"))},
                       {IsInput, TypeValues({QString(), QStringLiteral("sftp://dan:pw%40x@h.example/srv"), QString()})},
                       {IsChoice, PressEscape},
                       {IsChoice, PressEscape}});
    F.Press(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(Add.Finished());
    QList<TVaultAccount> Saved = F.SavedAccounts(QStringLiteral("master"));
    const auto Dan = [&Saved] {
      return std::find_if(Saved.cbegin(), Saved.cend(), [](const TVaultAccount& A) { return A.Url.contains(u"dan@"); });
    };
    QVERIFY(Dan() != Saved.cend());
    QCOMPARE(Dan()->Url, QStringLiteral("sftp://dan@h.example/srv/"));
    QCOMPARE(Dan()->Name, QStringLiteral("sftp://dan@h.example"));
    QCOMPARE(Dan()->Password, QStringLiteral("pw@x"));

    QVERIFY(F.WaitActive());
    TDialogScript Delete({{IsChoice, Choose(Rows, Ignored, Tr("Main.ConnectManage"))},
                          {IsChoice, Choose(Rows, Ignored, QStringLiteral("sftp://dan@"))},
                          {IsInput, Click("Dialog.Delete")},
                          {IsQuestion, Click("Dialog.Yes")},
                          {IsChoice, PressEscape},
                          {IsChoice, PressEscape}});
    F.Press(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(Delete.Finished());
    Saved = F.SavedAccounts(QStringLiteral("master"));
    QVERIFY(Dan() == Saved.cend());
    QCOMPARE(Saved.size(), 1);
  }
};

QTEST_MAIN(TWindowVaultNewTest)
#include "tst_window_vault_new.moc"
