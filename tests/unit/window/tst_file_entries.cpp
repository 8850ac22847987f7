// Row order and column texts of listed entries.
#include "uFileEntry.h"
#include "uFileOps.h"
#include "uLang.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <limits>

namespace {

// "..", "dir/" for folders (optional "=size" after the slash), "name[:size[:time]]" for files.
TFileEntry Row(const QString& Text) {
  // The parent row comes ready made, so it takes no size or time from the text.
  if (Text == QLatin1String(".."))
    return ParentEntry();
  TFileEntry E;
  const QStringList Parts = Text.split(QLatin1Char(':'));
  E.Name = Parts[0];
  // A slash anywhere in the first part makes a folder. "y/=1" splits into "y" and "=1", giving a
  // folder y with size 1; "d/" splits into "d" and an empty part, so Dir[1] exists in both forms.
  if (E.Name.contains(QLatin1Char('/'))) {
    const QStringList Dir = E.Name.split(QLatin1Char('/'));
    E.Name = Dir[0];
    E.IsDir = true;
    if (Dir[1].startsWith(QLatin1Char('='))) {
      E.Size = Dir[1].mid(1).toLongLong();
      E.HasSize = true;
    }
  }
  // These fields apply to folders too: "old/:0:40000" gets time 40000, while HasSize stays false
  // because only the "=" form sets it.
  if (Parts.size() > 1)
    E.Size = Parts[1].toLongLong();
  if (Parts.size() > 2)
    E.Time = Parts[2].toDouble();
  return E;
}

QStringList Names(const QList<TFileEntry>& Entries) {
  QStringList Result;
  for (const TFileEntry& E : Entries)
    Result << E.Name;
  return Result;
}

} // namespace

