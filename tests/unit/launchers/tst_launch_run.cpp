// Running launchers for real: a stand-in terminal on the test's own search path records the arguments
// and the working folder it was started with and runs the command, so hostile file names and answers
// are seen to arrive as literal text. Also the editor associations' start through RunEditor.
#include "uLaunchRun.h"
#include "uLaunchers.h"
#include "uTestSupport.h"
#include "uTypes.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes its working folder and its arguments (each ended by NUL) to $LAUNCH_RECORD, then runs the
// command after -e the way a terminal would.
constexpr char StandIn[] = "#!/bin/sh\n"
                           "{ pwd; printf '%s\\0' \"$@\"; } > \"$LAUNCH_RECORD.part\"\n"
                           "/bin/mv \"$LAUNCH_RECORD.part\" \"$LAUNCH_RECORD\"\n"
                           "[ \"$1\" = -e ] && shift && exec \"$@\" </dev/null\n";

// These are valid file names on Unix, and init creates a file for each, so they reach the command
// as real paths.
const QStringList HostileNames = {QStringLiteral("$(touch pwned)"), QStringLiteral("a'b"),
                                  QStringLiteral("`touch pwned` x"), QStringLiteral("new\nline; touch pwned")};

// Each item is ended by NUL, so the split leaves one empty part at the end: "a\0b\0" gives a, b
// and an empty one, which is dropped. An item still being written has no NUL yet and is left out
// too.
QStringList NulList(const QByteArray& Data) {
  QStringList Items;
  const QList<QByteArray> Parts = Data.split('\0');
  for (qsizetype I = 0; I + 1 < Parts.size(); ++I)
    Items << QString::fromUtf8(Parts[I]);
  return Items;
}

} // namespace

// QtTest calls init before and cleanup after each test, so each one gets its own search path,
// working folder and record file.
class TLaunchRunTest : public QObject {
  Q_OBJECT

private slots:
  void init();
  void cleanup();
  void runsInDesktopTerminal();
  void runsInConsoleHost();
  void promptsAsked();
  void failures();
  void openInEditor();

private:
  // Held by pointers so that init can build them anew for each test and cleanup can end them in a
  // fixed order.
  std::unique_ptr<TTestPath> FBin;
  std::unique_ptr<QTemporaryDir> FWork;
  std::unique_ptr<TEnvVar> FShell, FRecord;
  QString FRecordFile;
};

void TLaunchRunTest::init() {
  // Comes first because the record file lies in this folder, outside the working folder the tests
  // examine.
  FBin = std::make_unique<TTestPath>();
  FWork = std::make_unique<QTemporaryDir>();
  FRecordFile = FBin->Folder() + QStringLiteral("/record");
  FShell = std::make_unique<TEnvVar>("SHELL", "/bin/sh");
  FRecord = std::make_unique<TEnvVar>("LAUNCH_RECORD", QFile::encodeName(FRecordFile));
  for (const QString& Name : HostileNames)
    WriteTestFile(FWork->path() + u'/' + Name, "x");
}

// Undoes init in reverse order. It also runs after a failed test, so the changed environment does
// not reach the next one.
void TLaunchRunTest::cleanup() {
  FRecord.reset();
  FShell.reset();
  FWork.reset();
  FBin.reset();
}

void TLaunchRunTest::runsInDesktopTerminal() {
  FBin->AddScript(QStringLiteral("x-terminal-emulator"), StandIn);
  const QString Dir = FWork->path();
  QStringList Files;
  for (const QString& Name : HostileNames)
    Files << Dir + u'/' + Name;
  // The command writes its own arguments, each ended by NUL because names may hold line breaks.
  // The relative out.bin lands in the launcher's working folder.
  const TLauncher L{"Dump", skDefault, "printf '%s\\0' {files} {name} {ask:Text} > out.bin", ""};
  L.Run(Dir + u'/', QStringLiteral("terminal"), Files, QString(), {QStringLiteral("$(touch pwned) ' \"")});

  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(FRecordFile), 20000);
  const TRecord R = ReadRecord(FRecordFile);
  QCOMPARE(R.Folder, Dir);
  // The -e comes from the terminal's form, the rest from the shell's; the command itself is the
  // fifth and last argument.
  QCOMPARE(R.Args.mid(0, 4), (QStringList{"-e", "/bin/sh", "-i", "-c"}));
  QCOMPARE(R.Args.size(), 5);
  QVERIFY(R.Args[4].endsWith(QStringLiteral("\nexec /bin/sh")));

  // {files} gives the full paths, {name} the bare name of the first file, and the answer comes
  // last.
  const QStringList Expected = Files + QStringList{HostileNames[0], QStringLiteral("$(touch pwned) ' \"")};
  // The file is read again until its content fits, since the shell creates it before printf has
  // filled it. Only after that does the absence of pwned mean anything.
  QTRY_COMPARE_WITH_TIMEOUT(NulList(ReadTestFile(Dir + QStringLiteral("/out.bin"))), Expected, 20000);
  QVERIFY(!QFile::exists(Dir + QStringLiteral("/pwned")));
  QVERIFY(!QFile::exists(Dir + QStringLiteral("/`touch pwned` x/pwned")));
}

