// The tab strip: tab geometry, close boxes and hot tracking with real mouse events.
#include "uTabStrip.h"

#include <QTest>
#include <QVBoxLayout>

namespace {

// Drives a real tab strip inside a shown window and checks its geometry, its close boxes and the
// events it raises. Before each test and each data row init builds a new window and strip, whose
// callbacks append a TClick to FEvents; the tests send mouse events and compare that list with
// what they expect. cleanup deletes the window afterwards, so no state of the strip passes from
// one row to the next.
struct TClick {
  QString Kind; // "click" or "close"
  int Index;
  Qt::MouseButton Button;
  bool operator==(const TClick&) const = default;
};

} // namespace

Q_DECLARE_METATYPE(TClick)

class TTabStripTest : public QObject {
  Q_OBJECT

  QWidget* FWindow = nullptr;
  TTabStrip* FStrip = nullptr;
  QList<TClick> FEvents;

  QPoint Center(const QRectF& R) { return R.center().toPoint(); }

private slots:
  void init() {
    FWindow = new QWidget;
    FWindow->resize(408, 100);
    FStrip = new TTabStrip(FWindow);
    FStrip->setGeometry(0, 0, 408, TTabStrip::StripHeight);
    FStrip->OnTabClick = [this](TTabStrip* Sender, int Index, Qt::MouseButton Button) {
      // A failed QCOMPARE returns from this lambda only: the event is then not recorded, and the
      // test function itself runs on.
      QCOMPARE(Sender, FStrip);
      FEvents.append({QStringLiteral("click"), Index, Button});
    };
    FStrip->OnTabClose = [this](TTabStrip* Sender, int Index) {
      QCOMPARE(Sender, FStrip);
      // The close callback reports no button, so the left one is filled in to make the record
      // comparable with an expected TClick.
      FEvents.append({QStringLiteral("close"), Index, Qt::LeftButton});
    };
    // The test object outlives the single rows, so events of the row before must be dropped here.
    FEvents.clear();
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow));
  }
  // The strip is a child of the window and is deleted with it; both pointers dangle until the next
  // init.
  void cleanup() { delete FWindow; }

  void tabWidth_data() {
    QTest::addColumn<int>("Width");
    QTest::addColumn<int>("Count");
    QTest::addColumn<qreal>("TabWidth");
    QTest::newRow("no tabs") << 408 << 0 << qreal(170);
    // Two tabs could have 400 / 2 - 2 = 198 pixels each, but a tab is no wider than 170.
    QTest::newRow("two fit whole") << 408 << 2 << qreal(170);
    // 408 less a margin of 4 at both ends leaves 400; each of four tabs gets 100, of which 2 are
    // the gap, so 98 remain.
    QTest::newRow("four share") << 408 << 4 << qreal(98);
    QTest::newRow("three share") << 308 << 3 << qreal(300.0 / 3 - 2);
  }
  void tabWidth() {
    QFETCH(int, Width);
    QFETCH(int, Count);
    QFETCH(qreal, TabWidth);
    FStrip->resize(Width, TTabStrip::StripHeight);
    QStringList Captions;
    for (int I = 0; I < Count; ++I)
      Captions << QStringLiteral("t%1").arg(I);
    FStrip->SetTabs(Captions, QList<bool>(Count, false), 0);
    QCOMPARE(FStrip->TabWidth(), TabWidth);
    if (Count > 1) {
      const QRectF Second = FStrip->TabRect(1);
      // The left margin of 4, the first tab and the gap of 2 come before the second tab: at a
      // width of 98 it starts at 104, at 170 it starts at 176.
      QCOMPARE(Second.left(), TabWidth + 2 + 4);
      QCOMPARE(Second.top(), qreal(3));
      QCOMPARE(Second.bottom(), qreal(TTabStrip::StripHeight));
    }
  }

  void tabAt_data() {
    QTest::addColumn<qreal>("X");
    QTest::addColumn<int>("Tab");
    // Four tabs of 98 pixels: tab i spans 4 + 100 i .. 102 + 100 i.
    QTest::newRow("left margin") << qreal(3) << -1;
    QTest::newRow("first pixel") << qreal(4) << 0;
    // The first tab ends at 102 and the second starts at 104; a point in the gap between them
    // counts for the tab on its left.
    QTest::newRow("gap after the first") << qreal(103) << 0;
    QTest::newRow("second") << qreal(104) << 1;
    QTest::newRow("last") << qreal(400) << 3;
    // 404 is 4 + 4 * 100, where a fifth tab would start, so no tab is found.
    QTest::newRow("beyond the last") << qreal(404) << -1;
  }
  void tabAt() {
    QFETCH(qreal, X);
    QFETCH(int, Tab);
    FStrip->SetTabs({"a", "b", "c", "d"}, {false, false, false, false}, 0);
    QCOMPARE(FStrip->TabAt(X), Tab);
  }

  void closeButtons_data() {
    QTest::addColumn<QStringList>("Captions");
    QTest::addColumn<QList<bool>>("Remote");
    QTest::addColumn<bool>("FirstHasClose");
    // A lone local tab is the one case here without a close box; being remote or having a
    // neighbour is enough to get one.
    QTest::newRow("lone local tab") << QStringList({"a"}) << QList<bool>({false}) << false;
    QTest::newRow("lone remote tab") << QStringList({"a"}) << QList<bool>({true}) << true;
    QTest::newRow("two local tabs") << QStringList({"a", "b"}) << QList<bool>({false, false}) << true;
  }
  void closeButtons() {
    QFETCH(QStringList, Captions);
    QFETCH(QList<bool>, Remote);
    QFETCH(bool, FirstHasClose);
    FStrip->SetTabs(Captions, Remote, 0);
    QCOMPARE(FStrip->HasCloseButton(0), FirstHasClose);
    // The rectangle is computed even for a tab without a close box, so the click below hits the
    // same spot in every row.
    const QRectF Box = FStrip->CloseBoxRect(0);
    QCOMPARE(Box.size(), QSizeF(16, 16));
    QCOMPARE(Box.right(), FStrip->TabRect(0).right() - 6);
    QCOMPARE(Box.center().y(), FStrip->TabRect(0).center().y());

    // A left click on the close box closes only when there is one; otherwise it selects the tab.
    QTest::mouseClick(FStrip, Qt::LeftButton, {}, Center(Box));
    const TClick Expected = FirstHasClose ? TClick{"close", 0, Qt::LeftButton} : TClick{"click", 0, Qt::LeftButton};
    QCOMPARE(FEvents, QList<TClick>({Expected}));
  }

  void clicks_data() {
    QTest::addColumn<int>("Tab");
    QTest::addColumn<bool>("OnCloseBox");
    QTest::addColumn<int>("Button");
    QTest::addColumn<QString>("Kind");
    QTest::newRow("left on the caption") << 1 << false << int(Qt::LeftButton) << "click";
    QTest::newRow("left on the close box") << 2 << true << int(Qt::LeftButton) << "close";
    QTest::newRow("middle on the caption") << 0 << false << int(Qt::MiddleButton) << "click";
    // Only the left button closes; the middle and right buttons on the box are reported as clicks
    // that carry their button.
    QTest::newRow("middle on the close box") << 0 << true << int(Qt::MiddleButton) << "click";
    QTest::newRow("right on the close box") << 1 << true << int(Qt::RightButton) << "click";
  }
  void clicks() {
    QFETCH(int, Tab);
    QFETCH(bool, OnCloseBox);
    QFETCH(int, Button);
    QFETCH(QString, Kind);
    FStrip->SetTabs({"a", "b", "c"}, {false, true, false}, 1);
    // The close box lies within the last 22 pixels of a tab, 16 wide and 6 from the edge, so
    // cutting off 30 keeps the caption point clear of it.
    const QRectF Area = OnCloseBox ? FStrip->CloseBoxRect(Tab) : FStrip->TabRect(Tab).adjusted(12, 0, -30, 0);
    QTest::mouseClick(FStrip, Qt::MouseButton(Button), {}, Center(Area));
    QCOMPARE(FEvents, QList<TClick>({{Kind, Tab, Qt::MouseButton(Button)}}));
  }

  void clicksOutsideTheTabsRaiseNothing() {
    FStrip->SetTabs({"a", "b"}, {false, false}, 0);
    QTest::mouseClick(FStrip, Qt::LeftButton, {}, QPoint(2, 15));
    // Two tabs of 170 end at 346, so this point at about 366 is still on the strip of 408 but
    // right of its tabs.
    QTest::mouseClick(FStrip, Qt::MiddleButton, {}, QPoint(int(FStrip->TabRect(1).right()) + 20, 15));
    QVERIFY(FEvents.isEmpty());
  }

  void hotCloseBoxFollowsTheMouse() {
    FStrip->SetTabs({"a", "b"}, {false, false}, 0);
    QCOMPARE(FStrip->HotCloseIndex(), -1);
    QTest::mouseMove(FStrip, Center(FStrip->CloseBoxRect(1)));
    // The move may be delivered through the event loop, so the check is repeated until it holds or
    // times out.
    QTRY_COMPARE(FStrip->HotCloseIndex(), 1);
    QTest::mouseMove(FStrip, Center(FStrip->TabRect(1).adjusted(0, 0, -40, 0)));
    QTRY_COMPARE(FStrip->HotCloseIndex(), -1);
    QTest::mouseMove(FStrip, Center(FStrip->CloseBoxRect(0)));
    QTRY_COMPARE(FStrip->HotCloseIndex(), 0);

    // Leaving the strip drops the highlight.
    QTest::mouseMove(FWindow, QPoint(200, 80));
    QTRY_COMPARE(FStrip->HotCloseIndex(), -1);

    // New tabs start without one.
    QTest::mouseMove(FStrip, Center(FStrip->CloseBoxRect(1)));
    QTRY_COMPARE(FStrip->HotCloseIndex(), 1);
    FStrip->SetTabs({"a", "b", "c"}, {false, false, false}, 2);
    // The mouse has not moved since, so SetTabs itself must reset the index, and at once: there is
    // no retry here.
    QCOMPARE(FStrip->HotCloseIndex(), -1);
  }

  void paintsWithoutTabs() {
    // Index 0 names no tab in an empty list, and painting has to cope with that.
    FStrip->SetTabs({}, {}, 0);
    QVERIFY(!FStrip->grab().isNull());
    FStrip->SetTabs({"a very long caption that cannot fit into a tab", "b"}, {true, false}, 0);
    QVERIFY(!FStrip->grab().isNull());
  }
};

QTEST_MAIN(TTabStripTest)
#include "tst_tab_strip.moc"
