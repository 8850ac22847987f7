// Quick view in the running window: Ctrl+Q puts it in place of the inactive panel, it follows the
// cursor once the cursor rests, summarises folders, and Ctrl+Q gives both panels back.
// labels: window
#include "../commands/tst_window_commands.h"

#include "uFileView.h"

#include <QSplitter>

class TWindowQuickViewTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { SetLanguage(QStringLiteral("en")); }

  void takesTheInactiveSide_data() {
    QTest::addColumn<bool>("rightActive");
    QTest::newRow("left active") << false;
    QTest::newRow("right active") << true;
  }

  void takesTheInactiveSide() {
    QFETCH(bool, rightActive);
    TCommandWindow F;
    F.File(QStringLiteral("a.txt"), 3);
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    if (rightActive) {
      F.Press(Qt::Key_Tab);
      QCOMPARE(F.Active(), F.Right());
    }
    TFilePanel* Other = F.Form->OtherPanel();
    const QRect Place = Other->geometry();
    F.Press(Qt::Key_Q, Qt::ControlModifier);
    QWidget* Pane = F.Form->QuickViewPane();
    QVERIFY(Pane->isVisible());
    QVERIFY(Other->isHidden());
    QTRY_COMPARE(Pane->geometry(), Place);
    QCOMPARE(F.Focus(), F.List());
    // The hidden panel cannot become the active one.
    F.Form->SetActivePanel(Other);
    QVERIFY(F.Active() != Other);

    F.Press(Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(Pane->isHidden());
    QVERIFY(F.Left()->isVisible() && F.Right()->isVisible());
    QTRY_VERIFY(qAbs(F.Left()->width() - F.Right()->width()) <= 1);
    QCOMPARE(F.Form->QuickViewer()->Mode(), vmInfo);
    QCOMPARE(F.Form->QuickViewer()->Lines(), QStringList());
  }

  // The preview shows the entry where the cursor comes to rest, not the ones it passed.
  void followsTheCursorWhenItRests() {
    TCommandWindow F;
    for (const char* Name : {"a.txt", "b.txt", "c.txt", "d.txt"})
      WriteTestFile(F.Root + u'/' + QLatin1String(Name), QByteArray("text of ") + Name);
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("a.txt")));
    F.Press(Qt::Key_Q, Qt::ControlModifier);
    TFileView* Viewer = F.Form->QuickViewer();
    QCOMPARE(Viewer->FileName(), F.Root + QStringLiteral("/a.txt"));
    QCOMPARE(Viewer->Lines(), QStringList{"text of a.txt"});
    QVERIFY(F.Form->QuickViewInfo()->text().startsWith(F.Root + QStringLiteral("/a.txt")));
    F.Press(Qt::Key_Down);
    F.Press(Qt::Key_Down);
    F.Press(Qt::Key_Down);
    QCOMPARE(Viewer->FileName(), F.Root + QStringLiteral("/a.txt")); // still moving: nothing loaded
    QTRY_COMPARE(Viewer->FileName(), F.Root + QStringLiteral("/d.txt"));
    QCOMPARE(Viewer->Lines(), QStringList{"text of d.txt"});
    F.Press(Qt::Key_Home); // the parent entry: nothing to show
    QTRY_COMPARE(Viewer->FileName(), QString());
    QCOMPARE(Viewer->Lines(), QStringList());
  }

  void showsAResultRow_data() {
    QTest::addColumn<QString>("Found");
    QTest::addColumn<bool>("Below");
    QTest::newRow("below the panel's folder: a relative name") << "panel/sub/deep.txt" << true;
    QTest::newRow("elsewhere: an absolute name") << "other/far.txt" << false;
  }

  // A row of a result list names its file relative to the panel's folder or in full; the preview
  // shows that file.
  void showsAResultRow() {
    QFETCH(QString, Found);
    QFETCH(bool, Below);
    TCommandWindow F;
    const QString Panel = F.Dir(QStringLiteral("panel"));
    QStringList Paths;
    for (const char* Rel : {"panel/sub/deep.txt", "other/far.txt"}) {
      Paths << F.Root + u'/' + QLatin1String(Rel);
      WriteTestFile(Paths.last(), QByteArray("text of ") + Rel);
    }
    F.WriteSettings(Panel, Panel);
    QVERIFY(F.Start());
    F.Left()->ShowResults(Paths);
    QTRY_VERIFY(!F.Left()->ListingPending());
    const QString Path = F.Root + u'/' + Found;
    QVERIFY(F.MoveTo(Below ? Path.mid(Panel.size() + 1) : Path));
    F.Press(Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(F.Form->QuickViewer()->FileName(), Path);
    QCOMPARE(F.Form->QuickViewer()->Lines(), QStringList{"text of " + Found});
  }

  void summarisesAFolder() {
    TCommandWindow F;
    F.File(QStringLiteral("box/one"), 10);
    F.File(QStringLiteral("box/two"), 20);
    F.File(QStringLiteral("box/deeper/three"), 30);
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("box")));
    F.Press(Qt::Key_Q, Qt::ControlModifier);
    TFileView* Viewer = F.Form->QuickViewer();
    QCOMPARE(Viewer->Mode(), vmInfo);
    // the folders below it count as folders, not as files
    QCOMPARE(Viewer->Lines(),
             (QStringList{F.Root + QStringLiteral("/box"), QString(), QStringLiteral("1 folder, 3 files, 60 B")}));
  }
};

QTEST_MAIN(TWindowQuickViewTest)
#include "tst_window_quickview.moc"
