// labels: launchers
// Launcher and editor-association data: stored names, built-in defaults, terminal and shell choice
// along a real search path, extension lists and the editor lookup.
#include "uLaunchers.h"
#include "uTestSupport.h"

#include <QTest>

// Feeds stored texts, extension lists and file names through the launcher functions and compares
// the results with fixed expectations. A slot ending in _data fills a table, and Qt Test then runs
// the slot of the same name once per row. The slots without a table check the built-in defaults
// and the shell lookup directly. Checks that depend on installed programs or on SHELL hold a
// TTestPath or TEnvVar in scope while they call the function. The declaration here lets TShellKind
// serve as a column type.
Q_DECLARE_METATYPE(TShellKind)

class TLaunchersDataTest : public QObject {
  Q_OBJECT

private slots:
  void shellKindNames_data();
  void shellKindNames();
  void defaultLaunchers();
  void defaultEditorAssocs();
  void terminalHost_data();
  void terminalHost();
  void shellPrograms();
  void normalizeExtensions_data();
  void normalizeExtensions();
  void editorFor_data();
  void editorFor();
};

void TLaunchersDataTest::shellKindNames_data() {
  QTest::addColumn<QString>("Text");
  QTest::addColumn<TShellKind>("Kind");
  // Taking the text from ShellKindName tests the round trip whatever the stored spelling is; the
  // literal rows below pin the spelling itself, in either case.
  QTest::newRow("stored PowerShell") << ShellKindName(skPowerShell) << skPowerShell;
  QTest::newRow("stored default") << ShellKindName(skDefault) << skDefault;
  QTest::newRow("lower case") << "powershell" << skPowerShell;
  QTest::newRow("upper case") << "POWERSHELL" << skPowerShell;
  QTest::newRow("program name") << "pwsh" << skDefault;
  QTest::newRow("other shell") << "bash" << skDefault;
  QTest::newRow("empty") << "" << skDefault;
  // Nothing is trimmed: one leading blank is enough to make the name unknown, and an unknown name
  // falls back to skDefault.
  QTest::newRow("padded") << " PowerShell" << skDefault;
}

void TLaunchersDataTest::shellKindNames() {
  QFETCH(QString, Text);
  QFETCH(TShellKind, Kind);
  QCOMPARE(ShellKindFromName(Text), Kind);
  // With equal names the round trip could not tell the two kinds apart.
  QVERIFY(ShellKindName(skDefault) != ShellKindName(skPowerShell));
}

void TLaunchersDataTest::defaultLaunchers() {
  const TLauncherList L = DefaultLaunchers();
  QCOMPARE(L.size(), 6);
  // Kinds and Commands run parallel to the list by index; entry 1 is the one PowerShell launcher,
  // and entries 0 and 1 have no command.
  const QList<TShellKind> Kinds = {skDefault, skPowerShell, skDefault, skDefault, skDefault, skDefault};
  const QStringList Commands = {"", "", "claude", "codex", "gemini", "copilot"};
  QStringList Names;
  for (int I = 0; I < L.size(); ++I) {
    QCOMPARE(L[I].ShellKind, Kinds[I]);
    QCOMPARE(L[I].Command, Commands[I]);
    QCOMPARE(L[I].Hotkey, DefaultHotkey(I));
    QVERIFY(!L[I].Name.isEmpty());
    Names.append(L[I].Name);
  }
  // The names are not pinned, only that they differ: six must remain once duplicates are dropped.
  Names.removeDuplicates();
  QCOMPARE(Names.size(), 6);
  // The loop compares hotkeys with DefaultHotkey itself, so these literals fix the numbering:
  // index 0 gives Ctrl+1, index 5 gives Ctrl+6.
  QCOMPARE(DefaultHotkey(0), QStringLiteral("Ctrl+1"));
  QCOMPARE(DefaultHotkey(5), QStringLiteral("Ctrl+6"));
}

void TLaunchersDataTest::defaultEditorAssocs() {
  const TEditorAssocList A = DefaultEditorAssocs();
  QCOMPARE(A.size(), 3);
  for (const TEditorAssoc& E : A) {
    // The defaults must already be in normalized form, so normalizing them again changes nothing.
    QCOMPARE(NormalizeExtensions(E.Extensions), E.Extensions);
    QVERIFY(!E.Extensions.isEmpty());
    QCOMPARE(E.Command, A[0].Command);
  }
  QVERIFY(!A[0].Command.isEmpty());
  QCOMPARE(EditorFor(A, QStringLiteral("/tmp/notes.TXT")), A[0].Command);
}

