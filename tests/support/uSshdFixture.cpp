#include "uSshdFixture.h"

// ShellQuoted lives beside the constructor that makes a test program answer as the password
// helper; using it links that constructor into every program with this fixture.
#include "uSftpFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <csignal>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// sshd insists on being started by its absolute path, and /usr/sbin is often not in an ordinary
// user's PATH.
const QString Sshd = QStringLiteral("/usr/sbin/sshd");
const QString SshKeygen = QStringLiteral("/usr/bin/ssh-keygen");

QByteArray Quoted(const QString& Path) { return ShellQuoted(QFile::encodeName(Path)); }

QByteArray LastLine(const QByteArray& Text) {
  // split gives at least one piece even for an empty text, so last() below has something to
  // return.
  const QList<QByteArray> Lines = Text.trimmed().split('\n');
  return Lines.last().trimmed();
}

} // namespace

TSshdFixture::TSshdFixture() : FSsh("PARLANE_SSH", QFile::encodeName(SshProgram())) {
  if (!Available()) {
    FError = QStringLiteral("no OpenSSH server and client on this machine (packages openssh-server, openssh-client)");
    return;
  }
  WriteSshProgram(true);
  const QString ClientKey = Folder() + QStringLiteral("/client_key");
  if (!MakeHostKey() || !Run(SshKeygen, {"-q", "-t", "ed25519", "-N", "", "-C", "", "-f", ClientKey}))
    return;
  QFile Public(ClientKey + QStringLiteral(".pub"));
  if (!Public.open(QIODevice::ReadOnly) || !WriteFile(QStringLiteral("authorized_keys"), Public.readAll()))
    return;
  // As root sshd insists on its privilege separation folder, which the system's service makes.
  if (::geteuid() == 0)
    ::mkdir("/run/sshd", 0755);
  for (int Attempt = 0; Attempt < 3 && !Running(); ++Attempt) { // another program may take the port first
    FPort = FreeLoopbackPort();
    Start();
  }
  KnowHostKey();
}

// The test account's password is locked again, so between runs it opens no login anywhere.
TSshdFixture::~TSshdFixture() {
  Stop();
  if (!FPassword.isEmpty())
    Run(QStringLiteral("/usr/sbin/usermod"), {QStringLiteral("-L"), QString::fromLatin1(PasswordUser)});
}

bool TSshdFixture::Available() {
  return QFileInfo(Sshd).isExecutable() && QFileInfo(SshKeygen).isExecutable() &&
         !SystemProgram(QStringLiteral("ssh")).isEmpty();
}

QString TSshdFixture::KeyUser() {
  const passwd* User = ::getpwuid(::geteuid());
  return User ? QString::fromLocal8Bit(User->pw_name) : QString();
}

QString TSshdFixture::Url(const QString& User, const QString& Path, int Port) const {
  return QStringLiteral("sftp://%1@127.0.0.1:%2%3").arg(User).arg(Port ? Port : FPort).arg(Path);
}

bool TSshdFixture::RestartWithNewHostKey() {
  // The old server must be gone before the new one can bind the same port. FPort and the
  // known-hosts file stay as they are, so the client finds a different key under an address it
  // knows. If a later step fails, no server is running.
  Stop();
  return MakeHostKey() && Start();
}

bool TSshdFixture::PreparePasswordUser() {
  if (::geteuid() != 0) {
    FError = QStringLiteral("password logins need root: sshd reads the password database");
    return false;
  }
  // Another test program may make the account at the same moment; what counts is that it exists.
  if (!::getpwnam(PasswordUser) && !Run(QStringLiteral("/usr/sbin/useradd"), {"-m", "-s", "/bin/bash", PasswordUser}) &&
      !::getpwnam(PasswordUser))
    return false;
  // A password nobody can know beforehand: the account is real, and the machine's own sshd may
  // take password logins.
  FPassword = QString::fromLatin1(QByteArray::number(QRandomGenerator::system()->generate64(), 36) +
                                  QByteArray::number(QRandomGenerator::system()->generate64(), 36));
  // chpasswd reads user:password lines from its input, which keeps the password off the command
  // line. Base 36 gives only digits and letters, so no colon or line break can spoil the line.
  return Run(QStringLiteral("/usr/sbin/chpasswd"), {}, QByteArray(PasswordUser) + ':' + FPassword.toLatin1() + '\n');
}