// The cases share one process-wide language, so a case that switches to Dutch has to switch back
// for those after it.
class TFileEntryTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() {
    // A fixed default locale keeps the results from depending on the settings of the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    SetLanguage(QStringLiteral("en"));
  }

  void sortOrder_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("desc");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("expected");
    const QStringList Mixed = {"b.txt", "src/", "..", "A.doc", "Zeta/", "a10", "a2"};
    // Digits compare as characters, so a10 comes before a2 because '1' is less than '2'.
    QTest::newRow("name asc: parent, folders, files; digits as characters")
        << int(smName) << false << Mixed << QStringList{"..", "src", "Zeta", "A.doc", "a10", "a2", "b.txt"};
    // Descending reverses the order inside the folder group and inside the file group, but never
    // moves the groups or the parent row.
    QTest::newRow("name desc keeps parent and folder groups")
        << int(smName) << true << Mixed << QStringList{"..", "Zeta", "src", "b.txt", "a2", "a10", "A.doc"};
    // The extensions compared are none, bashrc, c, gz, TXT and txt. The last two are equal without
    // regard to case, so the names y and z decide.
    QTest::newRow("ext: no extension first, last dot counts, dot-file is all extension")
        << int(smExt) << false << QStringList{"z.txt", "noext", "x.tar.gz", ".bashrc", "y.TXT", "m.c", "d/"}
        << QStringList{"d", "noext", ".bashrc", "m.c", "x.tar.gz", "y.TXT", "z.txt"};
    QTest::newRow("ext orders folders by name")
        << int(smExt) << false << QStringList{"b.x/", "a.z/", "c.a/"} << QStringList{"a.z", "b.x", "c.a"};
    // Folder x has size 999 and y has size 1, yet x comes first: folder sizes do not count here.
    QTest::newRow("size: files by size, equal sizes by name, folders by name even with sizes")
        << int(smSize) << false << QStringList{"big:900", "small:1", "b:5", "a:5", "y/=1", "x/=999"}
        << QStringList{"x", "y", "small", "a", "b", "big"};
    QTest::newRow("size desc reverses the folder names too")
        << int(smSize) << true << QStringList{"big:900", "small:1", "x/=999", "y/=1", ".."}
        << QStringList{"..", "y", "x", "big", "small"};
    // Times are in days. a and b differ by 0.000000001 day, about 0.09 ms, and count as equal, so
    // the name decides; c is 0.0001 day later, about 8.6 seconds, and sorts after both. The
    // folders go by time, as old before newer shows, since their names would give the reverse.
    QTest::newRow("time: unknown (0) oldest, within tolerance by name, folders by time too")
        << int(smTime) << false
        << QStringList{"new:0:46000.5", "unknown:0:0", "c:0:45000.2501", "b:0:45000.25",
                       "a:0:45000.250000001", "old/:0:40000", "newer/:0:41000"}
        << QStringList{"old", "newer", "unknown", "a", "b", "c", "new"};
    QTest::newRow("only a parent row") << int(smTime) << true << QStringList{".."} << QStringList{".."};
  }

  void sortOrder() {
    QFETCH(int, mode);
    QFETCH(bool, desc);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, expected);
    QList<TFileEntry> Entries;
    for (const QString& S : rows)
      Entries << Row(S);
    // The collation-key sort and the pairwise comparison must agree.
    QList<TFileEntry> Pairwise = Entries;
    std::sort(Pairwise.begin(), Pairwise.end(), [&](const TFileEntry& A, const TFileEntry& B) {
      return CompareEntries(A, B, TSortMode(mode), desc) < 0;
    });
    SortFileEntries(Entries, TSortMode(mode), desc);
    QCOMPARE(Names(Entries), expected);
    // Only the rows from SortFileEntries are held to the exact names. std::sort may leave equal
    // rows in either order, so the pairwise result is checked for its size and for neighbours that
    // are not out of order.
    QCOMPARE(Names(Pairwise).size(), expected.size());
    for (qsizetype I = 0; I + 1 < Pairwise.size(); ++I)
      QVERIFY(CompareEntries(Pairwise[I], Pairwise[I + 1], TSortMode(mode), desc) <= 0);
  }

  void caseOnlyNamesCompareEqual() {
    QCOMPARE(CompareEntries(Row("Readme"), Row("README"), smName, false), 0);
    QVERIFY(CompareEntries(Row("a10"), Row("a2"), smName, false) < 0);
  }

  void groupsHoldForAnyMix() {
    // Whatever the names, sizes and times: parent first, then all folders, then all files.
    QRandomGenerator Rng(7);
    for (int Mode = smName; Mode <= smTime; ++Mode)
      for (bool Desc : {false, true}) {
        QList<TFileEntry> Entries{ParentEntry()};
        for (int I = 0; I < 200; ++I) {
          TFileEntry E = Row(QStringLiteral("n%1.%2").arg(Rng.bounded(50)).arg(I % 7));
          // The counter makes the names unique and lands in the extension: row 45 starts as
          // "n12.3", for example, and becomes "n12.345".
          E.Name += QString::number(I);
          E.IsDir = Rng.bounded(3) == 0;
          E.Size = Rng.bounded(1000);
          // The second draw happens only for folders. Changing this condition or the order of the
          // draws changes all rows after it.
          E.HasSize = E.IsDir && Rng.bounded(2);
          // One value in ten is 0, so unknown times are in the mix.
          E.Time = Rng.bounded(10) * 1000.0;
          Entries << E;
        }
        SortFileEntries(Entries, TSortMode(Mode), Desc);
        QVERIFY(Entries[0].IsParent);
        bool SeenFile = false;
        for (qsizetype I = 1; I < Entries.size(); ++I) {
          QVERIFY(!Entries[I].IsParent);
          // Once a file has been seen it stays seen, so a single folder after any file fails the
          // next check.
          SeenFile = SeenFile || !Entries[I].IsDir;
          QVERIFY(!(SeenFile && Entries[I].IsDir));
        }
      }
  }

  // Every way the sort compares names (their folded prefixes and then the names, collation keys for
  // names the locale orders otherwise) ends in CompareEntries' order, every row kept, in each mode.
  void sortAgreesWithCompareEntries_data() {
    QTest::addColumn<QStringList>("stems");
    QTest::newRow("ASCII letters, digits, dots") << QStringList{"Alpha", "beta", "a", "B10", "b2", "x.y.z"};
    // Without regard to case, these stems agree in their first 22 characters, so a comparison that
    // stopped at 16 could not tell the rows apart.
    QTest::newRow("prefixes longer than 16 characters")
        << QStringList{"a_very_long_common_prefix_", "A_VERY_LONG_COMMON_PREFIX_", "a_very_long_common_pre"};
    QTest::newRow("punctuation the locale orders otherwise") << QStringList{"_x", "1x", "-x", " x", "x"};
    // The same word appears accented, plain and in accented capitals, so both accents and case
    // beyond ASCII come into play.
    QTest::newRow("beyond ASCII") << QStringList{"\u00e9t\u00e9", "ete", "\u00c9T\u00c9", "zeta", "\u00f1u"};
  }

  void sortAgreesWithCompareEntries() {
    QFETCH(QStringList, stems);
    QRandomGenerator Rng(11);
    for (int Mode = smName; Mode <= smTime; ++Mode)
      for (bool Desc : {false, true}) {
        QList<TFileEntry> Entries{ParentEntry()};
        QStringList Expected{ParentEntry().Name};
        for (int I = 0; I < 300; ++I) {
          TFileEntry E;
          // The number I % 37 and the final letter together identify I, so no name occurs twice: I
          // = 299 gives 3, ".e2" and 'i', as in "x3.e2i".
          E.Name = stems[Rng.bounded(stems.size())] + QString::number(I % 37) + QStringLiteral(".e%1").arg(I % 3) +
                   QString(QChar(u'a' + I / 37));
          E.IsDir = Rng.bounded(4) == 0;
          // With so few sizes and times, many rows tie and the order falls back to the names,
          // which is what this case is after.
          E.Size = Rng.bounded(5);
          E.Time = Rng.bounded(3) * 1000.0;
          Entries << E;
          Expected << E.Name;
        }
        SortFileEntries(Entries, TSortMode(Mode), Desc);
        // Neighbours may compare equal, since names that differ only in case do.
        for (qsizetype I = 0; I + 1 < Entries.size(); ++I)
          QVERIFY2(CompareEntries(Entries[I], Entries[I + 1], TSortMode(Mode), Desc) <= 0,
                   qPrintable(Entries[I].Name + QStringLiteral(" / ") + Entries[I + 1].Name));
        // Both lists are sorted the same plain way, so they match only if no row was lost, doubled
        // or renamed.
        QStringList Got = Names(Entries);
        Got.sort();
        Expected.sort();
        QCOMPARE(Got, Expected);
      }
  }

  void sortModeNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mode");
    QTest::newRow("name") << "name" << int(smName);
    QTest::newRow("ext upper") << "EXT" << int(smExt);
    QTest::newRow("size mixed") << "Size" << int(smSize);
    QTest::newRow("time") << "time" << int(smTime);
    // Unknown and empty names fall back to sorting by name; known ones are accepted in any case.
    QTest::newRow("unknown") << "date" << int(smName);
    QTest::newRow("empty") << "" << int(smName);
  }

  void sortModeNames() {
    QFETCH(QString, name);
    QFETCH(int, mode);
    QCOMPARE(int(SortModeFromName(name)), mode);
    // The name written for a mode must read back as the same mode.
    QCOMPARE(int(SortModeFromName(SortModeName(TSortMode(mode)))), mode);
  }

  void formatSize_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0 B";
    QTest::newRow("1023") << qint64(1023) << "1023 B";
    QTest::newRow("1024") << qint64(1024) << "1.0 KB";
    // 1023948 / 1024 is 999.95 less a trace, so it still rounds down to one decimal. From 1000 on
    // the decimals go, as in the next row.
    QTest::newRow("just below 1000 KB") << qint64(1023948) << "999.9 KB";
    QTest::newRow("1,047,000 B") << qint64(1047000) << "1022 KB";
    // The unit is chosen from the exact byte count before rounding: 0xFFFFF is one byte short of 1
    // MB, so it stays in KB and rounds up to 1024.
    QTest::newRow("last KB") << qint64(0xFFFFF) << "1024 KB";
    QTest::newRow("1 MB") << qint64(0x100000) << "1.0 MB";
    QTest::newRow("1.5 MB") << qint64(0x180000) << "1.5 MB";
    // This is 999.999 MB, which one decimal would turn into "1000.0 MB", a character too wide.
    QTest::newRow("1,048,575,000 B") << qint64(1048575000) << "1000 MB";
    QTest::newRow("1,072,680,960 B") << qint64(1072680960) << "1023 MB";
    QTest::newRow("last MB") << qint64(0x3FFFFFFF) << "1024 MB";
    QTest::newRow("1 GB") << qint64(0x40000000) << "1.00 GB";
    // From GB on there are two decimals below 100 and one below 1000, which keeps "999.9 GB" at
    // eight characters.
    QTest::newRow("99.99 GB") << qint64(107363011215LL) << "99.99 GB";
    QTest::newRow("just below 1000 GB") << qint64(1073634935194LL) << "999.9 GB";
    QTest::newRow("last GB") << qint64(0xFFFFFFFFFFLL) << "1024 GB";
    QTest::newRow("1 TB") << (qint64(1) << 40) << "1.00 TB";
    QTest::newRow("last TB") << ((qint64(1) << 50) - 1) << "1024 TB";
    QTest::newRow("3 PB") << (qint64(3) << 50) << "3.00 PB";
    QTest::newRow("the largest") << std::numeric_limits<qint64>::max() << "8.00 EB";
  }

  // A size never needs more room than the widest text a size column is made for.
  void formatSize() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(FormatSize(bytes), text);
    // Everything after the first space is the unit: "1.5 MB" gives "MB".
    const QString Unit = text.section(u' ', 1);
    const QStringList Widest = WidestSizeTexts();
    QVERIFY(text.size() <= 8);
    // Some widest text must have the same unit and be at least as long. Plain bytes are exempt
    // from needing one.
    QVERIFY(std::any_of(Widest.cbegin(), Widest.cend(),
                        [&](const QString& W) { return W.endsWith(Unit) && W.size() >= text.size(); }) ||
            Unit == QLatin1String("B"));
  }

  void columnTexts_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("size");
    QTest::addColumn<bool>("hasTime");
    // The labels are looked up when the rows are built, which Qt Test does after initTestCase has
    // set English.
    QTest::newRow("parent") << ".." << Translate("List.UpLabel") << false;
    QTest::newRow("folder without size") << "d/" << Translate("List.DirLabel") << false;
    QTest::newRow("folder with size") << "d/=2048" << "2.0 KB" << false;
    QTest::newRow("file with time") << "f:10:45000.5" << "10 B" << true;
    // Zero and negative times both count as unknown and give an empty text.
    QTest::newRow("file with unknown time") << "f:10:0" << "10 B" << false;
    QTest::newRow("file with negative time") << "f:10:-3" << "10 B" << false;
  }

  void columnTexts() {
    QFETCH(QString, row);
    QFETCH(QString, size);
    QFETCH(bool, hasTime);
    const TFileEntry E = Row(row);
    QCOMPARE(EntrySizeText(E), size);
    QCOMPARE(!EntryTimeText(E).isEmpty(), hasTime);
  }

  void timeTextFollowsLanguage() {
    const TFileEntry E = Row("f:1:45000.5"); // 2023-03-15 12:00
    QCOMPARE(EntryTimeText(E), QStringLiteral("2023-03-15 12:00"));
    SetLanguage(QStringLiteral("nl"));
    // The same entry gives another text, so the format follows the language at the time of the
    // call.
    QCOMPARE(EntryTimeText(E), QStringLiteral("15-03-2023 12:00"));
    SetLanguage(QStringLiteral("en"));
  }

  // Sizes and counts take the language's signs: a decimal comma and a grouping point in Dutch.
  void numbersFollowLanguage() {
    SetLanguage(QStringLiteral("nl"));
    const QString Size = FormatSize(0x180000);
    const QString Contents = FolderContentsText(1, 1234, 0x180000);
    // English is restored before the first comparison, because a failing QCOMPARE returns at once
    // and would leave Dutch on for later cases.
    SetLanguage(QStringLiteral("en"));
    QCOMPARE(Size, QStringLiteral("1,5 MB"));
    QCOMPARE(Contents, QStringLiteral("1 map, 1.234 bestanden, 1,5 MB"));
    QCOMPARE(FolderContentsText(1, 1234, 0x180000), QStringLiteral("1 folder, 1,234 files, 1.5 MB"));
  }

  void gitMarks() {
    TFileEntry E = Row("f");
    // An entry without a Git state keeps the ordinary file colour.
    QCOMPARE(int(EntryTextColor(E)), int(tcFileText));
    QVERIFY(GitGlyph(gsNone).isEmpty());
    QSet<QString> Glyphs;
    for (TGitState S : {gsNew, gsUntracked}) {
      E.Git = S;
      QCOMPARE(int(EntryTextColor(E)), int(tcGitNew));
      QCOMPARE(GitGlyph(S).size(), 1);
      Glyphs << GitGlyph(S);
    }
    for (TGitState S : {gsChanged, gsConflict, gsDirty}) {
      E.Git = S;
      QCOMPARE(int(EntryTextColor(E)), int(tcGitChanged));
      QCOMPARE(GitGlyph(S).size(), 1);
      Glyphs << GitGlyph(S);
    }
    // The set drops duplicates, so a count of 5 means that no two states share a glyph, although
    // they share only two colours.
    QCOMPARE(Glyphs.size(), 5); // staged-new and untracked apart too
  }
};

QTEST_GUILESS_MAIN(TFileEntryTest)
#include "tst_file_entries.moc"
