// The drive popup with a fixed drive list: placement, keys, type-ahead, mouse, focus loss, not-ready drives.
#include "uDriveMenu.h"
#include "uLang.h"
#include "uThemeStyle.h"

#include <QLineEdit>
#include <QTest>

#include <cmath>

// Each test opens the menu through Popup(), acts on it with keys or mouse, and compares FEvents
// with the exact list of callbacks expected, so a second or an unwanted event fails as well.
class TDriveMenuTest : public QObject {
  Q_OBJECT

  QWidget* FWindow = nullptr;
  QLineEdit* FOther = nullptr; // something else to take the focus
  // A child of FWindow, so deleting the window in cleanup() deletes the menu too.
  TDriveMenu* FMenu = nullptr;
  QStringList FEvents;
  // Reaches from 20 to 580 across and from 40 to 440 down, in the window's coordinates. It does
  // not start at 0, so a menu placed without regard to the area's origin is noticed.
  const QRectF FArea{20, 40, 560, 400};

  // A fixed list, so the results do not depend on what is mounted. Two captions start with b,
  // which the type-ahead cases need, and the last drive is not ready.
  static QList<TDriveInfo> Drives() {
    return {
        {"/", "/", "/dev/sda2 · ext4", true},        {"/backup", "backup", "BACKUP · ext4", true},
        {"/boot", "boot", "/dev/sda1 · ext2", true}, {"/home", "home", "HOME · ext4", true},
        {"/mnt/nas", "nas", "not ready", false},
    };
  }

  void PopUp(const QString& Current) {
    FMenu->Popup(Drives(), Current, FArea);
    // The focus may arrive after Popup() has returned. The test for losing it would prove nothing
    // if the menu had not had it first.
    QTRY_VERIFY(FMenu->hasFocus());
  }
  QString ChosenPath() const { return FMenu->Chosen().Path; }
  // The middle of an item. With the 32 and 26 that placement() expects, item 2 gives y = 32 + 52 +
  // 13 = 97.
  QPoint ItemPoint(int Index) const {
    return QPoint(40, TDriveMenu::ItemsTop + Index * TDriveMenu::ItemHeight + TDriveMenu::ItemHeight / 2);
  }

private slots:
  void init() {
    FWindow = new QWidget;
    FWindow->resize(600, 480);
    FOther = new QLineEdit(FWindow);
    FOther->setGeometry(0, 0, 100, 24);
    FMenu = new TDriveMenu(FWindow);
    FEvents.clear();
    FMenu->OnChoose = [this](TDriveMenu* Sender) { FEvents << QStringLiteral("choose ") + Sender->Chosen().Path; };
    FMenu->OnNotReady = [this](TDriveMenu* Sender) { FEvents << QStringLiteral("not ready ") + Sender->Chosen().Path; };
    FMenu->OnCancel = [this](TDriveMenu*) { FEvents << QStringLiteral("cancel"); };
    FWindow->show();
    // Widgets get the keyboard focus in an active window only, so the tests cannot begin before
    // that.
    QVERIFY(QTest::qWaitForWindowActive(FWindow));
    QVERIFY(!FMenu->isVisible());
  }
  void cleanup() { delete FWindow; }

  void placement() {
    PopUp(QStringLiteral("/home"));
    QVERIFY(FMenu->isVisible());
    QCOMPARE(FMenu->SelectedIndex(), 3);
    // The widths are measured with the interface font instead of being fixed, so the test holds
    // for any font.
    QFont Font, Bold;
    SetUIFont(Font);
    Bold = Font;
    Bold.setBold(true);
    // The title starts the right-hand maximum, so it can set the menu's width when it is wider
    // than every detail text.
    qreal CaptionWidth = 0, RightWidth = TextWidth(Bold, Translate(QStringLiteral("Drive.MenuTitle")));
    for (const TDriveInfo& D : Drives()) {
      CaptionWidth = std::max(CaptionWidth, TextWidth(Bold, D.Caption));
      RightWidth = std::max(RightWidth, TextWidth(Font, D.Detail));
    }
    // The caption width is rounded up before the 16 is added, and this column goes into the full
    // width below, which is rounded up again. The order matters for an exact match.
    QCOMPARE(FMenu->CaptionColumnWidth(), std::ceil(CaptionWidth) + 16);
    const int W = int(std::ceil(FMenu->CaptionColumnWidth() + RightWidth + 32));
    QCOMPARE(FMenu->width(), W);
    // 32 for the title band, five items of 26 and a margin of 6 make 168.
    QCOMPARE(FMenu->height(), 32 + 26 * 5 + 6);
    // Centred across the area: a width of 300 would give 20 + 130 = 150... the offset is half of
    // what the menu leaves free. Down, it stands 8 below the area's top of 40.
    QCOMPARE(FMenu->x(), qRound(20 + (560 - W) / 2.0));
    QCOMPARE(FMenu->y(), 48);
  }

