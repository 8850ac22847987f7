// Language choice, language files, formatting and the translation template.

#include "uLang.h"
#include "uPlatformFolders.h"
#include "uTestSupport.h"
#include "uTypes.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <cstdio>
#include <limits>
#include <memory>

class TLangTest : public QObject {
  Q_OBJECT

private slots:
  // Also the entry point of the child processes that systemLanguage starts.
  void initTestCase();
  // QTest calls init and cleanup around each test and each data row, so files written for one row
  // are gone in the next.
  void init();
  void cleanup();

  // Must stay the first test. Slots run in the order they are declared, the chosen language
  // belongs to the whole process, and after the first SetLanguage the starting state cannot be
  // seen again.
  void dutchBeforeFirstChoice();
  void builtinLanguages();
  void languageFile_data();
  void languageFile();
  void badEncodingEndsLoading();
  void nulByteKeepsLaterTexts();
  void availableLanguages();
  void setLanguage_data();
  void setLanguage();
  void systemLanguage_data();
  void systemLanguage();
  void translateFmt_data();
  void translateFmt();
  void translateFmtUnknownKey();
  void formatCount_data();
  void formatCount();
  void isValidLanguageCode_data();
  void isValidLanguageCode();
  void languageTemplate();

private:
  // Valid between init and cleanup only, as FAppDir is empty outside them.
  QString AppDir() const { return FAppDir->path(); }
  std::unique_ptr<TTestHome> FHome;
  std::unique_ptr<QTemporaryDir> FAppDir;
};

namespace {

// Set in a child started by systemLanguage: the code to pass to SetLanguage there.
const char* const ChildVariable = "PARLANE_TEST_CHILD_LANGUAGE";

// Gives the expected text straight from the built-in table, without going through Translate. The
// table writes a line break as a backslash and an n, which becomes a real one here. An unknown key
// gives an empty string.
QString Column(const QString& Key, bool Nl) {
  QString Text;
  ForEachText([&](const TText& T) {
    if (Key == QLatin1String(T.Key))
      Text = QString::fromUtf8(Nl ? T.NL : T.EN).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
  });
  return Text;
}

// Takes bytes, not QString, so tests can write broken UTF-8 and NUL bytes. Texts holds whole
// "key=value" lines and brings its own line breaks.
void WriteLanguage(const QString& Path, const QByteArray& Name, const QByteArray& Texts) {
  WriteTestFile(Path, "[Language]\nName=" + Name + "\n\n[Texts]\n" + Texts);
}

} // namespace

void TLangTest::initTestCase() {
  // Asks whether the variable is set, not whether it has a value: an empty code is one of the
  // cases and means the system language.
  if (qEnvironmentVariableIsSet(ChildVariable)) {
    SetLanguage(qEnvironmentVariable(ChildVariable));
    std::printf("\nchosen:%s\n", qPrintable(CurrentLanguageCode()));
    std::fflush(stdout);
    // Leaves before any test or init runs. The child thus uses the language folder inherited from
    // its parent, and exit code 0 tells the parent that the choice was made.
    std::exit(0);
  }
}

void TLangTest::init() {
  FHome = std::make_unique<TTestHome>();
  FAppDir = std::make_unique<QTemporaryDir>();
  // Points the program at an empty folder, so language files installed on the machine cannot
  // change a result.
  qputenv("PARLANE_LANG_DIR", AppDir().toUtf8());
}

void TLangTest::cleanup() {
  qunsetenv("PARLANE_LANG_DIR");
  FAppDir.reset();
  FHome.reset();
}

void TLangTest::dutchBeforeFirstChoice() {
  QCOMPARE(CurrentLanguageCode(), QStringLiteral("nl"));
  QCOMPARE(Translate(QStringLiteral("List.UpLabel")), QStringLiteral("<OMHOOG>"));
}

void TLangTest::builtinLanguages() {
  for (const bool Nl : {false, true}) {
    SetLanguage(Nl ? QStringLiteral("nl") : QStringLiteral("en"));
    // QCOMPARE returns from the lambda alone, so after a wrong text the remaining keys are still
    // compared.
    ForEachText([&](const TText& T) {
      const QString Key = QString::fromUtf8(T.Key);
      QCOMPARE(Translate(Key), Column(Key, Nl));
    });
    // A key without a text comes back as it is.
    QCOMPARE(Translate(QStringLiteral("No.SuchKey")), QStringLiteral("No.SuchKey"));
  }
}

