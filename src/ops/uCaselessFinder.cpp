#include "uCaselessFinder.h"

#include <bit>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// 16 bytes a step: one SSE2 or NEON register, which every 64-bit target has.
using TBytes = uchar __attribute__((vector_size(16)));
constexpr qsizetype Step = sizeof(TBytes);

// By reference: a vector by value would need the same target everywhere for its calling convention.
void Load(TBytes& V, const uchar* At) { std::memcpy(&V, At, sizeof V); }

// Bit I set when lane I of Lanes (each 0 or 0xFF) is set.
quint32 LaneBits(const TBytes& Lanes) {
#if defined(__SSE2__)
  return quint32(_mm_movemask_epi8(__m128i(Lanes)));
#else
  quint32 Bits = 0;
  for (qsizetype I = 0; I < Step; ++I)
    Bits |= quint32(Lanes[I] >> 7) << I;
  return Bits;
#endif
}

bool IsLetter(uchar B) { return uchar((B | 0x20) - 'a') < 26; }

// How common a byte is in text files, most common first; bytes not listed are rarer than all of these.
constexpr std::string_view ByCommonness = " etaoinsrhldcumfpgwybv\n.,kx-_jqz0123456789\t/:;=()'\"<>{}";

qsizetype Rarity(uchar B) {
  const size_t At = ByCommonness.find(char(IsLetter(B) ? B | 0x20 : B));
  return At == std::string_view::npos ? qsizetype(ByCommonness.size()) : qsizetype(At);
}

} // namespace

TCaselessFinder::TCaselessFinder(QByteArrayView Needle) : FFolded(Needle.size(), 0), FFolds(Needle.size(), 0) {
  for (qsizetype I = 0; I < Needle.size(); ++I) {
    const uchar B = uchar(Needle[I]);
    FFolds[I] = char(IsLetter(B) ? 0x20 : 0);
    FFolded[I] = char(B | uchar(FFolds[I]));
    if (Rarity(B) > Rarity(uchar(FFolded[FFirst])))
      FFirst = I;
  }
  FSecond = FFirst;
  for (qsizetype I = 0; I < Needle.size(); ++I)
    if (I != FFirst && (FSecond == FFirst || Rarity(uchar(Needle[I])) > Rarity(uchar(FFolded[FSecond]))))
      FSecond = I;
}

bool TCaselessFinder::MatchesAt(const uchar* At) const {
  const auto* Folded = reinterpret_cast<const uchar*>(FFolded.constData());
  const auto* Folds = reinterpret_cast<const uchar*>(FFolds.constData());
  for (qsizetype I = 0; I < FFolded.size(); ++I)
    if ((At[I] | Folds[I]) != Folded[I])
      return false;
  return true;
}

qsizetype TCaselessFinder::IndexIn(QByteArrayView Data) const {
  if (FFolded.isEmpty())
    return 0;
  const qsizetype Last = Data.size() - FFolded.size(); // the last offset where the needle fits
  const auto* Bytes = reinterpret_cast<const uchar*>(Data.data());
  const uchar Fold1 = uchar(FFolds[FFirst]), Want1 = uchar(FFolded[FFirst]);
  const uchar Fold2 = uchar(FFolds[FSecond]), Want2 = uchar(FFolded[FSecond]);
  qsizetype Start = 0;
  if (Last >= Step - 1) {
    const TBytes Zero{};
    const TBytes F1 = Zero | Fold1, W1 = Zero | Want1, F2 = Zero | Fold2, W2 = Zero | Want2;
    for (; Start <= Last - (Step - 1); Start += Step) {
      TBytes A, B;
      Load(A, Bytes + Start + FFirst);
      Load(B, Bytes + Start + FSecond);
      // A bit for every lane whose offset has both tested bytes right.
      for (quint32 Bits = LaneBits(TBytes((A | F1) == W1) & TBytes((B | F2) == W2)); Bits; Bits &= Bits - 1) {
        const qsizetype At = Start + std::countr_zero(Bits);
        if (MatchesAt(Bytes + At))
          return At;
      }
    }
  }
  for (; Start <= Last; ++Start)
    if ((Bytes[Start + FFirst] | Fold1) == Want1 && MatchesAt(Bytes + Start))
      return Start;
  return -1;
}

bool HasNonAscii(QByteArrayView Data) {
  const auto* Bytes = reinterpret_cast<const uchar*>(Data.data());
  TBytes Any{};
  qsizetype I = 0;
  for (; I + Step <= Data.size(); I += Step) {
    TBytes V;
    Load(V, Bytes + I);
    Any |= V;
  }
  uchar High = 0;
  for (qsizetype Lane = 0; Lane < Step; ++Lane)
    High |= Any[Lane];
  for (; I < Data.size(); ++I)
    High |= Bytes[I];
  return High >= 0x80;
}
