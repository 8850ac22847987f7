#include "uLaunchRun.h"

#include "uLang.h"
#include "uPlatformCommand.h"
#include "uPlatformEntries.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uPlatformProcess.h"
#include "uTypes.h"

#include <QHash>
#include <cerrno>

namespace {

constexpr char16_t OpenMark = u'{';
constexpr char16_t CloseMark = u'}';
constexpr char16_t PromptSeparator = u':';
constexpr char16_t FileSeparator = u' ';

// Shells whose language has the POSIX single quotes that QuoteShellArg relies on. Others (fish,
// csh, nushell ...) give a backslash or a '!' a meaning even there.
const QStringList PosixShells = {QStringLiteral("sh"),   QStringLiteral("bash"), QStringLiteral("dash"),
                                 QStringLiteral("zsh"),  QStringLiteral("ksh"),  QStringLiteral("ksh93"),
                                 QStringLiteral("mksh"), QStringLiteral("lksh"), QStringLiteral("pdksh"),
                                 QStringLiteral("oksh"), QStringLiteral("ash"),  QStringLiteral("yash"),
                                 QStringLiteral("posh"), QStringLiteral("rbash")};
const QString FallbackShell = QStringLiteral("/bin/sh");

// PowerShell ends a single-quoted string at any of these and reads a doubled one as itself.
const QString PowerShellQuotes = QStringLiteral("'\u2018\u2019\u201A\u201B");

// How each assistant program resumes: the second takes a subcommand, the third resumes its latest
// session and takes no identifier, the others an option with the identifier.
const QString ResumeSubcommand = QStringLiteral(" resume");
const QString ResumeOption = QStringLiteral(" --resume");
const QStringList ProgramEndings = {QStringLiteral(".sh"), QStringLiteral(".js"), QStringLiteral(".mjs"),
                                    QStringLiteral(".exe")};

QString DefaultPromptLabel() { return Translate(QStringLiteral("Launch.PromptDefault")); }

// ParsePlaceholder for the word between the braces.
QString PlaceholderKind(QStringView Word, QString& Prompt) {
  for (const QString& Kind :
       {PlaceholderFiles, PlaceholderFile, PlaceholderName, PlaceholderFolder, PlaceholderOtherFolder})
    if (Word.compare(Kind, Qt::CaseInsensitive) == 0)
      return Kind;
  const QString Lead = PlaceholderPrompt + PromptSeparator;
  if (Word.compare(PlaceholderPrompt, Qt::CaseInsensitive) == 0 || Word.startsWith(Lead, Qt::CaseInsensitive)) {
    Prompt = Word.mid(Lead.size()).trimmed().toString();
    if (Prompt.isEmpty())
      Prompt = DefaultPromptLabel();
    return PlaceholderPrompt;
  }
  return {};
}

// Calls Visit(Start, End, Kind, Prompt) for every placeholder of Text from left to right, the
// braces at Start and End; a brace that opens no placeholder is skipped as literal text. All opening
// braces before one closing brace share it, and the word is only viewed, never copied: the time stays
// in proportion to the length of Text however many braces it holds.
template <typename TVisit> void ForEachPlaceholder(const QString& Text, const TVisit& Visit) {
  qsizetype Close = -1;
  for (qsizetype Start = Text.indexOf(OpenMark); Start >= 0; Start = Text.indexOf(OpenMark, Start + 1)) {
    if (Close < Start) {
      Close = Text.indexOf(CloseMark, Start + 1);
      if (Close < 0)
        return;
    }
    QString Prompt;
    const QString Kind = PlaceholderKind(QStringView(Text).mid(Start + 1, Close - Start - 1), Prompt);
    if (Kind.isEmpty())
      continue;
    Visit(Start, Close, Kind, Prompt);
    Start = Close;
  }
}

// Labels that differ only in letter case are one label; this is the form they share.
QString LabelKey(const QString& Label) { return Label.toCaseFolded(); }

// The prompt labels of a command in order of first appearance, and each label's index by LabelKey.
struct TPrompts {
  QStringList Labels;
  QHash<QString, qsizetype> Index;
};

TPrompts PromptsOf(const QString& Command) {
  TPrompts P;
  ForEachPlaceholder(Command, [&](qsizetype, qsizetype, const QString& Kind, const QString& Prompt) {
    if (Kind != PlaceholderPrompt)
      return;
    const QString Key = LabelKey(Prompt);
    if (!P.Index.contains(Key)) {
      P.Index.insert(Key, P.Labels.size());
      P.Labels << Prompt;
    }
  });
  return P;
}

bool SpeaksPosixShell(const QString& Shell) { return PosixShells.contains(LastComponent(Shell)); }

QString WithoutPrompts(const QString& Command) {
  QString Result;
  qsizetype Done = 0;
  ForEachPlaceholder(Command, [&](qsizetype Start, qsizetype End, const QString& Kind, const QString&) {
    if (Kind != PlaceholderPrompt)
      return;
    Result += QStringView(Command).mid(Done, Start - Done);
    Done = End + 1;
  });
  Result += QStringView(Command).mid(Done);
  return Result;
}

// The first word of Cleaned: a quoted word up to its closing quote (included), else up to the first blank.
qsizetype FirstWordEnd(const QString& Cleaned) {
  const QChar First = Cleaned[0];
  if (First == u'"' || First == u'\'') {
    const qsizetype Close = Cleaned.indexOf(First, 1);
    return Close < 0 ? Cleaned.size() : Close + 1;
  }
  qsizetype End = 0;
  while (End < Cleaned.size() && !Cleaned[End].isSpace())
    ++End;
  return End;
}

QString ProgramName(const QString& Exe) {
  QString Name = Exe;
  if (Name.startsWith(u'"') || Name.startsWith(u'\'')) {
    const QChar Quote = Name[0];
    Name.remove(0, 1);
    if (Name.endsWith(Quote))
      Name.chop(1);
  }
  Name = Name.mid(Name.lastIndexOf(u'/') + 1).toLower();
  for (const QString& Ending : ProgramEndings)
    if (Name.endsWith(Ending)) {
      Name.chop(Ending.size());
      break;
    }
  return Name;
}

} // namespace

