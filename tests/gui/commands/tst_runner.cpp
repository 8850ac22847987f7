// The operation runner: jobs on a worker, the progress window, cancel, overwrite questions, errors.
#include "tst_dialogs_answer.h"
#include "uLang.h"
#include "uProgressForm.h"
#include "uTestSupport.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <atomic>

namespace {

// The same lookup by language key as in the dialog tests, for button captions, window titles and
// the cancelling state.
QString Text(const char* Key) { return Translate(QString::fromLatin1(Key)); }

// A job whose counters and errors a test sets as the engine would.
class TTestOp : public TFileOperation {
public:
  using TFileOperation::AddError;
  using TFileOperation::AddProgress;
  using TFileOperation::AskOverwrite;
  using TFileOperation::FileDone;
  using TFileOperation::SetCurrent;
  using TFileOperation::SetTotals;
  // A plain string without a lock, so the tests set it before the job starts and leave it alone
  // while the job runs.
  QString SummaryText;
  QString Summary() const override { return SummaryText; }
};

// Counts the windows shown while it lives: progress windows and the other dialogs.
class TShownWindows : public QObject {
public:
  // A filter on the application object sees the events of all objects in the main thread, so
  // windows are counted without knowing them beforehand. QObject's destructor removes it again.
  TShownWindows() { qApp->installEventFilter(this); }
  std::atomic<int> Progress = 0;
  std::atomic<int> Others = 0;

protected:
  // Counts Show events, so a window hidden and shown again would count twice. The progress window
  // is itself a TDialogForm and has to be tested first, or it would be counted among the others.
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Show) {
      if (dynamic_cast<TProgressForm*>(Watched))
        ++Progress;
      else if (dynamic_cast<TDialogForm*>(Watched))
        ++Others;
    }
    // False lets the event go on to its window; the filter only watches.
    return false;
  }
};

// Waits on the worker for a condition the test's user-interface side sets; false after 20 s.
bool WorkerWaitFor(const std::function<bool()>& Condition) {
  // The limit keeps a job from waiting forever for a window that never comes. The callers throw on
  // false, which ends the job.
  QElapsedTimer Waited;
  Waited.start();
  while (!Condition()) {
    if (Waited.elapsed() > 20000)
      return false;
    // A short sleep keeps the waiting worker from using up a processor core. The conditions read
    // values set on another thread, which is why the tests' flags are atomic.
    QThread::msleep(2);
  }
  return true;
}

// Used as the Match of an answer: other dialogs are passed over, and the static_cast to
// TProgressForm in the callbacks is valid because of it.
bool IsProgress(TDialogForm* Form) { return dynamic_cast<TProgressForm*>(Form) != nullptr; }

} // namespace

// Tests of the runner and of the texts it shows. FormatDuration and ProgressDetails are called
// directly; the other tests mostly start a job that runs on a worker thread while the calling
// thread serves the windows. The answer for a window is created before the job starts, and atomic
// flags make the worker wait until the window has been looked at, because a job that ends takes
// its window with it.
class TRunnerTest : public QObject {
  Q_OBJECT

  TTestHome Home;

private slots:
  // Many expected texts below are written out in English, such as "3 of 10 files" or "10 s left",
  // so the language has to be fixed first.
  void initTestCase() { SetLanguage(QStringLiteral("en")); }
  // Runs after each test and each data row, also after a failed one. The cancel test registers a
  // callback that refers to its local list; it must be gone before another test starts an
  // operation.
  void cleanup() { SetRunnerOwner(nullptr, {}); }

