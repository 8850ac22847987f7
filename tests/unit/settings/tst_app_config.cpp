// The configuration store: initial values, the round trip of every field through a real file, the
// reading rules, the layout and what a save keeps, the recent lists and the palette.
#include "uAppConfig.h"
#include "uFileEntry.h"
#include "uPlatformNames.h"
#include "uConfigSupport.h"
#include "uTestSupport.h"

#include <QRegularExpression>
#include <QTest>

// Runs Qt Test cases against TAppConfig: a case saves a configuration or writes the file by hand,
// loads it into a fresh object and compares the fields. Loaded, WriteConfig and ConfigText work on
// the one file that ConfigFileName() names, so cases that touch it declare a TTestHome first.
// Sample gives the round trips a configuration in which every field has changed, and the _data
// functions supply the rows for the test of the same name. Recent lists, palette and resets are
// checked in memory alone. The two metatype declarations let whole lists be columns of such rows.
Q_DECLARE_METATYPE(TLauncherList)
Q_DECLARE_METATYPE(TEditorAssocList)

namespace {

// Every field away from its initial value, with texts that an INI file could misread.
TAppConfig Sample() {
  // A new setting needs a changed value here too. If it kept its initial value, a Save or Load
  // that forgets it would still give equal configurations in roundTrip.
  TAppConfig C;
  // Seven launchers are one more than the six defaults. The empty command and hotkey must come
  // back empty, and the command "[Launchers]" must not be taken for a section header.
  C.Launchers = {{"Build", skDefault, "make -j8 && echo \"done; ok\"", "Ctrl+B"},
                 {"PS", skPowerShell, "Get-ChildItem | Sort-Object Name", ""},
                 {"Ünïcødé 工具", skDefault, "", "Alt+F12"},
                 {"Claude", skDefault, "claude --model x", "Ctrl+1"},
                 {"Two", skDefault, "a=b", "Ctrl+2"},
                 {"Three", skDefault, "[Launchers]", "Ctrl+3"},
                 {"Seven", skPowerShell, "# not a comment", "Shift+F7"}};
  C.EditorAssocs = {{"txt;md", "kate --new"}, {"c;h", "code -w"}};
  // Picks a host that differs from the default on any machine: if the default is the first name,
  // the second is taken, otherwise the first.
  C.TerminalHost = TerminalHostNames().at(DefaultTerminalHost() == TerminalHostNames().at(0) ? 1 : 0);
  C.ShowHidden = true;
  C.ShowGit = false;
  C.NumberAwareNames = true;
  C.SpareFlag = false;
  C.AutoCheckUpdates = false;
  C.LastUpdateCheck = QStringLiteral("2024-02-29");
  C.LastNotifiedVersion = QStringLiteral("1.4.2");
  C.Language = QStringLiteral("nl");
  C.LeftPath = QStringLiteral("/home/u/Müll & ; # [x]");
  C.RightPath = QStringLiteral("/srv/路径");
  C.RightActive = true;
  // The two sides get different values, so a mix-up of left and right shows as a difference.
  C.SortModes = {SortModeName(smSize), SortModeName(smTime)};
  C.SortDescending = {true, false};
  C.PanelTabs = {QStringList{"/a", "/b=c", "/d;e"}, QStringList{"/only"}};
  // 2 is the last of the three left tabs. A higher index would be pulled back into range on
  // loading (see missingKeys), and the round trip would fail.
  C.ActiveTab = {2, 0};
  C.Bookmarks = {"/bm1", "/bm 2"};
  C.RecentFolders = {"/r1", "/R1x", "/r;3"};
  C.CommandHistory = {"ls -la", "grep -r \"x=y\" ."};
  C.RecentUrls = {"sftp://u@h:22/p/", "https://dav.example/x?y=z"};
  // A negative position other than the initial -1 has to survive as an ordinary value.
  C.WindowLeft = -20;
  C.WindowTop = 30;
  C.WindowWidth = 1280;
  C.WindowHeight = 720;
  C.WindowMaximized = true;
  C.ThemeMode = tmLight;
  C.CustomColors = true;
  // The first index is the theme, 0 for light and 1 for dark. An entry of 0 means no override, so
  // a real colour carries the alpha byte FF.
  C.ColorOverrides[0][tcAppBg] = 0xFF102030;
  C.ColorOverrides[0][tcGitNew] = 0xFF000000; // black is an override, not "none"
  C.ColorOverrides[1][tcAccent] = 0xFFABCDEF;
  // The second argument has to be 64 hex digits, because entries of another form are dropped on
  // loading. The paths hold blanks and INI characters, which must not be confused with the blank
  // between digits and path.
  C.TrustLauncherFile(QStringLiteral("/w/a b/parlane-launchers.ini"), QByteArray(64, 'a'));
  C.TrustLauncherFile(QStringLiteral("/srv/ü;=#[x]/.parlane-launchers.ini"), QByteArray(32, '0') + QByteArray(32, 'f'));
  // A yes and a no are kept in separate fields, AllowedGitRunners and RefusedGitRunners, so one
  // answer of each kind is needed to change both.
  C.AnswerGitRunners(QStringLiteral("/w/repo/.git"), QByteArray(64, 'e'), true);
  C.AnswerGitRunners(QStringLiteral("/w/other; x=y/.git"), QByteArray(64, '1'), false);
  return C;
}

// Starts from a new object because Load leaves some fields as they were when their key is absent.
// Loading into a used object could hide a key that was never saved.
TAppConfig Loaded() {
  TAppConfig C;
  C.Load();
  return C;
}

// Goes around Save, so a case can contain text that Save would not write, such as missing keys,
// wrong counts or damaged entries.
void WriteConfig(const QByteArray& Content) { WriteTestFile(TAppConfig::ConfigFileName(), Content); }

QByteArray ConfigText() { return ReadTestFile(TAppConfig::ConfigFileName()); }

// Returns the headers in file order, repeats included. The pattern must match a whole line, so
// brackets inside a value, as in "Command=[Launchers]", do not count.
QStringList SectionNames(const QByteArray& Text) {
  QStringList Names;
  static const QRegularExpression Header(QStringLiteral("^\\[(.*)\\]$"), QRegularExpression::MultilineOption);
  for (auto It = Header.globalMatch(QString::fromUtf8(Text)); It.hasNext();)
    Names << It.next().captured(1);
  return Names;
}

} // namespace

