// labels: platform
// The folder watcher against real folders: which changes raise a notice, switching and stopping,
// notices queued before Stop, and folders that are not watched.
#include "uDirWatch.h"
#include "uPlatformWatch.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <condition_variable>
#include <future>
#include <mutex>

namespace {

enum TChange { chCreate, chRename, chDelete, chWrite, chMakeFolder, chRemoveFolder };

void Touch(const QString& Path, const QByteArray& Data = "x") {
  QFile F(Path);
  QVERIFY(F.open(QIODevice::WriteOnly | QIODevice::Append));
  QCOMPARE(F.write(Data), Data.size());
}

// Counts the notices of one watcher and checks they arrive on this thread from that watcher.
struct TCounter {
  explicit TCounter(TDirWatcher& W) {
    W.OnChange = [this, &W](TDirWatcher* Sender) {
      QCOMPARE(Sender, &W);
      QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
      ++Notices;
    };
  }
  int Notices = 0;
};

// Waits on another thread for the next change in Folder, without running this thread's event loop,
// so notices of the watcher under test stay queued meanwhile.
class TWitness {
public:
  explicit TWitness(const QString& Folder) {
    QVERIFY(FWait.Watch(Folder));
    FThread = std::thread([this] {
      const bool Changed = FWait.Wait() == fwChanged;
      std::lock_guard Lock(FMutex);
      FChanged = Changed;
      FDone = true;
      FSignal.notify_all();
    });
  }
  ~TWitness() {
    FWait.Stop();
    FThread.join();
  }
  bool SawChange() {
    std::unique_lock Lock(FMutex);
    FSignal.wait_for(Lock, std::chrono::seconds(10), [this] { return FDone; });
    return FChanged;
  }

private:
  TFolderChangeWait FWait;
  std::thread FThread;
  std::mutex FMutex;
  std::condition_variable FSignal;
  bool FDone = false;
  bool FChanged = false;
};

} // namespace

Q_DECLARE_METATYPE(TChange)

class TDirWatchTest : public QObject {
  Q_OBJECT

private slots:
  void changeRaisesNotice_data();
  void changeRaisesNotice();
  void switchingFolders();
  void stopEndsNotices();
  void queuedNoticeDroppedByStop();
  void queuedNoticeDroppedByDestructor();
  void notWatched_data();
  void notWatched();
  void waitEndsWhenFolderGoes_data();
  void waitEndsWhenFolderGoes();
  void waitStopsFromOtherThread();
  void goneFolderGetsLastNotice_data();
  void goneFolderGetsLastNotice();
};

void TDirWatchTest::changeRaisesNotice_data() {
  QTest::addColumn<TChange>("Change");
  QTest::newRow("new file") << chCreate;
  QTest::newRow("rename") << chRename;
  QTest::newRow("delete") << chDelete;
  QTest::newRow("write") << chWrite;
  QTest::newRow("new folder") << chMakeFolder;
  QTest::newRow("folder removed") << chRemoveFolder;
}

void TDirWatchTest::changeRaisesNotice() {
  QFETCH(TChange, Change);
  QTemporaryDir Dir;
  const QString Existing = Dir.filePath(QStringLiteral("old.txt"));
  Touch(Existing);
  QVERIFY(QDir(Dir.path()).mkdir(QStringLiteral("sub")));
  TDirWatcher W;
  TCounter Count(W);
  W.Watch(Dir.path());
  QVERIFY(W.IsWatching());
  switch (Change) {
  case chCreate:
    Touch(Dir.filePath(QStringLiteral("new.txt")));
    break;
  case chRename:
    QVERIFY(QFile::rename(Existing, Dir.filePath(QStringLiteral("renamed.txt"))));
    break;
  case chDelete:
    QVERIFY(QFile::remove(Existing));
    break;
  case chWrite:
    Touch(Existing, "more");
    break;
  case chMakeFolder:
    QVERIFY(QDir(Dir.path()).mkdir(QStringLiteral("made")));
    break;
  case chRemoveFolder:
    QVERIFY(QDir(Dir.path()).rmdir(QStringLiteral("sub")));
    break;
  }
  QTRY_VERIFY_WITH_TIMEOUT(Count.Notices > 0, 10000);
  // The watch goes on after a notice.
  const int Before = Count.Notices;
  Touch(Dir.filePath(QStringLiteral("again")));
  QTRY_VERIFY_WITH_TIMEOUT(Count.Notices > Before, 10000);
}

