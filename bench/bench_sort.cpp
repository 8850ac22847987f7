// Sorting 100,000 rows by name against `sort -f` of the same names, in the same run, both in C.UTF-8.
#include "uBenchSupport.h"
#include "uFileEntry.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QTextStream>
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

} // namespace

int main(int argc, char** argv) {
  // Set before QCoreApplication, which takes up the locale as it is constructed; the sort process
  // inherits it too.
  qputenv("LC_ALL", "C.UTF-8");
  QCoreApplication App(argc, argv);
  const QList<TFileEntry> Rows = MakeRows();

  QTemporaryFile Names;
  Names.open();
  {
    QTextStream Out(&Names);
    for (const TFileEntry& E : Rows)
      Out << E.Name << '\n';
  }
  // The stream's end hands its text to the file object; this flush empties that object's buffer,
  // since sort opens the file by name from another process.
  Names.flush();

  QList<TFileEntry> Copy;
  const TBenchTimes Times = InterleavedMedians(
      [&] { SortFileEntries(Copy, smName, false); },
      [&] {
        QProcess Sort;
        Sort.setStandardOutputFile(QProcess::nullDevice());
        Sort.start(QStringLiteral("sort"), {QStringLiteral("-f"), Names.fileName()});
        Sort.waitForFinished(-1);
      },
      [&] {
        Copy = Rows;
        // The assignment only shares the rows. Detaching copies them here, untimed, or the sort's
        // first write would pay for the copy.
        Copy.detach();
      });
  PrintBenchLine("sort_100k_rows", Times, "sort -f", 1.0);
  return 0;
}
