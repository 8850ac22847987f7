#pragma once
// Shared by the benchmark programs.

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

// Our time and the reference tool's for the same work, in seconds.
struct TBenchTimes {
  double Ours = 0;
  double Reference = 0;
};

// Size bytes no compression can shrink (xorshift from Seed) as the file Path, written in pieces of at
// most 4 MiB; false when it cannot be written.
inline bool WriteIncompressibleFile(const QString& Path, qint64 Size, quint64 Seed = 0) {
  QFile F(Path);
  if (!F.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return false;
  std::vector<quint64> Piece((4 << 20) / sizeof(quint64));
  quint64 State = 0x9E3779B97F4A7C15ull ^ Seed;
  for (qint64 Done = 0; Done < Size; Done += qint64(Piece.size() * sizeof(quint64))) {
    for (quint64& Word : Piece) {
      State ^= State << 13;
      State ^= State >> 7;
      State ^= State << 17;
      Word = State;
    }
    const qint64 Length = std::min<qint64>(qint64(Piece.size() * sizeof(quint64)), Size - Done);
    if (F.write(reinterpret_cast<const char*>(Piece.data()), Length) != Length)
      return false;
  }
  return true;
}

inline double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  const size_t Mid = Values.size() / 2;
  return Values.size() % 2 ? Values[Mid] : (Values[Mid - 1] + Values[Mid]) / 2;
}

// The medians of Rounds (at least 5) timings each of Ours and Reference, taken in turns (ours,
// reference, ours, ...) so that a change in the machine's state meets both alike. Before runs untimed
// ahead of every timing: removing the last target, writing dirty pages out.
inline TBenchTimes InterleavedMedians(const std::function<void()>& Ours, const std::function<void()>& Reference,
                                      const std::function<void()>& Before = {}, int Rounds = 5) {
  std::vector<double> OurTimes, ReferenceTimes;
  const auto Time = [&Before](const std::function<void()>& Work, std::vector<double>& Times) {
    if (Before)
      Before();
    QElapsedTimer T;
    T.start();
    Work();
    Times.push_back(double(T.nsecsElapsed()) / 1e9);
  };
  for (int I = 0; I < std::max(Rounds, 5); ++I) {
    Time(Ours, OurTimes);
    Time(Reference, ReferenceTimes);
  }
  return {Median(OurTimes), Median(ReferenceTimes)};
}

// The line every benchmark prints: "name: value" (lower is better), what was measured with the raw
// figures, the aim, and "ok" or "MISS" as the last word. True when the aim was met; Strict asks for
// a value below the aim rather than at most the aim.
inline bool PrintFigureLine(const char* Name, double Value, const char* Detail, double Aim, bool Strict = false) {
  const bool Met = Strict ? Value < Aim : Value <= Aim;
  std::printf("%s: %.2f (%s; aim %s %.2f) %s\n", Name, Value, Detail, Strict ? "<" : "<=", Aim, Met ? "ok" : "MISS");
  std::fflush(stdout);
  return Met;
}

// The line of a timing: ratio = our time / the reference's, then both times, then Extra when given
// (a memory figure, say).
inline bool PrintBenchLine(const char* Name, const TBenchTimes& Times, const char* ReferenceName, double Aim,
                           const char* Extra = nullptr) {
  char Detail[768];
  std::snprintf(Detail, sizeof Detail, "our time / %s's, lower is better; ours %.3f s, %s %.3f s%s%s", ReferenceName,
                Times.Ours, ReferenceName, Times.Reference, Extra ? "; " : "", Extra ? Extra : "");
  return PrintFigureLine(Name, Times.Ours / Times.Reference, Detail, Aim);
}
