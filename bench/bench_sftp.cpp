// SFTP transfers of one 512 MiB file against OpenSSH's sftp client: the same sshd on 127.0.0.1,
// the same ssh client with the same options (no configuration file, the bench's key and known
// hosts), the same incompressible file, warm cache. Both sides log in, transfer and log out per
// round: ours is TSftpSession's Download or Upload in this process, the reference `sftp -b` with a
// get or put. Three links: loopback itself, and a relay of the bench's own that adds 10 ms and
// 40 ms of round trip.
// links: parlane_testsupport
#include "uBenchSupport.h"
#include "uDelayRelay.h"
#include "uRemote.h"
#include "uSshdFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <clocale>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr qint64 FileSize = qint64(512) << 20;

[[noreturn]] void Fail(const QString& Message) {
  std::fprintf(stderr, "bench_sftp: %s\n", qPrintable(Message));
  std::exit(1);
}

void CheckComplete(const QString& Path) {
  if (QFileInfo(Path).size() != FileSize)
    Fail(QStringLiteral("%1 is incomplete after the transfer").arg(Path));
}

struct TLink {
  const char* Name;
  int RoundTripMs; // 0: loopback itself, no relay
};

class TSftpBench {
public:
  TSftpBench(const TSshdFixture& Server, int Port) : FServer(Server), FPort(Port) {}

  void Transfer(bool Down, const QString& From, const QString& To) const {
    TRemoteAddress Address;
    if (!ParseRemoteAddress(FServer.Url(TSshdFixture::KeyUser(), QString(), FPort), Address))
      Fail(QStringLiteral("the bench's own address does not parse"));
    const std::unique_ptr<TRemoteSession> Session = Address.CreateSession();
    if (!Session)
      Fail(QStringLiteral("this build has no SFTP session"));
    qint64 Reported = 0;
    const TRemoteProgress Progress = [&Reported](qint64 Done) { Reported = Done; };
    try {
      Session->Connect();
      if (Down)
        Session->DownloadFile(From, To, Progress);
      else
        Session->UploadFile(From, To, false, Progress);
      Session->Disconnect();
    } catch (const Exception& E) {
      Fail(E.Message());
    }
    CheckComplete(To);
  }

  void Reference(bool Down, const QString& From, const QString& To) const {
    const QString Batch = FServer.Folder() + QStringLiteral("/batch");
    QFile B(Batch);
    if (!B.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        B.write((Down ? "get \"" : "put \"") + QFile::encodeName(From) + "\" \"" + QFile::encodeName(To) + "\"\n") < 0)
      Fail(QStringLiteral("cannot write ") + Batch);
    B.close();
    QProcess P;
    P.setStandardOutputFile(QProcess::nullDevice());
    P.start(QStringLiteral("/usr/bin/sftp"),
            {"-q", "-b", Batch, "-S", FServer.SshProgram(), "-o", "StrictHostKeyChecking=accept-new", "-P",
             QString::number(FPort), TSshdFixture::KeyUser() + QStringLiteral("@127.0.0.1")});
    if (!P.waitForFinished(-1) || P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0)
      Fail(QStringLiteral("sftp failed: ") + QString::fromLocal8Bit(P.readAllStandardError()));
    CheckComplete(To);
  }

private:
  const TSshdFixture& FServer;
  int FPort;
};

} // namespace

int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  qputenv("LC_ALL", "C.UTF-8");
  std::setlocale(LC_ALL, "C.UTF-8");
  if (!QFileInfo(QStringLiteral("/usr/bin/sftp")).isExecutable())
    Fail(QStringLiteral("OpenSSH's sftp is missing (package openssh-client)"));
  TSshdFixture Server;
  if (!Server.Running())
    Fail(Server.Error());
  const QString Source = Server.Folder() + QStringLiteral("/source.bin");
  const QString Target = Server.Folder() + QStringLiteral("/target.bin");
  if (!WriteRandomFile(Source, FileSize))
    Fail(QStringLiteral("cannot write ") + Source);
  // The last target goes, and its dirty pages reach the disk, before every timing.
  const auto Before = [&Target] {
    QFile::remove(Target);
    ::sync();
  };

  for (const TLink& Link : {TLink{"loopback", 0}, TLink{"rtt10ms", 10}, TLink{"rtt40ms", 40}}) {
    std::unique_ptr<TDelayRelay> Relay;
    if (Link.RoundTripMs)
      Relay = std::make_unique<TDelayRelay>(Server.Port(), std::chrono::milliseconds(Link.RoundTripMs));
    if (Relay && !Relay->Port())
      Fail(QStringLiteral("the relay cannot listen"));
    const TSftpBench Bench(Server, Relay ? Relay->Port() : Server.Port());
    for (const bool Down : {true, false}) {
      const QByteArray Name = QByteArray("sftp_") + (Down ? "download" : "upload") + "_512mib_" + Link.Name;
      const TBenchTimes Times =
          InterleavedMedians([&] { Bench.Transfer(Down, Source, Target); }, [&] { Bench.Reference(Down, Source, Target); },
                             Before);
      PrintBenchLine(Name.constData(), Times, "sftp", 1.1);
    }
  }
  return 0;
}
