// The file search: masks, names, contents in the text encodings files come in, the size limit, the
// order of the hits with the content tests running in parallel, the summary and cancelling.
#include "uFileOpsTest.h"
#include "uFileSearch.h"
#include "uLang.h"

#include <QStringEncoder>
#include <QTemporaryDir>

#include <set>

using namespace FileOpsTest;

namespace {

QStringList Relative(const QStringList& Paths, const QString& Root) {
  QStringList Rel;
  for (const QString& P : Paths)
    Rel << QDir(Root).relativeFilePath(P);
  return Rel;
}

QByteArray Utf16WithMark(const QString& Text) {
  QStringEncoder Encoder(QStringConverter::Utf16LE);
  return QByteArray("\xFF\xFE") + QByteArray(Encoder.encode(Text));
}

} // namespace

class TFileSearchTest : public QObject {
  Q_OBJECT

private slots:
  void splitMasks_data();
  void splitMasks();
  void names_data();
  void names();
  void contents_data();
  void contents();
  void sizeLimit();
  void hitsKeepDiscoveryOrder();
  void summaryCounts_data();
  void summaryCounts();
  void cancel();
};

void TFileSearchTest::splitMasks_data() {
  QTest::addColumn<QString>("Masks");
  QTest::addColumn<QStringList>("Expected");
  QTest::newRow("empty") << "" << QStringList{"*"};
  QTest::newRow("blanks only match every name") << "   " << QStringList{"*"};
  QTest::newRow("padded, trailing comma") << " *.txt ; *.md ," << QStringList{"*.txt", "*.md"};
  QTest::newRow("both separators") << "a,b;c" << QStringList{"a", "b", "c"};
  QTest::newRow("separators only") << ";;, ," << QStringList{"*"};
}

void TFileSearchTest::splitMasks() {
  QFETCH(QString, Masks);
  QFETCH(QStringList, Expected);
  QCOMPARE(TFileSearch::SplitMasks(Masks), Expected);
  QTemporaryDir Dir;
  TFileSearch Search;
  Search.Search(Dir.path(), Masks, {});
  QCOMPARE(Search.MaskList(), Expected);
}

void TFileSearchTest::names_data() {
  QTest::addColumn<QStringList>("Tree");
  QTest::addColumn<QString>("Masks");
  QTest::addColumn<QStringList>("Expected"); // sorted
  QTest::newRow("case-insensitive extension") << QStringList{"a.txt=", "B.TXT=", "c.md=", "d/e.txt=", "d/f.TxT="}
                                              << "*.txt" << QStringList{"B.TXT", "a.txt", "d/e.txt", "d/f.TxT"};
  QTest::newRow("two masks") << QStringList{"a.txt=", "b.md=", "c.c="} << "*.md; *.c" << QStringList{"b.md", "c.c"};
  QTest::newRow("folders are hits too") << QStringList{"dir1/", "dx=", "other/dz/", "other/y="} << "d*"
                                        << QStringList{"dir1", "dx", "other/dz"};
  QTest::newRow("question mark is one character") << QStringList{"a.c=", "ab.c="} << "?.c" << QStringList{"a.c"};
  QTest::newRow("brackets stand for themselves")
      << QStringList{"[a].txt=", "a.txt="} << "[a].txt" << QStringList{"[a].txt"};
  QTest::newRow("links to folders are hits, not entered")
      << QStringList{"d/x=", "l->d", "d/loop->.."} << "*" << QStringList{"d", "d/loop", "d/x", "l"};
}

void TFileSearchTest::names() {
  QFETCH(QStringList, Tree);
  QFETCH(QString, Masks);
  QFETCH(QStringList, Expected);
  QTemporaryDir Dir;
  MakeTree(Dir.path(), Tree);
  TFileSearch Search;
  Search.Search(Dir.path() + QLatin1Char('/'), Masks, {});
  QStringList Hits = Relative(Search.Results(), Dir.path());
  Hits.sort();
  QCOMPARE(Hits, Expected);
  QVERIFY(Search.Errors().isEmpty());
}

void TFileSearchTest::contents_data() {
  QTest::addColumn<QByteArray>("Content");
  QTest::addColumn<QString>("Text");
  QTest::addColumn<bool>("Hit");
  QTest::newRow("ASCII, other case") << QByteArray("Hello World\n") << "WORLD" << true;
  QTest::newRow("ASCII, absent") << QByteArray("Hello World\n") << "bye" << false;
  QTest::newRow("ASCII file, text beyond ASCII") << QByteArray("Hello\n") << QString::fromUtf8("héllo") << false;
  QTest::newRow("UTF-8, letters beyond ASCII in other case")
      << QByteArray("Caf\xC3\xA9 cr\xC3\xA8me") << QString::fromUtf8("CAFÉ CRÈME") << true;
  QTest::newRow("UTF-16 with mark") << Utf16WithMark(QString::fromUtf8("Grüße aus Köln")) << QString::fromUtf8("köln")
                                    << true;
  QTest::newRow("UTF-16 with mark, absent") << Utf16WithMark(QStringLiteral("Hello")) << "bye" << false;
  QTest::newRow("Windows-1252 (invalid UTF-8)") << QByteArray("caf\xE9 au lait") << QString::fromUtf8("CAFÉ") << true;
  QTest::newRow("Windows-1252 euro sign") << QByteArray("5 \x80 only") << QString::fromUtf8("€") << true;
  QTest::newRow("empty file") << QByteArray() << "x" << false;
}

