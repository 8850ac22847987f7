// FTP transfers against the curl command-line tool, both sides through the same server on 127.0.0.1
// (plain FTP, passive, binary): one 512 MiB file each way through vsftpd (pyftpdlib would bound both
// sides by its own speed), and a folder of 2,000 files of 4 KiB each way through pyftpdlib (vsftpd
// takes some 5 ms for each data connection, which would hide what the clients spend). Both sides log
// in, transfer over one connection and log out per round: ours is TFtpSession with the program's transfer engine (TRemoteTransfer: a folder is listed,
// and an upload looks at each target before it writes it), the reference one curl run with every
// transfer in its configuration file (curl enters each folder once and names the files in it). Both
// keep the files' times.
// links: parlane_testsupport
#include "uBenchSupport.h"
#include "uFtpFixture.h"
#include "uPlatformRemove.h"
#include "uRemoteTransfer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <clocale>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr qint64 BigSize = qint64(512) << 20;
constexpr int SmallCount = 2000;
constexpr qint64 SmallSize = 4096;

[[noreturn]] void Fail(const QString& Message) {
  std::fprintf(stderr, "bench_ftp: %s\n", qPrintable(Message));
  std::exit(1);
}

QString SmallName(int I) { return QStringLiteral("f%1.bin").arg(I, 4, 10, QLatin1Char('0')); }

void CheckSize(const QString& Path, qint64 Size) {
  if (QFileInfo(Path).size() != Size)
    Fail(QStringLiteral("%1 is incomplete after the transfer").arg(Path));
}

void CheckFolder(const QString& Folder) {
  if (QDir(Folder).entryList(QDir::Files).size() != SmallCount)
    Fail(QStringLiteral("%1 does not hold all the files after the transfer").arg(Folder));
  CheckSize(Folder + u'/' + SmallName(SmallCount - 1), SmallSize);
}

void RemoveAll(const QString& Path) { RemoveTree(Path, [](TRemoveEvent, const QString&, int) {}); }

// One transfer: the remote and the local path of what goes, down or up.
struct TJob {
  bool Down;
  QString Remote; // a folder ends with '/'
  QString Local;
};

class TFtpBench {
public:
  // Logs in as the fixture's user where the server has users, else anonymously.
  explicit TFtpBench(const TFtpFixture& Server)
      : FServer(Server), FUrl(Server.Kind() == TFtpFixture::fsPyftpdlib
                                  ? Server.Url(QLatin1String(TFtpFixture::User) + u':' + Server.Password())
                                  : Server.Url()) {}

  // Ours: the folder jobs through the transfer engine, as the panel's F5 runs them.
  void Ours(const TJob& Job) const {
    TRemoteAddress Address;
    if (!ParseRemoteAddress(FUrl, Address))
      Fail(QStringLiteral("the bench's own address does not parse"));
    const std::unique_ptr<TRemoteSession> Session = Address.CreateSession();
    try {
      Session->Connect();
      TRemoteTransfer Transfer(*Session);
      if (Job.Down)
        Transfer.Download({Job.Remote}, QFileInfo(Job.Local).path(), false);
      else
        Transfer.Upload({Job.Local}, RemoteParentDir(Job.Remote), false);
      if (!Transfer.Errors().isEmpty())
        Fail(Transfer.Errors().first());
      Session->Disconnect();
    } catch (const Exception& E) {
      Fail(E.Message());
    }
  }

  // The reference: the same files as one curl run, one transfer per file on one connection.
  void Reference(const TJob& Job) const {
    QStringList Files{QString()};
    if (Job.Remote.endsWith(u'/')) {
      Files.clear();
      for (int I = 0; I < SmallCount; ++I)
        Files << u'/' + SmallName(I);
    }
    // Each file a group of its own ("next"), on the one connection: a download keeps the remote time
    // (MDTM), an upload sets it where the server offers MFMT, as ours do.
    QByteArray Config;
    for (const QString& F : Files) {
      const QString Remote = Job.Remote.endsWith(u'/') ? Job.Remote.chopped(1) + F : Job.Remote;
      const QByteArray Url = "url = \"" + Address(Remote) + "\"\n";
      const QByteArray Local = '"' + QFile::encodeName(Job.Local + F) + "\"\n";
      Config += Config.isEmpty() ? "silent\nshow-error\n" : "next\nsilent\nshow-error\n";
      if (Job.Down)
        Config += "remote-time\n" + Url + "output = " + Local;
      else
        Config += "ftp-create-dirs\nupload-file = " + Local + Url + TimeCommand(Job.Local + F, Remote);
    }
    const QString ConfigFile = QFileInfo(FServer.Root()).path() + QStringLiteral("/curl.config");
    QFile C(ConfigFile);
    if (!C.open(QIODevice::WriteOnly | QIODevice::Truncate) || C.write(Config) != Config.size())
      Fail(QStringLiteral("cannot write ") + ConfigFile);
    C.close();
    if (Job.Down && Job.Remote.endsWith(u'/'))
      QDir().mkpath(Job.Local);
    QProcess P;
    P.start(QStringLiteral("/usr/bin/curl"), {QStringLiteral("-K"), ConfigFile});
    if (!P.waitForFinished(-1) || P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0)
      Fail(QStringLiteral("curl failed: ") + QString::fromLocal8Bit(P.readAllStandardError().split('\n').first()));
  }

private:
  QByteArray TimeCommand(const QString& Local, const QString& Remote) const {
    if (FServer.Kind() != TFtpFixture::fsPyftpdlib)
      return {};
    const QByteArray Time = QFileInfo(Local).lastModified().toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    return "postquote = \"MFMT " + Time + ' ' + QFile::encodeName(Remote) + "\"\n";
  }

