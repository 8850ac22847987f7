#include "uViewSearch.h"

#include "uCaselessFinder.h"
#include "uLang.h"
#include "uRegularFile.h"
#include "uTypes.h"
#include "uViewBytes.h"

#include <algorithm>
#include <new>

namespace {

// Large enough that a block costs little beside its reading, small enough for a quick cancel.
constexpr qint64 SearchBlock = 1024 * 1024;
// Past a hit the text is read on this far at the most (to the last line break there): the lines that
// stand under the hit on the screen.
constexpr qint64 ReadOnMargin = 64 * 1024;
// The lines searched between two looks at the cancel.
constexpr qsizetype LinesPerLook = 4096;

bool IsAscii(const QString& Text) {
  return std::all_of(Text.cbegin(), Text.cend(), [](QChar C) { return C.unicode() < 0x80; });
}

// Finds the text in the bytes of a block. ASCII text in UTF-8 or Windows-1252 is its very bytes, so a
// byte search decides, unless the block may hold one of the two letters beyond ASCII that equal an
// ASCII one without regard to case: U+017F (long s) and U+212A (Kelvin sign), both UTF-8 only. Any
// other text is compared with the block decoded.
class TBlockMatcher {
public:
  TBlockMatcher(const QString& Needle, TTextEncoding Encoding)
      : FNeedle(Needle), FEncoding(Encoding),
        FBytesDecide((Encoding == teUtf8 || Encoding == teAnsi) && IsAscii(Needle)),
        FFinder(FBytesDecide ? Needle.toLatin1() : QByteArray()),
        FWatchTwins(Encoding == teUtf8 && FBytesDecide && std::any_of(Needle.cbegin(), Needle.cend(), [](QChar C) {
                      return C.toLower() == u's' || C.toLower() == u'k';
                    })) {}

  // Bytes begin with a character.
  TByteHit FindIn(QByteArrayView Bytes) const {
    if (FBytesDecide && !(FWatchTwins && HasNonAscii(Bytes))) {
      const qsizetype At = FFinder.IndexIn(Bytes);
      return At < 0 ? TByteHit() : TByteHit{At, FNeedle.size()};
    }
    const TDecodedBlock Block = DecodeBlock(Bytes, FEncoding);
    const qsizetype At = QStringView(Block.Text).indexOf(FNeedle, 0, Qt::CaseInsensitive);
    if (At < 0)
      return {};
    return {Block.Starts[At], Block.Starts[At + FNeedle.size()] - Block.Starts[At]};
  }

private:
  const QString FNeedle;
  const TTextEncoding FEncoding;
  const bool FBytesDecide;
  const TCaselessFinder FFinder;
  const bool FWatchTwins;
};

// Where reading on ends after Hit: at the last line break within the margin behind it, else at the
// margin (the line goes on) or the end of the file.
qint64 ReadOnEnd(const TRegularFile& File, const TByteHit& Hit, TTextEncoding Encoding) {
  const qint64 HitEnd = Hit.Offset + Hit.Length;
  QByteArray Tail(ReadOnMargin, Qt::Uninitialized);
  const QByteArrayView Bytes(Tail.constData(), ReadViewBytes(File, Tail.data(), Tail.size(), HitEnd));
  if (Bytes.size() < Tail.size())
    return HitEnd + Bytes.size();
  const qsizetype Break = AfterLastBreak(Bytes, Encoding);
  return HitEnd + (Break >= 0 ? Break : WholeLength(Bytes, Encoding));
}

// Where the line after the one that holds From begins; the end of the file when no break follows.
qint64 NextLineStart(const TRegularFile& File, qint64 From, TTextEncoding Encoding, const TSearchCancel& Cancelled) {
  QByteArray Buffer(SearchBlock, Qt::Uninitialized);
  for (qint64 Start = UnitStart(From, Encoding); !Cancelled(); Start += SearchBlock) {
    const QByteArrayView Bytes(Buffer.constData(), ReadViewBytes(File, Buffer.data(), Buffer.size(), Start));
    if (const qsizetype Break = AfterFirstBreak(Bytes, Encoding); Break >= 0)
      return Start + Break;
    if (Bytes.size() < Buffer.size())
      break;
  }
  return File.Size();
}

int DrawnColumn(const QString& Line, qsizetype At) { return int(ExpandTabs(Line.left(At)).size()); }

TViewFound RunSearch(const TViewSearch& Search, const TSearchCancel& Cancelled, const TSearchReached& Reached) {
  TViewFound Found;
  switch (Search.Mode) {
  case vmHex:
    Found.Encoding = Search.Encoding ? *Search.Encoding : ViewEncoding(*Search.File);
    Found.Bytes = FindInBytes(*Search.File, Search.FromOffset, Search.File->Size(), Found.Encoding, Search.Needle,
                              Cancelled, Reached);
    break;
  case vmText:
    Found.Text = Search.Text;
    Found.Line = FindInText(*Found.Text, *Search.File, Search.FromLine, Search.Needle, Cancelled, Reached);
    break;
  default:
    Found.Line = FindInLines(Search.Text.Lines, Search.FromLine, Search.Text.Lines.size(), Search.Needle, Cancelled);
    break;
  }
  return Found;
}

} // namespace

