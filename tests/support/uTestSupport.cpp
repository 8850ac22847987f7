#include "uTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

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

QString SystemProgram(const QString& Name) {
  return QStandardPaths::findExecutable(Name, {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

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
