// Shell quoting, editor command templates and starting an editor.
#include "uPlatformCommand.h"
#include "uPlatformRun.h"
#include "uTestSupport.h"
#include "uTypes.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <unistd.h>

namespace {

// Names that do harm when a shell sees them unquoted: each would create "pwned" or change the words.
void AddHostileNames() {
  // Callers must have added one QString column named "Name" first, because each row here supplies
  // exactly one value. Both users of this list do so before calling.
  QTest::newRow("plain") << QStringLiteral("report.txt");
  QTest::newRow("blanks") << QStringLiteral("my  file .txt");
  QTest::newRow("tab") << QStringLiteral("a\tb");
  QTest::newRow("single quote") << QStringLiteral("it's");
  QTest::newRow("only quotes") << QStringLiteral("'''");
  QTest::newRow("double quotes") << QStringLiteral("say \"hi\"");
  QTest::newRow("command substitution") << QStringLiteral("$(touch pwned)");
  QTest::newRow("backticks") << QStringLiteral("`touch pwned`");
  // Wrapped naively in single quotes, this name would end the quoting after x, run touch, and open
  // a new quote at the end. The next row does the same to double quotes.
  QTest::newRow("quote breakout") << QStringLiteral("x' ; touch pwned ; '");
  QTest::newRow("double-quote breakout") << QStringLiteral("x\" ; touch pwned ; \"");
  QTest::newRow("separators") << QStringLiteral("a;touch pwned|touch pwned&&touch pwned");
  // The name ends in a newline, so the captured output has to come back untrimmed for the
  // comparison to hold.
  QTest::newRow("newline") << QStringLiteral("a\ntouch pwned\n");
  QTest::newRow("leading dash") << QStringLiteral("-n");
  QTest::newRow("variable") << QStringLiteral("$HOME${PATH}");
  QTest::newRow("glob") << QStringLiteral("*");
  QTest::newRow("tilde") << QStringLiteral("~");
  QTest::newRow("redirection") << QStringLiteral(">pwned");
  QTest::newRow("backslashes") << QStringLiteral("a\\b\\");
  QTest::newRow("history and comment") << QStringLiteral("!x #y");
  QTest::newRow("non-ASCII") << QStringLiteral("grüße 日本 €");
  // An empty name must still count as one word: hostileFileNameStaysOneWord expects "ed" followed
  // by an empty argument, not "ed" alone.
  QTest::newRow("empty") << QString();
}

// Drops one final newline before splitting, so "a\nb\n" gives two lines and not a third, empty
// one. An empty file gives a list with one empty string.
QStringList ReadLines(const QString& Path) {
  QString Text = QString::fromUtf8(ReadTestFile(Path));
  if (Text.endsWith(u'\n'))
    Text.chop(1);
  return Text.split(u'\n');
}

// Zombie children of this process (state Z in /proc/<pid>/stat with our pid as parent).
int ZombieChildren() {
  int Count = 0;
  const QString Parent = QString::number(getpid());
  for (const QString& Entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    const QString Stat = QString::fromLatin1(ReadTestFile(QStringLiteral("/proc/%1/stat").arg(Entry)));
    // The program name stands in parentheses and may itself hold blanks or ")", so fields are
    // counted from the last ")". "42 (a b) Z 7 1" leaves "Z 7 1": the state, then the parent's
    // pid.
    const QStringList Fields = Stat.mid(Stat.lastIndexOf(u')') + 2).split(u' ');
    // A folder without a stat file, or a process that ended since the listing, yields a single
    // empty field; the size check keeps Fields[1] from being read there.
    if (Fields.size() > 1 && Fields[0] == QLatin1String("Z") && Fields[1] == Parent)
      ++Count;
  }
  return Count;
}

} // namespace

class TPlatformCommandTest : public QObject {
  Q_OBJECT

private slots:
  void quoteForms_data();
  void quoteForms();
  void quotedNamesSurviveTheShell_data();
  void quotedNamesSurviveTheShell();
  void splitCommandTemplate_data();
  void splitCommandTemplate();
  void hostileFileNameStaysOneWord_data();
  void hostileFileNameStaysOneWord();
  void runEditorStartsDetachedInTheFilesFolder();
  void runEditorFailures_data();
  void runEditorFailures();

private:
  const TTestPath FPrograms; // none: an editor given by name is not found
  // Shared by runEditorFailures and its data method. The file made for the "not executable" row
  // must still exist when the row runs, which a folder local to the data method would not allow.
  QTemporaryDir FDir;
};

