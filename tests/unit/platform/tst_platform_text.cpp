// Decoding text files: byte-order marks, UTF-8, Windows-1252.
#include "uPlatformText.h"

#include <QTest>

#include <iconv.h>

namespace {

// The C library's own Windows-1252 table for one byte; '' for a byte it leaves undefined.
QString IconvCp1252(uchar Byte) {
  // The descriptor is opened and closed within each call, so calls share no conversion state.
  iconv_t Cd = iconv_open("UTF-8", "CP1252");
  // A missing converter gives "?", which is not empty, so it can't pass for an undefined byte: the
  // check for 0x81 below would fail.
  if (Cd == iconv_t(-1))
    return QStringLiteral("?");
  char In[1] = {char(Byte)};
  // Room enough for one character: the euro sign, byte 0x80, takes three bytes in UTF-8 (E2 82
  // AC).
  char Out[8];
  char* InP = In;
  char* OutP = Out;
  size_t InLeft = 1, OutLeft = sizeof(Out);
  // iconv moves OutP past what it wrote, so OutP - Out is the length. For a byte without a mapping
  // it returns -1.
  const bool Ok = iconv(Cd, &InP, &InLeft, &OutP, &OutLeft) != size_t(-1);
  iconv_close(Cd);
  return Ok ? QString::fromUtf8(Out, OutP - Out) : QString();
}

} // namespace

// DecodeText is checked against a table of samples, DecodeAnsi against iconv for all 256 byte
// values.
class TPlatformTextTest : public QObject {
  Q_OBJECT

private slots:
  void decodeText_data();
  void decodeText();
  void decodeAnsiMatchesTheCodePage();
};

void TPlatformTextTest::decodeText_data() {
  QTest::addColumn<QByteArray>("Bytes");
  QTest::addColumn<QString>("Text");
  QTest::newRow("empty") << QByteArray() << QString();
  QTest::newRow("ASCII") << QByteArray("plain text\r\n") << QStringLiteral("plain text\r\n");
  // The literal is split before "e" because e is a hex digit and would otherwise be read as part
  // of \x9F.
  QTest::newRow("valid UTF-8") << QByteArray("gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80")
                               << QStringLiteral("grüße € 😀");
  QTest::newRow("UTF-8 mark removed") << QByteArray("\xEF\xBB\xBFgr\xC3\xBC\xC3\x9F" "e") << QStringLiteral("grüße");
  QTest::newRow("UTF-8 mark alone") << QByteArray("\xEF\xBB\xBF") << QString();
  // With a mark the text stays UTF-8: 0xFF becomes U+FFFD, not the ÿ of Windows-1252.
  QTest::newRow("UTF-8 mark wins over bad bytes") << QByteArray("\xEF\xBB\xBF" "a\xFF") << QStringLiteral("a\uFFFD");
  QTest::newRow("only the first mark is removed") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx")
                                                  << QStringLiteral("\uFEFFx");
  // The length is given because the data holds zero bytes, at which the constructor would
  // otherwise stop.
  QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE" "A\0\xE9\0\xAC\x20", 8) << QStringLiteral("Aé€");
  QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0A\0\xE9\x20\xAC", 8) << QStringLiteral("Aé€");
  // The units D83D DE00, low byte first, together make U+1F600.
  QTest::newRow("UTF-16 LE surrogate pair") << QByteArray("\xFF\xFE\x3D\xD8\x00\xDE", 6) << QStringLiteral("😀");
  QTest::newRow("Windows-1252 euro and accents") << QByteArray("\x80 caf\xE9 \x93q\x94")
                                                 << QStringLiteral("€ café “q”");
  QTest::newRow("Windows-1252 undefined byte") << QByteArray("a\x81z") << QStringLiteral("a\u0081z");
  // 0xC3 needs a following byte. Without one the whole text is read as Windows-1252, where 0xC3 is
  // Ã.
  QTest::newRow("UTF-8 cut off at the end") << QByteArray("abc\xC3") << QStringLiteral("abcÃ");
  QTest::newRow("overlong UTF-8") << QByteArray("\xC0\xAF") << QStringLiteral("À¯");
  QTest::newRow("UTF-8 encoded surrogate") << QByteArray("\xED\xA0\x80") << QStringLiteral("í\u00A0€");
  // The lone 0xDF switches the whole text to Windows-1252, so even the valid pair C3 BC turns into
  // two characters.
  QTest::newRow("one bad byte in UTF-8") << QByteArray("gr\xC3\xBC\xDF" "e") << QStringLiteral("grÃ¼ße");
}

void TPlatformTextTest::decodeText() {
  QFETCH(QByteArray, Bytes);
  QFETCH(QString, Text);
  QCOMPARE(DecodeText(Bytes), Text);
}

void TPlatformTextTest::decodeAnsiMatchesTheCodePage() {
  QString All;
  // Adds exactly one UTF-16 unit per byte, so a position in All equals the byte value. A byte
  // iconv rejects stands for itself.
  for (int Byte = 0; Byte < 256; ++Byte)
    All += IconvCp1252(uchar(Byte)).isEmpty() ? QChar(Byte) : IconvCp1252(uchar(Byte)).at(0);
  QByteArray Bytes(256, Qt::Uninitialized);
  for (int Byte = 0; Byte < 256; ++Byte)
    Bytes[Byte] = char(Byte);
  QCOMPARE(DecodeAnsi(Bytes), All);
  // The five bytes the code page leaves undefined stand for the control characters of their value.
  for (const uchar Undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
    // Confirms that iconv really rejects the byte, which the fallback in All relies on.
    QCOMPARE(IconvCp1252(Undefined), QString());
    QCOMPARE(DecodeAnsi(QByteArray(1, char(Undefined))), QString(QChar(Undefined)));
  }
}

QTEST_GUILESS_MAIN(TPlatformTextTest)
#include "tst_platform_text.moc"
