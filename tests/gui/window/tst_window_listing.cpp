// A folder of 200,000 files is read on the listing worker: the window answers keys meanwhile, shows
// the reading row and then first rows of that folder, and the listing that arrives keeps what the user
// did in the meantime; a newer navigation drops the older listing.
#include "uWindowFixture.h"

#include "uFileEntry.h"
#include "uPlatformNames.h"

#include <QKeyEvent>
#include <algorithm>
#include <functional>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int BigCount = 200000;

QString BigName(int I) { return QStringLiteral("file_%1.txt").arg(I, 6, 10, QLatin1Char('0')); }

// BigCount empty files and a dot-file in Dir, which is a tmpfs of its own when this machine lets the
// test mount one (a quick and private place for them), else a folder of the test's home.
void FillBigFolder(const QString& Dir) {
  const QByteArray Base = EncodeFileName(Dir) + '/';
  for (int I = -1; I < BigCount; ++I) {
    const QByteArray Name = Base + EncodeFileName(I < 0 ? QStringLiteral(".hidden") : BigName(I));
    const int Fd = ::open(Name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY2(Fd >= 0, Name.constData());
    ::close(Fd);
  }
}

// What the list showed each time its rows or cursor changed: how many rows, and whether it was still
// reading then.
struct TListSnapshot {
  qsizetype Rows;
  bool Reading;
};

// Runs Seen when Target receives an event of Type.
class TEventProbe : public QObject {
public:
  TEventProbe(QObject* Target, QEvent::Type Type, std::function<void()> Seen)
      : FTarget(Target), FType(Type), FSeen(std::move(Seen)) {
    Target->installEventFilter(this);
  }
  ~TEventProbe() override { FTarget->removeEventFilter(this); }

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched == FTarget && Event->type() == FType)
      FSeen();
    return false;
  }

private:
  QObject* FTarget;
  QEvent::Type FType;
  std::function<void()> FSeen;
};

} // namespace

class TWindowListingTest : public QObject {
  Q_OBJECT

  // The left panel starts on Root, which holds "big" and "small"; the cursor is on "big".
  struct TBigFixture : TWindowFixture {
    TBigFixture() : Big(Dir(QStringLiteral("big"))), Mount(Big, "size=64m,nr_inodes=400k") {
      Dir(QStringLiteral("small"));
      File(QStringLiteral("small/one.txt"));
      FillBigFolder(Big);
      WriteSettings(Root, Root + QStringLiteral("/small"));
    }
    const QString Big;
    const TScratchMount Mount;
  };

  static bool WaitListed(TFilePanel* P) {
    return QTest::qWaitFor([P] { return !P->ListingPending(); }, 60000);
  }

private Q_SLOTS:
  void windowAnswersKeysWhileReading() {
    TBigFixture F;
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("big")));
    QList<TListSnapshot> Seen;
    const auto OldRowChanged = F.List()->OnRowChanged;
    F.List()->OnRowChanged = [&](TFileListView* L) {
      Seen.append({L->Entries().size(), L->Reading()});
      if (OldRowChanged)
        OldRowChanged(L);
    };
    F.Press(Qt::Key_Return);
    QCOMPARE(F.Left()->Path(), F.Big);
    QVERIFY(F.Left()->ListingPending());
    QVERIFY(F.List()->Reading());
    // Whatever is shown is a row of the folder Path names, never one of the folder left.
    for (const TFileEntry& E : F.List()->Entries())
      QVERIFY2(E.IsParent || E.Name.startsWith(QStringLiteral("file_")) || E.Name == QStringLiteral(".hidden"),
               qPrintable(E.Name));

    // The key goes through the event queue, as the user's does: a window busy reading would take it
    // only after the listing.
    bool PendingWhenShown = false;
    QLineEdit* Filter = F.Left()->FilterEdit();
    TEventProbe Probe(Filter, QEvent::Show, [&] { PendingWhenShown = F.Left()->ListingPending(); });
    QCoreApplication::postEvent(F.Focus(), new QKeyEvent(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier));
    QVERIFY(QTest::qWaitFor([Filter] { return Filter->isVisible(); }, 60000));
    QVERIFY(PendingWhenShown);
    QTest::keyClicks(Filter, QStringLiteral("199998"));

    QVERIFY(WaitListed(F.Left()));
    QVERIFY(!F.List()->Reading());
    QCOMPARE(F.List()->AllEntries().size(), qsizetype(BigCount + 1));
    // The filter typed while reading holds for the whole listing.
    QCOMPARE(RowNames(F.List()->Entries()), (QStringList{ParentEntry().Name, BigName(199998)}));
    const auto FirstRows = std::find_if(Seen.cbegin(), Seen.cend(),
                                        [](const TListSnapshot& S) { return S.Reading && S.Rows > 1; });
    QVERIFY2(FirstRows != Seen.cend(), "no first rows were shown while the folder was read");
    QVERIFY(FirstRows->Rows < BigCount + 1);
  }

  // Marks and the cursor set on the first rows stay with their names; hidden files and the order asked
  // for while reading apply to the listing that arrives.
  void listingKeepsWhatWasDoneWhileReading() {
    TBigFixture F;
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("big")));
    F.Press(Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&F] { return F.List()->Entries().size() > 3; }, 60000));
    F.Press(Qt::Key_Down);
    F.Press(Qt::Key_Insert);
    const QStringList Marked = MarkedRowNames(F.List()->Entries());
    const QString Cursor = F.CursorName();
    QCOMPARE(Marked.size(), 1);
    F.Left()->SetShowHidden(true);
    F.Left()->SetSort(smName, true);

    QVERIFY(WaitListed(F.Left()));
    const QList<TFileEntry>& Rows = F.List()->Entries();
    QCOMPARE(Rows.size(), qsizetype(BigCount + 2));
    QCOMPARE(MarkedRowNames(Rows), Marked);
    QCOMPARE(F.CursorName(), Cursor);
    QCOMPARE(Rows[1].Name, BigName(BigCount - 1));
    QCOMPARE(Rows.last().Name, QStringLiteral(".hidden"));
  }

  void newerNavigationDropsTheOlderListing() {
    TBigFixture F;
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("big")));
    F.Press(Qt::Key_Return);
    QVERIFY(F.Left()->ListingPending());
    F.Press(Qt::Key_Backspace);
    QCOMPARE(F.Left()->Path(), F.Root);
    QCOMPARE(F.CursorName(), QStringLiteral("big"));
    QVERIFY(!F.Left()->ListingPending());
    QTest::qWait(500); // time for the cancelled read to end, and for its rows to arrive if they could
    QCOMPARE(F.Left()->Path(), F.Root);
    QCOMPARE(RowNames(F.List()->AllEntries()).mid(1), (QStringList{"big", "small"}));
    QCOMPARE(F.CursorName(), QStringLiteral("big"));
  }
};

QTEST_MAIN(TWindowListingTest)
#include "tst_window_listing.moc"
