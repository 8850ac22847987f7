// The SFTP session against a server that misbehaves on purpose (tests/unit/sftp/fake): what an
// untrusted server sends becomes a clear error or is passed over, never a crash, a hang or a file
// outside its place; request sizes follow what the server offers.
#include "uFileOps.h"
#include "uLang.h"
#include "uPlatformNames.h"
#include "uRemoteTransfer.h"
#include "uSftpSession.h"
#include "uTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <limits>

namespace {

QByteArray Pattern(qint64 Size) {
  QByteArray Data(Size, Qt::Uninitialized);
  for (qint64 I = 0; I < Size; ++I)
    Data[I] = char((I * 131 + I / 977) & 0xFF);
  return Data;
}

} // namespace

class TSftpProtocolTest : public QObject {
  Q_OBJECT

  QTemporaryDir Dir;
  TEnvVar Ssh{"PARLANE_SSH", QByteArray(FAKE_SFTP_SERVER)};

  // Serves both sides: the same local paths are handed to the session as remote paths, so a test
  // can compare the two files directly.
  QString PathOf(const QString& Name) const { return Dir.path() + u'/' + Name; }

  // A session with the fake server in Mode; its READ and WRITE requests go to the log.
  std::unique_ptr<TRemoteSession> Session(const QByteArray& Mode) {
    // The environment belongs to the whole process, and each call overwrites both variables, so a
    // row doesn't inherit the mode of the row before. They have to be set before the session
    // starts its server.
    qputenv("FAKE_SFTP_MODE", Mode);
    qputenv("FAKE_SFTP_LOG", EncodeFileName(PathOf("requests.log")));
    TRemoteAddress Address;
    Address.Kind = rkSftp;
    Address.Host = QStringLiteral("fake");
    return Address.CreateSession();
  }

  // The largest length of the logged requests of Kind.
  qint64 LargestRequest(const QByteArray& Kind) const {
    qint64 Largest = 0;
    // The length is the third field, so "READ 0 32768" counts as 32768. A line with fewer fields
    // yields 0 and can't raise the maximum; with no matching line the result is 0, which no row
    // expects.
    for (const QByteArray& Line : ReadTestFile(PathOf("requests.log")).split('\n'))
      if (Line.startsWith(Kind + ' '))
        Largest = std::max(Largest, Line.split(' ').value(2).toLongLong());
    return Largest;
  }

private Q_SLOTS:
  // Qt Test calls this before every data row, so a large request of one row can't count towards
  // the next.
  void init() { QFile::remove(PathOf("requests.log")); }
  void cleanupTestCase() {
    qunsetenv("FAKE_SFTP_MODE");
    qunsetenv("FAKE_SFTP_LOG");
  }

  void requestSizes_data() {
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<qint64>("readSize");
    QTest::addColumn<qint64>("writeSize");
    QTest::newRow("no limits offered") << QByteArray() << qint64(32768) << qint64(32768);
    QTest::newRow("large limits are capped") << QByteArray("limits=1048576/2097152") << qint64(262144)
                                             << qint64(262144);
    QTest::newRow("smaller limits are kept to") << QByteArray("limits=65536/40000") << qint64(65536)
                                                << qint64(40000);
    QTest::newRow("no limit given") << QByteArray("limits=0/0") << qint64(32768) << qint64(32768);
  }
  void requestSizes() {
    QFETCH(QByteArray, mode);
    const QByteArray Data = Pattern(3 * 1024 * 1024 + 7);
    WriteTestFile(PathOf("source"), Data);
    const auto S = Session(mode);
    S->DownloadFile(PathOf("source"), PathOf("downloaded"), nullptr);
    QVERIFY(ReadTestFile(PathOf("downloaded")) == Data);
    QTEST(LargestRequest("READ"), "readSize");
    S->UploadFile(PathOf("source"), PathOf("uploaded"), false, nullptr);
    QVERIFY(ReadTestFile(PathOf("uploaded")) == Data);
    QTEST(LargestRequest("WRITE"), "writeSize");
  }

  // A server without posix-rename@openssh.com: the old file is moved aside for the new one and goes
  // once the new one stands in its place; nothing else is left in the folder.
  void replacesWithoutPosixRename() {
    QDir(Dir.path()).mkpath(QStringLiteral("remote"));
    WriteTestFile(PathOf("remote/f"), "old");
    WriteTestFile(PathOf("new"), "new contents");
    const auto S = Session(QByteArray());
    S->UploadFile(PathOf("new"), PathOf("remote/f"), true, nullptr);
    QCOMPARE(ReadTestFile(PathOf("remote/f")), QByteArray("new contents"));
    QCOMPARE(QDir(PathOf("remote")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"f"});
  }

  // Sizes a server gives are added up without wrapping round: two of 2^63 - 1 make the largest total.
  void totalsSaturate() {
    WriteTestFile(PathOf("a"), "a");
    WriteTestFile(PathOf("b"), "b");
    const auto S = Session("hugesizes");
    TRemoteTransfer Op(*S);
    Op.Download({PathOf("a"), PathOf("b")}, PathOf("down"), false);
    QCOMPARE(Op.TotalBytes(), std::numeric_limits<qint64>::max());
    QVERIFY(Op.DoneBytes() > 0);
  }

