#include "uCompare.h"

#include "uFileOps.h"
#include "uLang.h"
#include "uPlatformEntries.h"
#include "uPlatformNames.h"
#include "uPlatformText.h"
#include "uRegularFile.h"

#include <QHash>
#include <QTextBoundaryFinder>
#include <cstring>


bool IsValidUtf8(QByteArrayView Bytes, qsizetype From) {
  const qsizetype Size = Bytes.size();
  for (qsizetype I = From; I < Size;) {
    // Text is mostly ASCII: eight such bytes at a time.
    quint64 Eight = 0;
    if (Size - I >= 8 && (std::memcpy(&Eight, Bytes.data() + I, 8), (Eight & 0x8080808080808080ull) == 0)) {
      I += 8;
      continue;
    }
    const uchar Lead = uchar(Bytes[I++]);
    if (Lead < 0x80)
      continue;
    // The lowest and highest second byte each lead allows: no overlong form, no surrogate, nothing
    // past U+10FFFF. Two texts that differ in such bytes must not decode alike.
    int Follow = 0;
    uchar Low = 0x80, High = 0xBF;
    if (Lead >= 0xC2 && Lead <= 0xDF) {
      Follow = 1;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
      Follow = 2;
      Low = Lead == 0xE0 ? 0xA0 : 0x80;
      High = Lead == 0xED ? 0x9F : 0xBF;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
      Follow = 3;
      Low = Lead == 0xF0 ? 0x90 : 0x80;
      High = Lead == 0xF4 ? 0x8F : 0xBF;
    } else {
      return false;
    }
    if (I >= Size || uchar(Bytes[I]) < Low || uchar(Bytes[I]) > High)
      return false;
    for (++I, --Follow; Follow > 0; --Follow, ++I)
      if (I >= Size || (uchar(Bytes[I]) & 0xC0) != 0x80)
        return false;
  }
  return true;
}

namespace {

bool HasByteOrderMark(const QByteArray& Bytes) {
  return Bytes.startsWith("\xEF\xBB\xBF") || Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF");
}

} // namespace

TTextLines TextLines(const QByteArray& Bytes) {
  // DecodeText reads the marks and falls back to Windows-1252; without a mark the loose UTF-8 test decides.
  QString Text = !HasByteOrderMark(Bytes) && IsValidUtf8(Bytes, 0) ? QString::fromUtf8(Bytes) : DecodeText(Bytes);
  if (Text.contains(u'\r')) {
    Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Text.replace(u'\r', u'\n');
  }
  if (Text.endsWith(u'\n'))
    Text.chop(1);
  return TTextLines(std::move(Text));
}

TTextLines LoadTextLines(const QString& FileName) {
  const QString Shown = DisplayFileName(FileName);
  const TEntryInfo Info = GetEntryInfo(FileName, true);
  if (Info.Kind == ekMissing)
    throw Exception(TranslateFmt(QStringLiteral("Compare.Missing"), {Shown}));
  if (Info.Kind != ekFile)
    throw Exception(TranslateFmt(QStringLiteral("Compare.NotAFile"), {Shown}));
  if (Info.Size > CompareSizeLimit)
    throw Exception(TranslateFmt(QStringLiteral("Compare.TooBig"), {Shown, FormatSize(CompareSizeLimit)}));
  QByteArray Bytes;
  if (!ReadRegularFile(FileName, CompareSizeLimit, Bytes))
    throw Exception(TranslateFmt(QStringLiteral("Compare.ReadFailed"), {Shown}));
  return TextLines(Bytes);
}

TFileComparison CompareTextFiles(const QString& LeftFile, const QString& RightFile, const std::atomic<bool>* Stop) {
  // Braces evaluate in order, so when both files fail to load, the message is about the left one.
  TFileComparison Result{LoadTextLines(LeftFile), LoadTextLines(RightFile), {}};
  Result.Rows = BuildRows(ComputeDiff(Result.LeftLines, Result.RightLines, Stop));
  return Result;
}

QList<TCompareRow> BuildRows(const QList<TDiffOp>& Ops) {
  QList<TCompareRow> Rows;
  Rows.reserve(Ops.size());
  QList<int> Deleted, Inserted;
  const auto FlushChanges = [&] {
    for (qsizetype P = 0; P < std::max(Deleted.size(), Inserted.size()); ++P) {
      const int Left = P < Deleted.size() ? Deleted[P] : -1;
      const int Right = P < Inserted.size() ? Inserted[P] : -1;
      Rows.append({Left >= 0 && Right >= 0 ? rkChanged : Left >= 0 ? rkLeftOnly : rkRightOnly, Left, Right});
    }
    Deleted.clear();
    Inserted.clear();
  };
  for (const TDiffOp& Op : Ops) {
    if (Op.Kind == dkEqual) {
      FlushChanges();
      Rows.append({rkEqual, Op.A, Op.B});
    } else if (Op.Kind == dkDelete) {
      Deleted.append(Op.A);
    } else {
      Inserted.append(Op.B);
    }
  }
  // A script that ends in changes has no equal line after them to flush the run.
  FlushChanges();
  return Rows;
}

