/*
 * Turns the fuzzer's raw bytes into the text or file a parser takes, and ends the process with a
 * message when a property fails.
 */
#include "uFuzzSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

void FuzzCheck(bool Holds, const char* What) {
  if (Holds)
    return;
  std::fprintf(stderr, "fuzz property broken: %s\n", What);
  std::abort();
}

QString FuzzText(const uint8_t* Data, size_t Size) {
  return QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
}

QString FuzzUtf16(const uint8_t* Data, size_t Size) {
  QString Text(qsizetype(Size / 2), Qt::Uninitialized);
  // Low byte first: 3D D8 becomes the lone surrogate 0xD83D. An odd last byte is left out.
  for (qsizetype I = 0; I < Text.size(); ++I)
    Text[I] = QChar(char16_t(Data[2 * I] | Data[2 * I + 1] << 8));
  return Text;
}

QString FuzzFile(const QString& Name, const uint8_t* Data, size_t Size) {
  static const QTemporaryDir Dir;
  const QString Path = Dir.path() + u'/' + Name;
  QFile F(Path);
  if (!F.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      F.write(reinterpret_cast<const char*>(Data), qint64(Size)) != qint64(Size))
    FuzzCheck(false, "the input file can be written");
  // F closes on return, so the caller finds the whole input on disk.
  return Path;
}