  // A folder that never stops listing ends in an error past a limit far above any real folder; a cancel
  // (an abort from another thread) ends it at once.
  void anEndlessListingEnds() {
    const auto S = Session("endless");
    try {
      S->List(QStringLiteral("/"));
      QFAIL("the listing did not end");
    } catch (const ESftpError& E) {
      QCOMPARE(E.Message(), Translate(QStringLiteral("Sftp.TooManyEntries")));
    }
    auto Listing = std::async(std::launch::async, [&S] {
      try {
        S->List(QStringLiteral("/"));
      } catch (const std::exception&) {
      }
    });
    QTest::qWait(200);
    S->Abort();
    QVERIFY2(Listing.wait_for(std::chrono::seconds(5)) == std::future_status::ready, "the abort did not end it");
  }

  void incompleteDataIsAskedForAgain_data() {
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<qint64>("size");
    QTest::newRow("half of every range") << QByteArray("short") << qint64(300 * 1024 + 5);
    QTest::newRow("half, exact multiple of a request") << QByteArray("short") << qint64(4 * 32768);
    QTest::newRow("empty data at the end") << QByteArray("emptydata") << qint64(100 * 1024 + 3);
    QTest::newRow("empty file, empty data") << QByteArray("emptydata") << qint64(0);
  }
  void incompleteDataIsAskedForAgain() {
    QFETCH(QByteArray, mode);
    QFETCH(qint64, size);
    const QByteArray Data = Pattern(size);
    WriteTestFile(PathOf("source"), Data);
    const auto S = Session(mode);
    qint64 Last = 0;
    S->DownloadFile(PathOf("source"), PathOf("downloaded"), [&Last](qint64 Done) { Last = Done; });
    QCOMPARE(Last, size);
    QVERIFY(ReadTestFile(PathOf("downloaded")) == Data);
  }

  // Each malformed answer gives its own message. A broken stream (a packet length that cannot be)
  // drops the connection; a reply that only makes no sense leaves it usable.
  void refusesWhatMakesNoSense_data() {
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("connected");
    QTest::newRow("version 2") << QByteArray("version=2") << "connect"
                               << TranslateFmt("Sftp.VersionUnsupported", {"2"}) << false;
    QTest::newRow("no VERSION first") << QByteArray("notversion") << "connect" << Translate("Sftp.NotSftpServer")
                                      << false;
    QTest::newRow("VERSION without its number") << QByteArray("emptyversion") << "connect"
                                                << Translate("Sftp.ShortReply") << false;
    QTest::newRow("a 5 MiB first packet") << QByteArray("hugefirst") << "connect" << Translate("Sftp.InvalidPacket")
                                          << false;
    QTest::newRow("text before the stream")
        << QByteArray("text") << "connect"
        << TranslateFmt("Sftp.TextInsteadOfSftp", {QuotedName("Welcome to the server! Last login: yesterday")})
        << false;
    QTest::newRow("a packet of length 0") << QByteArray("zerostat") << "stat" << Translate("Sftp.InvalidPacket")
                                          << false;
    QTest::newRow("a 5 MiB packet") << QByteArray("hugestat") << "stat" << Translate("Sftp.InvalidPacket") << false;
    QTest::newRow("attributes without their size") << QByteArray("attrsnosize") << "stat"
                                                   << Translate("Sftp.ShortReply") << true;
    QTest::newRow("a status message in Latin-1")
        << QByteArray("latin1status") << "stat" << QString::fromUtf8("Zugriff f\xc3\xbcr M\xc3\xbcller verweigert")
        << true;
    QTest::newRow("more data than asked") << QByteArray("long") << "download" << Translate("Sftp.DataTooLong") << true;
  }
  void refusesWhatMakesNoSense() {
    QFETCH(QByteArray, mode);
    QFETCH(QString, operation);
    QFETCH(bool, connected);
    WriteTestFile(PathOf("source"), Pattern(100000));
    const auto S = Session(mode);
    try {
      S->Connect();
      TRemoteItem Item;
      if (operation == "stat")
        S->Stat(PathOf("source"), Item);
      else if (operation == "download")
        S->DownloadFile(PathOf("source"), PathOf("downloaded"), nullptr);
      QFAIL("no error");
    } catch (const ESftpError& E) {
      QTEST(E.Message(), "message");
    }
    QCOMPARE(S->IsConnected(), connected);
  }

  void skipsNamesThatAreNoSingleNames() {
    const auto S = Session("badnames");
    QStringList Names;
    for (const TRemoteItem& Item : S->List(QStringLiteral("/")))
      Names << Item.Name;
    // The list isn't sorted, so the server's order counts too. A name that is not UTF-8 is kept:
    // only its form as a single name decides, not its encoding.
    QCOMPARE(Names, QStringList({"good", DecodeFileName(QByteArray("fine\xff"))}));
  }

  // Links are what they lead to; one that leads nowhere, or where the server may not look, stays a
  // plain entry instead of failing the whole listing.
  void resolvesLinks() {
    const auto S = Session("links");
    QStringList Entries;
    for (const TRemoteItem& Item : S->List(QStringLiteral("/d/")))
      Entries << Item.Name + (Item.IsDir ? "/" : "");
    QCOMPARE(Entries, QStringList({"to-dir/", "denied", "gone"}));
  }
};

QTEST_GUILESS_MAIN(TSftpProtocolTest)
#include "tst_sftp_protocol.moc"
