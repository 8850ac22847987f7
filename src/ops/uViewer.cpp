#include "uViewer.h"

#include "uGit.h"
#include "uLang.h"
#include "uPlatformError.h"
#include "uPlatformText.h"
#include "uRegularFile.h"
#include "uTypes.h"

#include <cerrno>

namespace {

constexpr qsizetype SniffBytes = 8192;

// Reads up to Count bytes from the start; throws with the system's message on a read error.
QByteArray ReadHead(const TRegularFile& File, qint64 Count) {
  QByteArray Data(qsizetype(Count), Qt::Uninitialized);
  qsizetype Done = 0;
  while (Done < Data.size()) {
    const qsizetype N = File.ReadAt(Data.data() + Done, Data.size() - Done, Done);
    if (N < 0)
      throw Exception(SystemErrorText(errno));
    if (N == 0)
      break;
    Done += N;
  }
  Data.truncate(Done);
  return Data;
}

// Cuts Data back to Limit bytes. A UTF-8 character split by the cut goes as a whole: its first part
// alone would make the text invalid UTF-8 and send all of it to the single-byte fallback.
void CutAtLimit(QByteArray& Data, qsizetype Limit) {
  const auto Continues = [&Data](qsizetype I) { return (uchar(Data[I]) & 0xC0) == 0x80; };
  qsizetype Lead = Limit - 1;
  while (Lead > 0 && Limit - Lead < 4 && Continues(Lead))
    --Lead;
  const bool Utf16 = Data.startsWith("\xFF\xFE") || Data.startsWith("\xFE\xFF");
  if (Lead >= 0 && Lead < Data.size() && !Utf16) {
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

QString EncodingName(TTextEncoding Encoding) {
  static const char* const Keys[] = {"Viewer.EncodingUtf8", "Viewer.EncodingUtf16LE", "Viewer.EncodingUtf16BE",
                                     "Viewer.EncodingAnsi"};
  return Translate(QString::fromLatin1(Keys[Encoding]));
}

} // namespace

bool IsImageFile(const QString& FileName) {
  static const QStringList Extensions{QStringLiteral("png"), QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                      QStringLiteral("bmp"), QStringLiteral("gif"),  QStringLiteral("ico"),
                                      QStringLiteral("ppm"), QStringLiteral("pgm"),  QStringLiteral("xpm")};
  const qsizetype Dot = FileName.lastIndexOf(u'.');
  const qsizetype Slash = FileName.lastIndexOf(u'/');
  return Dot > Slash + 1 && Extensions.contains(FileName.mid(Dot + 1).toLower());
}

bool IsBinaryStream(const TRegularFile& File) {
  const QByteArray Head = ReadHead(File, qMin<qint64>(SniffBytes, qMax<qint64>(File.Size(), 0)));
  if (Head.startsWith("\xFF\xFE") || Head.startsWith("\xFE\xFF"))
    return false;
  return Head.contains('\0');
}

TViewText DecodeViewText(const TRegularFile& File) {
  TViewText Result;
  const qint64 N = qMin(File.Size(), ViewTextLimit);
  Result.Truncated = N < File.Size();
  // A few bytes past the limit tell whether the cut splits a character.
  QByteArray Data = ReadHead(File, Result.Truncated ? N + 3 : N);
  CutAtLimit(Data, qsizetype(N));
  TTextEncoding Encoding = teUtf8;
  Result.Lines = SplitLines(DecodeText(Data, Encoding));
  Result.EncodingName = EncodingName(Encoding);
  return Result;
}

QStringList SplitLines(const QString& Text) {
  QStringList Lines;
  qsizetype Start = 0;
  for (qsizetype I = 0; I < Text.size(); ++I) {
    if (Text[I] != u'\r' && Text[I] != u'\n')
      continue;
    Lines << Text.mid(Start, I - Start);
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