  void placementInASmallArea() {
    // The full height of 168 does not fit into 100, so the menu is cut to the area less 8 on each
    // side: 104 by 84 at (18, 18). A path that is not in the list selects the first item.
    FMenu->Popup(Drives(), QStringLiteral("/nowhere"), QRectF(10, 10, 120, 100));
    QCOMPARE(FMenu->SelectedIndex(), 0);
    QCOMPARE(FMenu->geometry(), QRect(18, 18, 104, 84));
    QCOMPARE(FMenu->ItemAt(31), -1);
    QCOMPARE(FMenu->ItemAt(32), 0);
    // y = 161 is the last row of item 4 and lies below the cut height of 84. ItemAt() goes by the
    // layout of the items, not by what is visible.
    QCOMPARE(FMenu->ItemAt(32 + 26 * 4 + 25), 4);
    QCOMPARE(FMenu->ItemAt(32 + 26 * 5), -1);
  }

  void keys_data() {
    QTest::addColumn<QString>("Current");
    QTest::addColumn<int>("Key");
    QTest::addColumn<int>("Selected");
    // The current path sets the start: "/backup" is item 1, so Down gives 2. At either end the
    // arrows stop instead of wrapping, and with five items the page keys reach the ends.
    QTest::newRow("down") << "/backup" << int(Qt::Key_Down) << 2;
    QTest::newRow("down at the end") << "/mnt/nas" << int(Qt::Key_Down) << 4;
    QTest::newRow("up") << "/backup" << int(Qt::Key_Up) << 0;
    QTest::newRow("up at the top") << "/" << int(Qt::Key_Up) << 0;
    QTest::newRow("home") << "/boot" << int(Qt::Key_Home) << 0;
    QTest::newRow("page up") << "/boot" << int(Qt::Key_PageUp) << 0;
    QTest::newRow("end") << "/boot" << int(Qt::Key_End) << 4;
    QTest::newRow("page down") << "/" << int(Qt::Key_PageDown) << 4;
  }
  void keys() {
    QFETCH(QString, Current);
    QFETCH(int, Key);
    QFETCH(int, Selected);
    PopUp(Current);
    QTest::keyClick(FMenu, Qt::Key(Key));
    QCOMPARE(FMenu->SelectedIndex(), Selected);
    QVERIFY(FMenu->isVisible());
    // Moving the selection neither closes the menu nor reports anything.
    QVERIFY(FEvents.isEmpty());
  }

  void enterChoosesTheSelectedDrive() {
    PopUp(QStringLiteral("/"));
    QTest::keyClick(FMenu, Qt::Key_Down);
    QTest::keyClick(FMenu, Qt::Key_Return);
    QVERIFY(!FMenu->isVisible());
    QCOMPARE(FEvents, QStringList({"choose /backup"}));
    // The choice can still be read after the menu is hidden.
    QCOMPARE(ChosenPath(), QStringLiteral("/backup"));
  }

  void escapeCancels() {
    PopUp(QStringLiteral("/boot"));
    QTest::keyClick(FMenu, Qt::Key_Escape);
    QVERIFY(!FMenu->isVisible());
    QCOMPARE(FEvents, QStringList({"cancel"}));
  }

