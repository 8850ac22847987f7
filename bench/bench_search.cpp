// The file search against the tools a user would pick, on trees the bench writes itself, warm cache,
// C.UTF-8 for both sides:
// - a content search (ASCII text, case ignored) over 20,000 text files of 2 to 32 KiB, some of them
//   UTF-8 beyond ASCII, against `rg -li` with as many threads as the search tests contents on, and
//   against `grep -rli`;
// - a name search (one mask, case ignored) over 100,000 empty files in 1,000 folders against
//   `find -iname`.
#include "uBenchSupport.h"
#include "uFileSearch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <unistd.h>

namespace {

const char* const Needle = "zebrafish";
const char* const Mask = "*.txt";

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

bool WriteTextTree(const QString& Root) {
  for (int D = 0; D < 200; ++D) {
    const QString Folder = Root + QStringLiteral("/folder%1/sub%2").arg(D / 10).arg(D % 10);
    QDir().mkpath(Folder);
    for (int F = 0; F < 100; ++F) {
      const int Index = D * 100 + F;
      QFile File(Folder + QStringLiteral("/file%1.txt").arg(F));
      const QByteArray Data = Text(Index, 2048 + qint64(Index) * 7919 % 30000);
      if (!File.open(QIODevice::WriteOnly) || File.write(Data) != Data.size())
        return false;
    }
  }
  return true;
}

// Eight kinds of names, two of them matching the mask in some case.
bool WriteNameTree(const QString& Root) {
  static const char* const Extensions[] = {"txt", "c", "h", "md", "TXT", "json", "png", "o"};
  for (int D = 0; D < 1000; ++D) {
    const QString Folder = Root + QStringLiteral("/dir%1/sub%2").arg(D / 50).arg(D % 50);
    QDir().mkpath(Folder);
    for (int F = 0; F < 100; ++F)
      if (QFile File(Folder + QStringLiteral("/file_%1_%2.%3").arg(F).arg(D).arg(Extensions[F % 8]));
          !File.open(QIODevice::WriteOnly))
        return false;
  }
  return true;
}

// The lines the program printed, or -1 when it could not run.
qsizetype OutputLines(const QString& Program, const QStringList& Args) {
  QProcess P;
  P.start(Program, Args);
  if (!P.waitForFinished(-1) || P.exitStatus() != QProcess::NormalExit || P.exitCode() > 1)
    return -1;
  return P.readAllStandardOutput().count('\n');
}

qsizetype Search(const QString& Root, const QString& Masks, const QString& Text) {
  TFileSearch S;
  S.Search(Root, Masks, Text);
  return S.Results().size();
}

// One line: our search of Root against Program Args, shown as Reference; both must find the same hits.
void CompareWith(const char* Name, const QString& Root, const QString& Masks, const QString& Text,
                 const QString& Reference, const QString& Program, const QStringList& Args, double Aim) {
  if (QStandardPaths::findExecutable(Program).isEmpty()) {
    std::printf("%s: - (%s not found; scripts/install-deps --bench installs it) MISS\n", Name, qPrintable(Program));
    return;
  }
  qsizetype Ours = Search(Root, Masks, Text), Theirs = OutputLines(Program, Args); // also warms the cache
  if (Ours != Theirs)
    std::fprintf(stderr, "%s: %lld hits, %s %lld\n", Name, qlonglong(Ours), qPrintable(Reference), qlonglong(Theirs));
  const TBenchTimes Times = InterleavedMedians([&] { Ours = Search(Root, Masks, Text); },
                                               [&] { Theirs = OutputLines(Program, Args); });
  PrintBenchLine(Name, Times, qPrintable(Reference), Aim);
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  std::setlocale(LC_ALL, "C.UTF-8");
  qputenv("LC_ALL", "C.UTF-8");
  QTemporaryDir Dir(QDir::currentPath() + QStringLiteral("/search-bench-XXXXXX"));
  const QString Texts = Dir.filePath(QStringLiteral("texts")), Names = Dir.filePath(QStringLiteral("names"));
  if (!Dir.isValid() || !WriteTextTree(Texts) || !WriteNameTree(Names)) {
    std::fprintf(stderr, "bench_search: cannot write the trees in %s\n", qPrintable(QDir::currentPath()));
    return 1;
  }
  ::sync(); // no write-back of the new trees during the timings
  const QString Text = QString::fromLatin1(Needle);
  const QString Threads = QString::number(TFileSearch::ContentThreads());
  CompareWith("search_content_vs_rg", Texts, QStringLiteral("*"), Text, QStringLiteral("rg -li -j") + Threads,
              QStringLiteral("rg"),
              {QStringLiteral("-li"), QStringLiteral("-j") + Threads, QStringLiteral("--no-ignore"), Text, Texts}, 1.2);
  CompareWith("search_content_vs_grep", Texts, QStringLiteral("*"), Text, QStringLiteral("grep -rli"),
              QStringLiteral("grep"), {QStringLiteral("-rli"), Text, Texts}, 1.0);
  CompareWith("search_names_vs_find", Names, QString::fromLatin1(Mask), {}, QStringLiteral("find -iname"),
              QStringLiteral("find"), {Names, QStringLiteral("-iname"), QString::fromLatin1(Mask)}, 1.1);
  return 0;
}
