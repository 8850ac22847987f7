#include "uPlatformGui.h"
#include "uPlatformNames.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

// The offscreen platform ends every drag at once without a drop; the minimal platform runs Qt's own
// drag loop, which real window-system events can steer. It has to be chosen before the application
// object exists.
const bool MinimalPlatform = qputenv("QT_QPA_PLATFORM", "minimal");

// A window that takes file drops with a chosen action and remembers what it got.
class TDropTarget : public QWidget {
public:
  explicit TDropTarget(Qt::DropAction Action) : FAction(Action) { setAcceptDrops(true); }
  QStringList Dropped;

protected:
  void dragEnterEvent(QDragEnterEvent* Event) override { Answer(Event); }
  void dragMoveEvent(QDragMoveEvent* Event) override { Answer(Event); }
  void dropEvent(QDropEvent* Event) override {
    Dropped = DroppedPaths(*Event->mimeData());
    Answer(Event);
  }

private:
  void Answer(QDropEvent* Event) {
    if (FAction == Qt::IgnoreAction)
      return Event->ignore();
    Event->setDropAction(FAction);
    Event->accept();
  }
  Qt::DropAction FAction;
};

} // namespace

class TPlatformDragTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { QVERIFY(MinimalPlatform); }
  void emptyListDragsNothing();
  void drop_data();
  void drop();
};

void TPlatformDragTest::emptyListDragsNothing() {
  QWidget Source;
  QVERIFY(!StartShellDrag({}, &Source));
}

void TPlatformDragTest::drop_data() {
  QTest::addColumn<int>("TargetAction");
  QTest::addColumn<bool>("Escape");
  QTest::addColumn<bool>("Moved");
  QTest::newRow("default copy") << int(Qt::CopyAction) << false << false;
  QTest::newRow("target moves") << int(Qt::MoveAction) << false << true;
  QTest::newRow("target refuses") << int(Qt::IgnoreAction) << false << false;
  QTest::newRow("Escape cancels") << int(Qt::MoveAction) << true << false;
}

void TPlatformDragTest::drop() {
  QFETCH(int, TargetAction);
  QFETCH(bool, Escape);
  QFETCH(bool, Moved);
  QWidget Source;
  Source.setGeometry(0, 0, 200, 200);
  Source.show();
  TDropTarget Target{Qt::DropAction(TargetAction)};
  Target.setGeometry(400, 0, 200, 200);
  Target.show();
  QVERIFY(QTest::qWaitForWindowExposed(&Source) && QTest::qWaitForWindowExposed(&Target));

  // The drag runs its own event loop; the timer plays the user inside it.
  bool Played = false;
  QTimer::singleShot(0, &Target, [&] {
    QWindow* Window = Target.windowHandle();
    const QPoint Centre(100, 100);
    QTest::mouseMove(Window, Centre);
    QTest::mouseMove(Window, Centre + QPoint(1, 0));
    if (Escape)
      QTest::keyClick(Window, Qt::Key_Escape);
    else
      QTest::mouseRelease(Window, Qt::LeftButton, {}, Centre + QPoint(1, 0));
    Played = true;
  });
  // A name that is not UTF-8 crosses the drag byte for byte.
  const QStringList Paths{QStringLiteral("/tmp/two words.txt"), DecodeFileName(QByteArray("/tmp/caf\xE9"))};
  QCOMPARE(StartShellDrag(Paths, &Source), Moved);
  QVERIFY(Played);
  if (TargetAction != Qt::IgnoreAction && !Escape)
    QCOMPARE(Target.Dropped, Paths);
  else
    QVERIFY(Target.Dropped.isEmpty());
}

QTEST_MAIN(TPlatformDragTest)
#include "tst_platform_drag.moc"
