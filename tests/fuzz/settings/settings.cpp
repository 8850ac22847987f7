// The settings file. Any file loads; loading, saving and loading again gives the same values, and
// saving what was read back gives the same bytes. Besides, the input as a text put into every
// string of the settings reads back exactly.
#include "uConfigSupport.h"
#include "uFuzzSupport.h"
#include "uTestSupport.h"

namespace {

TAppConfig Loaded() {
  TAppConfig C;
  C.Load();
  return C;
}

void CheckFile(const QByteArray& Content) {
  WriteTestFile(TAppConfig::ConfigFileName(), Content);
  const TAppConfig First = Loaded();
  First.Save();
  const QByteArray Saved = ReadTestFile(TAppConfig::ConfigFileName());
  const TAppConfig Second = Loaded();
  FuzzCheck(ConfigDifferences(First, Second).isEmpty(), "a saved file reads back the values it was saved from");
  Second.Save();
  FuzzCheck(ReadTestFile(TAppConfig::ConfigFileName()) == Saved, "saving what was read writes the same bytes");
}

void CheckText(const QString& Text) {
  TAppConfig C;
  PutTextEverywhere(C, Text);
  C.Save();
  FuzzCheck(ConfigDifferences(Loaded(), C).isEmpty(), "every text reads back exactly");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const TTestHome Home;
  CheckFile(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
  // An empty entry is not kept in a list; every other text is.
  if (const QString Text = FuzzUtf16(Data, Size); !Text.isEmpty())
    CheckText(Text);
  return 0;
}

QList<QByteArray> FuzzSeeds() {
  return {
      "[General]\nTerminalHost=xterm\nShowHidden=true\nLanguage=nl\nSettingsVersion=2\nLeftPath= \" /a b \"\n"
      "[Window]\nLeft=10\nTop=20\nWidth=800\nHeight=600\nMaximized=false\n[Theme]\nMode=dark\nCustomColors=1\n"
      "[ColorsDark]\nAccent=#12abEF\n[Launchers]\nCount=2\n[Launcher0]\nName=Build\nShell=Default\n"
      "Command=make \"-j8\"\nHotkey=F2\n[Launcher1]\nName=PS\nShell=PowerShell\n"
      "[LeftPanel]\nSortMode=size\nDescending=true\nTab=1\nTabCount=2\nTab0=/\nTab1=\"\\u0000x\\n\"\n"
      "[Bookmarks]\nCount=1\nItem0=/home\n[Editors]\nCount=1\n[Editor0]\nExtensions=*.TXT md\nCommand=kate\n",
      "; comment\n\n[General\nLanguage=en\n[\n]x\n=v\nk\n[Plugin]\nKey = value ; # [x]\n",
      QByteArray("[Window]\0Width=5\r\n[Editors]\r\nCount=99999\r\n[Editor1]\r\n", 53),
      "\xEF\xBB\xBF[RecentFolders]\nCount=2\nItem0=\"\\\"\"\nItem1=\"a\\ub\"\n",
  };
}
