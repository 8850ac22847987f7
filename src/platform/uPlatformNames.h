#pragma once
// File names are byte strings; the program holds them as QString. The conversion here is the only one
// used for a name or path that goes to or comes from the system, and it loses nothing: a byte that is
// not part of valid UTF-8 becomes the code unit U+DC80 + byte (a lone low surrogate, which valid UTF-8
// never gives) and turns back into exactly that byte on the way out. Qt's own conversion would put
// U+FFFD in its place, merging different names into one.

#include <QByteArray>
#include <QString>
#include <QStringList>

// The bytes of a name or path as text; EncodeFileName gives exactly Bytes back.
QString DecodeFileName(QByteArrayView Bytes);
QString DecodeFileName(const QByteArray& Bytes);
QString DecodeFileName(const char* Bytes);
// The bytes of a name or path for the system. A lone surrogate that is no escaped byte (text that did not
// come from DecodeFileName) becomes U+FFFD.
QByteArray EncodeFileName(QStringView Name);

// Name holds at least one byte that is not valid UTF-8.
bool HasRawBytes(QStringView Name);
// The longest single name the system takes, in bytes (NAME_MAX, which the usual file systems share).
inline constexpr qsizetype MaxFileNameBytes = 255;
// Name is longer than any file system takes.
inline bool IsNameTooLong(QStringView Name) { return EncodeFileName(Name).size() > MaxFileNameBytes; }

// The code point that starts at Text[I] and the units it takes: 2 for a surrogate pair, else 1.
char32_t CodePointAt(QStringView Text, qsizetype I, qsizetype& Units);
// A character that shows as nothing, or moves or breaks the text around it: controls, format characters
// such as the byte-order mark and the direction marks, line and paragraph separators.
bool IsHiddenCharacter(char32_t C);

// A name or path as people read it, so that names that would look alike are told apart: each byte that
// is not valid UTF-8 as \xHH, and each character that shows as nothing or moves the text around it (a
// control, a format character such as a byte-order mark or a direction mark, a line separator) as
// \u{HHHH}. A backslash that would otherwise read as the start of such an escape is doubled, so
// ReadDisplayedFileName gives the name back exactly.
QString DisplayFileName(QStringView Name);
// Typed or displayed text back to a name: \xHH with HH from 80 to FF is that byte, \u{H..} that code
// point; a doubled backslash in front of such an escape is one backslash; everything else stays as it is.
QString ReadDisplayedFileName(QStringView Text);

// A local path as a file URL for the desktop (drag and drop, the clipboard): "file://" and the path's
// bytes, URL-escaped, so a name that is not UTF-8 arrives as it is.
QByteArray FileUrlOf(const QString& Path);
// The local path of a file URL ("file:///..." or "file://localhost/..."), '' for anything else.
QString PathOfFileUrl(QByteArrayView Url);
// The local paths of a text/uri-list (one URL a line, '#' lines are comments); other URLs are skipped.
QStringList PathsOfUriList(QByteArrayView List);
