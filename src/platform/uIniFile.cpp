#include "uIniFile.h"

#include "uHex.h"
#include "uRegularFile.h"

#include <optional>

namespace {

// More than any INI file of the program holds; a bigger file is not read into memory.
constexpr qint64 MaxIniFileSize = 64 * 1024 * 1024;

constexpr char16_t Quote = u'"';
constexpr char16_t Backslash = u'\\';

bool IsLineEnd(char C) { return C == '\n' || C == '\r'; }

// Puts ';' before every '[' that opens a line (after blanks) but closes nowhere on it.
QByteArray CommentOutOpenSections(const QByteArray& Data) {
  QByteArray Out;
  Out.reserve(Data.size());
  qsizetype I = 0;
  while (I < Data.size()) {
    qsizetype End = I;
    while (End < Data.size() && !IsLineEnd(Data[End]))
      ++End;
    qsizetype First = I;
    while (First < End && (Data[First] == ' ' || Data[First] == '\t'))
      ++First;
    const QByteArrayView Line(Data.constData() + First, End - First);
    Out.append(Data.constData() + I, First - I);
    if (Line.startsWith('[') && !Line.contains(']'))
      Out += ';';
    Out.append(Line.data(), Line.size());
    while (End < Data.size() && IsLineEnd(Data[End]))
      Out += Data[End++];
    I = End;
  }
  return Out;
}

// A character the parser would drop or read as a line end, or one that UTF-8 cannot carry.
bool IsUnsafe(const QString& Text, qsizetype I) {
  const QChar C = Text[I];
  if (C.isHighSurrogate())
    return I + 1 == Text.size() || !Text[I + 1].isLowSurrogate();
  if (C.isLowSurrogate())
    return I == 0 || !Text[I - 1].isHighSurrogate();
  const QChar::Category Kind = C.category();
  return Kind == QChar::Other_Control || Kind == QChar::Separator_Line || Kind == QChar::Separator_Paragraph;
}

bool NeedsQuotes(const QString& Value) {
  if (Value.isEmpty())
    return false;
  // The UTF-8 decoder drops a byte-order mark at the start.
  if (Value.front() == u' ' || Value.back() == u' ' || Value.front() == Quote || Value.front() == u'\uFEFF')
    return true;
  for (qsizetype I = 0; I < Value.size(); ++I)
    if (IsUnsafe(Value, I))
      return true;
  return false;
}

// The text between the quotes decoded; nothing when it is no escaped form.
std::optional<QString> Unescape(QStringView Inner) {
  QString Value;
  Value.reserve(Inner.size());
  for (qsizetype I = 0; I < Inner.size(); ++I) {
    const QChar C = Inner[I];
    if (C == Quote)
      return std::nullopt;
    if (C != Backslash) {
      Value += C;
      continue;
    }
    if (++I == Inner.size())
      return std::nullopt;
    switch (Inner[I].unicode()) {
    case u'\\': Value += Backslash; break;
    case u'"': Value += Quote; break;
    case u'n': Value += u'\n'; break;
    case u'r': Value += u'\r'; break;
    case u't': Value += u'\t'; break;
    case u'u': {
      if (I + 4 >= Inner.size())
        return std::nullopt;
      int Unit = 0;
      for (qsizetype K = I + 1; K <= I + 4; ++K) {
        const int D = HexDigitValue(Inner[K]);
        if (D < 0)
          return std::nullopt;
        Unit = Unit * 16 + D;
      }
      Value += QChar(char16_t(Unit));
      I += 4;
      break;
    }
    default: return std::nullopt;
    }
  }
  return Value;
}

} // namespace

bool LoadIniData(CSimpleIniA& Ini, QByteArray Data) {
  if (Data.startsWith("\xEF\xBB\xBF"))
    Data.remove(0, 3); // so that a header on the first line is seen as one
  Data.replace('\0', '\n');
  // The parser takes comment lines at the very start for the file's comment, after blank lines for
  // the comment of the first section; it writes them back as the first.
  qsizetype Blank = 0;
  while (Blank < Data.size() && (IsLineEnd(Data[Blank]) || Data[Blank] == ' ' || Data[Blank] == '\t'))
    ++Blank;
  Data.remove(0, Blank);
  Data = CommentOutOpenSections(Data);
  Ini.SetUnicode(true);
  return Ini.LoadData(Data.constData(), size_t(Data.size())) >= 0;
}

bool LoadIniFile(CSimpleIniA& Ini, const QString& FileName) {
  QByteArray Data;
  return ReadRegularFile(FileName, MaxIniFileSize, Data) && LoadIniData(Ini, std::move(Data));
}

QByteArray IniText(const CSimpleIniA& Ini) {
  std::string Text;
  Ini.Save(Text);
  // What the parser reads back from its own text is not always what it wrote: a comment of the first
  // section becomes the file's comment, an empty "[]" section blank lines, and what stood before a
  // byte-order mark other lines again. Written again until it reads back as it is (a round or two).
  for (int Round = 0; Round < 4; ++Round) {
    CSimpleIniA Again;
    Again.SetSpaces(Ini.UsingSpaces());
    if (!LoadIniData(Again, QByteArray::fromStdString(Text)))
      break;
    std::string Next;
    Again.Save(Next);
    if (Next == Text)
      break;
    Text = std::move(Next);
  }
  return QByteArray::fromStdString(Text);
}

QString QuoteIniValue(const QString& Value) {
  if (!NeedsQuotes(Value))
    return Value;
  QString Text(1, Quote);
  for (qsizetype I = 0; I < Value.size(); ++I) {
    const QChar C = Value[I];
    if (C == Quote || C == Backslash)
      Text += QChar(Backslash);
    if (C == u'\n')
      Text += QStringLiteral("\\n");
    else if (C == u'\r')
      Text += QStringLiteral("\\r");
    else if (C == u'\t')
      Text += QStringLiteral("\\t");
    else if (IsUnsafe(Value, I))
      Text += QStringLiteral("\\u") + QStringLiteral("%1").arg(C.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    else
      Text += C;
  }
  return Text + Quote;
}

QString UnquoteIniValue(const QString& Text) {
  if (Text.size() < 2 || Text.front() != Quote || Text.back() != Quote)
    return Text;
  return Unescape(QStringView(Text).sliced(1, Text.size() - 2)).value_or(Text);
}