// ---- Placeholders

QString ParsePlaceholder(const QString& Text, qsizetype Start, QString& Prompt, qsizetype& EndPos) {
  Prompt.clear();
  EndPos = Text.indexOf(CloseMark, Start + 1);
  if (EndPos < 0)
    return {};
  return PlaceholderKind(QStringView(Text).mid(Start + 1, EndPos - Start - 1), Prompt);
}

QStringList CollectPrompts(const QString& Command) { return PromptsOf(Command).Labels; }

QString PromptLabel(const QString& Label) {
  return Label.endsWith(u':') || Label.endsWith(u'?') ? Label : Label + u':';
}

// ---- Quoting and expansion

QString FolderArgument(const QString& Dir) { return NormalizeFolder(Dir); }

QString QuoteShellArg(const QString& S, TShellKind Kind) {
  QString Quoted = QStringLiteral("'");
  for (const QChar C : S) {
    if (Kind == skPowerShell && PowerShellQuotes.contains(C))
      Quoted += C;
    else if (Kind != skPowerShell && C == u'\'')
      Quoted += QStringLiteral("'\\'"); // close, an escaped quote, open again
    Quoted += C;
  }
  return Quoted + u'\'';
}

QString QuoteShellText(const QString& S, TShellKind Kind) {
  // Single quotes keep typed text exactly as typed, so it takes the same form as a path.
  return QuoteShellArg(S, Kind);
}

QString ExpandCommand(const QString& Command, TShellKind Kind, const QString& Dir, const QStringList& Files,
                      const QString& OtherDir, const QStringList& Answers) {
  if (!Command.contains(OpenMark))
    return Command;
  const QHash<QString, qsizetype> Prompts = PromptsOf(Command).Index;
  auto ValueOf = [&](const QString& Placeholder, const QString& Prompt) -> QString {
    if (Placeholder == PlaceholderFiles) {
      QStringList Quoted;
      for (const QString& F : Files)
        Quoted << QuoteShellArg(F, Kind);
      return Quoted.join(FileSeparator);
    }
    if (Placeholder == PlaceholderFile)
      return Files.isEmpty() ? QString() : QuoteShellArg(Files.first(), Kind);
    if (Placeholder == PlaceholderName)
      return Files.isEmpty() ? QString() : QuoteShellArg(LastComponent(Files.first()), Kind);
    if (Placeholder == PlaceholderFolder)
      return QuoteShellArg(FolderArgument(Dir), Kind);
    if (Placeholder == PlaceholderOtherFolder)
      return OtherDir.isEmpty() ? QString() : QuoteShellArg(FolderArgument(OtherDir), Kind);
    const qsizetype I = Prompts.value(LabelKey(Prompt));
    return QuoteShellText(I < Answers.size() ? Answers[I] : QString(), Kind);
  };
  QString Result;
  qsizetype Done = 0;
  ForEachPlaceholder(Command, [&](qsizetype Start, qsizetype End, const QString& Placeholder, const QString& Prompt) {
    Result += QStringView(Command).mid(Done, Start - Done);
    Result += ValueOf(Placeholder, Prompt);
    Done = End + 1;
  });
  Result += QStringView(Command).mid(Done);
  return Result;
}

// ---- Shell and terminal