void TLangTest::languageFile_data() {
  QTest::addColumn<QString>("Code");
  QTest::addColumn<bool>("BaseIsNl");
  // A file named after a built-in language extends that language; any other code extends English.
  QTest::newRow("extends nl") << "nl" << true;
  QTest::newRow("extends en") << "en" << false;
  QTest::newRow("own language") << "xx" << false;
}

void TLangTest::languageFile() {
  QFETCH(QString, Code);
  QFETCH(bool, BaseIsNl);
  // List.DirLabel is empty and Size.KB left out: both fall back to the language the file extends.
  WriteLanguage(AppDir() + u'/' + Code + QStringLiteral(".lng"), "Test",
                "List.UpLabel=  Hoch  \nList.DirLabel=\nThemeMode.dark=One\\nTwo\nNot.InTable=Extra\n");
  SetLanguage(Code);
  QCOMPARE(CurrentLanguageCode(), Code);
  // The blanks around the value are dropped.
  QCOMPARE(Translate(QStringLiteral("List.UpLabel")), QStringLiteral("Hoch"));
  // The file holds a backslash and an n, which loading turns into a line break.
  QCOMPARE(Translate(QStringLiteral("ThemeMode.dark")), QStringLiteral("One\nTwo"));
  // Keys that the built-in table lacks are kept too.
  QCOMPARE(Translate(QStringLiteral("Not.InTable")), QStringLiteral("Extra"));
  for (const char* Key : {"List.DirLabel", "Size.KB"})
    QCOMPARE(Translate(QLatin1String(Key)), Column(QLatin1String(Key), BaseIsNl));
}

void TLangTest::badEncodingEndsLoading() {
  // The second line is not valid UTF-8. Loading stops there and keeps what it has: the first text
  // stays, while the bad line and the valid one after it fall back to English.
  WriteLanguage(AppDir() + QStringLiteral("/xx.lng"), "Test",
                "List.UpLabel=First\nList.DirLabel=Bad \xff\xfe\nThemeMode.dark=After\n");
  SetLanguage(QStringLiteral("xx"));
  QCOMPARE(Translate(QStringLiteral("List.UpLabel")), QStringLiteral("First"));
  QCOMPARE(Translate(QStringLiteral("List.DirLabel")), QStringLiteral("<DIR>"));
  QCOMPARE(Translate(QStringLiteral("ThemeMode.dark")), QStringLiteral("Dark"));
}

// A damaged block of NUL bytes once ended the file for the parser: the texts after it were lost.
void TLangTest::nulByteKeepsLaterTexts() {
  // The sizes are given because a QByteArray made from a plain literal ends at its first NUL. 63
  // is the exact length: 19 for the first line, 3 NULs, 20 and 21 for the other two. The 6 takes
  // in the literal's closing NUL as well.
  WriteLanguage(AppDir() + QStringLiteral("/xx.lng"), QByteArray("Te\0st", 6),
                QByteArray("List.UpLabel=First\n\0\0\0List.DirLabel=After\nThemeMode.dark=Da\0rk\n", 63));
  SetLanguage(QStringLiteral("xx"));
  QCOMPARE(Translate(QStringLiteral("List.UpLabel")), QStringLiteral("First"));
  // NULs in front of a key are skipped.
  QCOMPARE(Translate(QStringLiteral("List.DirLabel")), QStringLiteral("After"));
  // Inside a value the text ends at the NUL, so "rk" is lost but the line is not.
  QCOMPARE(Translate(QStringLiteral("ThemeMode.dark")), QStringLiteral("Da"));
  // The built-in languages come first in the list, so the one file is last.
  QCOMPARE(AvailableLanguages().last().Name, QStringLiteral("Te"));
}

