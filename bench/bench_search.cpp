// A content search over a tree of 20,000 text files against `grep -rl` (and `grep -rli`, which also
// ignores case as the search does) of the same tree in the same run, with a warm page cache.
#include "uFileSearch.h"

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

constexpr int Folders = 200;
constexpr int FilesPerFolder = 100;
constexpr int Runs = 3;
const char* const Needle = "zebrafish";

// Text of about Size bytes: lines of words, the needle in every 20th file, letters beyond ASCII
// (UTF-8) in every 16th.
QByteArray Text(int Index, qint64 Size) {
  static const char* const Words[] = {"alpha", "bravo", "charlie", "delta", "echo",   "foxtrot", "golf",
                                      "hotel", "india", "juliett", "kilo",  "lima",   "mike",    "november",
                                      "oscar", "papa",  "quebec",  "romeo", "sierra", "tango",   "uniform"};
  QByteArray Data;
  Data.reserve(Size + 64);
  for (quint32 State = quint32(Index) * 2654435761u + 1; Data.size() < Size;) {
    State = State * 1103515245u + 12345u;
    Data += Words[(State >> 16) % std::size(Words)];
    Data += (State >> 8) % 9 == 0 ? '\n' : ' ';
  }
  if (Index % 16 == 0)
    Data.insert(Data.size() / 3, "na\xC3\xAFve caf\xC3\xA9 ");
  if (Index % 20 == 0)
    Data.insert(Data.size() * 2 / 3, QByteArray(" ") + Needle + " ");
  return Data;
}

double BestSeconds(const std::function<qsizetype()>& Work, qsizetype& Hits) {
  Hits = Work(); // warms the page cache
  double Best = 1e9;
  for (int I = 0; I < Runs; ++I) {
    QElapsedTimer T;
    T.start();
    Hits = Work();
    Best = std::min(Best, double(T.nsecsElapsed()) / 1e9);
  }
  return Best;
}

qsizetype Grep(const QStringList& Args) {
  QProcess P;
  P.start(QStringLiteral("grep"), Args);
  P.waitForFinished(-1);
  return P.readAllStandardOutput().count('\n');
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  QTemporaryDir Dir(QDir::currentPath() + QStringLiteral("/search-bench-XXXXXX"));
  qint64 Bytes = 0;
  for (int D = 0; D < Folders; ++D) {
    const QString Folder = Dir.filePath(QStringLiteral("folder%1/sub%2").arg(D / 10).arg(D % 10));
    QDir().mkpath(Folder);
    for (int F = 0; F < FilesPerFolder; ++F) {
      const int Index = D * FilesPerFolder + F;
      QFile File(Folder + QStringLiteral("/file%1.txt").arg(F));
      File.open(QIODevice::WriteOnly);
      Bytes += File.write(Text(Index, 2048 + qint64(Index) * 7919 % 30000));
    }
  }
  const int Files = Folders * FilesPerFolder;
  qsizetype OurHits = 0, GrepHits = 0, GrepCaseHits = 0;
  const double Ours = BestSeconds(
      [&] {
        TFileSearch Search;
        Search.Search(Dir.path(), QStringLiteral("*"), QString::fromLatin1(Needle));
        return Search.Results().size();
      },
      OurHits);
  const QString Root = Dir.path();
  const double GrepTime = BestSeconds([&] { return Grep({"-rl", Needle, Root}); }, GrepHits);
  const double GrepCase = BestSeconds([&] { return Grep({"-rli", Needle, Root}); }, GrepCaseHits);
  QByteArray Locale = qgetenv("LC_ALL").isEmpty() ? qgetenv("LANG") : qgetenv("LC_ALL");
  if (Locale.isEmpty())
    Locale = "C";
  std::printf("search_vs_grep_rl: %.2f (our content search time / `grep -rl`'s over %d files, %.0f MiB, warm cache; "
              "lower is better, aim 1.0 at most; ours %.3f s with %lld hits, grep %.3f s with %lld hits, locale %s)\n",
              Ours / GrepTime, Files, double(Bytes) / 1048576.0, Ours, qlonglong(OurHits), GrepTime,
              qlonglong(GrepHits), Locale.constData());
  std::printf("search_vs_grep_rli: %.2f (the same against `grep -rli`, which ignores case as ours does; "
              "lower is better, aim 1.0 at most; ours %.3f s, grep -i %.3f s with %lld hits)\n",
              Ours / GrepCase, Ours, GrepCase, qlonglong(GrepCaseHits));
  return 0;
}
