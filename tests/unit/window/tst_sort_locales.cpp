// The order of a listing in the locales people run it in: the sort and CompareEntries agree, case is
// ignored everywhere, and outside the C locale accented letters sort with their base letter. The
// locale is read once per process, so each one is checked in a child run of this program with LC_ALL
// set; Qt's collator brings its own locale data, so the system needs none of these locales installed.
#include "uFileEntry.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <cstdio>

namespace {

constexpr char ChildVariable[] = "PARLANE_SORT_LOCALE_CHILD";

// Folders end in '/'. No two names differ only in case, so every order is fully determined.
const QStringList Rows{"Zdir/", "adir/", "Bdir/", "zeta.txt", "Alpha.txt", "beta.TXT", "\u00e9clair.txt", "_notes"};

// In the child: the sorted names by SortFileEntries, one per line, then "agree" or "disagree" for
// whether std::sort with CompareEntries gives the same order and every neighbouring pair is in order.
int ChildMain() {
  QList<TFileEntry> Entries{ParentEntry()};
  for (QString Text : Rows) {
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
    QTest::addColumn<QStringList>("expected");
    // Without a language the letters follow their code points, case folded: é comes after z.
    const QStringList Plain{"..",        "adir",     "Bdir",     "Zdir",           "_notes",
                            "Alpha.txt", "beta.TXT", "zeta.txt", "\u00e9clair.txt"};
    const QStringList Linguistic{
        "..", "adir", "Bdir", "Zdir", "_notes", "Alpha.txt", "beta.TXT", "\u00e9clair.txt", "zeta.txt"};
    QTest::newRow("C") << "C" << Plain;
    QTest::newRow("C.UTF-8") << "C.UTF-8" << Plain;
    QTest::newRow("en_US.UTF-8") << "en_US.UTF-8" << Linguistic;
    QTest::newRow("nl_NL.UTF-8") << "nl_NL.UTF-8" << Linguistic;
  }

  void orderInLocale() {
    QFETCH(QString, locale);
    QFETCH(QStringList, expected);
    QProcess Child;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    for (const char* Name : {"LANG", "LANGUAGE", "LC_COLLATE", "LC_CTYPE", "LC_MESSAGES"})
      Env.remove(QString::fromLatin1(Name));
    Env.insert(QStringLiteral("LC_ALL"), locale);
    Env.insert(QString::fromLatin1(ChildVariable), QStringLiteral("1"));
    Child.setProcessEnvironment(Env);
    Child.start(QCoreApplication::applicationFilePath(), QStringList());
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
    return ChildMain();
  QCoreApplication App(argc, argv);
  TSortLocalesTest Test;
  return QTest::qExec(&Test, argc, argv);
}

#include "tst_sort_locales.moc"
