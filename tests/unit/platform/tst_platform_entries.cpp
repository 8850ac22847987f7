// What an entry is: whether two paths name one entry, and setting its modification time.
#include "uPlatformEntries.h"
#include "uTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Follows links and gives a zeroed structure when the path cannot be examined.
struct stat StatOf(const QString& Path) {
  struct stat St {};
  ::stat(QFile::encodeName(Path).constData(), &St);
  return St;
}

} // namespace

class TPlatformEntriesTest : public QObject {
  Q_OBJECT

private slots:
  void isSameEntry_data();
  void isSameEntry();
  void setModifiedTime_data();
  void setModifiedTime();
};

// The names are relative to the temporary folder that isSameEntry fills for each row. An entry
// here is a name in a folder, so neither comparing path texts nor comparing inodes is enough.
void TPlatformEntriesTest::isSameEntry_data() {
  QTest::addColumn<QString>("A");
  QTest::addColumn<QString>("B");
  QTest::addColumn<bool>("Same");
  QTest::newRow("the path itself") << "file" << "file" << true;
  QTest::newRow("another spelling of the path") << "./file" << "file" << true;
  QTest::newRow("a folder, another spelling") << "folder/." << "folder" << true;
  // Both names lead to the same inode and still count as different entries.
  QTest::newRow("hard links: one file, two entries") << "file" << "hardlink" << false;
  QTest::newRow("a link and what it leads to") << "symlink" << "file" << false;
  QTest::newRow("a link to a folder and the folder") << "folderlink" << "folder" << false;
  QTest::newRow("equal content, other file") << "file" << "twin" << false;
  QTest::newRow("missing file") << "file" << "missing" << false;
  // The link is an entry of its own although it leads nowhere, while "missing" names no entry at
  // all.
  QTest::newRow("dangling link and missing file") << "dangling" << "missing" << false;
}

void TPlatformEntriesTest::isSameEntry() {
  QFETCH(QString, A);
  QFETCH(QString, B);
  QFETCH(bool, Same);
  QTemporaryDir Dir;
  const QString File = Dir.filePath(QStringLiteral("file"));
  WriteTestFile(File, "same content");
  WriteTestFile(Dir.filePath(QStringLiteral("twin")), "same content");
  // ::link creates a hard link; the QFile::link calls below create symbolic ones, with relative
  // texts that resolve inside Dir.
  QVERIFY(::link(QFile::encodeName(File).constData(), QFile::encodeName(Dir.filePath("hardlink")).constData()) == 0);
  QVERIFY(QFile::link(QStringLiteral("file"), Dir.filePath(QStringLiteral("symlink"))));
  QVERIFY(QFile::link(QStringLiteral("missing"), Dir.filePath(QStringLiteral("dangling"))));
  QVERIFY(::mkdir(QFile::encodeName(Dir.filePath("folder")).constData(), 0700) == 0);
  QVERIFY(QFile::link(QStringLiteral("folder"), Dir.filePath(QStringLiteral("folderlink"))));
  QCOMPARE(IsSameEntry(Dir.filePath(A), Dir.filePath(B)), Same);
  // The answer must not depend on the order of the two paths.
  QCOMPARE(IsSameEntry(Dir.filePath(B), Dir.filePath(A)), Same);
}

void TPlatformEntriesTest::setModifiedTime_data() {
  QTest::addColumn<QString>("Path");
  QTest::addColumn<qint64>("MSecs"); // since the epoch
  QTest::addColumn<int>("Code");

  QTest::newRow("a file") << "file" << qint64(981173106000) << 0;
  QTest::newRow("milliseconds are kept") << "file" << qint64(981173106250) << 0;
  // One day and half a second before the epoch. The file system stores this as -86401 seconds plus
  // 500000000 nanoseconds, so the seconds must be rounded down and not towards zero.
  QTest::newRow("before 1970") << "file" << qint64(-86400500) << 0;
  QTest::newRow("a link sets what it leads to") << "symlink" << qint64(981173106000) << 0;
  QTest::newRow("a missing file") << "missing" << qint64(981173106000) << ENOENT;
}

void TPlatformEntriesTest::setModifiedTime() {
  QFETCH(QString, Path);
  QFETCH(qint64, MSecs);
  QFETCH(int, Code);
  QTemporaryDir Dir;
  const QString File = Dir.filePath(QStringLiteral("file"));
  WriteTestFile(File, "data");
  QVERIFY(QFile::link(QStringLiteral("file"), Dir.filePath(QStringLiteral("symlink"))));
  // Taken before the call, since it supplies the time expected after a failure and the access time
  // that must not change.
  const struct stat Before = StatOf(File);

  const TDateTime Time = QDateTimeToDateTime(QDateTime::fromMSecsSinceEpoch(MSecs));
  QCOMPARE(SetModifiedTime(Dir.filePath(Path), Time), Code);
  // Examines the file itself even when the path was the link, which proves that the time was set
  // on what the link leads to.
  const struct stat After = StatOf(File);
  // When the call fails, the existing file must keep its earlier time, cut to milliseconds like
  // the value it is compared with.
  const qint64 Expected = Code == 0 ? MSecs : qint64(Before.st_mtim.tv_sec) * 1000 + Before.st_mtim.tv_nsec / 1000000;
  QCOMPARE(qint64(After.st_mtim.tv_sec) * 1000 + After.st_mtim.tv_nsec / 1000000, Expected);
  QCOMPARE(After.st_atim.tv_sec, Before.st_atim.tv_sec); // the access time stays
}

QTEST_GUILESS_MAIN(TPlatformEntriesTest)
#include "tst_platform_entries.moc"
