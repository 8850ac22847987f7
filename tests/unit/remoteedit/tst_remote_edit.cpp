// The bookkeeping of remote edits: when a saved copy is offered for upload, which versions count as
// handled, and which session an upload takes.
// labels: remote
#include "uRemoteEdit.h"

#include "uPlatformEntries.h"
#include "uTestSupport.h"

#include <QFile>
#include <QTest>

namespace {

// Copy times one second apart, so no clock granularity can merge two saves.
TDateTime SaveTime(int Save) { return UnixToDateTime(1700000000 + Save); }

TRemoteAddress Login(const char* Url) {
  TRemoteAddress Address;
  if (!ParseRemoteAddress(QString::fromLatin1(Url), Address))
    qFatal("not an address: %s", Url);
  return Address;
}

} // namespace

class TRemoteEditTest : public QObject {
  Q_OBJECT

private slots:
  void polls_data() {
    // S: the editor saves the copy (a new time), D: the copy is deleted, M: the version the last
    // poll saw is handled (uploaded or declined), Pn: the timer's poll reports n copies, Qn: the
    // poll at the end reports n.
    QTest::addColumn<QString>("steps");
    QTest::newRow("nothing saved") << "P0 P0 Q0";
    QTest::newRow("a save is offered once its time held for a poll") << "S P0 P1";
    QTest::newRow("two saves within a poll are offered once") << "S P0 S P0 P1 M P0 P0";
    QTest::newRow("a handled version is not offered again") << "S P0 P1 M P0 P0 Q0";
    QTest::newRow("the next save is offered again") << "S P0 P1 M S P0 P1";
    QTest::newRow("a version not handled (its upload failed) is offered again") << "S P0 P1 P1 Q1";
    QTest::newRow("at the end a fresh save is offered at once") << "S Q1";
    QTest::newRow("the end offers a version that is not handled") << "S P0 P1 Q1 Q1";
    QTest::newRow("a deleted copy is never offered") << "S D P0 P0 Q0";
  }

  void polls() {
    QFETCH(QString, steps);
    TScratchFiles Files;
    const QString Copy = Files.Write("downloaded");
    QCOMPARE(SetModifiedTime(Copy, SaveTime(0)), 0);
    TRemoteEditList List;
    TRemoteEdit& E = List.Add(Copy, QStringLiteral("/srv/a.txt"), Login("sftp://h"));
    QCOMPARE(E.UploadedTime, SaveTime(0));
    int Saves = 0;
    for (const QString& Step : steps.split(u' ')) {
      const QChar Kind = Step[0];
      if (Kind == u'S') {
        WriteTestFile(Copy, "saved " + QByteArray::number(++Saves));
        QCOMPARE(SetModifiedTime(Copy, SaveTime(Saves)), 0);
      } else if (Kind == u'D') {
        QVERIFY(QFile::remove(Copy));
      } else if (Kind == u'M') {
        List.MarkUploaded(E, E.SeenTime);
      } else {
        const QList<TRemoteEdit*> Reported = Kind == u'P' ? List.StableChanges() : List.PendingChanges();
        QVERIFY2(Reported.size() == Step.mid(1).toInt(), qPrintable(Step));
        QVERIFY(Reported.isEmpty() || Reported.first() == &E);
      }
    }
  }

  // Every edit keeps its own versions.
  void editsAreApart() {
    TScratchFiles Files;
    const QString A = Files.Write("a");
    const QString B = Files.Write("b");
    TRemoteEditList List;
    TRemoteEdit& EditA = List.Add(A, QStringLiteral("/a"), Login("sftp://h"));
    List.Add(B, QStringLiteral("/b"), Login("sftp://h"));
    QCOMPARE(List.EditCount(), 2);
    QCOMPARE(SetModifiedTime(A, SaveTime(1)), 0);
    QVERIFY(List.StableChanges().isEmpty());
    QCOMPARE(List.StableChanges(), QList<TRemoteEdit*>{&EditA});
    QCOMPARE(List.PendingChanges(), QList<TRemoteEdit*>{&EditA});
  }

  void fileModTime() {
    TScratchFiles Files;
    const QString File = Files.Write("x");
    QCOMPARE(SetModifiedTime(File, SaveTime(3)), 0);
    QCOMPARE(TRemoteEditList::FileModTime(File), SaveTime(3));
    QCOMPARE(TRemoteEditList::FileModTime(Files.Path() + QStringLiteral("/missing")), TDateTime(0));
    QCOMPARE(TRemoteEditList::FileModTime(File + QStringLiteral("/below a file")), TDateTime(0));
  }

  // The question names the file's location on the server; the password a login used during this run
  // goes with the edit (and never into that name).
  void addressOfAnEdit() {
    RememberPassword(QStringLiteral("sftp://ann@edit.example:2222"), QStringLiteral("s3cret"));
    TRemoteEditList List;
    const TRemoteAddress Typed = Login("sftp://ann@EDIT.example:2222");
    const TRemoteEdit& Remembered = List.Add(QStringLiteral("/nowhere/a"), QStringLiteral("/srv/a b.txt"), Typed);
    QCOMPARE(Remembered.Address.Password, QStringLiteral("s3cret"));
    QCOMPARE(Remembered.DisplayName(), QStringLiteral("sftp://ann@EDIT.example:2222/srv/a b.txt"));
    TRemoteAddress Given = Typed;
    Given.Password = QStringLiteral("given");
    QCOMPARE(List.Add(QStringLiteral("/nowhere/b"), QStringLiteral("/b"), Given).Address.Password,
             QStringLiteral("given"));
  }

  void sessions_data() {
    QTest::addColumn<QString>("other"); // the second file's login
    QTest::addColumn<bool>("shared");
    QTest::newRow("same login") << "sftp://ann@h.example/elsewhere/" << true;
    QTest::newRow("another user") << "sftp://bob@h.example/" << false;
    QTest::newRow("another port") << "sftp://ann@h.example:2222/" << false;
    QTest::newRow("another server") << "sftp://ann@g.example/" << false;
  }

  // One session per login, made unconnected and kept for every later upload.
  void sessions() {
    QFETCH(QString, other);
    QFETCH(bool, shared);
    const TRemoteAddress First = Login("sftp://ann@h.example/srv/");
    const TRemoteAddress Second = Login(qPrintable(other));
    TRemoteEditList List;
    const TRemoteEdit& A = List.Add(QStringLiteral("/nowhere/a"), QStringLiteral("/srv/a"), First);
    const TRemoteEdit& B = List.Add(QStringLiteral("/nowhere/b"), QStringLiteral("/srv/b"), Second);
    TRemoteSession* Session = List.SessionFor(A);
    QVERIFY(Session);
    QVERIFY(!Session->IsConnected());
    QCOMPARE(Session->Address().User, QStringLiteral("ann"));
    QCOMPARE(List.SessionFor(A), Session);
    QCOMPARE(List.SessionFor(B) == Session, shared);
  }
};

QTEST_GUILESS_MAIN(TRemoteEditTest)
#include "tst_remote_edit.moc"
