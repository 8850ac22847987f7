// The settings file on disk: taking over the earlier settings folder, damaged files, folders that
// cannot be written, and what a save leaves behind.
#include "uAppConfig.h"
#include "uPlatformFolders.h"
#include "uTestSupport.h"
#include "uTypes.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTest>

#include <sys/stat.h>

namespace {

const QString LegacyFile() { return LegacySettingsDir() + QStringLiteral("/settings.ini"); }

// Reads into a fresh object, so a comparison sees what the disk holds and not what an earlier
// object still has in memory.
TAppConfig Loaded() {
  TAppConfig C;
  C.Load();
  return C;
}

// The fields a damaged file must leave at their initial values.
void VerifyInitialValues(const TAppConfig& C) {
  // The expected values come from an object that is never loaded, so new defaults need no change
  // here. A failing QCOMPARE returns from this helper only: the test is marked as failed, but its
  // remaining lines still run.
  const TAppConfig Fresh;
  QCOMPARE(C.Launchers, Fresh.Launchers);
  QCOMPARE(C.EditorAssocs, Fresh.EditorAssocs);
  QCOMPARE(C.TerminalHost, Fresh.TerminalHost);
  QCOMPARE(C.ShowGit, Fresh.ShowGit);
  QCOMPARE(C.WindowLeft, Fresh.WindowLeft);
  QCOMPARE(C.WindowTop, Fresh.WindowTop);
  QCOMPARE(C.WindowWidth, Fresh.WindowWidth);
  QCOMPARE(C.WindowHeight, Fresh.WindowHeight);
  QCOMPARE(C.ThemeMode, Fresh.ThemeMode);
  QCOMPARE(C.SortModes, Fresh.SortModes);
  QCOMPARE(C.ActiveTab, Fresh.ActiveTab);
  QCOMPARE(C.PanelTabs, Fresh.PanelTabs);
  QCOMPARE(C.Bookmarks, Fresh.Bookmarks);
  QCOMPARE(C.RecentFolders, Fresh.RecentFolders);
  QCOMPARE(C.ColorOverrides, Fresh.ColorOverrides);
}

int ModeOf(const QString& Path) {
  struct stat St;
  // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky: a
  // folder's 040700 becomes 0700. The -1 for a failed stat can't equal a masked mode, so a missing
  // folder fails the comparison.
  return stat(QFile::encodeName(Path).constData(), &St) == 0 ? int(St.st_mode & 07777) : -1;
}

} // namespace

// Each test sets up a TTestHome, writes raw bytes where the settings or the legacy settings
// belong, and then goes through Load and Save as the program would. Results are judged by a
// second, fresh load or by the files themselves. The _data slots supply the rows for the slot of
// the same name, which runs once per row.
class TAppConfigFilesTest : public QObject {
  Q_OBJECT

private slots:
  void migration();
  void migrationOnlyWithoutSettings();
  void damagedFile_data();
  void damagedFile();
  void damagedFileKeepsReadableParts();
  void unclosedSectionHeader_data();
  void unclosedSectionHeader();
  void manySectionsAndAHugeCount();
  void unwritable_data();
  void unwritable();
  void saveCreatesPrivateFolder();

private:
  // As a member it lives as long as the test object, so loaded and fresh configurations are built
  // under the same conditions in every test.
  const TTestPath FPrograms; // the initial terminal host depends on the programs found
};

