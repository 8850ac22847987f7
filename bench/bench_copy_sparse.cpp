// Copying a sparse disk image (4 GiB, 256 MiB of it data in 16 regions) against `cp --sparse=auto` on
// the same disk in the same run. Dirty pages are written out before every timed copy.
#include "uBenchSupport.h"
#include "uFileOps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr qint64 MiB = qint64(1) << 20;
constexpr qint64 ImageSize = 4096 * MiB;
constexpr int Regions = 16;
constexpr qint64 RegionSize = 16 * MiB;

bool WriteSparseImage(const QString& Path) {
  QFile F(Path);
  if (!F.open(QIODevice::WriteOnly))
    return false;
  QByteArray Data(RegionSize, Qt::Uninitialized);
  // 31 is odd, so 256 consecutive bytes take every value and no block of the data is all zeros; I
  // / 4096 shifts the pattern by one from each 4 KiB page to the next.
  for (qsizetype I = 0; I < Data.size(); ++I)
    Data[I] = char((I * 31 + I / 4096) & 0xFF);
  // Each region begins 3 MiB into its own 256 MiB slot: R = 1 covers 259 to 275 MiB. The seek past
  // the end leaves the gap before it as a hole.
  for (int R = 0; R < Regions; ++R)
    if (!F.seek(ImageSize / Regions * R + 3 * MiB) || F.write(Data) != Data.size())
      return false;
  // The last region ends at 3859 MiB, so growing the file to its full size adds a 237 MiB hole at
  // the end.
  return F.resize(ImageSize);
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  // Made under the working directory, so where the bench is started decides which disk is
  // measured.
  QTemporaryDir Dir(QDir::currentPath() + QStringLiteral("/copy-sparse-bench-XXXXXX"));
  const QString Source = Dir.filePath(QStringLiteral("disk.img"));
  const QString Target = Dir.filePath(QStringLiteral("copy.img"));
  if (!Dir.isValid() || !WriteSparseImage(Source)) {
    std::fprintf(stderr, "copy_sparse_file: cannot write the sparse image in %s\n", qPrintable(QDir::currentPath()));
    return 1;
  }
  const TBenchTimes Times = InterleavedMedians(
      [&] {
        TFileOperation Op;
        Op.Copy({Source}, Target);
        if (!Op.Errors().isEmpty())
          std::fprintf(stderr, "copy failed: %s\n", qPrintable(Op.Errors().first()));
      },
      [&] {
        QProcess Cp;
        Cp.start(QStringLiteral("cp"), {QStringLiteral("--sparse=auto"), Source, Target});
        if (!Cp.waitForFinished(-1) || Cp.exitCode() != 0)
          std::fprintf(stderr, "cp failed: %s\n", Cp.readAllStandardError().constData());
      },
      [&] {
        // Both sides must create the target anew, not overwrite the previous round's copy.
        QFile::remove(Target);
        ::sync();
      });
  PrintBenchLine("copy_sparse_file", Times, "cp --sparse=auto", 1.1);
  return 0;
}
