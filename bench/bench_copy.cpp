// The copy, move and count engine against the tools a user would pick, on the same data in the same run:
// a 1 GiB file and 20,000 small files copied (cp, cp -a: ours keeps every file's mode and times, so the
// reference keeps them too), a 1 GiB and a 2 GiB file moved to another file
// system (mv), and the size of a tree of many small files and folders (du -sb). The engine runs as the
// commands run it: a count for the progress figures, then the job. Before every timed copy or move the
// dirty pages are written out, so no round pays for another's writes. Arguments (copy, small, move,
// size) run only those lines.
#include "uBenchSupport.h"
#include "uFileOps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>
#include <sys/mount.h>
#include <unistd.h>

namespace {

constexpr qint64 GiB = qint64(1) << 30;
// Rounds of each side per line: on a shared machine the median of five still moved by a tenth.
constexpr int Rounds = 9;

void RunTool(const QString& Program, const QStringList& Args) {
  QProcess P;
  P.setStandardOutputFile(QProcess::nullDevice());
  P.start(Program, Args);
  if (!P.waitForFinished(-1) || P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0)
    std::fprintf(stderr, "%s failed: %s\n", qPrintable(Program), P.readAllStandardError().constData());
}

// A copy or move as the commands run it: counted for the progress figures first.
void RunEngine(const QString& Source, const QString& Target, bool Move) {
  TFileOperation Op;
  Op.CountForProgress({Source});
  Move ? Op.Move({Source}, Target) : Op.Copy({Source}, Target);
  if (!Op.Errors().isEmpty())
    std::fprintf(stderr, "engine failed: %s\n", qPrintable(Op.Errors().first()));
}

void WriteFile(const QString& Path, qint64 Size, int Seed) {
  QFile F(Path);
  if (!F.open(QIODevice::WriteOnly)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(Path));
    return;
  }
  QByteArray Chunk(qMin<qint64>(Size, 8 << 20), Qt::Uninitialized);
  for (qsizetype I = 0; I < Chunk.size(); ++I)
    Chunk[I] = char((I * 31 + Seed + I / 4096) & 0xFF);
  for (qint64 Left = Size; Left > 0; Left -= Chunk.size())
    F.write(Chunk.constData(), qMin<qint64>(Left, Chunk.size()));
}

void Remove(const QString& Path) {
  RunTool(QStringLiteral("rm"), {QStringLiteral("-rf"), Path});
  ::sync();
}

// The other file system of the moves: a tmpfs of the bench's own where it may mount one, else /dev/shm.
class TOtherFileSystem {
public:
  explicit TOtherFileSystem(const QString& Point) : FPoint(Point) {
    QDir().mkpath(Point);
    FMounted = ::mount("tmpfs", QFile::encodeName(Point).constData(), "tmpfs", 0, "size=3g") == 0;
    if (!FMounted) {
      FShm.emplace(QStringLiteral("/dev/shm/move-bench-XXXXXX"));
      FPoint = FShm->path();
    }
  }
  ~TOtherFileSystem() {
    if (FMounted)
      ::umount2(QFile::encodeName(FPoint).constData(), MNT_DETACH);
  }
  TOtherFileSystem(const TOtherFileSystem&) = delete;
  TOtherFileSystem& operator=(const TOtherFileSystem&) = delete;
  QString Path() const { return FPoint; }
  const char* Kind() const { return FMounted ? "a tmpfs of its own" : "/dev/shm"; }

private:
  QString FPoint;
  bool FMounted = false;
  std::optional<QTemporaryDir> FShm;
};

void BenchBigCopy(const QString& Dir) {
  const QString Source = Dir + QStringLiteral("/big.bin"), Target = Dir + QStringLiteral("/big-copy.bin");
  WriteFile(Source, GiB, 1);
  const auto Ours = [&] { RunEngine(Source, Target, false); };
  const auto Cp = [&] { RunTool(QStringLiteral("cp"), {Source, Target}); };
  PrintBenchLine("copy_1gib_file",
                 InterleavedMedians(
                     Ours, Cp, [&] { Remove(Target); }, Rounds),
                 "cp", 1.1);
  Remove(Source);
}

