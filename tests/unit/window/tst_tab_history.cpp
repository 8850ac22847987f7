// Back and forward history of a tab and the tab-list rules of a panel.
#include "uPanelTab.h"
#include "uRemote.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

class TTabHistoryTest : public QObject {
  Q_OBJECT

  QTemporaryDir FRoot;

  // An existing folder below the temporary root.
  QString Folder(const QString& Name) {
    const QString P = FRoot.path() + QLatin1Char('/') + Name;
    // mkpath also succeeds for a folder that is already there, so several tests may ask for the
    // same name.
    QDir().mkpath(P);
    return P;
  }

  // What the panel does for GoBack / GoForward around the tab's own steps; false when nothing was left.
  static bool GoBack(TPanelTab& Tab, QString& Path) {
    // An empty string means that no usable entry was left; Path and the forward list then stay as
    // they are.
    const QString Entry = Tab.TakeBack();
    if (Entry.isEmpty())
      return false;
    // exchange puts the entry into Path and passes the folder being left to the forward list, so
    // GoForward can return to it.
    Tab.AddForward(std::exchange(Path, Entry));
    return true;
  }
  static bool GoForward(TPanelTab& Tab, QString& Path) {
    const QString Entry = Tab.TakeForward();
    if (Entry.isEmpty())
      return false;
    // The mirror of GoBack: the folder being left goes onto the back list, without
    // RecordNavigation, which would clear the entries still ahead.
    Tab.AddBack(std::exchange(Path, Entry));
    return true;
  }
  // Navigate's history step followed by the change of folder.
  static void Navigate(TPanelTab& Tab, QString& Path, const QString& To) {
    // Must come before Path changes, because it compares the old folder with the new one; with
    // both equal nothing would be recorded.
    Tab.RecordNavigation(Path, To);
    Path = To;
  }

private slots:
  // When this check fails QTest skips the remaining slots, so none of them runs without a root
  // folder.
  void initTestCase() { QVERIFY(FRoot.isValid()); }

  // Nothing is recorded when there is no old folder or when it equals the new one. The comparison
  // heeds case, so "/a" to "/A" is a real move.
  void recordNavigation_data() {
    QTest::addColumn<QString>("Old");
    QTest::addColumn<QString>("New");
    QTest::addColumn<bool>("Recorded");
    QTest::newRow("first folder of the tab") << ""
                                             << "/a" << false;
    QTest::newRow("same folder again") << "/a"
                                       << "/a" << false;
    QTest::newRow("other folder") << "/a"
                                  << "/b" << true;
    QTest::newRow("case differs") << "/a"
                                  << "/A" << true;
  }
  void recordNavigation() {
    QFETCH(QString, Old);
    QFETCH(QString, New);
    QFETCH(bool, Recorded);
    TPanelTab Tab(Old);
    // Both lists start with an entry, so the test can tell untouched from changed: a recorded move
    // gives Back "/x", "/a" and an empty Forward, any other leaves "/x" and "/y".
    Tab.Back = {QStringLiteral("/x")};
    Tab.Forward = {QStringLiteral("/y")};
    Tab.RecordNavigation(Old, New);
    QCOMPARE(Tab.Back, Recorded ? QStringList({"/x", Old}) : QStringList({"/x"}));
    QCOMPARE(Tab.Forward, Recorded ? QStringList() : QStringList({"/y"}));
  }

  // Sixty moves leave the folders /f0 to /f59 behind. The newest fifty are kept, so the list
  // begins at /f10, and /f60 is missing from it because it is the current folder. None of them
  // exists on disk, so recording does not check for that.
  void backKeepsTheNewestFifty() {
    TPanelTab Tab;
    QString Path = QStringLiteral("/f0");
    for (int I = 1; I <= 60; ++I)
      Navigate(Tab, Path, QStringLiteral("/f%1").arg(I));
    QCOMPARE(Tab.Back.size(), MaxHistory);
    QCOMPARE(Tab.Back.first(), QStringLiteral("/f10"));
    QCOMPARE(Tab.Back.last(), QStringLiteral("/f59"));
    // The limit holds for AddBack as well, which GoForward uses: one more entry pushes out /f10.
    Tab.AddBack(QStringLiteral("/g"));
    QCOMPARE(Tab.Back.size(), MaxHistory);
    QCOMPARE(Tab.Back.first(), QStringLiteral("/f11"));
  }

