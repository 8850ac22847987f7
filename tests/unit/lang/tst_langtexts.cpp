// The built-in text table: faults a growing table and its translations tend to collect, and keys
// the code asks for that the table lacks.

#include "uLang.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <algorithm>

class TLangTextsTest : public QObject {
  Q_OBJECT

private slots:
  void keysAreUniqueAndWellFormed();
  void textsAreComplete();
  void placeholdersMatch();
  void themeColorSlotsHaveCaptions();
  void namesAreQuotedOneWay();
  void keysOfTheCodeAreInTheTable();
};

namespace {

QList<TText> Table() {
  QList<TText> Texts;
  ForEachText([&](const TText& Text) { Texts.append(Text); });
  return Texts;
}

} // namespace

void TLangTextsTest::keysAreUniqueAndWellFormed() {
  const QList<TText> Texts = Table();
  QCOMPARE(Texts.size(), BuiltinTextCount);
  // Language files are INI files, whose keys ignore case: keys must differ in more than case.
  QSet<QString> Seen;
  const QRegularExpression Form(QStringLiteral("^[A-Z][A-Za-z0-9]*\\.[A-Za-z][A-Za-z0-9]*$"));
  for (const TText& Text : Texts) {
    const QString Key = QString::fromUtf8(Text.Key);
    QVERIFY2(Form.match(Key).hasMatch(), qPrintable(Key));
    QVERIFY2(!Seen.contains(Key.toLower()), qPrintable(QStringLiteral("duplicate key ") + Key));
    Seen.insert(Key.toLower());
  }
}

void TLangTextsTest::textsAreComplete() {
  // Leading or trailing blanks would not survive a language file (INI values are trimmed).
  for (const TText& Text : Table())
    for (const char* Column : {Text.NL, Text.EN}) {
      const QString Value = QString::fromUtf8(Column);
      QVERIFY2(!Value.isEmpty(), Text.Key);
      QVERIFY2(Value == Value.trimmed(), Text.Key);
      QVERIFY2(!Value.contains(u'\n') && !Value.contains(u'\r'), Text.Key);
    }
}

void TLangTextsTest::placeholdersMatch() {
  for (const TText& Text : Table()) {
    QList<int> En = FormatPlaceholders(QString::fromUtf8(Text.EN));
    QList<int> Nl = FormatPlaceholders(QString::fromUtf8(Text.NL));
    std::sort(En.begin(), En.end());
    std::sort(Nl.begin(), Nl.end());
    En.erase(std::unique(En.begin(), En.end()), En.end());
    Nl.erase(std::unique(Nl.begin(), Nl.end()), Nl.end());
    for (qsizetype I = 0; I < En.size(); ++I)
      QVERIFY2(En[I] == I + 1, qPrintable(QStringLiteral("%1: placeholders not consecutive from %1").arg(Text.Key)));
    QVERIFY2(Nl == En, qPrintable(QStringLiteral("%1: NL and EN name different placeholders").arg(Text.Key)));
  }
}

void TLangTextsTest::themeColorSlotsHaveCaptions() {
  const char* const Slots[] = {"AppBg",      "HeaderBg",    "PanelBg",     "GridBg",          "GridHeader",
                               "TextMain",   "TextDim",     "DirText",     "FileText",        "Accent",
                               "SelActive",  "SelText",     "SelInactive", "SelInactiveText", "ScrollThumb",
                               "EditBorder", "EditBg",      "MarkedText",  "GitChanged",      "GitNew"};
  SetLanguage(QStringLiteral("en"));
  QSet<QString> Captions;
  for (const char* Slot : Slots) {
    const QString Key = QStringLiteral("ThemeColor.") + QLatin1String(Slot);
    QVERIFY2(Translate(Key) != Key, qPrintable(Key));
    Captions.insert(Translate(Key));
  }
  QCOMPARE(Captions.size(), 20);
}

void TLangTextsTest::namesAreQuotedOneWay() {
  // Texts leave the quoting of a name to QuotedName, so every message quotes the same way.
  const QRegularExpression QuoteAtPlaceholder(QStringLiteral("[\"'\u201C\u201D\u2018\u2019\u201E\u00AB\u00BB]%[1-9]|"
                                                             "%[1-9][\"'\u201C\u201D\u2018\u2019\u00AB\u00BB]"));
  for (const TText& Text : Table())
    for (const char* Column : {Text.NL, Text.EN})
      if (qstrcmp(Text.Key, "Lang.QuotedName") != 0)
        QVERIFY2(!QuoteAtPlaceholder.match(QString::fromUtf8(Column)).hasMatch(), Text.Key);
  for (const char* Code : {"en", "nl"}) {
    SetLanguage(QString::fromLatin1(Code));
    QCOMPARE(QuotedName(QStringLiteral("a b.txt")), QStringLiteral("\u201Ca b.txt\u201D"));
  }
}

// The code names its keys as string literals, handed to Translate and TranslateFmt directly, through
// helpers that take a const char* (QString::fromLatin1), or in tables (the function-key buttons, the
// palette's entries). So every literal of the key form in src/ is taken for a key.
void TLangTextsTest::keysOfTheCodeAreInTheTable() {
  QSet<QString> Keys;
  for (const TText& Text : Table())
    Keys.insert(QString::fromUtf8(Text.Key));
  const QRegularExpression Literal(QStringLiteral("\"([A-Z][A-Za-z0-9]*\\.[A-Za-z][A-Za-z0-9]*)\""));
  QStringList Missing;
  QSet<QString> Found;
  QDirIterator It(QStringLiteral(PARLANE_SOURCE_DIR), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (It.hasNext()) {
    const QString Path = It.next();
    if (It.fileName() == QLatin1String("uLangTexts.cpp"))
      continue;
    QFile F(Path);
    QVERIFY2(F.open(QIODevice::ReadOnly), qPrintable(Path));
    const QStringList Lines = QString::fromUtf8(F.readAll()).split(u'\n');
    for (qsizetype I = 0; I < Lines.size(); ++I)
      for (auto M = Literal.globalMatch(Lines[I]); M.hasNext();) {
        const QString Key = M.next().captured(1);
        Found.insert(Key);
        if (!Keys.contains(Key))
          Missing << QStringLiteral("%1:%2: %3").arg(It.fileName()).arg(I + 1).arg(Key);
      }
  }
  // The scan reached the code: the keys of a button table and of the palette are among its finds.
  QVERIFY(Found.contains(QStringLiteral("Keys.Copy")) && Found.contains(QStringLiteral("Palette.View")));
  QVERIFY2(Missing.isEmpty(), qPrintable(QStringLiteral("keys missing from the table:\n") + Missing.join(u'\n')));
}

QTEST_GUILESS_MAIN(TLangTextsTest)
#include "tst_langtexts.moc"
