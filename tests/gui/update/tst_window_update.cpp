// The update check of the running window against a web server on 127.0.0.1: once a day at start, a
// version the user turned down is not offered again, a day already checked sends no request, the
// check at start can be turned off, and the palette's check still asks and opens the download page.
// labels: window
#include "../commands/tst_window_commands.h"

#include "uCommandTable.h"
#include "uHttpFixture.h"
#include "uUpdate.h"

#include <QCheckBox>
#include <QDate>
#include <QDesktopServices>
#include <QScopeGuard>
#include <QUrl>

namespace {

const QByteArray Newer = "{\"version\":\"99.0\",\"notes\":\"Faster.\",\"url\":\"https://parlane.example/get\"}";

QString Today() { return QDate::currentDate().toString(LastUpdateCheckFormat); }

bool IsOffer(TDialogForm* D) { return ButtonOf(D, Tr("Update.Open")) != nullptr; }

// Ticks the box not to offer this version again, then answers Caption.
std::function<void(TDialogForm*)> TickAndAnswer(const char* Caption) {
  return [Caption](TDialogForm* D) {
    QCheckBox* Box = D->findChild<QCheckBox*>();
    QVERIFY(Box);
    ClickCheckBox(Box);
    ClickButton(D, Tr(Caption));
  };
}

class TUpdateWindow : public TCommandWindow {
public:
  TUpdateWindow() : Address("PARLANE_UPDATE_URL", Server.Url(QStringLiteral("latest.json")).toUtf8()) {
    Server.Put(QStringLiteral("latest.json"), Newer);
  }
  // Settings in English with the update state given.
  void WriteUpdateSettings(bool Auto, const QString& LastCheck, const QString& Notified) const {
    const QString General = QStringLiteral("[General]\nLanguage=en\nTerminalHost=xterm\nAutoCheckUpdates=%1\n"
                                           "LastUpdateCheck=%2\nLastNotifiedVersion=%3\n")
                                .arg(Auto ? QStringLiteral("true") : QStringLiteral("false"), LastCheck, Notified);
    WriteTestFile(SettingsFile(), (General + PanelSectionText("LeftPanel", TPanelSettings{{Root}}) +
                                   PanelSectionText("RightPanel", TPanelSettings{{Root}}))
                                      .toUtf8());
  }
  // The requests a second after the start: a check at start would have asked by then.
  int RequestsAfterStart() {
    QTest::qWait(1000);
    return int(Server.Requests().size());
  }

  THttpFixture Server;
  const TEnvVar Address;
};

} // namespace

class TWindowUpdateTest : public QObject {
  Q_OBJECT
  QList<QUrl> FOpened;

public Q_SLOTS:
  void RecordUrl(const QUrl& Url) { FOpened << Url; }

private Q_SLOTS:
  void theFirstStartOfADayOffersANewerVersion() {
    TUpdateWindow F;
    REQUIRE_HTTP_SERVER(F.Server);
    F.WriteUpdateSettings(true, QStringLiteral("2020-01-01"), QString());
    TDialogScript Script({{IsOffer, TickAndAnswer("Update.Later")}});
    F.Start(); // the offer may take the keyboard before the start-up is seen to end
    QVERIFY(F.Form->isVisible());
    QVERIFY(QTest::qWaitFor([&] { return Script.Finished(); }, 20000));
    QVERIFY(Script.Texts[0].contains(TranslateFmt(QStringLiteral("Update.Available"), {"99.0", AppVersion()}) +
                                     QStringLiteral("\n\nFaster.")));
    QCOMPARE(F.Form->Config().LastUpdateCheck, Today());
    QCOMPARE(F.Form->Config().LastNotifiedVersion, QStringLiteral("99.0")); // ticked, though not opened
    QVERIFY(!QFile::exists(F.OpenRecord));
    QTRY_COMPARE_WITH_TIMEOUT(F.Server.Requests().size(), 1, 10000); // logged once answered
  }

  void noRequestAtStart_data() {
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QString>("lastCheck");
    QTest::newRow("already checked today") << true << "";
    QTest::newRow("turned off") << false << "2020-01-01";
  }
  void noRequestAtStart() {
    QFETCH(bool, automatic);
    QFETCH(QString, lastCheck);
    TUpdateWindow F;
    REQUIRE_HTTP_SERVER(F.Server);
    F.WriteUpdateSettings(automatic, lastCheck.isEmpty() ? Today() : lastCheck, QString());
    TStrayDialogs Stray;
    QVERIFY(F.Start());
    QCOMPARE(F.RequestsAfterStart(), 0);
    QCOMPARE(Stray.Count(), 0);
  }

  void aTurnedDownVersionIsNotOfferedAtStart() {
    TUpdateWindow F;
    REQUIRE_HTTP_SERVER(F.Server);
    F.WriteUpdateSettings(true, QStringLiteral("2020-01-01"), QStringLiteral("99.0"));
    TStrayDialogs Stray;
    QVERIFY(F.Start());
    QVERIFY(QTest::qWaitFor([&] { return F.Server.Requests().size() == 1; }, 20000));
    QTest::qWait(500);
    QCOMPARE(Stray.Count(), 0);
  }

  // The palette's check asks whatever the settings say, and opens the page on the user's yes, when
  // it is a web page.
  void thePaletteChecksAndOpensThePage_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opened");
    QTest::newRow("a web page") << "https://parlane.example/get" << true;
    QTest::newRow("a local file") << "file:///etc/passwd" << false;
  }
  void thePaletteChecksAndOpensThePage() {
    QFETCH(QString, url);
    QFETCH(bool, opened);
    TUpdateWindow F;
    REQUIRE_HTTP_SERVER(F.Server);
    F.Server.Put(QStringLiteral("latest.json"), "{\"version\":\"99.0\",\"url\":\"" + url.toUtf8() + "\"}");
    F.WriteUpdateSettings(false, QStringLiteral("2020-01-01"), QStringLiteral("99.0"));
    QVERIFY(F.Start());
    FOpened.clear();
    for (const char* Scheme : {"https", "file"})
      QDesktopServices::setUrlHandler(QString::fromLatin1(Scheme), this, "RecordUrl");
    const auto Unset = qScopeGuard([] {
      for (const char* Scheme : {"https", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(Scheme));
    });
    TDialogScript Script({{IsOffer, Click("Update.Open")}});
    F.Form->RunCommand(cmCheckForUpdate);
    QVERIFY(QTest::qWaitFor([&] { return Script.Finished(); }, 20000));
    QCOMPARE(FOpened, opened ? QList<QUrl>{QUrl(url)} : QList<QUrl>{});
    QCOMPARE(F.Form->Config().LastUpdateCheck, QStringLiteral("2020-01-01")); // untouched by a check on request
  }

  void thePaletteSaysWhenThereIsNothingNewer() {
    TUpdateWindow F;
    REQUIRE_HTTP_SERVER(F.Server);
    F.Server.Put(QStringLiteral("latest.json"), "{\"version\":\"0.0.1\"}");
    F.WriteUpdateSettings(false, QString(), QString());
    QVERIFY(F.Start());
    TDialogScript Script({{IsMessage, PressReturn}});
    F.Form->RunCommand(cmCheckForUpdate);
    QVERIFY(QTest::qWaitFor([&] { return Script.Finished(); }, 20000));
    QCOMPARE(Script.Texts[0], TranslateFmt(QStringLiteral("Update.UpToDate"), {AppVersion()}));
  }
};

QTEST_MAIN(TWindowUpdateTest)
#include "tst_window_update.moc"
