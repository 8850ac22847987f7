// The FTP session against real servers on 127.0.0.1: pyftpdlib (MLSD, a login of a user) and vsftpd
// (LIST only, anonymous). Listing, stat, transfers with their times, changes on the server, links,
// refused logins, names that are not UTF-8, a cancel while the server hangs, and listings without end.
// labels: remote
#include "../fileops/uFileOpsTest.h"
#include "uFtpFixture.h"
#include "uLang.h"
#include "uPlatformNames.h"
#include "uPlatformRemove.h"
#include "uRemoteTransfer.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace FileOpsTest;

namespace {

// 2020-01-02 03:04:05 UTC: old enough that LIST shows the year instead of the time of day.
constexpr qint64 OldTime = 1577934245;
const QByteArray RawName = "caf\xE9.txt";

// A server, a local folder and a session logged in to the server: as the user where the server has
// users, else anonymously.
struct TRig {
  explicit TRig(TFtpFixture::TServer Kind, const QString& User = QLatin1String(TFtpFixture::User))
      : Server(Kind), FUser(Kind == TFtpFixture::fsPyftpdlib ? User : QString()) {}
  // Qt's temporary folder cannot remove names that are not UTF-8.
  ~TRig() { RemoveTree(LocalDir.path(), [](TRemoveEvent, const QString&, int) {}); }

  TFtpFixture Server;
  TTestHome Home;
  QTemporaryDir LocalDir;
  std::unique_ptr<TRemoteSession> Session;

  QString Remote(const QString& P) const { return Server.Home() + P; }
  QString RemoteRoot() const { return Server.Root(); }
  QString Local(const QString& P) const { return LocalDir.path() + u'/' + P; }
  QString Url() const { return Server.Url(FUser.isEmpty() ? QString() : FUser + u':' + Server.Password()); }

  void Connect() {
    TRemoteAddress Address;
    QVERIFY(ParseRemoteAddress(Url(), Address));
    Session = Address.CreateSession();
    QVERIFY(Session);
    Session->Connect();
  }

private:
  QString FUser;
};

#define SET_UP_RIG(Rig, ...)                                                                           \
  TRig Rig(__VA_ARGS__);                                                                               \
  REQUIRE_FTP_SERVER(Rig.Server, Rig.Server.Kind());                                                  \
  Rig.Connect();                                                                                       \
  if (QTest::currentTestFailed())                                                                      \
  return

void SetMTime(const QString& Path, qint64 Seconds) {
  const struct timespec Times[2] = {{time_t(Seconds), 0}, {time_t(Seconds), 0}};
  QVERIFY(::utimensat(AT_FDCWD, EncodeFileName(Path).constData(), Times, AT_SYMLINK_NOFOLLOW) == 0);
}

qint64 MTimeOf(const QString& Path) {
  struct stat St {};
  return ::stat(EncodeFileName(Path).constData(), &St) == 0 ? qint64(St.st_mtim.tv_sec) : -1;
}

void WriteRaw(const QByteArray& Path, const QByteArray& Data) {
  const int Fd = ::open(Path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  QVERIFY(Fd >= 0);
  QCOMPARE(::write(Fd, Data.constData(), size_t(Data.size())), ssize_t(Data.size()));
  ::close(Fd);
}

// "name d|f [link] size", sorted by name.
QStringList Summaries(const QList<TRemoteItem>& Items) {
  QStringList Lines;
  for (const TRemoteItem& I : Items)
    Lines << QStringLiteral("%1 %2%3 %4").arg(DisplayFileName(I.Name), I.IsDir ? "d" : "f", I.IsLink ? " link" : "").arg(I.Size);
  Lines.sort();
  return Lines;
}

QString MessageOf(const std::function<void()>& Work) {
  try {
    Work();
  } catch (const Exception& E) {
    return E.Message();
  }
  return QString();
}

QByteArray RandomBytes(qsizetype Size) {
  QByteArray Data(Size, Qt::Uninitialized);
  QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(Data.data()), Size / 4);
  return Data;
}

} // namespace

class TFtpSessionTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void listing_data() {
    QTest::addColumn<TFtpFixture::TServer>("server");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<TDateTime>("oldTime");
    const QStringList Common{".hidden f 1",       "a.txt f 3",           DisplayFileName(DecodeFileName(RawName)) + " f 3",
                             "linkdir d link 0",  "linkfile f link 3",   "sub d 0",
                             "with space.txt f 2"};
    // pyftpdlib's MLSD leaves out a link it cannot follow; vsftpd lists it as the link it is.
    QStringList Pyftpdlib = Common, Vsftpd = Common + QStringList{"dangling f link 7"};
    Pyftpdlib.sort();
    Vsftpd.sort();
    // MLSD gives the time to the second, LIST of an old file only its day.
    QTest::newRow("pyftpdlib") << TFtpFixture::fsPyftpdlib << Pyftpdlib << UnixToDateTime(OldTime);
    QTest::newRow("vsftpd") << TFtpFixture::fsVsftpd << Vsftpd
                            << QDateTimeToDateTime(QDateTime(QDate(2020, 1, 2), QTime(0, 0), Qt::UTC));
  }

  // Files, folders, hidden names, blanks, bytes that are not UTF-8 and links, with sizes and times;
  // a link to a folder lists as a folder that is a link.
  void listing() {
    QFETCH(TFtpFixture::TServer, server);
    QFETCH(QStringList, entries);
    QFETCH(TDateTime, oldTime);
    SET_UP_RIG(Rig, server);
    MakeTree(Rig.RemoteRoot(), {"a.txt=abc", "sub/inner=i", ".hidden=h", "with space.txt=ws", "linkdir->sub",
                                "linkfile->a.txt", "dangling->nowhere"});
    WriteRaw(EncodeFileName(Rig.RemoteRoot()) + '/' + RawName, "raw");
    SetMTime(Rig.RemoteRoot() + QStringLiteral("/a.txt"), OldTime);
    QCOMPARE(Rig.Session->Home(), Rig.Server.Home());
    const QList<TRemoteItem> Items = Rig.Session->List(Rig.Session->Home());
    QCOMPARE(Summaries(Items), entries);
    for (const TRemoteItem& I : Items)
      if (I.Name == QLatin1String("a.txt"))
        QCOMPARE(I.Time, oldTime);
    QCOMPARE(Summaries(Rig.Session->List(Rig.Remote("linkdir/"))), QStringList{"inner f 1"});
  }

  void stat_data() {
    QTest::addColumn<TFtpFixture::TServer>("server");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("found"); // "d|f size", '' for none
    const QList<std::pair<const char*, const char*>> Cases = {
        {"a.txt", "f 3"}, {"sub", "d 0"},          {"sub/", "d 0"},          {"missing", ""},
        {"", "d 0"},      {"linkdir", "d 0"},      {"missing/a.txt", ""},    {"sub/inner", "f 1"}};
    for (const auto& [Server, Kind] : {std::pair{"pyftpdlib", TFtpFixture::fsPyftpdlib}, {"vsftpd", TFtpFixture::fsVsftpd}})
      for (const auto& [Path, Found] : Cases)
        QTest::newRow(qPrintable(QStringLiteral("%1: '%2'").arg(Server, Path))) << Kind << Path << Found;
  }

  void stat() {
    QFETCH(TFtpFixture::TServer, server);
    QFETCH(QString, path);
    QFETCH(QString, found);
    SET_UP_RIG(Rig, server);
    MakeTree(Rig.RemoteRoot(), {"a.txt=abc", "sub/inner=i", "linkdir->sub"});
    TRemoteItem Item;
    const QString Path = path.isEmpty() ? QStringLiteral("/") : Rig.Remote(path);
    const bool Exists = Rig.Session->Stat(Path, Item);
    QCOMPARE(Exists ? QStringLiteral("%1 %2").arg(Item.IsDir ? "d" : "f").arg(Item.Size) : QString(), found);
    QCOMPARE(Item.Name, RemoteBaseName(Path));
  }

  void transfers_data() {
    QTest::addColumn<TFtpFixture::TServer>("server");
    QTest::addColumn<bool>("timeSet"); // the server offers MFMT
    QTest::newRow("pyftpdlib") << TFtpFixture::fsPyftpdlib << true;
    QTest::newRow("vsftpd") << TFtpFixture::fsVsftpd << false;
  }

  // A download and an upload of a file, a replacing upload that leaves nothing beside its target, the
  // progress of each, and the local time on the server where it can be set; names that are not UTF-8
  // go both ways by their bytes.
  void transfers() {
    QFETCH(TFtpFixture::TServer, server);
    QFETCH(bool, timeSet);
    SET_UP_RIG(Rig, server);
    const QByteArray Data = RandomBytes(3 * 1024 * 1024 + 5);
    WriteTestFile(Rig.RemoteRoot() + QStringLiteral("/big.bin"), Data);
    qint64 Reported = 0;
    const TRemoteProgress Progress = [&Reported](qint64 Done) { Reported = Done; };
    Rig.Session->DownloadFile(Rig.Remote("big.bin"), Rig.Local("down.bin"), Progress);
    QCOMPARE(Reported, Data.size());
    QVERIFY(ReadTestFile(Rig.Local("down.bin")) == Data);

    SetMTime(Rig.Local("down.bin"), OldTime);
    Reported = 0;
    Rig.Session->UploadFile(Rig.Local("down.bin"), Rig.Remote("up.bin"), false, Progress);
    QCOMPARE(Reported, Data.size());
    QVERIFY(ReadTestFile(Rig.RemoteRoot() + QStringLiteral("/up.bin")) == Data);
    QCOMPARE(MTimeOf(Rig.RemoteRoot() + QStringLiteral("/up.bin")) == OldTime, timeSet);

    WriteTestFile(Rig.Local("small.txt"), "small");
    Rig.Session->UploadFile(Rig.Local("small.txt"), Rig.Remote("up.bin"), true, {});
    QCOMPARE(ReadTestFile(Rig.RemoteRoot() + QStringLiteral("/up.bin")), QByteArray("small"));

    WriteRaw(EncodeFileName(Rig.Local(DecodeFileName(RawName))), "raw bytes");
    Rig.Session->UploadFile(Rig.Local(DecodeFileName(RawName)), Rig.Remote(DecodeFileName(RawName)), false, {});
    Rig.Session->DownloadFile(Rig.Remote(DecodeFileName(RawName)), Rig.Local("back.txt"), {});
    QCOMPARE(ReadTestFile(Rig.Local("back.txt")), QByteArray("raw bytes"));
    QCOMPARE(TreeOf(Rig.RemoteRoot()).filter(QStringLiteral("parlane")), QStringList());
    QVERIFY(EntryBytes(Rig.RemoteRoot()).contains(RawName));
  }

  // A server that refuses to set a file's time leaves the upload a success.
  void refusedTimeIsNoFailure() {
    SET_UP_RIG(Rig, TFtpFixture::fsPyftpdlib, QLatin1String(TFtpFixture::NoTimeUser));
    WriteTestFile(Rig.Local("a.txt"), "abc");
    SetMTime(Rig.Local("a.txt"), OldTime);
    Rig.Session->UploadFile(Rig.Local("a.txt"), Rig.Remote("a.txt"), false, {});
    QCOMPARE(ReadTestFile(Rig.RemoteRoot() + QStringLiteral("/a.txt")), QByteArray("abc"));
    QVERIFY(MTimeOf(Rig.RemoteRoot() + QStringLiteral("/a.txt")) != OldTime);
  }

  void changes_data() { AddPlainServerRows(); }

  // New folders, renames of files and folders, deletes; a rename never replaces what it finds, and a
  // refusal of the server is its own words and keeps the connection.
  void changes() {
    QFETCH(TFtpFixture::TServer, server);
    SET_UP_RIG(Rig, server);
    MakeTree(Rig.RemoteRoot(), {"a.txt=abc", "b.txt=b", "sub/inner=i", "empty/"});
    Rig.Session->MakeDir(Rig.Remote("made"));
    Rig.Session->Rename(Rig.Remote("a.txt"), Rig.Remote("made/renamed.txt"));
    Rig.Session->Rename(Rig.Remote("sub/"), Rig.Remote("moved/"));
    Rig.Session->RemoveDir(Rig.Remote("empty/"));
    Rig.Session->DeleteFile(Rig.Remote("moved/inner"));
    QCOMPARE(TreeOf(Rig.RemoteRoot()).join(" | "), QStringLiteral("b.txt=b | made/ | made/renamed.txt=abc | moved/"));
    QCOMPARE(MessageOf([&] { Rig.Session->Rename(Rig.Remote("b.txt"), Rig.Remote("made/renamed.txt")); }),
             TranslateFmt(QStringLiteral("Remote.Exists"), {QuotedName(QStringLiteral("renamed.txt"))}));
    const int Logins = Rig.Server.Logins();
    const QString Refused = MessageOf([&] { Rig.Session->DeleteFile(Rig.Remote("missing.txt")); });
    QVERIFY2(!Refused.isEmpty() && !Refused.contains(QLatin1String("libcurl")), qPrintable(Refused));
    QVERIFY(!MessageOf([&] { Rig.Session->RemoveDir(Rig.Remote("made/")); }).isEmpty());
    QVERIFY(Rig.Session->IsConnected());
    Rig.Session->List(Rig.Session->Home());
    QCOMPARE(Rig.Server.Logins(), Logins);
  }

  void madeFolders_data() { AddPlainServerRows(); }

  // A folder the session made holds what the session put there, and what a listing showed in it.
  void madeFolders() {
    QFETCH(TFtpFixture::TServer, server);
    SET_UP_RIG(Rig, server);
    WriteTestFile(Rig.Local("a.txt"), "abc");
    TRemoteItem Item;
    Rig.Session->MakeDir(Rig.Remote("made/"));
    QVERIFY(!Rig.Session->Stat(Rig.Remote("made/a.txt"), Item));
    Rig.Session->UploadFile(Rig.Local("a.txt"), Rig.Remote("made/a.txt"), false, {});
    QVERIFY(Rig.Session->Stat(Rig.Remote("made/a.txt"), Item));
    QCOMPARE(Item.Size, 3);
    Rig.Session->MakeDir(Rig.Remote("made/sub"));
    QVERIFY(Rig.Session->Stat(Rig.Remote("made/sub"), Item) && Item.IsDir);
    Rig.Session->Rename(Rig.Remote("made/a.txt"), Rig.Remote("made/sub/b.txt"));
    QVERIFY(!Rig.Session->Stat(Rig.Remote("made/a.txt"), Item));
    QVERIFY(Rig.Session->Stat(Rig.Remote("made/sub/b.txt"), Item));
    WriteTestFile(Rig.RemoteRoot() + QStringLiteral("/made/other.txt"), "another client's");
    Rig.Session->List(Rig.Remote("made/"));
    QVERIFY(Rig.Session->Stat(Rig.Remote("made/other.txt"), Item));
    Rig.Session->Rename(Rig.Remote("made/sub/"), Rig.Remote("moved/"));
    QVERIFY(Rig.Session->Stat(Rig.Remote("moved/b.txt"), Item));
  }

  void links_data() { AddPlainServerRows(); }

  // A delete of a link to a folder removes the link, and a move leaves what a link inside the moved
  // folder leads to; a link back into the folder being fetched is not followed without end.
  void links() {
    QFETCH(TFtpFixture::TServer, server);
    SET_UP_RIG(Rig, server);
    MakeTree(Rig.RemoteRoot(), {"t/x=X", "l->t", "d/a=A", "d/in->../t", "loops/f=F", "loops/back->."});
    QVERIFY(Rig.Session->IsLink(Rig.Remote("l/")));
    QVERIFY(!Rig.Session->IsLink(Rig.Remote("t/")));

    TRemoteTransfer Delete(*Rig.Session);
    Delete.DeleteRemote({Rig.Remote("l/")});
    QVERIFY(Delete.Errors().isEmpty());

    TRemoteTransfer Move(*Rig.Session);
    Move.Download({Rig.Remote("d/")}, Rig.Local("dst"), true);
    QCOMPARE(Move.Errors(), QStringList());
    QCOMPARE(TreeOf(Rig.RemoteRoot()).join(" | "), QStringLiteral("loops/ | loops/back->. | loops/f=F | t/ | t/x=X"));

    TRemoteTransfer Copy(*Rig.Session);
    Copy.Download({Rig.Remote("loops/")}, Rig.Local("dst"), false);
    QCOMPARE(Copy.Errors(),
             QStringList{Rig.Remote("loops/back/") + QStringLiteral(": ") + Translate(QStringLiteral("Ops.LinkLoop"))});
    QCOMPARE(TreeOf(Rig.Local("dst")).join(" | "), QStringLiteral("d/ | d/a=A | d/in/ | d/in/x=X | loops/ | loops/f=F"));
  }

  // Without a user in the address no password can help: a server that refuses anonymous logins is
  // said to, and no password is asked for.
  void refusedAnonymousLogin() {
    TFtpFixture Server(TFtpFixture::fsPyftpdlibUsersOnly);
    REQUIRE_FTP_SERVER(Server, TFtpFixture::fsPyftpdlibUsersOnly);
    TRemoteAddress Address;
    QVERIFY(ParseRemoteAddress(Server.Url(), Address));
    auto Session = Address.CreateSession();
    try {
      Session->Connect();
      QFAIL("an anonymous login was taken");
    } catch (const ERemoteAuthError&) {
      QFAIL("a password was asked for an anonymous login");
    } catch (const Exception& E) {
      QCOMPARE(E.Message(), TranslateFmt(QStringLiteral("Ftp.AnonymousRefused"), {QStringLiteral("Anonymous access not allowed.")}));
    }
  }

  // Only the server's 530 asks for a password: its words say why; a failure of our own does not.
  void refusedLogin() {
    TFtpFixture Server(TFtpFixture::fsPyftpdlib);
    REQUIRE_FTP_SERVER(Server, TFtpFixture::fsPyftpdlib);
    TRemoteAddress Address;
    QVERIFY(ParseRemoteAddress(Server.Url(QLatin1String(TFtpFixture::User)), Address));
    auto Session = Address.CreateSession();
    Session->SetPassword(Server.Password() + QStringLiteral("-wrong"));
    try {
      Session->Connect();
      QFAIL("a wrong password was taken");
    } catch (const ERemoteAuthError& E) {
      QCOMPARE(E.Message(), QStringLiteral("Authentication failed."));
    }
    QVERIFY(!Session->IsConnected());
    Session->SetPassword(Server.Password());
    Session->Connect();
    QVERIFY(Session->IsConnected());

    TRemoteAddress Refusing;
    QVERIFY(ParseRemoteAddress(QStringLiteral("ftp://127.0.0.1:%1").arg(FreeLoopbackPort()), Refusing));
    auto Nobody = Refusing.CreateSession();
    try {
      Nobody->Connect();
      QFAIL("a port where nobody listens took the login");
    } catch (const ERemoteAuthError&) {
      QFAIL("a refused connection asked for a password");
    } catch (const Exception& E) {
      QVERIFY2(E.Message().startsWith(Translate(QStringLiteral("Curl.Refused"))), qPrintable(E.Message()));
    }
  }

  // A login or a name with a line break would send a command of its own: nothing goes out.
  void controlCharactersAreRefused() {
    SET_UP_RIG(Rig, TFtpFixture::fsPyftpdlib);
    const QString Name = QStringLiteral("a\r\nDELE b");
    QCOMPARE(MessageOf([&] { Rig.Session->DeleteFile(Rig.Remote(Name)); }),
             TranslateFmt(QStringLiteral("Ftp.ControlInName"), {QuotedName(Name)}));
    QVERIFY(Rig.Session->IsConnected());
    Rig.Session->SetPassword(QStringLiteral("x\r\nDELE b"));
    QCOMPARE(MessageOf([&] { Rig.Session->Connect(); }), Translate(QStringLiteral("Ftp.ControlInLogin")));
  }

  // Abort from another thread ends a transfer from a server that stopped answering, and the next
  // request connects again.
  void abortEndsABlockedTransfer() {
    SET_UP_RIG(Rig, TFtpFixture::fsPyftpdlib);
    WriteTestFile(Rig.RemoteRoot() + QStringLiteral("/big.bin"), RandomBytes(64 * 1024 * 1024));
    std::atomic<bool> Stalled = false, Ended = false;
    QString Failure;
    std::thread Worker([&] {
      Failure = MessageOf([&] {
        Rig.Session->DownloadFile(Rig.Remote("big.bin"), Rig.Local("big.bin"), [&](qint64) {
          if (!Stalled.exchange(true))
            Rig.Server.Pause();
        });
      });
      Ended = true;
    });
    QTRY_VERIFY(Stalled);
    Rig.Session->Abort();
    QTRY_VERIFY(Ended); // far within curl's own time-outs
    Worker.join();
    Rig.Server.Resume();
    QCOMPARE(Failure, Translate(QStringLiteral("Ops.Cancelled")));
    QVERIFY(!QFileInfo::exists(Rig.Local("big.bin")));
    QVERIFY(!Rig.Session->IsConnected());
    Rig.Session->EnsureConnected();
    QCOMPARE(Summaries(Rig.Session->List(Rig.Session->Home())), QStringList{"big.bin f 67108864"});
  }

  // A listing that never ends stops at the entry limit, and at once on an abort.
  void endlessListing_data() {
    QTest::addColumn<bool>("abort");
    QTest::newRow("at the limit") << false;
    QTest::newRow("aborted while entries arrive") << true;
  }

  void endlessListing() {
    QFETCH(bool, abort);
    SET_UP_RIG(Rig, TFtpFixture::fsPyftpdlib);
    std::atomic<bool> Ended = false;
    QString Failure;
    std::thread Worker([&] {
      const char* Folder = abort ? TFtpFixture::SlowlyEndlessFolder : TFtpFixture::EndlessFolder;
      Failure = MessageOf([&] { Rig.Session->List(Rig.Remote(QLatin1String(Folder) + u'/')); });
      Ended = true;
    });
    if (abort) {
      QTest::qWait(300); // entries are arriving
      Rig.Session->Abort();
    }
    QTRY_VERIFY_WITH_TIMEOUT(Ended, 30000);
    Worker.join();
    QCOMPARE(Failure, Translate(QString::fromLatin1(abort ? "Ops.Cancelled" : "Sftp.TooManyEntries")));
    Rig.Session->EnsureConnected();
    QCOMPARE(Summaries(Rig.Session->List(Rig.Session->Home())), QStringList());
  }
};

QTEST_GUILESS_MAIN(TFtpSessionTest)
#include "tst_ftp_session.moc"
