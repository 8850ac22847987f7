// Listing and sorting a folder of 100,000 files against `find -maxdepth 1 -printf` of the same folder.
#include "uBenchSupport.h"
#include "uLocalFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int FileCount = 100000;

} // namespace

int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  QTemporaryDir Dir(QDir::currentPath() + QStringLiteral("/listing-bench-XXXXXX"));
  for (int I = 0; I < FileCount; ++I) {
    QFile F(Dir.path() + QStringLiteral("/file_%1.%2").arg(I * 7919 % FileCount).arg(I % 5 ? "txt" : "dat"));
    F.open(QIODevice::WriteOnly);
    F.write(QByteArray(I % 64, 'x'));
  }
  qsizetype Rows = 0;
  const double Ours = BestSeconds([&] { Rows = ListLocal(Dir.path(), true, smName, false).size(); });
  const double Find = BestSeconds([&] {
    QProcess P;
    P.setStandardOutputFile(QProcess::nullDevice());
    P.start(QStringLiteral("find"), {Dir.path(), QStringLiteral("-maxdepth"), QStringLiteral("1"),
                                     QStringLiteral("-printf"), QStringLiteral("%s %T@ %p\n")});
    P.waitForFinished(-1);
  });
  std::printf("list_100k_files: %.2f (listing + sorting by name / `find -maxdepth 1 -printf` of the same folder; "
              "lower is better, aim 1.5 at most; ours %.3f s for %lld rows, find %.3f s)\n",
              Ours / Find, Ours, qlonglong(Rows), Find);
  return 0;
}