  void formatDuration_data() {
    QTest::addColumn<qint64>("Secs");
    QTest::addColumn<QString>("Expected");
    QTest::newRow("zero") << qint64(0) << QStringLiteral("0 s");
    QTest::newRow("below a minute") << qint64(59) << QStringLiteral("59 s");
    QTest::newRow("one minute") << qint64(60) << QStringLiteral("1:00");
    // 725 = 12 * 60 + 5: the seconds after a colon have two digits, while the leading number isn't
    // padded.
    QTest::newRow("minutes") << qint64(725) << QStringLiteral("12:05");
    QTest::newRow("below an hour") << qint64(3599) << QStringLiteral("59:59");
    QTest::newRow("one hour") << qint64(3600) << QStringLiteral("1:00:00");
    QTest::newRow("hours") << qint64(3723) << QStringLiteral("1:02:03");
    // 90061 = 25 * 3600 + 61: hours go on counting past 24 and don't turn into days.
    QTest::newRow("over a day") << qint64(90061) << QStringLiteral("25:01:01");
    // A negative time is shown as zero rather than with a minus sign.
    QTest::newRow("negative") << qint64(-5) << QStringLiteral("0 s");
  }
  void formatDuration() {
    QFETCH(qint64, Secs);
    QFETCH(QString, Expected);
    QCOMPARE(FormatDuration(Secs), Expected);
  }

  void progressDetails_data() {
    QTest::addColumn<int>("Files");
    QTest::addColumn<qint64>("Total");
    QTest::addColumn<int>("DoneFiles");
    QTest::addColumn<qint64>("Done");
    QTest::addColumn<qint64>("ElapsedMs");
    QTest::addColumn<QString>("Summary");
    QTest::addColumn<bool>("Entries");
    QTest::addColumn<QString>("Expected");
    // The MB in the expected texts are units of 1 << 20 bytes, so 10 * MiB reads as exactly "10.0
    // MB".
    const qint64 MiB = 1 << 20;
    // With no files counted there is nothing to measure against, so a text stands in place of the
    // numbers.
    QTest::newRow("not counted yet") << 0 << qint64(0) << 0 << qint64(0) << qint64(5000) << QString() << false
                                     << QStringLiteral("Preparing…");
    QTest::newRow("items only") << 10 << qint64(0) << 3 << qint64(0) << qint64(5000) << QString() << false
                                << QStringLiteral("3 of 10 files");
    // At 900 ms the sizes are shown, but no rate and no time left yet.
    QTest::newRow("sizes, first second") << 4 << 20 * MiB << 2 << 10 * MiB << qint64(900) << QString() << false
                                         << QStringLiteral("2 of 4 files · 10.0 MB of 20.0 MB");
    // 10 MB in 10 s is 1.0 MB/s, and the other 10 MB take 10 s more.
    QTest::newRow("rate and time left") << 4 << 20 * MiB << 2 << 10 * MiB << qint64(10000) << QString() << false
                                        << QStringLiteral("2 of 4 files · 10.0 MB of 20.0 MB · 1.0 MB/s · 10 s left");
    // 190 MB are left at 1.0 MB/s: 190 s, written by the rules of FormatDuration as 3:10. The
    // total of 1 also gives the singular "file".
    QTest::newRow("minutes left") << 1 << 200 * MiB << 0 << 10 * MiB << qint64(10000) << QString() << false
                                  << QStringLiteral("0 of 1 file · 10.0 MB of 200.0 MB · 1.0 MB/s · 3:10 left");
    QTest::newRow("one file done") << 1 << qint64(0) << 1 << qint64(0) << qint64(5000) << QString() << false
                                   << QStringLiteral("1 of 1 file");
    QTest::newRow("digits grouped") << 3000 << qint64(0) << 1234 << qint64(0) << qint64(5000) << QString() << false
                                    << QStringLiteral("1,234 of 3,000 files");
    // Totals given as entries may include folders, so the text says "items" instead of "files".
    QTest::newRow("chosen entries, folders among them") << 5 << qint64(0) << 2 << qint64(0) << qint64(5000) << QString()
                                                        << true << QStringLiteral("2 of 5 items");
    // A job's own summary replaces the whole line, counts and rate included, even when these are
    // known.
    QTest::newRow("summary wins") << 4 << 20 * MiB << 2 << 10 * MiB << qint64(10000) << QStringLiteral("3 hits")
                                  << false << QStringLiteral("3 hits");
  }
  void progressDetails() {
    QFETCH(int, Files);
    QFETCH(qint64, Total);
    QFETCH(int, DoneFiles);
    QFETCH(qint64, Done);
    QFETCH(qint64, ElapsedMs);
    QFETCH(QString, Summary);
    QFETCH(bool, Entries);
    QFETCH(QString, Expected);
    // No job runs here: the counters are set by hand and the elapsed time is passed in, so the
    // expected rates are exact.
    TTestOp Op;
    Op.SetTotals(Files, Total);
    if (Entries)
      Op.SetTotalEntries(Files);
    // Each call counts one finished file without any bytes; the bytes come from AddProgress below,
    // so the two numbers can be chosen independently.
    for (int I = 0; I < DoneFiles; ++I)
      Op.FileDone(0);
    Op.AddProgress(Done);
    Op.SummaryText = Summary;
    QCOMPARE(ProgressDetails(Op, ElapsedMs), Expected);
  }

