// libFuzzer builds only: with PARLANE_FUZZ_WRITE_SEEDS set to a folder, the program writes its seeds
// there as files and ends, so the fuzz run starts from them.
#include "uFuzzSupport.h"

#include <QFile>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const QString Folder = qEnvironmentVariable("PARLANE_FUZZ_WRITE_SEEDS");
  if (Folder.isEmpty())
    return 0;
  const QList<QByteArray> Seeds = FuzzSeeds();
  for (qsizetype I = 0; I < Seeds.size(); ++I) {
    QFile F(Folder + QStringLiteral("/seed-%1").arg(I));
    if (!F.open(QIODevice::WriteOnly | QIODevice::Truncate) || F.write(Seeds[I]) != Seeds[I].size())
      std::exit(1);
  }
  std::exit(0);
}