void TAppConfigFilesTest::migration() {
  const TTestHome Home;
  WriteTestFile(LegacyFile(), "[General]\nLanguage=nl\n[Window]\nWidth=1111\n");
  WriteTestFile(LegacySettingsDir() + QStringLiteral("/lang/de.ini"), "[Texts]\nApp.Name=Parlane\n");
  // A file one level deeper shows that the lang folder is taken over with its subfolders.
  WriteTestFile(LegacySettingsDir() + QStringLiteral("/lang/drafts/fr.ini"), "x");
  WriteTestFile(LegacySettingsDir() + QStringLiteral("/other.txt"), "not taken");
  const TAppConfig C = Loaded();
  QCOMPARE(C.Language, QStringLiteral("nl"));
  QCOMPARE(C.WindowWidth, 1111);
  // No Save has run at this point: Load itself must have put the settings file in the new place.
  QVERIFY(QFileInfo::exists(TAppConfig::ConfigFileName()));
  QCOMPARE(ReadTestFile(SettingsDir() + QStringLiteral("/lang/de.ini")), QByteArray("[Texts]\nApp.Name=Parlane\n"));
  QCOMPARE(ReadTestFile(SettingsDir() + QStringLiteral("/lang/drafts/fr.ini")), QByteArray("x"));
  QVERIFY(!QFileInfo::exists(SettingsDir() + QStringLiteral("/other.txt")));
  QCOMPARE(ModeOf(SettingsDir()), 0700);
  QVERIFY(QFileInfo::exists(LegacyFile())); // copied, not moved
}

void TAppConfigFilesTest::migrationOnlyWithoutSettings() {
  const TTestHome Home;
  WriteTestFile(LegacyFile(), "[General]\nLanguage=nl\n");
  WriteTestFile(LegacySettingsDir() + QStringLiteral("/lang/de.ini"), "x");
  WriteTestFile(TAppConfig::ConfigFileName(), "[General]\nLanguage=en\n");
  // With both files present the current one wins: en, not the legacy nl.
  QCOMPARE(Loaded().Language, QStringLiteral("en"));
  // The language files are tied to the same condition: the lang folder is not taken over either,
  // although the current settings have none.
  QVERIFY(!QFileInfo::exists(SettingsDir() + QStringLiteral("/lang")));

  // Without a legacy settings file nothing is created.
  const TTestHome Empty;
  // Only the language file exists in this second home. The legacy settings.ini is what sets off
  // the takeover, so this file alone must not.
  WriteTestFile(LegacySettingsDir() + QStringLiteral("/lang/de.ini"), "x");
  QCOMPARE(Loaded().Language, QString());
  QVERIFY(!QFileInfo::exists(SettingsDir()));
}

void TAppConfigFilesTest::damagedFile_data() {
  QTest::addColumn<QByteArray>("Content");
  QTest::newRow("empty") << QByteArray();
  QTest::newRow("only a byte-order mark") << QByteArray("\xEF\xBB\xBF");
  QTest::newRow("truncated in a section name") << QByteArray("[Launchers]\nCount=6\n[Launch");
  QTest::newRow("truncated in a key") << QByteArray("[Window]\nWid");
  QTest::newRow("promised launchers missing") << QByteArray("[Launchers]\nCount=6\n");
  // 2147483647 is the largest 32-bit int, so a loop that counts up to and including it, or adds
  // one to it, would overflow. The panel has no tabs at all, yet names number 999999999 as the
  // current one.
  QTest::newRow("huge counts") << QByteArray("[Launchers]\nCount=999999999\n"
                                             "[Bookmarks]\nCount=999999999\n[RecentFolders]\nCount=2147483647\n"
                                             "[LeftPanel]\nTabCount=999999999\nTab=999999999\n");
  // Twenty nines exceed even an unsigned 64-bit number, so the conversion itself fails; the
  // negative counts do convert, but must not be used as sizes.
  QTest::newRow("counts beyond int") << QByteArray("[Launchers]\nCount=99999999999999999999\n"
                                                   "[Bookmarks]\nCount=-5\n[Editors]\nCount=-1\n");
  // Lenient parsing would turn these into 12, 0, 32 and 1000. The initial values stay only if a
  // number is taken as a whole decimal or not at all.
  QTest::newRow("malformed numbers") << QByteArray("[Window]\nLeft=12abc\nTop= \nWidth=0x20\nHeight=1e3\n"
                                                   "[LeftPanel]\nTab=one\n");
  // The length is given because a QByteArray made from a plain literal would end at the first NUL,
  // here leaving nothing.
  QTest::newRow("NUL bytes") << QByteArray("\0\0\0\0[Window]\0Left=\0\0", 20);
  QTest::newRow("lines without keys") << QByteArray("=\n==\n[]\n[\n]\n=value\nno equals sign\n[Window]\n=5\n");
  // FF and FE never occur in UTF-8, and C3 needs a continuation byte, which neither the line end
  // nor 28 is.
  QTest::newRow("invalid UTF-8") << QByteArray("[Theme]\nMode=\xFF\xFE\xC3\n[ColorsDark]\nAccent=\xC3\x28\n");
  // The literal is split before the 5 because \05 would be read as one octal escape. The length
  // counts the 2 bytes of the mark and 16 characters of 2 bytes each.
  QTest::newRow("UTF-16") << QByteArray("\xFF\xFE[\0W\0i\0n\0d\0o\0w\0]\0\n\0W\0i\0d\0t\0h\0=\0" "5\0", 34);
  QByteArray Junk(64 * 1024, '\0');
  // A fixed seed gives the same bytes in every run, so a failure can be repeated.
  QRandomGenerator Random(20240229);
  for (char& B : Junk)
    B = char(Random.bounded(256));
  QTest::newRow("binary junk") << Junk;
  // About a million digits, well formed but far beyond int: Left keeps its initial value.
  QTest::newRow("very long line") << "[Window]\nLeft=" + QByteArray(1 << 20, '9') + "\n";
}

