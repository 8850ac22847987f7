/*
 * Runs a private apache2 as a child process for the life of one object. The constructor checks the
 * tools, prepares folders, passwords and certificate once, and then tries up to three pairs of
 * ports. Each try goes through Start, which writes a configuration for those ports, has apache
 * check it, launches the server and watches its log. FServer is set only after the log reports
 * readiness, and Running and the signal methods depend on it. Run, WriteFile and Start leave the
 * reason for a failure in FError.
 */
#include "uDavFixture.h"

#include "uPlatformNames.h"
#include "uPlatformRemove.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <csignal>
#include <ftw.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

const QString Apache = QStringLiteral("/usr/sbin/apache2");
const QString Htpasswd = QStringLiteral("/usr/bin/htpasswd");
const QString Openssl = QStringLiteral("/usr/bin/openssl");
const QString Modules = QStringLiteral("/usr/lib/apache2/modules/");
// The account Debian's apache serves as when started by root.
constexpr const char* ServerAccount = "www-data";
constexpr const char* Realm = "parlane";

// Each name is used in two forms: dav_fs gives the file mod_dav_fs.so and the module
// dav_fs_module. Available looks for the same list that Configuration loads, so an added directive
// may need its module here. The modules load in this order, and dav comes before dav_fs, which
// builds on it.
const QStringList ModuleNames = {"mpm_event", "authz_core", "authz_user", "authn_core", "authn_file",
                                 "auth_basic", "auth_digest", "alias", "dav", "dav_fs", "ssl", "socache_shmcb"};

QString ModuleFile(const QString& Name) { return Modules + QStringLiteral("mod_") + Name + QStringLiteral(".so"); }

QByteArray Quoted(const QString& Path) { return '"' + QFile::encodeName(Path) + '"'; }

// Null means that the server keeps the user who runs the test: either that is not root, or the
// account does not exist. The result points to storage of the C library that a later getpwnam call
// may overwrite, so callers use it at once.
const passwd* ServerUser() { return ::geteuid() == 0 ? ::getpwnam(ServerAccount) : nullptr; }

// nftw hands no data of the caller to its callback, so HandOver leaves the ids here for
// HandOverEntry.
uid_t HandOverUid = 0;
gid_t HandOverGid = 0;

int HandOverEntry(const char* Path, const struct stat*, int, struct FTW*) {
  ::lchown(Path, HandOverUid, HandOverGid);
  // Zero tells nftw to go on; another value would end the walk.
  return 0;
}

} // namespace

TDavFixture::TDavFixture() {
  if (!Available()) {
    FError = QStringLiteral("no apache2 with mod_dav, htpasswd or openssl on this machine");
    return;
  }
  if (!PrepareFiles())
    return;
  for (int Attempt = 0; Attempt < 3 && !Running(); ++Attempt) { // another program may take a port first
    FPort = FreeLoopbackPort();
    FTlsPort = FreeLoopbackPort();
    // Apache listens on both ports, so they must differ. A round with two equal ports is used up
    // without a start.
    if (FPort != FTlsPort)
      Start();
  }
}

TDavFixture::~TDavFixture() {
  // The server ends first, so it cannot write into the folder while the tree is being removed.
  Stop();
  // Qt's temporary folder cannot remove names that are not UTF-8; the program's own delete can.
  RemoveTree(Root(), [](TRemoveEvent, const QString&, int) {});
}

bool TDavFixture::Available() {
  for (const QString& Program : {Apache, Htpasswd, Openssl})
    if (!QFileInfo(Program).isExecutable())
      return false;
  for (const QString& Name : ModuleNames)
    if (!QFileInfo::exists(ModuleFile(Name)))
      return false;
  return true;
}

QString TDavFixture::Url(const QString& Path, bool Tls, const QString& AsUser, int Port) const {
  const QString Scheme = Tls ? QStringLiteral("davs://") : QStringLiteral("dav://");
  const QString Login = AsUser.isEmpty() ? QString() : AsUser + u'@';
  // A given Port wins over both of the fixture's own, whatever the scheme. With Port 0, Tls
  // chooses between them: FTlsPort 40001 and FPort 40000 give 40001 for davs and 40000 for dav.
  return Scheme + Login + QStringLiteral("127.0.0.1:") + QString::number(Port ? Port : Tls ? FTlsPort : FPort) + Path;
}

QString TDavFixture::KeyFingerprint() const {
  // The first openssl run takes the public key out of the certificate as PEM, the second turns it
  // into DER, and those bytes are hashed. The certificate's other contents do not count, so a new
  // certificate for the same key would keep the fingerprint.
  QProcess Key, Der;
  Key.start(Openssl, {"x509", "-in", CertificateFile(), "-pubkey", "-noout"});
  if (!Key.waitForFinished(30000))
    return {};
  Der.start(Openssl, {"pkey", "-pubin", "-outform", "DER"});
  Der.write(Key.readAllStandardOutput());
  // openssl reads its input up to the end, so without this the second run would wait until the
  // timeout.
  Der.closeWriteChannel();
  if (!Der.waitForFinished(30000) || Der.exitCode() != 0)
    return {};
  return QStringLiteral("SHA256:") +
         QString::fromLatin1(QCryptographicHash::hash(Der.readAllStandardOutput(), QCryptographicHash::Sha256).toBase64());
}

