// The window title as the window system shows it: the real program on a real X server (Xvfb), its
// title read back with xwininfo. Qt adds the application's display name to every title that does not
// end with it, so a title the program makes must not be extended a second time.
#include "uTestSupport.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

namespace {

// The tools come with scripts/install-deps --test; in CI their absence is a failure.
QString Tool(const QString& Name) { return QStandardPaths::findExecutable(Name); }

// The names of the top windows whose name contains Part, on Display.
QStringList WindowNames(const QString& Display, const QString& Part) {
  QProcess Info;
  Info.start(Tool(QStringLiteral("xwininfo")),
             {QStringLiteral("-display"), Display, QStringLiteral("-root"), QStringLiteral("-children")});
  if (!Info.waitForFinished(10000))
    return {};
  QStringList Names;
  const QRegularExpression Line(QStringLiteral("^\\s*0x[0-9a-f]+ \"(.*)\": \\("));
  for (const QString& L : QString::fromUtf8(Info.readAllStandardOutput()).split(u'\n'))
    if (const QRegularExpressionMatch M = Line.match(L); M.hasMatch() && M.captured(1).contains(Part))
      Names << M.captured(1);
  return Names;
}

} // namespace

class TWindowTitleTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void titleNamesTheProductOnce() {
    for (const char* Name : {"Xvfb", "xwininfo"})
      if (Tool(QString::fromLatin1(Name)).isEmpty()) {
        if (qgetenv("CI") == "true")
          QFAIL(qPrintable(QStringLiteral("%1 is missing (scripts/install-deps --test)").arg(QLatin1String(Name))));
        QSKIP("Xvfb or xwininfo is not installed (scripts/install-deps --test brings them)");
      }
    QProcess Server;
    // Xvfb picks a free display itself and tells its number on standard output.
    Server.start(Tool(QStringLiteral("Xvfb")),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                  QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x800x24")});
    QVERIFY(Server.waitForStarted(10000));
    const auto StopServer = qScopeGuard([&Server] {
      Server.terminate();
      Server.waitForFinished(10000);
    });
    QVERIFY(QTest::qWaitFor([&Server] { return Server.canReadLine(); }, 10000));
    const QString Display = u':' + QString::fromLatin1(Server.readLine().trimmed());

    TTestHome Home;
    const QString Folder = Home.Path() + QStringLiteral("/shown");
    QVERIFY(QDir().mkpath(Folder));
    WriteTestFile(Home.ConfigDir() + QStringLiteral("/parlane/parlane.ini"),
                  QStringLiteral("[General]\nLanguage=en\n[Theme]\nMode=light\n[LeftPanel]\nTabCount=1\nTab0=%1\n"
                                 "[RightPanel]\nTabCount=1\nTab0=%1\n")
                      .arg(Folder)
                      .toUtf8());
    QProcess Program;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("DISPLAY"), Display);
    Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    Env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    Program.setProcessEnvironment(Env);
    Program.start(qEnvironmentVariable("PARLANE_EXE"), QStringList());
    QVERIFY(Program.waitForStarted(10000));
    const auto StopProgram = qScopeGuard([&Program] {
      Program.kill();
      Program.waitForFinished(10000);
    });

    const QString Expected = QStringLiteral("Parlane - ") + Folder;
    QStringList Names;
    QVERIFY(QTest::qWaitFor(
        [&] {
          Names = WindowNames(Display, Folder);
          return !Names.isEmpty();
        },
        20000));
    QCOMPARE(Names, QStringList{Expected});
  }
};

QTEST_GUILESS_MAIN(TWindowTitleTest)
#include "tst_window_title.moc"
