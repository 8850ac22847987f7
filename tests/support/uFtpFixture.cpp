/*
 * Runs one FTP server, pyftpdlib or vsftpd, on a loopback port for the life of an object. The
 * constructor checks the tools, makes the folders and a password, and calls the start method for
 * the chosen kind. Both start methods launch the program through Launch, which fills FProcess, and
 * then wait until the server is ready: pyftpdlib picks a port and prints it, while vsftpd is given
 * one and is tested by connecting. Pause, Resume and Stop signal the process group made in Launch.
 * The file server.log supplies the error texts and the count of logins.
 */
#include "uFtpFixture.h"

#include "uPlatformRemove.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Debian's interpreter, which has pyftpdlib; another python3 first on the search path may not.
const QString Python = QStringLiteral("/usr/bin/python3");
const QString Vsftpd = QStringLiteral("/usr/sbin/vsftpd");
const QString Openssl = QStringLiteral("/usr/bin/openssl");
// The limit applies to each wait separately (probe, process start, readiness), so a whole start
// may take longer.
constexpr int StartWaitMs = 10000;

// argv: root folder, password, "anonymous" or "users-only". Prints "PORT <n>" once it listens.
const char PyftpdlibScript[] = R"(import os, sys, time
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, BufferedIteratorProducer
from pyftpdlib.servers import FTPServer

root, password, anonymous = sys.argv[1], sys.argv[2], sys.argv[3] == "anonymous"
endless = os.path.join(root, "endless")
endless_slowly = os.path.join(root, "endless-slowly")

def lines_without_end(lines, pause):
    chunk = b"type=file;size=1; f\r\n" * lines
    while True:
        time.sleep(pause)
        yield chunk

class Handler(FTPHandler):
    auth_failed_timeout = 0
    # Names are bytes: those that are not UTF-8 pass through unchanged.
    unicode_errors = "surrogateescape"

    # The folders need not exist: their listings are made up here.
    def ftp_MLSD(self, path):
        path = os.path.normpath(path)
        if path not in (endless, endless_slowly):
            return FTPHandler.ftp_MLSD(self, path)
        lines = lines_without_end(4096, 0) if path == endless else lines_without_end(16, 0.01)
        self.push_dtp_data(BufferedIteratorProducer(lines), isproducer=True, cmd="MLSD")
        return path

authorizer = DummyAuthorizer()
authorizer.add_user("tester", password, root, perm="elradfmwMT")
authorizer.add_user("notime", password, root, perm="elradfmw")
if anonymous:
    authorizer.add_anonymous(root, perm="elradfmwMT")
Handler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), Handler)
print("PORT %d" % server.socket.getsockname()[1], flush=True)
server.serve_forever()
)";

// A program that cannot be started, runs past the limit, crashes or returns a code other than 0
// counts as not running.
bool ProbeRuns(const QString& Program, const QStringList& Args) {
  QProcess P;
  P.start(Program, Args);
  return P.waitForFinished(StartWaitMs) && P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
}

bool Accepts(int Port) {
  const int Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port and address go in network byte order: port 2121 is 0x0849 and is stored as the bytes 08
  // 49.
  Address.sin_port = htons(quint16(Port));
  // The test of Fd comes first, so connect is not called without a socket. The connection is
  // closed right away; it only shows that something listens.
  const bool Connected = Fd >= 0 && ::connect(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0;
  if (Fd >= 0)
    ::close(Fd);
  return Connected;
}

QByteArray Name(const QString& Path) { return QFile::encodeName(Path); }

} // namespace

TFtpFixture::TFtpFixture(TServer Server) : FServer(Server) {
  if (!Available(Server)) {
    FError = Missing(Server);
    return;
  }
  // The second folder is the one the vsftpd settings name as secure_chroot_dir.
  if (!QDir().mkpath(Root()) || !QDir().mkpath(FDir.path() + QStringLiteral("/empty"))) {
    FError = QStringLiteral("cannot make the folders of the FTP server in ") + FDir.path();
    return;
  }
  FPassword = QString::number(QRandomGenerator::system()->generate64(), 36);
  if (Server == fsPyftpdlib || Server == fsPyftpdlibUsersOnly) {
    StartPyftpdlib();
  } else {
    StartVsftpd(Server == fsVsftpdTls);
  }
}

// Qt's temporary folder cannot remove names that are not UTF-8, which the tests put there.
TFtpFixture::~TFtpFixture() {
  // The server must be gone before the tree is removed, or it could still add files to it.
  Stop();
  RemoveTree(FDir.path(), [](TRemoveEvent, const QString&, int) {});
}

