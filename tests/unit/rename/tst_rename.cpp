// Multi-rename: new names from masks, counters, search and replace and letter case; the plan's checks
// on real folders; the two-phase renames on real files, also when a name is taken after the plan.
#include "uLang.h"
#include "uPlatformEntries.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uPlatformWrite.h"
#include "uRegularFile.h"
#include "uRename.h"
#include "uTestSupport.h"

#include <QDirIterator>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Lets TRenameOptions be stored as a meta type, which the test tables need for addColumn and
// QFETCH.
Q_DECLARE_METATYPE(TRenameOptions)

namespace {

// A name with the byte 0xE9, which is no UTF-8: "caf\xE9" + Rest.
QString RawName(const char* Rest) { return DecodeFileName(QByteArray("caf\xE9") + Rest); }

// Sets the mask alone; search, case and counter keep their defaults.
TRenameOptions Mask(const QString& M) {
  TRenameOptions O;
  O.Mask = M;
  return O;
}
// The counter for an item is Start + Index * Step, padded with zeros to Digits places, where a
// minus sign takes one place.
TRenameOptions Counter(const QString& M, int Start, int Step, int Digits) {
  TRenameOptions O = Mask(M);
  O.CounterStart = Start;
  O.CounterStep = Step;
  O.CounterDigits = Digits;
  return O;
}
// The mask stays at its default, so the search runs over the whole old name, extension included.
TRenameOptions Replacing(const QString& Search, const QString& Replace, bool Regex) {
  TRenameOptions O;
  O.Search = Search;
  O.Replace = Replace;
  O.Regex = Regex;
  return O;
}
// Letter case is applied to the extension too: "MiXeD.Txt" in upper case is expected as
// "MIXED.TXT".
TRenameOptions Cased(TCaseMode Mode) {
  TRenameOptions O;
  O.CaseMode = Mode;
  return O;
}

QString Key(const char* K) { return Translate(QString::fromLatin1(K)); }

// QCOMPARE returns from this helper only. A failed write is recorded as a test failure, but the
// calling test carries on.
void MakeFile(const QString& Path, const QByteArray& Data = "x") { QCOMPARE(WriteFileAtomically(Path, Data), 0); }
// A file that can't be read gives "<missing>", so a table can expect an absent file in the same
// column as contents.
QByteArray Contents(const QString& Path) {
  QByteArray Data;
  return ReadRegularFile(Path, 1 << 20, Data) ? Data : QByteArray("<missing>");
}

// Keeps the order of Names. That order matters, because an item's position in the list decides its
// counter value.
QStringList PathsIn(const QString& Dir, const QStringList& Names) {
  QStringList Paths;
  for (const QString& Name : Names)
    Paths << Dir + u'/' + Name;
  return Paths;
}

QStringList NamesOf(const QList<TRenameItem>& Items) {
  QStringList Names;
  for (const TRenameItem& Item : Items)
    Names << Item.NewName;
  return Names;
}
// One text per item, empty for an item that may be renamed, so a plan without errors equals a list
// of as many empty strings.
QStringList ErrorsOf(const QList<TRenameItem>& Items) {
  QStringList Texts;
  for (const TRenameItem& Item : Items)
    Texts << Item.Error;
  return Texts;
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row. initTestCase runs before them all.
class TRenameTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void buildsNewNames_data();
  void buildsNewNames();
  void dateTokenIsTheModificationTime();
  void refusesWhatTheEngineRefuses_data();
  void refusesWhatTheEngineRefuses();
  void plans_data();
  void plans();
  void refusesInvalidNames_data();
  void refusesInvalidNames();
  void caseOnlyChangeOnCaseInsensitiveFolder();
  void appliesInTwoPhases_data();
  void appliesInTwoPhases();
  void appliesToNestedAndLongNames_data();
  void appliesToNestedAndLongNames();
  void nameTakenAfterThePlan();
  void nameTakenAndOldNameTooAfterThePlan();
  void renamesNamesThatAreNoUtf8();

private:
  // Holds the folders of all tests and is removed with the test object.
  QTemporaryDir FDir;
  // Creates Names (empty: none) in a fresh folder and returns the folder.
  QString Folder(const QStringList& Names);
  // The number of the last folder made. It names the next one, so no test or table row meets the
  // files of another.
  int FFolders = 0;
};

// Fixes the language and the locale, since some tests compare English message texts. It runs
// before the _data slots, so the texts they translate with Key are English as well.
void TRenameTest::initTestCase() {
  SetLanguage(QStringLiteral("en"));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Each file holds its own original name as its contents. After a rename the contents therefore
// tell which file ended up under a name.
QString TRenameTest::Folder(const QStringList& Names) {
  const QString Dir = FDir.filePath(QString::number(++FFolders));
  // QCOMPARE leaves with a plain return, which a function returning QString can't contain. The
  // lambda gives it a void function; after a failure Folder still goes on.
  [&] { QCOMPARE(MakeFolders(Dir), 0); }();
  for (const QString& Name : Names)
    MakeFile(Dir + u'/' + Name, Name.toUtf8());
  return Dir;
}

void TRenameTest::buildsNewNames_data() {
  QTest::addColumn<QString>("Name");
  QTest::addColumn<int>("Index");
  QTest::addColumn<TRenameOptions>("Options");
  QTest::addColumn<QString>("Expected");
  // Index is the item's position in the list, counted from 0. The title must be a plain C string,
  // as newRow takes no QString.
  const auto Row = [](const char* Title, const QString& Name, int Index, const TRenameOptions& O, const QString& New) {
    QTest::newRow(Title) << Name << Index << O << New;
  };
  Row("default mask keeps the name", "a.b.txt", 0, TRenameOptions(), "a.b.txt");
  // [n] is "a", [E] is "txt", and [c] is the default counter, 1 for the first item.
  Row("tokens ignore case", "a.txt", 0, Mask("[n]-[E]_[c].[e]"), "a-txt_1.txt");
  Row("no extension: no trailing dot", "README", 0, TRenameOptions(), "README");
  // The empty extension takes the dot before it along, wherever the pair stands in the mask:
  // "README" + "_1".
  Row("no extension: the dot-extension goes inside the mask too", "README", 0, Mask("[N].[E]_[C]"), "README_1");
  Row("an empty extension keeps its dot", "name.", 0, TRenameOptions(), "name.");
  // The name part before the dot is empty and the extension is "bashrc", so the mask gives "" +
  // "x" + ".bashrc".
  Row("a dot-file is all extension", ".bashrc", 0, Mask("[N]x.[E]"), "x.bashrc");
  // Text put in for a token is not searched for tokens again. Otherwise the [C] in this name would
  // become a counter and the [d] a time.
  Row("a token's text in the name stays", "a[C][d].txt", 4, TRenameOptions(), "a[C][d].txt");
  Row("counter 009", "f.txt", 0, Counter("[C].[E]", 9, 1, 3), "009.txt");
  Row("counter 010", "f.txt", 1, Counter("[C].[E]", 9, 1, 3), "010.txt");
  Row("counter 011", "f.txt", 2, Counter("[C].[E]", 9, 1, 3), "011.txt");
  // 10 + 3 * 5 = 25.
  Row("counter with step", "f.txt", 3, Counter("[C]", 10, 5, 1), "25");
  // Three places including the sign: "-05", not "-005".
  Row("negative counter: sign before the zeros", "f.txt", 0, Counter("[C]", -5, 1, 3), "-05");
  Row("negative counter wider than the digits", "f.txt", 0, Counter("[C]", -5, 1, 1), "-5");
  // 1 + 2 * -3 = -5, filled up to four places with the sign first.
  Row("counter stepping below zero", "f.txt", 2, Counter("[C]", 1, -3, 4), "-005");
  Row("plain replace ignores case", "Photo PHOTO.jpg", 0, Replacing("photo", "img", false), "img img.jpg");
  // The replacement acts on the name the mask has built, not on the part before the dot alone.
  Row("plain replace reaches the extension", "a.JPEG", 0, Replacing(".jpeg", ".jpg", false), "a.jpg");
  Row("plain replace takes $ as it is", "a.txt", 0, Replacing("a", "$1", false), "$1.txt");
  Row("regex with a group", "IMG_1234.jpg", 0, Replacing("IMG_(\\d+)", "pic-$1", true), "pic-1234.jpg");
  Row("regex with a braced group", "ab.txt", 0, Replacing("(a)(b)", "${2}${1}", true), "ba.txt");
  // Both spellings of a group, $1 and \1, are accepted in a regex replacement.
  Row("regex group written as in sed", "IMG_1234.jpg", 0, Replacing("IMG_(\\d+)", "pic-\\1", true), "pic-1234.jpg");
  // The replacement is \2\10. Only one digit belongs to a group, so this is group 2, group 1 and a
  // literal 0: "b" + "a" + "0".
  Row("regex groups \\2\\1, one digit each", "ab", 0, Replacing("(a)(b)", "\\2\\10", true), "ba0");
  // Without the C++ escapes the replacement is \\1: a backslash and the digit 1, not group 1. The
  // unmatched "b" follows.
  Row("regex doubled backslash is one", "ab", 0, Replacing("(a)", "\\\\1", true), "\\1b");
  Row("regex lone backslash stays", "ab", 0, Replacing("a", "x\\y", true), "x\\yb");
  Row("plain replace takes \\1 as it is", "a.txt", 0, Replacing("a", "\\1", false), "\\1.txt");
  Row("regex is case-sensitive", "abc.ABC", 0, Replacing("abc", "x", true), "x.ABC");
  Row("regex replaces every match", "a-b-c", 0, Replacing("-", "_", true), "a_b_c");
  // q* matches the empty string at every position; replacing those would scatter "_" through the
  // name.
  Row("regex matching only empty changes nothing", "abc.txt", 0, Replacing("q*", "_", true), "abc.txt");
  // "aa" is one match and gives one "_". The empty matches in the rest of the name add nothing.
  Row("regex skips empty matches", "aab.txt", 0, Replacing("a*", "_", true), "_b.txt");
  Row("keep case", "MiXeD.Txt", 0, Cased(cmKeep), "MiXeD.Txt");
  Row("lower case", "MiXeD ÄÖ.TXT", 0, Cased(cmLower), "mixed äö.txt");
  Row("upper case", "MiXeD äö.txt", 0, Cased(cmUpper), "MIXED ÄÖ.TXT");
  Row("title case", "hello wORLD-foo_bar.txt", 0, Cased(cmTitle), "Hello World-Foo_Bar.Txt");
  // A word starts after any character that is neither letter nor digit, so the apostrophe starts
  // one ("'S") while a digit does not ("2nd", "X9y").
  Row("title case: digits and apostrophes", "2nd o'neil's x9y.txt", 0, Cased(cmTitle), "2nd O'Neil'S X9y.Txt");
  // The blanks at the two ends go, the one before the dot stays.
  Row("trimmed at both ends", "a.txt", 0, Mask("  [N] .[E] "), "a .txt");
  // The replacement first gives " .txt", and trimming then leaves ".txt". Trimming before the
  // replacement would leave the blank in front.
  Row("trimmed after the replace", "a.txt", 0, Replacing("a", " ", false), ".txt");
  // A byte that is no UTF-8 stays exactly that byte, whatever acts on the name.
  Row("raw byte: default mask", RawName(".txt"), 0, TRenameOptions(), RawName(".txt"));
  Row("raw byte: mask", RawName(".txt"), 0, Mask("[N]_x.[E]"), RawName("_x.txt"));
  Row("raw byte: plain replace", RawName(".txt"), 0, Replacing("F", "g", false),
      DecodeFileName(QByteArray("cag\xE9.txt")));
  Row("raw byte: regex around it", RawName(".txt"), 0, Replacing("\\.txt$", ".md", true), RawName(".md"));
  // Each of the six letters is replaced on its own; the byte 0xE9 and the dot match nothing and
  // stay.
  Row("raw byte: no regex match crosses it", RawName(".txt"), 0, Replacing("[a-z]", "_", true),
      DecodeFileName(QByteArray("___\xE9.___")));
  // Read as Latin-1, 0xE9 would be é and become É. It has to stay 0xE9, or the name would refer to
  // other bytes on disk.
  Row("raw byte: upper case", RawName(".txt"), 0, Cased(cmUpper), DecodeFileName(QByteArray("CAF\xE9.TXT")));
  // The raw byte is no letter, so the x after it starts a new word and becomes X.
  Row("raw byte: title case", RawName("x.txt"), 0, Cased(cmTitle), DecodeFileName(QByteArray("Caf\xE9X.Txt")));
}

void TRenameTest::buildsNewNames() {
  QFETCH(QString, Name);
  QFETCH(int, Index);
  QFETCH(TRenameOptions, Options);
  QFETCH(QString, Expected);
  // The folder "/nowhere" need not exist: the rows use no date token, and the name comes from the
  // path's text alone.
  QCOMPARE(BuildNewName(QStringLiteral("/nowhere/") + Name, Index, Options), Expected);
}

void TRenameTest::dateTokenIsTheModificationTime() {
  const QString File = Folder({QStringLiteral("x.txt")}) + QStringLiteral("/x.txt");
  const QDateTime Time(QDate(2021, 3, 4), QTime(5, 6, 7));
  // The date token reads the modification time from the disk, so this test needs a real file,
  // unlike the table above.
  QCOMPARE(SetModifiedTime(File, QDateTimeToDateTime(Time)), 0);
  const QString Name = BuildNewName(File, 0, Mask(QStringLiteral("[N] [d].[E]")));
  QCOMPARE(Name, QStringLiteral("x 2021-03-04_05-06-07.txt"));
  // A name made of nothing but the date must pass the plan's checks. With a colon in the time it
  // would be refused as an invalid character.
  QVERIFY(PlanRenames({File}, Mask(QStringLiteral("[D]"))).first().Error.isEmpty());
}

void TRenameTest::refusesWhatTheEngineRefuses_data() {
  QTest::addColumn<QString>("Search");
  QTest::addColumn<QString>("Replace");
  QTest::addColumn<QString>("Message");
  // These are the regex engine's own texts, so the test looks for them within the message and not
  // for equality.
  QTest::newRow("unclosed group") << "(a" << "" << "missing closing parenthesis";
  QTest::newRow("unclosed class") << "[a-" << "" << "missing terminating ] for character class";
  // The pattern has no groups at all. A reference to a missing group is an error and is not
  // replaced by empty text.
  QTest::newRow("unknown group in the replacement") << "a" << "$7" << "unknown substring";
}

void TRenameTest::refusesWhatTheEngineRefuses() {
  QFETCH(QString, Search);
  QFETCH(QString, Replace);
  QFETCH(QString, Message);
  // BuildNewName reports a bad regex by throwing. PlanRenames turns the same failure into an error
  // text on each item, as the last row of plans_data expects.
  try {
    BuildNewName(QStringLiteral("/nowhere/a.txt"), 0, Replacing(Search, Replace, true));
    QFAIL("no exception");
  } catch (const Exception& E) {
    QVERIFY2(E.Message().contains(Message), qPrintable(E.Message()));
  }
}

void TRenameTest::plans_data() {
  QTest::addColumn<QStringList>("Files");
  QTest::addColumn<QStringList>("Selected");
  QTest::addColumn<TRenameOptions>("Options");
  QTest::addColumn<QStringList>("NewNames");
  QTest::addColumn<QStringList>("Errors"); // keys of the texts, '' for none
  const QStringList Two{"1.txt", "2.txt"};
  // The counter follows the selection: 2.txt comes first and gets 1, 1.txt gets 2. Both targets
  // exist, but the files that hold them are leaving.
  QTest::newRow("swap of two names") << Two << QStringList{"2.txt", "1.txt"} << Counter("[C].[E]", 1, 1, 1)
                                     << QStringList{"1.txt", "2.txt"} << QStringList{"", ""};
  // The first item claims x.txt; only the later ones are marked as duplicates.
  QTest::newRow("no counter on several files")
      << QStringList{"a.txt", "b.txt", "c.txt"} << QStringList{"a.txt", "b.txt", "c.txt"} << Mask("x.[E]")
      << QStringList{"x.txt", "x.txt", "x.txt"} << QStringList{"", "Rename.Twice", "Rename.Twice"};
  // 1.txt keeps its name and so claims it, which leaves 2.txt with a name already taken within the
  // plan.
  QTest::newRow("an unchanged name claims its own") << Two << Two << Mask("1.[E]") << QStringList{"1.txt", "1.txt"}
                                                    << QStringList{"", "Rename.Twice"};
  QTest::newRow("no extension and the default mask")
      << QStringList{"README"} << QStringList{"README"} << TRenameOptions() << QStringList{"README"} << QStringList{""};
  QTest::newRow("case-only change") << QStringList{"Note.txt"} << QStringList{"Note.txt"} << Cased(cmUpper)
                                    << QStringList{"NOTE.TXT"} << QStringList{""};
  // Names are compared exactly: another file that differs in case only is another file.
  QTest::newRow("the other-case name is another file")
      << QStringList{"note.txt", "NOTE.TXT"} << QStringList{"note.txt"} << Cased(cmUpper) << QStringList{"NOTE.TXT"}
      << QStringList{"Rename.Exists"};
  // 2.txt is not selected and stays where it is, so its name is not free.
  QTest::newRow("existing target") << Two << QStringList{"1.txt"} << Mask("2.[E]") << QStringList{"2.txt"}
                                   << QStringList{"Rename.Exists"};
  // 1.txt becomes 2.txt and 2.txt becomes 3.txt. The target 2.txt exists during the plan but will
  // be vacated.
  QTest::newRow("target that another selected item leaves")
      << Two << Two << Counter("[C].[E]", 2, 1, 1) << QStringList{"2.txt", "3.txt"} << QStringList{"", ""};
  // When the regex is invalid, no new name can be built and each item shows its old one.
  QTest::newRow("invalid regex on every row")
      << Two << Two << Replacing("(", "", true) << Two
      << QStringList{"missing closing parenthesis", "missing closing parenthesis"};
}

void TRenameTest::plans() {
  QFETCH(QStringList, Files);
  QFETCH(QStringList, Selected);
  QFETCH(TRenameOptions, Options);
  QFETCH(QStringList, NewNames);
  QFETCH(QStringList, Errors);
  const QString Dir = Folder(Files);
  const QStringList Paths = PathsIn(Dir, Selected);
  const QList<TRenameItem> Items = PlanRenames(Paths, Options);
  // Also makes sure there are as many items as expected names before the loop uses the index on
  // the other lists.
  QCOMPARE(NamesOf(Items), NewNames);
  for (qsizetype I = 0; I < Items.size(); ++I) {
    // Entries starting with "Rename." are keys and get translated; others are regex engine texts
    // and are searched for as they stand.
    const QString Wanted = Errors[I].startsWith(QLatin1String("Rename.")) ? Key(qPrintable(Errors[I])) : Errors[I];
    // An expected empty error needs its own test, because contains() is true for an empty string
    // whatever the error says.
    QVERIFY2(Wanted.isEmpty() ? Items[I].Error.isEmpty() : Items[I].Error.contains(Wanted), qPrintable(Items[I].Error));
    QCOMPARE(Items[I].Path, Paths[I]);
  }
}

void TRenameTest::refusesInvalidNames_data() {
  QTest::addColumn<QString>("Mask");
  QTest::addColumn<QString>("Error");
  QTest::newRow("empty") << "" << Key("Rename.InvalidName");
  QTest::newRow("blank, trimmed to empty") << "   " << Key("Rename.InvalidName");
  QTest::newRow("current folder") << "." << Key("Rename.InvalidName");
  QTest::newRow("parent folder") << ".." << Key("Rename.InvalidName");
  QTest::newRow("three dots are a name") << "..." << "";
  // The character stands between "a" and the name, so that the tab is not trimmed away as it would
  // be at an end. Control characters can't be shown in a row's title, hence the code number.
  for (const QChar C : QStringLiteral("\\/:*?\"<>|\x01\x1F\t"))
    QTest::addRow("character %04X", C.unicode())
        << QStringLiteral("a") + C + QStringLiteral("[N]") << Key("Rename.InvalidChars");
  // The limit counts bytes: 127 two-byte characters and one more byte fit, one character more does not.
  QTest::newRow("255 bytes are a name") << QString(127, QChar(0xE9)) + u'a' << "";
  // 128 characters of two bytes each make 256 bytes, although the name is only 128 characters
  // long.
  QTest::newRow("256 bytes are too long")
      << QString(128, QChar(0xE9)) << TranslateFmt(QStringLiteral("Rename.TooLong"), {QStringLiteral("255")});
}

void TRenameTest::refusesInvalidNames() {
  QFETCH(QString, Mask);
  QFETCH(QString, Error);
  const QString Path = Folder({QStringLiteral("f.txt")}) + QStringLiteral("/f.txt");
  // QFETCH declares a local variable Mask that hides the helper function, so the helper is called
  // with "::".
  const TRenameItem Item = PlanRenames({Path}, ::Mask(Mask)).first();
  QCOMPARE(Item.Error, Error);
}

// Where the kernel's tmpfs folds case, the other-case name exists and is the file itself.
void TRenameTest::caseOnlyChangeOnCaseInsensitiveFolder() {
  const QString Dir = FDir.filePath(QStringLiteral("casefold"));
  // The casefold option only makes folding available on this mount; a folder folds case once its
  // own flag is set, as done below.
  TScratchMount Mount(Dir, "size=1m,casefold=utf8");
  if (!Mount.Mounted())
    QSKIP("needs root and a tmpfs that folds case (casefold, Linux 6.13 with Unicode support)");
  const QString Folded = Dir + QStringLiteral("/d");
  QCOMPARE(MakeFolders(Folded), 0);
  // The flag is set through an open folder, and before any file is made in it, since the kernel
  // accepts the change for an empty folder only.
  const int Fd = ::open(EncodeFileName(Folded).constData(), O_RDONLY | O_DIRECTORY);
  int Flags = 0;
  // The current flags are read first and the fold flag is added, so the others are kept. The comma
  // expression does both steps in order, and only if reading worked.
  const bool Set = Fd >= 0 && ::ioctl(Fd, FS_IOC_GETFLAGS, &Flags) == 0 &&
                   (Flags |= FS_CASEFOLD_FL, ::ioctl(Fd, FS_IOC_SETFLAGS, &Flags) == 0);
  if (Fd >= 0)
    ::close(Fd);
  if (!Set)
    QSKIP("the tmpfs does not fold case in its folders");
  MakeFile(Folded + QStringLiteral("/Note.txt"), "note");
  // Confirms that the target seems to exist already. Without this the test would not show that the
  // plan recognises the file as itself.
  QVERIFY(PathExists(Folded + QStringLiteral("/NOTE.TXT")));
  const QList<TRenameItem> Items = PlanRenames({Folded + QStringLiteral("/Note.txt")}, Cased(cmUpper));
  QCOMPARE(Items.first().Error, QString());
  QCOMPARE(ApplyRenames(Items), QStringList());
  // The names are read from the folder listing, because looking up either spelling would succeed
  // here and prove nothing.
  QCOMPARE(EntryBytes(Folded), QList<QByteArray>{"NOTE.TXT"});
}

void TRenameTest::appliesInTwoPhases_data() {
  QTest::addColumn<QStringList>("Files");
  QTest::addColumn<QStringList>("Selected");
  QTest::addColumn<TRenameOptions>("Options");
  QTest::addColumn<QStringList>("After"); // the contents of Files after the renames, in the same order
  // After the swap 1.txt holds what 2.txt held and the reverse.
  QTest::newRow("swap") << QStringList{"1.txt", "2.txt"} << QStringList{"2.txt", "1.txt"} << Counter("[C].[E]", 1, 1, 1)
                        << QStringList{"2.txt", "1.txt"};
  // 3 becomes 1, 1 becomes 2 and 2 becomes 3. Every target is occupied, so no order of direct
  // renames works and a temporary name is needed.
  QTest::newRow("three-way rotation")
      << QStringList{"1.txt", "2.txt", "3.txt"} << QStringList{"3.txt", "1.txt", "2.txt"} << Counter("[C].[E]", 1, 1, 1)
      << QStringList{"3.txt", "1.txt", "2.txt"};
  // Only b.txt changes, to c.txt. a.txt is selected too, but its name stays the same and it must
  // survive untouched.
  QTest::newRow("unchanged items stay") << QStringList{"a.txt", "b.txt"} << QStringList{"a.txt", "b.txt"}
                                        << Replacing("b", "c", false) << QStringList{"a.txt", "<missing>"};
}

void TRenameTest::appliesInTwoPhases() {
  QFETCH(QStringList, Files);
  QFETCH(QStringList, Selected);
  QFETCH(TRenameOptions, Options);
  QFETCH(QStringList, After);
  const QString Dir = Folder(Files);
  const QStringList Paths = PathsIn(Dir, Selected);
  const QList<TRenameItem> Items = PlanRenames(Paths, Options);
  // A list of default strings, one per item: no item may have an error before the renames are
  // applied.
  QCOMPARE(ErrorsOf(Items), QStringList(Items.size()));
  QCOMPARE(ApplyRenames(Items), QStringList());
  for (qsizetype I = 0; I < Files.size(); ++I)
    QCOMPARE(Contents(Dir + u'/' + Files[I]), After[I].toUtf8());
  // No temporary name is left behind.
  QCOMPARE(EntryBytes(Dir).size(), Files.size());
}

void TRenameTest::appliesToNestedAndLongNames_data() {
  QTest::addColumn<QStringList>("Files"); // below a fresh folder, each holding its own path
  QTest::addColumn<QStringList>("Selected");
  QTest::addColumn<QStringList>("After"); // every entry afterwards: "path" for a folder, "path=contents"
  // Each name gets an "n" in front. The contents are the old path, which shows that nx.txt is the
  // former d/x.txt.
  QTest::newRow("a folder and a file inside it, the folder first")
      << QStringList{"d/x.txt"} << QStringList{"d", "d/x.txt"} << QStringList{"nd", "nd/nx.txt=d/x.txt"};
  QTest::newRow("a file inside a folder, the file first")
      << QStringList{"d/x.txt"} << QStringList{"d/x.txt", "d"} << QStringList{"nd", "nd/nx.txt=d/x.txt"};
  // o.txt is not selected: it keeps its name and moves along with its folder. The selection lists
  // a parent between its descendants, so ApplyRenames can't rely on the order given.
  QTest::newRow("three levels in any order")
      << QStringList{"a/b/c.txt", "a/o.txt"} << QStringList{"a/b", "a", "a/b/c.txt"}
      << QStringList{"na", "na/nb", "na/nb/nc.txt=a/b/c.txt", "na/o.txt=a/o.txt"};
  // The temporary name must fit where the new one fits.
  const QString Long = QString(250, u'l');
  // Both 250 and 251 bytes are within the limit of 255. A temporary name made by adding more than
  // five bytes to the old one would not fit.
  QTest::newRow("a name of 250 bytes that grows to 251")
      << QStringList{Long} << QStringList{Long} << QStringList{u'n' + Long + u'=' + Long};
}

// Renames in nested folders keep each item's path valid until its turn: files before the folders that
// hold them. Nothing is left under a temporary name.
void TRenameTest::appliesToNestedAndLongNames() {
  QFETCH(QStringList, Files);
  QFETCH(QStringList, Selected);
  QFETCH(QStringList, After);
  const QString Dir = Folder({});
  for (const QString& F : Files) {
    QCOMPARE(MakeFolders(ParentFolder(Dir + u'/' + F)), 0);
    MakeFile(Dir + u'/' + F, F.toUtf8());
  }
  // The pattern matches only the first character of each item's own name, not of its path, so
  // "d/x.txt" gets the new name "nx.txt".
  const QList<TRenameItem> Items = PlanRenames(PathsIn(Dir, Selected), Replacing(QStringLiteral("^(.)"), QStringLiteral("n$1"), true));
  QCOMPARE(ErrorsOf(Items), QStringList(Items.size()));
  QCOMPARE(ApplyRenames(Items), QStringList());
  QStringList Tree;
  // Hidden entries are included because temporary names start with a dot and would otherwise go
  // unnoticed.
  QDirIterator It(Dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (It.hasNext()) {
    const QString Path = It.next();
    const QString Rel = QDir(Dir).relativeFilePath(Path);
    Tree << (It.fileInfo().isDir() ? Rel : Rel + u'=' + QString::fromUtf8(Contents(Path)));
  }
  // The iterator promises no order, so the list is sorted to match the expected one, which is
  // written in sorted order.
  Tree.sort();
  QCOMPARE(Tree, After);
}

// A file appears at a target between the plan and the renames: it is never replaced, the item keeps
// its name, and the other renames go on.
void TRenameTest::nameTakenAfterThePlan() {
  const QString Dir = Folder({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
  const QList<TRenameItem> Items = PlanRenames({Dir + QStringLiteral("/a.txt"), Dir + QStringLiteral("/b.txt")},
                                               Replacing(QStringLiteral("^(.)"), QStringLiteral("new-$1"), true));
  QCOMPARE(NamesOf(Items), (QStringList{"new-a.txt", "new-b.txt"}));
  // Created only now: had it been there earlier, the plan itself would have marked a.txt with an
  // error.
  MakeFile(Dir + QStringLiteral("/new-a.txt"), "intruder");
  const QStringList Failures = ApplyRenames(Items);
  QCOMPARE(Failures.size(), 1);
  // The start and the end of the message are fixed. The reason in the parentheses between them is
  // left unchecked.
  QVERIFY2(Failures[0].startsWith(QStringLiteral("a.txt: cannot be renamed to \u201Cnew-a.txt\u201D (")) &&
               Failures[0].endsWith(QStringLiteral("it keeps its old name")),
           qPrintable(Failures[0]));
  // Contents are compared besides the names, so an overwritten or exchanged file would show.
  QCOMPARE(Contents(Dir + QStringLiteral("/a.txt")), QByteArray("a.txt"));
  QCOMPARE(Contents(Dir + QStringLiteral("/new-a.txt")), QByteArray("intruder"));
  QCOMPARE(Contents(Dir + QStringLiteral("/new-b.txt")), QByteArray("b.txt"));
  QCOMPARE(EntryBytes(Dir), (QList<QByteArray>{"a.txt", "new-a.txt", "new-b.txt"}));
}

// 2.txt takes the name 1.txt, which 1.txt leaves for 3.txt; then 3.txt appears. 1.txt can neither get
// its new name nor its old one back: the failure says where it is.
void TRenameTest::nameTakenAndOldNameTooAfterThePlan() {
  const QString Dir = Folder({QStringLiteral("1.txt"), QStringLiteral("2.txt")});
  const QList<TRenameItem> Items =
      PlanRenames({Dir + QStringLiteral("/2.txt"), Dir + QStringLiteral("/1.txt")}, Counter("[C].[E]", 1, 2, 1));
  QCOMPARE(NamesOf(Items), (QStringList{"1.txt", "3.txt"}));
  MakeFile(Dir + QStringLiteral("/3.txt"), "intruder");
  const QStringList Failures = ApplyRenames(Items);
  // Only the item whose target was taken is reported; the rename of 2.txt to 1.txt succeeds.
  QCOMPARE(Failures.size(), 1);
  // The checks by index rely on byte order, in which the dot of the temporary name comes before
  // the digits.
  const QList<QByteArray> Names = EntryBytes(Dir);
  QCOMPARE(Names.size(), 3);
  QCOMPARE(Names[1], QByteArray("1.txt"));
  QCOMPARE(Names[2], QByteArray("3.txt"));
  const QByteArray Temporary = Names[0]; // a short hidden name of its own
  // The rest of the temporary name is not fixed, so only its prefix and its length are checked.
  QVERIFY2(Temporary.startsWith(".~rn") && Temporary.size() < 20, Temporary.constData());
  // The message must give the actual temporary name, since that is how the user can find the file
  // again.
  QVERIFY2(Failures[0].endsWith(QStringLiteral("is now named \u201C%1\u201D").arg(QString::fromUtf8(Temporary))),
           qPrintable(Failures[0]));
  // The file under the temporary name still holds the data of the former 1.txt, so nothing was
  // lost.
  QCOMPARE(Contents(Dir + u'/' + QString::fromUtf8(Temporary)), QByteArray("1.txt"));
  QCOMPARE(Contents(Dir + QStringLiteral("/1.txt")), QByteArray("2.txt"));
  QCOMPARE(Contents(Dir + QStringLiteral("/3.txt")), QByteArray("intruder"));
}

void TRenameTest::renamesNamesThatAreNoUtf8() {
  const QString Dir = Folder({});
  // RawName turns the bytes into a QString from which the same bytes can be made again, so the
  // file on disk really has 0xE9 in its name.
  MakeFile(Dir + u'/' + RawName(".txt"), "raw");
  const QList<TRenameItem> Items = PlanRenames({Dir + u'/' + RawName(".txt")}, Mask(QStringLiteral("[N]_x.[E]")));
  QCOMPARE(ErrorsOf(Items), QStringList{QString()});
  QCOMPARE(ApplyRenames(Items), QStringList());
  // Compared as bytes: a detour through UTF-8 would show here as C3 A9 or as a replacement
  // character.
  QCOMPARE(EntryBytes(Dir), QList<QByteArray>{"caf\xE9_x.txt"});
  QCOMPARE(Contents(Dir + u'/' + RawName("_x.txt")), QByteArray("raw"));
  // QTemporaryDir cannot remove a name that is no UTF-8.
  QCOMPARE(RemoveEntry(Dir + u'/' + RawName("_x.txt")), 0);
}

// Runs the tests with a core application and no GUI, so no display is needed.
QTEST_GUILESS_MAIN(TRenameTest)
#include "tst_rename.moc"
