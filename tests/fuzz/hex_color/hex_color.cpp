// A colour of the settings file: anything that is not a colour gives the default; a colour is opaque
// and reads back from its own hexadecimal form.
#include "uFuzzSupport.h"
#include "uTheme.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  constexpr QRgb Default = 0x12345678;
  const QRgb Color = HexToColor(FuzzText(Data, Size), Default);
  if (Color != Default)
    FuzzCheck(qAlpha(Color) == 0xFF && HexToColor(u'#' + ColorToHex(Color), Default) == Color,
              "a colour is opaque and reads back");
  return 0;
}

QList<QByteArray> FuzzSeeds() { return {"#1A2B3C", " abcdef ", "##123456", "0x1234", "#12345G", "+12345"}; }