void TLaunchersDataTest::terminalHost_data() {
  QTest::addColumn<QStringList>("Programs");
  QTest::addColumn<QString>("Terminal");
  QTest::addColumn<QString>("Host");
  QTest::newRow("none") << QStringList() << "" << "xterm";
  // xterm does not count as a found terminal: TerminalProgram() stays empty and the host is the
  // fallback "xterm".
  QTest::newRow("only xterm") << QStringList{"xterm"} << "" << "xterm";
  QTest::newRow("konsole") << QStringList{"konsole", "xterm"} << "konsole" << "terminal";
  // x-terminal-emulator is preferred even though gnome-terminal is there too and was added first.
  QTest::newRow("alternative first") << QStringList{"gnome-terminal", "x-terminal-emulator"}
                                     << "x-terminal-emulator" << "terminal";
}

void TLaunchersDataTest::terminalHost() {
  QFETCH(QStringList, Programs);
  QFETCH(QString, Terminal);
  QFETCH(QString, Host);
  const TTestPath Path;
  for (const QString& Name : Programs)
    Path.AddScript(Name, "#!/bin/sh\n");
  QCOMPARE(TerminalProgram(), Terminal);
  QCOMPARE(DefaultTerminalHost(), Host);
  QCOMPARE(TerminalHostNames(), (QStringList{"terminal", "xterm"}));
}

void TLaunchersDataTest::shellPrograms() {
  {
    const TTestPath Path;
    QCOMPARE(PowerShellProgram(), QStringLiteral("powershell"));
    Path.AddScript(QStringLiteral("pwsh"), "#!/bin/sh\n");
    // The same call now answers differently, so the result of the first lookup must not be kept.
    QCOMPARE(PowerShellProgram(), QStringLiteral("pwsh"));
  }
  {
    const TEnvVar Shell("SHELL", "/usr/bin/zsh");
    QCOMPARE(DefaultShellProgram(), QStringLiteral("/usr/bin/zsh"));
  }
  const TEnvVar Shell("SHELL", std::nullopt);
  QCOMPARE(DefaultShellProgram(), QStringLiteral("/bin/sh"));
}

void TLaunchersDataTest::normalizeExtensions_data() {
  QTest::addColumn<QString>("Text");
  QTest::addColumn<QString>("Normalized");
  // "*.TXT" becomes txt and ".md" becomes md; the last txt is then a duplicate and is dropped.
  QTest::newRow("mixed separators") << "*.TXT; .md ,txt" << "txt;md";
  QTest::newRow("empty") << "" << "";
  QTest::newRow("only separators") << " ;, ;" << "";
  QTest::newRow("twice in other case") << "Log LOG log" << "log";
  QTest::newRow("several stars and dots") << "**..cfg" << "cfg";
  QTest::newRow("only wildcard") << "*.*; *." << "";
  QTest::newRow("tabs and commas") << "a,b;c d\te" << "a;b;c;d;e";
  QTest::newRow("inner dot kept") << "tar.gz" << "tar.gz";
  QTest::newRow("order kept") << "py;c;py" << "py;c";
}

void TLaunchersDataTest::normalizeExtensions() {
  QFETCH(QString, Text);
  QFETCH(QString, Normalized);
  QCOMPARE(NormalizeExtensions(Text), Normalized);
}

void TLaunchersDataTest::editorFor_data() {
  QTest::addColumn<QString>("FileName");
  QTest::addColumn<QString>("Command");
  QTest::newRow("first association wins") << "/home/u/README.MD" << "first";
  QTest::newRow("second association") << "data.json" << "second";
  QTest::newRow("no extension") << "/home/u/Makefile" << "";
  QTest::newRow("trailing dot") << "file." << "";
  // Only a dot in the last path component starts an extension, so the folder's .txt does not
  // count.
  QTest::newRow("dot only in folder") << "/srv/site.txt/index" << "";
  QTest::newRow("part of an item") << "a.tx" << "";
  QTest::newRow("item part of extension") << "a.txtx" << "";
  QTest::newRow("last dot counts") << "archive.json.txt" << "first";
  // The extension here equals the whole text of the first list, so searching the list as plain
  // text would match by mistake; items have to be compared one by one.
  QTest::newRow("separator inside extension") << "odd.txt;md" << "";
  QTest::newRow("unlisted") << "image.png" << "";
}

void TLaunchersDataTest::editorFor() {
  QFETCH(QString, FileName);
  QFETCH(QString, Command);
  // md stands in both lists, so README.MD shows that the earlier association wins.
  const TEditorAssocList Assocs = {{"txt;md", "first"}, {"md;json", "second"}};
  QCOMPARE(EditorFor(Assocs, FileName), Command);
  QCOMPARE(EditorFor({}, FileName), QString());
}

QTEST_GUILESS_MAIN(TLaunchersDataTest)
#include "tst_launchers_data.moc"
