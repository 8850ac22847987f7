// Listing folders of 10,000, 100,000 and 400,000 files: opening the 100,000 in a real panel (offscreen)
// to its first rows painted against `ls -f`, and to its whole sorted listing against
// `find -maxdepth 1 -printf '%f\n' | sort -f` and against `ls -la` (which, like the panel, states every
// entry and shows its size, time and mode); listing and sorting at each size against that pipeline;
// and the memory of the 400,000-entry listing, measured in a child run of this program so that no
// earlier round's heap hides its peak. All in C.UTF-8 (one memory line also in en_US.UTF-8), warm
// cache, data made here in the same run.
// links: parlane_gui
#include "uBenchSupport.h"
#include "uFileListView.h"
#include "uFilePanel.h"
#include "uLocalFolder.h"
#include "uPlatformNames.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

constexpr char MemoryChild[] = "PARLANE_BENCH_LISTING_MEMORY";
constexpr int PanelSize = 100000;
constexpr int MemorySize = 400000;

// Count empty files in a new folder Dir, named as a build or a camera names them, in no order.
bool MakeFolder(const QString& Dir, int Count) {
  if (!QDir().mkpath(Dir))
    return false;
  const QByteArray Base = EncodeFileName(Dir) + '/';
  for (int I = 0; I < Count; ++I) {
    const QByteArray Name =
        Base + QStringLiteral("file_%1.%2").arg(qint64(I) * 7919 % Count).arg(I % 5 ? "txt" : "dat").toLatin1();
    const int Fd = ::open(Name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (Fd < 0)
      return false;
    ::close(Fd);
  }
  return true;
}

void RunQuiet(const QString& Program, const QStringList& Args) {
  QProcess P;
  P.setStandardOutputFile(QProcess::nullDevice());
  P.start(Program, Args);
  if (!P.waitForFinished(-1) || P.exitCode() != 0)
    std::fprintf(stderr, "%s failed: %s\n", qPrintable(Program), P.readAllStandardError().constData());
}

void LsF(const QString& Dir) { RunQuiet(QStringLiteral("ls"), {QStringLiteral("-f"), Dir}); }
void LsLa(const QString& Dir) { RunQuiet(QStringLiteral("ls"), {QStringLiteral("-la"), Dir}); }

// The folder goes in as the shell's $1, never into the command text.
void FindSort(const QString& Dir) {
  const QString Pipeline = QStringLiteral("find \"$1\" -maxdepth 1 -printf '%f\\n' | sort -f");
  RunQuiet(QStringLiteral("sh"), {QStringLiteral("-c"), Pipeline, QStringLiteral("sh"), Dir});
}

qint64 StatusKiB(const char* Field) {
  QFile F(QStringLiteral("/proc/self/status"));
  if (!F.open(QIODevice::ReadOnly))
    return 0;
  for (const QByteArray& Line : F.readAll().split('\n'))
    if (Line.startsWith(Field))
      return Line.mid(qstrlen(Field)).trimmed().split(' ').value(0).toLongLong();
  return 0;
}

size_t HeapInUse() {
  const struct mallinfo2 M = mallinfo2();
  return M.uordblks + M.hblkhd;
}

// In the child: the rows' own heap bytes and the peak resident growth while listing, both in bytes,
// and the row count, on one line.
int MemoryChildMain(const QString& Dir) {
  QFile Clear(QStringLiteral("/proc/self/clear_refs"));
  if (Clear.open(QIODevice::WriteOnly))
    Clear.write("5"); // the peak starts again from here
  Clear.close();
  const qint64 Baseline = StatusKiB("VmRSS:") * 1024;
  const size_t Before = HeapInUse();
  const QList<TFileEntry> Rows = ListLocal(Dir, true, smName, false);
  const size_t Own = HeapInUse() - Before;
  const qint64 Peak = StatusKiB("VmHWM:") * 1024 - Baseline;
  std::printf("%zu %lld %lld\n", Own, qlonglong(Peak), qlonglong(Rows.size()));
  return 0;
}

// The rows' bytes and the peak in C.UTF-8; in Linguistic (en_US.UTF-8) only the peak, where the names,
// with underscores before digits, sort by collation keys.
void MemoryLines(const QString& Dir, bool Linguistic) {
  QProcess Child;
  QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
  Env.insert(QString::fromLatin1(MemoryChild), Dir);
  if (Linguistic)
    Env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
  Child.setProcessEnvironment(Env);
  Child.start(QCoreApplication::applicationFilePath(), QStringList());
  Child.waitForFinished(-1);
  const QList<QByteArray> Figures = Child.readAllStandardOutput().trimmed().split(' ');
  const double Own = Figures.value(0).toDouble();
  const double Peak = Figures.value(1).toDouble();
  const double Rows = std::max(1.0, Figures.value(2).toDouble());
  char Detail[256];
  if (!Linguistic) {
    std::snprintf(Detail, sizeof Detail, "heap bytes per row of a %.0f-row listing; rows %.1f MiB", Rows,
                  Own / 1048576.0);
    PrintFigureLine("listing_400k_bytes_per_row", Own / Rows, Detail, 150, true);
  }
  std::snprintf(Detail, sizeof Detail,
                "peak resident growth while listing and sorting / the rows' own size%s; peak %.1f MiB, rows %.1f MiB",
                Linguistic ? " in en_US.UTF-8" : "", Peak / 1048576.0, Own / 1048576.0);
  PrintFigureLine(Linguistic ? "listing_400k_peak_en_us" : "listing_400k_peak", Peak / std::max(1.0, Own), Detail,
                  2.0, true);
}

// Navigate in a real panel until Done holds on a painted list; the panel goes back to Away untimed.
class TPanelBench {
public:
  explicit TPanelBench(const QString& Away) : FAway(Away) {
    FPanel.resize(700, 900);
    FPanel.show();
    FPanel.List()->installEventFilter(&FPaints);
    FPanel.Navigate(FAway);
  }
  void Leave() {
    FPanel.Navigate(FAway);
    while (FPanel.ListingPending())
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  }
  // Painted the rows of Dir: some (FirstRows) or all of them.
  void Open(const QString& Dir, bool FirstRows) {
    FPaints.Painted = false;
    FPanel.Navigate(Dir);
    const auto Shown = [&] {
      return FPanel.List()->Entries().size() > 1 && (FirstRows || !FPanel.ListingPending());
    };
    while (!(Shown() && FPaints.Painted)) {
      if (!Shown())
        FPaints.Painted = false;
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
  }

private:
  struct TPaintProbe : QObject {
    bool Painted = false;
    bool eventFilter(QObject*, QEvent* E) override {
      if (E->type() == QEvent::Paint)
        Painted = true;
      return false;
    }
  };
  QString FAway;
  TFilePanel FPanel;
  TPaintProbe FPaints;
};

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsSet(MemoryChild)) {
    QCoreApplication App(argc, argv);
    return MemoryChildMain(qEnvironmentVariable(MemoryChild));
  }
  qputenv("LC_ALL", "C.UTF-8");
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  QTemporaryDir Dir(QDir::currentPath() + QStringLiteral("/listing-bench-XXXXXX"));
  const QString Empty = Dir.filePath(QStringLiteral("empty"));
  QDir().mkpath(Empty);
  for (const int Count : {10000, PanelSize, MemorySize})
    if (!MakeFolder(Dir.filePath(QString::number(Count)), Count)) {
      std::fprintf(stderr, "listing: cannot make %d files in %s\n", Count, qPrintable(Dir.path()));
      return 1;
    }

  {
    const QString Big = Dir.filePath(QString::number(PanelSize));
    TPanelBench Panel(Empty);
    const auto Leave = [&Panel] { Panel.Leave(); };
    PrintBenchLine("panel_open_100k_first_rows",
                   InterleavedMedians([&] { Panel.Open(Big, true); }, [&] { LsF(Big); }, Leave), "ls -f", 2.0);
    PrintBenchLine("panel_open_100k_sorted",
                   InterleavedMedians([&] { Panel.Open(Big, false); }, [&] { FindSort(Big); }, Leave),
                   "find | sort -f", 1.0);
    PrintBenchLine("panel_open_100k_vs_ls_la",
                   InterleavedMedians([&] { Panel.Open(Big, false); }, [&] { LsLa(Big); }, Leave), "ls -la", 1.0);
  }
  for (const int Count : {10000, 100000, MemorySize}) {
    const QString Folder = Dir.filePath(QString::number(Count));
    const QByteArray Name = QStringLiteral("list_sort_%1k").arg(Count / 1000).toLatin1();
    PrintBenchLine(Name.constData(),
                   InterleavedMedians([&] { ListLocal(Folder, true, smName, false); }, [&] { FindSort(Folder); }),
                   "find | sort -f", 1.0);
  }
  MemoryLines(Dir.filePath(QString::number(MemorySize)), false);
  MemoryLines(Dir.filePath(QString::number(MemorySize)), true);
  return 0;
}
