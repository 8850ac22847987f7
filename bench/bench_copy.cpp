// Copying one 1 GiB file and a tree of 20,000 small files, against `cp` and `cp -r` on the same disk
// in the same run. Dirty pages are written out before every timed copy, so no copy pays for another.
#include "uFileOps.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr qint64 BigSize = qint64(1) << 30;
constexpr int TreeFolders = 200;
constexpr int FilesPerFolder = 100;
constexpr int Runs = 3;

void Run(const QString& Program, const QStringList& Args) {
  QProcess P;
  P.start(Program, Args);
  P.waitForFinished(-1);
  if (P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0)
    std::fprintf(stderr, "%s failed: %s\n", qPrintable(Program), P.readAllStandardError().constData());
}

void WriteFile(const QString& Path, qint64 Size, int Seed) {
  QFile F(Path);
  F.open(QIODevice::WriteOnly);
  QByteArray Chunk(qMin<qint64>(Size, 8 << 20), Qt::Uninitialized);
  for (qsizetype I = 0; I < Chunk.size(); ++I)
    Chunk[I] = char((I * 31 + Seed + I / 4096) & 0xFF);
  for (qint64 Left = Size; Left > 0; Left -= Chunk.size())
    F.write(Chunk.constData(), qMin<qint64>(Left, Chunk.size()));
}

// The best of Runs timings of Copy into Target, which is removed after each run (not timed).
double BestSeconds(const QString& Target, const std::function<void()>& Copy) {
  double Best = 1e9;
  for (int I = 0; I < Runs; ++I) {
    Run(QStringLiteral("sync"), {});
    QElapsedTimer T;
    T.start();
    Copy();
    Best = std::min(Best, double(T.nsecsElapsed()) / 1e9);
    Run(QStringLiteral("rm"), {QStringLiteral("-rf"), Target});
  }
  return Best;
}

void CopyWithEngine(const QString& Source, const QString& Target) {
  TFileOperation Op;
  Op.Copy({Source}, Target);
  if (!Op.Errors().isEmpty())
    std::fprintf(stderr, "copy failed: %s\n", qPrintable(Op.Errors().first()));
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  QTemporaryDir Dir(QDir::currentPath() + QStringLiteral("/copy-bench-XXXXXX"));
  const QString Big = Dir.filePath(QStringLiteral("big.bin"));
  WriteFile(Big, BigSize, 1);
  const QString Tree = Dir.filePath(QStringLiteral("tree"));
  qint64 TreeBytes = 0;
  for (int D = 0; D < TreeFolders; ++D) {
    const QString Folder = Tree + QStringLiteral("/folder%1").arg(D);
    QDir().mkpath(Folder);
    for (int F = 0; F < FilesPerFolder; ++F) {
      const qint64 Size = (D * FilesPerFolder + F) * 37 % 8192;
      WriteFile(Folder + QStringLiteral("/file%1.dat").arg(F), Size, F);
      TreeBytes += Size;
    }
  }

  const QString BigOurs = Dir.filePath(QStringLiteral("big-ours.bin"));
  const QString BigCp = Dir.filePath(QStringLiteral("big-cp.bin"));
  const double OursBig = BestSeconds(BigOurs, [&] { CopyWithEngine(Big, BigOurs); });
  const double CpBig = BestSeconds(BigCp, [&] { Run(QStringLiteral("cp"), {Big, BigCp}); });
  const double GiB = double(BigSize) / double(qint64(1) << 30);
  std::printf("copy_1gib_file: %.2f (our throughput / cp's for one 1 GiB file on the same disk; higher is better, "
              "aim 0.9 at least; ours %.3f s = %.2f GiB/s, cp %.3f s = %.2f GiB/s)\n",
              CpBig / OursBig, OursBig, GiB / OursBig, CpBig, GiB / CpBig);

  const QString TreeOurs = Dir.filePath(QStringLiteral("tree-ours"));
  const QString TreeCp = Dir.filePath(QStringLiteral("tree-cp"));
  const double OursTree = BestSeconds(TreeOurs, [&] { CopyWithEngine(Tree, TreeOurs); });
  const double CpTree = BestSeconds(TreeCp, [&] { Run(QStringLiteral("cp"), {QStringLiteral("-r"), Tree, TreeCp}); });
  const int Files = TreeFolders * FilesPerFolder;
  std::printf("copy_20k_small_files: %.2f (our time / `cp -r`'s for %d files of 0-8 KiB (%.1f MiB) in %d folders; "
              "lower is better, aim 1.5 at most; ours %.3f s = %.0f files/s, cp -r %.3f s = %.0f files/s)\n",
              OursTree / CpTree, Files, double(TreeBytes) / 1048576.0, TreeFolders, OursTree, Files / OursTree, CpTree,
              Files / CpTree);
  return 0;
}
