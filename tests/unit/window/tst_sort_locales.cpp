// The order of a listing in the locales people run it in: the sort and CompareEntries agree, case is
// ignored everywhere, and outside the C locale accented letters sort with their base letter. Names
// that are all ASCII sort by their folded characters only where the locale orders them so: not where
// punctuation goes before digits, nor where two letters are one ("ch" in Czech). The locale is read
// once per process, so each one is checked in a child run of this program with LC_ALL set and the
// names as arguments; Qt's collator brings its own locale data, so the system needs none installed.
#include "uFileEntry.h"
#include "uNameOrder.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <cstdio>

namespace {

constexpr char ChildVariable[] = "PARLANE_SORT_LOCALE_CHILD";
constexpr char NumbersVariable[] = "PARLANE_SORT_NUMBERS";

// Folders end in '/'. No two names differ only in case, so every order is fully determined.
const QStringList Rows{"Zdir/", "adir/", "Bdir/", "zeta.txt", "Alpha.txt", "beta.TXT", "\u00e9clair.txt", "_notes"};

// In the child: the names given as arguments sorted by SortFileEntries, one per line, then "agree" or
// "disagree" for whether std::sort with CompareEntries gives the same order and every neighbouring
// pair is in order.
int ChildMain(int argc, char** argv) {
  SetNumberAwareNames(qEnvironmentVariableIsSet(NumbersVariable));
  QList<TFileEntry> Entries{ParentEntry()};
  for (int I = 1; I < argc; ++I) {
    QString Text = QString::fromUtf8(argv[I]);
    TFileEntry E;
    E.IsDir = Text.endsWith(u'/');
    if (E.IsDir)
      Text.chop(1);
    E.Name = Text;
    Entries << E;
  }
  QList<TFileEntry> Pairwise = Entries;
  std::sort(Pairwise.begin(), Pairwise.end(),
            [](const TFileEntry& A, const TFileEntry& B) { return CompareEntries(A, B, smName, false) < 0; });
  SortFileEntries(Entries, smName, false);
  bool Agree = true;
  for (qsizetype I = 0; I < Entries.size(); ++I) {
    Agree = Agree && Entries[I].Name == Pairwise[I].Name;
    if (I > 0)
      Agree = Agree && CompareEntries(Entries[I - 1], Entries[I], smName, false) < 0;
    std::printf("%s\n", Entries[I].Name.toUtf8().constData());
  }
  std::printf("%s\n", Agree ? "agree" : "disagree");
  return 0;
}

} // namespace

class TSortLocalesTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void orderInLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("numbers"); // numbers by value
    // Without a language the letters follow their code points, case folded: é comes after z.
    const QStringList Plain{"..",        "adir",     "Bdir",     "Zdir",           "_notes",
                            "Alpha.txt", "beta.TXT", "zeta.txt", "\u00e9clair.txt"};
    const QStringList Linguistic{
        "..", "adir", "Bdir", "Zdir", "_notes", "Alpha.txt", "beta.TXT", "\u00e9clair.txt", "zeta.txt"};
    QTest::newRow("C") << "C" << Rows << Plain << false;
    QTest::newRow("C.UTF-8") << "C.UTF-8" << Rows << Plain << false;
    QTest::newRow("en_US.UTF-8") << "en_US.UTF-8" << Rows << Linguistic << false;
    QTest::newRow("nl_NL.UTF-8") << "nl_NL.UTF-8" << Rows << Linguistic << false;
    // Letters, digits and dots order alike everywhere: the folded names serve.
    const QStringList Simple{"b10.txt", "B2.txt", "a.txt", "A1.TXT"};
    const QStringList SimpleOrder{"..", "a.txt", "A1.TXT", "b10.txt", "B2.txt"};
    QTest::newRow("ASCII in C") << "C.UTF-8" << Simple << SimpleOrder << false;
    QTest::newRow("ASCII in en_US") << "en_US.UTF-8" << Simple << SimpleOrder << false;
    // The underscore follows the digits in code points, but comes before them in a language's order.
    const QStringList Marks{"a.txt", "1a.txt", "_b.txt"};
    QTest::newRow("underscore in C") << "C.UTF-8" << Marks << QStringList{"..", "1a.txt", "_b.txt", "a.txt"} << false;
    QTest::newRow("underscore in en_US") << "en_US.UTF-8" << Marks << QStringList{"..", "_b.txt", "1a.txt", "a.txt"} << false;
    // In Czech "ch" is one letter, after "h".
    const QStringList Czech{"ivan", "chata", "hrad", "cibule"};
    QTest::newRow("ch in en_US") << "en_US.UTF-8" << Czech << QStringList{"..", "chata", "cibule", "hrad", "ivan"} << false;
    QTest::newRow("ch in cs_CZ") << "cs_CZ.UTF-8" << Czech << QStringList{"..", "cibule", "hrad", "chata", "ivan"} << false;
    // Numbers by value, also where the names would otherwise sort by their folded characters.
    const QStringList Docs{"doc19.txt", "doc2.txt", "Doc10.txt", "doc1.txt", "doc1a.txt", "doc01b.txt"};
    const QStringList ByCharacter{"..", "doc01b.txt", "doc1.txt", "Doc10.txt", "doc19.txt", "doc1a.txt", "doc2.txt"};
    const QStringList ByValue{"..", "doc1.txt", "doc1a.txt", "doc01b.txt", "doc2.txt", "Doc10.txt", "doc19.txt"};
    QTest::newRow("digits as characters in en_US") << "en_US.UTF-8" << Docs << ByCharacter << false;
    QTest::newRow("numbers by value in en_US") << "en_US.UTF-8" << Docs << ByValue << true;
    QTest::newRow("numbers by value in C") << "C.UTF-8" << Docs << ByValue << true;
    QTest::newRow("numbers by value, not ASCII") << "nl_NL.UTF-8" << QStringList{"\u00e9t\u00e910", "\u00e9t\u00e99"}
                                                 << QStringList{"..", "\u00e9t\u00e99", "\u00e9t\u00e910"} << true;
  }

  void orderInLocale() {
    QFETCH(QString, locale);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, expected);
    QFETCH(bool, numbers);
    QProcess Child;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    for (const char* Name : {"LANG", "LANGUAGE", "LC_COLLATE", "LC_CTYPE", "LC_MESSAGES"})
      Env.remove(QString::fromLatin1(Name));
    Env.insert(QStringLiteral("LC_ALL"), locale);
    Env.insert(QString::fromLatin1(ChildVariable), QStringLiteral("1"));
    if (numbers)
      Env.insert(QString::fromLatin1(NumbersVariable), QStringLiteral("1"));
    else
      Env.remove(QString::fromLatin1(NumbersVariable));
    Child.setProcessEnvironment(Env);
    Child.start(QCoreApplication::applicationFilePath(), rows);
    QVERIFY(Child.waitForFinished(30000));
    QCOMPARE(Child.exitCode(), 0);
    QStringList Lines = QString::fromUtf8(Child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY(!Lines.isEmpty());
    const QString Verdict = Lines.takeLast();
    QCOMPARE(Lines, expected);
    QCOMPARE(Verdict, QStringLiteral("agree"));
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsSet(ChildVariable))
    return ChildMain(argc, argv);
  QCoreApplication App(argc, argv);
  TSortLocalesTest Test;
  return QTest::qExec(&Test, argc, argv);
}

#include "tst_sort_locales.moc"
