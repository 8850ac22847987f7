#pragma once
// The line diff: Myers' O(ND) difference algorithm in its linear-space (middle snake) form.

#include "uTextLines.h"

#include <QList>
#include <atomic>
#include <vector>

enum TDiffKind { dkEqual, dkDelete, dkInsert };

// One step of an edit script: A indexes the left lines (-1 for an insert), B the right ones (-1 for a delete).
struct TDiffOp {
  TDiffKind Kind = dkEqual;
  int A = -1;
  int B = -1;
  bool operator==(const TDiffOp&) const = default;
};

// An edit script from A to B; lines are equal when their texts are. Lines found on one side only can
// never be matched: they are set aside before the search and come back as deletes and inserts in
// place, which spares the search most of its work on files that differ much. The script is the
// shortest one unless the shared lines are heavily reordered: the search then bounds its cost as GNU
// diff does (see TDiffer), so time grows about linearly with the lines instead of with their square.
// Stop, when given, is looked at while searching; once it is true EOperationAborted is thrown.
QList<TDiffOp> ComputeDiff(const TTextLines& A, const TTextLines& B, const std::atomic<bool>* Stop = nullptr);

// The search itself, on lines given as numbers (equal numbers for equal lines).
class TDiffer {
public:
  // A middle-snake search whose paths reach CostLimit (at least 1) differences without meeting stops
  // there and splits its range at the point reached furthest so far. The script is always valid, and
  // the shortest one whenever the edit distance is at most 2 * CostLimit.
  TDiffer(const std::vector<int>& ALinesA, const std::vector<int>& ALinesB, const std::atomic<bool>* AStop,
          int ACostLimit);
  // The script for all of LinesA and LinesB.
  QList<TDiffOp> Run();
  // The diagonals the searches have extended so far, forward and reverse: the measure of their work.
  qint64 ExtendedDiagonals() const { return Extended; }

private:
  void DiffRange(int A0, int A1, int B0, int B1);
  // Either a middle snake (X, Y)-(U, V) of the range, or, when the search got too expensive, an empty
  // one (X = U, Y = V) at the furthest point reached: never a corner of the range then.
  bool MiddleSnake(int A0, int A1, int B0, int B1, int& X, int& Y, int& U, int& V);
  void Append(TDiffKind Kind, int A, int B) { Ops.append({Kind, A, B}); }

  const std::vector<int>& LinesA;
  const std::vector<int>& LinesB;
  QList<TDiffOp> Ops;
  // The furthest-reaching x per diagonal of the forward and the reverse search, reused across the recursion.
  std::vector<int> ForwardV;
  std::vector<int> ReverseV;
  const std::atomic<bool>* Stop;
  const int CostLimit;
  qint64 Extended = 0;
};
