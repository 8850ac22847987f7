// A hotkey text: one that parses matches the key and modifiers it parsed to.
#include "uFuzzSupport.h"
#include "uShortcuts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString Text = FuzzText(Data, Size);
  quint16 Key = 0;
  TShiftState Shift;
  if (ParseShortcut(Text, Key, Shift))
    FuzzCheck(Key != 0 && MatchShortcut(Text, Key, QChar(), Shift), "a parsed hotkey matches its own key");
  return 0;
}

QList<QByteArray> FuzzSeeds() { return {"Ctrl+Alt+1", " ctrl + shift + F12 ", "Meta+PgDn", "Ctrl+", "F25", "F", "+"}; }
