// The window keeps its tabs, sort orders, active panel and size across a restart through the settings
// file, survives a damaged or unwritable settings file, and moves the focus between its panels.
// labels: settings
#include "uWindowFixture.h"

#include "uAppConfig.h"
#include "uFileEntry.h"
#include "uTabStrip.h"
#include "uTheme.h"

#include <QLabel>

// Stops the test at the first failed check of VerifyActive.
#define VERIFY_ACTIVE(F, Panel)                                                                                        \
  do {                                                                                                                 \
    VerifyActive(F, Panel);                                                                                            \
    if (QTest::currentTestFailed())                                                                                    \
      return;                                                                                                          \
  } while (false)

class TWindowStateTest : public QObject {
  Q_OBJECT

  // The colour of the panel's top strip, which shows whether the panel is the active one.
  static QRgb AccentOf(TFilePanel* Panel) { return Panel->grab().toImage().pixel(Panel->width() / 2, 1); }

  static void VerifyActive(const TWindowFixture& F, TFilePanel* Panel) {
    TFilePanel* Other = Panel == F.Left() ? F.Right() : F.Left();
    QCOMPARE(F.Active(), Panel);
    QCOMPARE(F.Focus(), Panel->List());
    QVERIFY(Panel->Active());
    QVERIFY(!Other->Active());
    QCOMPARE(AccentOf(Panel), Palette[tcAccent] | 0xFF000000u);
    QCOMPARE(AccentOf(Other), Palette[tcPanelBg] | 0xFF000000u);
    QCOMPARE(F.Form->windowTitle(), QStringLiteral("Parlane - ") + Panel->Path());
    QVERIFY(F.Form->PromptText()->text().endsWith(Panel->Path().right(39) + u'>'));
  }

private Q_SLOTS:
  // Tabs, active tab, sort order, active panel and window size come back after a restart.
  void restoreAfterRestart() {
    TWindowFixture F;
    const QString A = F.Dir(QStringLiteral("a"));
    const QString B = F.Dir(QStringLiteral("b"));
    const QString C = F.Dir(QStringLiteral("c/inner"));
    F.File(QStringLiteral("b/small.txt"), 1);
    F.File(QStringLiteral("b/large.txt"), 9);
    F.WriteSettings(A, B);
    QVERIFY(F.Start());
    F.Left()->OpenInTab(C);
    F.Left()->OpenInTab(B);
    F.Left()->SwitchTab(1);
    F.Press(Qt::Key_Tab);
    QCOMPARE(F.Active(), F.Right());
    F.Right()->ToggleSort(smSize);
    F.Form->setGeometry(140, 70, 900, 600);
    QVERIFY(F.Close());

    F.Form = std::make_unique<TMainForm>();
    TFilePanel* Left = F.Left();
    TFilePanel* Right = F.Right();
    QCOMPARE(Left->TabPaths(), (QStringList{A, C, B}));
    QCOMPARE(Left->TabIndex(), 1);
    QCOMPARE(Left->Path(), C);
    QCOMPARE(Right->TabPaths(), QStringList{B});
    QCOMPARE(Right->SortMode(), smSize);
    QCOMPARE(Right->List()->SortColumn(), 1);
    QVERIFY(Right->SortDesc());
    QCOMPARE(RowNames(Right->List()->Entries()), (QStringList{ParentEntry().Name, "large.txt", "small.txt"}));
    QCOMPARE(Left->SortMode(), smName);
    QVERIFY(!Left->SortDesc());
    QCOMPARE(F.Form->ActivePanel(), Right);
    QCOMPARE(F.Form->geometry(), QRect(140, 70, 900, 600));
    F.Form->show();
    QVERIFY(QTest::qWaitForWindowActive(F.Form.get()));
    QTRY_COMPARE(F.Focus(), Right->List());
    VERIFY_ACTIVE(F, Right);
    // The tab strip shows the three tabs.
    QVERIFY(Left->TabStrip()->isVisible());
    QCOMPARE(Left->TabStrip()->Captions(), (QStringList{"a", "inner", "b"}));
  }