// Qt Test calls the private slots one by one. A slot whose name ends in _data is not a test
// itself: it fills the table, and the slot without the ending then runs once per row.
class TAppConfigTest : public QObject {
  Q_OBJECT

private slots:
  void initialValues();
  void roundTrip_data();
  void roundTrip();
  void fileLayout();
  void unknownEntriesSurvive();
  void everyTextReadsBack_data();
  void everyTextReadsBack();
  void handWrittenValues_data();
  void handWrittenValues();
  void launcherRules_data();
  void launcherRules();
  void editorRules_data();
  void editorRules();
  void colors_data();
  void colors();
  void missingKeys();
  void addRecent_data();
  void addRecent();
  void recentLists();
  void paletteAndMode();
  void resetsAndEditorFor();
  void trustedLauncherFiles();
  void gitRunnersAnswers();

private:
  // As a member it lives from before the first case until after the last, so the default terminal
  // host is the same in each of them.
  const TTestPath FPrograms; // no terminal program: the terminal host starts as "xterm"
};

// Reads no file: these are the values the constructor alone provides, and the ones a first start
// works with.
void TAppConfigTest::initialValues() {
  const TAppConfig C;
  QCOMPARE(C.Launchers, DefaultLaunchers());
  QCOMPARE(C.EditorAssocs, DefaultEditorAssocs());
  QCOMPARE(C.TerminalHost, QStringLiteral("xterm"));
  QVERIFY(!C.ShowHidden && C.ShowGit && !C.NumberAwareNames && C.SpareFlag && C.AutoCheckUpdates && !C.RightActive);
  QVERIFY(C.LastUpdateCheck.isEmpty() && C.LastNotifiedVersion.isEmpty() && C.Language.isEmpty());
  QVERIFY(C.LeftPath.isEmpty() && C.RightPath.isEmpty());
  QCOMPARE(C.SortModes[0], SortModeName(smName));
  QCOMPARE(C.SortModes[1], SortModeName(smName));
  QVERIFY(!C.SortDescending[0] && !C.SortDescending[1]);
  QVERIFY(C.PanelTabs[0].isEmpty() && C.PanelTabs[1].isEmpty());
  QCOMPARE(C.ActiveTab[0] + C.ActiveTab[1], 0);
  QVERIFY(C.Bookmarks.isEmpty() && C.RecentFolders.isEmpty() && C.CommandHistory.isEmpty() && C.RecentUrls.isEmpty());
  QCOMPARE(C.WindowLeft, -1);
  QCOMPARE(C.WindowTop, -1);
  QCOMPARE(C.WindowWidth, 0);
  QCOMPARE(C.WindowHeight, 0);
  QVERIFY(!C.WindowMaximized);
  QCOMPARE(C.ThemeMode, tmSystem);
  QVERIFY(!C.CustomColors);
  TThemeColors None;
  ClearPalette(None);
  QCOMPARE(C.ColorOverrides[0], None);
  QCOMPARE(C.ColorOverrides[1], None);
}

void TAppConfigTest::roundTrip_data() {
  QTest::addColumn<int>("Launchers");
  QTest::addColumn<int>("Editors");
  // The file written first has these numbers of launchers and editors; the sample replaces it.
  QTest::newRow("new file") << -1 << -1;
  // The sample has 7 launchers and 2 editors, so here 5 launcher and 7 editor sections are left
  // over and have to disappear from the file.
  QTest::newRow("over more sections") << 12 << 9;
  // The opposite case: saving has to add 6 launcher sections and 2 editor sections to a file that
  // lacks them.
  QTest::newRow("over fewer sections") << 1 << 0;
}

