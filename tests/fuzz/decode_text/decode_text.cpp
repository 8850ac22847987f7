// Text file contents: any bytes decode; bytes without a byte-order mark that are no UTF-8 give one
// character per byte.
#include "uFuzzSupport.h"
#include "uPlatformText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArray Bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
  DecodeText(Bytes);
  FuzzCheck(DecodeAnsi(Bytes).size() == Bytes.size(), "Windows-1252 is one character per byte");
  return 0;
}

QList<QByteArray> FuzzSeeds() {
  return {"plain", "\xEF\xBB\xBFmark", QByteArray("\xFF\xFEh\0i\0\x3D\xD8", 8), QByteArray("\xFE\xFF\0h\xD8", 5),
          "caf\xE9 \x80\x9F", "\xC3\xA9 ok"};
}