// Words made of ASCII letters, digits and the punctuation in the second row stay bare; other
// words, the empty one included, get single quotes.
void TPlatformCommandTest::quoteForms_data() {
  QTest::addColumn<QString>("Arg");
  QTest::addColumn<QString>("Quoted");
  QTest::newRow("plain word") << "report.txt" << "report.txt";
  QTest::newRow("path of safe characters") << "/usr/bin/my-tool_2@x%y+z=w:v,u" << "/usr/bin/my-tool_2@x%y+z=w:v,u";
  QTest::newRow("option") << "-rf" << "-rf";
  QTest::newRow("empty") << "" << "''";
  QTest::newRow("blank") << "a b" << "'a b'";
  // Single quotes cannot hold a single quote, so the quoting ends, an escaped quote follows, and
  // the quoting starts again: 'it' then \' then 's'.
  QTest::newRow("single quote") << "it's" << "'it'\\''s'";
  QTest::newRow("dollar") << "$x" << "'$x'";
  QTest::newRow("non-ASCII") << "ä" << "'ä'";
}

void TPlatformCommandTest::quoteForms() {
  QFETCH(QString, Arg);
  QFETCH(QString, Quoted);
  QCOMPARE(QuoteForCommandLine(Arg), Quoted);
}

void TPlatformCommandTest::quotedNamesSurviveTheShell_data() {
  QTest::addColumn<QString>("Name");
  AddHostileNames();
}

void TPlatformCommandTest::quotedNamesSurviveTheShell() {
  QFETCH(QString, Name);
  QTemporaryDir Dir;
  QVERIFY(Dir.isValid());
  WriteTestFile(Dir.filePath(QStringLiteral("marker")), {}); // what an unquoted * would turn into
  // printf %s prints its argument unchanged, while echo could take "-n" as an option or interpret
  // backslashes. If the name fell apart into words, printf would join them without blanks, so "my
  // file .txt" would come back as "myfile.txt".
  const QString Command = QStringLiteral("printf %s ") + QuoteForCommandLine(Name);
  QString Output;
  // The shell runs inside Dir, so a file created by a stray command or redirection would appear
  // next to "marker" in the listing below.
  QCOMPARE(RunAndCapture(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), Command}, Dir.path(), Output), 0);
  QCOMPARE(Output, Name);
  QCOMPARE(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"marker"});
}

void TPlatformCommandTest::splitCommandTemplate_data() {
  QTest::addColumn<QString>("Template");
  QTest::addColumn<QStringList>("Argv");
  // The blank in this path shows that the file name goes in after the template is split; put in
  // earlier, it would become two arguments.
  const QString F = QStringLiteral("/home/u/my file.txt");
  QTest::newRow("bare placeholder") << "gedit %f" << QStringList{"gedit", F};
  QTest::newRow("double-quoted placeholder") << "gedit \"%f\"" << QStringList{"gedit", F};
  QTest::newRow("single-quoted placeholder") << "gedit '%f'" << QStringList{"gedit", F};
  QTest::newRow("no placeholder: appended") << "  kate   --new  " << QStringList{"kate", "--new", F};
  QTest::newRow("placeholder inside a word") << "ed --file=%f +1" << QStringList{"ed", "--file=" + F, "+1"};
  QTest::newRow("placeholder twice") << "diff %f %f" << QStringList{"diff", F, F};
  QTest::newRow("quoted program path") << "\"/opt/My Editor/ed\" --wait %f"
                                       << QStringList{"/opt/My Editor/ed", "--wait", F};
  // Inside double quotes a backslash disappears before a double quote, a backslash or a dollar
  // sign, but stays before other characters: \$HOME becomes $HOME, while \a remains \a.
  QTest::newRow("escapes inside double quotes") << R"(ed "--title=\"x\" \\ \$HOME \a" %f)"
                                                << QStringList{"ed", R"(--title="x" \ $HOME \a)", F};
  QTest::newRow("single quotes keep backslashes") << R"(ed 'a\b "c"' %f)" << QStringList{"ed", R"(a\b "c")", F};
  // Quoting does not end a word, only an unquoted blank does: 'a b', "c d" and e join behind --x=
  // into "--x=a bc de".
  QTest::newRow("adjacent quoted parts join") << "ed --x='a b'\"c d\"e %f" << QStringList{"ed", "--x=a bc de", F};
  QTest::newRow("empty quoted word kept") << "ed '' %f" << QStringList{"ed", "", F};
  QTest::newRow("nothing expanded") << "ed $HOME ~ * $(id) `id` %f"
                                    << QStringList{"ed", "$HOME", "~", "*", "$(id)", "`id`", F};
  QTest::newRow("unclosed quote runs to the end") << "ed \"%f --x" << QStringList{"ed", F + " --x"};
  // With no program word there is nothing to append the file to, so the list stays empty, unlike
  // the "no placeholder" row.
  QTest::newRow("blank template") << "   " << QStringList{};
}

void TPlatformCommandTest::splitCommandTemplate() {
  QFETCH(QString, Template);
  QFETCH(QStringList, Argv);
  QCOMPARE(SplitCommandTemplate(Template, QStringLiteral("/home/u/my file.txt")), Argv);
}

