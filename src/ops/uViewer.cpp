#include "uViewer.h"

#include "uGit.h"
#include "uLang.h"
#include "uPlatformError.h"
#include "uPlatformText.h"
#include "uRegularFile.h"
#include "uTypes.h"
#include "uViewBytes.h"

#include <algorithm>
#include <cerrno>

namespace {

constexpr qsizetype SniffBytes = 8192;
// Text read on is decoded this much at a time.
constexpr qsizetype ReadOnBlock = 1024 * 1024;

// Up to Count bytes from the start; throws with the system's message on a read error.
// Up to Max bytes from the start of File, read to its end whatever size it states: a file of /proc
// states 0, one of /sys more than it holds.
QByteArray ReadHead(const TRegularFile& File, qint64 Max) {
  QByteArray Data;
  qint64 Ask = std::min(Max, std::max<qint64>(File.Size() + 1, 64 * 1024));
  for (qint64 Got = 0; Got < Max; Ask = std::min(Max - Got, 2 * Ask)) {
    Data.resize(qsizetype(Got + Ask));
    const qint64 N = ReadViewBytes(File, Data.data() + Got, qsizetype(Ask), Got);
    Got += std::max<qint64>(N, 0);
    Data.truncate(qsizetype(Got));
    if (N < Ask)
      break;
  }
  return Data;
}

// Cuts Data back to Limit bytes. A UTF-8 character split by the cut goes as a whole: its first part
// alone would make the text invalid UTF-8 and send all of it to the single-byte fallback. UTF-16 is
// cut at a whole character as well, a surrogate pair included, when the file goes on.
void CutAtLimit(QByteArray& Data, qsizetype Limit) {
  if (Data.startsWith("\xFF\xFE") || Data.startsWith("\xFE\xFF")) {
    const TTextEncoding Encoding = Data.startsWith("\xFF\xFE") ? teUtf16LE : teUtf16BE;
    if (Data.size() > Limit)
      Data.truncate(WholeLength(QByteArrayView(Data).first(Limit), Encoding));
    return;
  }
  const auto Continues = [&Data](qsizetype I) { return (uchar(Data[I]) & 0xC0) == 0x80; };
  qsizetype Lead = Limit - 1;
  while (Lead > 0 && Limit - Lead < 4 && Continues(Lead))
    --Lead;
  if (Lead >= 0 && Lead < Data.size()) {
    const uchar B = uchar(Data[Lead]);
    const qsizetype Need = B >= 0xF0 ? 4 : B >= 0xE0 ? 3 : B >= 0xC0 ? 2 : 1;
    bool Split = Lead + Need > Limit && Lead + Need <= Data.size();
    for (qsizetype I = Lead + 1; Split && I < Lead + Need; ++I)
      Split = Continues(I);
    if (Split)
      Limit = Lead;
  }
  Data.truncate(Limit);
}

// The first ViewTextLimit bytes of File, a character that the limit cuts left out; Truncated when
// the file holds more.
QByteArray ViewHead(const TRegularFile& File, bool& Truncated) {
  // A few bytes past the limit tell whether the file goes on, and whether the cut splits a character.
  QByteArray Data = ReadHead(File, ViewTextLimit + 3);
  Truncated = Data.size() > ViewTextLimit;
  if (Truncated)
    CutAtLimit(Data, qsizetype(ViewTextLimit));
  return Data;
}

// The byte-order mark DecodeText took off.
qsizetype MarkLength(const QByteArray& Data, TTextEncoding Encoding) {
  if (Encoding == teUtf16LE || Encoding == teUtf16BE)
    return 2;
  return Encoding == teUtf8 && Data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
}

// Bytes (whole characters) decoded onto the end of Text.
void AppendLines(TViewText& Text, QByteArrayView Bytes) {
  QString More = DecodeAs(Bytes, Text.Encoding);
  if (Text.AfterCr && More.startsWith(u'\n'))
    More.remove(0, 1);
  QStringList Lines = SplitLines(More);
  if (Text.LastLineOpen() && !Text.Lines.isEmpty() && !Lines.isEmpty())
    Text.Lines.last() += Lines.takeFirst();
  Text.Lines += Lines;
  if (const qsizetype Break = AfterLastBreak(Bytes, Text.Encoding); Break >= 0)
    Text.LastLineStart = Text.End + Break;
  Text.AfterCr = EndsWithCr(Bytes, Text.Encoding);
  Text.End += Bytes.size();
}

QString EncodingName(TTextEncoding Encoding) {
  // Indexed by the encoding's value, so the order must follow TTextEncoding.
  static const char* const Keys[] = {"Viewer.EncodingUtf8", "Viewer.EncodingUtf16LE", "Viewer.EncodingUtf16BE",
                                     "Viewer.EncodingAnsi"};
  return Translate(QString::fromLatin1(Keys[Encoding]));
}

} // namespace

bool IsBinaryStream(const TRegularFile& File) {
  const QByteArray Head = ReadHead(File, SniffBytes);
  if (Head.startsWith("\xFF\xFE") || Head.startsWith("\xFE\xFF"))
    return false;
  return Head.contains('\0');
}