TLineHit FindInLines(const QStringList& Lines, qsizetype From, qsizetype Until, const QString& Needle,
                     const TSearchCancel& Cancelled) {
  for (qsizetype I = qMax<qsizetype>(From, 0); I < Until; ++I) {
    if (I % LinesPerLook == 0 && Cancelled())
      return {};
    if (const qsizetype At = Lines[I].indexOf(Needle, 0, Qt::CaseInsensitive); At >= 0)
      return {I, DrawnColumn(Lines[I], At)};
  }
  return {};
}

TByteHit FindInBytes(const TRegularFile& File, qint64 From, qint64 To, TTextEncoding Encoding, const QString& Needle,
                     const TSearchCancel& Cancelled, const TSearchReached& Reached) {
  if (Needle.isEmpty())
    return {};
  const TBlockMatcher Matcher(Needle, Encoding);
  // A hit that begins in a block ends within this much after it.
  const qint64 Overlap = Needle.size() * MaxUnitBytes(Encoding) + 8;
  QByteArray Buffer(SearchBlock + Overlap, Qt::Uninitialized);
  for (qint64 Start = UnitStart(From, Encoding); Start < To && !Cancelled(); Start += SearchBlock) {
    const qint64 Next = Start + SearchBlock;
    const qsizetype Want = qsizetype(qMin<qint64>(Buffer.size(), To - Start));
    QByteArrayView Bytes(Buffer.constData(), ReadViewBytes(File, Buffer.data(), Want, Start));
    const bool Last = Next >= To || Bytes.size() < Want;
    if (!Last)
      Bytes.truncate(WholeLength(Bytes, Encoding));
    const qsizetype Carried = CarriedBytes(Bytes, Encoding);
    const TByteHit Hit = Matcher.FindIn(Bytes.sliced(Carried));
    const qint64 At = Start + Carried + Hit.Offset;
    // A hit that begins in the overlap is the next block's: one before it may end past this block.
    if (Hit.Offset >= 0 && (Last || At < Next))
      return {At, Hit.Length};
    if (Last)
      break;
    if (Reached)
      Reached(Next);
  }
  return {};
}

TLineHit FindInText(TViewText& Text, const TRegularFile& File, qsizetype From, const QString& Needle,
                    const TSearchCancel& Cancelled, const TSearchReached& Reached) {
  // A last line that goes on in the file is searched in the file, where all of it is.
  const bool Open = Text.Truncated && Text.LastLineOpen();
  const qsizetype Whole = Text.Lines.size() - (Open ? 1 : 0);
  const TLineHit Shown = FindInLines(Text.Lines, From, Whole, Needle, Cancelled);
  if (Shown.Line >= 0 || !Text.Truncated)
    return Shown;
  qint64 Pos = Open && Whole >= From ? Text.LastLineStart : Text.End;
  for (;;) {
    const TByteHit Hit = FindInBytes(File, Pos, File.Size(), Text.Encoding, Needle, Cancelled, Reached);
    if (Hit.Offset < 0)
      return {};
    ReadOnText(Text, File, Hit.Offset, Cancelled);
    if (Text.End < Hit.Offset)
      return {}; // cancelled, or the file is shorter now
    const qsizetype Line = Text.LastLineOpen() ? Text.Lines.size() - 1 : Text.Lines.size();
    if (Line >= From) {
      ReadOnText(Text, File, ReadOnEnd(File, Hit, Text.Encoding), Cancelled);
      if (Line >= Text.Lines.size())
        return {};
      const QString& Found = Text.Lines.at(Line);
      return {Line, DrawnColumn(Found, qMax<qsizetype>(0, Found.indexOf(Needle, 0, Qt::CaseInsensitive)))};
    }
    Pos = NextLineStart(File, Hit.Offset, Text.Encoding, Cancelled); // a hit in a line already passed
  }
}

TViewFound RunViewSearch(const TViewSearch& Search, const TSearchCancel& Cancelled, const TSearchReached& Reached) {
  try {
    return RunSearch(Search, Cancelled, Reached);
  } catch (const Exception& E) {
    TViewFound Failed;
    Failed.Error = E.Message();
    return Failed;
  } catch (const std::bad_alloc&) {
    TViewFound Failed;
    Failed.Error = Translate(QStringLiteral("Viewer.FindNoMemory"));
    return Failed;
  }
}