void TFileSearchTest::contents() {
  QFETCH(QByteArray, Content);
  QFETCH(QString, Text);
  QFETCH(bool, Hit);
  QTemporaryDir Dir;
  WriteTestFile(Dir.filePath("f.txt"), Content);
  MakeTree(Dir.path(), {"other.txt=nothing here", "f.txt.d/", "fifo.txt|"}); // the FIFO must not block
  QCOMPARE(FileContains(Dir.filePath("f.txt"), Text.toLower()), Hit);
  TFileSearch Search;
  Search.Search(Dir.path(), QStringLiteral("*.txt*"), Text);
  QCOMPARE(Relative(Search.Results(), Dir.path()), Hit ? QStringList{"f.txt"} : QStringList{});
}

// Files over 32 MiB are never searched; one of exactly that size is.
void TFileSearchTest::sizeLimit() {
  QTemporaryDir Dir;
  for (const qint64 Size : {MaxContentSearchSize, qint64(40) << 20}) {
    QFile F(Dir.filePath(QStringLiteral("f%1").arg(Size)));
    QVERIFY(F.open(QIODevice::WriteOnly) && F.resize(Size - 6) && F.seek(Size - 6) && F.write("needle") == 6);
  }
  TFileSearch Search;
  Search.Search(Dir.path(), {}, QStringLiteral("needle"));
  QCOMPARE(Relative(Search.Results(), Dir.path()), QStringList{QStringLiteral("f%1").arg(MaxContentSearchSize)});
}

// The content tests run in parallel, yet the hits come in the order the walk found the files.
void TFileSearchTest::hitsKeepDiscoveryOrder() {
  QTemporaryDir Dir;
  std::set<QString> Containing;
  for (int I = 0; I < 600; ++I) {
    const QString Name = QStringLiteral("d%1/s%2/f%3.txt").arg(I % 7).arg(I % 3).arg(I);
    const bool Has = I % 3 == 0 || I % 11 == 0;
    // Big files early and small ones late, so tests finish out of order.
    QByteArray Data(I < 100 ? 400000 : 100, 'x');
    if (Has)
      Data.replace(Data.size() / 2, 6, "NEEDLE");
    WriteTestFile(Dir.filePath(Name), Data);
    if (Has)
      Containing.insert(Dir.filePath(Name));
  }
  TFileSearch Names;
  Names.Search(Dir.path(), QStringLiteral("*.txt"), {});
  QStringList Expected;
  for (const QString& Path : Names.Results())
    if (Containing.count(Path))
      Expected << Path;
  QCOMPARE(qsizetype(Containing.size()), Expected.size());

  TFileSearch Contents;
  Contents.Search(Dir.path(), QStringLiteral("*.txt"), QStringLiteral("needle"));
  QCOMPARE(Contents.Results(), Expected);
}

void TFileSearchTest::summaryCounts_data() {
  QTest::addColumn<QStringList>("Tree");
  QTest::addColumn<QString>("Expected");
  // The link to a folder is no file examined.
  QTest::newRow("several") << QStringList{"a.txt=word", "b.txt=none", "c.md=word", "d/e.txt=a word", "d/s/", "l->d"}
                           << QStringLiteral("2 found, 4 files examined in 3 folders");
  QTest::newRow("one of each") << QStringList{"a.txt=word"}
                               << QStringLiteral("1 found, 1 file examined in 1 folder");
}

void TFileSearchTest::summaryCounts() {
  QFETCH(QStringList, Tree);
  QFETCH(QString, Expected);
  SetLanguage(QStringLiteral("en"));
  QTemporaryDir Dir;
  MakeTree(Dir.path(), Tree);
  TFileSearch Search;
  Search.Search(Dir.path(), QStringLiteral("*.txt"), QStringLiteral("Word"));
  QCOMPARE(Search.Summary(), Expected);
  QCOMPARE(TFileOperation().Summary(), QString());
}

void TFileSearchTest::cancel() {
  QTemporaryDir Dir;
  for (int I = 0; I < 50; ++I)
    WriteTestFile(Dir.filePath(QStringLiteral("d%1/f.txt").arg(I)), "needle");
  TFileSearch Search;
  int Folders = 0;
  Search.OnProgress = [&](const QString&, bool& Cancel) { Cancel = ++Folders == 10; };
  QVERIFY_THROWS_EXCEPTION(EOperationAborted, Search.Search(Dir.path(), {}, QStringLiteral("needle")));
  QCOMPARE(Search.FoldersScanned(), 9);
  QVERIFY(Search.Results().size() <= 8);
}

QTEST_GUILESS_MAIN(TFileSearchTest)
#include "tst_file_search.moc"
