// A folder launcher file: any file gives launchers that all have a name.
#include "uFuzzSupport.h"
#include "uLaunchFiles.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // A new list for each input, so launchers of an earlier file cannot reach the check.
  TLauncherList List;
  LoadLauncherFile(FuzzFile(LauncherFileNames().first(), Data, Size), List);
  // True for an empty list too: a file that gives no launchers passes.
  FuzzCheck(std::none_of(List.begin(), List.end(), [](const TLauncher& L) { return L.Name.isEmpty(); }),
            "every launcher has a name");
  return 0;
}

QList<QByteArray> FuzzSeeds() {
  // The second seed claims 99999 launchers but has only two section lines, one unclosed; its
  // length keeps the zero byte.
  return {
      "; Launchers\n[Launchers]\nCount=2\n\n[Launcher0]\nName=Build\nShell=Default\nCommand=make {file}\n"
      "Hotkey=Ctrl+Alt+1\n[Launcher1]\nName=PS\nShell=powershell\nCommand={ask:Message}\n",
      QByteArray("[Launchers]\nCount=99999\n[Launcher0\n\0Name=x\n[Launcher1]\nName=\n", 61),
  };
}
