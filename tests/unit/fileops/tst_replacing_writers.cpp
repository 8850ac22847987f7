// Every writer that may put a file in the place of another: a download, an upload, the extraction of a
// ZIP, a tar, a tar.gz and a 7-Zip archive, and the move of an extracted file to another file system.
// Each meets the faults that used to cost a user's file: a failure in mid-file, a cancel in mid-file,
// a target that is a link or a hard link to a file elsewhere, and a source that is the target itself.
// What stood at the target stays until the new file is complete, nothing is written through a link,
// and no temporary sibling is left. Archives are made by the real tar, gzip and 7zz; the servers are
// the real sftp-server and, for a connection that breaks, the test's own misbehaving one.
// labels: archive sftp remote
#include "uArchiveExtract.h"
#include "uFileOpsTest.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uPlatformRun.h"
#include "uPlatformWrite.h"
#include "uRemoteTransfer.h"
#include "uSftpFixture.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace FileOpsTest;

namespace {

enum TWriter { wDownload, wUpload, wZip, wTar, wTarGz, w7z, wMoveAcross };
enum TFault { fFailure, fCancel, fLink, fHardLink, fSameFile };

const char* const WriterNames[] = {"download", "upload", "ZIP", "tar", "tar.gz", "7-Zip", "move across file systems"};
const char* const FaultNames[] = {"a failure in mid-file", "a cancel in mid-file", "a link at the target",
                                  "a hard link at the target", "the source is the target"};
const char* const Suffixes[] = {"", "", ".zip", ".tar", ".tar.gz", ".7z", ".7z"};

const QByteArray Old = "old contents";
const QByteArray Elsewhere = "the file elsewhere";
const QByteArray Small = "new contents";
constexpr qint64 FailureSize = 4 << 20; // several pieces, so the fault comes while the file is written
constexpr qint64 CancelSize = 64 << 20;  // long enough to be cancelled while it is written
constexpr qint64 ArchiverSize = 512 << 20; // zeros: a small archive that takes the archiver a while

bool IsArchive(TWriter W) { return W >= wZip; }

struct TOutcome {
  bool Aborted = false;
  QString Failure;
  QStringList Errors;
  qint64 MsAfterCancel = 0; // how long the job took to end once cancelled
  bool Failed() const { return !Failure.isEmpty() || !Errors.isEmpty(); }
  QString Text() const { return Failure + Errors.join(u'|'); }
};

// Runs Work on a thread of its own, as the runner does, and cancels Op once CancelWhen says so.
TOutcome RunJob(TFileOperation& Op, const std::function<void()>& Work, const std::function<bool()>& CancelWhen) {
  TOutcome Outcome;
  std::atomic<bool> Ended = false;
  std::thread Worker([&] {
    try {
      Work();
    } catch (const EOperationAborted&) {
      Outcome.Aborted = true;
    } catch (const std::exception& E) {
      Outcome.Failure = QString::fromUtf8(E.what());
    }
    Ended = true;
  });
  auto Cancelled = std::chrono::steady_clock::now();
  if (CancelWhen) {
    while (!Ended && !CancelWhen())
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    Cancelled = std::chrono::steady_clock::now();
    Op.Cancel();
  }
  Worker.join();
  Outcome.MsAfterCancel =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Cancelled).count();
  Outcome.Errors = Op.Errors();
  return Outcome;
}