void TAppConfigFilesTest::damagedFile() {
  QFETCH(QByteArray, Content);
  const TTestHome Home;
  WriteTestFile(TAppConfig::ConfigFileName(), Content);
  TAppConfig C;
  C.Load();
  VerifyInitialValues(C);
  // What was read can be written again.
  C.Save();
  VerifyInitialValues(Loaded());
}

void TAppConfigFilesTest::damagedFileKeepsReadableParts() {
  const TTestHome Home;
  // A block of zeros in front of intact lines, then a line cut short.
  WriteTestFile(TAppConfig::ConfigFileName(),
                QByteArray(512, '\0') + "[Window]\nWidth=800\n[Bookmarks]\nCount=3\nItem0=/a\nItem2=/c\nItem1");
  const TAppConfig C = Loaded();
  // No line end separates the 512 zeros from the header, so [Window] has to be recognised behind
  // them on the same line.
  QCOMPARE(C.WindowWidth, 800);
  // Item1 was cut off before its equals sign. It is passed over without ending the list or leaving
  // an empty entry, so three promised items give two.
  QCOMPARE(C.Bookmarks, (QStringList{"/a", "/c"}));
}

void TAppConfigFilesTest::unclosedSectionHeader_data() {
  QTest::addColumn<QByteArray>("Content");
  QTest::newRow("first line") << QByteArray("[General\nLanguage=nl\n[Window]\nWidth=5\n");
  QTest::newRow("after a byte-order mark") << QByteArray("\xEF\xBB\xBF[General\n[Window]\nWidth=5\n");
  // The broken header doesn't start a section: Width=5 after it still belongs to [Window].
  QTest::newRow("indented, line ends of two bytes") << QByteArray("[Window]\r\n  [Theme\r\nWidth=5\r\n");
  QTest::newRow("bracket alone") << QByteArray("[\n[Window]\nWidth=5\n");
  QTest::newRow("name on the next line") << QByteArray("[\nWindow]\n[Window]\nWidth=5\n");
  QTest::newRow("last line") << QByteArray("[Window]\nWidth=5\n[General");
}

// A header without its closing bracket once made every save one line longer.
void TAppConfigFilesTest::unclosedSectionHeader() {
  QFETCH(QByteArray, Content);
  const TTestHome Home;
  WriteTestFile(TAppConfig::ConfigFileName(), Content);
  TAppConfig C = Loaded();
  QCOMPARE(C.WindowWidth, 5);
  C.Save();
  const QByteArray First = ReadTestFile(TAppConfig::ConfigFileName());
  // The first save may tidy the file; from then on, loading and saving must reproduce it byte for
  // byte. Three rounds would show a line added each time.
  for (int I = 0; I < 3; ++I)
    Loaded().Save();
  QCOMPARE(ReadTestFile(TAppConfig::ConfigFileName()), First);
  QCOMPARE(Loaded().WindowWidth, 5);
}