  // The rate and the time left count working time only: the time an overwrite question waited for
  // its answer, also while it is still open, is left out of both.
  void rateLeavesOutTheWait() {
    const qint64 MiB = 1 << 20;
    constexpr qint64 DelayMs = 1500;
    const QString Source = Home.Path() + QStringLiteral("/wait/new.bin");
    const QString Target = Home.Path() + QStringLiteral("/wait/old.bin");
    WriteTestFile(Source, "new");
    WriteTestFile(Target, "old");
    TTestOp Op;
    // This test brings its own operation and runs it with RunWithProgress, so it connects the
    // question's handler itself.
    Op.OnOverwrite = AskOverwriteSync;
    qint64 WaitedWhileOpen = 0;
    TDialogAnswer Answer(
        [&](TDialogForm* Form) {
          // qWait keeps the event loop running, so the question stays open and alive while the
          // time passes.
          QTest::qWait(int(DelayMs));
          // Read before the answer is given, to show that the wait still going on is already
          // included.
          WaitedWhileOpen = Op.WaitedMs();
          ClickButton(Form, Text("Dialog.Yes"));
        },
        [](TDialogForm* Form) { return Form->windowTitle() == Text("Overwrite.Title"); });
    // Started before the job, so the measured time encloses the whole wait and can serve as its
    // upper limit.
    QElapsedTimer Clock;
    Clock.start();
    // AskOverwrite holds the worker until the question is answered; the job then ends with half of
    // its bytes counted.
    QVERIFY(RunWithProgress(QStringLiteral("Copy"), Op, [&] {
      Op.SetTotals(2, 60 * MiB);
      Op.AddProgress(30 * MiB);
      Op.AskOverwrite(LocalOverwriteItem(Source), LocalOverwriteItem(Target));
    }));
    const qint64 ElapsedMs = Clock.elapsed();
    QVERIFY(Answer.Acted());
    QVERIFY2(WaitedWhileOpen >= DelayMs, qPrintable(QString::number(WaitedWhileOpen)));
    // Counted once: within the job's time (both clocks in whole milliseconds, hence the one more).
    QVERIFY2(Op.WaitedMs() >= WaitedWhileOpen && Op.WaitedMs() <= ElapsedMs + 1,
             qPrintable(QStringLiteral("%1 of %2 ms").arg(Op.WaitedMs()).arg(ElapsedMs)));
    // Ten seconds of work besides the wait: 30 MB in 10 s is 3 MB/s, and the 30 MB left take 10 s more.
    QCOMPARE(ProgressDetails(Op, Op.WaitedMs() + 10000),
             QStringLiteral("0 of 2 files · 30.0 MB of 60.0 MB · 3.0 MB/s · 10 s left"));
  }

  void shortJobShowsNoWindow() {
    TShownWindows Shown;
    TTestOp Op;
    Qt::HANDLE WorkerThread = nullptr;
    // Written by the worker and read only after RunWithProgress has returned, when the job is
    // over; that is why a plain variable is enough.
    QVERIFY(RunWithProgress(QStringLiteral("Copy"), Op, [&] { WorkerThread = QThread::currentThreadId(); }));
    // The job must run away from the user interface's thread, or a long one would freeze the
    // windows.
    QVERIFY(WorkerThread && WorkerThread != QThread::currentThreadId());
    QCOMPARE(int(Shown.Progress), 0);
    QVERIFY(Op.Errors().isEmpty());
  }