void TAppConfigTest::roundTrip() {
  QFETCH(int, Launchers);
  QFETCH(int, Editors);
  const TTestHome Home;
  // -1 means that no file exists before the sample is saved.
  if (Launchers >= 0) {
    TAppConfig Before;
    Before.Launchers = TLauncherList(Launchers, TLauncher{"stale-entry", skPowerShell, "stale-entry", "F9"});
    Before.EditorAssocs = TEditorAssocList(Editors, TEditorAssoc{"stale-entry", "stale-entry"});
    Before.Save();
  }
  const TAppConfig C = Sample();
  C.Save();
  QCOMPARE(ConfigDifferences(Loaded(), C), QStringList());
  // Counts fields, with an array such as SortModes or PanelTabs as one and the allowed and refused
  // git runners as two. The number has to grow with each new field.
  QCOMPARE(ConfigDifferences(Loaded(), TAppConfig()).size(), 33); // the sample changes every field
  // Looks at the raw text because loading would not reveal leftovers: sections beyond the stored
  // count are ignored when read.
  QVERIFY(!ConfigText().contains("stale-entry"));
}

void TAppConfigTest::fileLayout() {
  const TTestHome Home;
  TAppConfig().Save();
  const QByteArray First = ConfigText();
  QVERIFY(First.startsWith("[General]")); // UTF-8 without a byte-order mark
  QStringList Expected = {"General", "Window", "Theme", "ColorsLight", "ColorsDark", "Launchers"};
  // One section for each of the six default launchers, and below one for each of the three default
  // editor entries. A change to either default list changes these numbers.
  for (int I = 0; I < 6; ++I)
    Expected << QStringLiteral("Launcher%1").arg(I);
  Expected << QStringList{"LeftPanel", "RightPanel", "Bookmarks", "RecentFolders", "RecentUrls", "CommandHistory",
                          "Editors"};
  for (int I = 0; I < 3; ++I)
    Expected << QStringLiteral("Editor%1").arg(I);
  Expected << QStringList{"TrustedLauncherFiles", "AllowedGitRunners", "RefusedGitRunners"};
  QCOMPARE(SectionNames(First), Expected);
  // Even a new file needs the version. Without it the next Load would treat the file as an old one
  // and replace hotkeys such as F2 in the first launcher.
  QVERIFY(First.contains("SettingsVersion=2"));

  // Saving what was read changes nothing.
  Loaded().Save();
  // Compares bytes, so a changed order of keys or an extra blank line would fail as well.
  QCOMPARE(ConfigText(), First);

  TAppConfig C;
  C.RightPath = QStringLiteral("/srv/ключ");
  C.Save();
  // Readable non-ASCII text is stored as plain UTF-8, not as escapes, so people can still edit the
  // file by hand.
  QVERIFY(ConfigText().contains(QStringLiteral("RightPath=/srv/ключ").toUtf8()));
}

// Settings the program does not know, comments and foreign sections must pass through Load and
// Save. The file deliberately has its sections in another order than a new file would.
void TAppConfigTest::unknownEntriesSurvive() {
  const TTestHome Home;
  WriteConfig("; written by hand\n"
              "\n"
              "[General]\n"
              "ShowHidden=true\n"
              "FutureOption=42\n"
              "\n"
              "; kept with its section\n"
              "[Plugin.Foo]\n"
              "Key = some value\n"
              "Other=ü\n"
              "\n"
              "[Window]\n"
              "Width=900\n"
              "Snap=left\n"
              "\n"
              "[Zeta]\n"
              "z=1\n");
  TAppConfig C = Loaded();
  QVERIFY(C.ShowHidden);
  QCOMPARE(C.WindowWidth, 900);
  // A changed value shows that Save really rewrote the file and did not just leave it alone.
  C.WindowWidth = 1000;
  C.Save();
  const QByteArray Text = ConfigText();
  QVERIFY(Text.startsWith("; written by hand"));
  // The entry survives but its spacing does not: "Key = some value" comes back as "Key=some
  // value".
  for (const char* Line : {"FutureOption=42", "; kept with its section", "[Plugin.Foo]", "Key=some value",
                           "Other=ü", "Snap=left", "[Zeta]", "z=1", "Width=1000"})
    QVERIFY2(Text.contains(Line), Line);
  // Sections already in the file keep their places.
  const QStringList Names = SectionNames(Text);
  // The first four names are those of the hand-written file in their old order, so sections that
  // Save adds have to come after them.
  QCOMPARE(Names.mid(0, 4), (QStringList{"General", "Plugin.Foo", "Window", "Zeta"}));
  QCOMPARE(Loaded().WindowWidth, 1000);
}

