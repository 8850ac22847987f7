#include "uDiffer.h"

#include "uFileOps.h"

#include <QHash>
#include <array>
#include <bit>

namespace {

// The end of a path of the last search step that got furthest (largest x + y) into the N x M grid,
// with its x + y. Path[k] is the x reached on diagonal k, for k = -D, -D + 2, ... D; a path that ran
// past an edge of the grid counts where its diagonal meets that edge.
int FurthestPoint(const int* Path, int D, int N, int M, int& BestX, int& BestY) {
  int Best = -1;
  for (int K = -D; K <= D; K += 2) {
    if (K < -M || K > N)
      continue; // no diagonal of the grid
    int x = std::min(Path[K], N), y = x - K;
    if (y > M)
      x = M + K, y = M;
    if (x + y > Best)
      Best = x + y, BestX = x, BestY = y;
  }
  return Best;
}

// GNU diff's bound: about the square root of the lines to search, and at least 4096, so only heavily
// reordered files ever reach it.
int SearchCostLimit(size_t Lines) {
  int Limit = 1;
  for (size_t Diagonals = Lines + 3; Diagonals != 0; Diagonals >>= 2)
    Limit <<= 1;
  return std::max(4096, Limit);
}

} // namespace

TDiffer::TDiffer(const std::vector<int>& ALinesA, const std::vector<int>& ALinesB, const std::atomic<bool>* AStop,
                 int ACostLimit)
    : LinesA(ALinesA), LinesB(ALinesB), Stop(AStop), CostLimit(ACostLimit) {}

QList<TDiffOp> TDiffer::Run() {
  Ops.clear();
  Ops.reserve(qsizetype(std::max(LinesA.size(), LinesB.size())));
  DiffRange(0, int(LinesA.size()), 0, int(LinesB.size()));
  return std::move(Ops);
}

// Ranges are half-open. For 1 2 3 4 against 1 3 5 4 the equal ends 1 and 4 are stripped, leaving 2
// 3 against 3 5; the snake is the 3, so 2 is deleted before it and 5 inserted after it.
void TDiffer::DiffRange(int A0, int A1, int B0, int B1) {
  while (A0 < A1 && B0 < B1 && LinesA[size_t(A0)] == LinesB[size_t(B0)])
    Append(dkEqual, A0++, B0++);
  // The equal tail is only counted here and appended last, to keep the script in order.
  int N = 0;
  while (A0 < A1 - N && B0 < B1 - N && LinesA[size_t(A1 - N - 1)] == LinesB[size_t(B1 - N - 1)])
    ++N;
  const int a1 = A1 - N;
  const int b1 = B1 - N;
  int X = 0, Y = 0, U = 0, V = 0;
  if (A0 == a1) {
    for (int J = B0; J < b1; ++J)
      Append(dkInsert, -1, J);
  } else if (B0 == b1) {
    for (int I = A0; I < a1; ++I)
      Append(dkDelete, I, -1);
  } else if (MiddleSnake(A0, a1, B0, b1, X, Y, U, V) && !(X == U && U == A0 && Y == V && V == B0) &&
             !(X == U && U == a1 && Y == V && V == b1)) {
    DiffRange(A0, X, B0, Y);
    for (int I = 0; I < U - X; ++I)
      Append(dkEqual, X + I, Y + I);
    DiffRange(U, a1, V, b1);
  } else {
    // Reached when no snake was found or it is empty at a corner of the range. Splitting there
    // would recurse on the same range without end, so the whole range is replaced.
    for (int I = A0; I < a1; ++I)
      Append(dkDelete, I, -1);
    for (int J = B0; J < b1; ++J)
      Append(dkInsert, -1, J);
  }
  for (int I = 0; I < N; ++I)
    Append(dkEqual, a1 + I, b1 + I);
}

