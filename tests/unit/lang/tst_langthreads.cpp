// Lookups on worker threads while the user-interface thread switches the language.

#include "uLang.h"
#include "uTestSupport.h"

#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>
#include <vector>

// Four threads look up texts in a loop while the test's own thread keeps switching between Dutch,
// English and a German language file written for the test. A lookup of the two checked labels has
// to give the text of one of the three languages, so a bare key or a mixed-up text counts as
// wrong. The threads report through atomics, which the test reads after it has joined them.
class TLangThreadsTest : public QObject {
  Q_OBJECT

private slots:
  void lookupsDuringSetLanguage();
};

void TLangThreadsTest::lookupsDuringSetLanguage() {
  TTestHome Home;
  QTemporaryDir AppDir;
  qputenv("PARLANE_LANG_DIR", AppDir.path().toUtf8());
  WriteTestFile(AppDir.path() + QStringLiteral("/de.lng"),
                "[Language]\nName=Deutsch\n[Texts]\nList.UpLabel=<HOCH>\nSize.KB=%1 KiB\n");
  // One text per language. Workers check membership alone, since they cannot know which language
  // is current when they ask.
  const QStringList UpLabels = {QStringLiteral("<OMHOOG>"), QStringLiteral("<UP>"), QStringLiteral("<HOCH>")};
  const QStringList Sizes = {QStringLiteral("7 kB"), QStringLiteral("7 KB"), QStringLiteral("7 KiB")};

  std::atomic<bool> Done = false;
  std::atomic<int> Wrong = 0;
  std::atomic<long> Lookups = 0;
  std::vector<std::thread> Workers;
  for (int I = 0; I < 4; ++I)
    Workers.emplace_back([&] {
      while (!Done) {
        if (!UpLabels.contains(Translate(QStringLiteral("List.UpLabel"))) ||
            !Sizes.contains(TranslateFmt(QStringLiteral("Size.KB"), {QStringLiteral("7")})) ||
            Translate(QStringLiteral("ThemeMode.dark")).isEmpty())
          ++Wrong;
        ++Lookups;
      }
    });
  const QStringList Codes = {QStringLiteral("nl"), QStringLiteral("en"), QStringLiteral("de")};
  for (int Round = 0; Round < 300; ++Round)
    SetLanguage(Codes[Round % Codes.size()]);
  // Keep switching until every worker has surely been looking up in the meantime.
  for (int Round = 0; Lookups < 10000; ++Round)
    SetLanguage(Codes[Round % Codes.size()]);
  // The workers loop until this is set, so it has to come before the joins.
  Done = true;
  for (std::thread& Worker : Workers)
    Worker.join();
  QCOMPARE(Wrong.load(), 0);
  qunsetenv("PARLANE_LANG_DIR");
}

QTEST_GUILESS_MAIN(TLangThreadsTest)
#include "tst_langthreads.moc"
