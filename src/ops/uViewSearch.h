#pragma once
// The viewer's search: a text found without regard to case (Qt's case folding) in the lines shown
// and on through the file block by block, its bytes read in the encoding the viewer reads the file
// with, so that what is found is what the text mode shows. For worker threads; the file may change
// size meanwhile.

#include "uViewer.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TRegularFile;

using TSearchCancel = std::function<bool()>;
// Told after each block how far into the file the search has come.
using TSearchReached = std::function<void(qint64 Offset)>;

struct TByteHit {
  qint64 Offset = -1; // -1: none
  qint64 Length = 0;  // the bytes the text found takes
};

struct TLineHit {
  qsizetype Line = -1; // -1: none
  int Column = 0;      // where the text begins in the line as drawn (tabs expanded)
};

// The first of Lines From ... Until - 1 that holds Needle.
TLineHit FindInLines(const QStringList& Lines, qsizetype From, qsizetype Until, const QString& Needle,
                     const TSearchCancel& Cancelled);

// The first place at or after From and before To where the bytes of File, read as Encoding, hold
// Needle. Blocks overlap by the most bytes Needle can take, so a text across two is found. Throws
// Exception when the file cannot be read; the end of the file (also a shortened one) ends the search.
TByteHit FindInBytes(const TRegularFile& File, qint64 From, qint64 To, TTextEncoding Encoding, const QString& Needle,
                     const TSearchCancel& Cancelled, const TSearchReached& Reached);

// The first line at or after From of Text (read from File) that holds Needle. Where Text is only the
// start of the file the search goes on in the file's bytes, and a hit there reads Text on to a few
// lines past it.
TLineHit FindInText(TViewText& Text, const TRegularFile& File, qsizetype From, const QString& Needle,
                    const TSearchCancel& Cancelled, const TSearchReached& Reached);

// One search of the viewer, made on the user-interface thread and run on a worker.
struct TViewSearch {
  QString Needle;
  TViewMode Mode = vmText; // vmText, vmHex or vmDiff
  std::shared_ptr<const TRegularFile> File; // text and hex
  TViewText Text;                            // text: as shown; diff: the diff's lines
  qsizetype FromLine = 0;                    // text and diff
  qint64 FromOffset = 0;                     // hex
  std::optional<TTextEncoding> Encoding;     // hex: the file's encoding when it is known
};

struct TViewFound {
  TLineHit Line;  // text and diff
  TByteHit Bytes; // hex
  TTextEncoding Encoding = teUtf8;  // hex: the encoding the bytes were read with
  std::optional<TViewText> Text;    // text: the text, read on when the search went past it
  QString Error;                    // why the search stopped; '' when it ran to its end
};

// Runs Search; never throws (a failure is Error).
TViewFound RunViewSearch(const TViewSearch& Search, const TSearchCancel& Cancelled, const TSearchReached& Reached);
