#pragma once
// The file compare's engine: text files as lines, display rows from an edit script, change blocks.

#include "uDiffer.h"

#include <QByteArray>
#include <QList>
#include <QStringView>

// Files above this size are not compared.
inline constexpr qint64 CompareSizeLimit = 0x2000000;

// The bytes from From on are well-formed UTF-8: no overlong form, no surrogate code point, nothing past
// U+10FFFF (what decoding would turn into U+FFFD, so that different bytes would read alike).
bool IsValidUtf8(QByteArrayView Bytes, qsizetype From);

// The text of Text split into lines: a byte-order mark decides the encoding, else UTF-8 when
// IsValidUtf8, else Windows-1252. CR LF and a lone CR count as LF; one trailing line end adds no line.
TTextLines TextLines(const QByteArray& Text);
// TextLines of the file FileName. Throws Exception with a message naming the file when it is too
// big, missing, no regular file or unreadable.
TTextLines LoadTextLines(const QString& FileName);

enum TRowKind { rkEqual, rkChanged, rkLeftOnly, rkRightOnly };

// One display row: the line of each side, -1 where that side has a gap.
struct TCompareRow {
  TRowKind Kind = rkEqual;
  int Left = -1;
  int Right = -1;
  bool operator==(const TCompareRow&) const = default;
};

// Rows from a script: each run of changes pairs its deleted lines with its inserted lines in order;
// the surplus of the longer side follows beside a gap.
QList<TCompareRow> BuildRows(const QList<TDiffOp>& Ops);

// The number of change blocks: maximal runs of rows that are not rkEqual.
int ChangeCount(const QList<TCompareRow>& Rows);
// The first row of the change block after (Dir > 0) or before the one that starts at Current (-1: none
// selected yet, where only going forward finds one); -1 when there is none that way.
int FindChange(const QList<TCompareRow>& Rows, int Current, int Dir);

// A stretch of a line: Length UTF-16 units from Start.
struct TTextRun {
  int Start = 0;
  int Length = 0;
  bool operator==(const TTextRun&) const = default;
};

// What differs within a pair of lines: the runs of the left line that the right one lacks and the
// runs of the right line that the left one lacks, each in order, apart from each other.
struct TLineChanges {
  QList<TTextRun> Left;
  QList<TTextRun> Right;
};

// Units of each line, past their common start, that LineChanges compares character by character.
inline constexpr int LineDetailLimit = 1000;
// The two lines compared by the characters a reader sees (a letter with its marks, an emoji sequence
// count as one). Beyond LineDetailLimit units past the common start, the rest up to the common end
// is one run on each side: a very long line costs about what a short one does, besides one pass over
// it for the common start and end.
TLineChanges LineChanges(QStringView Left, QStringView Right);

// Both files loaded, their script and its rows: all the work the compare window hands to a worker.
struct TFileComparison {
  TTextLines LeftLines;
  TTextLines RightLines;
  QList<TCompareRow> Rows;
};
// Throws what LoadTextLines throws, and EOperationAborted when Stop turns true during the search.
TFileComparison CompareTextFiles(const QString& LeftFile, const QString& RightFile,
                                 const std::atomic<bool>* Stop = nullptr);
