// File names as bytes: the lossless conversion, the displayed form and file URLs.
#include "uPlatformNames.h"

#include <QSet>
#include <QTest>

// Qt Test calls each private slot as a test and runs it once for every row of the slot with the
// same name and "_data". File names are written as bytes in the rows, so the tests do not depend
// on the encoding of the locale.
class TPlatformNamesTest : public QObject {
  Q_OBJECT

private slots:
  void roundTrip_data();
  void roundTrip();
  void lookAlikesStayApart();
  void display_data();
  void display();
  void typedEscapes_data();
  void typedEscapes();
  void fileUrls_data();
  void fileUrls();
  void uriList();
};

void TPlatformNamesTest::roundTrip_data() {
  QTest::addColumn<QByteArray>("Bytes");
  QTest::addColumn<QString>("Text"); // what the program holds
  QTest::addColumn<bool>("Raw");     // some bytes are not UTF-8
  // A byte that is not part of valid UTF-8 is held as a lone low surrogate, 0xDC00 plus the byte:
  // 0xFF becomes U+DCFF. Valid UTF-8 never decodes to a lone surrogate, so these marks cannot be
  // mistaken for real text.
  const auto Escaped = [](uchar B) { return QString(QChar(char16_t(0xDC00 + B))); };
  QTest::newRow("ASCII") << QByteArray("notes.txt") << QStringLiteral("notes.txt") << false;
  QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80")
                         << QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80") << false;
  // A replacement character that is properly encoded in the name is ordinary text and must not
  // count as a raw byte.
  QTest::newRow("U+FFFD itself") << QByteArray("bad\xEF\xBF\xBDname") << QStringLiteral("bad\uFFFDname") << false;
  // A decoder that swallowed the mark would lose three bytes of the name, and the encoded name
  // would then point to another file.
  QTest::newRow("byte-order mark at the start is kept")
      << QByteArray("\xEF\xBB\xBFnote") << QStringLiteral("\uFEFFnote") << false;
  QTest::newRow("lone 0xFF") << QByteArray("bad\xFFname") << "bad" + Escaped(0xFF) + "name" << true;
  // 0xE9 announces a sequence of three bytes, but the name ends there, so the byte is escaped.
  QTest::newRow("Latin-1") << QByteArray("caf\xE9") << "caf" + Escaped(0xE9) << true;
  QTest::newRow("sequence cut off at the end")
      << QByteArray("a\xE2\x82") << "a" + Escaped(0xE2) + Escaped(0x82) << true;
  // Read loosely, these two bytes would give "/", a separator inside a file name. They are escaped
  // one by one instead.
  QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << Escaped(0xC0) + Escaped(0xAF) << true;
  QTest::newRow("overlong three bytes")
      << QByteArray("\xE0\x80\xAF") << Escaped(0xE0) + Escaped(0x80) + Escaped(0xAF) << true;
  // These bytes would stand for U+D800. If encoded surrogates were decoded, ED B3 BF would become
  // U+DCFF, the same text as the lone byte 0xFF, and two names would fall together.
  QTest::newRow("encoded surrogate")
      << QByteArray("\xED\xA0\x80") << Escaped(0xED) + Escaped(0xA0) + Escaped(0x80) << true;
  // The four bytes would give U+110000, one past the last code point.
  QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80")
                                  << Escaped(0xF4) + Escaped(0x90) + Escaped(0x80) + Escaped(0x80) << true;
  // One bad byte spoils only itself: decoding picks up again at the next byte and finds the é.
  QTest::newRow("continuation byte alone, then UTF-8")
      << QByteArray("\x80\xC3\xA9") << Escaped(0x80) + "\u00E9" << true;
  // U+10000 is held as the pair D800 DC00, and DCFF follows. The encoder must join the first two
  // units and then take the third as a raw byte, although all three are surrogates.
  QTest::newRow("escape range right after a pair")
      << QByteArray("\xF0\x90\x80\x80\xFF") << QString::fromUtf8("\xF0\x90\x80\x80") + Escaped(0xFF) << true;
}

void TPlatformNamesTest::roundTrip() {
  QFETCH(QByteArray, Bytes);
  QFETCH(QString, Text);
  QFETCH(bool, Raw);
  // Both directions are checked against fixed values; a round trip alone would also pass if the
  // two functions shared the same mistake.
  QCOMPARE(DecodeFileName(Bytes), Text);
  QCOMPARE(EncodeFileName(Text), Bytes);
  QCOMPARE(HasRawBytes(Text), Raw);
}

