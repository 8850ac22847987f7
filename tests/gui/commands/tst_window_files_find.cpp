// File search into the panel, the folder compare, files dropped onto a panel, and the window while a
// job runs, all in the running window with the dialogs answered through their real windows.
// labels: fileops
#include "tst_window_commands.h"

#include "uFileListView.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Files and folders alike.
void SetModified(const QString& Path, const QDateTime& Time) {
  const timespec Times[2] = {{0, UTIME_OMIT}, {time_t(Time.toSecsSinceEpoch()), 0}};
  QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(Path).constData(), Times, 0), 0);
}

const QDateTime BaseTime(QDate(2024, 5, 1), QTime(12, 0, 0));

} // namespace

class TWindowFilesFindTest : public QObject {
  Q_OBJECT

private slots:
  // Alt+F7 asks for mask and text (remembered for the next search), shows the hits in the panel by
  // their names below the folder, and Escape returns to the folder.
  void searchIntoThePanel() {
    TCommandWindow F;
    WriteTestFile(F.Root + QStringLiteral("/top.txt"), "a Needle here");
    WriteTestFile(F.Root + QStringLiteral("/sub/found.txt"), "needle");
    WriteTestFile(F.Root + QStringLiteral("/sub/other.txt"), "nothing");
    WriteTestFile(F.Root + QStringLiteral("/sub/log.md"), "needle");
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());

    QStringList Shown;
    const auto Remember = [&Shown](const QStringList& Values) {
      return [&Shown, Values](TDialogForm* D) {
        for (const QLineEdit* E : D->findChildren<QLineEdit*>())
          Shown << E->text();
        TypeValues(Values)(D);
      };
    };
    {
      TDialogScript Script({{IsInput, Remember({QStringLiteral("*.txt"), QStringLiteral("needle")})}});
      F.Press(Qt::Key_F7, Qt::AltModifier);
      QVERIFY(Script.Finished());
      QCOMPARE(Script.Titles.first(), TranslateFmt(QStringLiteral("Cmd.SearchTitle"), {F.Root}));
    }
    QCOMPARE(Shown, (QStringList{QStringLiteral("*"), QString()}));
    QVERIFY(InResults(F.Left()));
    QStringList Hits = TCommandWindow::Names(F.Left());
    Hits.sort();
    QCOMPARE(Hits, (QStringList{QStringLiteral("sub/found.txt"), QStringLiteral("top.txt")}));
    QCOMPARE(F.Left()->Path(), F.Root);
    QVERIFY(F.WaitActive());
    QCOMPARE(F.Focus(), F.List());
    F.Press(Qt::Key_Escape);
    QVERIFY(!InResults(F.Left()));
    QCOMPARE(TCommandWindow::Names(F.Left()), (QStringList{"sub", "top.txt"}));

