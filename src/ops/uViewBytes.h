#pragma once
// The viewer's text at the level of the file's bytes, in each encoding the viewer reads it with
// (UTF-8, UTF-16 LE and BE, Windows-1252): blocks decoded with the place of every character, and where
// characters and lines begin. The bytes handed in always begin where a code unit may begin (an even
// file offset in UTF-16).

#include "uPlatformText.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

// The most bytes one UTF-16 code unit of the text takes in the file.
int MaxUnitBytes(TTextEncoding Encoding);
// Offset, or the next offset after it where a code unit may begin.
qint64 UnitStart(qint64 Offset, TTextEncoding Encoding);
// The bytes at the start of Bytes that end a character begun before them.
qsizetype CarriedBytes(QByteArrayView Bytes, TTextEncoding Encoding);
// The length of Bytes without a character that the end of Bytes cuts off.
qsizetype WholeLength(QByteArrayView Bytes, TTextEncoding Encoding);
// Where the text after the first or the last line break (CR or LF) of Bytes begins; -1 when Bytes
// holds none.
qsizetype AfterFirstBreak(QByteArrayView Bytes, TTextEncoding Encoding);
qsizetype AfterLastBreak(QByteArrayView Bytes, TTextEncoding Encoding);
// The last character of Bytes is a CR.
bool EndsWithCr(QByteArrayView Bytes, TTextEncoding Encoding);
// Bytes as text, as the viewer shows them (no byte-order mark is looked for).
QString DecodeAs(QByteArrayView Bytes, TTextEncoding Encoding);

struct TDecodedBlock {
  QString Text;
  // Where each code unit of Text begins in the bytes (both halves of a surrogate pair where the
  // character does), and one more entry: the end.
  QList<qint32> Starts;
};
// Bytes as text with the place of every code unit. Each byte of an invalid UTF-8 sequence is one
// U+FFFD, so no text found in it spans a damaged place.
TDecodedBlock DecodeBlock(QByteArrayView Bytes, TTextEncoding Encoding);
