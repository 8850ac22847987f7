/*
 * Decodes blocks of a file's bytes and finds the places where a block can be cut without splitting
 * a character. Nothing is kept between calls: each function judges by the bytes and the encoding
 * it is given. CarriedBytes and WholeLength settle the two ends of a block, and DecodeBlock turns
 * what lies between into text whose Starts lead from a code unit back to its byte.
 */
#include "uViewBytes.h"

#include <QStringDecoder>
#include <QtEndian>

namespace {

bool IsUtf16(TTextEncoding Encoding) { return Encoding == teUtf16LE || Encoding == teUtf16BE; }

int UnitWidth(TTextEncoding Encoding) { return IsUtf16(Encoding) ? 2 : 1; }

bool Continues(uchar B) { return (B & 0xC0) == 0x80; }

char16_t Utf16Unit(QByteArrayView Bytes, qsizetype At, TTextEncoding Encoding) {
  return Encoding == teUtf16LE ? qFromLittleEndian<char16_t>(Bytes.data() + At)
                               : qFromBigEndian<char16_t>(Bytes.data() + At);
}

// The code unit at At, or in UTF-8 and Windows-1252 the byte: CR and LF are never part of another
// character there.
char16_t UnitAt(QByteArrayView Bytes, qsizetype At, TTextEncoding Encoding) {
  // The uchar cast keeps a byte such as 0xE9 from being sign-extended to 0xFFE9 where char is
  // signed.
  return IsUtf16(Encoding) ? Utf16Unit(Bytes, At, Encoding) : char16_t(uchar(Bytes[At]));
}

bool IsBreakAt(QByteArrayView Bytes, qsizetype At, TTextEncoding Encoding) {
  const char16_t Unit = UnitAt(Bytes, At, Encoding);
  return Unit == u'\n' || Unit == u'\r';
}

// The length of the valid UTF-8 sequence at B (Left bytes there) and its code point; 0 when invalid.
int Utf8Sequence(const uchar* B, qsizetype Left, char32_t& Code) {
  int Length = 0;
  // The smallest code point that needs this length; it rejects overlong forms: E0 80 80 gives 0,
  // below 0x800.
  char32_t Least = 0;
  if (B[0] >= 0xC2 && B[0] <= 0xDF) {
    Length = 2, Code = B[0] & 0x1F, Least = 0x80;
  } else if (B[0] >= 0xE0 && B[0] <= 0xEF) {
    Length = 3, Code = B[0] & 0x0F, Least = 0x800;
  } else if (B[0] >= 0xF0 && B[0] <= 0xF4) {
    Length = 4, Code = B[0] & 0x07, Least = 0x10000;
  }
  // Tested before the loop, which would otherwise read past the bytes left.
  if (Length == 0 || Left < Length)
    return 0;
  for (int I = 1; I < Length; ++I) {
    if (!Continues(B[I]))
      return 0;
    Code = (Code << 6) | (B[I] & 0x3F);
  }
  const bool Valid = Code >= Least && Code <= 0x10FFFF && (Code < 0xD800 || Code > 0xDFFF);
  return Valid ? Length : 0;
}

TDecodedBlock DecodeUtf8(QByteArrayView Bytes) {
  const auto* B = reinterpret_cast<const uchar*>(Bytes.data());
  const qsizetype N = Bytes.size();
  TDecodedBlock Block;
  // One unit a byte at the most: a four-byte character gives two.
  Block.Text.resize(N);
  Block.Starts.resize(N + 1);
  QChar* Text = Block.Text.data();
  qint32* Starts = Block.Starts.data();
  qsizetype Unit = 0;
  for (qsizetype I = 0; I < N;) {
    char32_t Code = B[I];
    int Length = 1;
    // A failed sequence may have left Code half built, so it is set anew; with Length 1 the next
    // byte is tried as a lead byte itself.
    if (Code >= 0x80 && (Length = Utf8Sequence(B + I, N - I, Code)) == 0)
      Code = 0xFFFD, Length = 1;
    if (Code >= 0x10000) {
      // Both halves get the same start: F0 9F 98 80 alone gives two units and the Starts 0, 0, 4.
      Starts[Unit] = qint32(I);
      Text[Unit++] = QChar(QChar::highSurrogate(Code));
      Code = QChar::lowSurrogate(Code);
    }
    Starts[Unit] = qint32(I);
    Text[Unit++] = QChar(char16_t(Code));
    I += Length;
  }
  Starts[Unit] = qint32(N);
  Block.Text.truncate(Unit);
  Block.Starts.resize(Unit + 1);
  return Block;
}

} // namespace

int MaxUnitBytes(TTextEncoding Encoding) {
  switch (Encoding) {
  case teUtf8:
    return 3; // a four-byte character is two units
  case teAnsi:
    return 1;
  default:
    return 2;
  }
}

