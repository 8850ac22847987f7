/*
 * Turns what an FTP server sends over the control and data connections into entries and reply
 * values. Listing bytes enter through Feed, which cuts them into lines; each line goes by the
 * listing's format to the MLSD parser or to the LIST parser, which tells the DOS form from the
 * Unix form by the first character. A line that does not parse, or whose name is not a single
 * name, is dropped without an error. Finish takes in a last line without a line end and hands the
 * entries over, so it comes after the last Feed. The reply functions work apart from that, on
 * header lines already collected.
 */
#include "uFtpListing.h"

#include "uPlatformNames.h"

#include <array>
#include <optional>

namespace {

// Far above any real listing line (a name is at most a few hundred bytes): a longer one is left out,
// so a server cannot make one line fill the memory.
constexpr qsizetype MaxLineBytes = 16 * 1024;
// What a reply text may take of a message.
constexpr qsizetype MaxReplyText = 400;

// In lower case because Month lowers the server's text before it compares; the index plus one is
// the month.
constexpr std::array<const char*, 12> MonthNames = {"jan", "feb", "mar", "apr", "may", "jun",
                                                    "jul", "aug", "sep", "oct", "nov", "dec"};

QByteArrayView WithoutCr(QByteArrayView Line) { return Line.endsWith('\r') ? Line.chopped(1) : Line; }

bool IsDigits(QByteArrayView S) {
  return !S.isEmpty() && std::all_of(S.begin(), S.end(), [](char C) { return C >= '0' && C <= '9'; });
}

// The limit of nine digits keeps toInt from overflowing: 999999999 still fits an int. Leading
// zeros are fine ("07" is 7), a sign or a blank is not.
std::optional<int> Number(QByteArrayView S, int Min, int Max) {
  if (!IsDigits(S) || S.size() > 9)
    return std::nullopt;
  const int N = S.toInt();
  return N >= Min && N <= Max ? std::optional<int>(N) : std::nullopt;
}

// Ok stays false when S is not all digits, and toLongLong clears it when the number does not fit,
// so an oversized value gives nothing instead of a wrapped size.
std::optional<qint64> Size(QByteArrayView S) {
  bool Ok = false;
  const qint64 N = IsDigits(S) ? S.toLongLong(&Ok) : -1;
  return Ok ? std::optional<qint64>(N) : std::nullopt;
}

// The entry's name from the server's bytes; false when it is not a single name.
bool TakeName(QByteArrayView Bytes, TFtpEntry& Entry) {
  Entry.Item.Name = DecodeFileName(Bytes.toByteArray());
  return IsSafeRemoteName(Entry.Item.Name);
}

// A time before the first day a TDateTime can hold is no time the server can mean: unknown.
TDateTime LocalTime(const QDateTime& Utc) {
  const TDateTime Local = Utc.isValid() ? QDateTimeToDateTime(Utc) : 0;
  return Local > 0 ? Local : 0;
}

// ---- MLSD

// What the type fact says; false for a type that is no entry of its own (the folder itself or its
// parent, unless Itself) or that we do not know.
bool ReadType(QByteArrayView Type, bool Itself, TFtpEntry& Entry) {
  // T serves only the comparisons. A link target is cut from Type itself, past the 14 bytes of
  // "os.unix=slink:", so that it keeps its case.
  const QByteArray T = Type.toByteArray().toLower();
  if (T == "file")
    return true;
  if (T == "dir" || (Itself && (T == "cdir" || T == "pdir"))) {
    Entry.Item.IsDir = true;
    return true;
  }
  if (T == "os.unix=symlink" || T == "os.unix=slink" || T.startsWith("os.unix=slink:")) {
    Entry.Item.IsLink = true;
    Entry.KindKnown = false;
    if (T.startsWith("os.unix=slink:"))
      Entry.LinkTarget = DecodeFileName(Type.sliced(14).toByteArray());
    return true;
  }
  // Devices, pipes and the like of a system's own: entries, though no files to fetch.
  return T.startsWith("os.");
}

// ---- LIST, Unix form

struct TToken {
  QByteArrayView Text;
  qsizetype End; // offset after the token in the line
};

// Splits at blanks only and stops after Most tokens, so a long name is not split to its end. The
// tokens are views into Line; End lets a caller take the name from the line itself, with the
// blanks inside it intact.
QList<TToken> Tokens(QByteArrayView Line, qsizetype Most) {
  QList<TToken> Result;
  qsizetype I = 0;
  while (I < Line.size() && Result.size() < Most) {
    while (I < Line.size() && Line[I] == ' ')
      ++I;
    const qsizetype Start = I;
    while (I < Line.size() && Line[I] != ' ')
      ++I;
    if (I > Start)
      Result.append({Line.sliced(Start, I - Start), I});
  }
  return Result;
}

// Only the first ten characters are checked, so a mark after them, as in "drwxr-xr-x+", does no
// harm.
bool IsPermissions(QByteArrayView P) {
  static const QByteArray Types = "-dlbcps";
  static const QByteArray Modes = "-rwxsStTlL";
  if (P.size() < 10 || !Types.contains(P[0]))
    return false;
  for (qsizetype I = 1; I < 10; ++I)
    if (!Modes.contains(P[I]))
      return false;
  return true;
}

std::optional<int> Month(QByteArrayView S) {
  const QByteArray Lower = S.toByteArray().toLower();
  for (int M = 0; M < 12; ++M)
    if (Lower == MonthNames[size_t(M)])
      return M + 1;
  return std::nullopt;
}

// "Dec 21 07:25" (within the last year: the year that puts it no later than a day after now) or
// "Dec 21  2019".
QDateTime UnixDate(int Month, int Day, QByteArrayView TimeOrYear, const QDateTime& NowUtc) {
  if (TimeOrYear.size() == 5 && TimeOrYear[2] == ':') {
    const auto Hour = Number(TimeOrYear.first(2), 0, 23);
    const auto Minute = Number(TimeOrYear.sliced(3), 0, 59);
    if (!Hour || !Minute)
      return {};
    const QTime Time(*Hour, *Minute);
    // With now at 10 January 2024, "Dec 21 07:25" would be December 2024, later than 11 January,
    // and so becomes 2023. The day of grace allows for a server whose clock or zone runs ahead. 29
    // February is invalid in a common year and falls through to the year before; if that has none
    // either, the result is invalid and the caller refuses the line.
    const QDateTime ThisYear(QDate(NowUtc.date().year(), Month, Day), Time, Qt::UTC);
    if (ThisYear.isValid() && ThisYear <= NowUtc.addDays(1))
      return ThisYear;
    return QDateTime(QDate(NowUtc.date().year() - 1, Month, Day), Time, Qt::UTC);
  }
  const auto Year = Number(TimeOrYear, 1900, 9999);
  return Year ? QDateTime(QDate(*Year, Month, Day), QTime(0, 0), Qt::UTC) : QDateTime();
}

bool ParseUnixLine(QByteArrayView Line, const QDateTime& NowUtc, TFtpEntry& Entry) {
  // The date stands after the size; owner and group may be missing, so it is looked for.
  const QList<TToken> T = Tokens(Line, 10);
  if (T.size() < 7 || !IsPermissions(T[0].Text))
    return false;
  // Looks for a size, a month and a day in a row. In "-rw-r--r-- 1 user group 1234 Dec 21 07:25 a
  // b.txt" that is I = 5; without owner and group it is I = 3, the least possible, with the size
  // in token 2.
  for (qsizetype I = 3; I + 2 < T.size(); ++I) {
    const auto M = Month(T[I].Text);
    const auto Day = Number(T[I + 1].Text, 1, 31);
    const auto Bytes = Size(T[I - 1].Text);
    if (!M || !Day || !Bytes)
      continue;
    const QDateTime Date = UnixDate(*M, *Day, T[I + 2].Text, NowUtc);
    // Exactly one blank parts the date from the name; further blanks belong to the name.
    const qsizetype NameStart = T[I + 2].End + 1;
    if (!Date.isValid() || NameStart >= Line.size())
      return false;
    QByteArrayView Name = Line.sliced(NameStart);
    const char Type = T[0].Text[0];
    if (Type == 'l') {
      Entry.Item.IsLink = true;
      Entry.KindKnown = false;
      // An arrow at the very start is not split off, as it would leave an empty name.
      if (const qsizetype Arrow = Name.indexOf(" -> "); Arrow > 0) {
        Entry.LinkTarget = DecodeFileName(Name.sliced(Arrow + 4).toByteArray());
        Name = Name.first(Arrow);
      }
    }
    Entry.Item.IsDir = Type == 'd';
    Entry.Item.Size = Entry.Item.IsDir ? 0 : *Bytes;
    Entry.Item.Time = LocalTime(Date);
    return TakeName(Name, Entry);
  }
  return false;
}

// ---- LIST, DOS form

// "01-02-20" or "01-02-2020" (month first), with '-' or '/'.
QDate DosDate(QByteArrayView S) {
  if ((S.size() != 8 && S.size() != 10) || S[2] != S[5] || (S[2] != '-' && S[2] != '/'))
    return {};
  const auto Month = Number(S.first(2), 1, 12);
  const auto Day = Number(S.sliced(3, 2), 1, 31);
  auto Year = Number(S.sliced(6), 0, 9999);
  if (!Month || !Day || !Year)
    return {};
  // Two-digit years turn at 70: "69" is 2069, "70" is 1970.
  if (S.size() == 8)
    *Year += *Year < 70 ? 2000 : 1900;
  return QDate(*Year, *Month, *Day);
}

// "03:04PM", "03:04 PM" (the AM/PM then its own token) or "15:04".
QTime DosTime(QByteArrayView S, QByteArrayView Next, bool& UsedNext) {
  UsedNext = false;
  QByteArray Suffix;
  QByteArrayView Clock = S;
  if (S.size() == 7) {
    Suffix = S.sliced(5).toByteArray().toUpper();
    Clock = S.first(5);
  } else if (Next.size() == 2 && (Next.compare("AM", Qt::CaseInsensitive) == 0 || Next.compare("PM", Qt::CaseInsensitive) == 0)) {
    Suffix = Next.toByteArray().toUpper();
    UsedNext = true;
  }
  if (Clock.size() != 5 || Clock[2] != ':' || (!Suffix.isEmpty() && Suffix != "AM" && Suffix != "PM"))
    return {};
  // With AM or PM the hour runs from 1 to 12, so "00:10AM" and "15:04PM" are refused.
  auto Hour = Number(Clock.first(2), Suffix.isEmpty() ? 0 : 1, Suffix.isEmpty() ? 23 : 12);
  const auto Minute = Number(Clock.sliced(3), 0, 59);
  if (!Hour || !Minute)
    return {};
  // The remainder turns 12 into 0 first: 12:30AM is 0:30, 12:30PM is 12:30, 03:04PM is 15:04.
  if (!Suffix.isEmpty())
    *Hour = *Hour % 12 + (Suffix == "PM" ? 12 : 0);
  return QTime(*Hour, *Minute);
}

bool ParseDosLine(QByteArrayView Line, TFtpEntry& Entry) {
  // Five tokens are enough for date, time, a separate AM or PM, the size and the start of the
  // name.
  const QList<TToken> T = Tokens(Line, 5);
  if (T.size() < 4)
    return false;
  const QDate Date = DosDate(T[0].Text);
  bool UsedNext = false;
  const QTime Time = DosTime(T[1].Text, T[2].Text, UsedNext);
  const qsizetype K = UsedNext ? 3 : 2; // the size or <DIR>
  if (!Date.isValid() || !Time.isValid() || K >= T.size())
    return false;
  const bool IsDir = T[K].Text.compare("<DIR>", Qt::CaseInsensitive) == 0;
  const auto Bytes = IsDir ? std::optional<qint64>(0) : Size(T[K].Text);
  // This form pads its columns, so all blanks before the name are skipped, unlike in the Unix
  // form.
  qsizetype NameStart = T[K].End;
  while (NameStart < Line.size() && Line[NameStart] == ' ')
    ++NameStart;
  if (!Bytes || NameStart >= Line.size())
    return false;
  Entry.Item.IsDir = IsDir;
  Entry.Item.Size = *Bytes;
  Entry.Item.Time = LocalTime(QDateTime(Date, Time, Qt::UTC));
  return TakeName(Line.sliced(NameStart), Entry);
}

} // namespace

