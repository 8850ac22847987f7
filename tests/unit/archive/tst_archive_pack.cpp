// Packing into new and existing ZIP archives, read back through the extraction.
#include "uArchive.h"
#include "uArchivePack.h"
#include "uArchiveTest.h"
#include "uLang.h"
#include "uPlatformEntries.h"
#include "uPlatformWrite.h"
#include "uZipArchive.h"

#include <QtTest>
#include <sys/stat.h>
#include <utime.h>

namespace {

QStringList Names(const QString& Zip, const QString& Inner = QString()) {
  QStringList Result;
  for (const TArchiveItem& I : ListArchiveLevel(Zip, Inner))
    Result << I.Name + (I.IsDir ? QStringLiteral("/") : QString());
  return Result;
}

} // namespace

class TArchivePackTest : public QObject {
  Q_OBJECT
private slots:
  void NewArchive();
  void ExistingNamesAreKept();
  void UnreadableSourcesAreLeftOut();
  void CancelKeepsTheArchive();
  void WritingCountsEachBlock_data();
  void WritingCountsEachBlock();

private:
  QTemporaryDir FDir;
};

// Folders recursively, an empty one as a folder entry, under an inner folder; the contents come back.
void TArchivePackTest::NewArchive() {
  const QString Src = FDir.filePath(QStringLiteral("src"));
  WriteTestFile(Src + QStringLiteral("/tree/a.txt"), "a");
  WriteTestFile(Src + QStringLiteral("/tree/sub/b.txt"), "b");
  QCOMPARE(MakeFolders(Src + QStringLiteral("/tree/empty")), 0);
  WriteTestFile(Src + QStringLiteral("/single.txt"), "s");
  const QString Zip = FDir.filePath(QStringLiteral("new/out.zip"));
  TArchivePack Job;
  Job.Pack(Zip, {Src + QStringLiteral("/tree/"), Src + QStringLiteral("/single.txt")}, QStringLiteral("in"));
  QCOMPARE(Job.Errors(), QStringList());
  QCOMPARE(Job.DoneItems(), 3);
  QCOMPARE(Job.DoneBytes(), 3);
  QCOMPARE(Names(Zip), QStringList{"in/"});
  QCOMPARE(Names(Zip, QStringLiteral("in/")), (QStringList{"tree/", "single.txt"}));
  QCOMPARE(Names(Zip, QStringLiteral("in/tree/")), (QStringList{"a.txt", "empty/", "sub/"}));
  const QString Dest = FDir.filePath(QStringLiteral("back"));
  QCOMPARE(RunExtract(Zip, {QStringLiteral("in/tree/")}, Dest).Errors, QStringList());
  QCOMPARE(ReadTestFile(Dest + QStringLiteral("/tree/sub/b.txt")), QByteArray("b"));
  QCOMPARE(GetEntryInfo(Dest + QStringLiteral("/tree/empty"), false).Kind, ekFolder);
}

// A name the archive holds is one error line and the old entry stays; an existing folder is merged.
void TArchivePackTest::ExistingNamesAreKept() {
  const QString Zip = FDir.filePath(QStringLiteral("existing.zip"));
  WriteTestZip(Zip, {{"dir/", ""}, {"dir/same.txt", "old"}});
  const QString Src = FDir.filePath(QStringLiteral("src2"));
  WriteTestFile(Src + QStringLiteral("/dir/same.txt"), "new");
  WriteTestFile(Src + QStringLiteral("/dir/other.txt"), "other");
  TArchivePack Job;
  Job.Pack(Zip, {Src + QStringLiteral("/dir")}, QString());
  QCOMPARE(Job.Errors(), QStringList{TranslateFmt(QStringLiteral("Ops.ErrorLine"), {QStringLiteral("dir/same.txt"), Translate(QStringLiteral("Archive.NameExists"))})});
  QCOMPARE(Names(Zip, QStringLiteral("dir/")), (QStringList{"same.txt", "other.txt"}));
  const QString Dest = FDir.filePath(QStringLiteral("back2"));
  QCOMPARE(RunExtract(Zip, {}, Dest).Errors, QStringList());
  QCOMPARE(ReadTestFile(Dest + QStringLiteral("/dir/same.txt")), QByteArray("old"));
  QCOMPARE(ReadTestFile(Dest + QStringLiteral("/dir/other.txt")), QByteArray("other"));
}

