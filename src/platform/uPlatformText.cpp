/*
 * Decodes bytes in stages that end in a table lookup accepting every byte value, so no input is
 * refused. A mark settles the encoding even when the bytes after it are malformed; only unmarked
 * input is checked for validity.
 */
#include "uPlatformText.h"

#include <QStringDecoder>

QString DecodeAnsi(const QByteArray& Bytes) {
  // Windows-1252 differs from Latin-1 only in 0x80..0x9F.
  static constexpr char16_t High[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  // Each byte gives exactly one UTF-16 unit, so the loop fills the whole uninitialized string.
  QString Text(Bytes.size(), Qt::Uninitialized);
  QChar* Out = Text.data();
  for (const char Byte : Bytes) {
    // Through uchar, since a signed char would make bytes from 0x80 up negative; 0x80 gives
    // High[0], the euro sign U+20AC.
    const uchar B = uchar(Byte);
    *Out++ = QChar(B >= 0x80 && B < 0xA0 ? High[B - 0x80] : char16_t(B));
  }
  return Text;
}

namespace {

QString DecodeWith(QStringConverter::Encoding Encoding, QByteArrayView Bytes, bool* Valid = nullptr) {
  // Stateless: a sequence cut off at the end counts as invalid; a mark was already taken off.
  QStringDecoder Decoder(Encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
  QString Text = Decoder.decode(Bytes);
  if (Valid)
    *Valid = !Decoder.hasError();
  return Text;
}

} // namespace

QString DecodeText(const QByteArray& Bytes, TTextEncoding& Encoding) {
  static constexpr struct {
    const char* Mark;
    QStringConverter::Encoding Converter;
    TTextEncoding Encoding;
  } Marks[] = {{"\xEF\xBB\xBF", QStringConverter::Utf8, teUtf8},
               {"\xFF\xFE", QStringConverter::Utf16LE, teUtf16LE},
               {"\xFE\xFF", QStringConverter::Utf16BE, teUtf16BE}};
  for (const auto& M : Marks)
    if (Bytes.startsWith(M.Mark)) {
      Encoding = M.Encoding;
      return DecodeWith(M.Converter, QByteArrayView(Bytes).sliced(qsizetype(qstrlen(M.Mark))));
    }
  bool Valid = false;
  // Empty input and plain ASCII pass as UTF-8; a lone 0xE9 fails and is decoded again as
  // Windows-1252, giving U+00E9.
  QString Text = DecodeWith(QStringConverter::Utf8, Bytes, &Valid);
  Encoding = Valid ? teUtf8 : teAnsi;
  return Valid ? Text : DecodeAnsi(Bytes);
}

QString DecodeText(const QByteArray& Bytes) {
  TTextEncoding Encoding = teUtf8;
  return DecodeText(Bytes, Encoding);
}