namespace {

// The facts before the first blank of Line into Entry; the name after it in Name.
bool ReadFacts(QByteArrayView Line, bool Itself, TFtpEntry& Entry, QByteArrayView& Name) {
  Entry = TFtpEntry();
  Line = WithoutCr(Line);
  const qsizetype Space = Line.indexOf(' ');
  // The facts must end in ';' right before the blank, as in "type=file;size=5; a.txt".
  if (Space <= 0 || Line[Space - 1] != ';')
    return false;
  Name = Line.sliced(Space + 1);
  bool Typed = false;
  // The last ';' is cut off first; otherwise split would yield an empty last fact, which refuses
  // the line.
  for (const QByteArrayView Fact : QByteArrayView(Line.first(Space - 1)).toByteArray().split(';')) {
    const qsizetype Equals = Fact.indexOf('=');
    if (Equals <= 0)
      return false;
    // This Name is the fact's and hides the parameter, which already holds the entry's name.
    const QByteArray Name = Fact.first(Equals).toByteArray().toLower();
    const QByteArrayView Value = Fact.sliced(Equals + 1);
    if (Name == "type") {
      if (!ReadType(Value, Itself, Entry))
        return false;
      Typed = true;
    } else if (Name == "size") {
      // A bad size refuses the whole line, while a bad modify only leaves the time unknown (0).
      // Other facts are ignored.
      const auto Bytes = Size(Value);
      if (!Bytes)
        return false;
      Entry.Item.Size = *Bytes;
    } else if (Name == "modify") {
      Entry.Item.Time = LocalTime(FtpTime(Value));
    }
  }
  // Done after the loop because the size may stand before the type.
  if (Entry.Item.IsDir)
    Entry.Item.Size = 0;
  return Typed;
}

} // namespace