  void backAndForwardWalk() {
    // Real folders are needed, or TakeBack and TakeForward would skip them.
    const QString A = Folder("a"), B = Folder("b"), C = Folder("c"), D = Folder("d");
    TPanelTab Tab(A);
    QString Path = A;
    Navigate(Tab, Path, B);
    Navigate(Tab, Path, C);

    QVERIFY(GoBack(Tab, Path));
    QCOMPARE(Path, B);
    QVERIFY(GoBack(Tab, Path));
    QCOMPARE(Path, A);
    // At the end of the history the step is refused and the path stays where it was.
    QVERIFY(!GoBack(Tab, Path));
    QCOMPARE(Path, A);
    // New entries go to the end of the list and are taken from there, so B, the folder left last
    // by going back to A, is the next one forward.
    QCOMPARE(Tab.Forward, QStringList({C, B}));

    QVERIFY(GoForward(Tab, Path));
    QCOMPARE(Path, B);
    QCOMPARE(Tab.Back, QStringList({A}));
    QCOMPARE(Tab.Forward, QStringList({C}));

    // A new navigation after going back drops what lay ahead.
    Navigate(Tab, Path, D);
    // The move started from B with A already behind it, so B is added after A, and C, which lay
    // ahead, is gone.
    QCOMPARE(Tab.Back, QStringList({A, B}));
    QVERIFY(Tab.Forward.isEmpty());
    QVERIFY(!GoForward(Tab, Path));
    QCOMPARE(Path, D);
  }

  void missingFoldersAreSkippedAndDropped() {
    const QString A = Folder("keep"), Gone = Folder("gone");
    TPanelTab Tab;
    // The list is read from its end: the empty entry, the folder that never existed and the
    // removed one are passed over before A is found. They are dropped on the way, so nothing is
    // left after one call.
    Tab.Back = {A, Gone, FRoot.path() + QStringLiteral("/never"), QString()};
    QDir(Gone).removeRecursively();
    QCOMPARE(Tab.TakeBack(), A);
    QVERIFY(Tab.Back.isEmpty());

    Tab.Forward = {FRoot.path() + QStringLiteral("/never")};
    // With only missing folders in the list the result is empty, and the list is emptied as well.
    QCOMPARE(Tab.TakeForward(), QString());
    QVERIFY(Tab.Forward.isEmpty());
  }

  // A fresh set of tabs already holds one, so Current is valid from the start, and a single local
  // tab shows no strip.
  void startsWithOneEmptyLocalTab() {
    const TPanelTabs Tabs;
    QCOMPARE(Tabs.Count(), 1);
    QCOMPARE(Tabs.Index(), 0);
    QCOMPARE(Tabs.Current().Path, QString());
    QVERIFY(!Tabs.StripVisible());
  }

  void insertAndSelect() {
    TPanelTabs Tabs;
    Tabs.Current().Path = QStringLiteral("/a");
    // The result is the index of the new tab. The selection does not move to it, as the next check
    // shows.
    QCOMPARE(Tabs.InsertAfterCurrent(QStringLiteral("/c")), 1);
    QCOMPARE(Tabs.Index(), 0);
    QVERIFY(Tabs.StripVisible());
    // The first tab is still current, so "/b" takes index 1 and pushes "/c" to 2.
    QCOMPARE(Tabs.InsertAfterCurrent(QStringLiteral("/b")), 1);
    QCOMPARE(Tabs.Paths(), QStringList({"/a", "/b", "/c"}));
    QVERIFY(Tabs.Select(2));
    QCOMPARE(Tabs.InsertAfterCurrent(QStringLiteral("/d")), 3);
    // With four tabs the last index is 3. A refused selection returns false and keeps the current
    // tab, index 2.
    QVERIFY(!Tabs.Select(4));
    QVERIFY(!Tabs.Select(-1));
    QCOMPARE(Tabs.Index(), 2);
  }

