// Ctrl+F, the connection menu: with a locked vault it offers to open it and then lists its accounts,
// a recent location that an account logs in to the same way is listed once, an account opens without
// a password prompt, and in a remote panel the chosen location opens in a new tab and Disconnect
// leaves the server.
// labels: window remote
#include "uVaultWindow.h"

#include "uAppConfig.h"
#include "uPanelTab.h"

class TWindowConnectMenuTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void theMenuOpensTheVaultAndItsAccounts() {
    TVaultWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    const QString AnnUrl = F.Url(QStringLiteral("ann"));
    {
      TVault V(F.VaultFile());
      V.CreateNew(QStringLiteral("master"));
      V.Put(-1, {QStringLiteral("work"), AnnUrl, ServerPassword});
      V.Save();
      RememberPassword(QStringLiteral("sftp://ann@localhost"), QString()); // the run knows nothing yet
    }
    QVERIFY(F.Start());
    F.Form->Config().RecentUrls = {QStringLiteral("sftp://ANN@localhost"), QStringLiteral("sftp://carl@elsewhere")};
    QStringList Before, After;
    int Preselected = -1, Ignored = -1;
    TDialogScript Script({{IsChoice, Choose(Before, Preselected, Tr("Main.ConnectUnlock"))},
                          {IsUnlockPrompt, TypeValues({QStringLiteral("master")})},
                          {IsChoice, Choose(After, Ignored, QStringLiteral("work"))}});
    F.Press(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(Script.Finished());
    QCOMPARE(Before, (QStringList{Tr("Main.ConnectUnlock"), QStringLiteral("sftp://ANN@localhost"),
                                  QStringLiteral("sftp://carl@elsewhere"), Tr("Main.ConnectNew"), Tr("Main.ConnectManage")}));
    QCOMPARE(Preselected, 0);
    QCOMPARE(After, (QStringList{QString::fromUtf8("work \xe2\x80\x94 ") + AnnUrl, QStringLiteral("sftp://carl@elsewhere"),
                                 Tr("Main.ConnectNew"), Tr("Main.ConnectManage")}));
    QVERIFY(QTest::qWaitFor([&] { return IsRemote(F.Left()); }, 20000));
    QCOMPARE(RemoteDir(F.Left()), F.Server.Root() + u'/');
    QCOMPARE(F.Server.Starts().size(), 1); // the vault's password, no prompt

    // On the server: the account again opens in a tab of its own; Disconnect leaves the server there.
    QVERIFY(F.WaitActive());
    QStringList Third, Fourth;
    TDialogScript Again({{IsChoice, Choose(Third, Ignored, QStringLiteral("work"))}});
    F.Press(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(Again.Finished());
    QVERIFY(Third.endsWith(Tr("Main.ConnectDisconnect")));
    QVERIFY(QTest::qWaitFor([&] { return F.Left()->TabCount() == 2 && IsRemote(F.Left()); }, 20000));
    QVERIFY(F.WaitActive());
    TDialogScript Leave({{IsChoice, Choose(Fourth, Ignored, Tr("Main.ConnectDisconnect"))}});
    F.Press(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(Leave.Finished());
    QVERIFY(QTest::qWaitFor([&] { return !IsRemote(F.Left()); }, 20000));
    QCOMPARE(F.Left()->Path(), F.Local);
  }

  void aFailedConnectionClosesItsNewTab() {
    TVaultWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    QVERIFY(F.Start());
    int Ignored = -1;
    QStringList Rows;
    TDialogScript Open({{IsChoice, Choose(Rows, Ignored, Tr("Main.ConnectNew"))},
                        {IsInput, TypeValues({F.Url(QStringLiteral("ann"))})}});
    F.Press(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(Open.Finished());
    QVERIFY(QTest::qWaitFor([&] { return IsRemote(F.Left()); }, 20000));
    QVERIFY(F.WaitActive());
    TDialogScript Fail({{IsChoice, Choose(Rows, Ignored, Tr("Main.ConnectNew"))},
                        {IsInput, TypeValues({QStringLiteral("sftp://ann@localhost/no/such/folder/")})},
                        {IsServerPrompt, PressEscape}});
    F.Server.SetRequiredPassword("another");
    F.Press(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(Fail.Finished());
    QVERIFY(QTest::qWaitFor([&] { return F.Left()->TabCount() == 1; }, 20000));
    QVERIFY(IsRemote(F.Left()));
  }
};

QTEST_MAIN(TWindowConnectMenuTest)
#include "tst_window_connect_menu.moc"