bool ParseMlsxLine(QByteArrayView Line, TFtpEntry& Entry) {
  QByteArrayView Name;
  return ReadFacts(Line, false, Entry, Name) && TakeName(Name, Entry);
}

// The blank that leads a fact line in a reply is taken off, since ReadFacts refuses a line
// starting with one. The name is not checked or stored: Entry.Item.Name stays empty.
bool ParseMlstFacts(QByteArrayView Line, TFtpEntry& Entry) {
  QByteArrayView Name;
  return ReadFacts(Line.startsWith(' ') ? Line.sliced(1) : Line, true, Entry, Name);
}

bool ParseListLine(QByteArrayView Line, const QDateTime& NowUtc, TFtpEntry& Entry) {
  Entry = TFtpEntry();
  Line = WithoutCr(Line);
  // No Unix line starts with a digit, as its first character is a file type.
  if (!Line.isEmpty() && Line[0] >= '0' && Line[0] <= '9')
    return ParseDosLine(Line, Entry);
  return ParseUnixLine(Line, NowUtc, Entry);
}

void TFtpListing::Feed(QByteArrayView Data) {
  while (!Data.isEmpty()) {
    const qsizetype End = Data.indexOf('\n');
    const QByteArrayView Piece = End < 0 ? Data : Data.first(End);
    // Pieces may end anywhere in a line, so FLine carries the unfinished part to the next call.
    // Once a line passes the limit, the rest of it is thrown away up to its '\n', and FLine grows
    // no further.
    if (!FTooLong && FLine.size() + Piece.size() <= MaxLineBytes)
      FLine += Piece;
    else
      FTooLong = true;
    if (End < 0)
      return;
    if (!FTooLong)
      ReadLine(FLine);
    FLine.clear();
    FTooLong = false;
    Data = Data.sliced(End + 1);
  }
}