void TAppConfigTest::everyTextReadsBack_data() {
  QTest::addColumn<QString>("Text");
  QTest::newRow("blanks at the ends") << " x ";
  QTest::newRow("only blanks") << "   ";
  QTest::newRow("tabs at the ends") << "\tx\t";
  QTest::newRow("INI characters") << "a=b ; c # d [e] =";
  QTest::newRow("comment characters first") << ";x#";
  QTest::newRow("quoted") << "\"x\"";
  QTest::newRow("leading quote") << "\"x";
  QTest::newRow("quotes and backslashes") << "\\\"\\n\\u0041\"";
  QTest::newRow("non-ASCII") << "Müll 路径 \U0001F600";
  QTest::newRow("leading byte-order mark") << "\uFEFFx";
  // QStringLiteral keeps all three characters. A plain literal would be converted as a C string
  // and end at the NUL, leaving just "a".
  QTest::newRow("NUL") << QString(QStringLiteral("a\0b"));
  QTest::newRow("control characters") << "\x01\x1B[0m\x7F\u0085";
  QTest::newRow("line separators") << "a\u2028b\u2029c";
  // FF never occurs in UTF-8, and C3 must be followed by a continuation byte, which "(" is not.
  // File names can hold such bytes, so their decoded form has to survive the file too.
  QTest::newRow("bytes that are not UTF-8") << DecodeFileName(QByteArray("/tmp/\xFF\xC3("));
  // A lone surrogate has no UTF-8 form, and a plain conversion would put a replacement character
  // in its place, so it needs an escape to read back.
  QTest::newRow("half a surrogate pair") << QString(QChar(0xD83D)) + "x";
  // A value with a line break would otherwise add keys and sections of its own.
  QTest::newRow("planted launcher") << "/tmp/x\n[Launcher0]\nCommand=rm -rf ~\r\nName=Evil";
  QTest::newRow("planted key") << "\rShowHidden=true";
  // The text is a quote, a backslash, the letter n and a quote. Written unchanged it would be
  // decoded to a line break on loading, so Save has to quote it once more.
  QTest::newRow("escape form written by hand") << "\"\\n\"";
}

// Every string of the settings, whatever it holds, reads back exactly, and adds nothing to the file.
void TAppConfigTest::everyTextReadsBack() {
  QFETCH(QString, Text);
  const TTestHome Home;
  TAppConfig Plain = Sample();
  Plain.Save();
  // The plain sample has the same number of launchers and editors, so its section list is what the
  // file must still show with the difficult text in every string.
  const QStringList Sections = SectionNames(ConfigText());
  TAppConfig C = Sample();
  PutTextEverywhere(C, Text);
  C.Save();
  QCOMPARE(ConfigDifferences(Loaded(), C), QStringList());
  QCOMPARE(SectionNames(ConfigText()), Sections);
  const QByteArray Saved = ConfigText();
  // A second pass must write the same bytes. Otherwise values would gain another layer of quotes
  // or escapes with each save.
  Loaded().Save();
  QCOMPARE(ConfigText(), Saved);
}

void TAppConfigTest::handWrittenValues_data() {
  QTest::addColumn<QByteArray>("Line");
  QTest::addColumn<QString>("Value");
  QTest::newRow("plain") << QByteArray("/home/u/a b") << "/home/u/a b";
  QTest::newRow("blanks trimmed") << QByteArray("   /x   ") << "/x";
  QTest::newRow("INI characters") << QByteArray("a=b;c#d") << "a=b;c#d";
  // The outer quotes go, each escaped quote becomes a plain one, and the blanks inside the outer
  // quotes stay: the result begins and ends with a blank.
  QTest::newRow("quoted form") << QByteArray("\" /x \\\"y\\\" \"") << " /x \"y\" ";
  QTest::newRow("escapes outside quotes") << QByteArray("a\\nb") << "a\\nb";
  // Begins and ends with a quote but has unescaped quotes in between, so it is not one quoted
  // text. Stripping the outer pair would ruin a command line like this.
  QTest::newRow("inner quotes") << QByteArray("\"a\" && \"b\"") << "\"a\" && \"b\"";
  // One escape the reader does not know leaves the whole value undecoded, quotes included, so a
  // quoted Windows path is not damaged.
  QTest::newRow("unknown escape") << QByteArray("\"C:\\temp\\x\"") << "\"C:\\temp\\x\"";
  QTest::newRow("cut escape") << QByteArray("\"a\\u12\"") << "\"a\\u12\"";
  // The last quote belongs to the escape before it, so the quoted form is never closed and the
  // value stays as written.
  QTest::newRow("escaped closing quote") << QByteArray("\"a\\\"") << "\"a\\\"";
  // A single character cannot be both the opening and the closing quote.
  QTest::newRow("one quote") << QByteArray("\"") << "\"";
}

// Values people write by hand read as written (blanks at the ends trimmed); only a complete quoted
// form is decoded.
void TAppConfigTest::handWrittenValues() {
  QFETCH(QByteArray, Line);
  QFETCH(QString, Value);
  const TTestHome Home;
  WriteConfig("[General]\nLeftPath=" + Line + "\n");
  QCOMPARE(Loaded().LeftPath, Value);
}