void TLangTest::availableLanguages() {
  const QString User = UserLanguageDir();
  // The upper-case file name is listed under the lower-case code, where it meets de.lng from the
  // user's folder.
  WriteLanguage(AppDir() + QStringLiteral("/DE.lng"), "Deutsch", "");
  // The literal is split because the "a" of "ais" is a hex digit and would be read as part of
  // \xa7.
  WriteLanguage(AppDir() + QStringLiteral("/fr.lng"), "Fran\xc3\xa7" "ais", "");
  WriteLanguage(AppDir() + QStringLiteral("/zz.lng"), "  alpha ", "");
  WriteLanguage(AppDir() + QStringLiteral("/nl.lng"), "Hollands", "");
  // Without a name in the file, the code serves as the name.
  WriteTestFile(AppDir() + QStringLiteral("/sv.lng"), "[Texts]\nList.UpLabel=Upp\n");
  // Neither this nor the next file may be listed: one has another extension, the other lies in a
  // subfolder.
  WriteLanguage(AppDir() + QStringLiteral("/notes.txt"), "Not a language", "");
  WriteLanguage(AppDir() + QStringLiteral("/sub/it.lng"), "Italiano", "");
  WriteLanguage(User + QStringLiteral("/de.lng"), "German from the user folder", "");
  WriteLanguage(User + QStringLiteral("/en.lng"), "British", "");

  const QList<TLanguageInfo> Languages = AvailableLanguages();
  QStringList Got;
  for (const TLanguageInfo& L : Languages)
    Got << L.Code + u'|' + L.Name + u'|' + L.FileName;
  // nl and en come first and keep their built-in names, even with a file of their own. The others
  // follow by name without regard to case: alpha, Deutsch, Français, sv. For de the path is that
  // of the user's file, but the name is the one from the application folder.
  const QStringList Expected = {
      QStringLiteral("nl|Nederlands|") + AppDir() + QStringLiteral("/nl.lng"),
      QStringLiteral("en|English|") + User + QStringLiteral("/en.lng"),
      QStringLiteral("zz|alpha|") + AppDir() + QStringLiteral("/zz.lng"),
      QStringLiteral("de|Deutsch|") + User + QStringLiteral("/de.lng"),
      QStringLiteral("fr|Français|") + AppDir() + QStringLiteral("/fr.lng"),
      QStringLiteral("sv|sv|") + AppDir() + QStringLiteral("/sv.lng"),
  };
  QCOMPARE(Got, Expected);

  // The user's file is the one loaded.
  WriteLanguage(User + QStringLiteral("/de.lng"), "German", "List.UpLabel=Hoch\n");
  // DE.lng in the application folder has no texts, so "Hoch" can come only from the user's file.
  SetLanguage(QStringLiteral("DE"));
  QCOMPARE(Translate(QStringLiteral("List.UpLabel")), QStringLiteral("Hoch"));
}

void TLangTest::setLanguage_data() {
  QTest::addColumn<QString>("Code");
  QTest::addColumn<QString>("Expected");
  QTest::newRow("blanks and case") << " NL " << "nl";
  QTest::newRow("english") << "en" << "en";
  QTest::newRow("file language") << "De" << "de";
  QTest::newRow("unknown") << "xx" << "en";
  // The underscore is allowed in a code, so this asks for a language "de_DE" that does not exist.
  // Only a system locale is cut down to its language.
  QTest::newRow("region is not stripped") << "de_DE" << "en";
}

void TLangTest::setLanguage() {
  QFETCH(QString, Code);
  QFETCH(QString, Expected);
  WriteLanguage(AppDir() + QStringLiteral("/de.lng"), "Deutsch", "List.UpLabel=Hoch\n");
  // Starting from nl shows that an unknown code really switches to English and does not just keep
  // what was there.
  SetLanguage(QStringLiteral("nl"));
  SetLanguage(Code);
  QCOMPARE(CurrentLanguageCode(), Expected);
}

void TLangTest::systemLanguage_data() {
  QTest::addColumn<QString>("Code");
  QTest::addColumn<QStringList>("Environment");
  QTest::addColumn<QString>("Expected");
  // An empty code and the word "system", in any case and with blanks around it, ask for the system
  // language.
  QTest::newRow("LANG with region") << "" << QStringList{"LANG=nl_NL.UTF-8"} << "nl";
  QTest::newRow("keyword") << " System " << QStringList{"LANG=nl_BE"} << "nl";
  QTest::newRow("LC_ALL beats LANG") << "system" << QStringList{"LANG=nl_NL.UTF-8", "LC_ALL=en_GB.UTF-8"} << "en";
  QTest::newRow("LC_MESSAGES, file language")
      << "" << QStringList{"LANG=nl_NL.UTF-8", "LC_MESSAGES=de_AT.UTF-8"} << "de";
  // The variable that wins decides alone: pt has no file, and the result is English, not the nl of
  // LANG.
  QTest::newRow("unknown language") << "" << QStringList{"LANG=nl_NL.UTF-8", "LC_ALL=pt_BR.UTF-8"} << "en";
  QTest::newRow("C locale") << "" << QStringList{"LANG=C"} << "en";
}