QList<TFtpEntry> TFtpListing::Finish() {
  if (!FTooLong && !FLine.isEmpty())
    ReadLine(FLine);
  FLine.clear();
  return std::move(FEntries);
}

void TFtpListing::ReadLine(QByteArrayView Line) {
  TFtpEntry Entry;
  // Lines such as "total 12" end here, as neither parser accepts them.
  if (FFormat == lfMlsd ? ParseMlsxLine(Line, Entry) : ParseListLine(Line, FNow, Entry))
    FEntries.append(std::move(Entry));
}

// ---- Replies

QString TFtpReply::Text() const {
  QStringList Parts;
  for (qsizetype I = 0; I < Lines.size(); ++I) {
    const QByteArray& Line = Lines[I];
    // The code and its separator stand before the first and the last line of a reply.
    const bool Coded = (I == 0 || I == Lines.size() - 1) && Line.size() >= 3 &&
                       IsDigits(QByteArrayView(Line).first(3)) && (Line.size() == 3 || Line[3] == ' ' || Line[3] == '-');
    const QString Part = QString::fromUtf8(Coded ? Line.mid(4) : Line).simplified();
    if (!Part.isEmpty())
      Parts << Part;
  }
  QString Joined = Parts.join(u' ');
  // Control characters that simplified did not turn into blanks must not reach a message.
  for (QChar& C : Joined)
    if (!C.isPrint())
      C = QChar::ReplacementCharacter;
  return Joined.size() > MaxReplyText ? Joined.left(MaxReplyText) + QStringLiteral("…") : Joined;
}

