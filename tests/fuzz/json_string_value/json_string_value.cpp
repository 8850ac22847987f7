// JsonStringValue: the first line of the input is the member name, the rest the JSON line.
#include "uAiSessions.h"
#include "uFuzzSupport.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString Text = FuzzText(Data, Size);
  const qsizetype Break = Text.indexOf(u'\n');
  const QString Key = Break < 0 ? QStringLiteral("k") : Text.left(Break);
  const QString Line = Text.mid(Break + 1);
  FuzzCheck(JsonStringValue(Line, Key).size() < std::max<qsizetype>(Line.size(), 1), "a value is part of its line");
  return 0;
}

QList<QByteArray> FuzzSeeds() {
  return {
      "k\n{\"a\":\"x\",\"k\":\"a\\\"b\\\\c\\/d\\n\\r\\te\\u00e9\\ud83d\\ude00\\uZZ\"}",
      "summary\n{\"type\":\"summary\",\"summary\":\"cut \\u12",
      "\n{\"\":\"empty name\"}",
      "k\n{\"k\":\"ends in a backslash\\",
  };
}
