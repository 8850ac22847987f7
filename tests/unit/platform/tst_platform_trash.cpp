// The trash of our own: which trash folder an entry goes to, the names it gets there and what its info
// file records.
#include "uPlatformNames.h"
#include "uPlatformTrash.h"
#include "uTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void Touch(const QString& Path) {
  const int Fd = ::open(EncodeFileName(Path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  QVERIFY(Fd >= 0);
  ::close(Fd);
}

bool Exists(const QString& Path) {
  struct stat St {};
  return ::lstat(EncodeFileName(Path).constData(), &St) == 0;
}

// The info file's lines but the deletion date.
QStringList InfoLines(const QString& Path) {
  QStringList Lines = QString::fromLatin1(ReadTestFile(Path)).split(u'\n', Qt::SkipEmptyParts);
  Lines.removeIf([](const QString& L) { return L.startsWith(QLatin1String("DeletionDate=")); });
  return Lines;
}

} // namespace

class TPlatformTrashTest : public QObject {
  Q_OBJECT

private slots:
  // On the home's file system: the home trash, an absolute path in the info file, names kept byte for byte,
  // and a second entry of the same name gets a number before its extension.
  void homeTrash() {
    TTestHome Home;
    const TEnvVar Data("XDG_DATA_HOME", EncodeFileName(Home.Path() + QStringLiteral("/data")));
    const QString Work = Home.Path() + QStringLiteral("/work");
    QDir().mkpath(Work);
    const QString Name = DecodeFileName(QByteArray("caf\xE9 1.txt"));
    for (int I = 0; I < 2; ++I) {
      Touch(Work + u'/' + Name);
      QCOMPARE(MoveToTrash(Work + u'/' + Name), 0);
    }
    const QString Trash = HomeTrashDir();
    QCOMPARE(Trash, Home.Path() + QStringLiteral("/data/Trash"));
    const QString Second = DecodeFileName(QByteArray("caf\xE9 1.2.txt"));
    QVERIFY(Exists(Trash + QStringLiteral("/files/") + Name) && Exists(Trash + QStringLiteral("/files/") + Second));
    QCOMPARE(InfoLines(Trash + QStringLiteral("/info/") + Second + QStringLiteral(".trashinfo")),
             (QStringList{"[Trash Info]", QStringLiteral("Path=") + EncodeFileName(Work).toPercentEncoding("/") +
                                              "/caf%E9%201.txt"}));
    QCOMPARE(MoveToTrash(Work + QStringLiteral("/missing")), ENOENT);
  }

  // On another file system: its own trash, the shared one when the administrator made it sticky, else one
  // of the user's own; the info file's path is relative to that file system's top.
  void otherFileSystem_data() {
    QTest::addColumn<bool>("shared");
    QTest::newRow("own .Trash-uid") << false;
    QTest::newRow("shared sticky .Trash") << true;
  }

  void otherFileSystem() {
    QFETCH(bool, shared);
    TTestHome Home;
    const TEnvVar Data("XDG_DATA_HOME", EncodeFileName(Home.Path() + QStringLiteral("/data")));
    const QString Top = Home.Path() + QStringLiteral("/disk");
    const TScratchMount Mount(Top);
    if (!Mount.Mounted())
      QSKIP("mounting a second file system needs root");
    if (shared) {
      QVERIFY(QDir().mkdir(Top + QStringLiteral("/.Trash")));
      QVERIFY(::chmod(EncodeFileName(Top + QStringLiteral("/.Trash")).constData(), 01777) == 0);
    }
    QVERIFY(QDir().mkpath(Top + QStringLiteral("/sub")));
    Touch(Top + QStringLiteral("/sub/a b.txt"));
    QCOMPARE(MoveToTrash(Top + QStringLiteral("/sub/a b.txt")), 0);
    const QString Uid = QString::number(::geteuid());
    const QString Trash = shared ? Top + QStringLiteral("/.Trash/") + Uid : Top + QStringLiteral("/.Trash-") + Uid;
    QVERIFY(Exists(Trash + QStringLiteral("/files/a b.txt")));
    QCOMPARE(InfoLines(Trash + QStringLiteral("/info/a b.txt.trashinfo")),
             (QStringList{"[Trash Info]", "Path=sub/a%20b.txt"}));
    QVERIFY(!Exists(HomeTrashDir()));
  }

  // A trash folder that is a link could hand the files to someone else: refused, and the entry stays.
  void linkedTrashRefused() {
    TTestHome Home;
    const TEnvVar Data("XDG_DATA_HOME", EncodeFileName(Home.Path() + QStringLiteral("/data")));
    QVERIFY(QDir().mkpath(Home.Path() + QStringLiteral("/data")));
    QVERIFY(QDir().mkpath(Home.Path() + QStringLiteral("/elsewhere")));
    QVERIFY(::symlink("../elsewhere", EncodeFileName(HomeTrashDir()).constData()) == 0);
    Touch(Home.Path() + QStringLiteral("/f"));
    QCOMPARE(MoveToTrash(Home.Path() + QStringLiteral("/f")), EPERM);
    QVERIFY(Exists(Home.Path() + QStringLiteral("/f")));
    QCOMPARE(QDir(Home.Path() + QStringLiteral("/elsewhere")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList());
  }
};

QTEST_GUILESS_MAIN(TPlatformTrashTest)
#include "tst_platform_trash.moc"