QStringList ShellCommand(const TLauncher& L) {
  const QString C = L.Command.trimmed();
  if (L.ShellKind == skPowerShell) {
    QStringList Args{PowerShellProgram(), QStringLiteral("-NoLogo"), QStringLiteral("-NoExit")};
    if (!C.isEmpty())
      Args << QStringLiteral("-Command") << C;
    return Args;
  }
  const QString Shell = DefaultShellProgram();
  if (C.isEmpty())
    return {Shell};
  // Interactive, so the user's start-up files set the search path as in any terminal; a line break,
  // not ';', ends the command, since a comment at its end would swallow the rest of the line.
  return {SpeaksPosixShell(Shell) ? Shell : FallbackShell, QStringLiteral("-i"), QStringLiteral("-c"),
          C + QStringLiteral("\nexec ") + QuoteForCommandLine(Shell)};
}

QStringList TerminalCommand(const TLauncher& L, const QString& Dir, const QString& TerminalHost) {
  const QStringList Hosts = TerminalHostNames();
  QString Program = Hosts[1]; // the console host is the xterm program itself
  if (TerminalHost.compare(Hosts[0], Qt::CaseInsensitive) == 0) {
    Program = TerminalProgram();
    if (Program.isEmpty())
      throw Exception(TranslateFmt(QStringLiteral("Launch.NoTerminal"), {Hosts[1]}));
  }
  return TerminalArguments(Program, FolderArgument(Dir), ShellCommand(L));
}

void StartInTerminal(const TLauncher& L, const QString& Dir, const QString& TerminalHost) {
  const QStringList Argv = TerminalCommand(L, Dir, TerminalHost);
  if (!StartDetached(Argv, FolderArgument(Dir))) {
    const int Error = errno;
    throw Exception(
        TranslateFmt(QStringLiteral("Launch.StartFailed"), {QuotedName(Argv.first()), qt_error_string(Error)}));
  }
}

bool TLauncher::Run(const QString& Dir, const QString& TerminalHost, const QStringList& Files, const QString& OtherDir,
                    const QStringList& Answers, const TApproveRun& Approve) const {
  if (!IsFolder(Dir))
    throw Exception(TranslateFmt(QStringLiteral("Launch.NoFolder"), {QuotedName(Dir)}));
  TLauncher Expanded = *this;
  Expanded.Command = ExpandCommand(Command, ShellKind, Dir, Files, OtherDir, Answers);
  if (Approve && !Approve(Expanded.Command))
    return false;
  StartInTerminal(Expanded, Dir, TerminalHost);
  return true;
}

bool RunWithPrompts(const TLauncher& L, const QString& Dir, const QString& TerminalHost, const QStringList& Files,
                    const QString& OtherDir, const TAskAnswers& Ask, const TApproveRun& Approve) {
  const QStringList Prompts = CollectPrompts(L.Command);
  QStringList Answers;
  if (!Prompts.isEmpty()) {
    QStringList Labels;
    for (const QString& Prompt : Prompts)
      Labels << PromptLabel(Prompt);
    if (!Ask || !Ask(L.Name, Labels, Answers))
      return false;
  }
  return L.Run(Dir, TerminalHost, Files, OtherDir, Answers, Approve);
}

// ---- Assistant programs

bool ParseAssistantCommand(const QString& Command, QString& Cleaned, QString& Exe, QString& Args, QString& Program) {
  Exe.clear();
  Args.clear();
  Program.clear();
  Cleaned = WithoutPrompts(Command).trimmed();
  if (Cleaned.isEmpty())
    return false;
  const qsizetype End = FirstWordEnd(Cleaned);
  Exe = Cleaned.left(End);
  Args = Cleaned.mid(End);
  const QString Name = ProgramName(Exe);
  if (AssistantProgramNames().contains(Name))
    Program = Name;
  return !Program.isEmpty();
}

QString AssistantProgramOf(const QString& Command) {
  QString Cleaned, Exe, Args, Program;
  ParseAssistantCommand(Command, Cleaned, Exe, Args, Program);
  return Program;
}

QString ResumeCommand(const QString& Command, const QString& SessionId, TShellKind Kind) {
  QString Cleaned, Exe, Args, Program;
  if (!ParseAssistantCommand(Command, Cleaned, Exe, Args, Program))
    return {};
  const QString Id = SessionId.isEmpty() ? QString() : u' ' + QuoteShellArg(SessionId, Kind);
  const QStringList Names = AssistantProgramNames();
  if (Program == Names[1])
    return Exe + ResumeSubcommand + Id + Args;
  if (Program == Names[2])
    return Cleaned + ResumeOption;
  return Cleaned + ResumeOption + Id;
}

bool HasResumeForm(const QString& Command) { return !ResumeCommand(Command, QString()).isEmpty(); }

TLauncher ResumeLauncher(const TLauncher& L, const QString& SessionId) {
  TLauncher Copy = L;
  const QString C = ResumeCommand(L.Command, SessionId, L.ShellKind);
  if (!C.isEmpty())
    Copy.Command = C;
  return Copy;
}
