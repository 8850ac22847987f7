#include "uTestSupport.h"

#include "uFileOps.h"
#include "uPlatformNames.h"
#include "uPlatformOps.h"


#include <QDir>
#include <QFile>
#include <QFileInfo>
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

TRecord ReadRecord(const QString& Path) {
  const QByteArray Data = ReadTestFile(Path);
  const qsizetype Eol = Data.indexOf('\n');
  TRecord R{DecodeFileName(Data.left(Eol)), {}};
  const QList<QByteArray> Args = Data.mid(Eol + 1).split('\0');
  for (qsizetype I = 0; I + 1 < Args.size(); ++I) // the last NUL ends the list
    R.Args << DecodeFileName(Args[I]);
  return R;
}
