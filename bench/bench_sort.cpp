// Sorting 100,000 rows by name against `sort -f` of the same names, in the same run.
#include "uBenchSupport.h"
#include "uFileEntry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int RowCount = 100000;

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

} // namespace

int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  const QList<TFileEntry> Rows = MakeRows();

  QTemporaryFile Names;
  Names.open();
  {
    QTextStream Out(&Names);
    for (const TFileEntry& E : Rows)
      Out << E.Name << '\n';
  }
  Names.flush();

  const double Keys = BestSeconds([&] {
    QList<TFileEntry> Copy = Rows;
    SortFileEntries(Copy, smName, false);
  });
  const double Pairwise = BestSeconds([&] {
    QList<TFileEntry> Copy = Rows;
    std::sort(Copy.begin(), Copy.end(),
              [](const TFileEntry& A, const TFileEntry& B) { return CompareEntries(A, B, smName, false) < 0; });
  });
  const double Reference = BestSeconds([&] {
    QProcess Sort;
    Sort.setStandardOutputFile(QProcess::nullDevice());
    Sort.start(QStringLiteral("sort"), {QStringLiteral("-f"), Names.fileName()});
    Sort.waitForFinished(-1);
  });

  std::printf("sort_100k_rows: %.2f (our sort with collation keys / `sort -f` of the same names; lower is better; "
              "ours %.3f s, sort -f %.3f s)\n",
              Keys / Reference, Keys, Reference);
  std::printf("sort_100k_rows_pairwise: %.2f (std::sort with CompareEntries per pair / `sort -f`; lower is better; "
              "ours %.3f s, sort -f %.3f s)\n",
              Pairwise / Reference, Pairwise, Reference);
  return 0;
}