bool TSshdFixture::Run(const QString& Program, const QStringList& Args, const QByteArray& Input) {
  QProcess P;
  P.start(Program, Args);
  P.write(Input);
  // A program that reads its input to the end, as chpasswd does, would otherwise wait for more
  // until the time limit.
  P.closeWriteChannel();
  if (P.waitForFinished(30000) && P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0)
    return true;
  FError = Program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(P.readAllStandardError().trimmed());
  return false;
}

bool TSshdFixture::MakeHostKey() {
  const QString Key = Folder() + QStringLiteral("/host_ed25519");
  // ssh-keygen asks before it overwrites a key, and Run gives it no answer, so the old pair has to
  // go first.
  QFile::remove(Key);
  QFile::remove(Key + QStringLiteral(".pub"));
  return Run(SshKeygen, {"-q", "-t", "ed25519", "-N", "", "-C", "", "-f", Key});
}

bool TSshdFixture::WriteFile(const QString& Name, const QByteArray& Data) {
  QFile F(Folder() + '/' + Name);
  if (F.open(QIODevice::WriteOnly | QIODevice::Truncate) && F.write(Data) == Data.size())
    return true;
  FError = QStringLiteral("cannot write ") + F.fileName();
  return false;
}

// The fixture's settings stand in a configuration file, as a user's own would: what the session
// passes on the command line comes first for ssh and so wins, as it does on a user's machine.
void TSshdFixture::WriteSshProgram(bool WithKey) {
  const auto InQuotes = [](const QString& Path) { return '"' + QFile::encodeName(Path) + '"'; };
  QByteArray Config = "UserKnownHostsFile " + InQuotes(KnownHostsFile()) + "\nGlobalKnownHostsFile /dev/null\n";
  Config += WithKey ? "IdentityFile " + InQuotes(Folder() + QStringLiteral("/client_key")) + "\nIdentitiesOnly yes\n"
                    : QByteArray("PubkeyAuthentication no\n");
  const QByteArray Script = "#!/bin/sh\nexec " + Quoted(SystemProgram(QStringLiteral("ssh"))) + " -F " +
                            Quoted(Folder() + QStringLiteral("/ssh_config")) + " \"$@\"\n";
  if (WriteFile(QStringLiteral("ssh_config"), Config) && WriteFile(QStringLiteral("ssh"), Script))
    QFile::setPermissions(SshProgram(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString TSshdFixture::KnownHostsFile() const { return Folder() + QStringLiteral("/known_hosts"); }

QString TSshdFixture::HostKeyLine() const {
  QFile Public(Folder() + QStringLiteral("/host_ed25519.pub"));
  if (!Public.open(QIODevice::ReadOnly))
    return {};
  return QStringLiteral("[127.0.0.1]:%1 ").arg(FPort) + QString::fromLatin1(Public.readAll().trimmed());
}

void TSshdFixture::KnowHostKey() { WriteFile(QStringLiteral("known_hosts"), HostKeyLine().toLatin1() + '\n'); }

void TSshdFixture::ForgetHostKey() { QFile::remove(KnownHostsFile()); }

bool TSshdFixture::Start() {
  // The quotes keep a path with a space in it one value in the configuration.
  const auto Path = [this](const char* Name) { return QByteArray("\"") + QFile::encodeName(Folder()) + '/' + Name + '"'; };
  // StrictModes is off because sshd would otherwise refuse an authorized_keys file below a folder
  // that others can write to, such as /tmp. prohibit-password still lets root in with a key, which
  // KeyUser needs when the tests run as root.
  const QByteArray Config = "Port " + QByteArray::number(FPort) +
                            "\nListenAddress 127.0.0.1"
                            "\nHostKey " + Path("host_ed25519") +
                            "\nPidFile " + Path("sshd.pid") +
                            "\nAuthorizedKeysFile " + Path("authorized_keys") +
                            "\nStrictModes no"
                            "\nPasswordAuthentication yes"
                            "\nKbdInteractiveAuthentication no"
                            "\nUsePAM no"
                            "\nPermitRootLogin prohibit-password"
                            "\nSubsystem sftp /usr/lib/openssh/sftp-server\n";
  const QString ConfigFile = Folder() + QStringLiteral("/sshd_config");
  // sshd -t only checks the configuration and the host key, so a mistake there is reported in
  // sshd's own words before a server is launched.
  if (!WriteFile(QStringLiteral("sshd_config"), Config) || !Run(Sshd, {"-t", "-f", ConfigFile}))
    return false;

  const QString Log = Folder() + QStringLiteral("/sshd.log");
  // After a restart the log already holds a listening line for the same port. Reading from the old
  // end on keeps that line from being taken for the new server's.
  const qint64 LogStart = QFileInfo(Log).size(); // sshd appends to its log
  const auto Logged = [&Log, LogStart] {
    QFile F(Log);
    return F.open(QIODevice::ReadOnly) && F.seek(LogStart) ? F.readAll() : QByteArray();
  };
  // The process stays in this local pointer until it listens; on a failure below, destroying it
  // also kills the process, and FServer stays empty.
  auto Server = std::make_unique<QProcess>();
  Server->setStandardInputFile(QProcess::nullDevice());
  Server->setStandardOutputFile(QProcess::nullDevice());
  // Even a test that crashes leaves no server behind.
  Server->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  // -D keeps sshd in the foreground, so the process watched here and signalled by Stop is the
  // server itself and not a parent that has already ended.
  Server->start(Sshd, {"-D", "-f", ConfigFile, "-E", Log});
  // It listens once its log says so; one that cannot listen ends instead.
  const QByteArray Listening = "Server listening on 127.0.0.1 port " + QByteArray::number(FPort) + '.';
  // Each pass waits up to 10 ms, so 1000 passes give the server about ten seconds; if it ends
  // early, the loop ends with it.
  for (int Waited = 0; Waited < 10000 && Server->state() != QProcess::NotRunning; Waited += 10) {
    if (Logged().contains(Listening)) {
      FServer = std::move(Server);
      FError.clear();
      return true;
    }
    Server->waitForFinished(10);
  }
  FError = QStringLiteral("sshd did not start: ") +
           QString::fromLocal8Bit(LastLine(Logged() + Server->readAllStandardError()));
  return false;
}

void TSshdFixture::DropConnections() {
  if (!FServer)
    return;
  const qint64 Server = FServer->processId();
  for (const QString& Entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool Number = false;
    const qint64 Pid = Entry.toLongLong(&Number);
    if (!Number)
      continue;
    QFile Stat(QStringLiteral("/proc/%1/stat").arg(Pid));
    if (!Stat.open(QIODevice::ReadOnly))
      continue;
    // "pid (name) state ppid ...": the name may hold blanks, the fields after its ')' do not.
    const QByteArray Line = Stat.readAll();
    const QList<QByteArray> Fields = Line.mid(Line.lastIndexOf(')') + 2).split(' ');
    if (Fields.size() > 1 && Fields[1].toLongLong() == Server)
      ::kill(pid_t(Pid), SIGKILL);
  }
}

void TSshdFixture::Stop() {
  if (!FServer)
    return;
  ::kill(pid_t(FServer->processId()), SIGTERM);
  // Waiting frees the port for a following Start. A server still alive after ten seconds is killed
  // when the pointer is reset.
  FServer->waitForFinished(10000);
  FServer.reset();
}
