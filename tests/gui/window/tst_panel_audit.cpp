// Panel tabs whose folder vanished while another tab was shown.
#include "uWindowFixture.h"

class TPanelAuditTest : public QObject {
  Q_OBJECT

private slots:
  // The tab that comes back shows the nearest folder that is left, and the tab takes that folder.
  void vanishedTabFolder_data() {
    QTest::addColumn<bool>("ByClosing");
    QTest::newRow("switch to it") << false;
    QTest::newRow("close the tab shown") << true;
  }
  void vanishedTabFolder() {
    QFETCH(bool, ByClosing);
    TWindowFixture F;
    const QString Other = F.Dir(QStringLiteral("other"));
    const QString Kept = F.Dir(QStringLiteral("kept"));
    const QString Gone = F.Dir(QStringLiteral("kept/gone/deeper"));
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    TFilePanel* P = F.Active();
    P->Navigate(Other);
    P->OpenInTab(Gone);
    P->SwitchTab(0);
    QCOMPARE(P->Path(), Other);
    QVERIFY(QDir(Kept + QStringLiteral("/gone")).removeRecursively());

    if (ByClosing)
      P->CloseTabAt(0);
    else
      P->SwitchTab(1);
    QCOMPARE(P->Path(), Kept);
    QCOMPARE(P->TabPaths().at(P->TabIndex()), Kept);
    QCOMPARE(P->PathEdit()->text(), Kept);
    QVERIFY(!RowNames(P->List()->Entries()).contains(QStringLiteral("other")));
  }
};

QTEST_MAIN(TPanelAuditTest)
#include "tst_panel_audit.moc"