void BenchSmallFilesCopy(const QString& Dir) {
  const QString Source = Dir + QStringLiteral("/tree"), Target = Dir + QStringLiteral("/tree-copy");
  for (int D = 0; D < 200; ++D) {
    const QString Folder = Source + QStringLiteral("/folder%1").arg(D);
    QDir().mkpath(Folder);
    for (int F = 0; F < 100; ++F)
      WriteFile(Folder + QStringLiteral("/file%1.dat").arg(F), (D * 100 + F) * 37 % 8192, F);
  }
  const auto Ours = [&] { RunEngine(Source, Target, false); };
  const auto Cp = [&] { RunTool(QStringLiteral("cp"), {QStringLiteral("-a"), Source, Target}); };
  PrintBenchLine("copy_20k_small_files",
                 InterleavedMedians(
                     Ours, Cp, [&] { Remove(Target); }, Rounds),
                 "cp -a", 1.3);
  Remove(Source);
}

// The source is written again before every round (not timed), so each move finds it as a user's
// fresh file would be: on the disk, in the page cache, nothing dirty.
void BenchMove(const QString& Dir, const TOtherFileSystem& Other, const char* Name, qint64 Size) {
  const QString Source = Dir + QStringLiteral("/move.bin"), Target = Other.Path() + QStringLiteral("/move.bin");
  const auto Ours = [&] { RunEngine(Source, Target, true); };
  const auto Mv = [&] { RunTool(QStringLiteral("mv"), {Source, Target}); };
  const auto FreshSource = [&] {
    QFile::remove(Target);
    WriteFile(Source, Size, 2);
    ::sync();
  };
  PrintBenchLine(Name, InterleavedMedians(Ours, Mv, FreshSource, Rounds), "mv", 1.1);
  QFile::remove(Target);
  QFile::remove(Source);
}

// Folders FolderFanout wide and Levels deep below Root, each holding FilesPerFolder files of a few
// hundred bytes. Returns the number of files.
int WriteCountTree(const QString& Root, int Levels) {
  constexpr int FolderFanout = 10, FilesPerFolder = 9;
  QDir().mkpath(Root);
  for (int F = 0; F < FilesPerFolder; ++F)
    WriteFile(Root + QStringLiteral("/file%1.txt").arg(F), (F * 131 + Levels * 17) % 1000, F);
  int Files = FilesPerFolder;
  for (int D = 0; Levels > 0 && D < FolderFanout; ++D)
    Files += WriteCountTree(Root + QStringLiteral("/folder%1").arg(D), Levels - 1);
  return Files;
}

void BenchFolderSize(const QString& Dir) {
  const QString Root = Dir + QStringLiteral("/count");
  const int Files = WriteCountTree(Root, 4);
  ::sync();
  int Counted = 0;
  const auto Ours = [&] {
    TFileOperation Op;
    Op.Count({Root});
    Counted = Op.TotalItems();
  };
  const auto Du = [&] { RunTool(QStringLiteral("du"), {QStringLiteral("-sb"), Root}); };
  PrintBenchLine("folder_size", InterleavedMedians(Ours, Du, {}, Rounds), "du -sb", 1.1);
  if (Counted != Files)
    std::fprintf(stderr, "folder_size: counted %d files of %d\n", Counted, Files);
  Remove(Root);
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  QTemporaryDir Dir(QDir::currentPath() + QStringLiteral("/copy-bench-XXXXXX"));
  const QStringList Only = App.arguments().mid(1);
  const auto Wanted = [&Only](const char* Name) { return Only.isEmpty() || Only.contains(QLatin1String(Name)); };
  if (Wanted("copy"))
    BenchBigCopy(Dir.path());
  if (Wanted("small"))
    BenchSmallFilesCopy(Dir.path());
  if (Wanted("move")) {
    const TOtherFileSystem Other(Dir.path() + QStringLiteral("/other"));
    std::fprintf(stderr, "bench_copy: the moves go to %s\n", Other.Kind());
    BenchMove(Dir.path(), Other, "move_1gib_file_across", GiB);
    BenchMove(Dir.path(), Other, "move_2gib_file_across", 2 * GiB);
  }
  if (Wanted("size"))
    BenchFolderSize(Dir.path());
  return 0;
}