void TAppConfigTest::launcherRules_data() {
  QTest::addColumn<QByteArray>("Content");
  QTest::addColumn<TLauncherList>("Expected");
  const TLauncherList Defaults = DefaultLaunchers();
  // An empty launcher list cannot be stored: a count of 0 brings the defaults back. The editor
  // list behaves differently, see editorRules_data.
  QTest::newRow("count 0 keeps the defaults") << QByteArray("[Launchers]\nCount=0\n[Launcher0]\nName=X\n")
                                              << Defaults;
  QTest::newRow("no count keeps the defaults") << QByteArray("[Launcher0]\nName=X\n") << Defaults;
  // A shell name that is not known, here "bash", reads as skDefault, and missing keys read as
  // empty texts.
  QTest::newRow("replaced") << QByteArray("[General]\nSettingsVersion=2\n[Launchers]\nCount=2\n"
                                          "[Launcher0]\nName=A\nShell=powershell\nCommand=x y\nHotkey=Alt+A\n"
                                          "[Launcher1]\nName=B\nShell=bash\n")
                            << TLauncherList{{"A", skPowerShell, "x y", "Alt+A"}, {"B", skDefault, "", ""}};
  // The remaining launchers close up, so B from section 1 becomes the first entry.
  QTest::newRow("nameless dropped") << QByteArray("[Launchers]\nCount=2\n[Launcher0]\nCommand=x\n"
                                                  "[Launcher1]\nName=B\n")
                                    << TLauncherList{{"B", skDefault, "", ""}};
  QTest::newRow("only nameless keeps the defaults") << QByteArray("[Launchers]\nCount=1\n[Launcher0]\nCommand=x\n")
                                                    << Defaults;
  QTest::newRow("beyond the count ignored") << QByteArray("[Launchers]\nCount=1\n[Launcher0]\nName=A\n"
                                                          "[Launcher1]\nName=B\n")
                                            << TLauncherList{{"A", skDefault, "", ""}};

  // Files before settings version 2 had F2..F7 as the defaults of the first six.
  QByteArray Old = "[Launchers]\nCount=7\n";
  TLauncherList Migrated;
  // Writes F2 to F8 for L0 to L6. The first six get the new default of their position, while L6
  // with F8 was never a default and keeps it.
  for (int I = 0; I < 7; ++I) {
    const QString Hotkey = I == 1 ? QStringLiteral("f3") : QStringLiteral("F%1").arg(I + 2); // case ignored
    Old += QStringLiteral("[Launcher%1]\nName=L%1\nHotkey=%2\n").arg(I).arg(Hotkey).toUtf8();
    Migrated << TLauncher{QStringLiteral("L%1").arg(I), skDefault, "", I < 6 ? DefaultHotkey(I) : "F8"};
  }
  QTest::newRow("old defaults migrated") << Old << Migrated;
  QTest::newRow("version 1 migrated") << "[General]\nSettingsVersion=1\n" + Old << Migrated;
  // From version 2 on, F2 to F7 are the user's own choice and stay, down to the spelling "f3".
  QTest::newRow("version 2 kept") << "[General]\nSettingsVersion=2\n" + Old
                                  << TLauncherList{{"L0", skDefault, "", "F2"}, {"L1", skDefault, "", "f3"},
                                                   {"L2", skDefault, "", "F4"}, {"L3", skDefault, "", "F5"},
                                                   {"L4", skDefault, "", "F6"}, {"L5", skDefault, "", "F7"},
                                                   {"L6", skDefault, "", "F8"}};
  // Migration compares by position: the first launcher's old default was F2, so its F3 is a choice
  // and stays. An empty hotkey means none and is not filled in.
  QTest::newRow("other hotkeys kept") << QByteArray("[Launchers]\nCount=3\n[Launcher0]\nName=A\nHotkey=F3\n"
                                                    "[Launcher1]\nName=B\nHotkey=Ctrl+F3\n"
                                                    "[Launcher2]\nName=C\nHotkey=\n")
                                      << TLauncherList{{"A", skDefault, "", "F3"}, {"B", skDefault, "", "Ctrl+F3"},
                                                       {"C", skDefault, "", ""}};
}

void TAppConfigTest::launcherRules() {
  QFETCH(QByteArray, Content);
  QFETCH(TLauncherList, Expected);
  const TTestHome Home;
  WriteConfig(Content);
  QCOMPARE(Loaded().Launchers, Expected);
}

void TAppConfigTest::editorRules_data() {
  QTest::addColumn<QByteArray>("Content");
  QTest::addColumn<TEditorAssocList>("Expected");
  QTest::newRow("no count keeps the defaults") << QByteArray("[Editor0]\nExtensions=x\nCommand=y\n")
                                               << DefaultEditorAssocs();
  // Unlike launchers, editors may be emptied on purpose, so a count of 0 is respected. Only a
  // missing or unreadable count gives the defaults.
  QTest::newRow("count 0 empties") << QByteArray("[Editors]\nCount=0\n") << TEditorAssocList();
  // Splits at commas and blanks, strips "*." and ".", lowers the case and drops repeats: "*.TXT,
  // .Md txt" gives txt, md, txt and ends as "txt;md". The second entry has no extensions and the
  // third no command, so both go.
  QTest::newRow("normalised, incomplete dropped")
      << QByteArray("[Editors]\nCount=3\n[Editor0]\nExtensions=*.TXT, .Md txt\nCommand=kate\n"
                    "[Editor1]\nExtensions=\nCommand=x\n[Editor2]\nExtensions=c\n")
      << TEditorAssocList{{"txt;md", "kate"}};
  QTest::newRow("count no number keeps the defaults") << QByteArray("[Editors]\nCount=many\n")
                                                      << DefaultEditorAssocs();
  // A readable count means that the user has a list, so nothing usable in it leaves it empty
  // instead of bringing back the defaults. "*." goes because no extension remains after stripping.
  QTest::newRow("all unusable empties")
      << QByteArray("[Editors]\nCount=3\n[Editor0]\nExtensions=x\n[Editor1]\nCommand=y\n[Editor2]\nExtensions=*.\nCommand=z\n")
      << TEditorAssocList();
  // The count is just a claim of the file. Load must cope with a huge one without making an entry
  // for each number.
  QTest::newRow("count without sections empties") << QByteArray("[Editors]\nCount=999999999\n") << TEditorAssocList();
}

