// The SFTP session against the system's sftp-server, reached through a stand-in for the ssh client:
// every remote path is a real local path, so the tests look at the files on disk.
#include "uFileOps.h"
#include "uLang.h"
#include "uPlatformEntries.h"
#include "uPlatformListing.h"
#include "uPlatformNames.h"
#include "uPlatformRun.h"
#include "uPlatformWrite.h"
#include "uSftpFixture.h"
#include "uSftpSession.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Fills the block from a xorshift generator with a fixed start, so the same size gives the same
// bytes in each run. The state does not come round again for 2^32 - 1 steps, so a range written
// twice, left out or put at the wrong offset shows up in the comparison.
QByteArray Pattern(qint64 Size) {
  QByteArray Data(Size, Qt::Uninitialized);
  // Must not be 0: the three shifts below would keep a zero state at zero and each byte would be
  // the same.
  quint32 X = 2463534242u;
  for (qint64 I = 0; I < Size; ++I) {
    X ^= X << 13;
    X ^= X >> 17;
    X ^= X << 5;
    Data[I] = char(X);
  }
  return Data;
}

// A failing QCOMPARE returns from this helper only; the test that called it is marked as failed
// but runs on.
void WriteBytes(const QString& Path, const QByteArray& Data) { QCOMPARE(WriteFileAtomically(Path, Data), 0); }

// The target is stored as given and need not exist, which is how listsAFolder gets its dangling
// link.
void MakeLink(const QString& Target, const QString& Link) {
  QCOMPARE(::symlink(EncodeFileName(Target).constData(), EncodeFileName(Link).constData()), 0);
}

// Gives -1 when the file cannot be read, so a missing upload fails the comparison of times instead
// of passing by chance.
qint64 MTimeOf(const QString& Path) {
  TFolderItem Item;
  return ReadItemInfo(Path, Item) ? Item.MTimeSec : -1;
}

// The pointer leads into Items and holds only while that list lives unchanged. It is null for a
// name that is not there, so a caller that uses it directly must have checked the names first.
const TRemoteItem* Find(const QList<TRemoteItem>& Items, const QString& Name) {
  for (const TRemoteItem& Item : Items)
    if (Item.Name == Name)
      return &Item;
  return nullptr;
}

} // namespace

class TSftpSessionTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TSftpServerFixture> Server;
  std::unique_ptr<QTemporaryDir> Local;

  // The session is created but not connected; Connect or the first request does that. Null means
  // the fixture's address could not be parsed.
  std::unique_ptr<TRemoteSession> Session(const QString& Password = QString()) const {
    TRemoteAddress Address;
    if (!ParseRemoteAddress(Server->Url(), Address))
      return nullptr;
    Address.Password = Password;
    return Address.CreateSession();
  }
  QString Root() const { return Server->Root(); }
  QString LocalPath(const QString& Name) const { return Local->path() + u'/' + Name; }

