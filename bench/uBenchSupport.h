#pragma once
// Shared by the benchmark programs.

#include <QElapsedTimer>
#include <algorithm>

// The best wall-clock time of a few runs of Work, in seconds: the least disturbed figure.
template <typename Work> double BestSeconds(const Work& W, int Runs = 3) {
  double Best = 1e9;
  for (int I = 0; I < Runs; ++I) {
    QElapsedTimer T;
    T.start();
    W();
    Best = std::min(Best, double(T.nsecsElapsed()) / 1e9);
  }
  return Best;
}
