// File names: decoding bytes loses nothing (encoding gives them back, so different bytes never
// decode to the same text), and a displayed name reads back to the name.
#include "uFuzzSupport.h"
#include "uPlatformNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArray Bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
  const QString Name = DecodeFileName(Bytes);
  FuzzCheck(EncodeFileName(Name) == Bytes, "EncodeFileName of DecodeFileName gives the bytes back");
  FuzzCheck(ReadDisplayedFileName(DisplayFileName(Name)) == Name, "a displayed name reads back");
  const qsizetype Half = Bytes.size() / 2;
  const QByteArray A = Bytes.left(Half), B = Bytes.mid(Half);
  FuzzCheck(A == B || DecodeFileName(A) != DecodeFileName(B), "different bytes decode to different names");
  return 0;
}

QList<QByteArray> FuzzSeeds() {
  return {"plain.txt", "caf\xC3\xA9", "raw \xFF\xFE\x80", "\\xFF real text", "\\\\x80\\\xFF", "\xED\xA0\x80\xF4\x90",
          "\xF0\x9F\x98\x80\xC3", "\xEF\xBB\xBF" "bom\n\\u{41}\\\\u{D800}"};
}
