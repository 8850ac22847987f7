#pragma once
// What an FTP server sends, read: listings (MLSD lines of RFC 3659, and the LIST lines of Unix and of
// DOS-style servers in their common forms) and the replies of the control connection. A server is
// untrusted: a line that does not read as one of these forms is left out, never guessed at; so is an
// entry whose name is not a single name (IsSafeRemoteName), and a line longer than any real one.
// Names and link targets are the server's bytes as DecodeFileName keeps them; times are UTC as the
// server sends them, turned into local time.

#include "uRemote.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>

struct TFtpEntry {
  TRemoteItem Item;
  // A link: what it leads to where the listing says so ('' otherwise), and whether its kind is known
  // (a LIST line or an MLSD symlink type does not say whether it leads to a folder).
  QString LinkTarget;
  bool KindKnown = true;
};

enum TFtpListingFormat { lfMlsd, lfList };

// A listing read as it arrives, in pieces of any size: each complete line becomes an entry.
class TFtpListing {
public:
  // NowUtc: what a LIST date without a year is read against (it is the latest such date).
  TFtpListing(TFtpListingFormat Format, const QDateTime& NowUtc) : FFormat(Format), FNow(NowUtc) {}

  void Feed(QByteArrayView Data);
  // The entries, in the server's order, the last line read even without its line end.
  QList<TFtpEntry> Finish();
  qsizetype Count() const { return FEntries.size(); }

private:
  void ReadLine(QByteArrayView Line);

  TFtpListingFormat FFormat;
  QDateTime FNow;
  QByteArray FLine;       // the line read so far
  bool FTooLong = false;  // the line read so far is left out
  QList<TFtpEntry> FEntries;
};

// One MLSD or MLST line, "fact=value;fact=value; name": false for a line that is no entry (the folder
// itself or its parent) or that does not parse.
bool ParseMlsxLine(QByteArrayView Line, TFtpEntry& Entry);
// The facts of an MLST reply's entry line (" fact=value;...; /path"): the folder itself counts as a
// folder, and the name is left to the caller (the line holds the path asked about). False when the
// line does not parse.
bool ParseMlstFacts(QByteArrayView Line, TFtpEntry& Entry);
// One LIST line in the Unix form ("-rw-r--r-- 1 owner group 3 Dec 21 07:25 a.txt") or the DOS form
// ("01-02-20  03:04PM  <DIR>  name"): false for anything else ("total 8" too).
bool ParseListLine(QByteArrayView Line, const QDateTime& NowUtc, TFtpEntry& Entry);

// One reply of the control connection: its code and its lines (a multi-line reply has several).
struct TFtpReply {
  int Code = 0;
  QList<QByteArray> Lines;
  bool Positive() const { return Code >= 100 && Code < 400; }
  // What the server said, as one line without the code, for a message; '' when it said nothing.
  QString Text() const;
};

// The replies in the lines the server sent, in order; lines outside any reply are left out.
QList<TFtpReply> FtpReplies(const QList<QByteArray>& Lines);
// The features a FEAT reply lists, upper-cased, each without its parameters ("MLST", "MFMT", "UTF8").
QList<QByteArray> FtpFeatures(const TFtpReply& Feat);
// The path a 257 reply names ("257 "/a ""b"" c" is created" names /a "b" c); '' when it names none.
QString FtpQuotedPath(const TFtpReply& Reply);
// A time as MDTM and MFMT write it, YYYYMMDDHHMMSS in UTC (a fraction after a dot allowed when read);
// an invalid QDateTime when Text is none.
QDateTime FtpTime(QByteArrayView Text);
QByteArray FtpTimeText(const QDateTime& Utc);
