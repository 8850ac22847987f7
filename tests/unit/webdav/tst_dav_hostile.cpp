// The WebDAV session against a server that misbehaves on purpose: a small HTTP server of the test's
// own on 127.0.0.1 that answers every request from a script. Replies beyond the size limit, redirects
// that leave the server or never end, and one within it.
#include "uLang.h"
#include "uRemote.h"
#include "uTestSupport.h"

#include <QTest>

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// An HTTP/1.1 server that hands each request's method and path to Answer and sends what it returns,
// on as many connections as the client opens, until it is destroyed.
class TScriptedHttpServer {
public:
  using TAnswer = std::function<QByteArray(const QByteArray& Method, const QByteArray& Path)>;

  explicit TScriptedHttpServer(TAnswer Answer) : FAnswer(std::move(Answer)), FListen(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof Address;
    if (::bind(FListen, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0 && ::listen(FListen, 8) == 0 &&
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&Address), &Length) == 0)
      FPort = ntohs(Address.sin_port);
    FAcceptor = std::thread([this] {
      for (int Client; (Client = ::accept(FListen, nullptr, nullptr)) >= 0;)
        FConnections.emplace_back([this, Client] { Serve(Client); });
    });
  }
  ~TScriptedHttpServer() {
    FStopping = true;
    ::shutdown(FListen, SHUT_RDWR);
    FAcceptor.join();
    for (std::thread& T : FConnections)
      T.join();
    ::close(FListen);
  }
  int Port() const { return FPort; }

private:
  void Serve(int Client) {
    QByteArray In;
    char Buffer[65536];
    for (ssize_t N; !FStopping && (N = ::recv(Client, Buffer, sizeof Buffer, 0)) > 0;) {
      In.append(Buffer, N);
      for (qsizetype End; (End = In.indexOf("\r\n\r\n")) >= 0;) {
        const QByteArray Head = In.left(End);
        const qsizetype LengthAt = Head.toLower().indexOf("content-length:");
        const qsizetype Body = LengthAt < 0 ? 0 : Head.mid(LengthAt + 15, Head.indexOf('\r', LengthAt) - LengthAt - 15).trimmed().toLongLong();
        if (In.size() < End + 4 + Body)
          break;
        In.remove(0, End + 4 + Body);
        const QList<QByteArray> Words = Head.left(Head.indexOf('\r')).split(' ');
        if (!Send(Client, FAnswer(Words.value(0), Words.value(1))))
          break;
      }
    }
    ::close(Client);
  }
  bool Send(int Client, const QByteArray& Reply) {
    for (qsizetype Done = 0; Done < Reply.size() && !FStopping;) {
      const ssize_t N = ::send(Client, Reply.constData() + Done, size_t(Reply.size() - Done), MSG_NOSIGNAL);
      if (N <= 0)
        return false;
      Done += N;
    }
    return true;
  }

  TAnswer FAnswer;
  int FListen;
  int FPort = 0;
  std::atomic<bool> FStopping = false;
  std::thread FAcceptor;
  std::vector<std::thread> FConnections;
};

QByteArray Reply(const QByteArray& Status, const QByteArray& Body, const QByteArray& Headers = QByteArray()) {
  return "HTTP/1.1 " + Status + "\r\nContent-Length: " + QByteArray::number(Body.size()) + "\r\n" + Headers + "\r\n" +
         Body;
}

QByteArray Folder(const QByteArray& Self, const QList<QByteArray>& Children = {}) {
  QByteArray Body = "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>" + Self +
                    "</D:href><D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype></D:prop>"
                    "</D:propstat></D:response>";
  for (const QByteArray& Child : Children)
    Body += "<D:response><D:href>" + Self + Child + "</D:href></D:response>";
  return Reply("207 Multi-Status", Body + "</D:multistatus>");
}

// The root is a folder; every other request gets Other.
TScriptedHttpServer::TAnswer RootAnd(std::function<QByteArray(const QByteArray& Path)> Other) {
  return [Other](const QByteArray&, const QByteArray& Path) { return Path == "/" ? Folder("/") : Other(Path); };
}

QString ListFailure(int Port, const QString& Dir) {
  TRemoteAddress Address;
  if (!ParseRemoteAddress(QStringLiteral("dav://127.0.0.1:%1/").arg(Port), Address))
    return QStringLiteral("no address");
  const auto Session = Address.CreateSession();
  Session->Connect();
  try {
    Session->List(Dir);
  } catch (const Exception& E) {
    return E.Message();
  }
  return QString();
}

} // namespace

class TDavHostileTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // A reply is read only up to its limit: a server cannot make the program hold more.
  void replyBeyondTheLimit() {
    TScriptedHttpServer Server(RootAnd([](const QByteArray&) {
      const QByteArray Entry = "<D:response><D:href>/big/x</D:href></D:response>";
      return Reply("207 Multi-Status", Entry.repeated((qsizetype(129) << 20) / Entry.size()));
    }));
    QVERIFY(Server.Port());
    QCOMPARE(ListFailure(Server.Port(), QStringLiteral("/big/")),
             TranslateFmt(QStringLiteral("Dav.ReplyTooLarge"), {FormatSize(qsizetype(128) << 20)}));
  }

  void redirects_data() {
    QTest::addColumn<QByteArray>("Location");
    QTest::addColumn<QString>("Key"); // of the refusal
    QTest::newRow("another host") << QByteArray("http://127.0.0.2:1/dir/") << "Dav.RedirectRefused";
    QTest::newRow("another scheme") << QByteArray("https://127.0.0.1/dir/") << "Dav.RedirectRefused";
    QTest::newRow("another port") << QByteArray("http://127.0.0.1:1/dir/") << "Dav.RedirectRefused";
    QTest::newRow("without end") << QByteArray("/loop/") << "Curl.TooManyRedirects";
  }

  // A redirect that would take the request elsewhere is refused with the place it names, and one that
  // goes round in circles ends.
  void redirects() {
    QFETCH(QByteArray, Location);
    QFETCH(QString, Key);
    TScriptedHttpServer Server(RootAnd([Location](const QByteArray&) {
      return Reply("301 Moved Permanently", QByteArray(), "Location: " + Location + "\r\n");
    }));
    QVERIFY(Server.Port());
    const QString Failure = ListFailure(Server.Port(), QStringLiteral("/dir/"));
    QCOMPARE(Failure, Key == QLatin1String("Dav.RedirectRefused") ? TranslateFmt(Key, {QString::fromLatin1(Location)})
                                                                  : Translate(Key));
  }

  // A typed host that a URL would read otherwise is refused before any request: nothing reaches the
  // server the part before the '#' or '?' names.
  void hostsThatAUrlReadsOtherwise_data() {
    QTest::addColumn<QString>("Suffix");
    QTest::newRow("fragment") << "#x";
    QTest::newRow("query") << "?x";
  }

  void hostsThatAUrlReadsOtherwise() {
    QFETCH(QString, Suffix);
    std::atomic<int> Requests = 0;
    TScriptedHttpServer Server([&Requests](const QByteArray&, const QByteArray&) {
      ++Requests;
      return Folder("/");
    });
    QVERIFY(Server.Port());
    TRemoteAddress Address;
    QVERIFY(ParseRemoteAddress(QStringLiteral("dav://127.0.0.1%1:%2/").arg(Suffix).arg(Server.Port()), Address));
    const auto Session = Address.CreateSession();
    try {
      Session->Connect();
      QFAIL("the session connected");
    } catch (const Exception& E) {
      QCOMPARE(E.Message(), TranslateFmt(QStringLiteral("Dav.BadHost"), {QStringLiteral("127.0.0.1") + Suffix}));
    }
    QCOMPARE(Requests.load(), 0);
  }

  // Within the server a redirect is followed, and the folder it leads to is not listed as its own entry.
  void redirectWithinTheServer() {
    TScriptedHttpServer Server(RootAnd([](const QByteArray& Path) {
      if (Path == "/old/")
        return Reply("301 Moved Permanently", QByteArray(), "Location: /new/\r\n");
      return Folder("/new/", {"a", "b/"});
    }));
    QVERIFY(Server.Port());
    TRemoteAddress Address;
    QVERIFY(ParseRemoteAddress(QStringLiteral("dav://127.0.0.1:%1/").arg(Server.Port()), Address));
    const auto Session = Address.CreateSession();
    QStringList Names;
    for (const TRemoteItem& I : Session->List(QStringLiteral("/old/")))
      Names << I.Name;
    QCOMPARE(Names, (QStringList{"a", "b"}));
  }
};

QTEST_GUILESS_MAIN(TDavHostileTest)
#include "tst_dav_hostile.moc"
