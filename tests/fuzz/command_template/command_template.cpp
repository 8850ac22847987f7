// An editor command template: the file name is never split or parsed, so it appears whole in the
// argument vector of every template that has words.
#include "uFuzzSupport.h"
#include "uPlatformCommand.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString FileName = QStringLiteral("/tmp/a b'c\"d\\e $f");
  const QStringList Argv = SplitCommandTemplate(FuzzText(Data, Size), FileName);
  if (!Argv.isEmpty())
    FuzzCheck(Argv.join(QChar()).contains(FileName), "the file name is one piece of the arguments");
  return 0;
}

QList<QByteArray> FuzzSeeds() {
  return {"kate --new", "code -w %f", "sh -c 'vi \"%f\"' x", "ed \"unclosed", "a\\ b \"c\\\"d\" 'e", "  "};
}
