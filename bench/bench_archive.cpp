// Archives against the tools a user would pick, on a .tar.gz (and the same .tar) of 100,000 small
// files in 100 folders that the bench makes with tar in its own temporary folder, warm cache, C.UTF-8:
// - listing the root of the .tar.gz the first time (the file's time is changed before each round, so
//   the index is built again) against `tar tzf`, and against a bare zlib inflate of the same file with
//   the listing's buffer sizes;
// - listing the root of the plain .tar the first time against `tar tf`;
// - listing the root again, from the index cache, against the first listing;
// - extracting the whole .tar.gz against `tar xzf` (the target removed and the file's time changed
//   before each round, untimed, so that every extraction builds its index for the progress figures as a
//   first extraction does, and reads the archive twice, as tar reads it once).
#include "uArchive.h"
#include "uArchiveExtract.h"
#include "uBenchSupport.h"
#include "uInflateStream.h"
#include "uPlatformNames.h"
#include "uPlatformRemove.h"
#include "uRegularFile.h"
#include "uTarReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <utime.h>
#include <zlib.h>

namespace {

constexpr int Folders = 100, FilesPerFolder = 1000;

bool WriteTree(const QString& Root) {
  for (int D = 0; D < Folders; ++D) {
    const QString Folder = Root + QStringLiteral("/folder%1").arg(D);
    QDir().mkpath(Folder);
    for (int F = 0; F < FilesPerFolder; ++F) {
      QFile File(Folder + QStringLiteral("/file%1.txt").arg(F));
      const QByteArray Data = QByteArray("line of text ").repeated(1 + (D * FilesPerFolder + F) % 40);
      if (!File.open(QIODevice::WriteOnly) || File.write(Data) != Data.size())
        return false;
    }
  }
  return true;
}

bool Run(const QString& Program, const QStringList& Args) {
  QProcess P;
  P.setStandardOutputFile(QProcess::nullDevice());
  P.start(Program, Args);
  return P.waitForFinished(-1) && P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
}

// A new time for the file, so that the next listing builds its index again.
void Touch(const QString& Path) {
  static time_t Next = 1600000000;
  const struct utimbuf T = {++Next, Next};
  ::utime(EncodeFileName(Path).constData(), &T);
}

// A bare zlib inflate of the gzip members of Path, with the listing's own sizes: the file read in the
// same pieces, the data inflated into a buffer of the tar reader's read-ahead size and dropped. zlib's
// own CRC-32 is off, as it is in TInflateStream (whose check is libdeflate's, a small part of a listing),
// so that both sides do the same inflating.
void InflateAll(const QString& Path) {
  TRegularFile File(EncodeFileName(Path));
  static char In[TInflateStream::InputPiece], Out[TTarReader::BufferSize];
  z_stream Stream = {};
  if (!File.IsOpen() || inflateInit2(&Stream, 31) != Z_OK || inflateValidate(&Stream, 0) != Z_OK)
    std::abort();
  for (qsizetype Got; (Got = File.Read(In, sizeof In)) > 0;) {
    Stream.next_in = reinterpret_cast<Bytef*>(In);
    Stream.avail_in = uInt(Got);
    while (Stream.avail_in > 0) {
      Stream.next_out = reinterpret_cast<Bytef*>(Out);
      Stream.avail_out = sizeof Out;
      const int Rc = inflate(&Stream, Z_NO_FLUSH);
      if (Rc == Z_STREAM_END)
        inflateReset(&Stream); // keeps the check off
      else if (Rc != Z_OK)
        std::abort();
    }
  }
  inflateEnd(&Stream);
}

void RemoveFolder(const QString& Path) {
  RemoveTree(Path, [](TRemoveEvent, const QString&, int) {});
}

} // namespace

int main(int argc, char** argv) {
  setlocale(LC_ALL, "C.UTF-8");
  qputenv("LC_ALL", "C.UTF-8");
  QCoreApplication App(argc, argv);
  QTemporaryDir Dir;
  const QString Tree = Dir.filePath(QStringLiteral("tree"));
  const QString TarGz = Dir.filePath(QStringLiteral("files.tar.gz")), Tar = Dir.filePath(QStringLiteral("files.tar"));
  if (!WriteTree(Tree) || !Run(QStringLiteral("tar"), {QStringLiteral("-C"), Tree, QStringLiteral("-czf"), TarGz, QStringLiteral(".")}) ||
      !Run(QStringLiteral("tar"), {QStringLiteral("-C"), Tree, QStringLiteral("-cf"), Tar, QStringLiteral(".")})) {
    std::fprintf(stderr, "bench_archive: cannot write the test archives\n");
    return 1;
  }
  RemoveFolder(Tree);
  const auto List = [](const QString& Path) {
    if (ListArchiveLevel(Path, QString()).size() != Folders)
      std::abort();
  };

  const TBenchTimes Gz = InterleavedMedians([&] { List(TarGz); }, [&] { Run(QStringLiteral("tar"), {QStringLiteral("-tzf"), TarGz}); },
                                            [&] { Touch(TarGz); });
  PrintBenchLine("archive_list_targz", Gz, "tar tzf", 1.0);
  const TBenchTimes Inflate = InterleavedMedians([&] { List(TarGz); }, [&] { InflateAll(TarGz); }, [&] { Touch(TarGz); });
  PrintBenchLine("archive_list_targz_vs_inflate", Inflate, "zlib inflate", 1.1);
  const TBenchTimes Plain = InterleavedMedians([&] { List(Tar); }, [&] { Run(QStringLiteral("tar"), {QStringLiteral("-tf"), Tar}); },
                                               [&] { Touch(Tar); });
  PrintBenchLine("archive_list_tar", Plain, "tar tf", 1.5);
  List(TarGz);
  const TBenchTimes Cached = InterleavedMedians([&] { List(TarGz); }, [&] { Touch(TarGz); List(TarGz); });
  PrintBenchLine("archive_list_cached", Cached, "a first listing", 0.05);

  const QString Ours = Dir.filePath(QStringLiteral("ours")), Theirs = Dir.filePath(QStringLiteral("theirs"));
  const TBenchTimes Extract = InterleavedMedians(
      [&] {
        TArchiveExtract Job;
        Job.Extract(TarGz, {}, Ours);
        if (!Job.Errors().isEmpty())
          std::abort();
      },
      [&] {
        QDir().mkpath(Theirs);
        Run(QStringLiteral("tar"), {QStringLiteral("-C"), Theirs, QStringLiteral("-xzf"), TarGz});
      },
      [&] {
        RemoveFolder(Ours);
        RemoveFolder(Theirs);
        Touch(TarGz);
        ::sync();
      });
  PrintBenchLine("archive_extract_targz", Extract, "tar xzf", 1.3);
  return 0;
}
