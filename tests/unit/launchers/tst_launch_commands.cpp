// Command templates: placeholders, quoting for both shell kinds (checked against real shells),
// the shell's and the terminals' argument vectors, and the resume forms of the assistant programs.
#include "uLang.h"
#include "uLaunchRun.h"
#include "uPlatformRun.h"
#include "uTestSupport.h"
#include "uTypes.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Feeds templates and launchers to the functions under test and compares the exact string or
// argument list that comes back. Most checks are table-driven: a slot ending in _data fills rows,
// and the slot of the same name fetches one row per run. Only posixQuotingInRealShells starts
// shells; the other tests compare results as values. The steps build on each other: parsed
// placeholders give the prompt labels, the labels decide which answer goes where, and the resume
// forms drop the prompts again. Registering TShellKind as a metatype lets it be a column of such a
// table.
Q_DECLARE_METATYPE(TShellKind)

namespace {

// Each entry means something to a shell when left unquoted: substitutions, separators, globs,
// blanks, a leading dash, the empty string. Entries with "touch pwned" would also create a file if
// a shell ran them, which posixQuotingInRealShells looks for afterwards.
QStringList HostileNames() {
  return {QStringLiteral("$(touch pwned)"),
          QStringLiteral("a'b"),
          QStringLiteral("`touch pwned`"),
          QStringLiteral("x\"y"),
          QStringLiteral("back\\slash\\"),
          QStringLiteral("new\nline"),
          QStringLiteral("semi; touch pwned"),
          QString(),
          QStringLiteral("'"),
          QStringLiteral("''"),
          QStringLiteral("$HOME ${PATH}"),
          QStringLiteral("* ?"),
          QStringLiteral("-n"),
          QStringLiteral("tab\there"),
          QStringLiteral("\u00FC\u00F1 \u20AC !x")};
}

} // namespace

// Qt Test pairs a slot with its data by name: parsePlaceholder_data supplies the rows of
// parsePlaceholder. Rename both together, or the test runs without its rows and QFETCH fails.
class TLaunchCommandsTest : public QObject {
  Q_OBJECT

private slots:
  void parsePlaceholder_data();
  void parsePlaceholder();
  void collectPrompts();
  void posixQuotingInRealShells_data();
  void posixQuotingInRealShells();
  void powerShellQuoting_data();
  void powerShellQuoting();
  void expandCommand_data();
  void expandCommand();
  void manyBraces_data();
  void manyBraces();
  void shellCommand();
  void terminalArguments_data();
  void terminalArguments();
  void terminalHostChoice();
  void resumeCommand_data();
  void resumeCommand();
  void resumeLauncher();
};

// EndPos is the index of the closing brace, not the position after it: in "x{file}y" the mark
// opens at 1 and closes at 6. Without a closing brace it is -1. An unknown word gives an empty
// Kind but still a valid EndPos, so a caller can tell "closed but not ours" from "never closed".
void TLaunchCommandsTest::parsePlaceholder_data() {
  QTest::addColumn<QString>("Text");
  QTest::addColumn<int>("Start");
  QTest::addColumn<QString>("Kind");
  QTest::addColumn<QString>("Prompt");
  QTest::addColumn<int>("EndPos");
  // Taken from Translate instead of spelled out, so the rows hold in whichever language is active.
  const QString Default = Translate(QStringLiteral("Launch.PromptDefault"));
  QTest::newRow("file") << "x{file}y" << 1 << "file"
                        << "" << 6;
  QTest::newRow("upper case") << "{OtherFolder}" << 0 << "otherfolder"
                              << "" << 12;
  QTest::newRow("prompt with label") << "{ask: Branch name }" << 0 << "ask"
                                     << "Branch name" << 18;
  QTest::newRow("prompt upper case") << "{ASK:Tag}" << 0 << "ask"
                                     << "Tag" << 8;
  QTest::newRow("bare prompt") << "{ask}" << 0 << "ask" << Default << 4;
  QTest::newRow("empty label") << "{ask:  }" << 0 << "ask" << Default << 7;
  QTest::newRow("unknown word") << "{askme}" << 0 << ""
                                << "" << 6;
  // A blank inside the braces makes the word unknown, while the label after "ask:" is trimmed.
  QTest::newRow("word with blank") << "{ file}" << 0 << ""
                                   << "" << 6;
  QTest::newRow("no closing mark") << "{file" << 0 << ""
                                   << "" << -1;
  // Parsing starts at the outer brace and runs to the first closing one, so the word is "a{file"
  // and unknown. The inner {file} is found only when parsing starts at its own brace, as the
  // "nested mark" row of expandCommand_data shows.
  QTest::newRow("inner opening mark") << "{a{file}" << 0 << ""
                                      << "" << 7;
}