namespace {

// Changed and one-sided rows that touch belong to the same block; only an equal row separates
// blocks.
bool StartsBlock(const QList<TCompareRow>& Rows, qsizetype Row) {
  return Rows[Row].Kind != rkEqual && (Row == 0 || Rows[Row - 1].Kind == rkEqual);
}

} // namespace

int ChangeCount(const QList<TCompareRow>& Rows) {
  int Count = 0;
  for (qsizetype Row = 0; Row < Rows.size(); ++Row)
    Count += StartsBlock(Rows, Row);
  return Count;
}

// With rows equal, changed, changed, equal, changed, going forward from 1 leaves the block at 3
// and returns 4; going back from 4 skips row 3, meets row 2 and walks up to 1. Current should be
// the first row of a block: going back from row 2 returns 1, the start of the same block.
int FindChange(const QList<TCompareRow>& Rows, int Current, int Dir) {
  const int Count = int(Rows.size());
  if (Dir > 0) {
    int Row = std::max(Current, 0);
    if (Current >= 0)
      while (Row < Count && Rows[Row].Kind != rkEqual)
        ++Row;
    while (Row < Count && Rows[Row].Kind == rkEqual)
      ++Row;
    return Row < Count ? Row : -1;
  }
  if (Current < 0)
    return -1;
  int Row = std::min(Current, Count) - 1;
  while (Row >= 0 && Rows[Row].Kind == rkEqual)
    --Row;
  while (Row > 0 && Rows[Row - 1].Kind != rkEqual)
    --Row;
  return Row;
}

namespace {

// A cluster may straddle the end of the common start or the start of the common end: the character
// search begins and ends this many units inside them, so the whole cluster is found changed.
constexpr qsizetype ClusterReach = 32;
// The character search gives up being shortest past this many differences, as the line search does.
constexpr int CharacterCostLimit = 256;

// The characters of Line from From to To as numbers, equal for equal characters: one unit is its
// own value, a longer cluster a number above all units, from Names. Starts gets where each one
// starts, then To.
std::vector<int> Characters(QStringView Line, qsizetype From, qsizetype To, QHash<QStringView, int>& Names,
                            std::vector<int>& Starts) {
  const QStringView Piece = Line.sliced(From, To - From);
  QTextBoundaryFinder Finder(QTextBoundaryFinder::Grapheme, Piece);
  std::vector<int> Numbers;
  qsizetype Start = 0;
  for (qsizetype End = Finder.toNextBoundary(); End > 0; Start = End, End = Finder.toNextBoundary()) {
    const QStringView Cluster = Piece.sliced(Start, End - Start);
    Starts.push_back(int(From + Start));
    if (Cluster.size() == 1) {
      Numbers.push_back(Cluster[0].unicode());
      continue;
    }
    auto Name = Names.constFind(Cluster);
    if (Name == Names.cend())
      Name = Names.insert(Cluster, 0x10000 + int(Names.size()));
    Numbers.push_back(*Name);
  }
  Starts.push_back(int(To));
  return Numbers;
}

void AddRun(QList<TTextRun>& Runs, qsizetype Start, qsizetype End) {
  if (End <= Start)
    return;
  if (!Runs.isEmpty() && Runs.last().Start + Runs.last().Length == Start)
    Runs.last().Length += int(End - Start);
  else
    Runs.append({int(Start), int(End - Start)});
}

} // namespace

TLineChanges LineChanges(QStringView Left, QStringView Right) {
  const qsizetype Shorter = std::min(Left.size(), Right.size());
  qsizetype Prefix = 0, Suffix = 0;
  while (Prefix < Shorter && Left[Prefix] == Right[Prefix])
    ++Prefix;
  while (Suffix < Shorter - Prefix && Left[Left.size() - 1 - Suffix] == Right[Right.size() - 1 - Suffix])
    ++Suffix;
  const qsizetype From = std::max<qsizetype>(0, Prefix - ClusterReach);
  const qsizetype Reach = std::min(Suffix, ClusterReach);
  const qsizetype LeftEnd = Left.size() - Suffix, RightEnd = Right.size() - Suffix;
  const qsizetype LeftCut = std::min(LeftEnd + Reach, Prefix + LineDetailLimit);
  const qsizetype RightCut = std::min(RightEnd + Reach, Prefix + LineDetailLimit);
  QHash<QStringView, int> Names;
  std::vector<int> LeftStarts, RightStarts;
  const std::vector<int> A = Characters(Left, From, LeftCut, Names, LeftStarts);
  const std::vector<int> B = Characters(Right, From, RightCut, Names, RightStarts);
  TLineChanges Result;
  for (const TDiffOp& Op : TDiffer(A, B, nullptr, CharacterCostLimit).Run()) {
    if (Op.Kind == dkDelete)
      AddRun(Result.Left, LeftStarts[size_t(Op.A)], LeftStarts[size_t(Op.A) + 1]);
    else if (Op.Kind == dkInsert)
      AddRun(Result.Right, RightStarts[size_t(Op.B)], RightStarts[size_t(Op.B) + 1]);
  }
  AddRun(Result.Left, LeftCut, LeftEnd);
  AddRun(Result.Right, RightCut, RightEnd);
  return Result;
}