  // The job fails once its window is up: the window shows the job and closes by itself afterwards.
  void failingJobGivesOneErrorLine() {
    TShownWindows Shown;
    TTestOp Op;
    std::atomic<bool> SawWindow = false;
    QString Item;
    TDialogAnswer Answer(
        [&](TDialogForm* Form) {
          auto* Progress = static_cast<TProgressForm*>(Form);
          // The window can be visible before the worker's current item has reached its label, so
          // the check is repeated until text appears.
          QTRY_VERIFY(!Progress->ItemLabel()->text().isEmpty());
          Item = Progress->ItemLabel()->text();
          // Set last: it lets the worker go on to its failure, after which the window closes and
          // the label can't be read any more.
          SawWindow = true;
        },
        IsProgress);
    const bool Result = RunWithProgress(QStringLiteral("Copy"), Op, [&] {
      Op.SetCurrent(QStringLiteral("/data/big.iso"));
      // The two exceptions carry different messages, so a window that never came shows up in the
      // comparison of the error lines.
      if (!WorkerWaitFor([&] { return bool(SawWindow); }))
        throw Exception(QStringLiteral("the window never came"));
      throw Exception(QStringLiteral("Disk full"));
    });
    // True although the job failed: the result is false for a cancelled job only, and failures are
    // found in Errors().
    QVERIFY(Result);
    QCOMPARE(Op.Errors(), QStringList{QStringLiteral("Disk full")});
    QCOMPARE(int(Shown.Progress), 1);
    QCOMPARE(Item, QStringLiteral("/data/big.iso"));
    QVERIFY(!QApplication::activeModalWidget());
  }

  void otherExceptionsAreNotLost() {
    TTestOp Op;
    // An exception of the standard library thrown on the worker also becomes one error line that
    // contains its text.
    QVERIFY(RunWithProgress(QStringLiteral("Copy"), Op, [] { throw std::runtime_error("bad state"); }));
    QCOMPARE(Op.Errors().size(), 1);
    QVERIFY(Op.Errors().first().contains(QStringLiteral("bad state")));
  }

  void busyJobs_data() {
    QTest::addColumn<QString>("Summary");
    QTest::addColumn<QString>("Current");
    QTest::addColumn<int>("Files");
    QTest::addColumn<QString>("Item");    // what the label on top says
    QTest::addColumn<QString>("Details"); // and the one below the bar
    QTest::addColumn<bool>("Busy");
    // With no current item the summary moves up to the item's place, and the details stay empty so
    // that it isn't shown twice.
    QTest::newRow("a login names its server on top") << "Connecting to sftp://u@h..." << "" << 0
                                                     << "Connecting to sftp://u@h..." << "" << true;
    QTest::newRow("a search names its folder") << "3 found" << "/data" << 0 << "/data" << "3 found" << true;
    QTest::newRow("not counted yet") << "" << "/data/a" << 0 << "/data/a" << "Preparing…" << true;
    // Known totals give the bar a maximum, so it shows a share instead of mere activity.
    QTest::newRow("counted") << "" << "/data/a" << 4 << "/data/a" << "0 of 4 files" << false;
  }
  // A job that counts nothing says what it does where the item would stand, and its bar shows that
  // it works rather than standing still at nothing.
  void busyJobs() {
    QFETCH(QString, Summary);
    QFETCH(QString, Current);
    QFETCH(int, Files);
    QFETCH(QString, Item);
    QFETCH(QString, Details);
    QFETCH(bool, Busy);
    std::atomic<bool> Seen = false;
    QString ItemText, DetailsText;
    bool BarBusy = false, BarShown = false;
    TDialogAnswer Answer(
        [&](TDialogForm* Form) {
          auto* Progress = static_cast<TProgressForm*>(Form);
          // Each row expects some text on top, so this wait ends in all of them.
          QTRY_VERIFY(!Progress->ItemLabel()->text().isEmpty());
          ItemText = Progress->ItemLabel()->text();
          DetailsText = Progress->DetailsLabel()->text();
          // A QProgressBar whose minimum and maximum are both 0 shows the moving busy state.
          BarBusy = Progress->Bar()->maximum() == 0;
          BarShown = Progress->Bar()->isVisible();
          Seen = true;
        },
        IsProgress);
    TTestOp Op;
    Op.SummaryText = Summary;
    RunWithProgress(QStringLiteral("Busy"), Op, [&] {
      // The totals are set before the item: in the counted row the callback waits for the item's
      // text, and once that is there the counts are too.
      Op.SetTotals(Files, 0);
      Op.SetCurrent(Current);
      if (!WorkerWaitFor([&] { return bool(Seen); }))
        throw Exception(QStringLiteral("no window came"));
    });
    QVERIFY(Answer.Acted());
    QCOMPARE(ItemText, Item);
    QCOMPARE(DetailsText, Details);
    QCOMPARE(BarBusy, Busy);
    QVERIFY(BarShown);
  }

