// Reading what FTP servers send: MLSD and MLST facts, the Unix and DOS forms of LIST, lines that do
// not parse (left out, not guessed at), listings that arrive in pieces, and control replies.
#include "uFtpListing.h"
#include "uPlatformNames.h"

#include <QTest>

namespace {

// The server's clock when these listings were made: LIST dates without a year are read against it.
const QDateTime Now(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC);

// Builds expected times through the same QDateTimeToDateTime conversion, in UTC. The defaults give
// midnight, which is what a LIST line with a year but no time of day is expected to read as.
TDateTime Utc(int Y, int M, int D, int H = 0, int Min = 0, int S = 0) {
  return QDateTimeToDateTime(QDateTime(QDate(Y, M, D), QTime(H, Min, S), Qt::UTC));
}

// "name|dir|link|size|target|kind known", or '' when the line is left out.
QString Summary(bool Parsed, const TFtpEntry& E) {
  // A null QString equals "" in QCOMPARE, so the rows below may write either one for a line that
  // is left out.
  if (!Parsed)
    return QString();
  // The flags print as 0 or 1. Each arg() fills the lowest placeholder still in the string, so a
  // row's name or link target must not itself contain something like %2.
  return QStringLiteral("%1|%2|%3|%4|%5|%6")
      .arg(E.Item.Name)
      .arg(E.Item.IsDir)
      .arg(E.Item.IsLink)
      .arg(E.Item.Size)
      .arg(E.LinkTarget)
      .arg(E.KindKnown);
}

// split() keeps empty pieces, and text without a line break gives a list of one. The text ends at
// its first NUL.
QList<QByteArray> Lines(const char* Text) { return QByteArray(Text).split('\n'); }

} // namespace