// A FIFO or an unreadable file would fail the whole archive when it is written: it is one error line
// and the rest is packed.
void TArchivePackTest::UnreadableSourcesAreLeftOut() {
  const QString Src = FDir.filePath(QStringLiteral("src3"));
  WriteTestFile(Src + QStringLiteral("/ok.txt"), "ok");
  QCOMPARE(::mkfifo(EncodeFileName(Src + QStringLiteral("/fifo")).constData(), 0600), 0);
  const QString Zip = FDir.filePath(QStringLiteral("fifo.zip"));
  TArchivePack Job;
  Job.Pack(Zip, {Src}, QString());
  QCOMPARE(Job.Errors().size(), 1);
  QVERIFY(Job.Errors()[0].startsWith(QStringLiteral("src3/fifo")));
  QCOMPARE(Names(Zip, QStringLiteral("src3/")), QStringList{"ok.txt"});
}

// A cancel leaves an existing archive exactly as it was.
void TArchivePackTest::CancelKeepsTheArchive() {
  const QString Zip = FDir.filePath(QStringLiteral("cancel.zip"));
  WriteTestZip(Zip, {{"old.txt", "old"}});
  const QByteArray Before = ReadTestFile(Zip);
  const QString Src = FDir.filePath(QStringLiteral("src4"));
  WriteTestFile(Src + QStringLiteral("/a.txt"), "a");
  WriteTestFile(Src + QStringLiteral("/b.txt"), "b");
  TArchivePack Job;
  Job.OnProgress = [&Job](const QString& Item, bool&) {
    if (Item.endsWith(QLatin1String("b.txt")))
      Job.Cancel();
  };
  QVERIFY_THROWS_EXCEPTION(EOperationAborted, Job.Pack(Zip, {Src}, QString()));
  QCOMPARE(ReadTestFile(Zip), Before);
}

void TArchivePackTest::WritingCountsEachBlock_data() {
  QTest::addColumn<bool>("CancelHalfway");
  QTest::newRow("written") << false;
  QTest::newRow("cancelled inside the file") << true;
}

// The added file's data counts block by block while the archive is written (libzip alone reports a
// whole entry at once), and a cancel inside it leaves the archive as it was.
void TArchivePackTest::WritingCountsEachBlock() {
  QFETCH(bool, CancelHalfway);
  const QString Zip = FDir.filePath(QStringLiteral("blocks.zip"));
  WriteTestZip(Zip, {{"old.txt", "old"}});
  const QByteArray Before = ReadTestFile(Zip);
  QByteArray Data(3 << 20, Qt::Uninitialized);
  QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(Data.data()), Data.size() / 4);
  const QString Big = FDir.filePath(QStringLiteral("big.bin"));
  WriteTestFile(Big, Data);
  const struct utimbuf Time = {1600000000, 1600000000}; // even: a ZIP time counts in steps of 2 s
  QCOMPARE(::utime(EncodeFileName(Big).constData(), &Time), 0);
  QList<qint64> Seen;
  {
    TZipArchive Archive(Zip, true);
    Archive.AddFile(QStringLiteral("big.bin"), Big);
    const bool Written = Archive.Close([&](qint64 BytesRead) {
      if (Seen.isEmpty() || Seen.last() != BytesRead)
        Seen << BytesRead;
      return !CancelHalfway || BytesRead < Data.size() / 2;
    });
    QCOMPARE(Written, !CancelHalfway);
  }
  QVERIFY2(Seen.size() > 10, qPrintable(QString::number(Seen.size())));
  QVERIFY(std::is_sorted(Seen.begin(), Seen.end()));
  if (CancelHalfway) {
    QVERIFY(Seen.last() < Data.size());
    QCOMPARE(ReadTestFile(Zip), Before);
  } else {
    QCOMPARE(Seen.last(), Data.size());
    QCOMPARE(Names(Zip), (QStringList{"old.txt", "big.bin"}));
    // what the file source tells besides the data passes through: the time, and Unix as the maker
    const TZipArchive::TEntry E = TZipArchive(Zip, false).Entry(1);
    QCOMPARE(E.Modified, qint64(1600000000));
    QVERIFY(E.LiteralBackslash);
  }
}

QTEST_GUILESS_MAIN(TArchivePackTest)
#include "tst_archive_pack.moc"