  void cancel_data() {
    QTest::addColumn<QString>("How");
    QTest::newRow("cancel button") << QStringLiteral("button");
    QTest::newRow("escape") << QStringLiteral("escape");
    QTest::newRow("closing the window") << QStringLiteral("close");
  }
  // Cancel is a request: the button shows the cancelling state until the job has stopped, and the
  // job ends quietly.
  void cancel() {
    QFETCH(QString, How);
    TShownWindows Shown;
    QList<bool> BusyCalls;
    // Only the first argument is recorded. The list proves the order as well as the number of
    // calls.
    SetRunnerOwner(nullptr, [&](bool Busy, bool) { BusyCalls << Busy; });
    std::atomic<bool> Checked = false;
    bool StillOpen = false;
    QString ButtonText;
    bool ButtonEnabled = true;
    TDialogAnswer Answer(
        [&](TDialogForm* Form) {
          auto* Progress = static_cast<TProgressForm*>(Form);
          if (How == QStringLiteral("button"))
            QTest::mouseClick(Progress->CancelButton(), Qt::LeftButton);
          else if (How == QStringLiteral("escape"))
            PressKey(Progress, Qt::Key_Escape);
          else
            Progress->close();
          // Read right after the request, while the worker is still held: even close() must leave
          // the window open until the job has ended.
          StillOpen = Progress->isVisible();
          ButtonText = Progress->CancelButton()->text();
          ButtonEnabled = Progress->CancelButton()->isEnabled();
          Checked = true;
        },
        IsProgress);
    RunOperation(QStringLiteral("Keys.Copy"), [&](TFileOperation& Op) {
      // Waits for the request first and then for Checked. If the job ended on the request alone,
      // the window could be gone before the callback had read its button.
      if (!WorkerWaitFor([&] { return Op.CancelRequested(); }) || !WorkerWaitFor([&] { return bool(Checked); }))
        throw Exception(QStringLiteral("no cancel came"));
      // The engine ends at the next item once cancel was asked for.
      throw EOperationAborted(Text("Ops.Cancelled"));
    });
    QVERIFY(Answer.Acted());
    QVERIFY(StillOpen);
    QCOMPARE(ButtonText, Text("Run.Cancelling"));
    QVERIFY(!ButtonEnabled);
    QCOMPARE(int(Shown.Others), 0); // no message for the cancel itself
    // Busy is reported once at the start and taken back once at the end, also when the job was
    // cancelled.
    QCOMPARE(BusyCalls, (QList<bool>{true, false}));
  }

  void cancelledResult_data() {
    QTest::addColumn<bool>("Failed");
    QTest::newRow("stopped by the cancel") << false;
    QTest::newRow("failed after the cancel") << true;
  }
  // A failure once the user has cancelled is the cancel's doing: no error line either way.
  void cancelledResult() {
    QFETCH(bool, Failed);
    TTestOp Op;
    // False tells the caller that the job was cancelled. The abort exception is enough for that;
    // Cancel() isn't called in the first row.
    QVERIFY(!RunWithProgress(QStringLiteral("Copy"), Op, [&Op, Failed] {
      if (!Failed)
        throw EOperationAborted(QStringLiteral("stop"));
      // Stands for the user's cancel, and has to come before the failure: without it the same
      // exception would become an error line and the result would be true.
      Op.Cancel();
      throw Exception(QStringLiteral("connection broken off"));
    }));
    QVERIFY(Op.Errors().isEmpty());
  }