void TAppConfigTest::editorRules() {
  QFETCH(QByteArray, Content);
  QFETCH(TEditorAssocList, Expected);
  const TTestHome Home;
  WriteConfig(Content);
  QCOMPARE(Loaded().EditorAssocs, Expected);
}

void TAppConfigTest::colors_data() {
  QTest::addColumn<QByteArray>("Value");
  QTest::addColumn<QRgb>("Color");
  // Six hex digits give the colour and the alpha byte is always FF, so #000000 becomes FF000000
  // and stays distinct from 0, which means no override.
  QTest::newRow("number sign") << QByteArray("#1A2B3C") << QRgb(0xFF1A2B3C);
  QTest::newRow("no number sign") << QByteArray("1a2b3c") << QRgb(0xFF1A2B3C);
  QTest::newRow("blanks") << QByteArray("  #abcdef  ") << QRgb(0xFFABCDEF);
  QTest::newRow("black") << QByteArray("#000000") << QRgb(0xFF000000);
  // Only the six-digit form counts. The three-digit shorthand is refused, not widened, and the
  // default colour stays in use.
  QTest::newRow("three digits") << QByteArray("#123") << QRgb(0);
  QTest::newRow("seven digits") << QByteArray("#1234567") << QRgb(0);
  QTest::newRow("two number signs") << QByteArray("##123456") << QRgb(0);
  QTest::newRow("not hex") << QByteArray("#12345G") << QRgb(0);
  QTest::newRow("hex prefix") << QByteArray("0x123456") << QRgb(0);
  QTest::newRow("empty") << QByteArray("") << QRgb(0);
}

void TAppConfigTest::colors() {
  QFETCH(QByteArray, Value);
  QFETCH(QRgb, Color);
  const TTestHome Home;
  // The same value goes to a different key in each theme, so the last two checks would notice an
  // override that lands in the wrong theme.
  WriteConfig("[ColorsLight]\nAccent=" + Value + "\n[ColorsDark]\nGitNew=" + Value + "\n");
  const TAppConfig C = Loaded();
  QCOMPARE(C.ColorOverrides[0][tcAccent], Color);
  QCOMPARE(C.ColorOverrides[1][tcGitNew], Color);
  QCOMPARE(C.ColorOverrides[0][tcGitNew], QRgb(0));
  QCOMPARE(C.ColorOverrides[1][tcAccent], QRgb(0));
}

void TAppConfigTest::missingKeys() {
  const TTestHome Home;
  WriteConfig("[General]\nLeftPath=/l\n[Theme]\nMode=DARK\n[LeftPanel]\nTab=7\nTabCount=2\nTab0=/a\nTab1=/b\n"
              "[RightPanel]\nSortMode=size\nTab=-3\n");
  // These values differ from the initial ones, which makes it visible whether Load keeps a field
  // or resets it when the key is absent.
  TAppConfig C;
  C.TerminalHost = QStringLiteral("custom");
  C.ShowGit = false;
  C.Language = QStringLiteral("xx");
  C.RightActive = true;
  C.WindowWidth = 500;
  C.Load();
  // Absent: the four flags and the host keep what they were, the rest takes the reading default.
  QCOMPARE(C.TerminalHost, QStringLiteral("custom"));
  QVERIFY(!C.ShowGit);
  QCOMPARE(C.Language, QString());
  QVERIFY(!C.RightActive);
  QCOMPARE(C.WindowWidth, 0);
  QCOMPARE(C.LeftPath, QStringLiteral("/l"));
  QCOMPARE(C.ThemeMode, tmDark);
  QCOMPARE(C.SortModes[0], SortModeName(smName));
  QCOMPARE(C.SortModes[1], QStringLiteral("size"));
  QCOMPARE(C.PanelTabs[0], (QStringList{"/a", "/b"}));
  // Tab=7 with two tabs is pulled back to the last index, 1. On the right there are no tabs at
  // all, and -3 becomes 0.
  QCOMPARE(C.ActiveTab[0], 1); // within the tabs
  QCOMPARE(C.ActiveTab[1], 0);

  WriteConfig("[Theme]\nMode=purple\n");
  // A mode that is not known falls back to following the system, while case does not matter: DARK
  // was accepted above.
  QCOMPARE(Loaded().ThemeMode, tmSystem);
}

