// Sorting 100,000 rows by name (folders first) in C.UTF-8, against a plain std::sort of the same rows in
// the same order: each comparison the group, then CompareNames of the two names. Both sides sort rows
// that are already in memory, as the panel's sort does, into the same order (checked). The reference
// was once `sort -f` of the names in a file: that timed a process start, reading and writing text,
// and no folders first, so its ratio said little about the sort itself.
#include "uBenchSupport.h"
#include "uFileEntry.h"
#include "uNameOrder.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int RowCount = 100000;

// The seed is fixed, so the rows are the same on each run. Stems in mixed case make the
// case-folding comparison matter.
QList<TFileEntry> MakeRows() {
  QRandomGenerator Rng(42);
  const QStringList Stems = {"report", "Photo", "invoice", "build", "README", "notes", "data", "Backup"};
  const QStringList Exts = {".txt", ".jpg", ".cpp", ".h", "", ".tar.gz", ".md"};
  QList<TFileEntry> Rows;
  Rows.reserve(RowCount);
  for (int I = 0; I < RowCount; ++I) {
    TFileEntry E;
    E.Name = Stems[Rng.bounded(Stems.size())] + QStringLiteral("_%1").arg(Rng.bounded(1000000)) +
             Exts[Rng.bounded(Exts.size())];
    E.IsDir = Rng.bounded(10) == 0;
    E.Size = Rng.bounded(1 << 30);
    Rows << E;
  }
  return Rows;
}

// Folders before files, then by name as a listing orders them.
bool RowBefore(const TFileEntry& A, const TFileEntry& B) {
  if (A.IsDir != B.IsDir)
    return A.IsDir;
  return CompareNames(A.Name, B.Name) < 0;
}

bool SameOrder(const QList<TFileEntry>& A, const QList<TFileEntry>& B) {
  return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](const TFileEntry& X, const TFileEntry& Y) {
    return X.IsDir == Y.IsDir && CompareNames(X.Name, Y.Name) == 0;
  });
}

} // namespace

int main(int argc, char** argv) {
  qputenv("LC_ALL", "C.UTF-8");
  QCoreApplication App(argc, argv);
  const QList<TFileEntry> Rows = MakeRows();

  QList<TFileEntry> Copy, Ours, Theirs;
  const TBenchTimes Times = InterleavedMedians(
      [&] {
        SortFileEntries(Copy, smName, false);
        Ours.swap(Copy);
      },
      [&] {
        std::sort(Copy.begin(), Copy.end(), RowBefore);
        Theirs.swap(Copy);
      },
      [&] {
        Copy = Rows;
        Copy.detach();
      });
  if (!SameOrder(Ours, Theirs))
    std::fprintf(stderr, "sort_100k_rows: the two sorts gave different orders\n");
  PrintBenchLine("sort_100k_rows", Times, "std::sort", 1.0);
  return 0;
}