  void overwriteQuestionBeforeWindow_data() {
    QTest::addColumn<QString>("How");
    QTest::addColumn<int>("Expected");
    QTest::newRow("yes") << Text("Dialog.Yes") << int(oaYes);
    QTest::newRow("yes to all") << Text("Overwrite.YesAll") << int(oaYesAll);
    QTest::newRow("no") << Text("Dialog.No") << int(oaNo);
    QTest::newRow("no to all") << Text("Overwrite.NoAll") << int(oaNoAll);
    // Enter chooses No, so a key pressed without reading leaves the existing file as it is.
    QTest::newRow("enter is no") << QStringLiteral("<enter>") << int(oaNo);
    QTest::newRow("cancel") << Text("Dialog.Cancel") << int(oaCancel);
    // Escape and closing the window cancel the whole job; they aren't a No to this single file.
    QTest::newRow("escape") << QStringLiteral("<escape>") << int(oaCancel);
    QTest::newRow("close") << QStringLiteral("<close>") << int(oaCancel);
  }
  // The job asks at once, long before its progress window would appear; the answer reaches it.
  void overwriteQuestionBeforeWindow() {
    QFETCH(QString, How);
    QFETCH(int, Expected);
    const QString Folder = Home.Path() + QStringLiteral("/target");
    // The sizes are chosen for their texts: 2048 bytes read as "2.0 KB" and 10 bytes as "10 B".
    WriteTestFile(Home.Path() + QStringLiteral("/source/notes.txt"), QByteArray(2048, 'n'));
    WriteTestFile(Folder + QStringLiteral("/notes.txt"), QByteArray(10, 'o'));
    TShownWindows Shown;
    int ProgressWhenAsked = -1;
    QStringList Labels;
    TDialogAnswer Answer(
        [&](TDialogForm* Form) {
          // Starts at -1, so the 0 expected later proves both that the callback ran and that no
          // progress window had been shown by then.
          ProgressWhenAsked = Shown.Progress;
          for (const QLabel* Label : Form->findChildren<QLabel*>())
            Labels << Label->text();
          QVERIFY(Form->width() >= 600);
          if (How == QStringLiteral("<enter>"))
            PressKey(Form, Qt::Key_Return);
          else if (How == QStringLiteral("<escape>"))
            PressKey(Form, Qt::Key_Escape);
          else if (How == QStringLiteral("<close>"))
            Form->close();
          else
            ClickButton(Form, How);
        },
        [](TDialogForm* Form) { return Form->windowTitle() == Text("Overwrite.Title"); });
    // -1 is none of the expected answers, so a job that never got one can't pass by chance.
    std::atomic<int> Answered = -1;
    RunOperation(QStringLiteral("Keys.Copy"), [&](TFileOperation& Op) {
      // RunOperation has already connected OnOverwrite. The call comes from the worker, shows the
      // question on the other thread and returns with the user's choice.
      Answered = Op.OnOverwrite(LocalOverwriteItem(Home.Path() + QStringLiteral("/source/notes.txt")),
                                LocalOverwriteItem(Folder + QStringLiteral("/notes.txt")));
    });
    QVERIFY(Answer.Acted());
    QCOMPARE(ProgressWhenAsked, 0);
    QCOMPARE(int(Answered), Expected);
    QCOMPARE(Labels.value(0), QStringLiteral("Overwrite \u201Cnotes.txt\u201D?"));
    QCOMPARE(Labels.value(1), QStringLiteral("New: ") + Home.Path() + QStringLiteral("/source/notes.txt"));
    // Only the start is compared, because the size is followed by the time of a file that was
    // written just now.
    QVERIFY2(Labels.value(2).startsWith(QStringLiteral("2.0 KB, ")), qPrintable(Labels.value(2)));
    QCOMPARE(Labels.value(3), QStringLiteral("Existing: ") + Folder + QStringLiteral("/notes.txt"));
    QVERIFY2(Labels.value(4).startsWith(QStringLiteral("10 B, ")), qPrintable(Labels.value(4)));
  }