// The names a folder can hold side by side stay different names, also as shown.
void TPlatformNamesTest::lookAlikesStayApart() {
  // The list mixes a raw byte, the character that often replaces it, and names that spell out the
  // escape with one or two backslashes.
  const QList<QByteArray> Names = {"bad\xFFname.txt", "bad\xEF\xBF\xBDname.txt", "bad?name.txt",
                                   "bad\\xFFname.txt", "bad\\\xFFname.txt", "bad\\\\xFFname.txt",
                                   "caf\xE9",          "caf\xC3\xA9",          "\xEF\xBB\xBF" "caf\xC3\xA9"};
  QSet<QString> Texts, Shown;
  for (const QByteArray& Name : Names) {
    Texts << DecodeFileName(Name);
    Shown << DisplayFileName(DecodeFileName(Name));
    QCOMPARE(ReadDisplayedFileName(DisplayFileName(DecodeFileName(Name))), DecodeFileName(Name));
  }
  // A set drops duplicates, so equal sizes mean that no two names met in the same text.
  QCOMPARE(Texts.size(), Names.size());
  QCOMPARE(Shown.size(), Names.size());
  // A byte-order mark in front shows, so the two cafés do not look alike.
  QCOMPARE(DisplayFileName(DecodeFileName(QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9"))), QStringLiteral("\\u{FEFF}caf\u00E9"));
  // The invalid byte is visible where Qt's own conversion shows a replacement character.
  QCOMPARE(DisplayFileName(DecodeFileName(QByteArray("bad\xFFname.txt"))), QStringLiteral("bad\\xFFname.txt"));
}

void TPlatformNamesTest::display_data() {
  QTest::addColumn<QByteArray>("Bytes");
  QTest::addColumn<QString>("Shown");
  QTest::newRow("plain") << QByteArray("a\\b") << QStringLiteral("a\\b");
  QTest::newRow("raw bytes") << QByteArray("caf\xE9\xFF") << QStringLiteral("caf\\xE9\\xFF");
  // The name really contains a backslash, x, F, F. The backslash is doubled so that reading it
  // back does not yield the byte 0xFF.
  QTest::newRow("text that reads as an escape") << QByteArray("a\\xFF") << QStringLiteral("a\\\\xFF");
  // Byte escapes start at 0x80, so \x41 can only be text and needs no doubling.
  QTest::newRow("low escape text stays") << QByteArray("a\\x41") << QStringLiteral("a\\x41");
  // The real backslash is doubled and the byte's own escape follows. With a single one, the result
  // would read back as the text \xFF.
  QTest::newRow("backslash before a raw byte") << QByteArray("a\\\xFF") << QStringLiteral("a\\\\\\xFF");
  // Each backslash of a run in front of escape text is doubled, so two become four.
  QTest::newRow("two backslashes before escape text") << QByteArray("\\\\xE9") << QStringLiteral("\\\\\\\\xE9");
  QTest::newRow("backslash at the end") << QByteArray("a\\") << QStringLiteral("a\\");
  QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9") << QStringLiteral("\\u{FEFF}caf\u00E9");
  // Control characters are shown by code point, which keeps a name on one line.
  QTest::newRow("line break and tab") << QByteArray("a\nb\tc") << QStringLiteral("a\\u{A}b\\u{9}c");
  // Left as it is, the override would turn round the order of the letters after it, and the name
  // would seem to end differently.
  QTest::newRow("right-to-left override") << QByteArray("txt.\xE2\x80\xAE" "exe") << QStringLiteral("txt.\\u{202E}exe");
  // Unlike \x41 this is doubled, because code point escapes have no lower limit.
  QTest::newRow("text that reads as a code point") << QByteArray("a\\u{41}") << QStringLiteral("a\\\\u{41}");
  // U+200D is invisible too, but escaping it would break the emoji into two.
  QTest::newRow("joiner of an emoji stays") << QByteArray("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB")
                                            << QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB");
}

void TPlatformNamesTest::display() {
  QFETCH(QByteArray, Bytes);
  QFETCH(QString, Shown);
  const QString Name = DecodeFileName(Bytes);
  QCOMPARE(DisplayFileName(Name), Shown);
  // The displayed form must lead back to the exact bytes, so a user can copy a shown name and type
  // it in.
  QCOMPARE(EncodeFileName(ReadDisplayedFileName(Shown)), Bytes);
}

// What people type: the escape in either letter case names the byte; other backslashes are text.
void TPlatformNamesTest::typedEscapes_data() {
  QTest::addColumn<QString>("Typed");
  QTest::addColumn<QByteArray>("Bytes");
  QTest::newRow("upper case") << QStringLiteral("caf\\xE9") << QByteArray("caf\xE9");
  QTest::newRow("lower case") << QStringLiteral("caf\\xe9") << QByteArray("caf\xE9");
  // Bytes below 0x80 are plain ASCII and never need an escape, so the typed text stays as it is.
  QTest::newRow("below 0x80 is text") << QStringLiteral("\\x7F") << QByteArray("\\x7F");
  QTest::newRow("one digit is text") << QStringLiteral("\\xF") << QByteArray("\\xF");
  QTest::newRow("not hex is text") << QStringLiteral("\\xFG") << QByteArray("\\xFG");
  QTest::newRow("a lone backslash") << QStringLiteral("a\\b\\") << QByteArray("a\\b\\");
  // A code point is encoded as UTF-8 and gives two bytes here, whereas \xe9 gives the single byte
  // E9.
  QTest::newRow("a code point") << QStringLiteral("caf\\u{e9}") << QByteArray("caf\xC3\xA9");
  QTest::newRow("a code point beyond the first plane") << QStringLiteral("\\u{1F600}") << QByteArray("\xF0\x9F\x98\x80");
  // A surrogate has no UTF-8 form, and one from the low range would be taken for a raw byte.
  QTest::newRow("a surrogate is text") << QStringLiteral("\\u{D800}") << QByteArray("\\u{D800}");
  QTest::newRow("beyond Unicode is text") << QStringLiteral("\\u{110000}") << QByteArray("\\u{110000}");
  QTest::newRow("unclosed is text") << QStringLiteral("\\u{41") << QByteArray("\\u{41");
}

void TPlatformNamesTest::typedEscapes() {
  QFETCH(QString, Typed);
  QFETCH(QByteArray, Bytes);
  // Only this direction is checked, since typed text need not be in the displayed form: \xe9 comes
  // back as \xE9.
  QCOMPARE(EncodeFileName(ReadDisplayedFileName(Typed)), Bytes);
}

void TPlatformNamesTest::fileUrls_data() {
  QTest::addColumn<QByteArray>("Path");
  QTest::addColumn<QByteArray>("Url");
  QTest::newRow("plain") << QByteArray("/tmp/a.txt") << QByteArray("file:///tmp/a.txt");
  // Left bare, "#" would begin a fragment and "?" a query, and the path would be cut short.
  QTest::newRow("blank, hash and question mark") << QByteArray("/tmp/a b#?.txt")
                                                 << QByteArray("file:///tmp/a%20b%23%3F.txt");
  QTest::newRow("UTF-8") << QByteArray("/tmp/caf\xC3\xA9") << QByteArray("file:///tmp/caf%C3%A9");
  // The URL carries the byte itself as %FF, not the surrogate that stands for it in the program.
  QTest::newRow("raw byte") << QByteArray("/tmp/bad\xFF") << QByteArray("file:///tmp/bad%FF");
}

void TPlatformNamesTest::fileUrls() {
  QFETCH(QByteArray, Path);
  QFETCH(QByteArray, Url);
  QCOMPARE(FileUrlOf(DecodeFileName(Path)), Url);
  QCOMPARE(EncodeFileName(PathOfFileUrl(Url)), Path);
}

void TPlatformNamesTest::uriList() {
  // Two of the entries count. Comments, blank lines, other schemes and other hosts are skipped;
  // "localhost" is this machine, and the query and fragment are cut off. Lines may end in CR LF or
  // in LF alone, and %E9 comes out as a raw byte.
  const QByteArray List = "# a comment\r\nfile:///tmp/a%20b\r\nhttps://example.org/x\r\n"
                          "file://localhost/tmp/caf%E9?query#part\r\n\r\nfile://otherhost/tmp/x\n";
  QCOMPARE(PathsOfUriList(List),
           (QStringList{QStringLiteral("/tmp/a b"), DecodeFileName(QByteArray("/tmp/caf\xE9"))}));
}

QTEST_GUILESS_MAIN(TPlatformNamesTest)
#include "tst_platform_names.moc"