bool TFtpFixture::Available(TServer Server) {
  // The static is worked out once per process, so Python is started for the probe at most once,
  // however many tests ask.
  static const bool HasPyftpdlib =
      QFileInfo(Python).isExecutable() && ProbeRuns(Python, {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")});
  if (Server == fsPyftpdlib || Server == fsPyftpdlibUsersOnly)
    return HasPyftpdlib;
  // Plain vsftpd needs no certificate, so openssl counts only for the TLS kind.
  return QFileInfo(Vsftpd).isExecutable() && (Server == fsVsftpd || QFileInfo(Openssl).isExecutable());
}

QString TFtpFixture::Missing(TServer Server) {
  if (Server == fsPyftpdlib || Server == fsPyftpdlibUsersOnly)
    return QStringLiteral("pyftpdlib for /usr/bin/python3 is missing (package python3-pyftpdlib)");
  return QStringLiteral("/usr/sbin/vsftpd or /usr/bin/openssl is missing (packages vsftpd, openssl)");
}

// vsftpd runs without chroot here, so a client sees the served folder under its full path;
// pyftpdlib shows its root folder as '/'. Both forms end with a slash, so a relative name can be
// appended directly.
QString TFtpFixture::Home() const { return FServer == fsVsftpd || FServer == fsVsftpdTls ? Root() + u'/' : QStringLiteral("/"); }

QString TFtpFixture::Url(const QString& UserInfo, const QString& Path) const {
  const QString Login = UserInfo.isEmpty() ? QString() : UserInfo + u'@';
  // arg() works on the port part alone, so a %1 or %20 in Path or UserInfo is not taken for a
  // placeholder. Both go in as given, without encoding.
  return QStringLiteral("ftp://") + Login + QStringLiteral("127.0.0.1:%1").arg(FPort) + Path;
}

bool TFtpFixture::Run(const QString& Program, const QStringList& Args) {
  QProcess P;
  P.start(Program, Args);
  if (P.waitForFinished(30000) && P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0)
    return true;
  FError = Program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(P.readAllStandardError().trimmed());
  return false;
}

bool TFtpFixture::WriteFile(const QString& Name, const QByteArray& Data) {
  QFile F(FDir.path() + u'/' + Name);
  // A short write counts as a failure. F closes on return, so the data are written out before a
  // program started next reads the file.
  if (F.open(QIODevice::WriteOnly | QIODevice::Truncate) && F.write(Data) == Data.size())
    return true;
  FError = QStringLiteral("cannot write ") + F.fileName();
  return false;
}

// The server leads a process group of its own, so stopping it reaches the processes it forks per
// connection; it goes with the test even when the test crashes.
bool TFtpFixture::Launch(const QString& Program, const QStringList& Args) {
  auto Process = std::make_unique<QProcess>();
  Process->setStandardInputFile(QProcess::nullDevice());
  // The file is emptied at each launch, so after several attempts it holds only the words of the
  // last one.
  Process->setStandardErrorFile(FDir.path() + QStringLiteral("/server.log"));
  // This runs in the child before the program is executed, so the group exists before the server
  // can fork, and its number is the server's pid.
  Process->setChildProcessModifier([] {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  });
  Process->start(Program, Args);
  // Only a program that cannot be executed is caught here. One that starts and soon ends is
  // noticed by the loops of the callers.
  if (!Process->waitForStarted(StartWaitMs)) {
    FError = Program + QStringLiteral(" does not start: ") + Process->errorString();
    return false;
  }
  FProcess = std::move(Process);
  return true;
}

bool TFtpFixture::StartPyftpdlib() {
  const QString Script = FDir.path() + QStringLiteral("/server.py");
  // The arguments after the script's path become sys.argv[1] to sys.argv[3], so their order must
  // match the script.
  if (!WriteFile(QStringLiteral("server.py"), PyftpdlibScript) || !Launch(Python, {QStringLiteral("-u"), Script, Root(), FPassword,
                              FServer == fsPyftpdlib ? QStringLiteral("anonymous") : QStringLiteral("users-only")}))
    return false;
  QByteArray Said;
  for (int Waited = 0; Waited < StartWaitMs && FProcess->state() == QProcess::Running; Waited += 10) {
    FProcess->waitForReadyRead(10);
    Said += FProcess->readAllStandardOutput();
    // Output may come in pieces, such as "PORT 40" and then "123", so the number counts only once
    // the line end is there.
    if (Said.startsWith("PORT ") && Said.contains('\n')) {
      // In "PORT 40123" the line end is at index 10, so 10 - 5 = 5 characters are taken from index
      // 5.
      FPort = Said.mid(5, Said.indexOf('\n') - 5).toInt();
      return true;
    }
  }
  QFile Log(FDir.path() + QStringLiteral("/server.log"));
  Log.open(QIODevice::ReadOnly);
  FError = QStringLiteral("pyftpdlib did not start: ") + QString::fromLocal8Bit(Log.readAll().trimmed());
  Stop();
  return false;
}

bool TFtpFixture::StartVsftpd(bool Tls) {
  const QString Cert = CertificateFile();
  const QString Key = FDir.path() + QStringLiteral("/key.pem");
  // The certificate is made once, before the attempts, because it does not depend on the port.
  if (Tls && !Run(Openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                            "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout", Key, "-out", Cert}))
    return false;
  // run_as_launching_user: no change of user and no chroot, so it serves as whoever runs the test.
  QByteArray Settings = "listen=YES\nbackground=NO\nlisten_address=127.0.0.1\nrun_as_launching_user=YES\n"
                        "anonymous_enable=YES\nno_anon_password=YES\nlocal_enable=NO\nanon_root=" + Name(Root()) +
                        "\nwrite_enable=YES\nanon_upload_enable=YES\nanon_mkdir_write_enable=YES\n"
                        "anon_other_write_enable=YES\nanon_umask=022\nsecure_chroot_dir=" + Name(FDir.path()) +
                        "/empty\nseccomp_sandbox=NO\nxferlog_enable=NO\ndelay_failed_login=0\ndelay_successful_login=0\n";
  // Plain connections stay allowed beside TLS; the data connection needs no reuse of the control's
  // TLS session, which curl does not do.
  Settings += Tls ? "ssl_enable=YES\nrsa_cert_file=" + Name(Cert) + "\nrsa_private_key_file=" + Name(Key) +
                        "\nrequire_ssl_reuse=NO\nallow_anon_ssl=YES\nforce_anon_logins_ssl=NO\nforce_anon_data_ssl=NO\n"
                  : QByteArray("ssl_enable=NO\n");
  for (int Attempt = 0; Attempt < 3; ++Attempt) { // another program may take the port first
    FPort = FreeLoopbackPort();
    const QString Config = FDir.path() + QStringLiteral("/vsftpd.conf");
    // Both forms of Settings end with a line break, so the port can follow as a line of its own. A
    // failure to write or launch ends the method at once, as another port would not help.
    if (!WriteFile(QStringLiteral("vsftpd.conf"), Settings + "listen_port=" + QByteArray::number(FPort) + '\n') ||
        !Launch(Vsftpd, {Config}))
      return false;
    for (int Waited = 0; Waited < StartWaitMs && FProcess->state() == QProcess::Running; Waited += 10) {
      // A successful connection is the sign of readiness here, in place of the line that the
      // Python script prints.
      if (Accepts(FPort))
        return true;
      // Besides pausing for 10 ms, this lets QProcess see that the server ended, which stops the
      // loop.
      FProcess->waitForFinished(10);
    }
    QFile Log(FDir.path() + QStringLiteral("/server.log"));
    Log.open(QIODevice::ReadOnly);
    FError = QStringLiteral("vsftpd did not start: ") + QString::fromLocal8Bit(Log.readAll().trimmed());
    // Ends a server that runs but never accepted, and empties FProcess before the next attempt.
    Stop();
  }
  return false;
}

int TFtpFixture::Logins() const {
  QFile Log(FDir.path() + QStringLiteral("/server.log"));
  // Counts the log lines' closing words since the last launch; a log that cannot be opened gives
  // 0.
  return Log.open(QIODevice::ReadOnly) ? int(Log.readAll().count(" logged in.")) : 0;
}

// The signal goes to the whole group, so connections served by forked children stand still too.
// They stay open, as nothing is closed.
void TFtpFixture::Pause() {
  if (FProcess)
    ::kill(-pid_t(FProcess->processId()), SIGSTOP);
}

void TFtpFixture::Resume() {
  if (FProcess)
    ::kill(-pid_t(FProcess->processId()), SIGCONT);
}

void TFtpFixture::Stop() {
  if (!FProcess)
    return;
  // SIGKILL also ends stopped processes, so a paused server needs no Resume first.
  const pid_t Group = pid_t(FProcess->processId());
  ::kill(-Group, SIGKILL);
  FProcess->waitForFinished(10000);
  // With FProcess empty, a second Stop, a Pause or a Resume does nothing.
  FProcess.reset();
}