  // The remote path as a URL of the server: its leading '/' is part of the path (%2F).
  QByteArray Address(const QString& Remote) const {
    return FUrl.toUtf8() + "/%2F" + QFile::encodeName(Remote.mid(1)).toPercentEncoding("/");
  }

  const TFtpFixture& FServer;
  const QString FUrl;
};

// The files to fetch in Server's folder and those to send in Local, with the remote folder up/ for them.
void WriteFiles(const TFtpFixture& Server, const QString& Local, bool Big) {
  const QString Root = Server.Root();
  bool Written = QDir().mkpath(Root + QStringLiteral("/up")) && QDir().mkpath(Local + QStringLiteral("/down"));
  if (Big)
    Written = Written && WriteIncompressibleFile(Root + QStringLiteral("/big.bin"), BigSize) &&
              WriteIncompressibleFile(Local + QStringLiteral("/big.bin"), BigSize);
  for (int I = 0; I < SmallCount && Written && !Big; ++I)
    Written = QDir().mkpath(Root + QStringLiteral("/many")) && QDir().mkpath(Local + QStringLiteral("/many")) &&
              WriteIncompressibleFile(Root + QStringLiteral("/many/") + SmallName(I), SmallSize) &&
              WriteIncompressibleFile(Local + QStringLiteral("/many/") + SmallName(I), SmallSize);
  if (!Written)
    Fail(QStringLiteral("cannot write the files to transfer"));
}

struct TCase {
  const char* Name;
  TJob Job;
  QString Target; // what the transfer makes, removed before each timing
  std::function<void()> Check;
};

void Measure(const TFtpFixture& Server, const QList<TCase>& Cases) {
  const TFtpBench Bench(Server);
  for (const TCase& Case : Cases) {
    const auto Before = [&Case] {
      RemoveAll(Case.Target);
      ::sync();
    };
    const TBenchTimes Times = InterleavedMedians(
        [&] {
          Bench.Ours(Case.Job);
          Case.Check();
        },
        [&] {
          Bench.Reference(Case.Job);
          Case.Check();
        },
        Before);
    PrintBenchLine(Case.Name, Times, "curl", 1.1);
  }
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  qputenv("LC_ALL", "C.UTF-8");
  std::setlocale(LC_ALL, "C.UTF-8");
  if (!QFileInfo(QStringLiteral("/usr/bin/curl")).isExecutable())
    Fail(QStringLiteral("the curl tool is missing (package curl)"));
  for (const TFtpFixture::TServer Kind : {TFtpFixture::fsVsftpd, TFtpFixture::fsPyftpdlib}) {
    const TFtpFixture Server(Kind);
    if (!Server.Running())
      Fail(Server.Error());
    const bool Big = Kind == TFtpFixture::fsVsftpd;
    const QString Root = Server.Root(), Home = Server.Home();
    const QString Local = QFileInfo(Root).path() + QStringLiteral("/local");
    WriteFiles(Server, Local, Big);
    const QString DownBig = Local + QStringLiteral("/down/big.bin"), UpBig = Root + QStringLiteral("/up/big.bin");
    const QString DownMany = Local + QStringLiteral("/down/many"), UpMany = Root + QStringLiteral("/up/many");
    if (Big)
      Measure(Server, {{"ftp_download_512mib_loopback", {true, Home + QStringLiteral("big.bin"), DownBig}, DownBig,
                        [&] { CheckSize(DownBig, BigSize); }},
                       {"ftp_upload_512mib_loopback", {false, Home + QStringLiteral("up/big.bin"), Local + QStringLiteral("/big.bin")},
                        UpBig, [&] { CheckSize(UpBig, BigSize); }}});
    else
      Measure(Server, {{"ftp_download_2000x4kib_loopback", {true, Home + QStringLiteral("many/"), DownMany}, DownMany,
                        [&] { CheckFolder(DownMany); }},
                       {"ftp_upload_2000x4kib_loopback", {false, Home + QStringLiteral("up/many/"), Local + QStringLiteral("/many")},
                        UpMany, [&] { CheckFolder(UpMany); }}});
  }
  return 0;
}