bool TDiffer::MiddleSnake(int A0, int A1, int B0, int B1, int& X, int& Y, int& U, int& V) {
  const int N = A1 - A0;
  const int M = B1 - B0;
  const int Delta = N - M;
  const bool Odd = Delta % 2 != 0;
  const int Max = std::min((N + M + 1) / 2, CostLimit);
  const int Offset = Max + 1;
  const size_t Size = size_t(2 * Max + 3);
  if (ForwardV.size() < Size) {
    ForwardV.resize(Size);
    ReverseV.resize(Size);
  }
  int* const F = ForwardV.data() + Offset; // diagonal k at F[k]
  int* const R = ReverseV.data() + Offset;
  F[1] = 0;
  R[1] = 0;
  const int* const LA = LinesA.data();
  const int* const LB = LinesB.data();
  for (int D = 0; D <= Max; ++D) {
    if (Stop && Stop->load(std::memory_order_relaxed))
      throw EOperationAborted(QString());
    Extended += 2 * (D + 1);
    for (int K = -D; K <= D; K += 2) {
      int x = K == -D || (K != D && F[K - 1] < F[K + 1]) ? F[K + 1] : F[K - 1] + 1;
      int y = x - K;
      const int StartX = x, StartY = y;
      while (x < N && y < M && LA[A0 + x] == LB[B0 + y])
        ++x, ++y;
      F[K] = x;
      if (Odd && -(D - 1) <= Delta - K && Delta - K <= D - 1 && F[K] + R[Delta - K] >= N) {
        X = A0 + StartX, Y = B0 + StartY, U = A0 + x, V = B0 + y;
        return true;
      }
    }
    for (int K = -D; K <= D; K += 2) {
      int x = K == -D || (K != D && R[K - 1] < R[K + 1]) ? R[K + 1] : R[K - 1] + 1;
      int y = x - K;
      const int StartX = x, StartY = y;
      while (x < N && y < M && LA[A1 - x - 1] == LB[B1 - y - 1])
        ++x, ++y;
      R[K] = x;
      if (!Odd && -D <= Delta - K && Delta - K <= D && R[K] + F[Delta - K] >= N) {
        X = A1 - x, Y = B1 - y, U = A1 - StartX, V = B1 - StartY;
        return true;
      }
    }
    if (D == CostLimit) {
      // Too expensive: the range is split where one side's search got furthest from its corner.
      // Neither search can have reached the other corner, or the two would have met by now.
      int FX = 0, FY = 0, RX = 0, RY = 0;
      const bool Forward = FurthestPoint(F, D, N, M, FX, FY) > FurthestPoint(R, D, N, M, RX, RY);
      X = U = Forward ? A0 + FX : A1 - RX;
      Y = V = Forward ? B0 + FY : B1 - RY;
      return true;
    }
  }
  return false;
}

