// The WebDAV session against a real apache2 with mod_dav: listing and stat, transfers with progress
// and the modification time, renames that never replace and the one that does, deletes and folders,
// Basic and Digest logins, HTTPS with a certificate nobody vouches for, names as bytes, and breaking
// off a transfer from a server that hangs.
#include "../fileops/uFileOpsTest.h"
#include "uDavFixture.h"
#include "uLang.h"
#include "uPlatformNames.h"
#include "uRemote.h"
#include "uRemoteTransfer.h"
#include "uWebDavSession.h"

#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace FileOpsTest;

namespace {

std::unique_ptr<TRemoteSession> OpenSession(const QString& Url, const QString& Password = QString()) {
  TRemoteAddress Address;
  if (!ParseRemoteAddress(Url, Address))
    return nullptr;
  Address.Password = Password;
  return Address.CreateSession();
}

// The session is connected to the /dav/ area, which needs no login.
#define OPEN_DAV(Server, Session)                                                                      \
  TDavFixture Server;                                                                                  \
  REQUIRE_DAV_SERVER(Server);                                                                          \
  auto Session = OpenSession(Server.Url(QStringLiteral("/dav/")));                                     \
  QVERIFY(Session);                                                                                    \
  Session->Connect()

QStringList Described(QList<TRemoteItem> Items) {
  std::sort(Items.begin(), Items.end(), [](const auto& A, const auto& B) { return A.Name < B.Name; });
  QStringList Lines;
  for (const TRemoteItem& I : Items)
    Lines << I.Name + (I.IsDir ? QStringLiteral("/") : QStringLiteral("=%1").arg(I.Size));
  return Lines;
}

qint64 MTimeOf(const QString& Path) {
  struct stat St {};
  return ::stat(EncodeFileName(Path).constData(), &St) == 0 ? qint64(St.st_mtim.tv_sec) : -1;
}

// The message of what Work throws; '' when it throws nothing.
template <typename TException = Exception> QString Thrown(const std::function<void()>& Work) {
  try {
    Work();
  } catch (const TException& E) {
    return E.Message().isEmpty() ? QStringLiteral("(no message)") : E.Message();
  }
  return QString();
}

// The server logs a request once its reply went out: the test waits for that line.
bool Logged(const TDavFixture& Server, const QString& Line) {
  return QTest::qWaitFor([&] { return Server.Requests().contains(Line); }, 10000);
}

// Runs Work on a thread of its own; Wait tells whether it ended within Ms, and Failure what it threw.
class TWorker {
public:
  explicit TWorker(std::function<void()> Work)
      : FThread([this, Work = std::move(Work)] {
          try {
            Work();
          } catch (const EOperationAborted&) {
            FFailure = QStringLiteral("cancelled");
          } catch (const std::exception& E) {
            FFailure = QString::fromUtf8(E.what());
          }
          FEnded = true;
        }) {}
  ~TWorker() { FThread.join(); }
  bool Ended() const { return FEnded; }
  bool Wait(int Ms) const {
    return QTest::qWaitFor([this] { return bool(FEnded); }, Ms);
  }
  QString Failure() const { return FFailure; }

private:
  std::atomic<bool> FEnded = false;
  QString FFailure;
  std::thread FThread;
};

} // namespace

class TDavSessionTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void baseUrlAndRootPath_data() {
    QTest::addColumn<QString>("Url");
    QTest::addColumn<QByteArray>("Base");
    QTest::addColumn<QString>("Root");
    QTest::newRow("host only") << "dav://example.org" << QByteArray("http://example.org") << "/";
    QTest::newRow("port and path") << "davs://u@example.org:8443/a b/c" << QByteArray("https://example.org:8443")
                                   << "/a b/c/";
    QTest::newRow("long scheme name") << "webdav://h:80/x/" << QByteArray("http://h:80") << "/x/";
    QTest::newRow("IPv6") << "webdavs://[::1]:4443/" << QByteArray("https://[::1]:4443") << "/";
  }

  // Every request goes to the address's scheme, host and port; the start folder is a folder path.
  void baseUrlAndRootPath() {
    QFETCH(QString, Url);
    QFETCH(QByteArray, Base);
    QFETCH(QString, Root);
    TRemoteAddress Address;
    QVERIFY(ParseRemoteAddress(Url, Address));
    const TWebDavSession Session(Address);
    QCOMPARE(Session.BaseUrl(), Base);
    QCOMPARE(Session.RootPath(), Root);
  }

  // A folder lists its files with sizes and times and its folders, never itself; Stat tells a file,
  // a folder and what is not there apart.
  void listAndStat() {
    OPEN_DAV(Server, Session);
    MakeTree(Server.Root(), {"dir/a b.txt=12345", "dir/\u00e4%20.txt=x", "dir/sub/inner=i", "dir/empty/"});
    Server.HandOver();
    QCOMPARE(Session->Home(), QStringLiteral("/dav/"));
    const QList<TRemoteItem> Items = Session->List(QStringLiteral("/dav/dir/"));
    QCOMPARE(Described(Items), (QStringList{"a b.txt=5", "empty/", "sub/", "\u00e4%20.txt=1"}));
    for (const TRemoteItem& I : Items)
      QCOMPARE(DateTimeToQDateTime(I.Time).toSecsSinceEpoch(), MTimeOf(Server.Local("dir/" + I.Name)));
    QCOMPARE(Session->List(QStringLiteral("/dav/dir")).size(), 4);

    TRemoteItem Item;
    QVERIFY(Session->Stat(QStringLiteral("/dav/dir/a b.txt"), Item));
    QCOMPARE(Item.Name, QStringLiteral("a b.txt"));
    QCOMPARE(Item.Size, 5);
    QVERIFY(!Item.IsDir);
    QVERIFY(Session->Stat(QStringLiteral("/dav/dir/sub/"), Item));
    QCOMPARE(Item.Name, QStringLiteral("sub"));
    QVERIFY(Item.IsDir);
    QVERIFY(Session->Stat(QStringLiteral("/dav/"), Item));
    QVERIFY(Item.IsDir);
    QVERIFY(!Session->Stat(QStringLiteral("/dav/dir/missing"), Item));
    QVERIFY(!Session->IsLink(QStringLiteral("/dav/dir/sub/")));
    QVERIFY(!Thrown([&] { Session->List(QStringLiteral("/dav/dir/missing/")); }).isEmpty());
  }

  // Bytes come and go unchanged, with the progress of each; an upload tells the server the local
  // file's time, and a download takes the time it is given.
  void downloadAndUpload() {
    OPEN_DAV(Server, Session);
    const QByteArray Data = Pattern(3 * 1024 * 1024 + 7);
    WriteTestFile(Server.Local("big.bin"), Data);
    Server.HandOver();
    QTemporaryDir Local;
    qint64 Reported = 0;
    const TDateTime Time = UnixToDateTime(1700000000);
    Session->DownloadFile(QStringLiteral("/dav/big.bin"), Local.filePath(QStringLiteral("down.bin")),
                          [&](qint64 Done) { Reported = Done; }, Time);
    QCOMPARE(Reported, Data.size());
    QVERIFY(ReadTestFile(Local.filePath(QStringLiteral("down.bin"))) == Data);
    QCOMPARE(MTimeOf(Local.filePath(QStringLiteral("down.bin"))), 1700000000);

    const QString Up = Local.filePath(QStringLiteral("up.bin"));
    WriteTestFile(Up, Data);
    const struct timespec Times[2] = {{1600000000, 0}, {1600000000, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, EncodeFileName(Up).constData(), Times, 0), 0);
    Reported = 0;
    Session->UploadFile(Up, QStringLiteral("/dav/up.bin"), false, [&](qint64 Done) { Reported = Done; });
    QCOMPARE(Reported, Data.size());
    QVERIFY(ReadTestFile(Server.Local("up.bin")) == Data);
    QVERIFY(Logged(Server, QStringLiteral("PUT /dav/up.bin 1600000000")));
  }

  // A download that the server refuses leaves the local file as it was.
  void refusedDownloadKeepsTheLocalFile() {
    OPEN_DAV(Server, Session);
    QTemporaryDir Local;
    const QString Target = Local.filePath(QStringLiteral("keep.txt"));
    WriteTestFile(Target, "old");
    QVERIFY(!Thrown([&] { Session->DownloadFile(QStringLiteral("/dav/missing"), Target, {}); }).isEmpty());
    QCOMPARE(ReadTestFile(Target), QByteArray("old"));
    QCOMPARE(EntryBytes(Local.path()), QList<QByteArray>{"keep.txt"});
  }

  // Rename never replaces: onto an existing name it fails and both files stay; RenameOver does
  // replace, and an upload over a file goes through a temporary name that is gone afterwards.
  void renames() {
    OPEN_DAV(Server, Session);
    MakeTree(Server.Root(), {"a=A", "b=B", "dir/"});
    Server.HandOver();
    const QString Refused = Thrown([&] { Session->Rename(QStringLiteral("/dav/a"), QStringLiteral("/dav/b")); });
    QVERIFY(!Refused.isEmpty());
    QCOMPARE(TreeOf(Server.Root()), (QStringList{"a=A", "b=B", "dir/"}));
    Session->Rename(QStringLiteral("/dav/a"), QStringLiteral("/dav/dir/c"));
    QCOMPARE(TreeOf(Server.Root()), (QStringList{"b=B", "dir/", "dir/c=A"}));
    Session->Rename(QStringLiteral("/dav/dir/"), QStringLiteral("/dav/moved/"));
    QCOMPARE(TreeOf(Server.Root()), (QStringList{"b=B", "moved/", "moved/c=A"}));

    Session->RenameOver(QStringLiteral("/dav/moved/c"), QStringLiteral("/dav/b"));
    QCOMPARE(TreeOf(Server.Root()), (QStringList{"b=A", "moved/"}));
    QTemporaryDir Local;
    WriteTestFile(Local.filePath(QStringLiteral("new")), "new bytes");
    Session->UploadFile(Local.filePath(QStringLiteral("new")), QStringLiteral("/dav/b"), true, {});
    QCOMPARE(TreeOf(Server.Root()), (QStringList{"b=new bytes", "moved/"}));
    // A folder in the place of the file to replace is never removed for it.
    QVERIFY(!Thrown([&] { Session->RenameOver(QStringLiteral("/dav/b"), QStringLiteral("/dav/moved")); }).isEmpty());
    QCOMPARE(TreeOf(Server.Root()), (QStringList{"b=new bytes", "moved/"}));
  }

  // New folders, and deletes that take only what they name: a file delete never takes a folder, and
  // a folder goes only when it is empty.
  void deletesAndFolders() {
    OPEN_DAV(Server, Session);
    MakeTree(Server.Root(), {"f=F", "full/inner=I"});
    Server.HandOver();
    Session->MakeDir(QStringLiteral("/dav/new"));
    Session->MakeDir(QStringLiteral("/dav/new/deeper/"));
    QVERIFY(!Thrown([&] { Session->MakeDir(QStringLiteral("/dav/new")); }).isEmpty());
    QVERIFY(!Thrown([&] { Session->MakeDir(QStringLiteral("/dav/no/such/parent")); }).isEmpty());
    QVERIFY(!Thrown([&] { Session->DeleteFile(QStringLiteral("/dav/full")); }).isEmpty());
    QVERIFY(!Thrown([&] { Session->RemoveDir(QStringLiteral("/dav/full/")); }).isEmpty());
    QCOMPARE(TreeOf(Server.Root()), (QStringList{"f=F", "full/", "full/inner=I", "new/", "new/deeper/"}));
    Session->RemoveDir(QStringLiteral("/dav/new/deeper"));
    Session->RemoveDir(QStringLiteral("/dav/new/"));
    Session->DeleteFile(QStringLiteral("/dav/f"));
    QVERIFY(!Thrown([&] { Session->DeleteFile(QStringLiteral("/dav/f")); }).isEmpty());
    QCOMPARE(TreeOf(Server.Root()), (QStringList{"full/", "full/inner=I"}));
  }

  void logins_data() {
    QTest::addColumn<QString>("Area");
    QTest::newRow("basic") << "/basic/";
    QTest::newRow("digest only") << "/digest/";
  }

  // A missing or wrong password is a refused login, which the right one then passes; each later
  // request carries the login. A location without a user says that a login is needed.
  void logins() {
    QFETCH(QString, Area);
    TDavFixture Server;
    REQUIRE_DAV_SERVER(Server);
    WriteTestFile(Server.Local("f"), "F");
    Server.HandOver();
    auto Session = OpenSession(Server.Url(Area, false, TDavFixture::User));
    QVERIFY(Session);
    QVERIFY(!Thrown<ERemoteAuthError>([&] { Session->Connect(); }).isEmpty());
    QVERIFY(!Session->IsConnected());
    Session->SetPassword(Server.Password() + QStringLiteral("-wrong"));
    QVERIFY(!Thrown<ERemoteAuthError>([&] { Session->Connect(); }).isEmpty());
    Session->SetPassword(Server.Password());
    Session->Connect();
    QVERIFY(Session->IsConnected());
    QCOMPARE(Described(Session->List(Area)), QStringList{"f=1"});
    QTemporaryDir Local;
    Session->DownloadFile(Area + QStringLiteral("f"), Local.filePath(QStringLiteral("f")), {});
    Session->UploadFile(Local.filePath(QStringLiteral("f")), Area + QStringLiteral("g"), false, {});
    QCOMPARE(TreeOf(Server.Root()), (QStringList{"f=F", "g=F"}));

    auto Anonymous = OpenSession(Server.Url(Area));
    const QString Message = Thrown([&] {
      try {
        Anonymous->Connect();
      } catch (const ERemoteAuthError&) {
        QFAIL("a login without a user name was taken for a wrong password");
      }
    });
    QCOMPARE(Message, Translate(QStringLiteral("Dav.LoginNeeded")));
  }

  // A folder of a server that is no WebDAV server is no location.
  void notAWebDavFolder() {
    TDavFixture Server;
    REQUIRE_DAV_SERVER(Server);
    auto Session = OpenSession(Server.Url(QStringLiteral("/")));
    QVERIFY(!Thrown([&] { Session->Connect(); }).isEmpty());
    QVERIFY(!Session->IsConnected());
  }

  // The test certificate is vouched for by nobody: the first connection stops with its fingerprint
  // and trusts nothing by itself; once the user trusts it, this and every later session connect.
  void unknownCertificate() {
    TTestHome Home;
    TDavFixture Server;
    REQUIRE_DAV_SERVER(Server);
    auto Session = OpenSession(Server.Url(QStringLiteral("/dav/"), true));
    TUnknownHost Host;
    try {
      Session->Connect();
      QFAIL("an unknown certificate was taken");
    } catch (const ERemoteUnknownHost& E) {
      Host = E.Host();
    }
    QVERIFY(!Session->IsConnected());
    QCOMPARE(Host.Where, QStringLiteral("127.0.0.1:%1").arg(Server.TlsPort()));
    QVERIFY(!Host.Fingerprints.isEmpty());
    QCOMPARE(Host.Fingerprints.first(), Server.KeyFingerprint());
    QVERIFY(!Thrown<ERemoteUnknownHost>([&] { Session->Connect(); }).isEmpty());
    Session->TrustHost(Host);
    Session->Connect();
    QCOMPARE(Session->List(QStringLiteral("/dav/")).size(), 0);
    auto Later = OpenSession(Server.Url(QStringLiteral("/dav/"), true));
    Later->Connect();
    QVERIFY(Later->IsConnected());
  }

  // Names are bytes: one that is not UTF-8 lists, downloads and uploads as exactly those bytes, and
  // names with an escape character or blanks are themselves.
  void namesAreBytes() {
    OPEN_DAV(Server, Session);
    const QByteArray Raw = "caf\xe9";
    const QByteArray RootBytes = EncodeFileName(Server.Root());
    const int Fd = ::open((RootBytes + '/' + Raw).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(Fd >= 0);
    QCOMPARE(::write(Fd, "raw", 3), ssize_t(3));
    ::close(Fd);
    WriteTestFile(Server.Local("100% a  b"), "pct");
    Server.HandOver();
    QList<TRemoteItem> Items = Session->List(QStringLiteral("/dav/"));
    QCOMPARE(Described(Items), (QStringList{"100% a  b=3", DecodeFileName(Raw) + "=3"}));

    QTemporaryDir Local;
    const QByteArray LocalRaw = EncodeFileName(Local.path()) + '/' + Raw;
    const auto Clean = qScopeGuard([&] { ::unlink(LocalRaw.constData()); });
    Session->DownloadFile(QStringLiteral("/dav/") + DecodeFileName(Raw), DecodeFileName(LocalRaw), {});
    QCOMPARE(ReadTestFile(DecodeFileName(LocalRaw)), QByteArray("raw"));
    Session->UploadFile(DecodeFileName(LocalRaw), QStringLiteral("/dav/sent ") + DecodeFileName(Raw), false, {});
    QCOMPARE(ReadTestFile(DecodeFileName(RootBytes + "/sent " + Raw)), QByteArray("raw"));
    ::unlink((RootBytes + "/sent " + Raw).constData());
    ::unlink((RootBytes + '/' + Raw).constData());
  }

  void cancelWhileTheServerHangs_data() {
    QTest::addColumn<bool>("Up");
    QTest::newRow("download") << false;
    QTest::newRow("upload") << true;
  }

  // The server stops answering in the middle of a file: only breaking the request ends the wait. The
  // transfer then fails at once, leaves no partial file on either side, and the session works again
  // once the server does.
  void cancelWhileTheServerHangs() {
    QFETCH(bool, Up);
    OPEN_DAV(Server, Session);
    QTemporaryDir Local;
    const QString Source = Up ? Local.filePath(QStringLiteral("big")) : Server.Local("big");
    WriteSparseTestFile(Source, qint64(1) << 30, {{0, 4096}});
    Server.HandOver();
    std::atomic<qint64> Done = 0;
    const TRemoteProgress Progress = [&Done](qint64 N) { Done = N; };
    TWorker Worker([&] {
      if (Up)
        Session->UploadFile(Source, QStringLiteral("/dav/big"), false, Progress);
      else
        Session->DownloadFile(QStringLiteral("/dav/big"), Local.filePath(QStringLiteral("big")), Progress);
    });
    QVERIFY(QTest::qWaitFor([&] { return Done > 0 || Worker.Ended(); }, 10000));
    Server.Freeze();
    QTest::qWait(300);
    QVERIFY2(!Worker.Ended(), "the transfer ended before the server stopped answering");
    Session->Abort();
    const bool EndedInTime = Worker.Wait(10000);
    Server.Thaw();
    QVERIFY2(EndedInTime, "the abort did not end a transfer from a server that does not answer");
    QVERIFY(!Worker.Failure().isEmpty());
    QCOMPARE(EntryBytes(Local.path()), Up ? QList<QByteArray>{"big"} : QList<QByteArray>{});
    QVERIFY(!Session->IsConnected());
    // The next request connects again, and takes away what the broken upload left on the server.
    QCOMPARE(Described(Session->List(QStringLiteral("/dav/"))), Up ? QStringList{} : QStringList{"big=1073741824"});
  }

  // A connection that the server never answers is broken by Abort as well.
  void abortWhileConnecting() {
    TDavFixture Server;
    REQUIRE_DAV_SERVER(Server);
    auto Session = OpenSession(Server.Url(QStringLiteral("/dav/")));
    Server.Freeze();
    TWorker Worker([&] { Session->Connect(); });
    QTest::qWait(300);
    QVERIFY(!Worker.Ended());
    Session->Abort();
    const bool EndedInTime = Worker.Wait(10000);
    Server.Thaw();
    QVERIFY2(EndedInTime, "the abort did not end a connection to a server that does not answer");
    QVERIFY(!Worker.Failure().isEmpty());
    QVERIFY(!Session->IsConnected());
    Session->Connect();
    QVERIFY(Session->IsConnected());
  }

  // The transfer rules hold over WebDAV: trees both ways, and a move deletes on the server exactly
  // what arrived.
  void transfers() {
    OPEN_DAV(Server, Session);
    MakeTree(Server.Root(), {"tree/a=A", "tree/sub/b=B", "tree/sub/empty/"});
    Server.HandOver();
    QTemporaryDir Local;
    TRemoteTransfer Down(*Session);
    Down.Download({QStringLiteral("/dav/tree/")}, Local.path(), true);
    QCOMPARE(Down.Errors(), QStringList{});
    QCOMPARE(TreeOf(Local.path()), (QStringList{"tree/", "tree/a=A", "tree/sub/", "tree/sub/b=B", "tree/sub/empty/"}));
    QCOMPARE(TreeOf(Server.Root()), QStringList{});

    TRemoteTransfer UpOp(*Session);
    UpOp.Upload({Local.filePath(QStringLiteral("tree"))}, QStringLiteral("/dav/"), true);
    QCOMPARE(UpOp.Errors(), QStringList{});
    QCOMPARE(TreeOf(Server.Root()), (QStringList{"tree/", "tree/a=A", "tree/sub/", "tree/sub/b=B", "tree/sub/empty/"}));
    QCOMPARE(TreeOf(Local.path()), QStringList{});

    TRemoteTransfer Delete(*Session);
    Delete.DeleteRemote({QStringLiteral("/dav/tree/")});
    QCOMPARE(Delete.Errors(), QStringList{});
    QCOMPARE(TreeOf(Server.Root()), QStringList{});
  }
};

QTEST_GUILESS_MAIN(TDavSessionTest)
#include "tst_dav_session.moc"
