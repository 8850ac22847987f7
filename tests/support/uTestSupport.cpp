/*
 * Gives a test surroundings of its own: a private home and search path, scratch mounts, files with
 * known content and a free port. The classes change state of the process, the calling thread or
 * the mount table in their constructors and undo it in their destructors, so objects that touch
 * the same state must end in reverse order. A refused mount is no failure but a state the test can
 * ask for. WriteTestFile and WriteSparseTestFile report errors through QFAIL, while
 * RunSetupProgram and WriteSetupFile return an error text and so also serve code outside a test.
 */
#include "uTestSupport.h"

#include "uFileOps.h"
#include "uPlatformNames.h"
#include "uRegularFile.h"


#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The kernel's capability sets of the calling thread, which pid 0 in the header stands for.
// Version 3 splits each set into 32-bit words, so Data has more than one element.
struct TCapabilities {
  __user_cap_header_struct Header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct Data[_LINUX_CAPABILITY_U32S_3]{};
  bool Get() { return ::syscall(SYS_capget, &Header, Data) == 0; }
  bool Set() { return ::syscall(SYS_capset, &Header, Data) == 0; }
};

// Capabilities 1 and 2, so the mask is binary 110. Both are below 32 and therefore lie in Data[0].
constexpr quint32 PermissionOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

} // namespace