namespace {

// Each line as a number, equal for equal texts, and which side of the pair holds it.
struct TNumberedLines {
  std::vector<int> A;
  std::vector<int> B;
  std::vector<quint8> Sides; // per number: bit 0 on the left, bit 1 on the right
};

// A line's number is the place of the first line with its text, the left lines counted first. The
// lines are looked up in an open table of hash and number that is far larger than the cache, so
// each line's slot is fetched some lines ahead of its turn: waiting for the slots was most of the
// numbering's time.
TNumberedLines NumberLines(const TTextLines& A, const TTextLines& B) {
  const qsizetype CountA = A.Count(), Total = CountA + B.Count();
  const auto Line = [&](qsizetype I) { return I < CountA ? A[I] : B[I - CountA]; };
  TNumberedLines Result;
  Result.A.resize(size_t(CountA));
  Result.B.resize(size_t(B.Count()));
  Result.Sides.resize(size_t(Total));
  // At most half full: most lookups end at their first slot.
  const size_t Mask = std::bit_ceil(size_t(2 * Total)) - 1;
  std::vector<quint64> Slots(Mask + 1); // the hash's upper half, then the number + 1; 0 when free
  constexpr qsizetype Ahead = 16;
  std::array<quint64, Ahead> Hashes{}; // of the lines I ... I + Ahead - 1, by their place modulo Ahead
  const size_t Seed = QHashSeed::globalSeed();
  const auto FetchAhead = [&](qsizetype Next) {
    if (Next >= Total)
      return;
    const quint64 Hash = qHash(Line(Next), Seed);
    Hashes[size_t(Next % Ahead)] = Hash;
    __builtin_prefetch(&Slots[Hash & Mask]);
  };
  for (qsizetype I = 0; I < Ahead; ++I)
    FetchAhead(I);
  for (qsizetype I = 0; I < Total; ++I) {
    const quint64 Hash = Hashes[size_t(I % Ahead)];
    FetchAhead(I + Ahead);
    const quint64 Tag = Hash & ~quint64(0xFFFFFFFF);
    int Number = int(I);
    for (size_t S = Hash & Mask;; S = (S + 1) & Mask) {
      const quint64 Slot = Slots[S];
      if (Slot == 0) {
        Slots[S] = Tag | quint64(I + 1);
        break;
      }
      if ((Slot & ~quint64(0xFFFFFFFF)) == Tag && Line(qsizetype(quint32(Slot)) - 1) == Line(I)) {
        Number = int(quint32(Slot)) - 1;
        break;
      }
    }
    Result.Sides[size_t(Number)] |= I < CountA ? 1 : 2;
    (I < CountA ? Result.A[size_t(I)] : Result.B[size_t(I - CountA)]) = Number;
  }
  return Result;
}

// The positions of the lines that the other side holds too, and those lines.
void KeepShared(const std::vector<int>& Lines, const std::vector<quint8>& Sides, std::vector<int>& Kept,
                std::vector<int>& Positions) {
  for (size_t I = 0; I < Lines.size(); ++I)
    if (Sides[size_t(Lines[I])] == 3) {
      Kept.push_back(Lines[I]);
      Positions.push_back(int(I));
    }
}

} // namespace

QList<TDiffOp> ComputeDiff(const TTextLines& A, const TTextLines& B, const std::atomic<bool>* Stop) {
  const TNumberedLines Lines = NumberLines(A, B);
  std::vector<int> SharedA, SharedB, PosA, PosB;
  KeepShared(Lines.A, Lines.Sides, SharedA, PosA);
  KeepShared(Lines.B, Lines.Sides, SharedB, PosB);
  const int CostLimit = SearchCostLimit(SharedA.size() + SharedB.size());
  const QList<TDiffOp> Shared = TDiffer(SharedA, SharedB, Stop, CostLimit).Run();

  // Back to the full sides: the lines set aside before a step of the shared script are deleted or
  // inserted right before it.
  QList<TDiffOp> Ops;
  Ops.reserve(Shared.size() + (A.Count() - qsizetype(SharedA.size())) + (B.Count() - qsizetype(SharedB.size())));
  int NextA = 0, NextB = 0;
  const auto DeleteUpTo = [&](int End) {
    for (; NextA < End; ++NextA)
      Ops.append({dkDelete, NextA, -1});
  };
  const auto InsertUpTo = [&](int End) {
    for (; NextB < End; ++NextB)
      Ops.append({dkInsert, -1, NextB});
  };
  for (const TDiffOp& Op : Shared) {
    const int OpA = Op.A >= 0 ? PosA[size_t(Op.A)] : -1;
    const int OpB = Op.B >= 0 ? PosB[size_t(Op.B)] : -1;
    if (OpA >= 0) {
      DeleteUpTo(OpA);
      NextA = OpA + 1;
    }
    if (OpB >= 0) {
      InsertUpTo(OpB);
      NextB = OpB + 1;
    }
    Ops.append({Op.Kind, OpA, OpB});
  }
  DeleteUpTo(int(A.Count()));
  InsertUpTo(int(B.Count()));
  return Ops;
}
