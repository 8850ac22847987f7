// What the WebDAV session reads and writes without a server: URL paths as bytes, XML entities, the
// PROPFIND scanner on replies as servers write them and as a hostile one might, and HTTP dates.
#include "uDavMultistatus.h"
#include "uHttpDate.h"
#include "uPlatformNames.h"

#include <QTest>

namespace {

// One listed entry as a line: its name, "/" for a folder, "@" for a link, "=size" when it has one.
QStringList Described(const QList<TRemoteItem>& Items) {
  // Lines come out in the order of the reply and are not sorted, so the expected lists below also
  // pin the order of entries.
  QStringList Lines;
  for (const TRemoteItem& I : Items)
    Lines << I.Name + (I.IsDir ? QStringLiteral("/") : QString()) + (I.IsLink ? QStringLiteral("@") : QString()) +
                 (I.Size ? QStringLiteral("=%1").arg(I.Size) : QString());
  return Lines;
}

// A response for Href with the given resource type and content length, in the form apache writes.
QByteArray Response(const QByteArray& Href, const QByteArray& Type = "<lp1:resourcetype/>",
                    const QByteArray& Length = QByteArray()) {
  // Href, Type and Length go in raw. A case must write its own escapes and entities, and can put
  // CDATA, blanks or stray markup where a server would put a value. An empty Length leaves the
  // whole getcontentlength element out instead of writing an empty one.
  return "<D:response xmlns:lp1=\"DAV:\" xmlns:lp2=\"http://apache.org/dav/props/\">\n<D:href>" + Href +
         "</D:href>\n<D:propstat>\n<D:prop>\n" + Type + "\n" +
         (Length.isEmpty() ? QByteArray() : "<lp1:getcontentlength>" + Length + "</lp1:getcontentlength>\n") +
         "</D:prop>\n<D:status>HTTP/1.1 200 OK</D:status>\n</D:propstat>\n</D:response>\n";
}

// The collection element inside the resource type is what marks a folder; no length is given, so a
// size cannot slip in unnoticed.
QByteArray Folder(const QByteArray& Href) {
  return Response(Href, "<lp1:resourcetype><D:collection/></lp1:resourcetype>");
}

// Declares the D prefix that Response uses without declaring it. Cases that call Response without
// this wrapper are replies with no multistatus root.
QByteArray Multistatus(const QByteArray& Body) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:multistatus xmlns:D=\"DAV:\" xmlns:ns0=\"DAV:\">\n" + Body +
         "</D:multistatus>\n";
}

// Built in UTC, so the expected values do not depend on the time zone of the machine that runs the
// test.
qint64 UtcMSecs(int Y, int Mo, int D, int H, int Mi, int S) {
  return QDateTime(QDate(Y, Mo, D), QTime(H, Mi, S), Qt::UTC).toMSecsSinceEpoch();
}

} // namespace