private Q_SLOTS:
  // Qt Test calls this before each test function and again for each data row, so files, logged
  // client starts and a required password do not carry over from one row to the next.
  void init() {
    Server = std::make_unique<TSftpServerFixture>();
    Local = std::make_unique<QTemporaryDir>();
    REQUIRE_SFTP_SERVER(*Server);
  }
  void cleanup() {
    // Qt's temporary folders cannot remove names that are not UTF-8; the program's own delete can.
    TFileOperation().Delete({Root(), Local->path()}, false);
    // Released only after the delete above, because Root() and the local path are read from these
    // two objects.
    Server.reset();
    Local.reset();
  }

  void connectsToTheHomeFolder() {
    const auto S = Session();
    QVERIFY(S);
    QVERIFY(!S->IsConnected());
    S->Connect();
    QVERIFY(S->IsConnected());
    // The home is compared with links resolved, so a temporary folder that is itself reached
    // through a link still matches. The closing slash is part of what Home() returns.
    QCOMPARE(S->Home(), RealPath(Root()) + u'/');
    S->Disconnect();
    QVERIFY(!S->IsConnected());
    // Every request connects again by itself.
    TRemoteItem Item;
    QVERIFY(S->Stat(Root(), Item));
    QVERIFY(S->IsConnected());
    // One start for the explicit Connect and one for the Stat after Disconnect.
    QCOMPARE(Server->Starts().size(), 2);
  }

  void listsAFolder() {
    WriteBytes(Root() + "/file.txt", "12345");
    QCOMPARE(MakeFolders(Root() + "/sub"), 0);
    MakeLink(Root() + "/sub", Root() + "/to-sub");
    MakeLink(Root() + "/missing", Root() + "/dangling");
    MakeLink(Root() + "/file.txt", Root() + "/to-file");
    // A lone 0xE9 followed by a dot is not valid UTF-8, so this name survives only if decoding and
    // encoding a file name are exact inverses.
    const QString Odd = DecodeFileName(QByteArray("caf\xe9.txt"));
    WriteBytes(Root() + u'/' + Odd, "latin-1 name");
    const auto S = Session();
    const QList<TRemoteItem> Items = S->List(Root() + u'/');
    QStringList Names;
    for (const TRemoteItem& Item : Items)
      Names << Item.Name;
    // A server lists in whatever order it likes, so the names are sorted before comparing. This
    // check also guards the Find calls below: if a name is missing, the test returns here and no
    // null pointer is used.
    Names.sort();
    QCOMPARE(Names, QStringList({Odd, "dangling", "file.txt", "sub", "to-file", "to-sub"}));
    QCOMPARE(Find(Items, "file.txt")->Size, 5);
    QVERIFY(!Find(Items, "file.txt")->IsDir);
    QVERIFY(Find(Items, "sub")->IsDir);
    QVERIFY2(Find(Items, "to-sub")->IsDir, "a link to a folder is a folder");
    QVERIFY(!Find(Items, "dangling")->IsDir);
    // The size is that of the target, 5 bytes. The link's own size would be the length of its
    // absolute target path, which is longer than that.
    QCOMPARE(Find(Items, "to-file")->Size, 5);
    QVERIFY(Find(Items, "file.txt")->Time > 0);
    // The name that is not UTF-8 names that very file on the way back.
    S->DownloadFile(JoinRemotePath(Root(), Odd), LocalPath(Odd), nullptr);
    QCOMPARE(ReadTestFile(LocalPath(Odd)), QByteArray("latin-1 name"));
  }

  void stats() {
    WriteBytes(Root() + "/f", "abc");
    const auto S = Session();
    TRemoteItem Item;
    QVERIFY(S->Stat(Root() + "/f", Item));
    QCOMPARE(Item.Name, QStringLiteral("f"));
    QCOMPARE(Item.Size, 3);
    QVERIFY(!Item.IsDir);
    QVERIFY(S->Stat(Root() + u'/', Item));
    QVERIFY(Item.IsDir);
    // A missing file is an answer and not an error: Stat returns false and still fills in the name
    // that was asked for.
    QVERIFY(!S->Stat(Root() + "/nothing", Item));
    QCOMPARE(Item.Name, QStringLiteral("nothing"));
  }

  void statWithoutPermissionFails() {
    if (::geteuid() == 0)
      QSKIP("as root the server process reads every folder, whatever its permission bits");
    QCOMPARE(MakeFolders(Root() + "/locked"), 0);
    WriteBytes(Root() + "/locked/f", "x");
    // Without search permission on the folder, the file in it cannot be reached whatever its own
    // bits say. Stat must throw here, since returning false would claim that the file does not
    // exist.
    QCOMPARE(::chmod(EncodeFileName(Root() + "/locked").constData(), 0), 0);
    const auto S = Session();
    TRemoteItem Item;
    try {
      S->Stat(Root() + "/locked/f", Item);
      QFAIL("no error");
    } catch (const ESftpError& E) {
      QCOMPARE(E.Code, 3);
      QCOMPARE(E.Message(), Translate("Sftp.Status3"));
    }
    ::chmod(EncodeFileName(Root() + "/locked").constData(), 0700);
    QVERIFY2(S->IsConnected(), "an error status leaves the connection usable");
  }

  void changesFoldersAndFiles() {
    const auto S = Session();
    S->MakeDir(Root() + "/made/");
    QVERIFY(IsFolder(Root() + "/made"));
    S->MakeDir(Root() + "/made/inner");
    QVERIFY(IsFolder(Root() + "/made/inner"));
    S->Rename(Root() + "/made/inner", Root() + "/renamed");
    QVERIFY(IsFolder(Root() + "/renamed"));
    QVERIFY(!PathExists(Root() + "/made/inner"));
    S->RemoveDir(Root() + "/renamed/");
    QVERIFY(!PathExists(Root() + "/renamed"));
    WriteBytes(Root() + "/made/f", "x");
    try {
      S->RemoveDir(Root() + "/made");
      QFAIL("a folder that is not empty was removed");
    } catch (const ESftpError& E) {
      // Any error status will do for a folder that is not empty, while the missing file below must
      // give exactly 2, the protocol's "no such file".
      QVERIFY(E.Code != 0);
    }
    S->DeleteFile(Root() + "/made/f");
    QVERIFY(!PathExists(Root() + "/made/f"));
    try {
      S->DeleteFile(Root() + "/made/f");
      QFAIL("a missing file was deleted");
    } catch (const ESftpError& E) {
      QCOMPARE(E.Code, 2);
      QCOMPARE(E.Message(), Translate("Sftp.Status2"));
    }
  }

  // The sizes lie on and beside multiples of 32 KiB, where the last range is full, partial or
  // absent. The largest is 5255225 bytes: 160 times 32768 and a rest of 12345.
  void transfers_data() {
    QTest::addColumn<qint64>("size");
    QTest::newRow("empty") << qint64(0);
    QTest::newRow("one byte") << qint64(1);
    QTest::newRow("32 KiB") << qint64(32768);
    QTest::newRow("3 x 32 KiB") << qint64(3 * 32768);
    QTest::newRow("a few MiB, odd") << qint64(5 * 1024 * 1024 + 12345);
  }
  void transfers() {
    QFETCH(qint64, size);
    const QByteArray Data = Pattern(size);
    WriteBytes(Root() + "/down.bin", Data);
    const auto S = Session();
    qint64 Last = 0;
    S->DownloadFile(Root() + "/down.bin", LocalPath("down.bin"), [&Last](qint64 Done) {
      // Progress must grow strictly from 0, so a repeated value fails, and so does a call with 0
      // for the empty file. QVERIFY returns from the lambda only, and the transfer goes on.
      QVERIFY(Done > Last);
      Last = Done;
    });
    QCOMPARE(Last, size);
    QVERIFY(ReadTestFile(LocalPath("down.bin")) == Data);

    WriteBytes(LocalPath("up.bin"), Data);
    // The first entry is the access time, the second the modification time, which is the one
    // checked at the end. It is set after the file is written, since writing would change it, and
    // lies far in the past so that the time of the upload cannot match it.
    const timespec Times[2] = {{1000000000, 0}, {1234567890, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, EncodeFileName(LocalPath("up.bin")).constData(), Times, 0), 0);
    // Without this reset the first progress value of the upload would be compared with the full
    // size of the download.
    Last = 0;
    S->UploadFile(LocalPath("up.bin"), Root() + "/up.bin", false, [&Last](qint64 Done) {
      QVERIFY(Done > Last);
      Last = Done;
    });
    QCOMPARE(Last, size);
    QVERIFY(ReadTestFile(Root() + "/up.bin") == Data);
    QCOMPARE(MTimeOf(Root() + "/up.bin"), 1234567890);
  }

  // The new content has 3 bytes and the old 24, so a file that was overwritten without being cut
  // short would keep a tail of the old text.
  void replacesFilesOnBothSides() {
    WriteBytes(Root() + "/f", "new");
    WriteBytes(LocalPath("f"), "an older and longer text");
    const auto S = Session();
    S->DownloadFile(Root() + "/f", LocalPath("f"), nullptr);
    QCOMPARE(ReadTestFile(LocalPath("f")), QByteArray("new"));
    WriteBytes(Root() + "/g", "an older and longer text");
    S->UploadFile(LocalPath("f"), Root() + "/g", false, nullptr);
    QCOMPARE(ReadTestFile(Root() + "/g"), QByteArray("new"));
  }

  void reportsTransferFailures() {
    const auto S = Session();
    try {
      S->DownloadFile(Root() + "/missing", LocalPath("x"), nullptr);
      QFAIL("no error");
    } catch (const ESftpError& E) {
      QCOMPARE(E.Code, 2);
    }
    QVERIFY2(!PathExists(LocalPath("x")), "nothing is created for a file that could not be opened");
    WriteBytes(Root() + "/f", "x");
    // Here the remote file is fine and the local side fails; the next line has the local source
    // missing, which must leave nothing behind on the server.
    QVERIFY_THROWS_EXCEPTION(Exception, S->DownloadFile(Root() + "/f", LocalPath("no/such/folder/x"), nullptr));
    QVERIFY_THROWS_EXCEPTION(Exception, S->UploadFile(LocalPath("missing"), Root() + "/up", false, nullptr));
    QVERIFY(!PathExists(Root() + "/up"));
    // After each failure the same connection goes on.
    QVERIFY(S->IsConnected());
    S->DownloadFile(Root() + "/f", LocalPath("f"), nullptr);
    QCOMPARE(ReadTestFile(LocalPath("f")), QByteArray("x"));
    // IsConnected alone would also hold after a silent reconnect; a single start shows that it is
    // the same connection.
    QCOMPARE(Server->Starts().size(), 1);
  }

  // A cancel from the progress callback: the handle is closed, the replies still on their way are
  // passed over, the partial upload is removed and the next request is answered on the same connection.
  void aCancelledTransferLeavesTheConnectionUsable() {
    WriteBytes(Root() + "/big", Pattern(4 * 1024 * 1024));
    const auto S = Session();
    // Derived from nothing, so it arrives here only if the session cleans up and passes on
    // exceptions of types it does not know.
    struct TCancel {};
    QVERIFY_THROWS_EXCEPTION(TCancel, S->DownloadFile(Root() + "/big", LocalPath("big"), [](qint64) { throw TCancel(); }));
    WriteBytes(LocalPath("up"), Pattern(4 * 1024 * 1024));
    QVERIFY_THROWS_EXCEPTION(TCancel, S->UploadFile(LocalPath("up"), Root() + "/up", false, [](qint64) { throw TCancel(); }));
    // Only "big" is left, so the partial "up" is gone, and the listing got its own reply and not a
    // late one from the transfers.
    QCOMPARE(S->List(Root() + u'/').size(), 1);
    QCOMPARE(Server->Starts().size(), 1);
  }

  void abortFromAnotherThread() {
    // Sparse, so the file is large on the wire and not on the disk.
    WriteSparseTestFile(Root() + "/huge", qint64(64) * 1024 * 1024, {{0, 4096}});
    const auto S = Session();
    S->Connect();
    // Two signals fix the order: the first progress call sets Started, the other thread aborts and
    // sets Aborted, and only then does the callback return to the transfer.
    std::promise<void> Started, Aborted;
    std::thread Canceller([&] {
      Started.get_future().wait();
      S->Abort();
      Aborted.set_value();
    });
    bool First = true;
    bool Failed = false;
    try {
      S->DownloadFile(Root() + "/huge", LocalPath("huge"), [&](qint64) {
        // True on the first call only. A promise can be set once, and a second set_value would
        // throw.
        if (!std::exchange(First, false)) {
          return;
        }
        Started.set_value();
        // Go on only once the connection is broken: the rest must fail, not finish.
        Aborted.get_future().wait();
      });
    } catch (const Exception& E) {
      Failed = true;
      QCOMPARE(E.Message(), Translate("Sftp.ConnectionClosed"));
    }
    // A thread that is still joinable when it is destroyed ends the program, so it is joined
    // before the first check that may return.
    Canceller.join();
    QVERIFY(Failed);
    QVERIFY(!S->IsConnected());
    TRemoteItem Item;
    QVERIFY(S->Stat(Root() + "/huge", Item));
    QCOMPARE(Server->Starts().size(), 2);
  }

  void passwordGoesThroughTheHelperOnly() {
    Server->SetRequiredPassword("s3cr\xc3\xa9t");
    const auto S = Session(QString::fromUtf8("s3cr\xc3\xa9t"));
    S->Connect();
    QVERIFY(S->IsConnected());
    const QStringList Args = Server->Starts().value(0);
    // Looks for the ASCII part only, so the password would be found however its last letters were
    // encoded.
    QVERIFY(!Args.join(u' ').contains(QString::fromUtf8("s3cr")));
    QVERIFY(Args.contains("NumberOfPasswordPrompts=1"));
    // BatchMode forbids ssh to ask for a password, so it must be absent when there is one;
    // refusedLogins checks that it is present when the password is empty.
    QVERIFY(!Args.contains("BatchMode=yes"));
    QVERIFY(Args.contains("StrictHostKeyChecking=yes"));
    QCOMPARE(Args.mid(Args.size() - 5), QStringList({"-l", "tester", "-s", "localhost", "sftp"}));
  }

  void refusedLogins_data() {
    QTest::addColumn<QString>("password");
    QTest::newRow("wrong password") << "wrong";
    QTest::newRow("no password") << "";
  }
  void refusedLogins() {
    QFETCH(QString, password);
    Server->SetRequiredPassword("s3cret");
    const auto S = Session(password);
    try {
      S->Connect();
      QFAIL("the login was not refused");
    } catch (const ERemoteAuthError& E) {
      QCOMPARE(E.Message(), QStringLiteral("tester@localhost: Permission denied (publickey,password)."));
    }
    QVERIFY(!S->IsConnected());
    QCOMPARE(Server->Starts().value(0).contains("BatchMode=yes"), password.isEmpty());
    // The right password, set afterwards, is used by the next connect.
    S->SetPassword("s3cret");
    S->Connect();
    QVERIFY(S->IsConnected());
  }

  // The server went away while nothing was asked (the client ended with it): the next request makes a
  // new connection by itself, once, and is answered.
  void reconnectsAfterAnIdleDrop() {
    WriteBytes(Root() + "/f", "data");
    const auto S = Session();
    QCOMPARE(S->List(Root() + u'/').size(), 1);
    const qint64 Pid = Server->ServerPid();
    QVERIFY(Pid > 0);
    // SIGKILL leaves the process no chance to say goodbye, so the session has to notice the end by
    // itself. The wait below makes sure it has done so before the next request.
    QCOMPARE(::kill(pid_t(Pid), SIGKILL), 0);
    QVERIFY(QTest::qWaitFor([&] { return !S->IsConnected(); }, 5000));
    QCOMPARE(S->List(Root() + u'/').size(), 1);
    QCOMPARE(Server->Starts().size(), 2);
  }

  // A package upgrade replaces the program's file while it runs: the password helper the ssh client
  // starts must still be this program. A copy of this test logs in after removing its own file.
  void passwordLoginAfterTheProgramFileIsGone() {
    // This branch runs in the child process started further down. Its return keeps the child from
    // making a copy and starting a child of its own.
    if (qEnvironmentVariableIsSet("PARLANE_TEST_GONE")) {
      QCOMPARE(::unlink(EncodeFileName(QCoreApplication::applicationFilePath()).constData()), 0);
      Server->SetRequiredPassword("s3cret");
      const auto S = Session(QStringLiteral("s3cret"));
      S->Connect();
      QVERIFY(S->IsConnected());
      return;
    }
    const QString Copy = LocalPath(QStringLiteral("copy-of-the-program"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), Copy));
    // Set before RunCaptured so that the child inherits it; the test function's name as argument
    // makes the child run this test alone.
    const TEnvVar Child("PARLANE_TEST_GONE", QByteArray("1"));
    TCaptureOptions Options;
    Options.TimeLimitMs = 60000;
    const TCaptureResult Run = RunCaptured({Copy, QStringLiteral("passwordLoginAfterTheProgramFileIsGone")}, Options);
    QVERIFY2(Run.End == ceExited && Run.ExitCode == 0, Run.Output.constData());
    // A skipped test also exits with 0, so the missing copy is the proof that the child really got
    // as far as removing its own file.
    QVERIFY(!PathExists(Copy));
  }

  void withoutAnSshClient() {
    const TEnvVar Missing("PARLANE_SSH", QByteArray("/nonexistent/ssh"));
    const auto S = Session();
    try {
      S->Connect();
      QFAIL("connected without a client");
    } catch (const Exception& E) {
      QCOMPARE(E.Message(), Translate("Sftp.NoSshClient"));
    }
    QVERIFY(!S->IsConnected());
    // No start was logged, so the error comes from the client that could not be run and not from a
    // login that was refused.
    QVERIFY(Server->Starts().isEmpty());
  }
};

// Creates a QCoreApplication, which applicationFilePath needs, and requires no display.
QTEST_GUILESS_MAIN(TSftpSessionTest)
#include "tst_sftp_session.moc"
