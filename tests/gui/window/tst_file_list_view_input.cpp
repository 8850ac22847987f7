// The list on screen: keys, mouse, wheel, scroll bar, drag and drop, painting.

#include "tst_file_list_view_fixture.h"
#include "uKeyCodes.h"
#include "uTestSupport.h"
#include "uTheme.h"
#include "uThemeStyle.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>
#include <QWheelEvent>

#include <limits>

class TFileListViewInputTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void navigation_data();
  void navigation();
  void keyHookComesFirst();
  void shiftArrowMarking();
  void clickMarking();
  void rightClick();
  void doubleClick();
  void dragThreshold_data();
  void dragThreshold();
  void wheel_data();
  void wheel();
  void scrollBar();
  void sizeColumnFitsEverySize();
  void headerClick_data();
  void headerClick();
  void drop();
  void paint();

private:
  TTestHome Home;
};

namespace {

// Sends a drag event of the file URLs (none for a drag of plain text) at Pos; returns whether it was accepted.
bool SendDrag(QWidget* Target, QEvent::Type Type, QPoint Pos, const QStringList& Paths,
              Qt::KeyboardModifiers Mods = Qt::NoModifier, Qt::DropAction* Action = nullptr) {
  QMimeData Data;
  if (Paths.isEmpty())
    Data.setText(QStringLiteral("not a file"));
  QList<QUrl> Urls;
  for (const QString& P : Paths)
    Urls.append(QUrl::fromLocalFile(P));
  Data.setUrls(Urls);
  const Qt::DropActions Offered = Qt::CopyAction | Qt::MoveAction;
  bool Accepted = false;
  if (Type == QEvent::DragEnter) {
    QDragEnterEvent E(Pos, Offered, &Data, Qt::LeftButton, Mods);
    QApplication::sendEvent(Target, &E);
    Accepted = E.isAccepted();
    if (Action)
      *Action = E.dropAction();
  } else {
    QDropEvent* E = Type == QEvent::DragMove ? new QDragMoveEvent(Pos, Offered, &Data, Qt::LeftButton, Mods)
                                             : new QDropEvent(Pos, Offered, &Data, Qt::LeftButton, Mods);
    QApplication::sendEvent(Target, E);
    Accepted = E->isAccepted();
    if (Action)
      *Action = E->dropAction();
    delete E;
  }
  return Accepted;
}

void Wheel(QWidget* Target, int Delta) {
  const QPointF Pos(50, 60);
  QWheelEvent E(Pos, Target->mapToGlobal(Pos), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(Target, &E);
}

// A window around a list that records the keys the list passes on.
class TKeyWindow : public QWidget {
public:
  TKeyWindow() : List(new TFileListView(this)) {
    resize(500, TFileListView::HeaderHeight + 10 * TFileListView::RowHeight);
    List->resize(size());
    show();
    if (!QTest::qWaitForWindowExposed(this))
      qFatal("the window was not exposed");
  }
  TFileListView* List;
  QList<int> Passed;

protected:
  void keyPressEvent(QKeyEvent* E) override {
    if (E->key() != Qt::Key_Shift && E->key() != Qt::Key_Control && E->key() != Qt::Key_Alt)
      Passed.append(E->key());
  }
};

} // namespace

void TFileListViewInputTest::navigation_data() {
  QTest::addColumn<int>("Start");
  QTest::addColumn<int>("Key");
  QTest::addColumn<int>("Expected");
  // 1 parent row + 29 files = 30 rows, 10 visible.
  QTest::newRow("page down from row 0") << 0 << int(Qt::Key_PageDown) << 9;
  QTest::newRow("page down near the end") << 25 << int(Qt::Key_PageDown) << 29;
  QTest::newRow("page up") << 20 << int(Qt::Key_PageUp) << 11;
  QTest::newRow("page up near the top") << 5 << int(Qt::Key_PageUp) << 0;
  QTest::newRow("end") << 3 << int(Qt::Key_End) << 29;
  QTest::newRow("home") << 17 << int(Qt::Key_Home) << 0;
  QTest::newRow("up at the top") << 0 << int(Qt::Key_Up) << 0;
  QTest::newRow("up") << 7 << int(Qt::Key_Up) << 6;
  QTest::newRow("down") << 7 << int(Qt::Key_Down) << 8;
  QTest::newRow("down at the end") << 29 << int(Qt::Key_Down) << 29;
}

void TFileListViewInputTest::navigation() {
  QFETCH(int, Start);
  QFETCH(int, Key);
  QFETCH(int, Expected);
  TShownList Shown(10);
  TFileListView& View = Shown.View;
  View.SetEntries(Listing(0, 29), Start);
  View.setFocus();
  int RowChanges = 0;
  View.OnRowChanged = [&](TFileListView*) { ++RowChanges; };
  QTest::keyClick(&View, Qt::Key(Key));
  QCOMPARE(View.Row(), Expected);
  QCOMPARE(RowChanges, 1);
  QVERIFY(View.Row() >= View.TopRow() && View.Row() < View.TopRow() + View.VisibleRows());
}

void TFileListViewInputTest::keyHookComesFirst() {
  TKeyWindow Window;
  TFileListView& View = *Window.List;
  View.SetEntries(Listing(0, 29), 5);
  View.setFocus();
  QList<quint16> Seen;
  QChar LastChar;
  TShiftState LastShift;
  View.OnKeyDown = [&](quint16& Key, QChar& KeyChar, TShiftState Shift) {
    if (Key == vkShift || Key == vkControl || Key == vkMenu)
      return; // the modifier keys themselves
    Seen.append(Key);
    LastChar = KeyChar;
    LastShift = Shift;
    if (Key == vkDown && Shift == ssCtrl)
      Key = 0;
    if (Key == vkTab && Shift == ssCtrl)
      Key = 0;
    if (KeyChar == QChar(0xE9))
      KeyChar = QChar();
  };
  QTest::keyClick(&View, Qt::Key_Down, Qt::ControlModifier);
  QCOMPARE(View.Row(), 5); // consumed by the hook
  QTest::keyClick(&View, Qt::Key_Down, Qt::AltModifier);
  QCOMPARE(View.Row(), 6); // passed on to the navigation, modifiers or not
  QCOMPARE(LastShift, TShiftState(ssAlt));
  QTest::keyClick(&View, Qt::Key_Tab, Qt::ControlModifier);
  QTest::keyClick(&View, Qt::Key_Tab);
  QTest::keyClick(&View, Qt::Key_X);
  QCOMPARE(LastChar, QLatin1Char('x'));
  QTest::keyClick(&View, Qt::Key_F5, Qt::ShiftModifier);
  QCOMPARE(LastShift, TShiftState(ssShift));
  QCOMPARE(Seen, (QList<quint16>{vkDown, vkDown, vkTab, vkTab, vkX, vkF5}));
  // What neither the hook nor the navigation took goes on to the window.
  QCOMPARE(Window.Passed, (QList<int>{Qt::Key_Tab, Qt::Key_X, Qt::Key_F5}));
  QCOMPARE(View.Row(), 6);

  // A character without a key code is consumed when the hook takes the character.
  for (const QString& Typed : {QStringLiteral("\u00E9"), QStringLiteral("\u00E8")}) {
    QKeyEvent Press(QEvent::KeyPress, 0, Qt::NoModifier, Typed);
    QApplication::sendEvent(&View, &Press);
  }
  QCOMPARE(LastChar, QChar(0xE8));
  QCOMPARE(Window.Passed.size(), 4);
}

// The panel's rule: exactly Shift with Up or Down toggles the cursor row's mark, then moves. The list
// gives the hook the key first, so the cursor moves once, and marks never reach the parent row.
void TFileListViewInputTest::shiftArrowMarking() {
  TShownList Shown(10);
  TFileListView& View = Shown.View;
  View.SetEntries(Listing(0, 9), 0);
  View.setFocus();
  View.OnKeyDown = [&](quint16& Key, QChar&, TShiftState Shift) {
    if ((Key == vkUp || Key == vkDown) && Shift == ssShift) {
      View.ToggleMark(View.Row());
      View.SetRow(View.Row() + (Key == vkDown ? 1 : -1));
      Key = 0;
    }
  };
  for (int I = 0; I < 3; ++I)
    QTest::keyClick(&View, Qt::Key_Down, Qt::ShiftModifier);
  QCOMPARE(View.Row(), 3);
  QCOMPARE(MarkedRowNames(View.Entries()), (QStringList{"file00.txt", "file01.txt"}));
  QTest::keyClick(&View, Qt::Key_Up, Qt::ShiftModifier);
  QCOMPARE(View.Row(), 2);
  QCOMPARE(MarkedRowNames(View.Entries()), (QStringList{"file00.txt", "file01.txt", "file02.txt"}));
}

void TFileListViewInputTest::clickMarking() {
  TShownList Shown(10);
  TFileListView& View = Shown.View;
  View.SetEntries(Listing(2, 7), 0);
  int Activated = 0;
  View.OnActivated = [&](TFileListView*) { ++Activated; };

  // Shift-click from the parent row marks the rows between, never the parent row.
  QTest::mouseClick(&View, Qt::LeftButton, Qt::ShiftModifier, Shown.RowPoint(5));
  QCOMPARE(MarkedRowNames(View.Entries()), (QStringList{"dir00", "dir01", "file00.txt", "file01.txt", "file02.txt"}));
  QCOMPARE(View.Row(), 5);
  QVERIFY(View.hasFocus());
  QVERIFY(Activated >= 1);

  // Shift-click upwards only adds marks.
  View.ToggleMark(3);
  QTest::mouseClick(&View, Qt::LeftButton, Qt::ShiftModifier, Shown.RowPoint(2));
  QCOMPARE(MarkedRowNames(View.Entries()), (QStringList{"dir00", "dir01", "file00.txt", "file01.txt", "file02.txt"}));
  QCOMPARE(View.Row(), 2);

  // Ctrl-click toggles one mark and moves the cursor.
  QTest::mouseClick(&View, Qt::LeftButton, Qt::ControlModifier, Shown.RowPoint(4));
  QCOMPARE(MarkedRowNames(View.Entries()), (QStringList{"dir00", "dir01", "file00.txt", "file02.txt"}));
  QCOMPARE(View.Row(), 4);
  QTest::mouseClick(&View, Qt::LeftButton, Qt::ControlModifier, Shown.RowPoint(7));
  QCOMPARE(MarkedRowNames(View.Entries()).size(), 5);
  QTest::mouseClick(&View, Qt::LeftButton, Qt::ControlModifier, Shown.RowPoint(0));
  QVERIFY(!View.Entries()[0].Marked);

  // A plain click clears the marks; below the last row it moves nothing.
  QTest::mouseClick(&View, Qt::LeftButton, Qt::NoModifier, Shown.RowPoint(6));
  QVERIFY(!View.AnyMarked());
  QCOMPARE(View.Row(), 6);
  View.MarkAll(true);
  QTest::mouseClick(&View, Qt::LeftButton, Qt::NoModifier, Shown.RowPoint(9) + QPoint(0, 24));
  QVERIFY(!View.AnyMarked());
  QCOMPARE(View.Row(), 6);
}

void TFileListViewInputTest::rightClick() {
  TShownList Shown(10);
  TFileListView& View = Shown.View;
  View.SetEntries(Listing(2, 7), 0);
  View.MarkAll(true);
  QList<QPointF> Menus;
  View.OnContextMenu = [&](TFileListView* Sender, QPointF ScreenPos) {
    QCOMPARE(Sender, &View);
    Menus.append(ScreenPos);
  };
  const QPoint At = Shown.RowPoint(4);
  QTest::mousePress(&View, Qt::RightButton, Qt::NoModifier, At);
  QCOMPARE(View.Row(), 4);
  QVERIFY(Menus.isEmpty()); // the menu comes with the release
  QTest::mouseRelease(&View, Qt::RightButton, Qt::NoModifier, At);
  QCOMPARE(Menus, QList<QPointF>{QPointF(View.mapToGlobal(At))});
  QCOMPARE(MarkedRowNames(View.Entries()).size(), 9);
}

// The first press of a double click acts as a click; the second opens, then places the cursor in
// whatever listing the open left behind, and never starts a drag.
void TFileListViewInputTest::doubleClick() {
  TShownList Shown(10);
  TFileListView& View = Shown.View;
  View.SetEntries(Listing(3, 3), 0);
  int Opened = 0, Drags = 0;
  View.OnOpen = [&](TFileListView*) {
    ++Opened;
    View.SetEntries(Listing(0, 8), 0);
  };
  View.OnStartDrag = [&](TFileListView*) { ++Drags; };
  const QPoint At = Shown.RowPoint(2);
  QTest::mouseClick(&View, Qt::LeftButton, Qt::NoModifier, At);
  QCOMPARE(View.Row(), 2);
  QTest::mouseDClick(&View, Qt::LeftButton, Qt::NoModifier, At);
  QCOMPARE(Opened, 1);
  QCOMPARE(View.Entries()[0].IsParent, true);
  QCOMPARE(View.Entries().size(), 9);
  QCOMPARE(View.Row(), 2);
  QTest::mouseMove(&View, At + QPoint(30, 30));
  QTest::mouseRelease(&View, Qt::LeftButton, Qt::NoModifier, At + QPoint(30, 30));
  QCOMPARE(Drags, 0);

  // On the header and the scroll bar the second click sorts or pages again and opens nothing.
  View.OnOpen = [&](TFileListView*) { ++Opened; };
  View.SetEntries(Listing(0, 99), 0);
  int HeaderClicks = 0;
  View.OnHeaderClick = [&](TFileListView*, int) { ++HeaderClicks; };
  const QPoint Header(20, 10), Track(View.width() - 5, View.height() - 5);
  for (const QPoint& P : {Header, Track}) {
    QTest::mouseClick(&View, Qt::LeftButton, Qt::NoModifier, P);
    QTest::mouseDClick(&View, Qt::LeftButton, Qt::NoModifier, P);
    QTest::mouseRelease(&View, Qt::LeftButton, Qt::NoModifier, P);
  }
  QCOMPARE(Opened, 1);
  QCOMPARE(HeaderClicks, 2);
  QCOMPARE(View.TopRow(), 20);
}

void TFileListViewInputTest::dragThreshold_data() {
  QTest::addColumn<QPoint>("Move");
  QTest::addColumn<int>("Drags");
  QTest::newRow("six pixels across") << QPoint(6, 0) << 0;
  QTest::newRow("six pixels up and across") << QPoint(-6, -6) << 0;
  QTest::newRow("seven pixels across") << QPoint(7, 0) << 1;
  QTest::newRow("seven pixels back") << QPoint(-7, 0) << 1;
  QTest::newRow("seven pixels down") << QPoint(0, 7) << 1;
}

void TFileListViewInputTest::dragThreshold() {
  QFETCH(QPoint, Move);
  QFETCH(int, Drags);
  TShownList Shown(10);
  TFileListView& View = Shown.View;
  View.SetEntries(Listing(3, 3), 0);
  int Started = 0;
  View.OnStartDrag = [&](TFileListView*) { ++Started; };
  const QPoint At = Shown.RowPoint(3);
  QTest::mousePress(&View, Qt::LeftButton, Qt::NoModifier, At);
  QTest::mouseMove(&View, At + Move / 2);
  QTest::mouseMove(&View, At + Move);
  QTest::mouseRelease(&View, Qt::LeftButton, Qt::NoModifier, At + Move);
  QCOMPARE(Started, Drags);

  // One drag per press, however far the pointer goes.
  QTest::mousePress(&View, Qt::LeftButton, Qt::NoModifier, At);
  QTest::mouseMove(&View, At + QPoint(20, 0));
  QTest::mouseMove(&View, At + QPoint(40, 0));
  QTest::mouseRelease(&View, Qt::LeftButton, Qt::NoModifier, At + QPoint(40, 0));
  QCOMPARE(Started, Drags + 1);
  Started = Drags;

  // A press on the header or below the last row never drags.
  QTest::mousePress(&View, Qt::LeftButton, Qt::NoModifier, Shown.RowPoint(8));
  QTest::mouseMove(&View, Shown.RowPoint(8) + QPoint(20, 0));
  QTest::mouseRelease(&View, Qt::LeftButton, Qt::NoModifier, Shown.RowPoint(8) + QPoint(20, 0));
  QCOMPARE(Started, Drags);
}

void TFileListViewInputTest::wheel_data() {
  QTest::addColumn<int>("Top");
  QTest::addColumn<int>("Delta");
  QTest::addColumn<int>("Expected");
  // 1 parent row + 29 files = 30 rows, 10 visible: the last page starts at row 20.
  QTest::newRow("one notch up") << 10 << 120 << 7;
  QTest::newRow("one notch down") << 10 << -120 << 13;
  QTest::newRow("a sixth of a notch rounds to nothing") << 10 << 20 << 10;
  QTest::newRow("a third of a notch is one row") << 10 << 40 << 9;
  QTest::newRow("one and a half rounds to two") << 10 << 60 << 8;
  QTest::newRow("two and a half rounds to two") << 10 << 100 << 8;
  QTest::newRow("never past the last page") << 18 << -360 << 20;
  QTest::newRow("never above the top") << 1 << 120 << 0;
}

void TFileListViewInputTest::wheel() {
  QFETCH(int, Top);
  QFETCH(int, Delta);
  QFETCH(int, Expected);
  TShownList Shown(10);
  TFileListView& View = Shown.View;
  View.SetEntries(Listing(0, 29), 0);
  View.SetTopRow(Top);
  QCOMPARE(View.TopRow(), Top);
  Wheel(&View, Delta);
  QCOMPARE(View.TopRow(), Expected);
  QCOMPARE(View.Row(), 0); // the wheel scrolls, the cursor stays
}

// Whatever the size, its text fits its column: the widest near each unit's end and the largest of all.
void TFileListViewInputTest::sizeColumnFitsEverySize() {
  TShownList Shown(4, 500);
  QFont Font;
  SetFixedFont(Font); // the list's font
  const qreal Room = Shown.View.ColumnWidths().Size;
  for (int Shift = 10; Shift <= 60; Shift += 10)
    for (const qint64 Unit = qint64(1) << (Shift - 10); const qint64 Bytes : {Unit * 1024 - 1, Unit * 1000 - 1, Unit * 100 - 1, Unit * 10 - 1})
      QVERIFY2(TextWidth(Font, FormatSize(Bytes)) < Room, qPrintable(FormatSize(Bytes)));
  QVERIFY(TextWidth(Font, FormatSize(std::numeric_limits<qint64>::max())) < Room);
}

void TFileListViewInputTest::scrollBar() {
  TShownList Shown(10, 500);
  TFileListView& View = Shown.View;
  View.SetEntries(Listing(0, 999), 0); // 1000 rows
  QVERIFY(View.ScrollBarNeeded());
  const QRectF Track = View.TrackRect();
  QRectF Thumb = View.ThumbRect();
  QCOMPARE(Thumb.height(), 24.0); // 240 x 10 / 1000 would be 2.4
  QCOMPARE(Thumb.top(), Track.top());
  QVERIFY(View.ColumnWidths().Table <= View.width() - TFileListView::ScrollBarWidth);
  const int X = int(Track.center().x());

  // Clicks on the track page, and move no cursor.
  QTest::mouseClick(&View, Qt::LeftButton, Qt::NoModifier, QPoint(X, int(Track.bottom()) - 5));
  QCOMPARE(View.TopRow(), 10);
  QTest::mouseClick(&View, Qt::LeftButton, Qt::NoModifier, QPoint(X, int(Track.bottom()) - 5));
  QCOMPARE(View.TopRow(), 20);
  QTest::mouseClick(&View, Qt::LeftButton, Qt::NoModifier, QPoint(X, int(Track.top()) + 1));
  QCOMPARE(View.TopRow(), 10);
  QCOMPARE(View.Row(), 0);

  // Dragging the thumb halfway down the free track shows the middle of the listing.
  View.SetTopRow(0);
  Thumb = View.ThumbRect();
  const int Free = int(Track.height() - Thumb.height()); // 216
  const QPoint Grab(X, int(Thumb.top()) + 10);
  QTest::mousePress(&View, Qt::LeftButton, Qt::NoModifier, Grab);
  QTest::mouseMove(&View, Grab + QPoint(0, Free / 2));
  QCOMPARE(View.TopRow(), 495); // round(108 / 216 x 990)
  QTest::mouseMove(&View, Grab + QPoint(-200, Free + 50)); // off the bar and past the end
  QCOMPARE(View.TopRow(), 990);
  QCOMPARE(View.ThumbRect().bottom(), Track.bottom());
  QTest::mouseMove(&View, Grab + QPoint(0, -100));
  QCOMPARE(View.TopRow(), 0);
  QTest::mouseRelease(&View, Qt::LeftButton, Qt::NoModifier, Grab + QPoint(0, -100));
  QTest::mouseMove(&View, Grab + QPoint(0, Free));
  QCOMPARE(View.TopRow(), 0); // released: no longer dragging
  QCOMPARE(View.Row(), 0);

  // Without a scroll bar the right edge is an ordinary part of the rows.
  View.SetEntries(Listing(0, 3), 0);
  QVERIFY(!View.ScrollBarNeeded());
  QTest::mouseClick(&View, Qt::LeftButton, Qt::NoModifier, QPoint(X, Shown.RowPoint(2).y()));
  QCOMPARE(View.Row(), 2);
}

void TFileListViewInputTest::headerClick_data() {
  QTest::addColumn<int>("Offset"); // from the left edge of the column, negative: from its right edge
  QTest::addColumn<int>("Column");
  QTest::newRow("name") << 5 << 0;
  QTest::newRow("end of name") << -1 << 0;
  QTest::newRow("size") << 1000 + 5 << 1;
  QTest::newRow("time") << 2000 + 5 << 2;
}

void TFileListViewInputTest::headerClick() {
  QFETCH(int, Offset);
  QFETCH(int, Column);
  TShownList Shown(10, 600);
  TFileListView& View = Shown.View;
  View.SetEntries(Listing(2, 2), 3);
  const TListColumns C = View.ColumnWidths();
  QCOMPARE(C.Table, 600.0);
  const qreal Lefts[] = {0, C.Name, C.Name + C.Size};
  const qreal X = Offset < 0 ? C.Name + Offset : Lefts[Offset / 1000] + Offset % 1000;
  QList<int> Clicks;
  View.OnHeaderClick = [&](TFileListView* Sender, int Col) {
    QCOMPARE(Sender, &View);
    Clicks.append(Col);
  };
  View.MarkAll(true);
  QTest::mouseClick(&View, Qt::LeftButton, Qt::NoModifier, QPoint(int(X), 12));
  QCOMPARE(Clicks, QList<int>{Column});
  QCOMPARE(View.Row(), 3);
  QVERIFY(View.AnyMarked()); // a header click is no click on the rows
  QTest::mouseClick(&View, Qt::RightButton, Qt::NoModifier, QPoint(int(X), 12));
  QCOMPARE(Clicks.size(), 1);
}

void TFileListViewInputTest::drop() {
  TShownList Shown(10);
  TFileListView& View = Shown.View;
  View.SetEntries(Listing(2, 3), 0); // parent, dir00, dir01, files
  QList<QPair<QStringList, int>> Drops;
  View.OnDropFiles = [&](TFileListView* Sender, const QStringList& Files, int Row) {
    QCOMPARE(Sender, &View);
    Drops.append({Files, Row});
  };
  const QStringList Paths = {QStringLiteral("/tmp/a b.txt"), QStringLiteral("/tmp/ünï/c")};

  QVERIFY(!SendDrag(&View, QEvent::DragEnter, Shown.RowPoint(1), {}));
  QCOMPARE(View.DropRow(), -1);

  Qt::DropAction Action = Qt::IgnoreAction;
  QVERIFY(SendDrag(&View, QEvent::DragEnter, Shown.RowPoint(1), Paths, Qt::NoModifier, &Action));
  QCOMPARE(View.DropRow(), 1);
  QCOMPARE(Action, Qt::CopyAction);
  QVERIFY(SendDrag(&View, QEvent::DragMove, Shown.RowPoint(0), Paths, Qt::ShiftModifier, &Action));
  QCOMPARE(View.DropRow(), 0); // the parent row is a target
  QCOMPARE(Action, Qt::MoveAction);
  QVERIFY(SendDrag(&View, QEvent::DragMove, Shown.RowPoint(4), Paths));
  QCOMPARE(View.DropRow(), -1); // a file row means the folder shown
  QVERIFY(SendDrag(&View, QEvent::DragMove, Shown.RowPoint(2), Paths));
  QCOMPARE(View.DropRow(), 2);
  QVERIFY(SendDrag(&View, QEvent::Drop, Shown.RowPoint(2), Paths));
  QCOMPARE(View.DropRow(), -1);

  QVERIFY(SendDrag(&View, QEvent::DragEnter, Shown.RowPoint(8), Paths));
  QVERIFY(SendDrag(&View, QEvent::Drop, Shown.RowPoint(8), Paths));
  QVERIFY(!SendDrag(&View, QEvent::Drop, Shown.RowPoint(2), {}));
  QCOMPARE(Drops.size(), 2);
  QCOMPARE(Drops[0].first, Paths);
  QCOMPARE(Drops[0].second, 2);
  QCOMPARE(Drops[1].second, -1);

  QVERIFY(SendDrag(&View, QEvent::DragEnter, Shown.RowPoint(1), Paths));
  QCOMPARE(View.DropRow(), 1);
  QDragLeaveEvent Leave;
  QApplication::sendEvent(&View, &Leave);
  QCOMPARE(View.DropRow(), -1);
}

// Paints both palettes into the test folder for a look; checks only the cursor and header colours.
void TFileListViewInputTest::paint() {
  // Kept for a look only where PARLANE_TEST_TMP asks for it.
  QTemporaryDir Scratch;
  const QString Folder = qEnvironmentVariable("PARLANE_TEST_TMP", Scratch.path()) + QStringLiteral("/file_list_view");
  QVERIFY(QDir().mkpath(Folder));
  const TThemeColors Saved = Palette;
  TShownList Shown(12, 640);
  TFileListView& View = Shown.View;
  QList<TFileEntry> Rows = Listing(3, 30);
  Rows[2].HasSize = true;
  Rows[2].Size = 123456789;
  Rows[2].Git = gsChanged;
  Rows[5].Git = gsNew;
  Rows[6].Git = gsDirty;
  for (int I = 4; I < Rows.size(); ++I)
    Rows[I].Time = 45000 + I * 0.37;
  Rows[7].Marked = Rows[8].Marked = true;
  Rows[9].Name = QStringLiteral("a very long file name that does not fit into the name column at all.txt");
  View.SetEntries(Rows, 8);
  View.SetSortIndicator(0, true, QStringLiteral("ext"));
  View.SetTopRow(1);
  QTest::mousePress(&View, Qt::NoButton, Qt::NoModifier, QPoint(1, 1)); // nothing but a harmless press
  SendDrag(&View, QEvent::DragEnter, Shown.RowPoint(3), {QStringLiteral("/tmp/x")});

  for (const bool Dark : {true, false}) {
    ApplyPalette(Dark, DefaultPalette(Dark));
    for (const bool Active : {true, false}) {
      View.SetActive(Active);
      const QImage Image = View.grab().toImage();
      QVERIFY(Image.save(QStringLiteral("%1/%2-%3.png").arg(Folder, Dark ? "dark" : "light", Active ? "active" : "inactive")));
      const int CursorY = Shown.RowPoint(8).y() - 8;
      QCOMPARE(Image.pixel(View.width() / 2, CursorY), Palette[Active ? tcSelActive : tcSelInactive]);
      QCOMPARE(Image.pixel(View.width() - 30, 3), Palette[tcGridHeader]);
      QCOMPARE(Image.pixel(4, Shown.RowPoint(4).y() - 10), Palette[tcGridBg]);
      const QPoint Thumb = View.ThumbRect().center().toPoint();
      QCOMPARE(Image.pixel(Thumb), Palette[tcScrollThumb]);
    }
  }
  ApplyPalette(true, Saved);
}

QTEST_MAIN(TFileListViewInputTest)
#include "tst_file_list_view_input.moc"
