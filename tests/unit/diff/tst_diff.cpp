// The line diff, its display rows and change blocks.
#include "uCompare.h"
#include "uFileOps.h"

#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <numeric>

namespace {

QStringList Lines(const char* Words) { return QString::fromLatin1(Words).split(u' ', Qt::SkipEmptyParts); }

// The lines of List as the compare holds them. One empty line would read as none; no list here has it.
TTextLines AsLines(const QStringList& List) { return TTextLines(List.join(u'\n')); }

// Rows as "kind left right" triples: '=' equal, '~' changed, '<' left only, '>' right only, '-' a gap.
QString RowsText(const QList<TCompareRow>& Rows) {
  static const char Kinds[] = {'=', '~', '<', '>'};
  QStringList Parts;
  const auto Side = [](int Line) { return Line < 0 ? QStringLiteral("-") : QString::number(Line); };
  for (const TCompareRow& R : Rows)
    Parts << QLatin1Char(Kinds[R.Kind]) + Side(R.Left) + u',' + Side(R.Right);
  return Parts.join(u' ');
}

// Rows of the given kinds (same characters as RowsText); the line numbers do not matter to blocks.
QList<TCompareRow> RowsOfKinds(const char* Kinds) {
  QList<TCompareRow> Rows;
  for (const char* K = Kinds; *K; ++K)
    Rows.append({*K == '=' ? rkEqual : *K == '~' ? rkChanged : *K == '<' ? rkLeftOnly : rkRightOnly, 0, 0});
  return Rows;
}

// The length of a longest common subsequence, by the textbook table.
int ReferenceLcs(const std::vector<int>& A, const std::vector<int>& B) {
  std::vector<std::vector<int>> L(A.size() + 1, std::vector<int>(B.size() + 1, 0));
  for (size_t I = A.size(); I-- > 0;)
    for (size_t J = B.size(); J-- > 0;)
      L[I][J] = A[I] == B[J] ? L[I + 1][J + 1] + 1 : std::max(L[I + 1][J], L[I][J + 1]);
  return L[0][0];
}

// Script is an edit script from A to B: every line of each side once, in order, equal steps on equal
// lines. Returns its number of equal steps, -1 when it is no such script.
int EqualSteps(const QList<TDiffOp>& Script, const std::vector<int>& A, const std::vector<int>& B) {
  size_t NextA = 0, NextB = 0;
  int Equal = 0;
  for (const TDiffOp& Op : Script) {
    const bool TakesA = Op.Kind != dkInsert, TakesB = Op.Kind != dkDelete;
    if ((TakesA ? Op.A != int(NextA) : Op.A != -1) || (TakesB ? Op.B != int(NextB) : Op.B != -1))
      return -1;
    if (Op.Kind == dkEqual && A[NextA] != B[NextB])
      return -1;
    Equal += Op.Kind == dkEqual;
    NextA += TakesA;
    NextB += TakesB;
  }
  return NextA == A.size() && NextB == B.size() ? Equal : -1;
}

std::vector<int> RandomLines(QRandomGenerator& Random, int Alphabet) {
  std::vector<int> Lines(size_t(Random.bounded(13)));
  for (int& L : Lines)
    L = int(Random.bounded(Alphabet));
  return Lines;
}

QStringList AsText(const std::vector<int>& Lines) {
  QStringList Text;
  for (const int L : Lines)
    Text << QString::number(L);
  return Text;
}

// Lines 0 ... Count - 1, each a line of its own.
std::vector<int> Distinct(int Count) {
  std::vector<int> Lines(static_cast<size_t>(Count));
  std::iota(Lines.begin(), Lines.end(), 0);
  return Lines;
}

std::vector<int> Reversed(std::vector<int> Lines) {
  std::reverse(Lines.begin(), Lines.end());
  return Lines;
}

// Count lines drawn from Alphabet distinct ones.
std::vector<int> RandomOf(int Count, int Alphabet, quint32 Seed) {
  QRandomGenerator Random(Seed);
  std::vector<int> Lines(static_cast<size_t>(Count));
  for (int& L : Lines)
    L = int(Random.bounded(Alphabet));
  return Lines;
}

// Lines cut into blocks of Size, the blocks in random order.
std::vector<int> ShuffledBlocks(const std::vector<int>& Lines, size_t Size, quint32 Seed) {
  std::vector<std::vector<int>> Blocks;
  for (size_t I = 0; I < Lines.size(); I += Size)
    Blocks.emplace_back(Lines.begin() + qsizetype(I), Lines.begin() + qsizetype(std::min(I + Size, Lines.size())));
  std::shuffle(Blocks.begin(), Blocks.end(), QRandomGenerator(Seed));
  std::vector<int> Result;
  for (const std::vector<int>& B : Blocks)
    Result.insert(Result.end(), B.begin(), B.end());
  return Result;
}

// Lines with each pair at 0, Every, 2 * Every ... swapped: every swap costs one delete and one insert.
std::vector<int> PairsSwapped(std::vector<int> Lines, size_t Every) {
  for (size_t I = 0; I + 1 < Lines.size(); I += Every)
    std::swap(Lines[I], Lines[I + 1]);
  return Lines;
}

// Lines with the first Count moved to the end.
std::vector<int> HeadMovedToEnd(std::vector<int> Lines, qsizetype Count) {
  std::rotate(Lines.begin(), Lines.begin() + Count, Lines.end());
  return Lines;
}

// Runs as "start+length" pairs.
QString RunsText(const QList<TTextRun>& Runs) {
  QStringList Parts;
  for (const TTextRun& Run : Runs)
    Parts << QString::number(Run.Start) + u'+' + QString::number(Run.Length);
  return Parts.join(u' ');
}

} // namespace

