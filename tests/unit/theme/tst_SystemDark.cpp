// The system's light or dark preference, read from a settings portal served on a private session
// bus, and from a stand-in gsettings program on the test's own search path.

#include "uTestSupport.h"
#include "uTheme.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QTest>
#include <QThread>

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// Answers Read like the desktop portal; an invalid answer is the portal's "not found" error.
class TPortalStub : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
  // Called on the test's thread while Read runs on the stub's; the lock keeps the value and its
  // nesting together as one answer.
  void SetAnswer(const QVariant& Value, bool Nested) {
    QMutexLocker Lock(&FLock);
    FAnswer = Value;
    FNested = Nested;
  }

public Q_SLOTS:
  QDBusVariant Read(const QString& Namespace, const QString& Key) {
    QMutexLocker Lock(&FLock);
    if (Namespace != QLatin1String("org.freedesktop.appearance") || Key != QLatin1String("color-scheme") ||
        !FAnswer.isValid()) {
      // Once the error reply is sent, QtDBus ignores the slot's return value, so the empty variant
      // below never reaches the caller.
      sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("not found"));
      return {};
    }
    // The return type already wraps the answer once. Nested adds a second layer, so 1 arrives as a
    // variant holding a variant holding 1.
    return FNested ? QDBusVariant(QVariant::fromValue(QDBusVariant(FAnswer))) : QDBusVariant(FAnswer);
  }

private:
  QMutex FLock;
  QVariant FAnswer;
  bool FNested = false;
};

// Only what the test needs: no service activation, so an absent portal stays absent.
const char* BusConfig = "<busconfig>\n"
                        "  <type>session</type>\n"
                        "  <listen>unix:dir=%1</listen>\n"
                        "  <auth>EXTERNAL</auth>\n"
                        "  <policy context=\"default\">\n"
                        "    <allow send_destination=\"*\"/><allow receive_sender=\"*\"/><allow own=\"*\"/>\n"
                        "  </policy>\n"
                        "</busconfig>\n";

} // namespace

// One private bus and one portal stub serve all the tests. Each row first sets what the portal and
// gsettings will answer and then asks the theme code on the test's thread. The stub lives on a
// thread of its own, so it can answer while the test's thread is still inside that call.
class TSystemDarkTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();
  void cleanup();
  void systemUsesDark_data();
  void systemUsesDark();
  void systemMode();

private:
  void SetPortal(bool Running, const QVariant& Answer, bool Nested = false);
  void UseGsettings(const QString& Script);

  TTestHome FHome;
  const TTestPath FPrograms;
  QProcess FDaemon;
  QByteArray FAddress;
  QThread FStubThread;
  TPortalStub* FStub = nullptr;
  // Whether the stub's connection owns the portal's name now; SetPortal uses it to register or
  // release the name only on a change.
  bool FRegistered = false;
};

void TSystemDarkTest::initTestCase() {
  const QString Config = FHome.Path() + QStringLiteral("/bus.conf");
  // The home folder replaces %1, so the daemon creates its socket there.
  WriteTestFile(Config, QString::fromLatin1(BusConfig).arg(FHome.Path()).toUtf8());
  // Without forking, the daemon stays the child that FDaemon started, and terminate reaches it at
  // the end. It prints its address on the standard output, which is read below.
  const QStringList Args = {QStringLiteral("--config-file=") + Config, QStringLiteral("--nofork"),
                            QStringLiteral("--print-address")};
  FDaemon.start(SystemProgram(QStringLiteral("dbus-daemon")), Args);
  QVERIFY2(FDaemon.waitForStarted(), "dbus-daemon cannot be started");
  // Waiting also ends when the daemon exits early. The address is then empty, and the check below
  // fails with the daemon's own error output instead of running into the time limit.
  QTRY_VERIFY_WITH_TIMEOUT(FDaemon.canReadLine() || FDaemon.state() == QProcess::NotRunning, 10000);
  FAddress = FDaemon.readLine().trimmed();
  QVERIFY2(!FAddress.isEmpty(), FDaemon.readAllStandardError().constData());
  // Before the first use of the session bus, which QtDBus then keeps for the process.
  qputenv("DBUS_SESSION_BUS_ADDRESS", FAddress);

  FStub = new TPortalStub;
  FStub->moveToThread(&FStubThread);
  FStubThread.start();
  // A connection of its own, under its own name, keeps the stub apart from the session bus
  // connection. Registering the object does not claim the portal's service name yet; SetPortal
  // does that.
  QDBusConnection Stub = QDBusConnection::connectToBus(QString::fromUtf8(FAddress), QStringLiteral("portal"));
  QVERIFY(Stub.isConnected());
  QVERIFY(Stub.registerObject(PortalPath, FStub, QDBusConnection::ExportAllSlots));
}

void TSystemDarkTest::cleanupTestCase() {
  // The order matters: first no more calls can come in, then the stub's thread ends, and only then
  // may the stub be deleted from this thread. The daemon goes last.
  QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
  FStubThread.quit();
  FStubThread.wait();
  delete FStub;
  FDaemon.terminate();
  FDaemon.waitForFinished();
}

