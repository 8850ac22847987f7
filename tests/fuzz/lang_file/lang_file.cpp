// A language file: any file is listed with a name and loads, and a text it gives is looked up.
#include "uFuzzSupport.h"
#include "uLang.h"
#include "uTestSupport.h"

#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // Static, like Folder below, so both are set up on the first input and stay for the whole
  // process.
  static const TTestHome Home;
  const QString File = FuzzFile(QStringLiteral("xx.lng"), Data, Size);
  // Made after File because it takes the folder from its path; FuzzFile uses the same folder on
  // each call, so the variable stays right for later inputs.
  static const TEnvVar Folder("PARLANE_LANG_DIR", QFileInfo(File).absolutePath().toUtf8());
  const QList<TLanguageInfo> Languages = AvailableLanguages();
  FuzzCheck(Languages.size() == 3 && !Languages.last().Name.isEmpty(), "the file is listed with a name");
  SetLanguage(QStringLiteral("xx"));
  FuzzCheck(CurrentLanguageCode() == QLatin1String("xx"), "the file's language is chosen");
  // The results are dropped: the lookup only has to end, even where a text asks for %3 or %0 and
  // two arguments are given.
  for (const char* Key : {"App.Name", "Size.KB", "Lang.FormatMismatch"})
    TranslateFmt(QLatin1String(Key), {QStringLiteral("1"), QStringLiteral("2")});
  return 0;
}

QList<QByteArray> FuzzSeeds() {
  // The second seed gives its length, 54, because a plain literal would end at its first zero
  // byte, after "Name=T".
  return {
      "; comment\n\n[Language]\nName=Test\n\n[Texts]\nApp.Name=Parlane\nSize.KB=%1 KiB\nLang.FormatMismatch=%3 %0\n",
      QByteArray("[Language]\nName=T\0x\n[Texts]\nSize.KB=\0%1\nApp.Name=A\\nB\n", 54),
      "\xEF\xBB\xBF[Texts\nSize.KB=%2\n[Language]\r\nName=  \r\n[Texts]\r\nSize.KB=\xFF%1\r\n",
  };
}