    // Nothing found: a message, and the panel stays on the folder. An empty mask is the default next time.
    Shown.clear();
    QVERIFY(F.WaitActive());
    {
      TDialogScript Script({{IsInput, Remember({QString(), QStringLiteral("absent text")})}, {IsMessage, PressReturn}});
      F.Press(Qt::Key_F7, Qt::AltModifier);
      QVERIFY(Script.Finished());
      QCOMPARE(Script.Texts.last(), Tr("Cmd.NothingFound"));
    }
    QCOMPARE(Shown, (QStringList{QStringLiteral("*.txt"), QStringLiteral("needle")}));
    QVERIFY(!InResults(F.Left()));
    Shown.clear();
    QVERIFY(F.WaitActive());
    {
      TDialogScript Script({{IsInput, [&Shown](TDialogForm* D) {
                               for (const QLineEdit* E : D->findChildren<QLineEdit*>())
                                 Shown << E->text();
                               PressEscape(D);
                             }}});
      F.Press(Qt::Key_F7, Qt::AltModifier);
      QVERIFY(Script.Finished());
    }
    QCOMPARE(Shown, (QStringList{QStringLiteral("*"), QStringLiteral("absent text")}));
  }

  void compareFolders_data() {
    QTest::addColumn<int>("rightNewer"); // seconds the right file is newer than the left one
    QTest::addColumn<QByteArray>("rightBody");
    QTest::addColumn<QString>("leftOnly");
    QTest::addColumn<QStringList>("leftMarks");
    QTest::addColumn<QStringList>("rightMarks");
    const QStringList Diff{"diff.txt"};
    QTest::newRow("3 s newer on the right") << 3 << QByteArray("diff") << "" << QStringList() << Diff;
    QTest::newRow("3 s newer on the left") << -3 << QByteArray("diff") << "" << Diff << QStringList();
    QTest::newRow("1 s newer counts as equal") << 1 << QByteArray("diff") << "" << QStringList() << QStringList();
    QTest::newRow("equal") << 0 << QByteArray("diff") << "" << QStringList() << QStringList();
    QTest::newRow("another size, 1 s apart") << 1 << QByteArray("longer") << "" << Diff << Diff;
    QTest::newRow("another size, 3 s newer on the right") << 3 << QByteArray("longer") << "" << QStringList() << Diff;
    QTest::newRow("a name on one side") << 0 << QByteArray("diff") << "solo.txt" << QStringList{"solo.txt"} << QStringList();
    QTest::newRow("a folder on one side") << 0 << QByteArray("diff") << "solo" << QStringList{"solo"} << QStringList();
  }

  // Shift+F2 marks what is only on one side and the newer file of a pair, or both files of a pair
  // of equal times and other sizes; folders on both sides never. Without any difference it says so.
  void compareFolders() {
    QFETCH(int, rightNewer);
    QFETCH(QByteArray, rightBody);
    QFETCH(QString, leftOnly);
    QFETCH(QStringList, leftMarks);
    QFETCH(QStringList, rightMarks);
    TCommandWindow F;
    const QString Left = F.Dir(QStringLiteral("left")), Right = F.Dir(QStringLiteral("right"));
    for (const QString& Side : {Left, Right}) {
      WriteTestFile(Side + QStringLiteral("/same.txt"), "same");
      WriteTestFile(Side + QStringLiteral("/diff.txt"), "diff");
      SetModified(Side + QStringLiteral("/same.txt"), BaseTime);
      QDir().mkpath(Side + QStringLiteral("/both"));
    }
    WriteTestFile(Right + QStringLiteral("/diff.txt"), rightBody);
    SetModified(Left + QStringLiteral("/diff.txt"), BaseTime);
    SetModified(Right + QStringLiteral("/diff.txt"), BaseTime.addSecs(rightNewer));
    SetModified(Right + QStringLiteral("/both"), BaseTime.addSecs(3600));
    if (leftOnly.endsWith(QLatin1String(".txt")))
      WriteTestFile(Left + u'/' + leftOnly, "x");
    else if (!leftOnly.isEmpty())
      QDir().mkpath(Left + u'/' + leftOnly);
    F.WriteSettings(Left, Right);
    QVERIFY(F.Start());

    const bool Same = leftMarks.isEmpty() && rightMarks.isEmpty();
    QList<TDialogStep> Steps;
    if (Same)
      Steps << TDialogStep{IsMessage, PressReturn};
    TDialogScript Script(Steps);
    const TStrayDialogs Stray;
    F.Press(Qt::Key_F2, Qt::ShiftModifier);
    QVERIFY(Script.Finished());
    QCOMPARE(Stray.Count(), 0);
    if (Same)
      QCOMPARE(Script.Texts.first(), Tr("Cmd.NoDifferences"));
    QCOMPARE(MarkedRowNames(F.Left()->List()->Entries()), leftMarks);
    QCOMPARE(MarkedRowNames(F.Right()->List()->Entries()), rightMarks);
  }

  // A result list cannot be compared.
  void compareRefusedForResults() {
    TCommandWindow F;
    F.File(QStringLiteral("a.txt"));
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    F.Left()->ShowResults({F.Root + QStringLiteral("/a.txt")});
    TDialogScript Script({{IsMessage, PressReturn}});
    F.Press(Qt::Key_F2, Qt::ShiftModifier);
    QVERIFY(Script.Finished());
    QCOMPARE(Script.Texts.first(), Tr("Cmd.CompareNotHere"));
    QVERIFY(!F.Left()->List()->AnyMarked() && !F.Right()->List()->AnyMarked());
  }

  void drop_data() {
    QTest::addColumn<bool>("move");
    QTest::newRow("copy") << false;
    QTest::newRow("move") << true;
  }

  // A drop asks first and then copies or moves into the target folder; what is dropped onto the
  // folder it comes from (or onto itself) is left out, and with nothing left no question comes.
  void drop() {
    QFETCH(bool, move);
    TCommandWindow F;
    const QString Left = F.Dir(QStringLiteral("left")), Right = F.Dir(QStringLiteral("right"));
    WriteTestFile(Left + QStringLiteral("/a.txt"), "aaa");
    F.Dir(QStringLiteral("left/sub"));
    F.WriteSettings(Left, Right);
    QVERIFY(F.Start());

    TDialogScript Script({{IsQuestion, Click("Dialog.Yes")}});
    const QStringList Dropped{Left + QStringLiteral("/a.txt"), Left + QStringLiteral("/sub")};
    // The panels' drop event, as their lists raise it; the window handles each drop once the event
    // has returned.
    F.Left()->OnDropFiles(F.Left(), Dropped, Left, move); // onto the folder they come from
    F.Left()->OnDropFiles(F.Left(), {Left + QStringLiteral("/sub")}, Left + QStringLiteral("/sub"), move); // itself
    F.Right()->OnDropFiles(F.Right(), Dropped, Right, move);
    QVERIFY(!Script.Finished());
    QTRY_VERIFY_WITH_TIMEOUT(Script.Finished(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Right + QStringLiteral("/a.txt")), 20000);
    // The one question is that of the last drop.
    QCOMPARE(Script.Texts.first(), TranslateFmt(move ? QStringLiteral("Cmd.DropMove") : QStringLiteral("Cmd.DropCopy"),
                                                {Tr("Cmd.Items").arg(2), QuotedName(Right)}));
    QCOMPARE(F.Form->ActivePanel(), F.Right());
    QVERIFY(QFileInfo(Right + QStringLiteral("/sub")).isDir());
    QCOMPARE(QFile::exists(Left + QStringLiteral("/a.txt")), !move);
    QCOMPARE(QFileInfo::exists(Left + QStringLiteral("/sub")), !move);
    QCOMPARE(ReadTestFile(Right + QStringLiteral("/a.txt")), QByteArray("aaa"));
  }

  // No for the drop question leaves both folders as they were.
  void dropDeclined() {
    TCommandWindow F;
    const QString Left = F.Dir(QStringLiteral("left")), Right = F.Dir(QStringLiteral("right"));
    WriteTestFile(Left + QStringLiteral("/a.txt"), "aaa");
    F.WriteSettings(Left, Right);
    QVERIFY(F.Start());
    TDialogScript Script({{IsQuestion, Click("Dialog.No")}});
    F.Right()->OnDropFiles(F.Right(), {Left + QStringLiteral("/a.txt")}, Right, false);
    QTRY_VERIFY_WITH_TIMEOUT(Script.Finished(), 20000);
    QVERIFY(QDir(Right).isEmpty());
    QVERIFY(QFile::exists(Left + QStringLiteral("/a.txt")));
  }

  // While a copy runs (here held by its overwrite question, so nothing depends on the disk's speed) the
  // window takes no keys, commands, palette or drops, and does not close; cancelling keeps the old file.
  void busyWhileAJobRuns() {
    TCommandWindow F;
    const QString Left = F.Dir(QStringLiteral("left")), Right = F.Dir(QStringLiteral("right"));
    WriteTestFile(Left + QStringLiteral("/a.txt"), "new");
    WriteTestFile(Right + QStringLiteral("/a.txt"), "old");
    WriteTestFile(Left + QStringLiteral("/small.txt"), "s");
    F.WriteSettings(Left, Right);
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("a.txt")));

    bool Refused = false;
    int Strays = -1;
    TDialogScript Script(
        {{IsInput, PressReturn}, {IsOverwrite, [&](TDialogForm* D) {
                                    QVERIFY(F.Form->Busy());
                                    const TStrayDialogs Stray;
                                    QTest::keyClick(F.List(), Qt::Key_F7);
                                    QTest::keyClick(F.List(), Qt::Key_T, Qt::ControlModifier);
                                    QTest::keyClick(F.List(), Qt::Key_H, Qt::ControlModifier);
                                    QTest::keyClick(F.List(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
                                    F.Form->RunCommand(cmNewFolder);
                                    F.Form->ShowCommandPalette();
                                    F.Form->DropFiles(F.Right(), {Left + QStringLiteral("/small.txt")}, Right, false);
                                    Refused = !F.Form->close() && F.Form->isVisible() && F.Left()->TabCount() == 1 &&
                                              !F.Form->Config().ShowHidden;
                                    Strays = Stray.Count();
                                    ClickButton(D, Tr("Dialog.Cancel"));
                                  }}});
    F.Press(Qt::Key_F5);
    QVERIFY2(Script.Finished(), "the overwrite question did not appear");
    QCOMPARE(Strays, 0);
    QVERIFY(Refused);
    QVERIFY(!F.Form->Busy());
    QCOMPARE(ReadTestFile(Right + QStringLiteral("/a.txt")), QByteArray("old"));
    QCOMPARE(QDir(Right).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"a.txt"});
    QCOMPARE(F.Form->ActivePanel(), F.Left());
    QVERIFY(F.Form->isVisible());
    QVERIFY(F.Close()); // and once the job has ended it closes
  }
};

QTEST_MAIN(TWindowFilesFindTest)
#include "tst_window_files_find.moc"
