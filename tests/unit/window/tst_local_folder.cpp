// Local folder paths and the rows read from a real folder.
#include "uLocalFolder.h"
#include "uTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <limits>

namespace {

// The parent is tested first, so it shows as "[..]" whatever its IsDir says. The slash on folders
// lets one list of strings check both the order and the kind of each row.
QStringList Names(const QList<TFileEntry>& Rows) {
  QStringList Result;
  for (const TFileEntry& E : Rows)
    Result << (E.IsParent ? QStringLiteral("[..]") : E.IsDir ? E.Name + QLatin1Char('/') : E.Name);
  return Result;
}

} // namespace

// The listing tests build their own temporary folder, which QTemporaryDir removes when the test
// returns, so none depends on files left by another.
class TLocalFolderTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  void paths_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("normalized");
    QTest::addColumn<QString>("parent");
    QTest::newRow("root") << "/" << "/" << "";
    QTest::newRow("empty is the root") << "" << "/" << "";
    QTest::newRow("many slashes") << "///" << "/" << "";
    QTest::newRow("top folder") << "/home" << "/home" << "/";
    QTest::newRow("trailing slash") << "/home/user/" << "/home/user" << "/home";
    QTest::newRow("deep") << "/a/b/c" << "/a/b/c" << "/a/b";
    QTest::newRow("relative without parent") << "docs" << "docs" << "";
  }

  // ParentFolder gets the path as written, not the normalized one, so it has to deal with a
  // trailing slash itself: the parent of "/home/user/" is "/home", not "/home/user".
  void paths() {
    QFETCH(QString, path);
    QFETCH(QString, normalized);
    QFETCH(QString, parent);
    QCOMPARE(NormalizeFolder(path), normalized);
    QCOMPARE(ParentFolder(path), parent);
  }

  void listsRealFolder() {
    QTemporaryDir Dir;
    const QString P = Dir.path();
    WriteTestFile(P + "/b.txt", "12345");
    WriteTestFile(P + "/.hidden", "x");
    WriteTestFile(P + "/A.doc", "");
    QDir().mkpath(P + "/sub");
    QDir().mkpath(P + "/.git");
    // A link to a folder is listed among the folders, while the link below, whose target is
    // missing, still gets a row, among the files.
    QFile::link(P + "/sub", P + "/to-sub");
    QFile::link(P + "/missing", P + "/dangling");

    QCOMPARE(Names(ListLocal(P, false, smName, false)),
             (QStringList{"[..]", "sub/", "to-sub/", "A.doc", "b.txt", "dangling"}));
    QCOMPARE(Names(ListLocal(P, true, smName, false)),
             (QStringList{"[..]", ".git/", "sub/", "to-sub/", ".hidden", "A.doc", "b.txt", "dangling"}));

    const QList<TFileEntry> Rows = ListLocal(P, false, smName, false);
    // With hidden names left out the rows are [..], sub, to-sub, A.doc and b.txt, so b.txt has
    // index 4 and sub has index 1.
    const TFileEntry& B = Rows[4];
    QCOMPARE(B.Size, qint64(5));
    const TDateTime Expected = QDateTimeToDateTime(QFileInfo(P + "/b.txt").lastModified());
    // Times are counted in days, so the factor 86400 turns the difference into seconds; up to a
    // millisecond is allowed for rounding.
    QVERIFY2(qAbs(B.Time - Expected) * 86400.0 < 0.001, qPrintable(QString::number(B.Time - Expected)));
    QCOMPARE(Rows[1].Size, qint64(0));
    // A folder's size starts as not known, which HasSize keeps apart from a real size of 0.
    QVERIFY(!Rows[1].HasSize);
  }

  // The folder "gone" is never created. The parent row must remain even so, as the only row.
  void unreadableFolderGivesParentRowOnly() {
    QTemporaryDir Dir;
    QCOMPARE(Names(ListLocal(Dir.path() + "/gone", true, smName, false)), QStringList{"[..]"});
    QCOMPARE(Names(ListLocal(Dir.path() + "/gone", true, smName, false)).size(), 1);
  }

  void resultRowsNameThemRelativeToTheFolder() {
    QTemporaryDir Dir;
    QTemporaryDir Outside;
    const QString P = Dir.path();
    WriteTestFile(P + "/sub/found.txt", "x");
    WriteTestFile(P + "/.hidden", "x");
    WriteTestFile(Outside.path() + "/far.txt", "x");
    QDir().mkpath(P + "/sub/deeper");
    // The missing file is dropped, the hidden one is kept although there is no switch for it, and
    // a path outside the folder keeps its full name instead of a relative one.
    const QList<TFileEntry> Rows = ListPaths(
        P, {P + "/sub/found.txt", P + "/gone.txt", P + "/.hidden", P + "/sub/deeper", Outside.path() + "/far.txt"},
        smName, false);
    QCOMPARE(Names(Rows), (QStringList{"[..]", "sub/deeper/", ".hidden", Outside.path() + "/far.txt", "sub/found.txt"}));
  }

  // value(0) gives a default entry when the list is empty, where an index would be out of range.
  void rootHasNoParentRow() { QVERIFY(!ListLocal("/", false, smName, false).value(0).IsParent); }

  // Winter and summer are both present, so a zone with daylight saving is tried with each of its
  // offsets. The last row is 400 days before the epoch.
  void timeConversionAgreesWithQt_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::newRow("epoch+1") << qint64(1);
    QTest::newRow("2001 winter") << qint64(978307200);
    QTest::newRow("2023 summer") << qint64(1689000000);
    QTest::newRow("before 1970") << qint64(-86400 * 400);
  }

  void timeConversionAgreesWithQt() {
    QFETCH(qint64, seconds);
    const TDateTime Fast = UnixToDateTime(seconds);
    const TDateTime Slow = QDateTimeToDateTime(QDateTime::fromSecsSinceEpoch(seconds));
    QVERIFY(qAbs(Fast - Slow) * 86400.0 < 0.001);
    // The way back must return the exact second, so the rounding of a fractional day may not lose
    // one.
    QCOMPARE(DateTimeToQDateTime(Fast).toSecsSinceEpoch(), seconds);
  }

  // File systems can hand out any 64-bit time; the conversion once overflowed at the ends of the range.
  void timeConversionOfExtremeTimes() {
    const qint64 Min = std::numeric_limits<qint64>::min(), Max = std::numeric_limits<qint64>::max();
    std::array<TDateTime, 5> T{};
    {
      // The zone holds for this inner block only, which is why the results are kept in an array
      // outside it.
      const TEnvVar Zone("TZ", QByteArray("CET-1CEST,M3.5.0,M10.5.0/3")); // ahead of UTC, no zone files needed
      // The C library takes up a changed TZ when tzset is called; the call after the block makes
      // it read the variable again.
      tzset();
      // The inputs are listed from earliest to latest, which the sorted check below depends on.
      // The second argument pushes each end further outwards.
      T = {UnixToDateTime(Min, -999999999), UnixToDateTime(Min / 2), UnixToDateTime(-86400 * 400),
           UnixToDateTime(Max / 2), UnixToDateTime(Max, 999999999)};
    }
    tzset();
    QVERIFY(std::all_of(T.begin(), T.end(), [](TDateTime V) { return std::isfinite(V); }));
    QVERIFY(std::is_sorted(T.begin(), T.end()));
    // The value comes from half the largest number of seconds, far in the future, so a result that
    // wrapped round into the past would fail here.
    QVERIFY(T[3] > NowDateTime());
  }
};

QTEST_GUILESS_MAIN(TLocalFolderTest)
#include "tst_local_folder.moc"