TViewText DecodeViewText(const TRegularFile& File) {
  TViewText Text;
  const QByteArray Data = ViewHead(File, Text.Truncated);
  Text.Lines = SplitLines(DecodeText(Data, Text.Encoding));
  Text.EncodingName = EncodingName(Text.Encoding);
  const QByteArrayView Body = QByteArrayView(Data).sliced(MarkLength(Data, Text.Encoding));
  const qsizetype BodyStart = Data.size() - Body.size();
  Text.End = Data.size();
  Text.LastLineStart = BodyStart + qMax<qsizetype>(0, AfterLastBreak(Body, Text.Encoding));
  Text.AfterCr = EndsWithCr(Body, Text.Encoding);
  return Text;
}

TTextEncoding ViewEncoding(const TRegularFile& File) {
  bool Truncated = false;
  TTextEncoding Encoding = teUtf8;
  DecodeText(ViewHead(File, Truncated), Encoding);
  return Encoding;
}

void ReadOnText(TViewText& Text, const TRegularFile& File, qint64 Until, const std::function<bool()>& Cancelled) {
  QByteArray Block(ReadOnBlock, Qt::Uninitialized);
  while (Text.End < Until && !Cancelled()) {
    const qsizetype Want = qsizetype(qMin<qint64>(Block.size(), Until - Text.End));
    QByteArrayView Bytes(Block.constData(), ReadViewBytes(File, Block.data(), Want, Text.End));
    if (Bytes.isEmpty())
      break; // the file is shorter now
    if (Text.End + Bytes.size() < Until)
      Bytes.truncate(WholeLength(Bytes, Text.Encoding));
    AppendLines(Text, Bytes);
  }
  Text.Truncated = Text.End < File.Size();
}

qsizetype ReadViewBytes(const TRegularFile& File, char* Into, qsizetype Count, qint64 Offset) {
  qsizetype Done = 0;
  while (Done < Count) {
    const qsizetype N = File.ReadAt(Into + Done, Count - Done, Offset + Done);
    if (N < 0)
      throw Exception(SystemErrorText(errno));
    if (N == 0)
      break;
    Done += N;
  }
  return Done;
}

QStringList SplitLines(const QString& Text) {
  QStringList Lines;
  qsizetype Start = 0;
  for (qsizetype I = 0; I < Text.size(); ++I) {
    if (Text[I] != u'\r' && Text[I] != u'\n')
      continue;
    Lines << Text.mid(Start, I - Start);
    // CR LF counts as one break, or an empty line would appear between the two.
    if (Text[I] == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n')
      ++I;
    Start = I + 1;
  }
  if (Start < Text.size())
    Lines << Text.mid(Start);
  return Lines;
}

QString ExpandTabs(const QString& Line) {
  if (!Line.contains(u'\t'))
    return Line;
  QString Out;
  Out.reserve(Line.size() + 16);
  for (const QChar C : Line) {
    // Out's length so far is the column: a tab at column 2 adds 2 blanks, one at column 4 adds 4.
    if (C == u'\t')
      Out += QString(4 - Out.size() % 4, u' ');
    else
      Out += C;
  }
  return Out;
}

THexRow HexRow(qint64 Offset, QByteArrayView Bytes) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  THexRow Row;
  Row.Offset = QStringLiteral("%1").arg(Offset, 8, 16, QLatin1Char('0')).toUpper();
  // Missing bytes are padded, so Bytes has 16 * 3 + 1 = 49 characters even in a short last row.
  for (int I = 0; I < HexRowBytes; ++I) {
    if (I < Bytes.size()) {
      const uchar B = uchar(Bytes[I]);
      Row.Bytes += QLatin1Char(Digits[B >> 4]);
      Row.Bytes += QLatin1Char(Digits[B & 15]);
      Row.Bytes += u' ';
      Row.Chars += B >= 32 && B <= 126 ? QChar(B) : QChar(u'.');
    } else {
      Row.Bytes += QStringLiteral("   ");
    }
    if (I == 7)
      Row.Bytes += u' ';
  }
  return Row;
}

TDiffLineKind DiffLineKind(const QString& Line) {
  if (Line.startsWith(QStringLiteral("@@")))
    return dkHunk;
  // Tested before the single '+' and '-', with which "+++ " and "--- " also begin.
  for (const char* Header : {"diff ", "index ", "--- ", "+++ "})
    if (Line.startsWith(QLatin1String(Header)))
      return dkHeader;
  if (Line.startsWith(u'+'))
    return dkAdded;
  if (Line.startsWith(u'-'))
    return dkRemoved;
  return dkPlain;
}

TViewDiff FileGitDiff(const QString& FileName, const std::function<bool()>& Cancelled) {
  TViewDiff View;
  TGitDiff Diff;
  View.Found = GitDiffOfFile(FileName, Diff, ViewTextLimit, Cancelled);
  View.Lines = SplitLines(Diff.Text);
  View.Truncated = Diff.Truncated;
  return View;
}
