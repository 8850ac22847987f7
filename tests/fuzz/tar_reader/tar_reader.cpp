// The tar reader, plain and gzip: any bytes end in entries or a message, never a crash or unbounded
// memory; names are clean and sizes are not negative.
#include "uFuzzSupport.h"
#include "uTarReader.h"

namespace {

// Walks the archive as a caller would: Next moves to an entry, its properties are checked, and a
// file's content is read to its end before the next one. An Exception ends the walk quietly, since
// damaged input may be refused; a broken property still aborts, because FuzzCheck does not throw.
void ReadAll(const QString& Path, bool Gzip) {
  try {
    TTarReader R(Path, Gzip);
    char Buf[4096];
    while (R.Next()) {
      FuzzCheck(R.Size() >= 0, "a size is not negative");
      FuzzCheck(!R.Name().startsWith(QLatin1Char('/')), "a name has no leading slash");
      FuzzCheck(!R.IsDir() || R.Name().endsWith(QLatin1Char('/')), "a folder ends with a slash");
      FuzzCheck(!(R.IsDir() && R.IsFile()), "a folder is no file");
      FuzzCheck(!R.Name().contains(QLatin1Char('\\')), "backslashes are slashes");
      if (R.IsFile())
        while (R.Read(Buf, sizeof Buf) > 0) {
        }
    }
  } catch (const Exception&) {
    // damage is reported by a message
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // The size is tested first, so the two gzip magic bytes are read only when they are there.
  const bool Gzip = Size > 2 && Data[0] == 0x1f && Data[1] == 0x8b;
  ReadAll(FuzzFile(Gzip ? QStringLiteral("input.tar.gz") : QStringLiteral("input.tar"), Data, Size), Gzip);
  return 0;
}

QList<QByteArray> FuzzSeeds() {
  // Each replace overwrites as many bytes as it inserts, so the block stays at 512 bytes. Sizes
  // are octal text: the 31 bytes of Pax are written as "37".
  const auto Header = [](const QByteArray& Name, char Type, const QByteArray& Size) {
    QByteArray H(512, 0);
    H.replace(0, Name.size(), Name);
    H.replace(124, Size.size(), Size);
    H[156] = Type;
    H.replace(257, 5, "ustar");
    return H;
  };
  const QByteArray Pax = "18 path=pax/name\n15 size=99999\n";
  // A size in binary form, marked by the high bit of its first byte: 0x02 in the last byte but one
  // gives 2 * 256 = 512, though no content follows that header.
  QByteArray Base256(12, 0);
  Base256[0] = char(0x80);
  Base256[10] = 0x02;
  return {
      Header("a.txt", '0', "00000000003") + QByteArray("abc").leftJustified(512, 0) + QByteArray(1024, 0),
      Header("PaxHeader", 'x', QByteArray::number(Pax.size(), 8)) + Pax.leftJustified(512, 0) +
          Header("short", '0', "0") + QByteArray(1024, 0),
      Header("././@LongLink", 'L', "00000000010") + QByteArray("long/name").leftJustified(512, 0) +
          Header("x", '5', "0") + QByteArray(1024, 0),
      Header("big", '0', Base256),
      QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10),
  };
}
