// WebDAV transfers against the curl program: the same apache2 with mod_dav on 127.0.0.1, the same
// incompressible files, warm cache. One 512 MiB file each way, each round with a login of its own;
// and 2,000 files of 4 KiB each way, where both keep one connection for all of them: ours is one
// session's DownloadFile or UploadFile per file, the reference one curl run given every file.
// links: parlane_testsupport
#include "uBenchSupport.h"
#include "uDavFixture.h"
#include "uRemote.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr qint64 BigSize = qint64(512) << 20;
constexpr int SmallCount = 2000;
constexpr qint64 SmallSize = 4096;
const QString Curl = QStringLiteral("/usr/bin/curl");
// A round of small files varies by a tenth from one to the next on a shared machine: more of them
// give a steadier median.
constexpr int Rounds = 9;

[[noreturn]] void Fail(const QString& Message) {
  std::fprintf(stderr, "bench_webdav: %s\n", qPrintable(Message));
  std::exit(1);
}

void WriteRandomFile(const QString& Path, qint64 Size, quint64 Seed) {
  if (!WriteIncompressibleFile(Path, Size, Seed))
    Fail(QStringLiteral("cannot write ") + Path);
}

void CheckSize(const QString& Path, qint64 Size) {
  if (QFileInfo(Path).size() != Size)
    Fail(QStringLiteral("%1 is incomplete after the transfer").arg(Path));
}

void RunCurl(const QStringList& Args) {
  QProcess P;
  P.start(Curl, QStringList{"-s", "-S", "-f"} + Args);
  if (!P.waitForFinished(-1) || P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0)
    Fail(QStringLiteral("curl failed: ") + QString::fromLocal8Bit(P.readAllStandardError()));
}

// What one side does: paths on the server are below /dav/, local ones below the bench's folder.
class TDavBench {
public:
  explicit TDavBench(const TDavFixture& Server) : FServer(Server) {}

  QString Http(const QString& Remote) const {
    return QStringLiteral("http://127.0.0.1:%1/dav/%2").arg(FServer.Port()).arg(Remote);
  }
  // The bench's local files lie outside what the server serves.
  QString Local(const QString& Rel) const { return FLocal.filePath(Rel); }
  static QString Small(int I) { return QStringLiteral("small/f%1").arg(I); }

  // Ours: one session for all of Names, connected once.
  void Ours(bool Down, const QStringList& Names) const {
    TRemoteAddress Address;
    if (!ParseRemoteAddress(FServer.Url(QStringLiteral("/dav/")), Address))
      Fail(QStringLiteral("the bench's own address does not parse"));
    const std::unique_ptr<TRemoteSession> Session = Address.CreateSession();
    if (!Session)
      Fail(QStringLiteral("this build has no WebDAV session"));
    qint64 Reported = 0;
    const TRemoteProgress Progress = [&Reported](qint64 Done) { Reported = Done; };
    try {
      Session->Connect();
      for (const QString& Name : Names)
        if (Down)
          Session->DownloadFile(QStringLiteral("/dav/") + Name, Local(Name), Progress);
        else
          Session->UploadFile(Local(Name), QStringLiteral("/dav/up/") + Name, false, Progress);
      Session->Disconnect();
    } catch (const Exception& E) {
      Fail(E.Message());
    }
  }

  // curl: one run for all of Names, which keeps its connection from one to the next.
  void Reference(bool Down, const QStringList& Names) const {
    const QString Config = Local(QStringLiteral("curl.config"));
    QFile C(Config);
    if (!C.open(QIODevice::WriteOnly | QIODevice::Truncate))
      Fail(QStringLiteral("cannot write ") + Config);
    for (const QString& Name : Names) {
      const QString Url = Down ? Http(Name) : Http(QStringLiteral("up/") + Name);
      C.write(QStringLiteral("url = \"%1\"\n%2 = \"%3\"\n").arg(Url, Down ? "output" : "upload-file", Local(Name)).toUtf8());
    }
    C.close();
    RunCurl({"--config", Config});
  }

private:
  const TDavFixture& FServer;
  QTemporaryDir FLocal;
};

} // namespace

int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  qputenv("LC_ALL", "C.UTF-8");
  std::setlocale(LC_ALL, "C.UTF-8");
  if (!QFileInfo(Curl).isExecutable())
    Fail(QStringLiteral("the curl program is missing (package curl)"));
  TDavFixture Server;
  if (!Server.Running())
    Fail(Server.Error());
  const TDavBench Bench(Server);
  QStringList Smalls;
  for (int I = 0; I < SmallCount; ++I)
    Smalls << TDavBench::Small(I);
  for (const QString& Folder : {QStringLiteral("small"), QStringLiteral("up/small")})
    QDir().mkpath(Server.Local(Folder));
  QDir().mkpath(Bench.Local(QStringLiteral("small")));
  WriteRandomFile(Server.Local(QStringLiteral("big.bin")), BigSize, 1);
  WriteRandomFile(Bench.Local(QStringLiteral("big.bin")), BigSize, 2);
  for (int I = 0; I < SmallCount; ++I) {
    WriteRandomFile(Server.Local(Smalls[I]), SmallSize, quint64(I) + 3);
    WriteRandomFile(Bench.Local(Smalls[I]), SmallSize, quint64(I) + 3);
  }
  Server.HandOver();

  struct TCase {
    const char* Name;
    bool Down;
    QStringList Names;
    qint64 Size;
  };
  const QList<TCase> Cases = {{"webdav_download_512mib", true, {QStringLiteral("big.bin")}, BigSize},
                              {"webdav_upload_512mib", false, {QStringLiteral("big.bin")}, BigSize},
                              {"webdav_download_2000x4kib", true, Smalls, SmallSize},
                              {"webdav_upload_2000x4kib", false, Smalls, SmallSize}};
  for (const TCase& Case : Cases) {
    // Every round copies into a folder that does not have the files yet, as a copy usually does.
    const auto Target = [&](const QString& Name) { return Case.Down ? Bench.Local(Name) : Server.Local("up/" + Name); };
    const auto Before = [&] {
      for (const QString& Name : Case.Names)
        QFile::remove(Target(Name));
      ::sync();
    };
    const auto Check = [&] {
      for (const QString& Name : Case.Names)
        CheckSize(Target(Name), Case.Size);
    };
    const TBenchTimes Times = InterleavedMedians(
        [&] {
          Bench.Ours(Case.Down, Case.Names);
          Check();
        },
        [&] {
          Bench.Reference(Case.Down, Case.Names);
          Check();
        },
        Before, Rounds);
    PrintBenchLine(Case.Name, Times, "curl", 1.1);
  }
  return 0;
}