QString TDavFixture::RequestLog() const { return FDir.path() + QStringLiteral("/requests.log"); }

QStringList TDavFixture::Requests() const {
  QFile F(RequestLog());
  return F.open(QIODevice::ReadOnly) ? QString::fromUtf8(F.readAll()).split(u'\n', Qt::SkipEmptyParts) : QStringList();
}

void TDavFixture::HandOver() const {
  const passwd* Account = ServerUser();
  if (!Account)
    return;
  // FTW_PHYS makes the walk report symbolic links instead of following them, and lchown then
  // changes the link itself, so nothing outside Root() is handed over through a link.
  HandOverUid = Account->pw_uid;
  HandOverGid = Account->pw_gid;
  ::nftw(QFile::encodeName(Root()).constData(), HandOverEntry, 16, FTW_PHYS);
}

bool TDavFixture::Run(const QString& Program, const QStringList& Args, const QByteArray& Input) {
  const QString Failure = RunSetupProgram(Program, Args, Input);
  // Success leaves FError as it was; Start clears an older message once the server is up.
  if (!Failure.isEmpty())
    FError = Failure;
  return Failure.isEmpty();
}

bool TDavFixture::WriteFile(const QString& Name, const QByteArray& Data) {
  const QString Failure = WriteSetupFile(FDir.path() + u'/' + Name, Data);
  if (!Failure.isEmpty())
    FError = Failure;
  return Failure.isEmpty();
}

// The password files, the certificate and the folders the server writes to. As root the server's
// account must pass through the private folder to reach them.
bool TDavFixture::PrepareFiles() {
  // A 64-bit number in base 36 has at most 13 characters, all digits or lower-case letters, so
  // toLatin1 loses nothing.
  FPassword = QString::number(QRandomGenerator::system()->generate64(), 36);
  const QString Folder = FDir.path();
  if (!QDir().mkpath(Root()) || !QDir().mkpath(Folder + QStringLiteral("/lock")) ||
      !QDir().mkpath(Folder + QStringLiteral("/www")))
    return false;
  if (const passwd* Account = ServerUser()) {
    // This makes the mode 0711: other accounts may pass through the folder but not list it. The
    // call replaces the whole set, so the owner's bits are named too.
    QFile::setPermissions(Folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup |
                                      QFile::ExeOther);
    for (const QString& Writable : {Root(), Folder + QStringLiteral("/lock")})
      ::chown(QFile::encodeName(Writable).constData(), Account->pw_uid, Account->pw_gid);
  }
  // A digest password file holds the MD5 of user:realm:password in hex. The realm is part of the
  // hash, so it must equal the AuthName of /digest, or logins there would fail.
  const QByteArray Digest = QCryptographicHash::hash(QByteArray(User) + ':' + Realm + ':' + FPassword.toLatin1(),
                                                     QCryptographicHash::Md5)
                                .toHex();
  // htpasswd takes the password from standard input because of -i, hence the third argument. The
  // chain stops at the first step that fails, with its reason in FError.
  return Run(Htpasswd, {"-i", "-c", Folder + QStringLiteral("/htpasswd"), User}, FPassword.toLatin1()) &&
         WriteFile(QStringLiteral("htdigest"), QByteArray(User) + ':' + Realm + ':' + Digest + '\n') &&
         Run(Openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                       "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout",
                       Folder + QStringLiteral("/key.pem"), "-out", CertificateFile()});
}

