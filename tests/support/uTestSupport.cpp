#include "uTestSupport.h"

#include "uPlatformNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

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

void WriteTestFile(const QString& Path, const QByteArray& Data) {
  QDir().mkpath(QFileInfo(Path).absolutePath());
  QFile F(Path);
  if (!F.open(QIODevice::WriteOnly | QIODevice::Truncate))
    QFAIL(qPrintable(QStringLiteral("cannot write ") + Path));
  F.write(Data);
}

QByteArray ReadTestFile(const QString& Path) {
  QFile F(Path);
  if (!F.open(QIODevice::ReadOnly))
    return {};
  return F.readAll();
}

TRecord ReadRecord(const QString& Path) {
  const QByteArray Data = ReadTestFile(Path);
  const qsizetype Eol = Data.indexOf('\n');
  TRecord R{QString::fromUtf8(Data.left(Eol)), {}};
  const QList<QByteArray> Args = Data.mid(Eol + 1).split('\0');
  for (qsizetype I = 0; I + 1 < Args.size(); ++I) // the last NUL ends the list
    R.Args << QString::fromUtf8(Args[I]);
  return R;
}

namespace {

// Tests run as root mount file systems of their own. In a mount namespace of their own (and with no
// propagation back), those mounts come and go out of sight of the tests running beside them, which
// read the live mount table; set up before main, while the process has one thread.
[[maybe_unused]] const bool OwnMountNamespace = ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                                                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;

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

void TScratchMount::Unmount() {
  if (FMounted)
    ::umount2(FDir.constData(), MNT_DETACH);
  FMounted = false;
}
