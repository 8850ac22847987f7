#pragma once
// The viewer's engine: what a file is shown as, its text decoded, hex rows, diff line kinds.

#include "uPlatformText.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>

class TRegularFile;

enum TViewMode { vmText, vmHex, vmImage, vmInfo, vmDiff };

// Only this much of a text file is decoded.
inline constexpr qint64 ViewTextLimit = 16 * 1024 * 1024;
inline constexpr int HexRowBytes = 16;
// Lines are drawn up to this many characters.
inline constexpr int MaxLineChars = 2000;

// The first 8,192 bytes hold a NUL, unless the file opens with a UTF-16 byte-order mark.
bool IsBinaryStream(const TRegularFile& File);

// The text of a file as far as it has been read, and where the reading stands.
struct TViewText {
  QStringList Lines;
  QString EncodingName;
  bool Truncated = false; // the file goes on past End
  TTextEncoding Encoding = teUtf8;
  qint64 End = 0;           // the bytes of the file that Lines hold
  qint64 LastLineStart = 0; // where the last line begins; End when a line break ended the text
  bool AfterCr = false;     // the text ends with a CR, so an LF next ends no further line
  // The last line runs on past End.
  bool LastLineOpen() const { return LastLineStart < End; }
};
// The first ViewTextLimit bytes of File decoded (byte-order mark, else UTF-8 when valid, else
// Windows-1252). Throws Exception with the system's message when the file cannot be read.
TViewText DecodeViewText(const TRegularFile& File);
// The encoding DecodeViewText reads File with. Throws as it does.
TTextEncoding ViewEncoding(const TRegularFile& File);
// Reads Text on from its end to Until (where a character begins), a block at a time, as long as
// Cancelled answers false and the file has bytes. Throws Exception when the file cannot be read.
void ReadOnText(TViewText& Text, const TRegularFile& File, qint64 Until, const std::function<bool()>& Cancelled);
// Up to Count bytes of File at Offset, fewer only where the file ends. Throws Exception with the
// system's message when reading fails.
qsizetype ReadViewBytes(const TRegularFile& File, char* Into, qsizetype Count, qint64 Offset);
// Text split at CR LF, LF or CR; a final line break ends the last line instead of starting one.
QStringList SplitLines(const QString& Text);
// Each tab as blanks up to the next multiple of 4 columns.
QString ExpandTabs(const QString& Line);

// One row of the hex dump: the offset, the bytes as hex digits padded to full width, the characters.
struct THexRow {
  QString Offset;
  QString Bytes;
  QString Chars;
};
THexRow HexRow(qint64 Offset, QByteArrayView Bytes);

enum TDiffLineKind { dkPlain, dkHunk, dkHeader, dkAdded, dkRemoved };
TDiffLineKind DiffLineKind(const QString& Line);
struct TViewDiff {
  bool Found = false; // there is a diff to show (git is there and the file changed)
  QStringList Lines;
  bool Truncated = false; // only the first ViewTextLimit bytes of it
};
// The git diff of FileName, read by git as the viewer shows it; it waits for git (a worker's call)
// until git ends or Cancelled answers true.
TViewDiff FileGitDiff(const QString& FileName, const std::function<bool()>& Cancelled);