void TLaunchRunTest::runsInConsoleHost() {
  FBin->AddScript(QStringLiteral("xterm"), StandIn);
  FBin->AddScript(QStringLiteral("x-terminal-emulator"), "#!/bin/sh\nexit 1\n"); // must not be used
  const TLauncher L{"Here", skDefault, "pwd > here.txt", ""};
  L.Run(FWork->path(), QStringLiteral("xterm"), {}, QString(), {});
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(FRecordFile), 20000);
  QCOMPARE(ReadRecord(FRecordFile).Args.mid(0, 4), (QStringList{"-e", "/bin/sh", "-i", "-c"}));
  // This also proves the working folder, since xterm gets no folder option and has to inherit it.
  QTRY_COMPARE_WITH_TIMEOUT(ReadTestFile(FWork->path() + QStringLiteral("/here.txt")),
                            QFile::encodeName(FWork->path()) + '\n', 20000);
}

void TLaunchRunTest::promptsAsked() {
  FBin->AddScript(QStringLiteral("x-terminal-emulator"), StandIn);
  // Three prompt marks but only two questions, as tag and Tag are one label.
  const TLauncher L{"Tagger", skDefault, "printf '%s\\0' {ask:Tag} {ask:Note?} {ASK:tag} {otherfolder} > out.bin", ""};
  QString Title;
  QStringList Labels;
  // Records what would be asked and then declines; a false return has to keep the launcher from
  // starting.
  const TAskAnswers Cancel = [&](const QString& T, const QStringList& Ls, QStringList&) {
    Title = T;
    Labels = Ls;
    return false;
  };
  QVERIFY(!RunWithPrompts(L, FWork->path(), "terminal", {}, "/other/", Cancel));
  QCOMPARE(Title, QStringLiteral("Tagger"));
  QCOMPARE(Labels, (QStringList{"Tag:", "Note?"}));
  // With no function to ask the user, a launcher that has prompts is not run either.
  QVERIFY(!RunWithPrompts(L, FWork->path(), "terminal", {}, "/other/", {}));

  // The answers follow the order of the labels: v1.0 for Tag, used twice in the command, and a'b
  // for Note?.
  const TAskAnswers Answer = [](const QString&, const QStringList&, QStringList& Answers) {
    Answers = QStringList{"v1.0", "a'b"};
    return true;
  };
  QVERIFY(RunWithPrompts(L, FWork->path(), "terminal", {}, "/other/", Answer));
  QTRY_COMPARE_WITH_TIMEOUT(NulList(ReadTestFile(FWork->path() + QStringLiteral("/out.bin"))),
                            (QStringList{"v1.0", "a'b", "v1.0", "/other"}), 20000);
}

void TLaunchRunTest::failures() {
  const TLauncher L{"Shell", skDefault, "", ""};
  const QString Missing = FWork->path() + QStringLiteral("/gone");
  // Caught by hand because the text of the message is checked as well. There is no xterm either,
  // so the folder has to be examined first for its name to appear.
  try {
    L.Run(Missing, "xterm", {}, QString(), {});
    QFAIL("no exception for a missing folder");
  } catch (const Exception& E) {
    QVERIFY2(E.Message().contains(Missing), qPrintable(E.Message()));
  }
  // Neither a desktop terminal nor xterm on the search path.
  QVERIFY_THROWS_EXCEPTION(Exception, L.Run(FWork->path(), "terminal", {}, QString(), {}));
  // The error names the program that was not found, so the user knows what to install.
  try {
    L.Run(FWork->path(), "xterm", {}, QString(), {});
    QFAIL("no exception for a missing xterm");
  } catch (const Exception& E) {
    QVERIFY2(E.Message().contains(QStringLiteral("xterm")), qPrintable(E.Message()));
  }
}

void TLaunchRunTest::openInEditor() {
  FBin->AddScript(QStringLiteral("myedit"), "#!/bin/sh\n{ pwd; printf '%s\\0' \"$@\"; } > \"$LAUNCH_RECORD.part\"\n"
                                            "/bin/mv \"$LAUNCH_RECORD.part\" \"$LAUNCH_RECORD\"\n");
  // The first entry names a program that does not exist, for the failure at the end; the second
  // covers two endings with one command.
  const TEditorAssocList Assocs = {{"md", "nothing-here %f"}, {"txt;log", "myedit --wait %f"}};
  // The ending in capitals has to match txt, and the name holds a substitution, a blank and a
  // quote.
  const QString File = FWork->path() + QStringLiteral("/$(touch pwned) it's.TXT");
  WriteTestFile(File, "text");
  // No entry covers png, so the result is false, which lets a caller tell this from a failed
  // start.
  QVERIFY(!OpenInEditor(Assocs, FWork->path() + QStringLiteral("/image.png")));
  QVERIFY(OpenInEditor(Assocs, File));
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(FRecordFile), 20000);
  const TRecord R = ReadRecord(FRecordFile);
  QCOMPARE(R.Folder, FWork->path());
  // %f becomes the whole path as one argument, blank and quote included.
  QCOMPARE(R.Args, (QStringList{"--wait", File}));
  QVERIFY(!QFile::exists(FWork->path() + QStringLiteral("/pwned")));
  try {
    // The file need not exist: the missing editor is reported, with the command as the user wrote
    // it.
    OpenInEditor(Assocs, FWork->path() + QStringLiteral("/notes.md"));
    QFAIL("no exception for a missing editor");
  } catch (const Exception& E) {
    QVERIFY2(E.Message().contains(QStringLiteral("nothing-here %f")), qPrintable(E.Message()));
  }
}

QTEST_GUILESS_MAIN(TLaunchRunTest)
#include "tst_launch_run.moc"