// A count far beyond the sections of a big file is read in one pass over it; reading once went
// through the section list again for every counted entry (half a minute for this file).
void TAppConfigFilesTest::manySectionsAndAHugeCount() {
  const TTestHome Home;
  constexpr int Sections = 30000;
  QByteArray Content = "[Editors]\nCount=99999\n[Launchers]\nCount=99999\n[Bookmarks]\nCount=99999\n";
  for (int I = 0; I < Sections; ++I)
    Content += "[Editor" + QByteArray::number(I) + "]\n";
  // Editor7 now occurs twice, first empty and then with keys. The keys of the second must still be
  // found, and they give the only entry among 99999 counted ones.
  Content += "[Editor7]\nExtensions=txt\nCommand=ed\n";
  WriteTestFile(TAppConfig::ConfigFileName(), Content);
  TAppConfig C = Loaded();
  QCOMPARE(C.EditorAssocs, (TEditorAssocList{{"txt", "ed"}}));
  QCOMPARE(C.Launchers, DefaultLaunchers());
  C.Save();
  QCOMPARE(Loaded().EditorAssocs, C.EditorAssocs);
  // Each header takes at least 10 bytes, so the input exceeds 300000 bytes; the limit can't be met
  // if they are written back.
  QVERIFY(ReadTestFile(TAppConfig::ConfigFileName()).size() < 4096); // the empty sections are gone
}

void TAppConfigFilesTest::unwritable_data() {
  QTest::addColumn<QString>("Blocker");
  QTest::addColumn<bool>("BlockerIsFolder");
  // Root may write anywhere, so the blocks are made of the wrong kind of entry, not of modes.
  QTest::newRow("settings folder is a file") << "parlane" << false;
  QTest::newRow("settings file is a folder") << "parlane/parlane.ini" << true;
  QTest::newRow("configuration home is a file") << "" << false;
}

void TAppConfigFilesTest::unwritable() {
  QFETCH(QString, Blocker);
  QFETCH(bool, BlockerIsFolder);
  const TTestHome Home;
  // For an empty Blocker, cleanPath removes the trailing slash, so the path is the configuration
  // home itself.
  const QString Path = QDir::cleanPath(Home.ConfigDir() + u'/' + Blocker);
  if (BlockerIsFolder) {
    QVERIFY(QDir().mkpath(Path));
  } else {
    // A folder in this place must go before a file can take its name; if nothing is there, the
    // call does nothing.
    QDir(Path).removeRecursively();
    WriteTestFile(Path, "in the way");
  }
  TAppConfig C;
  C.Load(); // unreadable: the initial values
  VerifyInitialValues(C);
  C.WindowWidth = 640;
  QString Message;
  try {
    C.Save();
  } catch (const Exception& E) {
    Message = E.Message();
  }
  // Message stays empty if Save throws nothing, and also if it throws without a text; both count
  // as failures.
  QVERIFY2(!Message.isEmpty(), "Save reported success");
  QVERIFY2(Message.contains(SettingsDir()), qPrintable(Message));
  // Nothing beside the blocker was left behind.
  if (BlockerIsFolder)
    QCOMPARE(QDir(SettingsDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"parlane.ini"});
  else
    QCOMPARE(ReadTestFile(Path), QByteArray("in the way"));
}

void TAppConfigFilesTest::saveCreatesPrivateFolder() {
  const TTestHome Home;
  // With the parent gone as well, Save has to create the whole path and not just its own folder.
  QVERIFY(QDir(Home.ConfigDir()).removeRecursively());
  TAppConfig C;
  C.Language = QStringLiteral("en");
  C.Save();
  // The mode must be set on purpose: a plain mkdir under the common umask 022 would give 0755.
  QCOMPARE(ModeOf(SettingsDir()), 0700);
  // Only the file itself: the temporary file was renamed into place.
  QCOMPARE(QDir(SettingsDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
           QStringList{"parlane.ini"});
  QCOMPARE(Loaded().Language, QStringLiteral("en"));
}

// The class with Q_OBJECT is defined in this source file, so its moc output is included below,
// where the class is complete.
QTEST_GUILESS_MAIN(TAppConfigFilesTest)
#include "tst_app_config_files.moc"