  void typeAhead_data() {
    QTest::addColumn<QString>("Current");
    QTest::addColumn<QString>("Typed");
    QTest::addColumn<QString>("Event");
    // One typed letter chooses at once, without Enter. It is compared with the start of the
    // caption, not of the path, or "b" would find nothing in "/backup".
    QTest::newRow("first match after the selection") << "/"
                                                     << "b"
                                                     << "choose /backup";
    QTest::newRow("the next one after the selection") << "/backup"
                                                      << "b"
                                                      << "choose /boot";
    // From item 3 the search passes "nas", goes on at the top with "/" and stops at "backup".
    QTest::newRow("wraps around") << "/home"
                                  << "b"
                                  << "choose /backup";
    QTest::newRow("upper case") << "/"
                                << "H"
                                << "choose /home";
    // No other caption starts with h, so the search comes round to the item it started from.
    QTest::newRow("the selected one comes last") << "/home"
                                                 << "h"
                                                 << "choose /home";
    QTest::newRow("the root by its slash") << "/boot"
                                           << "/"
                                           << "choose /";
    QTest::newRow("not ready") << "/"
                               << "n"
                               << "not ready /mnt/nas";
    QTest::newRow("no match") << "/boot"
                              << "x"
                              << "";
  }
  void typeAhead() {
    QFETCH(QString, Current);
    QFETCH(QString, Typed);
    QFETCH(QString, Event);
    PopUp(Current);
    const int Before = FMenu->SelectedIndex();
    QTest::keyClicks(FMenu, Typed);
    if (Event.isEmpty()) {
      QVERIFY(FMenu->isVisible());
      QCOMPARE(FMenu->SelectedIndex(), Before);
      QVERIFY(FEvents.isEmpty());
    } else {
      QVERIFY(!FMenu->isVisible());
      QCOMPARE(FEvents, QStringList({Event}));
    }
  }

  void modifiersAreNoTypeAhead() {
    PopUp(QStringLiteral("/"));
    // Without the modifiers, either press would choose "/backup" and close the menu.
    QTest::keyClick(FMenu, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(FMenu, Qt::Key_B, Qt::AltModifier);
    QVERIFY(FMenu->isVisible());
    QCOMPARE(FMenu->SelectedIndex(), 0);
    QVERIFY(FEvents.isEmpty());
  }

  void mouse() {
    PopUp(QStringLiteral("/"));
    QTest::mouseMove(FMenu, ItemPoint(2));
    // Pointing at an item selects it but does not choose it. The move may be delivered late, hence
    // the waiting check.
    QTRY_COMPARE(FMenu->SelectedIndex(), 2);
    // The title band and the margin below the items choose nothing.
    QTest::mouseClick(FMenu, Qt::LeftButton, {}, QPoint(40, 12));
    // In a menu 168 high this is y = 166, below the last item, which ends at 161.
    QTest::mouseClick(FMenu, Qt::LeftButton, {}, QPoint(40, FMenu->height() - 2));
    // On a real item, but with the wrong button: nothing is chosen and the menu stays.
    QTest::mouseClick(FMenu, Qt::RightButton, {}, ItemPoint(3));
    QVERIFY(FMenu->isVisible());
    QVERIFY(FEvents.isEmpty());
    QTest::mouseClick(FMenu, Qt::LeftButton, {}, ItemPoint(3));
    QVERIFY(!FMenu->isVisible());
    QCOMPARE(FEvents, QStringList({"choose /home"}));
  }

  void notReadyDriveIsRefused() {
    PopUp(QStringLiteral("/mnt/nas"));
    QTest::keyClick(FMenu, Qt::Key_Return);
    QVERIFY(!FMenu->isVisible());
    QCOMPARE(FEvents, QStringList({"not ready /mnt/nas"}));
    // The refused drive stays readable through Chosen(), which is how the message can name it.
    QVERIFY(!FMenu->Chosen().Ready);
    QVERIFY(DriveNotReadyMessage(FMenu->Chosen()).contains(QStringLiteral("nas")));
  }

  void losingTheFocusHidesQuietly() {
    PopUp(QStringLiteral("/"));
    FOther->setFocus();
    QTRY_VERIFY(!FMenu->isVisible());
    // Unlike Escape, losing the focus reports no cancel.
    QVERIFY(FEvents.isEmpty());
  }

  void emptyList() {
    // With no items there is nothing to select: the keys must not reach into the empty list, and
    // Chosen() gives a drive with an empty path.
    FMenu->Popup({}, QStringLiteral("/"), FArea);
    QTest::keyClick(FMenu, Qt::Key_Down);
    QTest::keyClick(FMenu, Qt::Key_Return);
    QTest::keyClicks(FMenu, QStringLiteral("a"));
    QVERIFY(FEvents.isEmpty());
    QCOMPARE(FMenu->Chosen().Path, QString());
    QVERIFY(!FMenu->grab().isNull());
  }

  void paints() {
    // A drive that is not ready is selected, so painting covers that state as well.
    PopUp(QStringLiteral("/mnt/nas"));
    QVERIFY(!FMenu->grab().isNull());
  }
};

QTEST_MAIN(TDriveMenuTest)
#include "tst_drive_menu.moc"