void TDirWatchTest::switchingFolders() {
  QTemporaryDir A, B;
  TDirWatcher W;
  TCounter Count(W);
  W.Watch(A.path());
  W.Watch(B.path());
  QVERIFY(W.IsWatching());
  // A witness on A proves A's change has happened while nothing of it reaches W.
  {
    TWitness OnA(A.path());
    Touch(A.filePath(QStringLiteral("a")));
    QVERIFY(OnA.SawChange());
  }
  Touch(B.filePath(QStringLiteral("b")));
  QTRY_VERIFY_WITH_TIMEOUT(Count.Notices > 0, 10000);

  // The empty folder only stops.
  W.Watch(QString());
  QVERIFY(!W.IsWatching());
}

void TDirWatchTest::stopEndsNotices() {
  QTemporaryDir Dir;
  TDirWatcher W, Other;
  TCounter Count(W), OtherCount(Other);
  W.Watch(Dir.path());
  Other.Watch(Dir.path());
  W.Stop();
  QVERIFY(!W.IsWatching());
  Touch(Dir.filePath(QStringLiteral("after-stop")));
  // Once the other watcher has reported the change, W would have too.
  QTRY_VERIFY_WITH_TIMEOUT(OtherCount.Notices > 0, 10000);
  QCoreApplication::processEvents();
  QCOMPARE(Count.Notices, 0);
}

void TDirWatchTest::queuedNoticeDroppedByStop() {
  QTemporaryDir Dir;
  TDirWatcher W;
  TCounter Count(W);
  W.Watch(Dir.path());
  {
    TWitness Seen(Dir.path());
    Touch(Dir.filePath(QStringLiteral("queued")));
    QVERIFY(Seen.SawChange());
  }
  // The notice is queued (or about to be) and this thread has not run its events yet.
  W.Stop();
  QCoreApplication::processEvents();
  QCOMPARE(Count.Notices, 0);

  // The same sequence without Stop does deliver: the case above was not empty.
  W.Watch(Dir.path());
  {
    TWitness Seen(Dir.path());
    Touch(Dir.filePath(QStringLiteral("delivered")));
    QVERIFY(Seen.SawChange());
  }
  QTRY_COMPARE_WITH_TIMEOUT(Count.Notices, 1, 10000);
}

void TDirWatchTest::queuedNoticeDroppedByDestructor() {
  QTemporaryDir Dir;
  int Notices = 0;
  {
    TDirWatcher W;
    W.OnChange = [&Notices](TDirWatcher*) { ++Notices; };
    W.Watch(Dir.path());
    TWitness Seen(Dir.path());
    Touch(Dir.filePath(QStringLiteral("queued")));
    QVERIFY(Seen.SawChange());
  }
  QCoreApplication::processEvents();
  QCOMPARE(Notices, 0);
}

void TDirWatchTest::notWatched_data() {
  QTest::addColumn<QString>("Dir");
  QTest::newRow("missing") << "/nonexistent-parlane-folder/x";
  QTest::newRow("a file") << "FILE";
  // A path that names no mount of this machine, like a network share without a drive.
  QTest::newRow("relative") << "RELATIVE";
}