  // Closing another tab keeps the same folder current even when its index shifts. Closing the
  // current one selects the tab that moves into its place, or the one before it when it was the
  // last.
  void closeAt_data() {
    QTest::addColumn<int>("Current");
    QTest::addColumn<int>("Close");
    QTest::addColumn<int>("Outcome");
    QTest::addColumn<QString>("CurrentAfter");
    QTest::addColumn<QStringList>("PathsAfter");
    const QStringList All = {"/a", "/b", "/c", "/d"};
    QTest::newRow("before the current") << 2 << 0 << int(coClosedOther) << "/c" << QStringList({"/b", "/c", "/d"});
    QTest::newRow("after the current") << 1 << 3 << int(coClosedOther) << "/b" << QStringList({"/a", "/b", "/c"});
    QTest::newRow("the current, middle") << 1 << 1 << int(coClosedCurrent) << "/c" << QStringList({"/a", "/c", "/d"});
    QTest::newRow("the current, last") << 3 << 3 << int(coClosedCurrent) << "/c" << QStringList({"/a", "/b", "/c"});
    QTest::newRow("out of range") << 1 << 4 << int(coIgnored) << "/b" << All;
    QTest::newRow("negative") << 1 << -1 << int(coIgnored) << "/b" << All;
  }
  void closeAt() {
    QFETCH(int, Current);
    QFETCH(int, Close);
    QFETCH(int, Outcome);
    QFETCH(QString, CurrentAfter);
    QFETCH(QStringList, PathsAfter);
    TPanelTabs Tabs;
    Tabs.Current().Path = QStringLiteral("/a");
    // Each tab goes in directly after "/a", so they are added in reverse to end up as /a, /b, /c,
    // /d.
    for (const char* P : {"/d", "/c", "/b"})
      Tabs.InsertAfterCurrent(QLatin1String(P));
    QVERIFY(Tabs.Select(Current));
    QCOMPARE(int(Tabs.CloseAt(Close)), Outcome);
    QCOMPARE(Tabs.Current().Path, CurrentAfter);
    QCOMPARE(Tabs.Paths(), PathsAfter);
  }

  void closingTheOnlyTabIsRefused() {
    TPanelTabs Tabs;
    Tabs.Current().Path = QStringLiteral("/a");
    QCOMPARE(Tabs.CloseAt(0), coOnlyTab);
    QCOMPARE(Tabs.Count(), 1);
    // An index out of range is told apart from the refusal to close the last tab, even when there
    // is only one.
    QCOMPARE(Tabs.CloseAt(1), coIgnored);
  }

  void cycleTarget_data() {
    QTest::addColumn<int>("Count");
    QTest::addColumn<int>("Current");
    QTest::addColumn<int>("Delta");
    QTest::addColumn<int>("Target");
    QTest::newRow("next") << 3 << 0 << 1 << 1;
    QTest::newRow("last to first") << 3 << 2 << 1 << 0;
    QTest::newRow("first to last") << 3 << 0 << -1 << 2;
    QTest::newRow("previous") << 3 << 2 << -1 << 1;
    // 0 - 7 is -7, and C++ gives -1 as its remainder by 3, so the target has to be brought back
    // into range as 2. In the row below, 1 + 8 = 9 wraps to 0.
    QTest::newRow("far back") << 3 << 0 << -7 << 2;
    QTest::newRow("far ahead") << 3 << 1 << 8 << 0;
    // With a single tab there is nowhere to go, which is reported as -1 and not as the tab itself.
    QTest::newRow("single tab") << 1 << 0 << 1 << -1;
  }
  void cycleTarget() {
    QFETCH(int, Count);
    QFETCH(int, Current);
    QFETCH(int, Delta);
    QFETCH(int, Target);
    TPanelTabs Tabs;
    // Starts at 1 because the tabs already hold one, so Count - 1 are added.
    for (int I = 1; I < Count; ++I)
      Tabs.InsertAfterCurrent(QStringLiteral("/t%1").arg(I));
    QVERIFY(Tabs.Select(Current));
    QCOMPARE(Tabs.CycleTarget(Delta), Target);
  }

  // A trailing slash makes no difference, but case does, and a folder above an open one is no
  // match. The root is found although its path is nothing but a slash.
  void findLocal() {
    TPanelTabs Tabs;
    Tabs.Current().Path = QStringLiteral("/");
    Tabs.InsertAfterCurrent(QStringLiteral("/home/u"));
    QCOMPARE(Tabs.FindLocal(QStringLiteral("/home/u/")), 1);
    QCOMPARE(Tabs.FindLocal(QStringLiteral("/home/u")), 1);
    QCOMPARE(Tabs.FindLocal(QStringLiteral("/")), 0);
    QCOMPARE(Tabs.FindLocal(QStringLiteral("/home/U")), -1);
    QCOMPARE(Tabs.FindLocal(QStringLiteral("/home")), -1);
  }