void TPlatformCommandTest::hostileFileNameStaysOneWord_data() {
  QTest::addColumn<QString>("Name");
  AddHostileNames();
  // Text put in for %f must not be searched for %f again, or this name would be inserted into
  // itself.
  QTest::newRow("the placeholder itself") << QStringLiteral("%f and \"%f\"");
}

void TPlatformCommandTest::hostileFileNameStaysOneWord() {
  QFETCH(QString, Name);
  for (const QString& Template : {QStringLiteral("ed %f"), QStringLiteral("ed \"%f\""), QStringLiteral("ed '%f'"),
                                  QStringLiteral("ed")})
    QCOMPARE(SplitCommandTemplate(Template, Name), QStringList({QStringLiteral("ed"), Name}));
}

void TPlatformCommandTest::runEditorStartsDetachedInTheFilesFolder() {
  QTemporaryDir Dir;
  QVERIFY(Dir.isValid());
  // The recorder writes its working folder and its arguments one per line, then renames the
  // result into place so that it is seen complete.
  const QString Recorder = Dir.filePath(QStringLiteral("rec.sh"));
  const QString Record = Dir.filePath(QStringLiteral("record"));
  // One argument per line is unambiguous here because the file name below contains no newline.
  // Quoting "$@" in the script keeps each argument whole.
  WriteTestFile(Recorder, "#!/bin/sh\n{ pwd -P; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$0.tmp\" && "
                          "/bin/mv \"$0.tmp\" '" + Record.toUtf8() + "'\n");
  QVERIFY(QFile::setPermissions(Recorder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  QVERIFY(QDir().mkpath(Dir.filePath(QStringLiteral("my docs"))));
  // The recorder prints its folder with pwd -P, which resolves links, so the expected path must be
  // canonical too in case the temporary folder is reached through a link.
  const QString Folder = QDir(Dir.filePath(QStringLiteral("my docs"))).canonicalPath();
  const QString File = Folder + QStringLiteral("/it's $(touch pwned) `touch pwned` -x \"q\".txt");
  WriteTestFile(File, "text");

  RunEditor(u'"' + Recorder + QStringLiteral("\" --wait \"%f\""), File);
  // The editor runs detached and RunEditor does not wait for it to finish, so the record has to be
  // polled for.
  QTRY_VERIFY(QFile::exists(Record));
  QCOMPARE(ReadLines(Record), QStringList({Folder, QStringLiteral("--wait"), File}));
  QVERIFY(!QFile::exists(Folder + QStringLiteral("/pwned")));
  QVERIFY(!QFile::exists(Dir.filePath(QStringLiteral("pwned"))));
  // An editor that has ended must not stay behind as an unreaped child of this process. Its end
  // may come slightly after the record appears, hence the retry.
  QTRY_COMPARE(ZombieChildren(), 0);
}

// The expected message is the program word after unquoting, a colon and the system's error text.
// With an empty or blank command the program part is empty, so the message starts with the colon.
void TPlatformCommandTest::runEditorFailures_data() {
  QTest::addColumn<QString>("Command");
  QTest::addColumn<QString>("Message");
  const QString NotExecutable = FDir.filePath(QStringLiteral("not-executable"));
  WriteTestFile(NotExecutable, "echo\n");
  QTest::newRow("missing program") << "parlane-no-such-editor --wait %f"
                                   << "parlane-no-such-editor: " + QString::fromLocal8Bit(strerror(ENOENT));
  QTest::newRow("quoted missing path") << "\"/nonexistent/my editor\" %f"
                                       << "/nonexistent/my editor: " + QString::fromLocal8Bit(strerror(ENOENT));
  QTest::newRow("not executable") << NotExecutable << NotExecutable + ": " + QString::fromLocal8Bit(strerror(EACCES));
  QTest::newRow("empty program") << "\"\" %f" << ": " + QString::fromLocal8Bit(strerror(ENOENT));
  QTest::newRow("blank command") << "  " << ": " + QString::fromLocal8Bit(strerror(ENOENT));
}

void TPlatformCommandTest::runEditorFailures() {
  QFETCH(QString, Command);
  QFETCH(QString, Message);
  try {
    // This file is not created, yet the message must name the program. Although the editor is
    // detached, a failed start has to reach the caller as an exception.
    RunEditor(Command, FDir.filePath(QStringLiteral("some file.txt")));
    // QFAIL records the failure and returns from the method, so the handler below sees only what
    // RunEditor throws.
    QFAIL("no exception");
  } catch (const Exception& E) {
    QCOMPARE(E.Message(), Message);
  }
}

QTEST_GUILESS_MAIN(TPlatformCommandTest)
#include "tst_platform_command.moc"
