// The tar reader, plain and gzip: any bytes end in entries or a message, never a crash or unbounded
// memory; names are clean and sizes are not negative.
#include "uFuzzSupport.h"
#include "uTarReader.h"

namespace {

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
      qint64 End = 0, Packed = 0;
      for (const TDataRegion& Region : R.Regions()) {
        FuzzCheck(Region.Offset >= End && Region.Length >= 0, "sparse regions are in order");
        End = Region.Offset + Region.Length;
        Packed += Region.Length;
      }
      FuzzCheck(R.Regions().isEmpty() || (R.Regions().last().Offset == R.Size() && End == R.Size()),
                "the sparse map ends at the size");
      qint64 Data = 0;
      if (R.IsFile())
        for (qsizetype Got; (Got = R.Read(Buf, sizeof Buf)) > 0;)
          Data += Got;
      FuzzCheck(!R.IsFile() || Data == (R.Regions().isEmpty() ? R.Size() : Packed), "a file's data are its size or its regions");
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
  // Headers with their checksum, so that a mutation starts from one the reader believes.
  const auto Summed = [](QByteArray H) {
    H.replace(148, 8, "        ");
    int Sum = 0;
    for (const char C : H)
      Sum += static_cast<unsigned char>(C);
    H.replace(148, 7, QByteArray::number(Sum, 8).rightJustified(6, '0') + '\0');
    return H;
  };
  const auto Header = [&](const QByteArray& Name, char Type, const QByteArray& Size, const QByteArray& Magic = QByteArray("ustar\0" "00", 8)) {
    QByteArray H(512, 0);
    H.replace(0, Name.size(), Name);
    H.replace(124, Size.size(), Size);
    H[156] = Type;
    H.replace(257, Magic.size(), Magic);
    return Summed(H);
  };
  const auto Block = [](const QByteArray& Data) { return Data.leftJustified((Data.size() + 511) / 512 * 512, 0); };
  const QByteArray End(1024, 0);
  const QByteArray Pax = "17 path=pax/name\n14 size=99999\n";
  QByteArray Base256(12, 0);
  Base256[0] = char(0x80);
  Base256[10] = 0x02;
  // GNU tar's old sparse header: two regions in its slots, the flag of an extension block with one more.
  QByteArray OldGnu = Header("s", 'S', "00000000003", QByteArray("ustar  \0", 8));
  OldGnu.replace(386, 48, QByteArray("00000000000\0" "00000000001\0" "00000000100\0" "00000000001\0", 48));
  OldGnu.replace(482, 13, QByteArray("\1" "00000001000\0", 13));
  const QByteArray Extension = QByteArray("00000000200\0" "00000000001\0", 24).leftJustified(512, 0);
  const QByteArray Sparse10 = "22 GNU.sparse.major=1\n22 GNU.sparse.minor=0\n21 GNU.sparse.name=s\n26 GNU.sparse.realsize=99\n";
  const QByteArray Sparse01 = "22 GNU.sparse.size=99\n26 GNU.sparse.map=0,1,9,2\n";
  return {
      Header("a.txt", '0', "00000000003") + Block("abc") + End,
      Header("PaxHeader", 'x', QByteArray::number(Pax.size(), 8)) + Block(Pax) + Header("short", '0', "0") + End,
      Header("././@LongLink", 'L', "00000000011") + Block("long/name") + Header("x", '5', "0") + End,
      Header("big", '0', Base256),
      QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10),
      // An incremental dump's folder, GNU's times where POSIX has the prefix.
      Header("d/", 'D', "00000000004", QByteArray("ustar  \0", 8)) + Block(QByteArray("Ya\0\0", 4)) + End,
      Summed(OldGnu) + Extension + Block("abc") + End,
      Header("p", 'x', QByteArray::number(Sparse10.size(), 8)) + Block(Sparse10) + Header("GNUSparseFile.1/s", '0', "00000001003") +
          Block("2\n0\n1\n9\n2\n") + Block("abc") + End,
      Header("p", 'x', QByteArray::number(Sparse01.size(), 8)) + Block(Sparse01) + Header("s", '0', "00000000003") +
          Block("abc") + End,
  };
}