  // A maximized window opens maximized again and keeps the bounds it had in its normal state.
  void maximizedAfterRestart() {
    TWindowFixture F;
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    F.Form->setGeometry(120, 90, 900, 600);
    QVERIFY(F.Close());
    F.Form = std::make_unique<TMainForm>();
    F.Form->showMaximized();
    QTRY_VERIFY(F.Form->isMaximized());
    QVERIFY(F.Close());
    F.Form = std::make_unique<TMainForm>();
    F.Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(F.Form.get()));
    QVERIFY(F.Form->isMaximized());
    QCOMPARE(F.Form->normalGeometry(), QRect(120, 90, 900, 600));
  }

  void missingSavedFolderFallsBack_data() {
    QTest::addColumn<QStringList>("tabs"); // "@" is the tree, "~" the home folder
    QTest::addColumn<int>("active");
    QTest::addColumn<QString>("leftPath");
    QTest::addColumn<QStringList>("restored");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("missing tab dropped") << QStringList{"@/gone", "@/a", "@/b"} << 2 << "" << QStringList{"@/a", "@/b"}
                                         << "@/b";
    QTest::newRow("active index clamped") << QStringList{"@/a", "@/gone"} << 1 << "" << QStringList{"@/a"} << "@/a";
    QTest::newRow("all missing, saved path") << QStringList{"@/gone"} << 0 << "@/b" << QStringList{"@/b"} << "@/b";
    QTest::newRow("no tabs, saved path") << QStringList{} << 0 << "@/a" << QStringList{"@/a"} << "@/a";
    QTest::newRow("nothing exists") << QStringList{"@/gone"} << 0 << "@/gone/too" << QStringList{"~"} << "~";
    QTest::newRow("nothing saved") << QStringList{} << 0 << "" << QStringList{"~"} << "~";
    // clang-format on
  }

  void missingSavedFolderFallsBack() {
    QFETCH(QStringList, tabs);
    QFETCH(int, active);
    QFETCH(QString, leftPath);
    QFETCH(QStringList, restored);
    QFETCH(QString, shown);
    TWindowFixture F;
    F.Dir(QStringLiteral("a"));
    F.Dir(QStringLiteral("b"));
    const auto Real = [&F](QString P) {
      return P.startsWith(u'~') ? F.Home.Path() + P.mid(1) : P.replace(u'@', F.Root);
    };
    QStringList Tabs;
    for (const QString& T : tabs)
      Tabs << Real(T);
    F.WriteSettings(TPanelSettings{Tabs, active}, TPanelSettings{{F.Root}},
                    QStringLiteral("[General]\nLeftPath=%1\n").arg(Real(leftPath)));
    QVERIFY(F.Start());
    QCOMPARE(F.Left()->Path(), Real(shown));
    QCOMPARE(F.Left()->TabCount(), restored.size());
    QCOMPARE(F.Left()->TabPaths().at(F.Left()->TabIndex()), Real(shown));
    // A fallback the panel could not show stays the tab's folder until the next navigation.
    if (!QFileInfo(Real(leftPath)).isDir() && !leftPath.isEmpty())
      return;
    QStringList Expected;
    for (const QString& R : restored)
      Expected << Real(R);
    QCOMPARE(F.Left()->TabPaths(), Expected);
  }

  void tabStripOnlyWithSeveralTabs() {
    TWindowFixture F;
    F.Dir(QStringLiteral("a/x"));
    F.WriteSettings(F.Root + QStringLiteral("/a"), F.Root);
    QVERIFY(F.Start());
    TFilePanel* Left = F.Left();
    QVERIFY(!Left->TabStrip()->isVisible());
    QVERIFY(F.MoveTo(QStringLiteral("x")));
    Left->NewTab();
    QVERIFY(Left->TabStrip()->isVisible());
    QCOMPARE(Left->TabPaths(), (QStringList{F.Root + QStringLiteral("/a"), F.Root + QStringLiteral("/a/x")}));
    QCOMPARE(Left->Path(), F.Root + QStringLiteral("/a/x"));
    QCOMPARE(Left->TabStrip()->Captions(), (QStringList{"a", "x"}));
    QCOMPARE(Left->TabStrip()->ActiveIndex(), 1);
    // Ctrl+Tab cycles, Ctrl+Shift+Tab cycles back; the focus stays in the list.
    F.Press(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(Left->TabIndex(), 0);
    QCOMPARE(F.CursorName(), QStringLiteral("x"));
    F.Press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(Left->TabIndex(), 1);
    QCOMPARE(F.Focus(), Left->List());
    F.Press(Qt::Key_Backspace); // the caption follows the tab's folder
    QCOMPARE(Left->TabStrip()->Captions(), (QStringList{"a", "a"}));
    Left->CloseTab();
    QVERIFY(!Left->TabStrip()->isVisible());
    QCOMPARE(Left->Path(), F.Root + QStringLiteral("/a"));
    // The lone tab stays.
    Left->CloseTab();
    QCOMPARE(Left->TabCount(), 1);
  }

  // Clicks on the strip: a tab switches, the middle button closes one, and the panel becomes active.
  void tabStripClicks() {
    TWindowFixture F;
    const QString A = F.Dir(QStringLiteral("a"));
    const QString B = F.Dir(QStringLiteral("b"));
    const QString C = F.Dir(QStringLiteral("c"));
    F.WriteSettings(TPanelSettings{{A}}, TPanelSettings{{B, C}, 1});
    QVERIFY(F.Start());
    TTabStrip* Strip = F.Right()->TabStrip();
    QVERIFY(Strip->isVisible());
    const auto Middle = [Strip](int Index) { return Strip->TabRect(Index).center().toPoint() - QPoint(20, 0); };
    QTest::mouseClick(Strip, Qt::LeftButton, Qt::NoModifier, Middle(0));
    QCOMPARE(F.Right()->TabIndex(), 0);
    QCOMPARE(F.Right()->Path(), B);
    VERIFY_ACTIVE(F, F.Right());
    QCOMPARE(Strip->ActiveIndex(), 0);
    F.Left()->FocusList();
    QTest::mouseClick(Strip, Qt::MiddleButton, Qt::NoModifier, Middle(0));
    QCOMPARE(F.Right()->TabPaths(), QStringList{C});
    QCOMPARE(F.Right()->Path(), C);
    QVERIFY(!Strip->isVisible());
    VERIFY_ACTIVE(F, F.Right());
  }

  // Tab moves the keyboard between the lists; the active panel, its accent and the caption follow.
  void tabMovesTheFocus() {
    TWindowFixture F;
    const QString A = F.Dir(QStringLiteral("a"));
    const QString B = F.Dir(QStringLiteral("b"));
    F.WriteSettings(A, B);
    QVERIFY(F.Start());
    VERIFY_ACTIVE(F, F.Left());
    F.Press(Qt::Key_Tab);
    VERIFY_ACTIVE(F, F.Right());
    F.Press(Qt::Key_Tab);
    VERIFY_ACTIVE(F, F.Left());
    F.Press(Qt::Key_Backtab, Qt::ShiftModifier);
    VERIFY_ACTIVE(F, F.Right());
    // A quick filter left open in either panel does not catch the Tab on its way.
    for (TFilePanel* Panel : {F.Left(), F.Right()}) {
      Panel->ShowFilter();
      F.Type(QStringLiteral("z"));
      F.Press(Qt::Key_Return);
      QCOMPARE(F.Focus(), Panel->List());
    }
    VERIFY_ACTIVE(F, F.Right());
    F.Press(Qt::Key_Tab);
    VERIFY_ACTIVE(F, F.Left());
    F.Press(Qt::Key_Tab);
    VERIFY_ACTIVE(F, F.Right());
    QVERIFY(F.Left()->FilterEdit()->isVisible());
    // A click into the other list makes that panel active too.
    QTest::mouseClick(F.Left()->List(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 36));
    VERIFY_ACTIVE(F, F.Left());
    // A folder change in the other panel leaves the caption alone.
    F.Right()->Navigate(F.Root);
    VERIFY_ACTIVE(F, F.Left());
  }

  void damagedSettingsOpenWithDefaults_data() {
    QTest::addColumn<QByteArray>("content");
    QByteArray Junk;
    for (int I = 0; I < 4096; ++I)
      Junk.append(char((I * 7919 + 13) % 256));
    // clang-format off
    QTest::newRow("junk bytes") << Junk;
    QTest::newRow("junk with NUL and bad UTF-8") << QByteArray("\xff\xfe\x00\x01[Window\n\xc3(Width=\x00\n", 22);
    QTest::newRow("malformed numbers") << QByteArray("[Window]\nWidth=wide\nHeight=-5\nLeft=x\n"
                                                     "[LeftPanel]\nTabCount=99999\nTab=zz\n"
                                                     "[RightPanel]\nTabCount=-3\nSortMode=\x01\n");
    QTest::newRow("empty") << QByteArray();
    // clang-format on
  }

  void damagedSettingsOpenWithDefaults() {
    QFETCH(QByteArray, content);
    TWindowFixture F;
    WriteTestFile(F.SettingsFile(), content);
    QVERIFY(F.Start());
    QCOMPARE(F.Form->size(), QSize(1150, 720));
    QCOMPARE(F.Active(), F.Left());
    QCOMPARE(F.Left()->Path(), F.Home.Path());
    QCOMPARE(F.Right()->Path(), F.Home.Path());
    QCOMPARE(F.Left()->SortMode(), smName);
    QCOMPARE(F.Right()->SortMode(), smName);
    QCOMPARE(F.Left()->TabCount(), 1);
    // Closing writes a sound file again.
    QVERIFY(F.Close());
    TAppConfig Again;
    Again.Load();
    QCOMPARE(Again.LeftPath, F.Home.Path());
    QCOMPARE(Again.WindowWidth, 1150);
  }

  void unwritableSettingsLocation_data() {
    QTest::addColumn<QString>("blocker"); // a file there, or a folder, where the settings need the other
    QTest::addColumn<bool>("isFolder");
    // clang-format off
    QTest::newRow("file where the folder belongs") << "parlane" << false;
    QTest::newRow("folder where the file belongs") << "parlane/parlane.ini" << true;
    // clang-format on
  }

  // The window opens with defaults and still closes; what is in the way stays as it is.
  void unwritableSettingsLocation() {
    QFETCH(QString, blocker);
    QFETCH(bool, isFolder);
    TWindowFixture F;
    const QString Blocker = F.Home.ConfigDir() + u'/' + blocker;
    if (isFolder)
      QVERIFY(QDir().mkpath(Blocker));
    else
      WriteTestFile(Blocker, QByteArray("not a folder"));
    QVERIFY(F.Start());
    QCOMPARE(F.Left()->Path(), F.Home.Path());
    QVERIFY(F.Close());
    QVERIFY(!F.Form->isVisible());
    QCOMPARE(QFileInfo(Blocker).isDir(), isFolder);
    if (!isFolder)
      QCOMPARE(ReadTestFile(Blocker), QByteArray("not a folder"));
  }

  void busyWindowDoesNotClose() {
    TWindowFixture F;
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    F.Form->SetBusy(true);
    QVERIFY(!F.Close());
    QVERIFY(F.Form->isVisible());
    F.Form->SetBusy(false);
    QVERIFY(F.Close());
  }
};

QTEST_MAIN(TWindowStateTest)
#include "tst_window_state.moc"