QList<TFtpReply> FtpReplies(const QList<QByteArray>& Lines) {
  QList<TFtpReply> Replies;
  QByteArray Open; // "ddd " that ends the multi-line reply being read
  for (const QByteArray& Line : Lines) {
    if (!Open.isEmpty()) {
      Replies.last().Lines << Line;
      // Only the same code with a blank ends the reply: after "220-Hello", both "220-more" and
      // "331 text" are still its lines. A reply that never ends is returned with what came.
      if (Line.startsWith(Open))
        Open.clear();
      continue;
    }
    if (Line.size() < 3 || !IsDigits(QByteArrayView(Line).first(3)) || (Line.size() > 3 && Line[3] != ' ' && Line[3] != '-'))
      continue;
    Replies.append({Line.left(3).toInt(), {Line}});
    if (Line.size() > 3 && Line[3] == '-')
      Open = Line.left(3) + ' ';
  }
  return Replies;
}

QList<QByteArray> FtpFeatures(const TFtpReply& Feat) {
  QList<QByteArray> Features;
  // The first and last lines frame the list and are skipped; a reply of one line has no features.
  // " REST STREAM" gives "REST".
  for (qsizetype I = 1; I + 1 < Feat.Lines.size(); ++I) {
    const QByteArray Line = Feat.Lines[I].trimmed();
    if (!Line.isEmpty())
      Features << Line.first(Line.contains(' ') ? Line.indexOf(' ') : Line.size()).toUpper();
  }
  return Features;
}

// For 257 "/a ""b""" created the path is /a "b". Without a closing quote the result is empty
// rather than a path cut short.
QString FtpQuotedPath(const TFtpReply& Reply) {
  if (Reply.Code != 257 || Reply.Lines.isEmpty())
    return {};
  const QByteArray& Line = Reply.Lines.first();
  const qsizetype Open = Line.indexOf('"');
  if (Open < 0)
    return {};
  QByteArray Path;
  for (qsizetype I = Open + 1; I < Line.size(); ++I) {
    if (Line[I] != '"') {
      Path += Line[I];
    } else if (I + 1 < Line.size() && Line[I + 1] == '"') {
      Path += '"'; // a doubled quote stands for one
      ++I;
    } else {
      return DecodeFileName(Path);
    }
  }
  return {};
}

QDateTime FtpTime(QByteArrayView Text) {
  // A fraction after the seconds is dropped: "20240229123000.123" is 12:30:00 on 29 February 2024,
  // UTC.
  const QByteArrayView Whole = Text.first(std::min<qsizetype>(Text.size(), 14));
  if (Whole.size() != 14 || !IsDigits(Whole) || (Text.size() > 14 && Text[14] != '.'))
    return {};
  const QDate Date(Whole.first(4).toInt(), Whole.sliced(4, 2).toInt(), Whole.sliced(6, 2).toInt());
  const QTime Time(Whole.sliced(8, 2).toInt(), Whole.sliced(10, 2).toInt(), Whole.sliced(12, 2).toInt());
  const QDateTime Result(Date, Time, Qt::UTC);
  // The time needs its own check, because QDateTime takes a valid date with an invalid time as
  // midnight.
  return Date.isValid() && Time.isValid() ? Result : QDateTime();
}

QByteArray FtpTimeText(const QDateTime& Utc) { return Utc.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1(); }