void TLaunchCommandsTest::parsePlaceholder() {
  QFETCH(QString, Text);
  QFETCH(int, Start);
  QFETCH(QString, Kind);
  QFETCH(QString, Prompt);
  QFETCH(int, EndPos);
  // Both output arguments start with values no row expects, so a call that leaves either of them
  // unset fails the comparison.
  QString GotPrompt = QStringLiteral("stale");
  qsizetype GotEnd = 99;
  QCOMPARE(ParsePlaceholder(Text, Start, GotPrompt, GotEnd), Kind);
  QCOMPARE(GotPrompt, Prompt);
  QCOMPARE(int(GotEnd), EndPos);
}

void TLaunchCommandsTest::collectPrompts() {
  const QString Default = Translate(QStringLiteral("Launch.PromptDefault"));
  // Labels come back once each, in order of first appearance and in their first spelling. Case is
  // ignored, so "message" folds into "Message"; {ask} and {ask:} share the default label. Five
  // marks thus give three labels, and ExpandCommand expects its answers in this same order.
  QCOMPARE(
      CollectPrompts(QStringLiteral("git commit -m {ask:Message} && git tag {ASK:message} {ask} {ask:} {ask:Tag}")),
      (QStringList{"Message", Default, "Tag"}));
  // Other placeholders, unknown words and an unclosed "{ask" yield no prompt.
  QCOMPARE(CollectPrompts(QStringLiteral("make {file} {nothing} {ask")), QStringList());
  // A colon is added unless the label already ends in a colon or a question mark.
  QCOMPARE(PromptLabel(QStringLiteral("Name")), QStringLiteral("Name:"));
  QCOMPARE(PromptLabel(QStringLiteral("Name:")), QStringLiteral("Name:"));
  QCOMPARE(PromptLabel(QStringLiteral("Really?")), QStringLiteral("Really?"));
}

void TLaunchCommandsTest::posixQuotingInRealShells_data() {
  QTest::addColumn<QString>("Name");
  // The newline in one of the names becomes "|" in the row's title only, which keeps the title on
  // one line; the row's value keeps the newline.
  for (const QString& Name : HostileNames())
    QTest::newRow(qPrintable(QString(Name).replace(u'\n', u'|'))) << Name;
}