void TDirWatchTest::notWatched() {
  QFETCH(QString, Dir);
  QTemporaryDir Base;
  const QString File = Base.filePath(QStringLiteral("plain"));
  Touch(File);
  QVERIFY(QDir(Base.path()).mkdir(QStringLiteral("rel")));
  const QString OldCurrent = QDir::currentPath();
  QVERIFY(QDir::setCurrent(Base.path()));
  if (Dir == QLatin1String("FILE"))
    Dir = File;
  else if (Dir == QLatin1String("RELATIVE"))
    Dir = QStringLiteral("rel"); // exists, relative to the current folder
  TDirWatcher W;
  W.Watch(Base.path());
  QVERIFY(W.IsWatching());
  W.Watch(Dir); // stops the previous watch in any case
  QVERIFY(!W.IsWatching());
  QVERIFY(QDir::setCurrent(OldCurrent));
}

namespace {

// The ways the watched folder Base/gone leaves its path: removed, renamed, moved into another folder.
void AddGoneRows() {
  QTest::addColumn<QString>("NewPlace"); // below Base; empty: removed
  QTest::newRow("removed") << QString();
  QTest::newRow("renamed") << QStringLiteral("renamed");
  QTest::newRow("moved into another folder") << QStringLiteral("elsewhere/gone");
}

bool MoveAway(const QString& Base, const QString& NewPlace) {
  const QString Folder = Base + QStringLiteral("/gone");
  if (NewPlace.isEmpty())
    return QDir().rmdir(Folder);
  return QDir().mkpath(Base + QStringLiteral("/elsewhere")) && QDir().rename(Folder, Base + u'/' + NewPlace);
}

} // namespace

void TDirWatchTest::waitEndsWhenFolderGoes_data() { AddGoneRows(); }

void TDirWatchTest::waitEndsWhenFolderGoes() {
  QFETCH(QString, NewPlace);
  QTemporaryDir Base;
  const QString Sub = Base.filePath(QStringLiteral("gone"));
  QVERIFY(QDir().mkdir(Sub));
  TFolderChangeWait Wait;
  QVERIFY(Wait.Watch(Sub));
  QVERIFY(!TFolderChangeWait().Watch(Sub + QStringLiteral("/missing")));
  auto Result = std::async(std::launch::async, [&Wait] {
    TFolderWaitResult R;
    do
      R = Wait.Wait();
    while (R == fwChanged);
    return R;
  });
  const auto EndWaiting = qScopeGuard([&Wait] { Wait.Stop(); }); // a failing check must not hang the test
  QVERIFY(MoveAway(Base.path(), NewPlace));
  QCOMPARE(Result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  QCOMPARE(Result.get(), fwGone);
  QCOMPARE(Wait.Wait(), fwStopped); // for good
}

void TDirWatchTest::goneFolderGetsLastNotice_data() { AddGoneRows(); }

void TDirWatchTest::goneFolderGetsLastNotice() {
  // An empty folder goes in one event; its panel still needs the notice to move to an ancestor.
  QFETCH(QString, NewPlace);
  QTemporaryDir Base;
  QVERIFY(QDir().mkdir(Base.filePath(QStringLiteral("gone"))));
  TDirWatcher W;
  TCounter Count(W);
  W.Watch(Base.filePath(QStringLiteral("gone")));
  QVERIFY(MoveAway(Base.path(), NewPlace));
  QTRY_VERIFY_WITH_TIMEOUT(Count.Notices == 1, 10000);
}

void TDirWatchTest::waitStopsFromOtherThread() {
  QTemporaryDir Dir;
  TFolderChangeWait Wait;
  QVERIFY(Wait.Watch(Dir.path()));
  auto Result = std::async(std::launch::async, [&Wait] { return Wait.Wait(); });
  Wait.Stop();
  QCOMPARE(Result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  QCOMPARE(Result.get(), fwStopped);
  Touch(Dir.filePath(QStringLiteral("later")));
  QCOMPARE(Wait.Wait(), fwStopped);
}

QTEST_GUILESS_MAIN(TDirWatchTest)
#include "tst_dir_watch.moc"
