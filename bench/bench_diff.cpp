// The file compare's diff against GNU diff on two 200,000-line files: 1% of the lines changed, 20%
// changed, and nothing in common; and on two 40,000-line files, the second the first reversed, where
// every line is shared and the search has to give up being shortest to stay fast. Both sides run as
// child processes on the same files (warm cache, C.UTF-8), each with its peak memory: ours loads both
// files, diffs them and builds the display rows, as the compare window does. A last line shows how our
// peak memory grows from 200,000 to 400,000 lines.
#include "uBenchSupport.h"
#include "uCompare.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

constexpr int Lines = 200000;

// A line of source-like text; Random makes each one most likely unique.
QByteArray RandomLine(QRandomGenerator& Random) {
  static const char* const Words[] = {"value", "result", "index", "count", "buffer", "offset", "length",
                                      "next",  "first",  "last",  "total", "limit",  "state",  "item"};
  QByteArray Line = "    ";
  for (int W = 0, N = 3 + int(Random.bounded(6)); W < N; ++W) {
    Line += Words[Random.bounded(int(std::size(Words)))];
    Line += W % 2 ? " = " : "_";
    Line += QByteArray::number(Random.bounded(100000));
    Line += ' ';
  }
  return Line + ";\n";
}

// The lines of Text (each ending with a line feed) in reverse order.
QByteArray ReversedLines(const QByteArray& Text) {
  QByteArrayList Lines = Text.split('\n');
  Lines.removeLast(); // after the last line feed
  std::reverse(Lines.begin(), Lines.end());
  return Lines.join('\n') + '\n';
}

// Right: Left with ChangedPercent of its lines replaced by other lines, at random places, and then in
// reverse order when Reversed.
void WritePair(const QString& Left, const QString& Right, int Count, int ChangedPercent, bool Reversed,
               quint32 Seed) {
  QRandomGenerator Random(Seed);
  QByteArray A, B;
  for (int I = 0; I < Count; ++I) {
    const QByteArray Line = RandomLine(Random);
    A += Line;
    B += int(Random.bounded(100)) < ChangedPercent ? RandomLine(Random) : Line;
  }
  if (Reversed)
    B = ReversedLines(B);
  for (const auto& [Path, Data] : {std::pair{Left, A}, std::pair{Right, B}}) {
    QFile F(Path);
    if (!F.open(QIODevice::WriteOnly) || F.write(Data) != Data.size())
      std::fprintf(stderr, "cannot write %s\n", qPrintable(Path));
  }
}

// Runs Argv to its end with its output thrown away; the child's peak resident memory in MiB.
double RunMeasured(const QList<QByteArray>& Argv) {
  std::vector<char*> Args;
  for (const QByteArray& A : Argv)
    Args.push_back(const_cast<char*>(A.constData()));
  Args.push_back(nullptr);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t Pid = 0;
  rusage Usage{};
  int Status = 0;
  const bool Ran = posix_spawnp(&Pid, Args[0], &Actions, nullptr, Args.data(), environ) == 0 &&
                   wait4(Pid, &Status, 0, &Usage) == Pid && WIFEXITED(Status) && WEXITSTATUS(Status) <= 1;
  posix_spawn_file_actions_destroy(&Actions);
  if (!Ran)
    std::fprintf(stderr, "%s failed\n", Args[0]);
  return double(Usage.ru_maxrss) / 1024;
}

// The compare's work on two files, in the child process.
int CompareOnly(const char* Left, const char* Right) {
  const TFileComparison Result = CompareTextFiles(QString::fromLocal8Bit(Left), QString::fromLocal8Bit(Right));
  std::printf("%lld rows\n", qlonglong(Result.Rows.size()));
  return 0;
}

struct TCase {
  const char* Name;
  int Lines;
  int ChangedPercent;
  bool Reversed;
  double Aim;
};

} // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--compare") == 0)
    return CompareOnly(argv[2], argv[3]);
  QCoreApplication App(argc, argv);
  std::setlocale(LC_ALL, "C.UTF-8");
  qputenv("LC_ALL", "C.UTF-8");
  QTemporaryDir Dir;
  const QByteArray Self = QCoreApplication::applicationFilePath().toLocal8Bit();
  const QString Left = Dir.filePath(QStringLiteral("left.txt")), Right = Dir.filePath(QStringLiteral("right.txt"));
  const auto Ours = [&] { return QList<QByteArray>{Self, "--compare", QFile::encodeName(Left), QFile::encodeName(Right)}; };
  const QList<QByteArray> Reference{"diff", QFile::encodeName(Left), QFile::encodeName(Right)};
  bool Met = true;
  for (const TCase& C : {TCase{"diff_1pct_changed", Lines, 1, false, 2.0},
                         TCase{"diff_20pct_changed", Lines, 20, false, 2.0},
                         TCase{"diff_nothing_common", Lines, 100, false, 2.0},
                         TCase{"diff_reversed_40k", 40000, 0, true, 1.5}}) {
    WritePair(Left, Right, C.Lines, C.ChangedPercent, C.Reversed, 7);
    double OurPeak = 0, ReferencePeak = 0;
    const TBenchTimes Times = InterleavedMedians([&] { OurPeak = RunMeasured(Ours()); },
                                                 [&] { ReferencePeak = RunMeasured(Reference); });
    char Memory[160];
    std::snprintf(Memory, sizeof Memory, "peak memory ours %.1f MiB, diff %.1f MiB", OurPeak, ReferencePeak);
    // A child's peak includes the bench's own from before the child's exec; only the large pairs'
    // figures are well above it, so the small pair's are left out.
    Met &= PrintBenchLine(C.Name, Times, "diff", C.Aim, C.Lines == Lines ? Memory : nullptr);
  }
  // Twice the lines, nothing in common: linear memory means about twice the peak.
  WritePair(Left, Right, Lines, 100, false, 7);
  const double Peak = RunMeasured(Ours());
  WritePair(Left, Right, 2 * Lines, 100, false, 7);
  const double DoublePeak = RunMeasured(Ours());
  char Detail[200];
  std::snprintf(Detail, sizeof Detail, "our peak memory at 400,000 lines / at 200,000 lines; %.1f MiB / %.1f MiB",
                DoublePeak, Peak);
  Met &= PrintFigureLine("diff_memory_growth", DoublePeak / Peak, Detail, 2.2);
  return Met ? 0 : 1;
}