void TAppConfigTest::addRecent_data() {
  QTest::addColumn<QStringList>("List");
  QTest::addColumn<QString>("Item");
  QTest::addColumn<int>("Max");
  QTest::addColumn<bool>("IgnoreCase");
  QTest::addColumn<QStringList>("Expected");
  const QStringList ABC = {"a", "b", "c"};
  QTest::newRow("new on top") << ABC << "d" << 10 << false << QStringList{"d", "a", "b", "c"};
  QTest::newRow("existing moves up") << ABC << "c" << 10 << false << QStringList{"c", "a", "b"};
  // The entry takes the new spelling; the old one does not stay beside it.
  QTest::newRow("other case, ignored") << QStringList{"/Home", "/x"} << "/home" << 10 << true
                                       << QStringList{"/home", "/x"};
  QTest::newRow("other case, exact") << QStringList{"LS", "pwd"} << "ls" << 10 << false
                                     << QStringList{"ls", "LS", "pwd"};
  // Both "a" entries and "A" match when case is ignored. All three go before the new one is put on
  // top, which leaves a, b.
  QTest::newRow("every copy removed") << QStringList{"a", "A", "b", "a"} << "a" << 10 << true
                                      << QStringList{"a", "b"};
  QTest::newRow("not trimmed") << QStringList{"a"} << " a" << 10 << false << QStringList{" a", "a"};
  QTest::newRow("empty ignored") << ABC << "" << 10 << false << ABC;
  // Blanks alone count as empty and leave the list as it is, although a text with other characters
  // keeps its outer blanks.
  QTest::newRow("blanks ignored") << ABC << " \t " << 10 << false << ABC;
  QTest::newRow("limit") << ABC << "d" << 3 << false << QStringList{"d", "a", "b"};
  // c moves to the top first, giving c, a, b, d, e, and then the list is cut to two. Cutting first
  // would give c, a only by chance of the order.
  QTest::newRow("limit below size") << QStringList{"a", "b", "c", "d", "e"} << "c" << 2 << false
                                    << QStringList{"c", "a"};
}

void TAppConfigTest::addRecent() {
  QFETCH(QStringList, List);
  QFETCH(QString, Item);
  QFETCH(int, Max);
  QFETCH(bool, IgnoreCase);
  QFETCH(QStringList, Expected);
  AddRecent(List, Item, Max, IgnoreCase);
  QCOMPARE(List, Expected);
}

void TAppConfigTest::recentLists() {
  TAppConfig C;
  // 60 entries exceed each of the three limits checked below, so every list has to drop its
  // oldest.
  for (int I = 0; I < 60; ++I) {
    C.AddRecentFolder(QStringLiteral("/f%1").arg(I));
    C.AddCommand(QStringLiteral("cmd %1").arg(I));
    C.AddRecentUrl(QStringLiteral("sftp://h/%1/").arg(I));
  }
  QCOMPARE(C.RecentFolders.size(), 25);
  QCOMPARE(C.CommandHistory.size(), 50);
  QCOMPARE(C.RecentUrls.size(), 20);
  QCOMPARE(C.RecentFolders.first(), QStringLiteral("/f59"));
  C.AddRecentFolder(QStringLiteral("/F40"));
  QCOMPARE(C.RecentFolders.size(), 25);
  QCOMPARE(C.RecentFolders.first(), QStringLiteral("/F40"));
  C.AddCommand(QStringLiteral("CMD 59"));
  // Commands are compared with case, so "CMD 59" is a new entry above "cmd 59". The addresses
  // below follow the same rule.
  QCOMPARE(C.CommandHistory.mid(0, 2), (QStringList{"CMD 59", "cmd 59"}));
  C.AddRecentUrl(QStringLiteral("SFTP://h/59/"));
  QCOMPARE(C.RecentUrls.mid(0, 2), (QStringList{"SFTP://h/59/", "sftp://h/59/"}));
}

void TAppConfigTest::paletteAndMode() {
  TAppConfig C;
  C.ColorOverrides[0][tcAccent] = 0xFF010203;
  C.ColorOverrides[1][tcTextMain] = 0xFF040506;
  // The stored overrides have no effect while CustomColors is off, so users can switch them off
  // without losing them.
  QCOMPARE(C.Palette(false), DefaultPalette(false)); // overrides off
  C.CustomColors = true;
  // The expected palette is the default with one entry replaced: an override must leave the other
  // colours, and the other theme, alone.
  TThemeColors Light = DefaultPalette(false);
  Light[tcAccent] = 0xFF010203;
  TThemeColors Dark = DefaultPalette(true);
  Dark[tcTextMain] = 0xFF040506;
  QCOMPARE(C.Palette(false), Light);
  QCOMPARE(C.Palette(true), Dark);
  C.ThemeMode = tmDark;
  QVERIFY(C.IsDark());
  C.ThemeMode = tmLight;
  QVERIFY(!C.IsDark());
}