class TDiffTest : public QObject {
  Q_OBJECT

private slots:
  void rows_data();
  void rows();
  void randomScripts_data();
  void randomScripts();
  void largeScripts_data();
  void largeScripts();
  void reorderedWorkGrowsLinearly();
  void stoppedSearchAborts();
  void changeBlocks_data();
  void changeBlocks();
  void lineChanges_data();
  void lineChanges();
};

void TDiffTest::rows_data() {
  QTest::addColumn<QStringList>("Left");
  QTest::addColumn<QStringList>("Right");
  QTest::addColumn<QString>("Rows");
  QTest::newRow("both empty") << QStringList() << QStringList() << QString();
  QTest::newRow("left empty") << QStringList() << Lines("a b c") << QStringLiteral(">-,0 >-,1 >-,2");
  QTest::newRow("right empty") << Lines("a b") << QStringList() << QStringLiteral("<0,- <1,-");
  QTest::newRow("identical") << Lines("a b") << Lines("a b") << QStringLiteral("=0,0 =1,1");
  QTest::newRow("changed beside, surplus below") << Lines("a b c") << Lines("a x y c")
                                                 << QStringLiteral("=0,0 ~1,1 >-,2 =2,3");
  QTest::newRow("nothing in common") << Lines("a b") << Lines("x y z") << QStringLiteral("~0,0 ~1,1 >-,2");
  QTest::newRow("one-sided lines stay in place") << Lines("a u b") << Lines("a b v")
                                                 << QStringLiteral("=0,0 <1,- =2,1 >-,2");
  QTest::newRow("blank and case count") << Lines("a B c") << QStringList{"a", "b", "c "}
                                        << QStringLiteral("=0,0 ~1,1 ~2,2");
  QTest::newRow("moved line") << Lines("a b c d") << Lines("b c d a") << QStringLiteral("<0,- =1,0 =2,1 =3,2 >-,3");
}

void TDiffTest::rows() {
  QFETCH(QStringList, Left);
  QFETCH(QStringList, Right);
  QFETCH(QString, Rows);
  QCOMPARE(RowsText(BuildRows(ComputeDiff(AsLines(Left), AsLines(Right)))), Rows);
}

// On random small pairs the search alone, bounded to CostLimit differences, gives a valid script,
// and the shortest one (as many equal steps as a longest common subsequence has lines) while the edit
// distance is within twice the bound; the whole diff always gives the shortest one. Few distinct
// lines make long searches, many make most lines one-sided.
void TDiffTest::randomScripts_data() {
  QTest::addColumn<int>("Alphabet");
  QTest::addColumn<int>("CostLimit");
  QTest::addColumn<quint32>("Seed");
  QTest::newRow("2 distinct lines") << 2 << 4096 << 11u;
  QTest::newRow("3 distinct lines") << 3 << 4096 << 12u;
  QTest::newRow("5 distinct lines") << 5 << 4096 << 13u;
  QTest::newRow("20 distinct lines") << 20 << 4096 << 14u;
  QTest::newRow("2 distinct lines, bound 1") << 2 << 1 << 21u;
  QTest::newRow("3 distinct lines, bound 1") << 3 << 1 << 22u;
  QTest::newRow("3 distinct lines, bound 2") << 3 << 2 << 23u;
  QTest::newRow("5 distinct lines, bound 2") << 5 << 2 << 24u;
  QTest::newRow("20 distinct lines, bound 3") << 20 << 3 << 25u;
}