TTestHome::TTestHome()
    : FOldHome(qgetenv("HOME")), FOldConfig(qgetenv("XDG_CONFIG_HOME")),
      FOldRuntime(qgetenv("XDG_RUNTIME_DIR")) {
  QDir().mkpath(ConfigDir());
  QDir().mkpath(FDir.path() + QStringLiteral("/run"));
  QFile::setPermissions(FDir.path() + QStringLiteral("/run"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("HOME", FDir.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", ConfigDir().toUtf8());
  qputenv("XDG_RUNTIME_DIR", (FDir.path() + QStringLiteral("/run")).toUtf8());
}

TTestHome::~TTestHome() {
  // Qt's temporary folder cannot remove names that are not UTF-8; the program's own delete can.
  TFileOperation().Delete({FDir.path()}, false);
  auto Restore = [](const char* Name, const QByteArray& Value) {
    if (Value.isEmpty())
      qunsetenv(Name);
    else
      qputenv(Name, Value);
  };
  Restore("HOME", FOldHome);
  Restore("XDG_CONFIG_HOME", FOldConfig);
  Restore("XDG_RUNTIME_DIR", FOldRuntime);
}

TWithoutPermissionOverride::TWithoutPermissionOverride() {
  TCapabilities Caps;
  if (!Caps.Get() || !(Caps.Data[0].effective & PermissionOverrides))
    return;
  FEffective = Caps.Data[0].effective;
  // Only the effective set shrinks. The permitted set keeps both bits, without which the
  // destructor could not raise them again.
  Caps.Data[0].effective &= ~PermissionOverrides;
  FDropped = Caps.Set();
  if (!FDropped)
    QFAIL("cannot drop the permission-override capabilities");
}

TWithoutPermissionOverride::~TWithoutPermissionOverride() {
  TCapabilities Caps;
  if (FDropped && Caps.Get()) {
    // The sets are read afresh and only this word is replaced, so the rest stays as it is by then.
    Caps.Data[0].effective = FEffective;
    Caps.Set();
  }
}

void WriteTestFile(const QString& Path, const QByteArray& Data) {
  QDir().mkpath(QFileInfo(Path).absolutePath());
  QFile F(Path);
  if (!F.open(QIODevice::WriteOnly | QIODevice::Truncate))
    QFAIL(qPrintable(QStringLiteral("cannot write ") + Path));
  F.write(Data);
}

QByteArray ReadTestFile(const QString& Path) {
  QByteArray Data;
  ReadRegularFile(Path, qint64(1) << 32, Data);
  return Data;
}

QList<QByteArray> EntryBytes(const QString& Folder) {
  QList<QByteArray> Names;
  if (DIR* D = ::opendir(EncodeFileName(Folder).constData())) {
    while (const dirent* E = ::readdir(D))
      if (qstrcmp(E->d_name, ".") != 0 && qstrcmp(E->d_name, "..") != 0)
        Names << QByteArray(E->d_name);
    ::closedir(D);
  }
  // readdir gives no particular order; sorting lets a test compare the list directly.
  std::sort(Names.begin(), Names.end());
  return Names;
}

void WriteSparseTestFile(const QString& Path, qint64 Size, const QList<QPair<qint64, qint64>>& Regions) {
  QDir().mkpath(QFileInfo(Path).absolutePath());
  QFile F(Path);
  if (!F.open(QIODevice::WriteOnly | QIODevice::Truncate))
    QFAIL(qPrintable(QStringLiteral("cannot write ") + Path));
  for (const auto& [Offset, Length] : Regions) {
    QByteArray Data(Length, Qt::Uninitialized);
    // The pattern depends on the place as well as the region: at Offset 8192 bytes 0 and 1 are 2
    // and 9, and byte 4096 is 3. Without I / 4096 every 4096-byte block of a region would be the
    // same, since 7 * 4096 is a multiple of 256, and swapped blocks would go unnoticed.
    for (qint64 I = 0; I < Length; ++I)
      Data[I] = char((Offset / 4096 + I * 7 + I / 4096) & 0xFF);
    if (!F.seek(Offset) || F.write(Data) != Length)
      QFAIL(qPrintable(QStringLiteral("cannot write ") + Path));
  }
  // Seeking past the end leaves the holes between regions; this makes the one after the last
  // region.
  if (!F.resize(Size))
    QFAIL(qPrintable(QStringLiteral("cannot size ") + Path));
}

TRecord ReadRecord(const QString& Path) {
  const QByteArray Data = ReadTestFile(Path);
  const qsizetype Eol = Data.indexOf('\n');
  TRecord R{DecodeFileName(Data.left(Eol)), {}};
  // Only the first line feed separates, so arguments may hold line feeds. "/w\na\0b\0" gives the
  // folder /w and the parts "a", "b" and an empty one, which the loop leaves out.
  const QList<QByteArray> Args = Data.mid(Eol + 1).split('\0');
  for (qsizetype I = 0; I + 1 < Args.size(); ++I) // the last NUL ends the list
    R.Args << DecodeFileName(Args[I]);
  return R;
}

namespace {

// Tests run as root mount file systems of their own. In a mount namespace of their own (and with no
// propagation back), those mounts come and go out of sight of the tests running beside them, which
// read the live mount table; set up before main, while the process has one thread.
[[maybe_unused]] const bool OwnMountNamespace = ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                                                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;

// Being set is what counts, whatever the value.
bool MountingAllowed() { return !qEnvironmentVariableIsSet("PARLANE_TEST_NO_MOUNT"); }

} // namespace

TScratchMount::TScratchMount(const QString& Dir, const QByteArray& Options) : FDir(EncodeFileName(Dir)) {
  QDir().mkpath(Dir);
  FMounted = MountingAllowed() && ::mount("tmpfs", FDir.constData(), "tmpfs", 0, Options.constData()) == 0;
}

TScratchMount::TScratchMount(const QString& Dir, const TBind& From) : FDir(EncodeFileName(Dir)) {
  QDir().mkpath(Dir);
  FMounted = MountingAllowed() &&
             ::mount(EncodeFileName(From.Source).constData(), FDir.constData(), nullptr, MS_BIND, nullptr) == 0;
}

bool TScratchMount::MakeReadOnly() {
  return FMounted && ::mount(nullptr, FDir.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// Detaching works even while files below are still open. Clearing FMounted makes a second call,
// such as the destructor's, do nothing.
void TScratchMount::Unmount() {
  if (FMounted)
    ::umount2(FDir.constData(), MNT_DETACH);
  FMounted = false;
}

QString SystemProgram(const QString& Name) {
  return QStandardPaths::findExecutable(Name, {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

// FDir is declared before FPath, so the folder exists before PATH names it, and PATH is restored
// before the folder goes.
TTestPath::TTestPath() : FPath("PATH", QFile::encodeName(FDir.path())) {}

QString TTestPath::AddScript(const QString& Name, const QByteArray& Script) const {
  const QString Path = FDir.filePath(Name);
  WriteTestFile(Path, Script);
  QFile::setPermissions(Path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return Path;
}

bool TTestPath::AddSystem(const QString& Name) const {
  const QString Program = SystemProgram(Name);
  return !Program.isEmpty() && QFile::link(Program, FDir.filePath(Name));
}

int FreeLoopbackPort() {
  const int Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t Length = sizeof Address;
  // Port 0 lets the kernel choose, and getsockname reads the choice back. The socket never listens
  // and is closed below, which frees the port for the caller's server.
  const bool Bound = Fd >= 0 && ::bind(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0 &&
                     ::getsockname(Fd, reinterpret_cast<sockaddr*>(&Address), &Length) == 0;
  if (Fd >= 0)
    ::close(Fd);
  return Bound ? ntohs(Address.sin_port) : 0;
}

QString RunSetupProgram(const QString& Program, const QStringList& Args, const QByteArray& Input) {
  QProcess P;
  P.start(Program, Args);
  P.write(Input);
  // End of input, without which a program that reads its standard input to the end would wait
  // until the timeout.
  P.closeWriteChannel();
  if (P.waitForFinished(30000) && P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0)
    return QString();
  return Program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(P.readAllStandardError().trimmed());
}

QString WriteSetupFile(const QString& Path, const QByteArray& Data) {
  QFile F(Path);
  if (F.open(QIODevice::WriteOnly | QIODevice::Truncate) && F.write(Data) == Data.size())
    return QString();
  return QStringLiteral("cannot write ") + Path;
}

// A log that does not exist yet has size 0, so all of it counts as new later.
TLogTail::TLogTail(QString Path) : FPath(std::move(Path)), FStart(QFileInfo(FPath).size()) {}

QByteArray TLogTail::Text() const {
  QFile F(FPath);
  // The file is opened anew for each call, so the text grows with the log: started at 120 bytes, a
  // log of 150 gives its last 30.
  return F.open(QIODevice::ReadOnly) && F.seek(FStart) ? F.readAll() : QByteArray();
}
