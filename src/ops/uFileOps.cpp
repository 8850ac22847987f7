#include "uFileOps.h"

#include "uLang.h"

QString FormatSize(qint64 Bytes) {
  const auto Scaled = [Bytes](const char* Key, int Shift, int Decimals) {
    return TranslateFmt(QString::fromLatin1(Key),
                        {QString::number(double(Bytes) / double(qint64(1) << Shift), 'f', Decimals)});
  };
  if (Bytes < 1024)
    return TranslateFmt(QStringLiteral("Size.Bytes"), {QString::number(Bytes)});
  if (Bytes <= 0xFFFFF)
    return Scaled("Size.KB", 10, 1);
  if (Bytes <= 0x3FFFFFFF)
    return Scaled("Size.MB", 20, 1);
  if (Bytes <= 0xFFFFFFFFFFLL)
    return Scaled("Size.GB", 30, 2);
  return Scaled("Size.TB", 40, 2);
}
