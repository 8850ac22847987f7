// The fuzz target without libFuzzer, for ctest: runs the seeds, then every file in the folders and
// every file named on the command line (the regression inputs; a folder that is not there holds none).
// A broken property aborts.
#include "uFuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

void Run(const QByteArray& Input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(Input.constData()), size_t(Input.size()));
}

} // namespace

int main(int argc, char** argv) {
  int Count = 0;
  for (const QByteArray& Seed : FuzzSeeds()) {
    Run(Seed);
    ++Count;
  }
  for (int I = 1; I < argc; ++I) {
    const QFileInfo Arg(QString::fromLocal8Bit(argv[I]));
    if (!Arg.exists())
      continue;
    const QFileInfoList Files = Arg.isDir() ? QDir(Arg.filePath()).entryInfoList(QDir::Files, QDir::Name)
                                            : QFileInfoList{Arg};
    for (const QFileInfo& File : Files) {
      QFile F(File.filePath());
      if (!F.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(File.filePath()));
        return 1;
      }
      std::printf("replaying %s\n", qPrintable(File.fileName()));
      Run(F.readAll());
      ++Count;
    }
  }
  std::printf("%d inputs, no property broken\n", Count);
  return 0;
}