// QtTest runs each slot once per row of the slot with the same name and _data at its end, so a new
// case is mostly a new row. The names and types given to QFETCH must match those of addColumn, or
// the test aborts.
class TDavMultistatusTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void encodePath_data() {
    QTest::addColumn<QByteArray>("Bytes"); // the path's bytes
    QTest::addColumn<QByteArray>("Encoded");
    QTest::newRow("plain") << QByteArray("/dav/a-b_c.d~/") << QByteArray("/dav/a-b_c.d~/");
    QTest::newRow("blank") << QByteArray("/a b/c.txt") << QByteArray("/a%20b/c.txt");
    QTest::newRow("utf-8") << QByteArray("/\xc3\xa9t\xc3\xa9") << QByteArray("/%C3%A9t%C3%A9");
    // A single E9 byte is not valid UTF-8. It has to survive the way through a QString and come
    // out as %E9, not as an escaped replacement character.
    QTest::newRow("not utf-8") << QByteArray("/caf\xe9") << QByteArray("/caf%E9");
    QTest::newRow("percent") << QByteArray("/100%") << QByteArray("/100%25");
    // The name is the three characters %41. If its percent sign stayed bare, the server would read
    // the path as /A.
    QTest::newRow("an escape as a name") << QByteArray("/%41") << QByteArray("/%2541");
    QTest::newRow("what ends or splits a URL") << QByteArray("/a&b?c#d;e+f") << QByteArray("/a%26b%3Fc%23d%3Be%2Bf");
    // The length covers the slash, the a and the two control bytes 01 and 7F.
    QTest::newRow("controls") << QByteArray("/a\x01\x7f", 4) << QByteArray("/a%01%7F");
  }

  // Every byte that is not plainly safe in a URL path is escaped, and the escapes read back as the
  // very bytes, also where they are not UTF-8.
  void encodePath() {
    QFETCH(QByteArray, Bytes);
    QFETCH(QByteArray, Encoded);
    const QString Path = DecodeFileName(Bytes);
    QCOMPARE(EncodePath(Path), Encoded);
    // The way back starts from the escaped text, so an escape that loses or merges bytes fails
    // here even when the expected column has the same mistake.
    QCOMPARE(EncodeFileName(DecodePercent(Encoded)), Bytes);
  }

  void decodePercent_data() {
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<QByteArray>("Bytes");
    QTest::newRow("lower-case escapes") << QByteArray("a%20b%c3%a4") << QByteArray("a b\xc3\xa4");
    QTest::newRow("a lone percent") << QByteArray("100%") << QByteArray("100%");
    // An escape needs two digits. With one left before the end, the text stays as it is and
    // nothing past the end is read.
    QTest::newRow("one digit at the end") << QByteArray("a%4") << QByteArray("a%4");
    QTest::newRow("no hex digits") << QByteArray("%zz%g1") << QByteArray("%zz%g1");
    // A general number parser would accept +1 as the value 1 and turn this into a control byte, so
    // the digits have to be checked one by one.
    QTest::newRow("a sign is no digit") << QByteArray("%+1") << QByteArray("%+1");
    QTest::newRow("raw utf-8 stays") << QByteArray("\xc3\xa9") << QByteArray("\xc3\xa9");
    // The explicit length 3 is needed because a QByteArray made from a plain C string ends at the
    // first NUL.
    QTest::newRow("a NUL byte") << QByteArray("a%00b") << QByteArray("a\0b", 3);
  }

  void decodePercent() {
    QFETCH(QByteArray, Text);
    QFETCH(QByteArray, Bytes);
    QCOMPARE(EncodeFileName(DecodePercent(Text)), Bytes);
  }

  void decodeXmlEntities_data() {
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<QByteArray>("Decoded");
    QTest::newRow("none") << QByteArray("plain") << QByteArray("plain");
    QTest::newRow("predefined") << QByteArray("&lt;a&gt; &amp; &quot;b&quot; &apos;") << QByteArray("<a> & \"b\" '");
    // Decimal 233 is hexadecimal E9, the code point of an accented e, which is the two bytes C3 A9
    // in UTF-8.
    QTest::newRow("decimal") << QByteArray("caf&#233;") << QByteArray("caf\xc3\xa9");
    QTest::newRow("hexadecimal, both cases") << QByteArray("&#xE9;&#XE9;") << QByteArray("\xc3\xa9\xc3\xa9");
    QTest::newRow("beyond the basic plane") << QByteArray("&#x1F600;") << QByteArray("\xf0\x9f\x98\x80");
    // Decoding is a single pass: the first five characters become an ampersand, and the amp; after
    // it is plain text. Scanning the result again would wrongly shorten it to a lone ampersand.
    QTest::newRow("an amp that is text") << QByteArray("&amp;amp;") << QByteArray("&amp;");
    QTest::newRow("unknown entity") << QByteArray("&lol9;") << QByteArray("&lol9;");
    QTest::newRow("no semicolon") << QByteArray("a &amp b") << QByteArray("a &amp b");
    // The value would be 65, the letter A, but the semicolon stands 13 characters after the
    // ampersand. Such a distant end is not accepted, and the text stays.
    QTest::newRow("semicolon too far") << QByteArray("&#00000000065;") << QByteArray("&#00000000065;");
    QTest::newRow("NUL") << QByteArray("&#0;") << QByteArray("&#0;");
    // D800 is one half of a UTF-16 pair and no character by itself, so it has no valid UTF-8 form.
    QTest::newRow("surrogate") << QByteArray("&#xD800;") << QByteArray("&#xD800;");
    QTest::newRow("past the last code point") << QByteArray("&#x110000;") << QByteArray("&#x110000;");
    QTest::newRow("no digits") << QByteArray("&#;&#x;") << QByteArray("&#;&#x;");
    QTest::newRow("hex digits in a decimal") << QByteArray("&#1a;") << QByteArray("&#1a;");
    // The first ampersand starts no entity and is kept; the second one starts a valid entity.
    // Skipping ahead to the semicolon from the first would miss it.
    QTest::newRow("an amp before an entity") << QByteArray("&&amp;") << QByteArray("&&");
    QTest::newRow("at the end") << QByteArray("a&") << QByteArray("a&");
  }

  void decodeXmlEntities() {
    QFETCH(QByteArray, Text);
    QFETCH(QByteArray, Decoded);
    QCOMPARE(DecodeXmlEntities(Text), Decoded);
  }

  void parseMultistatus_data() {
    QTest::addColumn<QByteArray>("Xml");
    QTest::addColumn<QString>("Self");
    QTest::addColumn<QStringList>("Entries");
    // A folder listing with Depth 1 also names the folder itself. This is that entry, and it must
    // be missing from the expected lists.
    const QByteArray Self = Folder("/dav/dir/");
    const QString D = QStringLiteral("/dav/dir/");
    // clang-format off
    QTest::newRow("apache") << Multistatus(Self + Response("/dav/dir/a%20b%c3%a4.txt", "<lp1:resourcetype/>", "12") +
                                           Folder("/dav/dir/sub/"))
                            << D << QStringList{"a b\u00e4.txt=12", "sub/"};
    // Scheme, host and port of an href are ignored and only its path counts: the two URLs here
    // differ in scheme and port, yet the first is recognised as the folder and the second as its
    // file.
    QTest::newRow("absolute URLs") << Multistatus(Folder("http://example.org:8080/dav/dir/") +
                                                  Response("https://example.org/dav/dir/x", "<lp1:resourcetype/>", "1"))
                                   << D << QStringList{"x=1"};
    QTest::newRow("an absolute URL without a path is the root")
        << Multistatus(Folder("http://example.org") + Response("/a")) << "/" << QStringList{"a"};
    QTest::newRow("relative hrefs") << Multistatus(Response("x.txt") + Folder("sub/")) << D << QStringList{"x.txt", "sub/"};
    QTest::newRow("self without its slash") << Multistatus(Folder("/dav/dir") + Response("/dav/dir/f")) << D << QStringList{"f"};
    QTest::newRow("self with two slashes") << Multistatus(Folder("/dav/dir//") + Response("/dav/dir/f")) << D << QStringList{"f"};
    QTest::newRow("the default namespace")
        << QByteArray("<multistatus xmlns=\"DAV:\"><response><href>/dav/dir/f</href><propstat><prop><resourcetype>"
                      "<collection/></resourcetype></prop></propstat></response></multistatus>")
        << D << QStringList{"f/"};
    // The length of 7 is dropped because the entry is a folder, so the line is f/ without a size.
    QTest::newRow("other prefixes, any case")
        << QByteArray("<x:MultiStatus xmlns:x=\"DAV:\"><x:Response><x:HREF>/dav/dir/f</x:HREF><x:propstat><x:prop>"
                      "<x:ResourceType><x:Collection></x:Collection></x:ResourceType><x:getContentLength>7"
                      "</x:getContentLength></x:prop></x:propstat></x:Response></x:MultiStatus>")
        << D << QStringList{"f/"};
    QTest::newRow("a folder's length is not its size")
        << Multistatus(Response("/dav/dir/sub/", "<lp1:resourcetype><D:collection/></lp1:resourcetype>", "4096"))
        << D << QStringList{"sub/"};
    // The collection element stands beside the resource type, which its self-closing tag has
    // already ended. Only an element within the resource type may make the entry a folder.
    QTest::newRow("collection outside the resource type")
        << Multistatus(Response("/dav/dir/f", "<lp1:resourcetype/><D:collection/>")) << D << QStringList{"f"};
    QTest::newRow("blanks around values")
        << Multistatus(Response("\n  /dav/dir/f \t", "<lp1:resourcetype/>", " 5\n")) << D << QStringList{"f=5"};
    QTest::newRow("entities in an href")
        << Multistatus(Response("/dav/dir/a&amp;b&#233;")) << D << QStringList{"a&b\u00e9"};
    // Text in a CDATA section is literal, so the five characters of the entity stay part of the
    // name, unlike in the case before.
    QTest::newRow("CDATA href with an ampersand")
        << Multistatus(Response("<![CDATA[/dav/dir/a&b&amp;c]]>")) << D << QStringList{"a&b&amp;c"};
    QTest::newRow("a name that is not UTF-8")
        << Multistatus(Response("/dav/dir/caf%E9")) << D << QStringList{DecodeFileName("caf\xe9")};
    QTest::newRow("a redirect reference is a link")
        << Multistatus(Response("/dav/dir/l", "<D:resourcetype><D:redirectref/></D:resourcetype>")) << D
        << QStringList{"l@"};
    QTest::newRow("the first href of a response")
        << Multistatus("<D:response><D:href>/dav/dir/a</D:href><D:href>/dav/dir/b</D:href></D:response>") << D
        << QStringList{"a"};
    QTest::newRow("a comment is no entry")
        << Multistatus("<!-- <D:response><D:href>/dav/dir/ghost</D:href></D:response> -->" + Response("/dav/dir/f"))
        << D << QStringList{"f"};
    // The response for g lies inside the open comment and is lost with it, while f was complete
    // before the comment began.
    QTest::newRow("an unterminated comment ends the reply")
        << Multistatus(Response("/dav/dir/f") + "<!-- " + Response("/dav/dir/g")) << D << QStringList{"f"};
    // An entry counts once its response is closed. Here the href's end tag lacks its last
    // character and the response never ends, so g is dropped and f stays.
    QTest::newRow("a cut-off reply keeps what was complete")
        << Response("/dav/dir/f") + "<D:response><D:href>/dav/dir/g</D:href" << D << QStringList{"f"};
    QTest::newRow("an unterminated CDATA section")
        << Response("/dav/dir/f") + "<D:response><D:href><![CDATA[/dav/dir/g" << D << QStringList{"f"};
    QTest::newRow("no multistatus") << QByteArray("<html><body>Not found</body></html>") << D << QStringList{};
    QTest::newRow("empty") << QByteArray() << D << QStringList{};
    QTest::newRow("a response without an href") << Multistatus("<D:response/>" + Response("")) << D << QStringList{};
    // clang-format on
  }

  void parseMultistatus() {
    QFETCH(QByteArray, Xml);
    QFETCH(QString, Self);
    QFETCH(QStringList, Entries);
    QCOMPARE(Described(ParseMultistatus(Xml, Self)), Entries);
  }

  void hostileReplies_data() {
    QTest::addColumn<QByteArray>("Xml");
    QTest::addColumn<QStringList>("Entries");
    // Expanded, lol9 would be ten times lol2, which is 100 times lol1 and 1000 times lol, or 3000
    // characters from one reference. The expected name is the six characters of the reference
    // itself, and as a length it is no number, so no size shows.
    const QByteArray Laughs =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n"
        "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
        "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">\n"
        "<!ENTITY lol9 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">\n]>\n";
    // clang-format off
    QTest::newRow("billion laughs")
        << Laughs + Multistatus(Response("/dav/dir/&lol9;", "<lp1:resourcetype/>", "&lol9;") + Response("/dav/dir/f"))
        << QStringList{"&lol9;", "f"};
    QTest::newRow("an external entity")
        << "<!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" + Multistatus(Response("/dav/dir/&x;"))
        << QStringList{"&x;"};
    // The second href spells the dots as escapes, so the check for a parent has to look at the
    // decoded name.
    QTest::newRow("a parent") << Multistatus(Response("/dav/dir/..") + Response("/dav/dir/%2E%2E/")) << QStringList{};
    QTest::newRow("a dot") << Multistatus(Response("/dav/dir/./") + Response("/dav/dir/%2e")) << QStringList{};
    // Decoded, the last segment is ../../etc. It must neither become a name with slashes in it nor
    // be shortened to etc.
    QTest::newRow("an escaped slash") << Multistatus(Response("/dav/dir/..%2F..%2Fetc")) << QStringList{};
    // The percent escape decodes to a real NUL and the entry is left out. The entity for NUL is
    // not decoded at all, so its characters stay as an ordinary name.
    QTest::newRow("an escaped NUL") << Multistatus(Response("/dav/dir/a%00b") + Response("/dav/dir/a&#0;b"))
                                    << QStringList{"a&#0;b"};
    QTest::newRow("an empty last segment") << Multistatus(Response("/dav/dir//")) << QStringList{};
    QTest::newRow("negative length") << Multistatus(Response("/dav/dir/f", "<lp1:resourcetype/>", "-5")) << QStringList{"f"};
    // The value is about 10 to the power of 20, while 64 unsigned bits end near 1.8 times 10 to
    // the power of 19. The entry stays, with size 0, which Described does not print.
    QTest::newRow("a length past 64 bits")
        << Multistatus(Response("/dav/dir/f", "<lp1:resourcetype/>", "99999999999999999999")) << QStringList{"f"};
    QTest::newRow("a length that is no number")
        << Multistatus(Response("/dav/dir/f", "<lp1:resourcetype/>", "12abc")) << QStringList{"f"};
    // Searching to the end of the input again from each of the 100000 brackets would take about 5
    // billion steps, so this row also shows up a scanner whose time grows with the square of the
    // input.
    QTest::newRow("tags without end") << QByteArray(100000, '<') << QStringList{};
    QTest::newRow("ampersands without end") << Multistatus(Response("/dav/dir/" + QByteArray(100000, '&')))
                                            << QStringList{QString(100000, u'&')};
    // clang-format on
  }

  // A server's reply is never expanded beyond itself: entities it defines stay as they stand, and
  // a name that is not a single name is left out.
  void hostileReplies() {
    QFETCH(QByteArray, Xml);
    QFETCH(QStringList, Entries);
    QCOMPARE(Described(ParseMultistatus(Xml, QStringLiteral("/dav/dir/"))), Entries);
  }

  // A Depth 0 reply keeps its one entry whatever its name, also for the root.
  void readMultistatusKeepsSelf() {
    // The root has no last segment to take a name from, which is why the entry is identified by
    // its Path here and not by its name.
    const QList<TDavEntry> Root = ReadMultistatus(Multistatus(Folder("/")));
    QCOMPARE(Root.size(), 1);
    QCOMPARE(Root[0].Path, QStringLiteral("/"));
    QVERIFY(Root[0].Item.IsDir);
    const QList<TDavEntry> File = ReadMultistatus(Multistatus(Response("/dav/a%20b", "<lp1:resourcetype/>", "3")));
    QCOMPARE(File.size(), 1);
    QCOMPARE(File[0].Path, QStringLiteral("/dav/a b"));
    QCOMPARE(File[0].Item.Size, 3);
  }

  void modificationTimes_data() {
    QTest::addColumn<QByteArray>("Value");
    QTest::addColumn<qint64>("UtcMSecs"); // 0: unknown
    QTest::newRow("RFC 1123") << QByteArray("Tue, 05 Jan 2027 04:30:04 GMT") << UtcMSecs(2027, 1, 5, 4, 30, 4);
    QTest::newRow("ISO 8601") << QByteArray("2027-01-05T04:30:04Z") << UtcMSecs(2027, 1, 5, 4, 30, 4);
    QTest::newRow("malformed") << QByteArray("yesterday") << qint64(0);
    QTest::newRow("empty") << QByteArray() << qint64(0);
  }

  // getlastmodified goes through the date parser; a value that is none leaves the time unknown.
  void modificationTimes() {
    QFETCH(QByteArray, Value);
    QFETCH(qint64, UtcMSecs);
    const QList<TRemoteItem> Items = ParseMultistatus(
        Multistatus("<D:response><D:href>/f</D:href><D:propstat><D:prop><D:getlastmodified>" + Value +
                    "</D:getlastmodified></D:prop></D:propstat></D:response>"),
        QStringLiteral("/"));
    QCOMPARE(Items.size(), 1);
    // Time 0 means unknown and is mapped by hand, because converting it would give a real moment
    // instead of the 0 in the table.
    QCOMPARE(Items[0].Time == 0 ? qint64(0) : DateTimeToQDateTime(Items[0].Time).toMSecsSinceEpoch(), UtcMSecs);
  }

  void samePath_data() {
    QTest::addColumn<QString>("A");
    QTest::addColumn<QString>("B");
    QTest::addColumn<bool>("Same");
    QTest::newRow("equal") << "/a/b" << "/a/b" << true;
    QTest::newRow("one trailing slash") << "/a/b/" << "/a/b" << true;
    QTest::newRow("several") << "/a/b///" << "/a/b/" << true;
    QTest::newRow("root") << "/" << "//" << true;
    QTest::newRow("case matters") << "/a/B" << "/a/b" << false;
    // One path is the beginning of the other, so a comparison that only looks at the start would
    // call them the same.
    QTest::newRow("a prefix") << "/a/b" << "/a/bc" << false;
  }

  void samePath() {
    QFETCH(QString, A);
    QFETCH(QString, B);
    QFETCH(bool, Same);
    QCOMPARE(SamePath(A, B), Same);
  }

  void httpDate_data() {
    QTest::addColumn<QString>("Text");
    QTest::addColumn<qint64>("UtcMSecs"); // 0: not a date
    const qint64 Moment = UtcMSecs(2027, 1, 5, 4, 30, 4);
    // clang-format off
    QTest::newRow("RFC 1123") << "Tue, 05 Jan 2027 04:30:04 GMT" << Moment;
    QTest::newRow("month in any case") << "tue, 05 JAN 2027 04:30:04 gmt" << Moment;
    QTest::newRow("blanks between") << "  Tue,  05 Jan   2027 04:30:04 GMT " << Moment;
    QTest::newRow("without the zone") << "Tue, 05 Jan 2027 04:30:04" << Moment;
    // Read with its zone this would be 02:30:04 in UTC. The expected moment is 04:30:04, as the
    // clock fields are taken as GMT whatever follows them.
    QTest::newRow("another zone is not read") << "Tue, 05 Jan 2027 04:30:04 +0200" << Moment;
    QTest::newRow("a leap day") << "Thu, 29 Feb 2024 00:00:00 GMT" << UtcMSecs(2024, 2, 29, 0, 0, 0);
    QTest::newRow("ISO 8601 in UTC") << "2027-01-05T04:30:04Z" << Moment;
    // 06:30:04 less the offset of two hours is 04:30:04 in UTC; the ISO form does honour its zone.
    QTest::newRow("ISO 8601 with an offset") << "2027-01-05T06:30:04+02:00" << Moment;
    QTest::newRow("ISO 8601 with milliseconds") << "2027-01-05T04:30:04.000Z" << Moment;
    // Without a zone the ISO form means local time, unlike the RFC 1123 form above, which means
    // GMT. The expected value therefore has to be computed in the zone of the machine.
    QTest::newRow("ISO 8601 in local time")
        << "2027-01-05T04:30:04" << QDateTime(QDate(2027, 1, 5), QTime(4, 30, 4), Qt::LocalTime).toMSecsSinceEpoch();
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("words") << "not a date at all" << qint64(0);
    QTest::newRow("no leap day") << "Wed, 29 Feb 2023 00:00:00 GMT" << qint64(0);
    QTest::newRow("day 32") << "Tue, 32 Jan 2027 04:30:04 GMT" << qint64(0);
    QTest::newRow("unknown month") << "Tue, 05 Jnu 2027 04:30:04 GMT" << qint64(0);
    QTest::newRow("hour 25") << "Tue, 05 Jan 2027 25:30:04 GMT" << qint64(0);
    QTest::newRow("two clock fields") << "Tue, 05 Jan 2027 04:30 GMT" << qint64(0);
    QTest::newRow("four clock fields") << "Tue, 05 Jan 2027 04:30:04:01 GMT" << qint64(0);
    QTest::newRow("a signed day") << "Tue, +5 Jan 2027 04:30:04 GMT" << qint64(0);
    QTest::newRow("a five-digit year") << "Tue, 05 Jan 20270 04:30:04 GMT" << qint64(0);
    QTest::newRow("year 0") << "Tue, 05 Jan 0 04:30:04 GMT" << qint64(0);
    // The year 1900 is the first one accepted; this row and the next hold both sides of that
    // limit.
    QTest::newRow("before 1900") << "Sun, 31 Dec 1899 12:00:00 GMT" << qint64(0);
    QTest::newRow("1900") << "Mon, 01 Jan 1900 12:00:00 GMT" << UtcMSecs(1900, 1, 1, 12, 0, 0);
    // HTTP also knows this form and the RFC 850 one below as obsolete dates. Neither is read here,
    // so both give 0.
    QTest::newRow("asctime") << "Sun Nov  6 08:49:37 1994" << qint64(0);
    QTest::newRow("RFC 850") << "Sunday, 06-Nov-94 08:49:37 GMT" << qint64(0);
    // clang-format on
  }

  void httpDate() {
    QFETCH(QString, Text);
    QFETCH(qint64, UtcMSecs);
    const TDateTime Time = ParseHttpDate(Text);
    QCOMPARE(Time == 0 ? qint64(0) : DateTimeToQDateTime(Time).toMSecsSinceEpoch(), UtcMSecs);
  }
};

// Runs without a GUI application, so no display is needed. The moc file is included below because
// the class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TDavMultistatusTest)
#include "tst_dav_multistatus.moc"