QByteArray TDavFixture::Configuration() const {
  const QString D = FDir.path();
  QByteArray Conf = "ServerRoot " + Quoted(D) + "\nDefaultRuntimeDir " + Quoted(D) +
                    "\nServerName 127.0.0.1\nPidFile " + Quoted(D + QStringLiteral("/httpd.pid")) +
                    "\nErrorLog " + Quoted(D + QStringLiteral("/error.log")) + "\nLogLevel notice\nMutex file:" +
                    QFile::encodeName(D) + " default\nListen 127.0.0.1:" + QByteArray::number(FPort) +
                    "\nListen 127.0.0.1:" + QByteArray::number(FTlsPort) + '\n';
  // Only a server started by root can change its account; the group is expected to have the same
  // name as the user.
  if (ServerUser())
    Conf += QByteArray("User ") + ServerAccount + "\nGroup " + ServerAccount + '\n';
  for (const QString& Name : ModuleNames)
    Conf += "LoadModule " + Name.toLatin1() + "_module " + Quoted(ModuleFile(Name)) + '\n';
  // One connection serves a whole test or benchmark, as a client that keeps it would have it; bodies
  // of any size are taken.
  Conf += "StartServers 1\nMinSpareThreads 1\nMaxSpareThreads 50\nKeepAlive On\nMaxKeepAliveRequests 0\n"
          "KeepAliveTimeout 60\nLimitRequestBody 0\n";
  Conf += "LogFormat \"%m %U %{X-OC-Mtime}i\" requests\nCustomLog " + Quoted(RequestLog()) + " requests\n";
  // Dav is switched on for the folder and not for a URL, so it holds in all three areas.
  Conf += "DavLockDB " + Quoted(D + QStringLiteral("/lock/DavLock")) + "\nDocumentRoot " +
          Quoted(D + QStringLiteral("/www")) + "\n<Directory " + Quoted(Root()) +
          ">\n  Dav On\n  Options None\n  AllowOverride None\n  Require all granted\n</Directory>\n";
  // The areas are three names for one folder: a file stored through /dav is there in /basic and
  // /digest too. Only the Location blocks below make them differ.
  for (const char* Area : {"/dav", "/basic", "/digest"})
    Conf += QByteArray("Alias ") + Area + ' ' + Quoted(Root()) + '\n';
  Conf += "<Location /basic>\n  AuthType Basic\n  AuthName " + QByteArray(Realm) + "\n  AuthUserFile " +
          Quoted(D + QStringLiteral("/htpasswd")) + "\n  Require valid-user\n</Location>\n";
  Conf += "<Location /digest>\n  AuthType Digest\n  AuthName " + QByteArray(Realm) +
          "\n  AuthDigestProvider file\n  AuthUserFile " + Quoted(D + QStringLiteral("/htdigest")) +
          "\n  Require valid-user\n</Location>\n";
  // The virtual host covers the TLS port alone, so the other port stays plain HTTP. Aliases and
  // locations come from the main server and hold for both.
  Conf += "SSLSessionCache " + Quoted(QStringLiteral("shmcb:") + D + QStringLiteral("/ssl_cache(512000)")) +
          "\n<VirtualHost 127.0.0.1:" + QByteArray::number(FTlsPort) + ">\n  SSLEngine on\n  SSLCertificateFile " +
          Quoted(CertificateFile()) + "\n  SSLCertificateKeyFile " + Quoted(D + QStringLiteral("/key.pem")) +
          "\n</VirtualHost>\n";
  return Conf;
}

bool TDavFixture::Start() {
  const QString ConfigFile = FDir.path() + QStringLiteral("/httpd.conf");
  // With -t apache only checks the configuration, so a mistake in it is reported before a server
  // is launched.
  if (!WriteFile(QStringLiteral("httpd.conf"), Configuration()) || !Run(Apache, {"-t", "-f", ConfigFile}))
    return false;
  const QString Log = FDir.path() + QStringLiteral("/error.log");
  const TLogTail Logged(Log);
  auto Server = std::make_unique<QProcess>();
  Server->setStandardInputFile(QProcess::nullDevice());
  Server->setStandardOutputFile(QProcess::nullDevice());
  // The server and its workers are one process group of their own, which Freeze stops as a whole; even
  // a test that crashes leaves no server behind.
  Server->setChildProcessModifier([] {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  });
  Server->start(Apache, {"-DFOREGROUND", "-f", ConfigFile});
  // It serves once its log says so; one that cannot listen ends instead.
  for (int Waited = 0; Waited < 10000 && Server->state() != QProcess::NotRunning; Waited += 10) {
    if (Logged.Text().contains("resuming normal operations")) {
      // From here on Running() is true. An earlier attempt may have left its message in FError, so
      // that is cleared.
      FServer = std::move(Server);
      FError.clear();
      return true;
    }
    // This is the 10 ms pause of the loop and also lets QProcess notice that the server ended; no
    // event loop runs here to update state().
    Server->waitForFinished(10);
  }
  // split returns at least one item even for empty text, so last() always has something to return.
  const QList<QByteArray> Lines = (Logged.Text() + Server->readAllStandardError()).trimmed().split('\n');
  FError = QStringLiteral("apache2 did not start: ") + QString::fromLocal8Bit(Lines.last());
  // Signal works on FServer, which is not set yet, so the process is addressed directly.
  if (Server->state() != QProcess::NotRunning) {
    ::kill(pid_t(Server->processId()), SIGKILL);
    Server->waitForFinished(10000);
  }
  return false;
}

// A negative number addresses a process group, and setpgid in Start made the group's number equal
// to the server's pid.
void TDavFixture::Signal(int Number) {
  if (FServer)
    ::kill(-pid_t(FServer->processId()), Number);
}

void TDavFixture::Freeze() {
  Signal(SIGSTOP);
  FFrozen = true;
}

void TDavFixture::Thaw() {
  Signal(SIGCONT);
  FFrozen = false;
}

// The server ends its workers itself; a server that does not end in time goes by force, workers and all.
void TDavFixture::Stop() {
  if (!FServer)
    return;
  // A stopped process does not act on SIGTERM until it is continued, so the wait below would run
  // its full ten seconds.
  if (FFrozen)
    Thaw();
  ::kill(pid_t(FServer->processId()), SIGTERM);
  if (!FServer->waitForFinished(10000)) {
    Signal(SIGKILL);
    FServer->waitForFinished(10000);
  }
  FServer.reset();
}