// The system locale is read once per process, so each case runs in a child of this test program.
void TLangTest::systemLanguage() {
  QFETCH(QString, Code);
  QFETCH(QStringList, Environment);
  QFETCH(QString, Expected);
  WriteLanguage(AppDir() + QStringLiteral("/de.lng"), "Deutsch", "");

  // A copy of this process's environment, so PARLANE_LANG_DIR, and with it de.lng, reaches the
  // child. The machine's own locale settings are taken out first, as they would mix with those of
  // the row.
  QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
  for (const char* Name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
    Env.remove(QLatin1String(Name));
  // Splits at the first "=": "LANG=nl_BE" sets LANG to nl_BE.
  for (const QString& Setting : Environment)
    Env.insert(Setting.section(u'=', 0, 0), Setting.section(u'=', 1));
  Env.insert(QLatin1String(ChildVariable), Code);
  QProcess Child;
  Child.setProcessEnvironment(Env);
  Child.start(QCoreApplication::applicationFilePath(), {});
  QVERIFY(Child.waitForFinished(60000));
  QCOMPARE(Child.exitCode(), 0);
  const QString Output = QString::fromUtf8(Child.readAllStandardOutput());
  // The line breaks on both sides make the whole line count, so a longer code that starts with the
  // expected one does not pass.
  QVERIFY2(Output.contains(QStringLiteral("\nchosen:") + Expected + u'\n'), qPrintable(Output));
}

void TLangTest::translateFmt_data() {
  QTest::addColumn<QString>("Translation"); // of Size.KB in a language file; EN is "%1 KB"
  QTest::addColumn<QStringList>("Args");
  QTest::addColumn<QString>("Expected");
  QTest::newRow("fits") << "%1 Kilo" << QStringList{"5"} << "5 Kilo";
  QTest::newRow("reordered and repeated") << "%1/%1" << QStringList{"5"} << "5/5";
  // "%%" gives one percent sign; a percent sign before anything but a digit, or at the end, stays
  // as it is.
  QTest::newRow("percent sign") << "%1 %% %x 100%" << QStringList{"5"} << "5 % %x 100%";
  // Read from left to right: "%%" is used up first, so the 1 after it is plain text.
  QTest::newRow("%% is not a placeholder") << "%%1 %1" << QStringList{"5"} << "%1 5";
  QTest::newRow("one digit only") << "%12" << QStringList{"5"} << "52";
  QTest::newRow("argument text is not scanned") << "%1 kB" << QStringList{"%2"} << "%2 kB";
  // The translation asks for a second argument that is not there, so the whole text is dropped for
  // the English "%1 KB".
  QTest::newRow("beyond the arguments: English") << "%2 kB" << QStringList{"5"} << "5 KB";
  QTest::newRow("%0: English") << "%0 kB" << QStringList{"5"} << "5 KB";
  // With no arguments neither text fits, and the key is the last resort.
  QTest::newRow("English does not fit: key") << "%1 kB" << QStringList{} << "Size.KB";
  QTest::newRow("extra arguments") << "kB" << QStringList{"5", "6"} << "kB";
}

void TLangTest::translateFmt() {
  QFETCH(QString, Translation);
  QFETCH(QStringList, Args);
  QFETCH(QString, Expected);
  WriteLanguage(AppDir() + QStringLiteral("/xx.lng"), "Test", "Size.KB=" + Translation.toUtf8() + '\n');
  SetLanguage(QStringLiteral("xx"));
  QCOMPARE(TranslateFmt(QStringLiteral("Size.KB"), Args), Expected);
}

void TLangTest::translateFmtUnknownKey() {
  // An unknown key is its own format text, so its placeholder is filled in.
  QCOMPARE(TranslateFmt(QStringLiteral("No.Such %1"), {QStringLiteral("x")}), QStringLiteral("No.Such x"));
  // Here the key itself does not fit either. Nothing is left to fall back to, and the call throws.
  QVERIFY_THROWS_EXCEPTION(Exception, TranslateFmt(QStringLiteral("No.Such %1"), {}));
}

void TLangTest::formatCount_data() {
  QTest::addColumn<QString>("language");
  QTest::addColumn<qint64>("count");
  QTest::addColumn<QString>("expected");
  QTest::newRow("en small") << "en" << qint64(999) << "999";
  QTest::newRow("en thousands") << "en" << qint64(1234) << "1,234";
  QTest::newRow("en millions") << "en" << qint64(12345678) << "12,345,678";
  QTest::newRow("en negative") << "en" << qint64(-123456) << "-123,456";
  // Grouping must count digits and not the sign, or this would read "-,123".
  QTest::newRow("en negative three digits") << "en" << qint64(-123) << "-123";
  QTest::newRow("nl thousands") << "nl" << qint64(1234) << "1.234";
  QTest::newRow("nl largest") << "nl" << std::numeric_limits<qint64>::max() << "9.223.372.036.854.775.807";
  QTest::newRow("nl zero") << "nl" << qint64(0) << "0";
}

// Counts read as the language writes them: its own thousands separator.
void TLangTest::formatCount() {
  QFETCH(QString, language);
  QFETCH(qint64, count);
  QFETCH(QString, expected);
  // FormatCount takes its separator from the current language, so that has to be chosen first.
  SetLanguage(language);
  QCOMPARE(FormatCount(count), expected);
}

void TLangTest::isValidLanguageCode_data() {
  QTest::addColumn<QString>("Code");
  QTest::addColumn<bool>("Valid");
  QTest::newRow("one letter") << "a" << true;
  // Ten letters, a dash, an underscore, seven digits and one capital: the longest code allowed,
  // with each kind of character in it.
  QTest::newRow("20 characters") << "abcdefghij-_0123456Z" << true;
  QTest::newRow("21 characters") << "abcdefghij-_0123456Zx" << false;
  QTest::newRow("empty") << "" << false;
  QTest::newRow("dot") << "de.at" << false;
  QTest::newRow("space") << "de at" << false;
  // The code becomes part of a file name, so a slash could lead out of the language folder.
  QTest::newRow("slash") << "../de" << false;
  QTest::newRow("non-ASCII letter") << "fr\u00e9" << false;
}

void TLangTest::isValidLanguageCode() {
  QFETCH(QString, Code);
  QFETCH(bool, Valid);
  QCOMPARE(IsValidLanguageCode(Code), Valid);
}

void TLangTest::languageTemplate() {
  QString Path = CreateLanguageTemplate(QStringLiteral("XY"), QStringLiteral("Old name"));
  QCOMPARE(Path, UserLanguageDir() + QStringLiteral("/xy.lng"));
  // The mask keeps the owner, group and other bits and leaves out Qt's separate bits for the
  // current user. What remains must be read, write and search for the owner and nothing for anyone
  // else.
  const QFile::Permissions Mode = QFileInfo(SettingsDir()).permissions() & QFile::Permissions(0x7077);
  QCOMPARE(int(Mode), int(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  // An existing file is replaced as a whole.
  WriteTestFile(Path, QByteArray(100000, 'x'));
  // Another spelling of the same code, so it writes to the same file. Any "x" left from the long
  // old content would break the line checks below.
  Path = CreateLanguageTemplate(QStringLiteral("xY"), QStringLiteral("Testtaal \u00e9"));

  const QByteArray Data = ReadTestFile(Path);
  QVERIFY(!Data.startsWith("\xef\xbb\xbf"));
  QVERIFY(Data.endsWith('\n'));
  // The last line break is cut off first, or split would add an empty line at the end.
  const QStringList Lines = QString::fromUtf8(Data.chopped(1)).split(u'\n');
  // Eight lines come before the texts: three comments, then the five compared below.
  QCOMPARE(Lines.size(), 8 + BuiltinTextCount);
  for (int I = 0; I < 3; ++I)
    QVERIFY2(Lines[I].startsWith(QStringLiteral("; ")), qPrintable(Lines[I]));
  QCOMPARE(Lines.mid(3, 5), (QStringList{"", "[Language]", "Name=Testtaal \u00e9", "", "[Texts]"}));
  int Row = 8;
  // The table's two-character line breaks are written unchanged, so each text stays on one line,
  // in the order of the table.
  ForEachText([&](const TText& T) { QCOMPARE(Lines[Row++], QString::fromUtf8(T.Key) + u'=' + QString::fromUtf8(T.EN)); });

  bool Listed = false;
  for (const TLanguageInfo& L : AvailableLanguages())
    Listed = Listed || (L.Code == QStringLiteral("xy") && L.Name == QStringLiteral("Testtaal \u00e9") && L.FileName == Path);
  QVERIFY(Listed);
  // Closes the circle: the untouched template, loaded as a language, must give exactly the English
  // texts.
  SetLanguage(QStringLiteral("xy"));
  ForEachText([&](const TText& T) {
    const QString Key = QString::fromUtf8(T.Key);
    QCOMPARE(Translate(Key), Column(Key, false));
  });

  // A code that IsValidLanguageCode refuses throws.
  QVERIFY_THROWS_EXCEPTION(Exception, CreateLanguageTemplate(QStringLiteral("../evil"), QStringLiteral("x")));
}

QTEST_GUILESS_MAIN(TLangTest)
#include "tst_lang.moc"
