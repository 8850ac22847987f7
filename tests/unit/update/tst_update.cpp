// The update check against a real web server on 127.0.0.1: what a reply means, what a failure says,
// and that a server that never answers ends the check within its time limits.
#include "uHttpFixture.h"
#include "uLang.h"
#include "uUpdate.h"

#include <QCoreApplication>
#include <QTest>

// Every test that fetches starts its own server and points PARLANE_UPDATE_URL at it, so no reply
// depends on another test.
class TUpdateTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void versionsCompare_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    // The result is 1 when a is the newer version, -1 when b is, and 0 when they are equal.
    QTest::addColumn<int>("result");
    QTest::newRow("a longer number") << "1.10" << "1.9" << 1;
    QTest::newRow("a missing part is 0") << "1.2" << "1.2.0" << 0;
    // As text "2" would sort after "10"; as numbers 2 is less than 10.
    QTest::newRow("numbers, not text") << "2" << "10" << -1;
    QTest::newRow("blanks around") << " 0.2 " << "0.1.9" << 1;
    // The whole part "2-beta" counts as 0, not as 2, so it equals "0".
    QTest::newRow("letters count as 0") << "2-beta" << "0" << 0;
    QTest::newRow("equal") << "3.1.4" << "3.1.4" << 0;
  }
  void versionsCompare() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QTEST(CompareVersions(a, b), "result");
  }

  void replies_data() {
    QTest::addColumn<QByteArray>("body"); // served as /latest.json; empty: nothing there (404)
    QTest::addColumn<QString>("error");   // what the error holds; empty: none
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("notes");
    QTest::newRow("a newer version") << QByteArray("{\"version\":\"99.0\",\"notes\":\"Faster.\",\"url\":\"https://x/\"}") << ""
                                     << "99.0" << "Faster.";
    QTest::newRow("no notes") << QByteArray("{\"version\":\"1.2\",\"url\":null}") << "" << "1.2" << "";
    QTest::newRow("nothing there") << QByteArray() << "404" << "" << "";
    QTest::newRow("an array") << QByteArray("[{\"version\":\"9\"}]") << Translate("Update.InvalidReply") << "" << "";
    // The notes are filled in although the reply is refused: after an error, only the empty
    // version is to be relied on.
    QTest::newRow("no version") << QByteArray("{\"notes\":\"x\"}") << Translate("Update.InvalidReply") << "" << "x";
    QTest::newRow("no JSON") << QByteArray("<html>") << Translate("Update.InvalidReply") << "" << "";
  }
  void replies() {
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    THttpFixture Server;
    REQUIRE_HTTP_SERVER(Server);
    // Without the file the server answers 404, and that number has to appear in the error.
    if (!body.isEmpty())
      Server.Put(QStringLiteral("latest.json"), body);
    const TEnvVar Address("PARLANE_UPDATE_URL", Server.Url(QStringLiteral("latest.json")).toUtf8());
    TUpdateInfo Info;
    const QString Said = FetchUpdateInfo(Info);
    // Every string contains the empty string, so a row without an error needs its own check that
    // nothing was said.
    QVERIFY2(error.isEmpty() ? Said.isEmpty() : Said.contains(error), qPrintable(Said));
    QTEST(Info.Version, "version");
    QTEST(Info.Notes, "notes");
    // The server logs a request once it answered it: the line may come a little later.
    QTRY_COMPARE_WITH_TIMEOUT(Server.Requests(), QStringList{QStringLiteral("GET /latest.json")}, 10000);
  }

  void aServerThatNeverAnswersEndsTheCheck() {
    THttpFixture Server(true);
    REQUIRE_HTTP_SERVER(Server);
    const TEnvVar Address("PARLANE_UPDATE_URL", Server.Url(QStringLiteral("latest.json")).toUtf8());
    TUpdateInfo Info;
    // The call blocks the test, so getting past this line at all shows that the check gave up by
    // itself.
    const QString Said = FetchUpdateInfo(Info);
    // Only the presence of an error is checked, not its words.
    QVERIFY(!Said.isEmpty());
    QVERIFY(Info.Version.isEmpty());
  }

  void theAnswerComesOnTheMainThread() {
    THttpFixture Server;
    REQUIRE_HTTP_SERVER(Server);
    Server.Put(QStringLiteral("latest.json"), "{\"version\":\"99.0\"}");
    const TEnvVar Address("PARLANE_UPDATE_URL", Server.Url(QStringLiteral("latest.json")).toUtf8());
    int Calls = 0;
    bool Newer = false, OnMainThread = false;
    CheckForUpdate([&](bool HasUpdate, const TUpdateInfo&, const QString&) {
      // Calls are counted rather than flagged, so that a second answer would show in the
      // comparison below.
      ++Calls;
      Newer = HasUpdate;
      OnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    // qWaitFor() keeps handling events while it waits. A plain sleep would hold up the main
    // thread, and an answer queued for it could not arrive.
    QVERIFY(QTest::qWaitFor([&] { return Calls > 0; }, 20000));
    QCOMPARE(Calls, 1);
    QVERIFY(Newer);
    QVERIFY(OnMainThread);
  }
};

QTEST_GUILESS_MAIN(TUpdateTest)
#include "tst_update.moc"