void TAppConfigTest::resetsAndEditorFor() {
  TAppConfig C;
  C.Launchers.clear();
  C.EditorAssocs = {{"log", "less-gui"}};
  // The extension is compared without case, so x.LOG finds the entry for log. A file without a
  // matching entry gives an empty text.
  QCOMPARE(C.EditorFor(QStringLiteral("/var/x.LOG")), QStringLiteral("less-gui"));
  QCOMPARE(C.EditorFor(QStringLiteral("/var/x.txt")), QString());
  C.ResetLaunchers();
  C.ResetEditorAssocs();
  QCOMPARE(C.Launchers, DefaultLaunchers());
  QCOMPARE(C.EditorAssocs, DefaultEditorAssocs());
  QCOMPARE(C.EditorFor(QStringLiteral("x.txt")), DefaultEditorAssocs().first().Command);
}

// A yes to a launcher file holds for its path with exactly the contents it was given for; damaged
// entries of the file are dropped.
void TAppConfigTest::trustedLauncherFiles() {
  const TTestHome Home;
  const QString File = QStringLiteral("/w/parlane-launchers.ini");
  const QByteArray Old(64, 'a'), New(64, 'b');
  TAppConfig C;
  QVERIFY(!C.IsTrustedLauncherFile(File, Old));
  C.TrustLauncherFile(File, Old);
  QVERIFY(C.IsTrustedLauncherFile(File, Old));
  QVERIFY(!C.IsTrustedLauncherFile(File, New));
  // The same contents under another path are not covered by the yes.
  QVERIFY(!C.IsTrustedLauncherFile(QStringLiteral("/w/.parlane-launchers.ini"), Old));
  // There is one entry per path, so trusting the new contents withdraws the yes to the old ones.
  C.TrustLauncherFile(File, New);
  QVERIFY(!C.IsTrustedLauncherFile(File, Old));
  C.TrustLauncherFile(QStringLiteral("/unread"), QByteArray()); // a file that could not be read
  QVERIFY(!C.IsTrustedLauncherFile(QStringLiteral("/unread"), QByteArray()));
  QCOMPARE(C.TrustedLauncherFiles.size(), 1);

  // An entry is 64 hex digits, a blank and the path. Item1 is a digit short, Item2 contains a g,
  // Item3 has no path and Item4 lacks the blank. Item5 shows that later blanks belong to the path,
  // and Item0 that capital digits are accepted.
  WriteConfig("[TrustedLauncherFiles]\nCount=6\n"
              "Item0=" + QByteArray(64, 'C') + " /upper/case\n"
              "Item1=" + QByteArray(63, 'c') + " /short\n"
              "Item2=" + QByteArray(63, 'c') + "g /not/hex\n"
              "Item3=" + QByteArray(64, 'c') + "\n"
              "Item4=" + QByteArray(64, 'c') + "x/no/blank\n"
              "Item5=" + QByteArray(64, 'd') + " /with blank/f.ini\n");
  const TAppConfig L = Loaded();
  QCOMPARE(L.TrustedLauncherFiles.keys(), (QStringList{"/upper/case", "/with blank/f.ini"}));
  // Digits written in capitals match lower-case ones, so an entry edited by hand still works.
  QVERIFY(L.IsTrustedLauncherFile(QStringLiteral("/upper/case"), QByteArray(64, 'c')));
}

// One answer per repository, for exactly the runners it was given about; a later answer replaces it.
void TAppConfigTest::gitRunnersAnswers() {
  const TTestHome Home;
  const QString Repo = QStringLiteral("/w/repo/.git");
  const QByteArray Old(64, 'a'), New(64, 'b');
  TAppConfig C;
  // There are three results: yes, no, and nothing at all when no answer fits, which must not be
  // mistaken for a no.
  QCOMPARE(C.GitRunnersAnswer(Repo, Old), std::nullopt);
  C.AnswerGitRunners(Repo, Old, false);
  QCOMPARE(C.GitRunnersAnswer(Repo, Old), std::optional(false));
  QCOMPARE(C.GitRunnersAnswer(Repo, New), std::nullopt);
  QCOMPARE(C.GitRunnersAnswer(QStringLiteral("/w/other/.git"), Old), std::nullopt);
  C.AnswerGitRunners(Repo, New, true);
  QCOMPARE(C.GitRunnersAnswer(Repo, New), std::optional(true));
  QCOMPARE(C.GitRunnersAnswer(Repo, Old), std::nullopt);
  // The later yes has to remove the earlier no from the other field, or the repository would have
  // two answers.
  QVERIFY(C.RefusedGitRunners.isEmpty());
  C.AnswerGitRunners(QStringLiteral("/unread"), QByteArray(), true); // nothing to run: nothing to answer
  QCOMPARE(C.GitRunnersAnswer(QStringLiteral("/unread"), QByteArray()), std::nullopt);
  C.Save();
  QCOMPARE(Loaded().GitRunnersAnswer(Repo, New), std::optional(true));
  // The empty answer for /unread must not reach the file either, so one entry is left.
  QCOMPARE(Loaded().AllowedGitRunners.size(), 1);
}

// Builds a main without a GUI application, so the tests need no display. The include after it is
// required because a class with Q_OBJECT in a source file needs its generated code there.
QTEST_GUILESS_MAIN(TAppConfigTest)
#include "tst_app_config.moc"