  // A tab with a session (an unconnected one: no server is asked) is never the local tab of its
  // folder, shows the strip on its own, and keeps its local folder as its path.
  void remoteTabs() {
    TRemoteAddress Address;
    QVERIFY(ParseRemoteAddress(QStringLiteral("sftp://ann@example.org/srv/"), Address));
    TPanelTabs Tabs;
    Tabs.Current().Path = QStringLiteral("/home/u");
    QVERIFY(!Tabs.StripVisible());
    Tabs.Current().Session = Address.CreateSession();
    QVERIFY(Tabs.Current().Session);
    Tabs.Current().RemoteDir = QStringLiteral("/srv/");
    QVERIFY(Tabs.StripVisible());
    // The first tab still has this path, but its session rules it out.
    QCOMPARE(Tabs.FindLocal(QStringLiteral("/home/u")), -1);
    Tabs.InsertAfterCurrent(QStringLiteral("/home/u"));
    // The tab inserted after a remote one is itself local, so the search now finds it at index 1,
    // past the remote tab with the same path.
    QCOMPARE(Tabs.FindLocal(QStringLiteral("/home/u")), 1);
    QCOMPARE(Tabs.Paths(), (QStringList{QStringLiteral("/home/u"), QStringLiteral("/home/u")}));
  }

  void restore_data() {
    QTest::addColumn<QStringList>("Saved");
    QTest::addColumn<int>("Index");
    QTest::addColumn<QStringList>("Paths");
    QTest::addColumn<int>("IndexAfter");
    // "@x" stands for the existing folder x, "@x/" for it with a trailing delimiter.
    QTest::newRow("all exist") << QStringList({"@a", "@b/"}) << 1 << QStringList({"@a", "@b"}) << 1;
    // Folders that do not exist and empty entries get no tab, so four saved paths leave two.
    QTest::newRow("missing skipped") << QStringList({"@a", "/no/such/folder", "", "@b"}) << 1
                                     << QStringList({"@a", "@b"}) << 1;
    // The index is limited to the tabs that were restored: 5 becomes 1, the last of two, and -3 in
    // the next row becomes 0.
    QTest::newRow("index too high") << QStringList({"@a", "@b"}) << 5 << QStringList({"@a", "@b"}) << 1;
    QTest::newRow("index negative") << QStringList({"@a", "@b"}) << -3 << QStringList({"@a", "@b"}) << 0;
    // The fallback becomes the only tab without being looked up on disk; this one does not exist.
    QTest::newRow("none exists") << QStringList({"/no/such/folder", ""}) << 2 << QStringList({"/fallback/unchecked"})
                                 << 0;
    QTest::newRow("nothing saved") << QStringList() << 0 << QStringList({"/fallback/unchecked"}) << 0;
  }
  void restore() {
    QFETCH(QStringList, Saved);
    QFETCH(int, Index);
    QFETCH(QStringList, Paths);
    QFETCH(int, IndexAfter);
    // Turns "@b/" into the path of folder b followed by "/". It takes one character as the name,
    // so these folders need one-letter names. Other texts pass through unchanged.
    const auto Real = [this](QStringList L) {
      for (QString& P : L)
        if (P.startsWith(QLatin1Char('@')))
          P = Folder(P.mid(1, 1)) + P.mid(2);
      return L;
    };
    TPanelTabs Tabs;
    // Puts in tabs that must be gone afterwards, which shows that Restore replaces the list and
    // does not add to it.
    Tabs.InsertAfterCurrent(QStringLiteral("/old"));
    Tabs.Restore(Real(Saved), Index, QStringLiteral("/fallback/unchecked"));
    QCOMPARE(Tabs.Paths(), Real(Paths));
    QCOMPARE(Tabs.Index(), IndexAfter);
    QVERIFY(Tabs.Current().Back.isEmpty());
  }

  // The caption is the last part of the path, except for the root, which has none and shows its
  // slash.
  void captions_data() {
    QTest::addColumn<QString>("Path");
    QTest::addColumn<QString>("Caption");
    QTest::newRow("folder") << "/home/user"
                            << "user";
    QTest::newRow("trailing delimiter") << "/home/user/"
                                        << "user";
    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("empty") << ""
                           << "";
  }
  void captions() {
    QFETCH(QString, Path);
    QFETCH(QString, Caption);
    QCOMPARE(LocalTabCaption(Path), Caption);
  }

  // Two tabs on one server tell themselves apart by their folders.
  void remoteCaptions() {
    QCOMPARE(RemoteTabCaption(QStringLiteral("ann"), QStringLiteral("example.org"), QStringLiteral("/srv/docs/")),
             QStringLiteral("docs (ann@example.org)"));
    QCOMPARE(RemoteTabCaption(QString(), QStringLiteral("example.org"), QStringLiteral("/")),
             QStringLiteral("/ (example.org)"));
  }
};

QTEST_GUILESS_MAIN(TTabHistoryTest)
#include "tst_tab_history.moc"
