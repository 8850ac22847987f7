/*
 * Runs a Python web server as a child process and learns its port and its requests from what it
 * prints. The constructor collects output until the port line appears; until then the port stays
 * 0, which counts as not running, and on failure the error text holds the output so far. Requests
 * goes on filling the same log, so lines read during the start still count.
 */
#include "uHttpFixture.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

namespace {

// Listens and holds every connection open without a word, as a server that hangs does.
const char SilentServer[] = "import socket, sys, time\n"
                            "s = socket.socket()\n"
                            "s.bind(('127.0.0.1', 0))\n"
                            "s.listen(16)\n"
                            "print('Serving HTTP on 127.0.0.1 port %d' % s.getsockname()[1], flush=True)\n"
                            "held = []\n"
                            "while True:\n"
                            "    c, _ = s.accept()\n"
                            "    held.append(c)\n"
                            "    print('\"HANG / HTTP/1.1\"', file=sys.stderr, flush=True)\n";

} // namespace

THttpFixture::THttpFixture(bool Silent) {
  const QString Python = SystemProgram(QStringLiteral("python3"));
  if (Python.isEmpty()) {
    FError = QStringLiteral("python3 is missing");
    return;
  }
  FServer.setWorkingDirectory(FDir.path());
  // http.server prints its port on standard output but logs requests on standard error.
  FServer.setProcessChannelMode(QProcess::MergedChannels); // the port line and the request log
  if (Silent)
    FServer.start(Python, {QStringLiteral("-u"), QStringLiteral("-c"), QString::fromLatin1(SilentServer)});
  else
    FServer.start(Python, {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
                           QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), FDir.path()});
  const QRegularExpression Serving(QStringLiteral("port (\\d+)"));
  // Ends after ten seconds, or sooner when Python exits; the short waits below let an early exit
  // be noticed.
  for (QDeadlineTimer Limit(10000); !Limit.hasExpired() && FServer.state() != QProcess::NotRunning;) {
    FServer.waitForReadyRead(200);
    FLog += FServer.readAllStandardOutput();
    if (const QRegularExpressionMatch M = Serving.match(QString::fromUtf8(FLog)); M.hasMatch()) {
      FPort = M.captured(1).toInt();
      return;
    }
  }
  FError = QStringLiteral("the web server did not start: ") + QString::fromUtf8(FLog);
}

// Neither server ends by itself. Waiting here means the process is gone before FDir, destroyed
// after FServer, removes the folder.
THttpFixture::~THttpFixture() {
  FServer.kill();
  FServer.waitForFinished(5000);
}

QString THttpFixture::Url(const QString& Path) const {
  // Path goes in last, so an escape such as %20 in it isn't taken for a place marker.
  return QStringLiteral("http://127.0.0.1:%1/%2").arg(FPort).arg(Path);
}

void THttpFixture::Put(const QString& Name, const QByteArray& Data) const { WriteTestFile(FDir.filePath(Name), Data); }

QStringList THttpFixture::Requests() {
  FServer.waitForReadyRead(100);
  FLog += FServer.readAllStandardOutput();
  QStringList Lines;
  // A log line holding "GET /a.txt HTTP/1.1" in quotes yields GET /a.txt; the silent server's line
  // yields HANG / for each connection.
  const QRegularExpression Request(QStringLiteral("\"([A-Z]+ /[^ ]*) HTTP/1\\.[01]\""));
  for (const QString& Line : QString::fromUtf8(FLog).split(u'\n'))
    if (const QRegularExpressionMatch M = Request.match(Line); M.hasMatch())
      Lines << M.captured(1);
  return Lines;
}
