// The file search: masks, names, contents in the text encodings files come in, block ends, the size
// limit of the decoded texts, the order of the hits with the content tests running in parallel, the
// summary and cancelling.
#include "uCaselessFinder.h"
#include "uContentMatcher.h"
#include "uFileOpsTest.h"
#include "uFileSearch.h"
#include "uLang.h"
#include "uNameMasks.h"
#include "uPlatformNames.h"
#include "uPlatformText.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <clocale>
#include <fcntl.h>
#include <set>
#include <sys/inotify.h>

using namespace FileOpsTest;

namespace {

// The rows that test block ends derive their sizes from this, so they keep hitting block ends when
// the default size changes.
constexpr qsizetype Block = TContentMatcher::DefaultBlockSize;

// Keeps the order of Paths; a caller that expects a sorted list sorts the result itself.
QStringList Relative(const QStringList& Paths, const QString& Root) {
  QStringList Rel;
  for (const QString& P : Paths)
    Rel << QDir(Root).relativeFilePath(P);
  return Rel;
}

// The mark is put in front by hand, as QStringEncoder writes none unless told to. "He" in little
// endian becomes FF FE 48 00 65 00. An Encoding other than Utf16LE gets the big-endian mark, so
// just the two UTF-16 encodings with a fixed byte order fit here.
QByteArray Utf16WithMark(const QString& Text, QStringConverter::Encoding Encoding = QStringConverter::Utf16LE) {
  QStringEncoder Encoder(Encoding);
  return QByteArray(Encoding == QStringConverter::Utf16LE ? "\xFF\xFE" : "\xFE\xFF") + QByteArray(Encoder.encode(Text));
}

// How a file's text was defined to contain a text: decoded whole, lower-cased, searched.
bool DecodedContains(const QByteArray& Content, const QString& LowerText) {
  // Just the content is lower-cased here: the caller must pass a text that already is, or a hit is
  // missed.
  return DecodeText(Content).toLower().contains(LowerText);
}

// A file of Size bytes: Head at its start, Tail at its end, a hole between.
void WriteSparse(const QString& Path, qint64 Size, const QByteArray& Head, const QByteArray& Tail) {
  const int Fd = ::open(EncodeFileName(Path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // QVERIFY returns from this helper alone: the test is marked as failed, but its caller runs on.
  QVERIFY(Fd >= 0);
  QVERIFY(::pwrite(Fd, Head.constData(), size_t(Head.size()), 0) == Head.size());
  // Writing past the end leaves the hole. With a Size of 40 MiB and "needle" as the Tail, the six
  // bytes go to offset 41943034 and end the file at 41943040.
  QVERIFY(::pwrite(Fd, Tail.constData(), size_t(Tail.size()), off_t(Size - Tail.size())) == Tail.size());
  // Sets the length also for an empty Tail, whose write of no bytes extends nothing.
  QVERIFY(::ftruncate(Fd, off_t(Size)) == 0);
  ::close(Fd);
}

} // namespace

// Qt Test runs a slot once for every row of the _data slot with its name added. The tests that
// need files make a temporary folder of their own, so they do not depend on each other's files;
// the locale and the language are set for the whole process.
class TFileSearchTest : public QObject {
  Q_OBJECT

private slots:
  // Qt Test calls this before the other slots and runs none of them if it fails.
  void initTestCase();
  void splitMasks_data();
  void splitMasks();
  void masks_data();
  void masks();
  void names_data();
  void names();
  void namesNotUtf8();
  void contents_data();
  void contents();
  void contentsAtEveryBlockSize();
  void finderAtEveryOffset();
  void fifoIsNeverOpened();
  void bigFiles();
  void cancelInsideAFile();
  void hitsKeepDiscoveryOrder();
  void summaryCounts_data();
  void summaryCounts();
  void cancel();
};

// Case folding of names beyond ASCII follows the character type of the locale.
void TFileSearchTest::initTestCase() { QVERIFY(std::setlocale(LC_ALL, "C.UTF-8")); }

// A list without a usable mask becomes "*", so the result has at least one mask in each row.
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
  // Nothing is to be found in the new, empty folder: the search runs so that MaskList() can be
  // compared with what the static SplitMasks returned.
  Search.Search(Dir.path(), Masks, {});
  QCOMPARE(Search.MaskList(), Expected);
}

void TFileSearchTest::masks_data() {
  QTest::addColumn<QStringList>("Masks");
  QTest::addColumn<QByteArray>("Name"); // as the system spells it
  QTest::addColumn<bool>("Match");
  QTest::newRow("extension in other case") << QStringList{"*.txt"} << QByteArray("A.TXT") << true;
  QTest::newRow("more after the extension") << QStringList{"*.txt"} << QByteArray("a.txt.bak") << false;
  QTest::newRow("question mark is one character") << QStringList{"?.c"} << QByteArray("ab.c") << false;
  QTest::newRow("question mark") << QStringList{"?.c"} << QByteArray("a.c") << true;
  QTest::newRow("brackets stand for themselves") << QStringList{"[a].txt"} << QByteArray("[a].txt") << true;
  // In a shell pattern "[a].txt" would match a.txt; here it must not, as brackets are common in
  // real file names.
  QTest::newRow("brackets are no set") << QStringList{"[a].txt"} << QByteArray("a.txt") << false;
  QTest::newRow("star matches a leading dot") << QStringList{"*"} << QByteArray(".hidden") << true;
  QTest::newRow("stars between") << QStringList{"a*b*c"} << QByteArray("AxxBxxC") << true;
  QTest::newRow("stars between, order counts") << QStringList{"a*b*c"} << QByteArray("cba") << false;
  QTest::newRow("second mask") << QStringList{"*.md", "*.c"} << QByteArray("x.C") << true;
  // A mask has to cover the whole name: "*.c" matches the start of "x.cc" but leaves a "c" over.
  QTest::newRow("none of two") << QStringList{"*.md", "*.c"} << QByteArray("x.cc") << false;
  QTest::newRow("beyond ASCII in other case") << QStringList{"CAFÉ.txt"} << QByteArray("caf\xC3\xA9.txt") << true;
  // The é is two bytes in UTF-8, C3 A9, so a matcher that let "?" stand for one byte would fail
  // here.
  QTest::newRow("question mark is one letter beyond ASCII")
      << QStringList{"caf?.txt"} << QByteArray("caf\xC3\xA9.txt") << true;
  QTest::newRow("name not UTF-8") << QStringList{"*.TXT"} << QByteArray("caf\xE9.txt") << true;
  // A lone E9 is no valid UTF-8, so no letter can be decoded from it; "?" then takes the single
  // byte.
  QTest::newRow("name not UTF-8, question mark is one byte")
      << QStringList{"caf?.txt"} << QByteArray("caf\xE9.txt") << true;
}

void TFileSearchTest::masks() {
  QFETCH(QStringList, Masks);
  QFETCH(QByteArray, Name);
  QFETCH(bool, Match);
  const TNameMasks Compiled(Masks);
  // The name goes in once as the system's bytes and once as decoded text. Both overloads must
  // agree, or a file could match in one place of the program and not in another.
  QCOMPARE(Compiled.Matches(Name.constData()), Match);
  QCOMPARE(Compiled.Matches(DecodeFileName(Name)), Match);
}

// In a Tree, "a=x" is a file with the text x, "d/" a folder and "l->d" a link to d. Expected is
// sorted by character code, which puts "B.TXT" before "a.txt".
void TFileSearchTest::names_data() {
  QTest::addColumn<QStringList>("Tree");
  QTest::addColumn<QString>("Masks");
  QTest::addColumn<QStringList>("Expected"); // sorted
  QTest::newRow("case-insensitive extension") << QStringList{"a.txt=", "B.TXT=", "c.md=", "d/e.txt=", "d/f.TxT="}
                                              << "*.txt" << QStringList{"B.TXT", "a.txt", "d/e.txt", "d/f.TxT"};
  QTest::newRow("two masks") << QStringList{"a.txt=", "b.md=", "c.c="} << "*.md; *.c" << QStringList{"b.md", "c.c"};
  // The folder other does not match "d*" and is no hit, yet it is walked, as other/dz shows.
  QTest::newRow("folders are hits too") << QStringList{"dir1/", "dx=", "other/dz/", "other/y="} << "d*"
                                        << QStringList{"dir1", "dx", "other/dz"};
  QTest::newRow("question mark is one character") << QStringList{"a.c=", "ab.c="} << "?.c" << QStringList{"a.c"};
  QTest::newRow("brackets stand for themselves")
      << QStringList{"[a].txt=", "a.txt="} << "[a].txt" << QStringList{"[a].txt"};
  // The link d/loop leads back to the root, so entering links would go in circles; entering l
  // would add l/x as a hit.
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
  // The root has a trailing slash here and none in the other tests; both forms must give paths
  // below it.
  Search.Search(Dir.path() + QLatin1Char('/'), Masks, {});
  QStringList Hits = Relative(Search.Results(), Dir.path());
  Hits.sort();
  QCOMPARE(Hits, Expected);
  QVERIFY(Search.Errors().isEmpty());
}

// Names that are not UTF-8, of files and of the folders above them, come back as the same bytes.
void TFileSearchTest::namesNotUtf8() {
  QTemporaryDir Dir;
  // The names are put together as bytes, since QString cannot hold a stray E9 or FF as such
  // without the program's own decoding.
  const QByteArray Root = EncodeFileName(Dir.path());
  // Qt's own file classes cannot remove these names.
  const auto Cleanup = qScopeGuard([&] {
    // Locals are destroyed in reverse order, so this runs before Dir removes its folder, and also
    // when a QVERIFY leaves the test early.
    TFileOperation().Delete({DecodeFileName(Root + "/caf\xE9.TXT"), DecodeFileName(Root + "/d\xFF")}, false);
  });
  QVERIFY(::mkdir((Root + "/d\xFF").constData(), 0755) == 0);
  for (const QByteArray& Name :
       {QByteArray("/caf\xE9.TXT"), QByteArray("/d\xFF/x\xFE.txt"), QByteArray("/d\xFF/y.md")}) {
    const int Fd = ::open((Root + Name).constData(), O_WRONLY | O_CREAT, 0644);
    // Each file holds the needle, y.md too, so in the pass with a text it is still the mask that
    // keeps y.md out.
    QVERIFY(Fd >= 0 && ::write(Fd, "needle", 6) == 6);
    ::close(Fd);
  }
  // The first pass goes by name alone; the second must also open the files, which works only if
  // the undecodable bytes reach the system unchanged. Both expect the same hits.
  for (const QString& Text : {QString(), QStringLiteral("NEEDLE")}) {
    TFileSearch Search;
    Search.Search(Dir.path(), QStringLiteral("*.txt"), Text);
    QStringList Hits;
    // Percent-encoding makes the exact bytes comparable and readable in a failure: E9 shows as
    // %E9, while "/" is left as it is.
    for (const QString& Hit : Search.Results())
      Hits << QString::fromLatin1(EncodeFileName(Hit).mid(Root.size()).toPercentEncoding("/"));
    Hits.sort();
    QCOMPARE(Hits, (QStringList{"/caf%E9.TXT", "/d%FF/x%FE.txt"}));
  }
}

// Every row is also checked against the whole file decoded: the results of reading in blocks are
// those of the text.
void TFileSearchTest::contents_data() {
  QTest::addColumn<QByteArray>("Content");
  QTest::addColumn<QString>("Text");
  QTest::addColumn<bool>("Hit");
  // Three bytes short of a block: in Filler + "NEEDLE" the first block ends after "NEE" and the
  // next one starts with "DLE".
  const QByteArray Filler(Block - 3, 'x');
  QTest::newRow("ASCII, other case") << QByteArray("Hello World\n") << "WORLD" << true;
  QTest::newRow("ASCII, absent") << QByteArray("Hello World\n") << "bye" << false;
  // The signs ` and @ (60 and 40 in hex) and { and [ (7B and 5B) differ by the same bit, 20, as a
  // letter's two cases. Setting that bit in all bytes would give a false hit here.
  QTest::newRow("ASCII, only letters have a case") << QByteArray("a`b{c") << "A@B[C" << false;
  QTest::newRow("ASCII, digits and signs") << QByteArray("[Item 42]") << "item 42]" << true;
  QTest::newRow("ASCII file, text beyond ASCII") << QByteArray("Hello\n") << QString::fromUtf8("héllo") << false;
  QTest::newRow("UTF-8, text in upper case")
      << QByteArray("Caf\xC3\xA9 cr\xC3\xA8me") << QString::fromUtf8("CAFÉ CRÈME") << true;
  QTest::newRow("UTF-8, file in upper case") << QByteArray("CAF\xC3\x89 NOIR") << QString::fromUtf8("café") << true;
  QTest::newRow("UTF-8, ASCII text among letters beyond ASCII")
      << QByteArray("na\xC3\xAFve ZEBRA") << "zebra" << true;
  // The 'e' is appended on its own because the escape \x9F would take it in as another hex digit.
  QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBFStra\xC3\x9F") + 'e' << QString::fromUtf8("STRAßE")
                                   << true;
  // The Kelvin sign is E2 84 AA in the file, with no byte of an ASCII k, so a plain byte search
  // for "5 k" would miss it.
  QTest::newRow("UTF-8, Kelvin sign lower-cases to k") << QByteArray("5 \xE2\x84\xAA") << "5 K" << true;
  // The letter lower-cases to two characters, i and the combining dot U+0307. "xi" is found in
  // front of the dot; in the next row the dot stands between "i" and "stanbul" and parts them.
  QTest::newRow("UTF-8, dotted capital I lower-cases to i") << QByteArray("x\xC4\xB0") << "XI" << true;
  QTest::newRow("UTF-8, and a combining dot after the i")
      << QByteArray("\xC4\xB0stanbul") << "istanbul" << false;
  // The E9 before a blank makes the file as a whole invalid UTF-8, so the last three bytes are
  // read as three Windows-1252 characters, although on their own they would be a valid Kelvin
  // sign.
  QTest::newRow("Windows-1252, the bytes of a Kelvin sign are no k")
      << QByteArray("caf\xE9 5 \xE2\x84\xAA") << "5 k" << false;
  QTest::newRow("UTF-16 LE with mark") << Utf16WithMark(QString::fromUtf8("Grüße aus Köln"))
                                       << QString::fromUtf8("KÖLN") << true;
  QTest::newRow("UTF-16 BE with mark") << Utf16WithMark(QStringLiteral("Hello World"), QStringConverter::Utf16BE)
                                       << "world" << true;
  QTest::newRow("UTF-16 with mark, absent") << Utf16WithMark(QStringLiteral("Hello")) << "bye" << false;
  // After the mark the bytes 61 62 63 64 are the two characters U+6261 and U+6463. The bytes of
  // "ab" are there, the text is not.
  QTest::newRow("UTF-16 with mark, the text's bytes are other characters")
      << QByteArray("\xFF\xFE") + "abcd" << "ab" << false;
  QTest::newRow("Windows-1252 (invalid UTF-8)") << QByteArray("caf\xE9 au lait") << QString::fromUtf8("CAFÉ") << true;
  QTest::newRow("Windows-1252, upper case beyond ASCII") << QByteArray("CAF\xC9") << QString::fromUtf8("café") << true;
  // Byte 80 is the euro sign in Windows-1252; in UTF-8 it cannot stand alone, which makes the file
  // invalid there.
  QTest::newRow("Windows-1252 euro sign") << QByteArray("5 \x80 only") << QString::fromUtf8("€") << true;
  QTest::newRow("empty file") << QByteArray() << "x" << false;
  QTest::newRow("hit across a block end") << Filler + "NEEDLE" + Filler << "needle" << true;
  // Three full blocks and a short last one, with the needle starting at its sixth byte: the bytes
  // of a partial read count too.
  QTest::newRow("hit in the last bytes") << QByteArray(3 * Block + 5, 'x') + "Needle" << "needle" << true;
  QTest::newRow("bigger than a block, absent") << QByteArray(3 * Block + 5, 'x') << "needle" << false;
  // The first block is pure ASCII, so what it holds must not settle how the rest is searched.
  QTest::newRow("text beyond ASCII after the first block")
      << QByteArray(Block + 10, 'x') + "caf\xC3\xA9" << QString::fromUtf8("CAFÉ") << true;
  QTest::newRow("Kelvin sign across a block end") << Filler + "\xE2\x84\xAA" << "k" << true;
  // At two bytes a character, "Köln" starts at byte 2 + 2 * Block, in the third block.
  QTest::newRow("UTF-16 longer than a block")
      << Utf16WithMark(QString(Block, u'x') + QString::fromUtf8("Köln")) << QString::fromUtf8("kÖLN") << true;
}

void TFileSearchTest::contents() {
  QFETCH(QByteArray, Content);
  QFETCH(QString, Text);
  QFETCH(bool, Hit);
  // Tests the row itself first: a wrong Hit fails here, before the search is blamed for it.
  QCOMPARE(DecodedContains(Content, Text.toLower()), Hit);
  QTemporaryDir Dir;
  WriteTestFile(Dir.filePath("f.txt"), Content);
  // Both extra entries match the mask "*.txt*". The file lacks the text and the folder has no
  // content, so neither may be a hit.
  MakeTree(Dir.path(), {"other.txt=nothing here", "f.txt.d/"});
  // FileContains gets the text lower-cased, while the search below gets it as typed.
  QCOMPARE(FileContains(Dir.filePath("f.txt"), Text.toLower()), Hit);
  TFileSearch Search;
  Search.Search(Dir.path(), QStringLiteral("*.txt*"), Text);
  QCOMPARE(Relative(Search.Results(), Dir.path()), Hit ? QStringList{"f.txt"} : QStringList{});
}

// Random files of ASCII words, letters beyond ASCII, the two letters that lower-case to ASCII, bytes
// that are not UTF-8 and byte-order marks, read in blocks of 1 to 9 bytes: a hit at every place
// relative to a block end, found as in the decoded text.
void TFileSearchTest::contentsAtEveryBlockSize() {
  // The empty mark stands three times among six, so about half of the files have none.
  const QList<QByteArray> Marks = {"", "", "", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
  // The NUL piece is built with a length, as a literal "\0" would give an empty array. "\xE2\x84"
  // is a Kelvin sign cut short, which makes a file invalid unless an AA follows.
  const QList<QByteArray> Pieces = {"ab",       "AB",  "Ki",         " ", "\xC3\xA9", "\xC3\x89", "\xE2\x84\xAA",
                                    "\xC4\xB0", "\xE9", "\xE2\x84",   "i", "I",        "k",        "K",
                                    QByteArray(1, '\0')};
  // "\xC3\xA9" and "ab" are separate literals, or the escape would take in a and b as hex digits.
  const QList<QByteArray> Texts = {"ab", "ba", "k", "i", "abki", " ab", "\xC3\xA9" "ab", "\xC3\xA9", "i\xCC\x87",
                                   "ik", QByteArray("b\0a", 3)};
  // A fixed seed gives the same files in each run, so a failure can be repeated.
  QRandomGenerator Random(20240611);
  QTemporaryDir Dir;
  // Shared by all rounds: what a longer file leaves in it must not change the result for a shorter
  // one.
  QByteArray Buffer;
  for (int Round = 0; Round < 3000; ++Round) {
    const QString File = Dir.filePath(QString::number(Round)); // a new file: rewriting one waits for the disk
    QByteArray Content = Marks[Random.bounded(int(Marks.size()))];
    for (int Count = Random.bounded(12); Count > 0; --Count)
      Content += Pieces[Random.bounded(int(Pieces.size()))];
    const QString Text = QString::fromUtf8(Texts[Random.bounded(int(Texts.size()))]).toLower();
    WriteTestFile(File, Content);
    // The block size is 1 to 9 bytes. With 1, even the two bytes of an é come in separate reads.
    const TContentMatcher Matcher(Text, {}, 1 + Random.bounded(9));
    // On a failure the content and the text are shown in hex, since they may hold NULs and invalid
    // bytes.
    QVERIFY2(Matcher.Contains(EncodeFileName(File), Buffer) == DecodedContains(Content, Text),
             (Content.toHex(' ') + " / " + Text.toUtf8().toHex(' ')).constData());
  }
}

// The vector search against the plain one, on texts longer than a vector, with the needle at every
// offset and near misses around it.
void TFileSearchTest::finderAtEveryOffset() {
  // The plain reference: it sets bit 20 (hex) in A to Z alone, so 'Z' becomes 'z' while '@' and
  // the bytes beyond ASCII stay.
  const auto Fold = [](QByteArray Bytes) {
    for (char& C : Bytes)
      C = char(C >= 'A' && C <= 'Z' ? C | 0x20 : C);
    return Bytes;
  };
  QRandomGenerator Random(7);
  // "q" is the shortest needle, "a`b" has a sign that must not be folded, and "the the" repeats
  // its own start, so a near miss can overlap the real hit.
  for (const QByteArray& Needle :
       {QByteArray("q"), QByteArray("Zebrafish"), QByteArray("a`b"), QByteArray("the the")}) {
    const TCaselessFinder Finder(Needle);
    for (int Round = 0; Round < 400; ++Round) {
      // 0 to 99 bytes, filled by the next loop; length 0 covers the search in empty data.
      QByteArray Data(Random.bounded(100), Qt::Uninitialized);
      for (char& C : Data)
        C = "tThHeE `@abzZ\xE9q"[Random.bounded(16)];
      // About half of the rounds get the needle, in upper case or as it is, at a place from 0 up
      // to the very end.
      if (Random.bounded(2))
        Data.insert(Random.bounded(int(Data.size()) + 1), Random.bounded(2) ? Needle.toUpper() : Needle);
      // Both sides give the first position, or -1 if there is none, so a later hit reported as the
      // first one fails too.
      QCOMPARE(Finder.IndexIn(Data), Fold(Data).indexOf(Fold(Needle)));
    }
  }
}

// Opening a FIFO would wait for a writer or release one; the search only looks at what it is.
void TFileSearchTest::fifoIsNeverOpened() {
  QTemporaryDir Dir;
  MakeTree(Dir.path(), {"fifo.txt|", "f.txt=needle"});
  const int Watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  QVERIFY(Watch >= 0);
  // The watch must be in place before the search, or an open would leave no event.
  QVERIFY(::inotify_add_watch(Watch, EncodeFileName(Dir.filePath("fifo.txt")).constData(), IN_OPEN) >= 0);
  TFileSearch Search;
  Search.Search(Dir.path(), QStringLiteral("*.txt"), QStringLiteral("needle"));
  QCOMPARE(Relative(Search.Results(), Dir.path()), QStringList{"f.txt"});
  // The direct call, which no walk through a folder has filtered, must refuse the FIFO as well.
  QVERIFY(!FileContains(Dir.filePath("fifo.txt"), QStringLiteral("needle")));
  char Event[4096];
  // An open would have left an event and made this return its size. With none queued, IN_NONBLOCK
  // makes it fail at once instead of waiting.
  QCOMPARE(::read(Watch, Event, sizeof Event), ssize_t(-1)); // no open
  ::close(Watch);
}

// Bytes are read a block at a time, so a file of any size is searched; a text that must be decoded
// whole is searched only up to 32 MiB.
void TFileSearchTest::bigFiles() {
  QTemporaryDir Dir;
  const qint64 Big = qint64(40) << 20;
  // mid(2) drops the mark: inside the file the needle is just its twelve UTF-16 bytes.
  const QByteArray Mark("\xFF\xFE"), Needle16 = Utf16WithMark(QStringLiteral("needle")).mid(2);
  WriteSparse(Dir.filePath("bytes-40MiB"), Big, "head", "needle");
  // Exactly the limit, which is still searched. The size is even, so the needle starts on a whole
  // UTF-16 character.
  WriteSparse(Dir.filePath("utf16-32MiB"), MaxContentSearchSize, Mark, Needle16);
  WriteSparse(Dir.filePath("utf16-40MiB"), Big, Mark, Needle16);
  TFileSearch Search;
  Search.Search(Dir.path(), {}, QStringLiteral("NEEDLE"));
  QStringList Hits = Relative(Search.Results(), Dir.path());
  Hits.sort();
  QCOMPARE(Hits, (QStringList{"bytes-40MiB", "utf16-32MiB"}));
}

// A file of any size is read, so a cancel must not wait for its end.
void TFileSearchTest::cancelInsideAFile() {
  QTemporaryDir Dir;
  WriteSparse(Dir.filePath("big"), qint64(64) << 20, "head", "needle");
  const QByteArray Path = EncodeFileName(Dir.filePath("big"));
  QByteArray Buffer;
  // Without a cancel the needle is found, so the false below comes from the cancel and not from a
  // failed read.
  QVERIFY(TContentMatcher(QStringLiteral("needle")).Contains(Path, Buffer));
  int Asked = 0;
  // Says yes at the third question; the needle lies at the end, 64 MiB in, and is not reached. A
  // count of 3 also shows that nothing is asked after the yes.
  QVERIFY(!TContentMatcher(QStringLiteral("needle"), [&] { return ++Asked == 3; }).Contains(Path, Buffer));
  QCOMPARE(Asked, 3);
}

// The content tests run in parallel, yet the hits come in the order the walk found the files.
void TFileSearchTest::hitsKeepDiscoveryOrder() {
  QTemporaryDir Dir;
  std::set<QString> Containing;
  for (int I = 0; I < 600; ++I) {
    // The remainders by 7 and by 3 spread the files over 21 folders.
    const QString Name = QStringLiteral("d%1/s%2/f%3.txt").arg(I % 7).arg(I % 3).arg(I);
    const bool Has = I % 3 == 0 || I % 11 == 0;
    // Big files early and small ones late, so tests finish out of order.
    QByteArray Data(I < 100 ? 400000 : 100, 'x');
    // Replaces six bytes in the middle, so the size stays the same and a big file takes a long
    // read before its hit.
    if (Has)
      Data.replace(Data.size() / 2, 6, "NEEDLE");
    WriteTestFile(Dir.filePath(Name), Data);
    if (Has)
      Containing.insert(Dir.filePath(Name));
  }
  TFileSearch Names;
  // The search by name gives the walk's order. Filtered down to the files with the needle, it is
  // what the search by content must return for the same unchanged tree.
  Names.Search(Dir.path(), QStringLiteral("*.txt"), {});
  QStringList Expected;
  for (const QString& Path : Names.Results())
    if (Containing.count(Path))
      Expected << Path;
  // Makes sure that the filter lost no file, or the comparison below could pass with hits missing.
  QCOMPARE(qsizetype(Containing.size()), Expected.size());

  TFileSearch Contents;
  Contents.Search(Dir.path(), QStringLiteral("*.txt"), QStringLiteral("needle"));
  QCOMPARE(Contents.Results(), Expected);
}

// A file counts as examined even if the mask leaves it out: a.txt, b.txt, c.md and d/e.txt make 4.
// The folders are the root, d and d/s.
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
  // The summary is a text in the chosen language, so the language is fixed before comparing.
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
  // The callback counts its calls and cancels at the tenth, the root being the first folder.
  Search.OnProgress = [&](const QString&, bool& Cancel) { Cancel = ++Folders == 10; };
  QVERIFY_THROWS_EXCEPTION(EOperationAborted, Search.Search(Dir.path(), {}, QStringLiteral("needle")));
  // The folder at which the cancel came is not counted as scanned.
  QCOMPARE(Search.FoldersScanned(), 9);
  // The root holds no file itself, so the nine scanned folders have at most eight hits; there may
  // be fewer, as content tests can be cut off.
  QVERIFY(Search.Results().size() <= 8);
}

// The file search needs no GUI application. The moc file is included below because the class with
// Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TFileSearchTest)
#include "tst_file_search.moc"