void TDiffTest::randomScripts() {
  QFETCH(int, Alphabet);
  QFETCH(int, CostLimit);
  QFETCH(quint32, Seed);
  QRandomGenerator Random(Seed);
  for (int Case = 0; Case < 3000; ++Case) {
    const std::vector<int> A = RandomLines(Random, Alphabet), B = RandomLines(Random, Alphabet);
    const int Lcs = ReferenceLcs(A, B);
    const int Steps = EqualSteps(TDiffer(A, B, nullptr, CostLimit).Run(), A, B);
    const bool Cheap = int(A.size() + B.size()) - 2 * Lcs <= 2 * CostLimit;
    const auto Context = [&] { return (AsText(A).join(u' ') + " / " + AsText(B).join(u' ')).toUtf8(); };
    QVERIFY2(Steps >= 0 && Steps <= Lcs && (Steps == Lcs || !Cheap), Context().constData());
    QVERIFY2(EqualSteps(ComputeDiff(AsLines(AsText(A)), AsLines(AsText(B))), A, B) == Lcs, Context().constData());
  }
}

// Whole files through ComputeDiff: reordered and random ones, where the search has to give up being
// shortest, still get a valid script; small differences in large files get the shortest one
// (Equal: its equal steps; -1 where only validity is known).
void TDiffTest::largeScripts_data() {
  QTest::addColumn<std::vector<int>>("A");
  QTest::addColumn<std::vector<int>>("B");
  QTest::addColumn<int>("Equal");
  const std::vector<int> Lines = Distinct(12000);
  QTest::newRow("reversed") << Lines << Reversed(Lines) << -1;
  QTest::newRow("reversed, lines repeated") << RandomOf(12000, 300, 31) << Reversed(RandomOf(12000, 300, 31)) << -1;
  QTest::newRow("blocks of 10 shuffled") << Lines << ShuffledBlocks(Lines, 10, 32) << -1;
  QTest::newRow("random, 4 distinct lines") << RandomOf(12000, 4, 33) << RandomOf(11000, 4, 34) << -1;
  QTest::newRow("1000 pairs swapped") << Lines << PairsSwapped(Lines, 12) << 12000 - 1000;
  QTest::newRow("3000 lines moved to the end") << Lines << HeadMovedToEnd(Lines, 3000) << 12000 - 3000;
}

void TDiffTest::largeScripts() {
  QFETCH(std::vector<int>, A);
  QFETCH(std::vector<int>, B);
  QFETCH(int, Equal);
  const int Steps = EqualSteps(ComputeDiff(AsLines(AsText(A)), AsLines(AsText(B))), A, B);
  QVERIFY2(Steps >= 0, "no valid script");
  if (Equal >= 0)
    QCOMPARE(Steps, Equal);
}

// Reversed lines are the costliest order for the search; its bound keeps the work about linear in
// the lines: twice the lines, about twice the work (a full search does four times).
void TDiffTest::reorderedWorkGrowsLinearly() {
  // The work of a valid script, -1 for an invalid one.
  const auto Work = [](int Count) {
    const std::vector<int> A = Distinct(Count), B = Reversed(A);
    TDiffer Differ(A, B, nullptr, 200);
    return EqualSteps(Differ.Run(), A, B) >= 0 ? double(Differ.ExtendedDiagonals()) : -1.0;
  };
  const double Small = Work(4000), Large = Work(8000);
  QVERIFY(Small > 0 && Large > 0);
  QVERIFY2(Large / Small < 2.5, qPrintable(QString::number(Large / Small)));
}

void TDiffTest::stoppedSearchAborts() {
  const std::atomic<bool> Stop = true;
  QVERIFY_THROWS_EXCEPTION(EOperationAborted, ComputeDiff(AsLines(Lines("a b a b")), AsLines(Lines("b a b a")), &Stop));
  // Work that needs no search still ends normally.
  QCOMPARE(ComputeDiff(AsLines(Lines("a b")), AsLines(Lines("a b")), &Stop).size(), 2);
}