// Qt Test runs each private slot as a test, once for each row that the slot of the same name
// ending in _data adds. The parsers are called directly on bytes, so no server or network is
// needed.
class TFtpListingTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void mlsdLines_data() {
    // Lines are wrapped in QByteArray because a bare literal streamed into a row becomes a
    // QString, which would not match this column's type. The expected texts rely on that same
    // conversion.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("entry");
    // clang-format off
    QTest::newRow("file") << QByteArray("modify=20200102030405;perm=r;size=156;type=file;unique=8012; music.mp3\r") << "music.mp3|0|0|156||1";
    QTest::newRow("folder, its size dropped") << QByteArray("type=dir;size=4096;modify=20200102030405; ebooks") << "ebooks|1|0|0||1";
    QTest::newRow("fact names in any case") << QByteArray("Type=DIR;Size=0; Up") << "Up|1|0|0||1";
    // The first blank after the facts ends them and everything behind it is the name. Of the two
    // blanks after "size=1;" the second therefore belongs to the name, as does the later
    // semicolon.
    QTest::newRow("a name with blanks and semicolons") << QByteArray("type=file;size=1;  two  blanks; x") << " two  blanks; x|0|0|1||1";
    // A link's type does not say whether it leads to a file or a folder, so the last field,
    // KindKnown, is 0 and IsDir stays 0.
    QTest::newRow("symlink") << QByteArray("type=OS.unix=symlink;size=5; lnk") << "lnk|0|1|5||0";
    QTest::newRow("slink with its target") << QByteArray("type=OS.unix=slink:/srv/data;size=9; data") << "data|0|1|9|/srv/data|0";
    QTest::newRow("a device") << QByteArray("type=OS.unix=chr-13/29;size=0; tty") << "tty|0|0|0||1";
    // The expected name goes through DecodeFileName too, so the row does not depend on how that
    // function represents the byte E9.
    QTest::newRow("bytes that are not UTF-8") << QByteArray("type=file;size=3; caf\xE9") << DecodeFileName("caf\xE9") + "|0|0|3||1";
    QTest::newRow("the folder itself") << QByteArray("type=cdir;modify=20200102030405; .") << "";
    QTest::newRow("its parent") << QByteArray("type=pdir; ..") << "";
    // Here the type is acceptable and the name alone rules the line out, unlike the cdir and pdir
    // rows above.
    QTest::newRow("a dot name of type dir") << QByteArray("type=dir; ..") << "";
    QTest::newRow("a name with a slash") << QByteArray("type=file;size=1; ../../etc/passwd") << "";
    // The NUL is appended as a char because a QByteArray made from a literal would stop at it and
    // the row would test only "a".
    QTest::newRow("a name with a NUL") << QByteArray("type=file;size=1; a") + '\0' + "b" << "";
    QTest::newRow("no type") << QByteArray("size=12;modify=20200102030405; f") << "";
    QTest::newRow("an unknown type") << QByteArray("type=wormhole; f") << "";
    QTest::newRow("a size that is no number") << QByteArray("type=file;size=12k; f") << "";
    QTest::newRow("a negative size") << QByteArray("type=file;size=-1; f") << "";
    // The largest signed 64-bit value is 9223372036854775807. A number beyond it drops the whole
    // line; the size is not clamped or set to 0.
    QTest::newRow("a size beyond 64 bits") << QByteArray("type=file;size=99999999999999999999; f") << "";
    QTest::newRow("a fact without a value") << QByteArray("type=file;perm; f") << "";
    QTest::newRow("facts not ended by a semicolon") << QByteArray("type=file f") << "";
    // No blank follows the facts here; in the next row the blank is there but nothing follows it.
    // Both are refused.
    QTest::newRow("no name") << QByteArray("type=file;size=1;") << "";
    QTest::newRow("an empty name") << QByteArray("type=file;size=1; ") << "";
    QTest::newRow("a LIST line") << QByteArray("-rw-r--r--   1 root root 3 Dec 21 07:25 a.txt") << "";
    QTest::newRow("nothing") << QByteArray("") << "";
    // clang-format on
  }

  void mlsdLines() {
    QFETCH(QByteArray, line);
    QFETCH(QString, entry);
    TFtpEntry E;
    // The parse and the reading of E share one expression. This works because Summary takes E by
    // reference and reads it only after ParseMlsxLine has returned.
    QCOMPARE(Summary(ParseMlsxLine(line, E), E), entry);
  }

  // TDateTime(0) stands for an unknown time. The fraction row shows that parts of a second are
  // dropped, and the "too short" row has 12 digits where 14 are needed.
  void mlsdTimesAreUtc_data() {
    QTest::addColumn<QByteArray>("modify");
    QTest::addColumn<TDateTime>("time");
    QTest::newRow("seconds") << QByteArray("20200102030405") << Utc(2020, 1, 2, 3, 4, 5);
    QTest::newRow("a fraction") << QByteArray("20200102030405.123") << Utc(2020, 1, 2, 3, 4, 5);
    QTest::newRow("no such day") << QByteArray("20200230030405") << TDateTime(0);
    QTest::newRow("before any time we hold") << QByteArray("08991231235959") << TDateTime(0);
    QTest::newRow("too short") << QByteArray("202001020304") << TDateTime(0);
    QTest::newRow("letters") << QByteArray("2020010203040x") << TDateTime(0);
  }

  // A time that does not read leaves the entry with an unknown time, not without the entry.
  void mlsdTimesAreUtc() {
    QFETCH(QByteArray, modify);
    QFETCH(TDateTime, time);
    TFtpEntry E;
    QVERIFY(ParseMlsxLine("type=file;size=1;modify=" + modify + "; f", E));
    QCOMPARE(E.Item.Time, time);
  }

  void mlstFacts_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<bool>("dir");
    QTest::addColumn<qint64>("size");
    // Unlike an MLSD name, the path here may contain slashes. The line begins with the blank that
    // precedes the facts in an MLST reply.
    QTest::newRow("a file by its path") << QByteArray(" type=file;size=6;modify=20200102030405; /a b/c.txt") << true << false << qint64(6);
    QTest::newRow("the folder itself") << QByteArray(" type=cdir;sizd=4096; /sub") << true << true << qint64(0);
    QTest::newRow("no facts") << QByteArray(" /sub") << false << false << qint64(0);
  }

  // The entry line of an MLST reply names the path asked about: the folder itself is a folder.
  void mlstFacts() {
    QFETCH(QByteArray, line);
    QFETCH(bool, parsed);
    QFETCH(bool, dir);
    QFETCH(qint64, size);
    TFtpEntry E;
    QCOMPARE(ParseMlstFacts(line, E), parsed);
    // These checks also run when the line was refused, so a failed parse must leave IsDir false
    // and Size 0.
    QCOMPARE(E.Item.IsDir, dir);
    QCOMPARE(E.Item.Size, size);
  }

  void listLines_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<TDateTime>("time");
    // clang-format off
    QTest::newRow("pyftpdlib") << QByteArray("-rw-r--r--   1 root     root            3 Dec 21 07:25 a.txt\r") << "a.txt|0|0|3||1" << Utc(2023, 12, 21, 7, 25);
    QTest::newRow("vsftpd, numeric ids") << QByteArray("-rw-r--r--    1 0        0             156 Mar 09 23:59 music.mp3") << "music.mp3|0|0|156||1" << Utc(2024, 3, 9, 23, 59);
    // Mar 11 08:00 is 20 hours after Now and keeps the year 2024. The next row's Mar 12 08:00 is
    // 44 hours after it and falls back to 2023.
    QTest::newRow("a day ahead is still this year") << QByteArray("-rw-r--r-- 1 u g 1 Mar 11 08:00 f") << "f|0|0|1||1" << Utc(2024, 3, 11, 8, 0);
    QTest::newRow("later than that is last year") << QByteArray("-rw-r--r-- 1 u g 1 Mar 12 08:00 f") << "f|0|0|1||1" << Utc(2023, 3, 12, 8, 0);
    QTest::newRow("an old file with its year") << QByteArray("-rw-r--r--    1 0        0               3 Jan 02  2020 old.txt") << "old.txt|0|0|3||1" << Utc(2020, 1, 2);
    QTest::newRow("folder") << QByteArray("drwxr-xr-x    2 0        0            4096 Jan 05 04:35 sub dir") << "sub dir|1|0|0||1" << Utc(2024, 1, 5, 4, 35);
    QTest::newRow("link with its target") << QByteArray("lrwxrwxrwx   1 root     root            3 Jan 05 04:35 linkdir -> sub") << "linkdir|0|1|3|sub|0" << Utc(2024, 1, 5, 4, 35);
    // The first arrow divides the name from the target; later ones stay in the target.
    QTest::newRow("link to a name with an arrow") << QByteArray("lrwxrwxrwx 1 u g 3 Jan 05 04:35 a -> b -> c") << "a|0|1|3|b -> c|0" << Utc(2024, 1, 5, 4, 35);
    // Without a group the size is one column further left, so it cannot be found by a fixed column
    // number. Feb 29 is valid because the year taken from Now, 2024, is a leap year.
    QTest::newRow("no group") << QByteArray("-rw-r--r-- 1 owner 1234 Feb 29 10:00 leap") << "leap|0|0|1234||1" << Utc(2024, 2, 29, 10, 0);
    QTest::newRow("an access-list mark") << QByteArray("-rw-r--r--+ 1 u g 7 Jan 05 2019 acl") << "acl|0|0|7||1" << Utc(2019, 1, 5);
    // Taking the user "jan" for the month would misplace the size, date and name.
    QTest::newRow("a month that is also a user") << QByteArray("-rw-r--r-- 1 jan users 7 Jan 05 2019 f") << "f|0|0|7||1" << Utc(2019, 1, 5);
    // One blank separates the date from the name, so two of the three blanks here belong to the
    // name.
    QTest::newRow("a name with leading blanks keeps them") << QByteArray("-rw-r--r-- 1 u g 7 Jan 05 2019   x") << "  x|0|0|7||1" << Utc(2019, 1, 5);
    // DOS dates put the month first: 01-02-20 is January 2, 2020, and 03:04PM becomes 15:04.
    QTest::newRow("DOS file") << QByteArray("01-02-20  03:04PM                 1234 file.txt\r") << "file.txt|0|0|1234||1" << Utc(2020, 1, 2, 15, 4);
    QTest::newRow("DOS folder") << QByteArray("12-31-1999  12:00AM       <DIR>          Program Files") << "Program Files|1|0|0||1" << Utc(1999, 12, 31, 0, 0);
    QTest::newRow("DOS, 24 hours") << QByteArray("07/04/21  23:15 <dir> x") << "x|1|0|0||1" << Utc(2021, 7, 4, 23, 15);
    QTest::newRow("DOS, AM apart") << QByteArray("07-04-21  11:15 AM 5 y") << "y|0|0|5||1" << Utc(2021, 7, 4, 11, 15);
    QTest::newRow("a year before any time we hold") << QByteArray("12-31-0999  12:00AM <DIR> old") << "old|1|0|0||1" << TDateTime(0);
    // clang-format on
    const QDateTime None;
    // Each text serves as both row name and input. Among them are a missing or empty name, an
    // impossible date, month 13, and hour 13 combined with PM.
    for (const char* Bad : {"total 12", "", "-rw-r--r-- 1 u g 3 Dec 21 07:25", "-rw-r--r-- 1 u g 3 Dec 21 07:25 ",
                            "-rw-r--r-- 1 u g x3 Dec 21 07:25 f", "-rw-r--r-- 1 u g 3 Dez 21 07:25 f",
                            "-rw-r--r-- 1 u g 3 Dec 32 07:25 f", "-rw-r--r-- 1 u g 3 Dec 21 25:25 f",
                            "-rw-r--r-- 1 u g 3 Feb 30 2020 f", "?rw-r--r-- 1 u g 3 Dec 21 07:25 f",
                            "-rwxrwxrwq 1 u g 3 Dec 21 07:25 f", "drwxr-xr-x 2 u g 4096 Jan 05 04:35 ..",
                            "-rw-r--r-- 1 u g 3 Dec 21 07:25 a/b", "13-02-20  03:04PM 1 f", "01-02-20  13:04PM 1 f",
                            "01-02-20  03:04PM <FILE> f", "01-02-20 03:04PM 1", "garbage"})
      QTest::newRow(Bad) << QByteArray(Bad) << QString() << TDateTime(0);
  }

  void listLines() {
    QFETCH(QByteArray, line);
    QFETCH(QString, entry);
    QFETCH(TDateTime, time);
    TFtpEntry E;
    const bool Parsed = ParseListLine(line, Now, E);
    QCOMPARE(Summary(Parsed, E), entry);
    // The time is compared only for parsed lines; the TDateTime(0) in the refused rows merely
    // fills the column.
    if (Parsed)
      QCOMPARE(E.Item.Time, time);
  }

  void listingInPieces_data() {
    QTest::addColumn<int>("piece");
    // Pieces of 1 byte separate every CR from its LF, while 100000 exceeds the whole input and
    // delivers it in one call.
    for (const int Piece : {1, 2, 7, 64, 100000})
      QTest::newRow(qPrintable(QStringLiteral("%1 bytes").arg(Piece))) << Piece;
  }

  // However the data arrive, the same lines become the same entries; the last one needs no line end,
  // and one longer than any real line is left out whole.
  void listingInPieces() {
    QFETCH(int, piece);
    // Its facts are valid, so only its length can be the reason for leaving it out.
    const QByteArray Long = "type=file;size=1; " + QByteArray(20000, 'x') + "\r\n";
    const QByteArray Data = "type=file;size=1; a\r\n" + Long + "type=cdir; .\r\ntype=dir; b\r\n\r\ngarbage\ntype=file;size=2; c";
    TFtpListing Listing(lfMlsd, Now);
    // The last piece may be shorter than the others, and sliced() must not reach past the end of
    // the data.
    for (qsizetype I = 0; I < Data.size(); I += piece)
      Listing.Feed(QByteArrayView(Data).sliced(I, std::min<qsizetype>(piece, Data.size() - I)));
    QStringList Names;
    for (const TFtpEntry& E : Listing.Finish())
      Names << E.Item.Name;
    QCOMPARE(Names, (QStringList{"a", "b", "c"}));
  }

  void replies_data() {
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QString>("lastText");
    QTest::newRow("one line each") << Lines("220 ready\n331 Username ok\n230 Login successful.") << QList<int>{220, 331, 230}
                                   << "Login successful.";
    QTest::newRow("a multi-line reply") << Lines("211-Features:\n MLST type*;size*;\n UTF8\n211 End") << QList<int>{211}
                                        << "Features: MLST type*;size*; UTF8 End";
    // Only a line with the opening code followed by a blank ends the reply. "226 inside" has
    // another code, so it is content and keeps its number in the text.
    QTest::newRow("a code inside a multi-line reply") << Lines("250-Listing /x:\n226 inside\n250 End") << QList<int>{250}
                                                      << "Listing /x: 226 inside End";
    QTest::newRow("lines outside any reply") << Lines("garbage\n5\n550 No such file.") << QList<int>{550} << "No such file.";
    QTest::newRow("a code alone") << Lines("550") << QList<int>{550} << "";
  }

  void replies() {
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QList<int>, codes);
    QFETCH(QString, lastText);
    const QList<TFtpReply> Replies = FtpReplies(lines);
    QList<int> Codes;
    for (const TFtpReply& R : Replies)
      Codes << R.Code;
    QCOMPARE(Codes, codes);
    // last() needs a non-empty list. The comparison of codes above leaves the test on a mismatch,
    // and every row expects at least one code.
    QCOMPARE(Replies.last().Text(), lastText);
  }

  // What a server says goes into a message as one line of printable text, and not without end.
  void replyTextIsTamed() {
    const TFtpReply Reply{550, {"550 a\tb\x01" + QByteArray(1000, 'x')}};
    const QString Text = Reply.Text();
    // The tab becomes a blank and the control character 01 becomes U+FFFD.
    QVERIFY(Text.startsWith(QStringLiteral("a b\uFFFD")));
    QVERIFY(Text.size() < 500);
  }

  void features() {
    const TFtpReply Feat = FtpReplies(Lines("211-Features:\n MLST type*;size*;\n mfmt\n REST STREAM\n211 End")).first();
    // Names come back in upper case without their parameters, so "REST STREAM" gives REST. The
    // opening and closing lines of the reply add nothing.
    QCOMPARE(FtpFeatures(Feat), (QList<QByteArray>{"MLST", "MFMT", "REST"}));
  }

  void quotedPaths_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("path");
    QTest::newRow("pyftpdlib") << QByteArray("257 \"/\" is the current directory.") << "/";
    // On the wire the path is "/a ""b"" c", where a doubled quote stands for one quote and does
    // not end the path.
    QTest::newRow("a doubled quote") << QByteArray("257 \"/a \"\"b\"\" c\" created") << "/a \"b\" c";
    QTest::newRow("no quotes") << QByteArray("257 /home") << "";
    QTest::newRow("not closed") << QByteArray("257 \"/home") << "";
    QTest::newRow("not a 257") << QByteArray("250 \"/home\"") << "";
  }

  void quotedPaths() {
    QFETCH(QByteArray, line);
    QFETCH(QString, path);
    QCOMPARE(FtpQuotedPath(FtpReplies({line}).first()), path);
  }

  void timeText() {
    // This local variable hides the helper function Utc within the test.
    const QDateTime Utc(QDate(2021, 2, 3), QTime(4, 5, 6), Qt::UTC);
    QCOMPARE(FtpTimeText(Utc), QByteArray("20210203040506"));
    QCOMPARE(FtpTime("20210203040506"), Utc);
  }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TFtpListingTest)
#include "tst_ftp_listing.moc"
