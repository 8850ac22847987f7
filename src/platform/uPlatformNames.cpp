#include "uPlatformNames.h"

#include "uHex.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char16_t EscapeBase = 0xDC00; // + byte 0x80..0xFF
constexpr char16_t FirstEscape = 0xDC80;
constexpr char16_t LastEscape = 0xDCFF;
constexpr char16_t Replacement = 0xFFFD;

bool IsAscii(QByteArrayView Bytes) {
  return std::all_of(Bytes.begin(), Bytes.end(), [](char C) { return uchar(C) < 0x80; });
}

bool IsAscii(QStringView Text) {
  return std::all_of(Text.begin(), Text.end(), [](QChar C) { return C.unicode() < 0x80; });
}

bool IsContinuation(uchar B) { return (B & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at Bytes[I] (Unicode's table of well-formed byte
// sequences: no overlong forms, no surrogates, nothing above U+10FFFF) with its code point; 0 when the
// byte there starts none.
int SequenceAt(QByteArrayView Bytes, qsizetype I, char32_t& Code) {
  const uchar B0 = uchar(Bytes[I]);
  const qsizetype Left = Bytes.size() - I;
  const auto At = [&](qsizetype K) { return uchar(Bytes[I + K]); };
  if (B0 >= 0xC2 && B0 <= 0xDF && Left >= 2 && IsContinuation(At(1))) {
    Code = char32_t(B0 & 0x1F) << 6 | (At(1) & 0x3F);
    return 2;
  }
  if (B0 >= 0xE0 && B0 <= 0xEF && Left >= 3 && IsContinuation(At(1)) && IsContinuation(At(2))) {
    const uchar Low = B0 == 0xE0 ? 0xA0 : 0x80, High = B0 == 0xED ? 0x9F : 0xBF;
    if (At(1) < Low || At(1) > High)
      return 0;
    Code = char32_t(B0 & 0x0F) << 12 | char32_t(At(1) & 0x3F) << 6 | (At(2) & 0x3F);
    return 3;
  }
  if (B0 >= 0xF0 && B0 <= 0xF4 && Left >= 4 && IsContinuation(At(1)) && IsContinuation(At(2)) &&
      IsContinuation(At(3))) {
    const uchar Low = B0 == 0xF0 ? 0x90 : 0x80, High = B0 == 0xF4 ? 0x8F : 0xBF;
    if (At(1) < Low || At(1) > High)
      return 0;
    Code = char32_t(B0 & 0x07) << 18 | char32_t(At(1) & 0x3F) << 12 | char32_t(At(2) & 0x3F) << 6 | (At(3) & 0x3F);
    return 4;
  }
  return 0;
}

bool IsEscape(char16_t U) { return U >= FirstEscape && U <= LastEscape; }

// The code unit at I is a lone low surrogate in the escape range (not the second half of a pair).
bool IsEscapeAt(QStringView Text, qsizetype I) {
  return IsEscape(Text[I].unicode()) && (I == 0 || !Text[I - 1].isHighSurrogate());
}

void AppendUtf8(QByteArray& Out, char32_t C) {
  if (C < 0x80) {
    Out += char(C);
  } else if (C < 0x800) {
    Out += char(0xC0 | (C >> 6));
    Out += char(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    Out += char(0xE0 | (C >> 12));
    Out += char(0x80 | ((C >> 6) & 0x3F));
    Out += char(0x80 | (C & 0x3F));
  } else {
    Out += char(0xF0 | (C >> 18));
    Out += char(0x80 | ((C >> 12) & 0x3F));
    Out += char(0x80 | ((C >> 6) & 0x3F));
    Out += char(0x80 | (C & 0x3F));
  }
}

// An escape as the displayed form writes one, at Text[I..] (after its backslash): "xHH" with HH from 80
// to FF (Unit := the escaped byte's code unit) or "u{H..}" with one to six hex digits of a code point
// that is no surrogate (Code := it). Its length, 0 when there is none.
qsizetype EscapeTextAt(QStringView Text, qsizetype I, char32_t& Code) {
  if (I + 2 < Text.size() && Text[I] == u'x') {
    const int High = HexDigitValue(Text[I + 1]), Low = HexDigitValue(Text[I + 2]);
    if (High < 8 || Low < 0)
      return 0;
    Code = char32_t(EscapeBase + High * 16 + Low);
    return 3;
  }
  if (I + 2 >= Text.size() || Text[I] != u'u' || Text[I + 1] != u'{')
    return 0;
  char32_t Value = 0;
  qsizetype J = I + 2;
  for (; J < Text.size() && J < I + 8 && HexDigitValue(Text[J]) >= 0; ++J)
    Value = Value * 16 + char32_t(HexDigitValue(Text[J]));
  if (J == I + 2 || J >= Text.size() || Text[J] != u'}' || Value > 0x10FFFF || QChar::isSurrogate(Value))
    return 0;
  Code = Value;
  return J + 1 - I;
}

// The name's unit at I is written as an escape: a raw byte, or a hidden character.
bool ShownAsEscape(QStringView Name, qsizetype I) {
  qsizetype Units = 0;
  return IsEscapeAt(Name, I) || IsHiddenCharacter(CodePointAt(Name, I, Units));
}

// After the backslashes that start at I comes something that reads as an escape: in a name (Raw) what
// DisplayFileName writes as one, or escape text.
bool EscapeFollows(QStringView Text, qsizetype I, bool Raw) {
  while (I < Text.size() && Text[I] == u'\\')
    ++I;
  if (I >= Text.size())
    return false;
  char32_t Code = 0;
  return (Raw && ShownAsEscape(Text, I)) || EscapeTextAt(Text, I, Code) > 0;
}

void AppendCodePoint(QString& Text, char32_t C) {
  if (QChar::requiresSurrogates(C)) {
    Text += QChar(QChar::highSurrogate(C));
    Text += QChar(QChar::lowSurrogate(C));
  } else {
    Text += QChar(char16_t(C));
  }
}

bool HasHidden(QStringView Name) {
  for (qsizetype I = 0, Units = 0; I < Name.size(); I += Units)
    if (IsHiddenCharacter(CodePointAt(Name, I, Units)))
      return true;
  return false;
}

} // namespace

char32_t CodePointAt(QStringView Text, qsizetype I, qsizetype& Units) {
  if (Text[I].isHighSurrogate() && I + 1 < Text.size() && Text[I + 1].isLowSurrogate()) {
    Units = 2;
    return QChar::surrogateToUcs4(Text[I], Text[I + 1]);
  }
  Units = 1;
  return Text[I].unicode();
}

// The joiners stay visible, since emoji sequences need them.
bool IsHiddenCharacter(char32_t C) {
  if (C == 0x200C || C == 0x200D)
    return false;
  switch (QChar::category(C)) {
  case QChar::Other_Control:
  case QChar::Other_Format:
  case QChar::Separator_Line:
  case QChar::Separator_Paragraph:
    return true;
  default:
    return false;
  }
}

QString DecodeFileName(QByteArrayView Bytes) {
  if (IsAscii(Bytes))
    return QString::fromLatin1(Bytes.data(), Bytes.size());
  QString Text;
  Text.reserve(Bytes.size());
  for (qsizetype I = 0; I < Bytes.size();) {
    const uchar B = uchar(Bytes[I]);
    char32_t Code = 0;
    if (B < 0x80) {
      Text += QChar(B);
      ++I;
    } else if (const int Length = SequenceAt(Bytes, I, Code)) {
      AppendCodePoint(Text, Code);
      I += Length;
    } else {
      Text += QChar(char16_t(EscapeBase + B));
      ++I;
    }
  }
  return Text;
}

QString DecodeFileName(const QByteArray& Bytes) { return DecodeFileName(QByteArrayView(Bytes)); }

QString DecodeFileName(const char* Bytes) { return DecodeFileName(QByteArrayView(Bytes, qsizetype(std::strlen(Bytes)))); }

QByteArray EncodeFileName(QStringView Name) {
  if (IsAscii(Name))
    return Name.toLatin1();
  QByteArray Out;
  Out.reserve(Name.size() * 3);
  for (qsizetype I = 0; I < Name.size(); ++I) {
    const char16_t U = Name[I].unicode();
    if (QChar::isHighSurrogate(U) && I + 1 < Name.size() && Name[I + 1].isLowSurrogate()) {
      AppendUtf8(Out, QChar::surrogateToUcs4(U, Name[I + 1].unicode()));
      ++I;
    } else if (IsEscape(U)) {
      Out += char(U - EscapeBase);
    } else {
      AppendUtf8(Out, QChar::isSurrogate(U) ? Replacement : U);
    }
  }
  return Out;
}

bool HasRawBytes(QStringView Name) {
  for (qsizetype I = 0; I < Name.size(); ++I)
    if (IsEscapeAt(Name, I))
      return true;
  return false;
}

QString DisplayFileName(QStringView Name) {
  if (!HasRawBytes(Name) && !HasHidden(Name) && !Name.contains(u'\\'))
    return Name.toString();
  QString Text;
  Text.reserve(Name.size() + 8);
  for (qsizetype I = 0, Units = 1; I < Name.size(); I += Units) {
    const char32_t C = CodePointAt(Name, I, Units);
    if (IsEscapeAt(Name, I))
      Text += QStringLiteral("\\x") + QString::number(C - EscapeBase, 16).toUpper();
    else if (IsHiddenCharacter(C))
      Text += QStringLiteral("\\u{") + QString::number(C, 16).toUpper() + u'}';
    else if (C == u'\\' && EscapeFollows(Name, I + 1, true))
      Text += QStringLiteral("\\\\");
    else
      Text += Name.mid(I, Units);
  }
  return Text;
}

QString ReadDisplayedFileName(QStringView Text) {
  if (!Text.contains(u'\\'))
    return Text.toString();
  QString Name;
  Name.reserve(Text.size());
  for (qsizetype I = 0; I < Text.size(); ++I) {
    char32_t Code = 0;
    if (Text[I] != u'\\' || I + 1 >= Text.size()) {
      Name += Text[I];
    } else if (const qsizetype Length = EscapeTextAt(Text, I + 1, Code)) {
      AppendCodePoint(Name, Code);
      I += Length;
    } else if (Text[I + 1] == u'\\' && EscapeFollows(Text, I + 1, false)) {
      Name += u'\\';
      ++I;
    } else {
      Name += Text[I];
    }
  }
  return Name;
}

QByteArray FileUrlOf(const QString& Path) { return "file://" + EncodeFileName(Path).toPercentEncoding("/"); }

QString PathOfFileUrl(QByteArrayView Url) {
  const QByteArray Text = Url.trimmed().toByteArray();
  for (const QByteArrayView Host : {QByteArrayView("file://localhost/"), QByteArrayView("file:///")}) {
    if (!Text.startsWith(Host))
      continue;
    // A '?' or '#' of the name itself is escaped: unescaped, it starts the query or the fragment.
    QByteArray Path = Text.mid(Host.size() - 1);
    for (const char End : {'?', '#'})
      if (const qsizetype At = Path.indexOf(End); At >= 0)
        Path.truncate(At);
    return DecodeFileName(QByteArray::fromPercentEncoding(Path));
  }
  return {};
}

QStringList PathsOfUriList(QByteArrayView List) {
  QStringList Paths;
  for (const QByteArray& Line : List.toByteArray().split('\n')) {
    if (Line.trimmed().isEmpty() || Line.startsWith('#'))
      continue;
    if (const QString Path = PathOfFileUrl(Line); !Path.isEmpty())
      Paths << Path;
  }
  return Paths;
}