void TDiffTest::changeBlocks_data() {
  QTest::addColumn<QString>("Kinds");
  QTest::addColumn<int>("Count");
  QTest::addColumn<int>("Current");
  QTest::addColumn<int>("Dir");
  QTest::addColumn<int>("Found");
  QTest::newRow("no rows") << "" << 0 << -1 << 1 << -1;
  QTest::newRow("no changes") << "===" << 0 << -1 << 1 << -1;
  QTest::newRow("first change at row 0") << "~~=<" << 2 << -1 << 1 << 0;
  QTest::newRow("next skips the rest of the block") << "~~=<" << 2 << 0 << 1 << 3;
  QTest::newRow("kinds side by side are one block") << "=~<>=~" << 2 << 1 << 1 << 5;
  QTest::newRow("next on the last change") << "=~~=" << 1 << 1 << 1 << -1;
  QTest::newRow("next at the end of the rows") << "=<" << 1 << 1 << 1 << -1;
  QTest::newRow("previous without a selection") << "=~=~" << 2 << -1 << -1 << -1;
  QTest::newRow("previous on the first change") << "=~=~" << 2 << 1 << -1 << -1;
  QTest::newRow("previous goes to the start of its block") << "=~<>=~" << 2 << 5 << -1 << 1;
  QTest::newRow("previous from block at row 0") << "<=>" << 2 << 2 << 0 << 0;
}

void TDiffTest::changeBlocks() {
  QFETCH(QString, Kinds);
  QFETCH(int, Count);
  QFETCH(int, Current);
  QFETCH(int, Dir);
  QFETCH(int, Found);
  const QList<TCompareRow> Rows = RowsOfKinds(Kinds.toLatin1().constData());
  QCOMPARE(ChangeCount(Rows), Count);
  QCOMPARE(FindChange(Rows, Current, Dir), Found);
}

// Runs: what the left line lost and what the right one gained, as "start+length" pairs.
void TDiffTest::lineChanges_data() {
  QTest::addColumn<QString>("Left");
  QTest::addColumn<QString>("Right");
  QTest::addColumn<QStringList>("Runs");
  QTest::newRow("equal") << "value = 10" << "value = 10" << QStringList{"", ""};
  QTest::newRow("one digit") << "value = 10" << "value = 12" << QStringList{"9+1", "9+1"};
  QTest::newRow("a word inserted") << "hello world" << "hello big world" << QStringList{"", "6+4"};
  QTest::newRow("indent removed") << "  x" << "x" << QStringList{"0+2", ""};
  QTest::newRow("two places") << "a1b2c" << "a9b8c" << QStringList{"1+1 3+1", "1+1 3+1"};
  QTest::newRow("nothing in common") << "abc" << "xyz" << QStringList{"0+3", "0+3"};
  QTest::newRow("blanks added at the end") << "x = 1" << "x = 1  " << QStringList{"", "5+2"};
  QTest::newRow("a tab for blanks at the end") << "end\t" << "end    " << QStringList{"3+1", "3+4"};
  // A letter with its mark is one character, also when only the mark changes.
  QTest::newRow("another mark") << QStringLiteral("cafe\u0301") << QStringLiteral("cafe\u0300")
                                << QStringList{"3+2", "3+2"};
  QTest::newRow("a mark added") << "cafe" << QStringLiteral("cafe\u0301") << QStringList{"3+1", "3+2"};
  QTest::newRow("emoji sequence") << QStringLiteral("\U0001F468\u200D\U0001F469 x")
                                  << QStringLiteral("\U0001F468\u200D\U0001F466 x") << QStringList{"0+5", "0+5"};
  // Past the limit the rest of what differs is one run.
  const QString Start(5000, u'a'), Middle(100000, u'b'), End(5000, u'c');
  QTest::newRow("beyond the detail limit") << Start + u'X' + Middle + u'Y' + End << Start + u'x' + Middle + u'y' + End
                                           << QStringList{"5000+1 6000+99002", "5000+1 6000+99002"};
}

void TDiffTest::lineChanges() {
  QFETCH(QString, Left);
  QFETCH(QString, Right);
  QFETCH(QStringList, Runs);
  const TLineChanges Changes = LineChanges(Left, Right);
  QCOMPARE((QStringList{RunsText(Changes.Left), RunsText(Changes.Right)}), Runs);
}

QTEST_GUILESS_MAIN(TDiffTest)
#include "tst_diff.moc"
