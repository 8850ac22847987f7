// A launcher command: its prompts are collected and its placeholders expanded for both shell kinds;
// a command without an opening brace stays as it is, and every prompt asks for a distinct label.
#include "uFuzzSupport.h"
#include "uLaunchRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString Command = FuzzText(Data, Size);
  QStringList Prompts = CollectPrompts(Command);
  FuzzCheck(Prompts.removeDuplicates() == 0, "each label is asked once");
  for (const TShellKind Kind : {skDefault, skPowerShell}) {
    const QString Expanded =
        ExpandCommand(Command, Kind, QStringLiteral("/home/u/it's"), {QStringLiteral("/a b/c'd"), QStringLiteral("/e")},
                      QStringLiteral("/other/"), {QStringLiteral("answer 'one'")});
    FuzzCheck(Command.contains(u'{') || Expanded == Command, "a command without placeholders stays as it is");
  }
  ResumeCommand(Command, QStringLiteral("0194-id"));
  return 0;
}

QList<QByteArray> FuzzSeeds() {
  return {
      "git commit -m {ask:Message} && git tag {ASK:message} {ask} {ask:} {file} {files} {name}",
      "cd {folder} && diff {otherfolder} {nothing} {ask",
      "\"/opt/claude\" --model x {ask:Prompt}",
      "{{{}}}{ask:a:b}{ask:}}{",
  };
}