// Lets the shell itself undo the quoting: printf %s prints its argument without adding a newline,
// so the output must equal the name character for character.
void TLaunchCommandsTest::posixQuotingInRealShells() {
  QFETCH(QString, Name);
  QTemporaryDir Work;
  for (const QString& Shell : {QStringLiteral("/bin/sh"), QStringLiteral("/bin/bash")}) {
    // A shell that is not installed is skipped, not counted as a failure.
    if (!QFile::exists(Shell))
      continue;
    // The two functions may spell the quoting differently; what counts is that a POSIX shell reads
    // both back as the same single word.
    for (const QString& Quoted : {QuoteShellArg(Name, skDefault), QuoteShellText(Name, skDefault)}) {
      QString Output;
      QCOMPARE(RunAndCapture(Shell, {QStringLiteral("-c"), QStringLiteral("printf %s ") + Quoted}, Work.path(), Output),
               0);
      QCOMPARE(Output, Name);
    }
  }
  // The shells ran in this directory, so an executed "touch pwned" would have left a file here.
  // Hidden entries are listed too.
  QCOMPARE(QDir(Work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// In a PowerShell single-quoted string only the quote itself needs doubling; $, double quotes and
// backslashes are literal, so 'C:\' is complete as it stands.
void TLaunchCommandsTest::powerShellQuoting_data() {
  QTest::addColumn<QString>("Text");
  QTest::addColumn<QString>("Quoted");
  QTest::newRow("plain") << "/home/u/a b"
                         << "'/home/u/a b'";
  QTest::newRow("single quote") << "it's"
                                << "'it''s'";
  // PowerShell also accepts the typographic single quotes U+2018 to U+201B as string delimiters.
  // Each must be doubled as itself, or it would end the string early.
  QTest::newRow("typographic quotes") << "\u2018a\u2019 \u201Ab\u201B"
                                      << "'\u2018\u2018a\u2019\u2019 \u201A\u201Ab\u201B\u201B'";
  QTest::newRow("subexpression") << "$(calc)"
                                 << "'$(calc)'";
  QTest::newRow("double quote") << "x\"y"
                                << "'x\"y'";
  QTest::newRow("trailing backslash") << "C:\\"
                                      << "'C:\\'";
  QTest::newRow("empty") << ""
                         << "''";
}

void TLaunchCommandsTest::powerShellQuoting() {
  QFETCH(QString, Text);
  QFETCH(QString, Quoted);
  QCOMPARE(QuoteShellArg(Text, skPowerShell), Quoted);
  QCOMPARE(QuoteShellText(Text, skPowerShell), Quoted);
}

// Values are inserted already quoted, so templates carry no quotes around their marks. With
// nothing to insert, file and folder marks vanish completely, while a prompt without an answer
// becomes '' and so still counts as an argument.
void TLaunchCommandsTest::expandCommand_data() {
  QTest::addColumn<QString>("Command");
  QTest::addColumn<TShellKind>("Kind");
  QTest::addColumn<QString>("Dir");
  QTest::addColumn<QStringList>("Files");
  QTest::addColumn<QString>("OtherDir");
  QTest::addColumn<QStringList>("Answers");
  QTest::addColumn<QString>("Expanded");
  const QStringList Two = {"/d/a b", "/d/c'd"};
  QTest::newRow("no marks") << "make  all" << skDefault << "/d" << Two << "" << QStringList() << "make  all";
  QTest::newRow("no files") << "ls {files}|{file}|{name}|" << skDefault << "/d" << QStringList() << "/o"
                            << QStringList() << "ls |||";
  QTest::newRow("files and other folder") << "cp {files} {otherfolder}" << skDefault << "/d" << Two << "/o/"
                                          << QStringList() << "cp '/d/a b' '/d/c'\\''d' '/o'";
  // With several files selected, {file} and {name} take the first one only; {files} inserts them
  // all, each quoted on its own and separated by blanks.
  QTest::newRow("file and name") << "{file} {name}" << skDefault << "/d" << Two << "" << QStringList()
                                 << "'/d/a b' 'a b'";
  QTest::newRow("name of a folder") << "{name}" << skDefault << "/d" << QStringList{"/d/sub/"} << "" << QStringList()
                                    << "'sub'";
  // The trailing delimiter is cut from a folder such as "/home/u/", but the root must stay "/",
  // since cutting it would leave an empty path.
  QTest::newRow("root folder") << "cd {folder}" << skDefault << "/" << QStringList() << "" << QStringList() << "cd '/'";
  QTest::newRow("trailing delimiter") << "{FOLDER}" << skDefault << "/home/u/" << QStringList() << "" << QStringList()
                                      << "'/home/u'";
  QTest::newRow("no other folder") << "x{otherfolder}y" << skDefault << "/d" << QStringList() << "" << QStringList()
                                   << "xy";
  QTest::newRow("one answer for two cases")
      << "git commit -m {ask:Message} && echo {ASK:message}" << skDefault << "/d" << QStringList() << ""
      << QStringList{"it's"} << "git commit -m 'it'\\''s' && echo 'it'\\''s'";
  // Answers are matched by label, not by mark. The labels are B and A, so "1" belongs to B and "2"
  // to A; the third mark, b, is B again and gets "1".
  QTest::newRow("answers by label") << "{ask:B} {ask:A} {ask:b}" << skDefault << "/d" << QStringList() << ""
                                    << QStringList{"1", "2"} << "'1' '2' '1'";
  QTest::newRow("missing answer") << "x {ask:A} {ask:B}" << skDefault << "/d" << QStringList() << "" << QStringList{"1"}
                                  << "x '1' ''";
  QTest::newRow("default labels are one")
      << "{ask} {ask:}" << skDefault << "/d" << QStringList() << "" << QStringList{"v"} << "'v' 'v'";
  // Braces that form no known placeholder pass through unchanged, which keeps awk programs and the
  // like usable in a template.
  QTest::newRow("literal marks") << "awk '{print $1}' {file" << skDefault << "/d" << Two << "" << QStringList()
                                 << "awk '{print $1}' {file";
  // After the outer brace proves literal, the scan goes on at the next character and not behind
  // the closing brace; otherwise the inner {file} would be skipped.
  QTest::newRow("nested mark") << "{a{file}}" << skDefault << "/d" << QStringList{"/x"} << "" << QStringList()
                               << "{a'/x'}";
  QTest::newRow("hostile answer") << "echo {ask}" << skDefault << "/d" << QStringList() << ""
                                  << QStringList{"$(touch pwned)"} << "echo '$(touch pwned)'";
  QTest::newRow("powershell") << "Get-Item {files} {folder} {ask}" << skPowerShell << "/d/it's" << Two << ""
                              << QStringList{"a'b"} << "Get-Item '/d/a b' '/d/c''d' '/d/it''s' 'a''b'";
}

void TLaunchCommandsTest::expandCommand() {
  QFETCH(QString, Command);
  QFETCH(TShellKind, Kind);
  QFETCH(QString, Dir);
  QFETCH(QStringList, Files);
  QFETCH(QString, OtherDir);
  QFETCH(QStringList, Answers);
  QFETCH(QString, Expanded);
  QCOMPARE(ExpandCommand(Command, Kind, Dir, Files, OtherDir, Answers), Expanded);
}

// Bodies with up to a million openings, covering unclosed, closed once and all closed. Prompts,
// Expanded and Resumed are the results of CollectPrompts, ExpandCommand and ResumeCommand for the
// same body.
void TLaunchCommandsTest::manyBraces_data() {
  QTest::addColumn<QString>("Body");       // follows "claude "
  QTest::addColumn<QStringList>("Prompts");
  QTest::addColumn<QString>("Expanded");   // of the body, for the file /x and the answer v
  QTest::addColumn<QString>("Resumed");    // the body in the resume form
  constexpr qsizetype N = 1000000;
  const QString Braces(N, u'{');
  const QString Asks = QStringLiteral("{ask:").repeated(N);
  QTest::newRow("opening braces") << Braces << QStringList() << Braces << Braces;
  QTest::newRow("opening braces, one closing") << Braces + u'}' << QStringList() << Braces + u'}' << Braces + u'}';
  // Only the last brace forms {file}; the other N - 1 stay as text. The resume form removes
  // prompts only, so there {file} remains.
  QTest::newRow("opening braces before a placeholder")
      << Braces + QStringLiteral("file}") << QStringList() << QString(N - 1, u'{') + QStringLiteral("'/x'")
      << Braces + QStringLiteral("file}");
  QTest::newRow("prompt openings") << Asks << QStringList() << Asks << Asks;
  // The first opening takes everything up to the one closing brace as its label.
  QTest::newRow("prompt openings, one closing")
      << Asks + u'}' << QStringList{QStringLiteral("{ask:").repeated(N - 1)} << QStringLiteral("'v'") << QString();
  QString Distinct;
  QStringList Labels;
  // Gives 250000 different labels but manyBraces passes a single answer: the first mark becomes
  // 'v' and the other 249999 become ''. This row makes the label lookup grow with the number of
  // prompts, not just the brace scan.
  for (int I = 0; I < N / 4; ++I) {
    Distinct += QStringLiteral("{ask:%1}").arg(I);
    Labels << QString::number(I);
  }
  QTest::newRow("distinct prompts") << Distinct << Labels
                                    << QStringLiteral("'v'") + QStringLiteral("''").repeated(N / 4 - 1) << QString();
}

// Every brace of a long command is looked at a bounded number of times; a search per brace would
// take minutes here.
void TLaunchCommandsTest::manyBraces() {
  QFETCH(QString, Body);
  QFETCH(QStringList, Prompts);
  QFETCH(QString, Expanded);
  QFETCH(QString, Resumed);
  const QString Command = QStringLiteral("claude ") + Body;
  QCOMPARE(CollectPrompts(Command), Prompts);
  QCOMPARE(ExpandCommand(Command, skDefault, "/d", {"/x"}, "", {"v"}), QStringLiteral("claude ") + Expanded);
  // Removing the prompts can leave only "claude " behind; ResumeCommand trims that before it
  // appends the option, hence the trimmed() on the expected side.
  QCOMPARE(ResumeCommand(Command, QString()),
           (QStringLiteral("claude ") + Resumed).trimmed() + QStringLiteral(" --resume"));
  QString Prompt;
  qsizetype End = 0;
  // The first brace opens a prompt exactly in the rows that expect labels; in the others it is
  // unclosed or starts an unknown word, and the kind is empty.
  QCOMPARE(ParsePlaceholder(Command, Command.indexOf(u'{'), Prompt, End),
           Prompts.isEmpty() ? QString() : PlaceholderPrompt);
}

// An empty command gives the bare shell. With a command, the shell runs it and then replaces
// itself with a fresh interactive one, so the window stays open after the command ends.
void TLaunchCommandsTest::shellCommand() {
  const TTestPath Path; // no pwsh
  {
    const TEnvVar Shell("SHELL", "/bin/bash");
    QCOMPARE(ShellCommand({"S", skDefault, "", ""}), QStringList{"/bin/bash"});
    // The exec must stand on a line of its own: after a semicolon it would become part of the "#
    // my note" comment and never run. The blanks around the command are trimmed.
    QCOMPARE(ShellCommand({"S", skDefault, "  claude # my note  ", ""}),
             (QStringList{"/bin/bash", "-i", "-c", "claude # my note\nexec /bin/bash"}));
  }
  {
    // fish reads backslashes inside single quotes: the command goes through /bin/sh, then fish opens.
    const TEnvVar Shell("SHELL", "/usr/bin/fish");
    QCOMPARE(ShellCommand({"S", skDefault, "", ""}), QStringList{"/usr/bin/fish"});
    QCOMPARE(ShellCommand({"S", skDefault, "make", ""}),
             (QStringList{"/bin/sh", "-i", "-c", "make\nexec /usr/bin/fish"}));
  }
  // PowerShell needs no second shell, because -NoExit keeps it open. -Command comes last, since
  // PowerShell takes everything after it as command text.
  QCOMPARE(ShellCommand({"P", skPowerShell, "", ""}), (QStringList{"powershell", "-NoLogo", "-NoExit"}));
  QCOMPARE(ShellCommand({"P", skPowerShell, " Get-ChildItem ", ""}),
           (QStringList{"powershell", "-NoLogo", "-NoExit", "-Command", "Get-ChildItem"}));
}

// Terminals differ in how they take a folder and in what introduces the command: "--", "-e", "-x"
// or, for kitty, nothing. The blank in "/w d" shows that the folder stays inside one argument and
// gets no shell quoting.
void TLaunchCommandsTest::terminalArguments_data() {
  QTest::addColumn<QString>("Program");
  QTest::addColumn<QStringList>("Expected");
  const QStringList C = {"/bin/sh", "-i", "-c", "echo 'a b'"};
  // This one and xterm get no folder argument, so the argument list alone does not carry the
  // folder.
  QTest::newRow("alternative") << "x-terminal-emulator" << QStringList{"x-terminal-emulator", "-e"} + C;
  QTest::newRow("gnome") << "gnome-terminal" << QStringList{"gnome-terminal", "--working-directory=/w d", "--"} + C;
  QTest::newRow("konsole") << "konsole" << QStringList{"konsole", "--workdir", "/w d", "-e"} + C;
  QTest::newRow("xfce") << "xfce4-terminal" << QStringList{"xfce4-terminal", "--working-directory=/w d", "-x"} + C;
  QTest::newRow("kitty") << "kitty" << QStringList{"kitty", "--directory", "/w d"} + C;
  QTest::newRow("alacritty") << "alacritty" << QStringList{"alacritty", "--working-directory", "/w d", "-e"} + C;
  // tilix takes the command as one string, so the vector is joined with shell quoting. Plain words
  // stay bare, while echo 'a b' is quoted once more, each inner quote becoming '\''.
  QTest::newRow("command as text") << "tilix"
                                   << QStringList{"tilix", "--working-directory=/w d", "-e",
                                                  "/bin/sh -i -c 'echo '\\''a b'\\'''"};
  QTest::newRow("console") << "xterm" << QStringList{"xterm", "-e"} + C;
}

void TLaunchCommandsTest::terminalArguments() {
  QFETCH(QString, Program);
  QFETCH(QStringList, Expected);
  QCOMPARE(TerminalArguments(Program, QStringLiteral("/w d"), {"/bin/sh", "-i", "-c", "echo 'a b'"}), Expected);
}

// An unrecognised host name falls back to xterm, whereas "terminal", in either case, asks for a
// terminal found on the path and throws when there is none.
void TLaunchCommandsTest::terminalHostChoice() {
  const TTestPath Path;
  const TEnvVar Shell("SHELL", "/bin/sh");
  const TLauncher L{"S", skDefault, "", ""};
  QCOMPARE(TerminalCommand(L, "/w/", "xterm"), (QStringList{"xterm", "-e", "/bin/sh"}));
  QCOMPARE(TerminalCommand(L, "/w", "something else"), (QStringList{"xterm", "-e", "/bin/sh"}));
  // Must come before AddScript: once konsole is on the test path, the search succeeds and nothing
  // is thrown.
  QVERIFY_THROWS_EXCEPTION(Exception, TerminalCommand(L, "/w", "terminal"));
  Path.AddScript(QStringLiteral("konsole"), "#!/bin/sh\n");
  // The folder "/w/" loses its trailing slash on the way to --workdir.
  QCOMPARE(TerminalCommand(L, "/w/", "Terminal"), (QStringList{"konsole", "--workdir", "/w", "-e", "/bin/sh"}));
}

// The program is recognised by the file name of the first word, ignoring quotes, folder, case and
// a script ending, and it must match in full. An empty Program column means no resume form, and
// then Resume is empty as well.
void TLaunchCommandsTest::resumeCommand_data() {
  QTest::addColumn<QString>("Command");
  QTest::addColumn<QString>("Id");
  QTest::addColumn<QString>("Program");
  QTest::addColumn<QString>("Resume");
  QTest::newRow("claude latest") << "claude"
                                 << ""
                                 << "claude"
                                 << "claude --resume";
  QTest::newRow("claude session") << "claude --verbose"
                                  << "4f2a-9c"
                                  << "claude"
                                  << "claude --verbose --resume '4f2a-9c'";
  // For codex, resume is a subcommand and goes directly behind the program, before the existing
  // options; the other programs get --resume at the end.
  QTest::newRow("codex session") << "codex --model o3"
                                 << "0199-ab"
                                 << "codex"
                                 << "codex resume '0199-ab' --model o3";
  QTest::newRow("codex latest") << "codex"
                                << ""
                                << "codex"
                                << "codex resume";
  // The given id is dropped, so a caller cannot rely on that session being the one resumed.
  QTest::newRow("gemini never takes an id") << "gemini -m pro"
                                            << "x1"
                                            << "gemini"
                                            << "gemini -m pro --resume";
  QTest::newRow("copilot session") << "copilot"
                                   << "s1"
                                   << "copilot"
                                   << "copilot --resume 's1'";
  QTest::newRow("quoted full path with ending") << "\"/opt/my tools/Claude.JS\" --verbose"
                                                << ""
                                                << "claude"
                                                << "\"/opt/my tools/Claude.JS\" --verbose --resume";
  QTest::newRow("single-quoted path, prompt removed") << "'/opt/x/codex' {ask:Task}"
                                                      << "s"
                                                      << "codex"
                                                      << "'/opt/x/codex' resume 's'";
  QTest::newRow("prompt first") << "{ask:Prompt} claude"
                                << ""
                                << "claude"
                                << "claude --resume";
  // Only the prompt is cut out, not the blanks around it, which leaves two blanks in the middle;
  // blanks at the ends are trimmed. {otherfolder} stays for ExpandCommand to fill in later.
  QTest::newRow("other placeholders stay") << "claude {ask:P} --add-dir {otherfolder}"
                                           << ""
                                           << "claude"
                                           << "claude  --add-dir {otherfolder} --resume";
  QTest::newRow("program ending") << "/usr/local/bin/codex.sh"
                                  << ""
                                  << "codex"
                                  << "/usr/local/bin/codex.sh resume";
  QTest::newRow("upper case") << "CODEX"
                              << ""
                              << "codex"
                              << "CODEX resume";
  // The id is quoted like any other value, so its quotes and semicolons stay part of one argument.
  QTest::newRow("hostile id") << "claude"
                              << "x'; touch pwned; '"
                              << "claude"
                              << "claude --resume 'x'\\''; touch pwned; '\\'''";
  QTest::newRow("other program") << "vim {file}"
                                 << ""
                                 << ""
                                 << "";
  QTest::newRow("similar name") << "claudex"
                                << ""
                                << ""
                                << "";
  // Only the first word is looked at; an assistant started through another program is not
  // recognised.
  QTest::newRow("through another program") << "npx claude"
                                           << ""
                                           << ""
                                           << "";
  QTest::newRow("only a prompt") << "{ask}"
                                 << ""
                                 << ""
                                 << "";
  QTest::newRow("empty") << ""
                         << ""
                         << ""
                         << "";
}

void TLaunchCommandsTest::resumeCommand() {
  QFETCH(QString, Command);
  QFETCH(QString, Id);
  QFETCH(QString, Program);
  QFETCH(QString, Resume);
  QCOMPARE(AssistantProgramOf(Command), Program);
  QCOMPARE(ResumeCommand(Command, Id), Resume);
  // HasResumeForm must agree with AssistantProgramOf: true exactly when a program is recognised.
  QCOMPARE(HasResumeForm(Command), !Program.isEmpty());
}

// Exe keeps its quotes and Args its leading blank, so the two joined give Cleaned again and a
// subcommand can be put between them. Program is the bare name.
void TLaunchCommandsTest::resumeLauncher() {
  QString Cleaned, Exe, Args, Program;
  QVERIFY(ParseAssistantCommand("  {ask:Goal} \"/opt/a b/claude\" -p {ask:Goal} ", Cleaned, Exe, Args, Program));
  QCOMPARE(Cleaned, QStringLiteral("\"/opt/a b/claude\" -p"));
  QCOMPARE(Exe, QStringLiteral("\"/opt/a b/claude\""));
  QCOMPARE(Args, QStringLiteral(" -p"));
  QCOMPARE(Program, QStringLiteral("claude"));

  const TLauncher Pwsh{"Claude", skPowerShell, "claude {ask:Goal}", "Ctrl+3"};
  const TLauncher Resumed = ResumeLauncher(Pwsh, "a'b");
  // The name, shell kind and shortcut carry over and only the command changes. The id is quoted
  // for the launcher's own shell: PowerShell doubles the quote, giving 'a''b'.
  QCOMPARE(Resumed, (TLauncher{"Claude", skPowerShell, "claude --resume 'a''b'", "Ctrl+3"}));
  // A resumed launcher has nothing left to ask the user.
  QVERIFY(CollectPrompts(Resumed.Command).isEmpty());
  const TLauncher Plain{"Make", skDefault, "make", ""};
  // A launcher without a resume form comes back unchanged, and the id is ignored.
  QCOMPARE(ResumeLauncher(Plain, "x"), Plain);
}

QTEST_GUILESS_MAIN(TLaunchCommandsTest)
#include "tst_launch_commands.moc"