qint64 UnitStart(qint64 Offset, TTextEncoding Encoding) {
  // Rounds up to even: 5 becomes 6, 6 stays.
  return IsUtf16(Encoding) ? (Offset + 1) & ~qint64(1) : Offset;
}

qsizetype CarriedBytes(QByteArrayView Bytes, TTextEncoding Encoding) {
  if (Encoding == teUtf8) {
    qsizetype N = 0;
    // Stops at three, the most that can follow a lead byte; further ones belong to no character
    // begun before.
    while (N < 3 && N < Bytes.size() && Continues(uchar(Bytes[N])))
      ++N;
    return N;
  }
  return IsUtf16(Encoding) && Bytes.size() >= 2 && QChar::isLowSurrogate(Utf16Unit(Bytes, 0, Encoding)) ? 2 : 0;
}

qsizetype WholeLength(QByteArrayView Bytes, TTextEncoding Encoding) {
  const qsizetype N = Bytes.size();
  if (IsUtf16(Encoding)) {
    // An odd last byte is half a unit and goes first, then a high surrogate whose partner is not
    // there.
    const qsizetype Even = N & ~qsizetype(1);
    return Even >= 2 && QChar::isHighSurrogate(Utf16Unit(Bytes, Even - 2, Encoding)) ? Even - 2 : Even;
  }
  if (Encoding != teUtf8)
    return N;
  qsizetype Lead = N - 1;
  // Steps back over at most three continuation bytes to the lead byte. For 61 E2 82 it stops at 1,
  // where three bytes are needed but two remain, so the result is 1.
  while (Lead > 0 && N - Lead < 4 && Continues(uchar(Bytes[Lead])))
    --Lead;
  // Only empty input gets here.
  if (Lead < 0)
    return N;
  const uchar B = uchar(Bytes[Lead]);
  const qsizetype Need = B >= 0xF0 ? 4 : B >= 0xE0 ? 3 : B >= 0xC0 ? 2 : 1;
  return Lead + Need > N ? Lead : N;
}

qsizetype AfterFirstBreak(QByteArrayView Bytes, TTextEncoding Encoding) {
  const int Width = UnitWidth(Encoding);
  // In a CR LF pair the place returned lies between the two.
  for (qsizetype I = 0; I + Width <= Bytes.size(); I += Width)
    if (IsBreakAt(Bytes, I, Encoding))
      return I + Width;
  return -1;
}

qsizetype AfterLastBreak(QByteArrayView Bytes, TTextEncoding Encoding) {
  const int Width = UnitWidth(Encoding);
  // Starts at the last whole unit: 7 bytes of UTF-16 give 4.
  for (qsizetype I = Bytes.size() / Width * Width - Width; I >= 0; I -= Width)
    if (IsBreakAt(Bytes, I, Encoding))
      return I + Width;
  return -1;
}

bool EndsWithCr(QByteArrayView Bytes, TTextEncoding Encoding) {
  const int Width = UnitWidth(Encoding);
  const qsizetype Last = Bytes.size() / Width * Width - Width;
  return Last >= 0 && UnitAt(Bytes, Last, Encoding) == u'\r';
}

QString DecodeAs(QByteArrayView Bytes, TTextEncoding Encoding) {
  if (Encoding == teAnsi)
    return DecodeAnsi(QByteArray::fromRawData(Bytes.data(), Bytes.size()));
  const QStringConverter::Encoding Converter = Encoding == teUtf8      ? QStringConverter::Utf8
                                               : Encoding == teUtf16LE ? QStringConverter::Utf16LE
                                                                       : QStringConverter::Utf16BE;
  // Stateless, so a character cut off at the end is not held back for a later call.
  return QStringDecoder(Converter, QStringConverter::Flag::Stateless).decode(Bytes);
}

TDecodedBlock DecodeBlock(QByteArrayView Bytes, TTextEncoding Encoding) {
  if (Encoding == teUtf8)
    return DecodeUtf8(Bytes);
  TDecodedBlock Block;
  const int Width = IsUtf16(Encoding) ? 2 : 1;
  const qsizetype Units = Bytes.size() / Width;
  if (Width == 1) {
    Block.Text = DecodeAs(Bytes, Encoding);
  } else {
    Block.Text.resize(Units);
    // Units are copied without a converter, so an unpaired surrogate stays one unit and Starts
    // keeps in step.
    for (qsizetype I = 0; I < Units; ++I)
      Block.Text[I] = QChar(Utf16Unit(Bytes, I * 2, Encoding));
  }
  Block.Starts.resize(Units + 1);
  // An odd last byte in UTF-16 is left out: 5 bytes give the Starts 0, 2, 4.
  for (qsizetype I = 0; I <= Units; ++I)
    Block.Starts[I] = qint32(I * Width);
  return Block;
}