  void overwriteQuestionNamesBothSides_data() {
    QTest::addColumn<QString>("Source");
    QTest::addColumn<qint64>("SourceSize");
    QTest::addColumn<QString>("Target");
    QTest::addColumn<qint64>("TargetSize");
    QTest::addColumn<QStringList>("Labels");
    const QString Url = QStringLiteral("sftp://ann@host/home/ann/notes.txt");
    QTest::newRow("a download: the remote side in full")
        << Url << qint64(2048) << "/tmp/dst/notes.txt" << qint64(10)
        << QStringList{"Overwrite \u201Cnotes.txt\u201D?", "New: " + Url, "2.0 KB, 2020-09-13 12:26:40",
                       "Existing: /tmp/dst/notes.txt", "10 B, 2020-09-13 12:26:40"};
    // A size of -1 together with a time of 0 means unknown; the details label is still there but
    // empty, so the positions in the list stay the same.
    QTest::newRow("an upload; a side with nothing known shows no details")
        << "/tmp/src/notes.txt" << qint64(-1) << Url << qint64(-1)
        << QStringList{"Overwrite \u201Cnotes.txt\u201D?", "New: /tmp/src/notes.txt", "", "Existing: " + Url, ""};
  }
  // Each side shows where it is, a remote one by its address, with its size and time where known.
  void overwriteQuestionNamesBothSides() {
    QFETCH(QString, Source);
    QFETCH(qint64, SourceSize);
    QFETCH(QString, Target);
    QFETCH(qint64, TargetSize);
    QFETCH(QStringList, Labels);
    // One time serves both sides: the rows either know size and time on both or on neither.
    const TDateTime Time = SourceSize < 0 ? 0 : QDateTimeToDateTime(QDateTime(QDate(2020, 9, 13), QTime(12, 26, 40)));
    QStringList Shown;
    TDialogAnswer Answer(
        [&](TDialogForm* Form) {
          for (const QLabel* Label : Form->findChildren<QLabel*>())
            Shown << Label->text();
          ClickButton(Form, Text("Dialog.No"));
        },
        [](TDialogForm* Form) { return Form->windowTitle() == Text("Overwrite.Title"); });
    // Called directly on the main thread without a job, so remote addresses can be shown with no
    // connection behind them.
    QCOMPARE(int(ShowOverwriteQuestion({Source, SourceSize, Time}, {Target, TargetSize, Time})), int(oaNo));
    QCOMPARE(Shown, Labels);
  }

  void errorReport_data() {
    QTest::addColumn<int>("Count");
    QTest::addColumn<int>("Listed");
    QTest::addColumn<bool>("Ellipsis");
    QTest::addColumn<QString>("Opening");
    QTest::newRow("one") << 1 << 1 << false << QStringLiteral("This did not succeed:");
    QTest::newRow("ten") << 10 << 10 << false << QStringLiteral("Not everything succeeded:");
    // At most 10 errors are listed: of 25 the first ten appear, and an ellipsis at the end stands
    // for the other 15.
    QTest::newRow("twenty-five") << 25 << 10 << true << QStringLiteral("Not everything succeeded:");
  }
  void errorReport() {
    QFETCH(int, Count);
    QFETCH(int, Listed);
    QFETCH(bool, Ellipsis);
    QFETCH(QString, Opening);
    TTestOp Op;
    for (int I = 1; I <= Count; ++I)
      Op.AddError(QStringLiteral("/data/file%1").arg(I), QStringLiteral("Permission denied"));
    QString Shown;
    TDialogAnswer Answer([&](TDialogForm* Form) {
      Shown = Form->findChild<QLabel*>()->text();
      ClickButton(Form, Text("Dialog.Ok"));
    });
    ShowErrors(Op);
    QVERIFY(Answer.Acted());
    // The colon matters: "/data/file1" alone would also be found in "/data/file10", while
    // "/data/file1:" matches the first line only. Each number past Listed must be absent.
    for (int I = 1; I <= Count; ++I)
      QCOMPARE(Shown.contains(QStringLiteral("/data/file%1:").arg(I)), I <= Listed);
    QCOMPARE(Shown.endsWith(QChar(0x2026)), Ellipsis);
    QVERIFY2(Shown.startsWith(Opening), qPrintable(Shown));
  }

  void noErrorsNoReport() {
    // ShowErrors must return without a window when there is nothing to report. Were one shown,
    // this would close it and Acted would make the test fail.
    TDialogAnswer Answer([](TDialogForm* Form) { Form->close(); });
    TTestOp Op;
    ShowErrors(Op);
    QVERIFY(!Answer.Acted());
  }
};

QTEST_MAIN(TRunnerTest)
#include "tst_runner.moc"
