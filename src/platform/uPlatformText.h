#pragma once
// Text file contents as text: by byte-order mark, as UTF-8, or as Windows-1252.

#include <QByteArray>
#include <QString>

// Windows-1252 bytes as text; its five undefined bytes stand for the control characters of their value.
QString DecodeAnsi(const QByteArray& Bytes);
enum TTextEncoding { teUtf8, teUtf16LE, teUtf16BE, teAnsi };
// Text file contents: by byte-order mark (UTF-8, UTF-16 LE or BE; the mark removed), else UTF-8 when
// the bytes are valid UTF-8, else Windows-1252. Encoding tells which of them it was.
QString DecodeText(const QByteArray& Bytes, TTextEncoding& Encoding);
QString DecodeText(const QByteArray& Bytes);