// The temporary names a writer could leave below Folder: its siblings and its extraction folders.
QStringList Leftovers(const QString& Folder) {
  QStringList Found;
  QDirIterator It(Folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (It.hasNext())
    if (const QString Name = QFileInfo(It.next()).fileName(); Name.startsWith(QLatin1String(".parlane-")))
      Found << It.filePath();
  return Found;
}

// The size of the largest file the archiver is writing in its extraction folder below Dest.
qint64 ArchiverOutput(const QString& Dest) {
  qint64 Largest = -1;
  QDirIterator It(Dest, {QStringLiteral(".parlane-extract-*")}, QDir::Dirs | QDir::Hidden);
  while (It.hasNext()) {
    QDirIterator Files(It.next(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (Files.hasNext())
      Largest = std::max(Largest, QFileInfo(Files.next()).size());
  }
  return Largest;
}

bool IsLink(const QString& Path) {
  struct stat St {};
  return ::lstat(Native(Path).constData(), &St) == 0 && S_ISLNK(St.st_mode);
}

class TRig {
public:
  TRig(TWriter W, TFault F) : FWriter(W), FFault(F) {}

  TSftpServerFixture& Server() { return FServer; }
  const TTestPath& Path() const { return FPath; }

  // Folders, the mount of the move, and what stands at the target before the job; false when the
  // machine refuses the mount.
  bool SetUp() {
    FSrc = FDir.filePath(QStringLiteral("src"));
    FDst = FDir.filePath(QStringLiteral("dst"));
    QDir().mkpath(FSrc);
    const QString Holder = FWriter == wMoveAcross ? FDst + QStringLiteral("/sub") : FDst;
    QDir().mkpath(Holder);
    if (FWriter == wMoveAcross) {
      FMount.emplace(Holder, FFault == fFailure ? "size=1m" : "size=160m");
      if (!FMount->Mounted())
        return false;
    }
    const QString Name = FFault == fSameFile && IsArchive(FWriter) ? QStringLiteral("a") + Suffixes[FWriter]
                                                                    : QStringLiteral("f");
    FTarget = Holder + u'/' + Name;
    // A hard link needs the file elsewhere on the target's own file system.
    FElsewhere = (FWriter == wMoveAcross ? Holder : FDir.filePath(QStringLiteral("elsewhere"))) + QStringLiteral("/.kept");
    WriteTestFile(FElsewhere, Elsewhere);
    if (FFault == fLink)
      [&] { QCOMPARE(::symlink(Native(FElsewhere).constData(), Native(FTarget).constData()), 0); }();
    else if (FFault == fHardLink)
      [&] { QCOMPARE(::link(Native(FElsewhere).constData(), Native(FTarget).constData()), 0); }();
    else if (!(FFault == fSameFile && IsArchive(FWriter)))
      WriteTestFile(FTarget, Old);
    return true;
  }

  // What the job brings: small, or large enough for a fault while it is written.
  QByteArray NewData() const {
    return FFault == fFailure ? Pattern(FailureSize) : FFault == fCancel ? Pattern(CancelSize) : Small;
  }

  TOutcome Run() {
    switch (FWriter) {
    case wDownload:
    case wUpload:
      return RunTransfer();
    default:
      return RunExtraction();
    }
  }

  // What the row expects to find afterwards.
  void Check(const TOutcome& Outcome) const {
    switch (FFault) {
    case fFailure:
      QVERIFY2(Outcome.Failed(), "the fault was not reported");
      QVERIFY(!Outcome.Aborted);
      QCOMPARE(ReadTestFile(FTarget), Old);
      break;
    case fCancel:
      QVERIFY2(Outcome.Aborted, qPrintable(Outcome.Text()));
      QVERIFY2(Outcome.MsAfterCancel < 5000, "the job went on after the cancel");
      // The cancel ends the archiver itself, not only the job once it is done: it never wrote the whole entry.
      QVERIFY2(FWriter != w7z || FLargestOutput < ArchiverSize, "the archiver wrote the whole entry after the cancel");
      QCOMPARE(ReadTestFile(FTarget), Old);
      break;
    case fLink:
    case fHardLink:
      QVERIFY2(!Outcome.Failed(), qPrintable(Outcome.Text()));
      QVERIFY(!IsLink(FTarget));
      QCOMPARE(ReadTestFile(FTarget), Small);
      break;
    case fSameFile:
      QVERIFY2(!Outcome.Failed(), qPrintable(Outcome.Text()));
      // A transfer onto itself keeps the file whole; an archive extracted onto itself gives way to its entry.
      QCOMPARE(ReadTestFile(FTarget), IsArchive(FWriter) ? Small : Old);
      break;
    }
    QCOMPARE(ReadTestFile(FElsewhere), Elsewhere);
    QCOMPARE(Leftovers(FDir.path()), QStringList());
  }

private:
  // A session with the real sftp-server, or with the misbehaving one in FakeMode; later connections
  // (the one that tidies up after a break) go to the same server.
  std::unique_ptr<TRemoteSession> Connect(const QByteArray& FakeMode) {
    if (!FakeMode.isEmpty()) {
      FFake.emplace("PARLANE_SSH", QByteArray(FAKE_SFTP_SERVER));
      FMode.emplace("FAKE_SFTP_MODE", FakeMode);
    }
    TRemoteAddress Address;
    if (!ParseRemoteAddress(FServer.Url(FServer.Root() + u'/'), Address))
      return nullptr;
    auto Session = Address.CreateSession();
    Session->Connect();
    return Session;
  }

  TOutcome RunTransfer() {
    const bool Down = FWriter == wDownload;
    const QString Source = FFault == fSameFile ? FTarget : FSrc + QStringLiteral("/f");
    if (FFault != fSameFile)
      WriteTestFile(Source, NewData());
    std::unique_ptr<TRemoteSession> Session = Connect(FFault == fFailure ? (Down ? "dropread" : "dropwrite") : "");
    if (!Session)
      return {false, QStringLiteral("no session"), {}};
    TRemoteTransfer Op(*Session);
    Op.OnOverwrite = [](const TOverwriteItem&, const TOverwriteItem&) { return oaYes; };
    const QString Folder = ParentFolder(FTarget);
    return RunJob(Op, [&] { Down ? Op.Download({Source}, Folder, false) : Op.Upload({Source}, Folder + u'/', false); },
                  CancelTrigger(Op));
  }

  TOutcome RunExtraction() {
    const QString Archive = MakeArchive();
    TArchiveExtract Op;
    Op.OnOverwrite = [](const TOverwriteItem&, const TOverwriteItem&) { return oaYes; };
    std::atomic<bool> Ended = false;
    std::thread Watch([&] {
      while (!Ended)
        FLargestOutput = std::max<qint64>(FLargestOutput, ArchiverOutput(FDst));
    });
    TOutcome Outcome = RunJob(Op, [&] { Op.Extract(Archive, {}, FDst); }, CancelTrigger(Op));
    Ended = true;
    Watch.join();
    return Outcome;
  }

  std::function<bool()> CancelTrigger(TFileOperation& Op) {
    if (FFault != fCancel)
      return {};
    if (FWriter != w7z)
      return [&Op] { return Op.DoneBytes() > 0; };
    return [this] { return ArchiverOutput(FDst) > 0; };
  }

  // The archive of the row, made by the real tool from a folder that holds its one entry; damaged for
  // a failure in mid-file. A 7-Zip archive to be cancelled holds zeros that it takes a while to write out.
  QString MakeArchive() {
    const QString Stage = FDir.filePath(QStringLiteral("stage"));
    const QString Entry = FWriter == wMoveAcross ? QStringLiteral("sub/f") : LastComponent(FTarget);
    if (FFault == fCancel && FWriter == w7z) {
      WriteSparseTestFile(Stage + u'/' + Entry, ArchiverSize, {});
    } else {
      WriteTestFile(Stage + u'/' + Entry, NewData());
    }
    const QString Made = FSrc + QStringLiteral("/a") + Suffixes[FWriter];
    QStringList Argv;
    switch (FWriter) {
    case wZip:
      Argv = {"7zz", "a", "-bd", "-tzip", "-mx0", Made, Entry}; // stored: damage shows only at its end
      break;
    case wTar:
      Argv = {"tar", "cf", Made, Entry};
      break;
    case wTarGz:
      Argv = {"tar", "czf", Made, Entry};
      break;
    default:
      Argv = {"7zz", "a", "-bd", "-mx1", Made, Entry};
      break;
    }
    TCaptureOptions Options;
    Options.Folder = Stage;
    const TCaptureResult Tool = RunCaptured(Argv, Options);
    [&] { QVERIFY2(Tool.End == ceExited && Tool.ExitCode == 0, Tool.Output.constData()); }();
    if (FFault == fFailure && FWriter != wMoveAcross)
      Damage(Made);
    if (FFault != fSameFile)
      return Made;
    [&] { QCOMPARE(RenameEntry(Made, FTarget, true), 0); }(); // the archive is the file its entry replaces
    return FTarget;
  }

  // A tar breaks off in the middle of its entry; a ZIP entry gets a wrong byte there; a 7-Zip archive
  // loses its end, where its index lies.
  void Damage(const QString& Archive) const {
    const qint64 Size = QFileInfo(Archive).size();
    if (FWriter == wZip) {
      QFile File(Archive);
      QVERIFY(File.open(QIODevice::ReadWrite));
      File.seek(Size / 2);
      const char Byte = File.peek(1).at(0);
      File.write(QByteArray(1, char(~Byte)));
      return;
    }
    QCOMPARE(::truncate(Native(Archive).constData(), Size / 2), 0);
  }

  TWriter FWriter;
  TFault FFault;
  QTemporaryDir FDir;
  TTestPath FPath;
  TSftpServerFixture FServer;
  std::optional<TScratchMount> FMount;
  std::optional<TEnvVar> FFake, FMode;
  QString FSrc, FDst, FTarget, FElsewhere;
  std::atomic<qint64> FLargestOutput = -1; // what the archiver wrote of its entry at the most
};

} // namespace

class TReplacingWritersTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    for (const char* Program : {"tar", "gzip", "7zz"})
      if (SystemProgram(QString::fromLatin1(Program)).isEmpty())
        QFAIL(qPrintable(QStringLiteral("the system has no %1").arg(QLatin1String(Program))));
  }

  void neverLosesTheTarget_data() {
    QTest::addColumn<int>("Writer");
    QTest::addColumn<int>("Fault");
    for (int W = wDownload; W <= wMoveAcross; ++W)
      for (int F = fFailure; F <= fSameFile; ++F)
        if (!(W == wMoveAcross && F == fSameFile)) // the archiver's own folder is never a target
          QTest::addRow("%s, %s", WriterNames[W], FaultNames[F]) << W << F;
  }

  void neverLosesTheTarget() {
    QFETCH(int, Writer);
    QFETCH(int, Fault);
    TRig Rig{TWriter(Writer), TFault(Fault)};
    if (Writer <= wUpload)
      REQUIRE_SFTP_SERVER(Rig.Server());
    for (const char* Program : {"tar", "gzip", "7zz"})
      QVERIFY(Rig.Path().AddSystem(QString::fromLatin1(Program)));
    if (!Rig.SetUp())
      QSKIP("moving to another file system needs a tmpfs, which only root may mount");
    if (QTest::currentTestFailed())
      return;
    const TOutcome Outcome = Rig.Run();
    if (QTest::currentTestFailed())
      return;
    Rig.Check(Outcome);
  }
};

QTEST_GUILESS_MAIN(TReplacingWritersTest)
#include "tst_replacing_writers.moc"