// Runs after each row and brings back the address that the row without a session bus removes.
void TSystemDarkTest::cleanup() {
  qputenv("DBUS_SESSION_BUS_ADDRESS", FAddress);
}

void TSystemDarkTest::SetPortal(bool Running, const QVariant& Answer, bool Nested) {
  // The answer is in place before the name appears on the bus, so a caller never gets the previous
  // row's answer from a portal that has just started.
  FStub->SetAnswer(Answer, Nested);
  QDBusConnection Stub(QStringLiteral("portal"));
  if (Running && !FRegistered)
    QVERIFY(Stub.registerService(PortalService));
  else if (!Running && FRegistered)
    QVERIFY(Stub.unregisterService(PortalService));
  FRegistered = Running;
}

// An empty Script leaves gsettings off PATH.
void TSystemDarkTest::UseGsettings(const QString& Script) {
  // The folder is shared by all rows, so the previous row's script has to go first. The new one
  // exits with 2 unless it is called with exactly the expected arguments, so a wrong query reads
  // as a failure.
  QFile::remove(FPrograms.Folder() + QStringLiteral("/gsettings"));
  if (!Script.isEmpty())
    FPrograms.AddScript(QStringLiteral("gsettings"),
                        QByteArray("#!/bin/sh\n"
                                   "[ \"$*\" = \"get org.gnome.desktop.interface color-scheme\" ] || exit 2\n") +
                            Script.toUtf8() + '\n');
}

void TSystemDarkTest::systemUsesDark_data() {
  QTest::addColumn<bool>("Bus");
  QTest::addColumn<bool>("Portal");
  QTest::addColumn<QVariant>("Answer");
  QTest::addColumn<bool>("Nested");
  QTest::addColumn<QString>("Gsettings");
  QTest::addColumn<bool>("Dark");
  const QString GnomeDark = QStringLiteral("echo \"'prefer-dark'\"");
  const QString GnomeDefault = QStringLiteral("echo \"'default'\"");
  const QVariant None;
  // In the rows where the portal decides, gsettings is set to say the opposite: here 'default'
  // would give false, so true can only come from the portal's 1.
  QTest::newRow("portal: dark") << true << true << QVariant(1u) << false << GnomeDefault << true;
  QTest::newRow("portal: dark, nested variant") << true << true << QVariant(1u) << true << GnomeDefault << true;
  QTest::newRow("portal: no preference") << true << true << QVariant(0u) << false << GnomeDark << false;
  QTest::newRow("portal: light") << true << true << QVariant(2u) << true << GnomeDark << false;
  // The text "1" could be converted to the number 1, but it must not count as an answer; gsettings
  // decides instead.
  QTest::newRow("portal: not a number, gnome dark") << true << true << QVariant(QStringLiteral("1")) << false
                                                    << GnomeDark << true;
  QTest::newRow("portal: setting unknown, gnome dark") << true << true << None << false << GnomeDark << true;
  QTest::newRow("no portal, gnome dark") << true << false << None << false << GnomeDark << true;
  QTest::newRow("no portal, gnome default") << true << false << None << false << GnomeDefault << false;
  QTest::newRow("no portal, gnome light") << true << false << None << false << "echo \"'prefer-light'\"" << false;
  // The output says dark, yet the exit code 1 makes it worthless: the result is false.
  QTest::newRow("no portal, gsettings fails") << true << false << None << false
                                              << "echo \"'prefer-dark'\"; exit 1" << false;
  QTest::newRow("no portal, no gsettings") << true << false << None << false << QString() << false;
  // The stub still runs and would answer 2, which gives false. The expected true shows that the
  // portal is not asked once the address is gone, even if a connection from earlier rows is still
  // open.
  QTest::newRow("no session bus, gnome dark") << false << true << QVariant(2u) << false << GnomeDark << true;
}

void TSystemDarkTest::systemUsesDark() {
  QFETCH(bool, Bus);
  QFETCH(bool, Portal);
  QFETCH(QVariant, Answer);
  QFETCH(bool, Nested);
  QFETCH(QString, Gsettings);
  QFETCH(bool, Dark);
  SetPortal(Portal, Answer, Nested);
  UseGsettings(Gsettings);
  if (!Bus)
    qunsetenv("DBUS_SESSION_BUS_ADDRESS"); // and XDG_RUNTIME_DIR holds no bus socket
  QCOMPARE(SystemUsesDark(), Dark);
}

void TSystemDarkTest::systemMode() {
  // With no gsettings to fall back on, the system mode can follow only the portal. It has to turn
  // from dark to light between the two rounds within one process, while the two fixed modes ignore
  // the portal.
  UseGsettings(QString());
  for (const uint Scheme : {1u, 2u}) {
    SetPortal(true, Scheme);
    QCOMPARE(IsDarkMode(tmSystem), Scheme == 1);
    QVERIFY(IsDarkMode(tmDark));
    QVERIFY(!IsDarkMode(tmLight));
  }
}

QTEST_GUILESS_MAIN(TSystemDarkTest)
#include "tst_SystemDark.moc"
