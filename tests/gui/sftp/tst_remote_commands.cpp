// The file commands pressed in the running window with one panel on an sftp-server folder: copy and
// move both ways, delete, new folder and rename on the server, and the refused combinations; the
// dialogs are answered through the real dialog windows and the results are checked on disk.
// labels: commands
#include "../commands/tst_window_commands.h"

#include "uSftpFixture.h"
#include "uViewerWatch.h"

#include <QScopeGuard>
#include <csignal>

namespace {

QStringList FolderNames(const QString& Dir) {
  return QDir(Dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QString Quoted(const QString& Name) { return QStringLiteral("\u201C%1\u201D").arg(Name); }

// The window with the left panel on Root/local and the right one on the server's folder, typed into
// the right panel's path edit; the left panel is active again at the end.
struct TRemoteWindow : TCommandWindow {
  TSftpServerFixture Server;

  QString Local() const { return Root + QStringLiteral("/local"); }
  QString Remote(const QString& Name = QString()) const { return Server.Root() + u'/' + Name; }

  bool Open(bool BothRemote = false) {
    WriteSettings(Dir(QStringLiteral("local")), Dir(QStringLiteral("other")));
    if (!Start())
      return false;
    for (TFilePanel* P : BothRemote ? QList<TFilePanel*>{Left(), Right()} : QList<TFilePanel*>{Right()}) {
      if (Active() != P)
        Press(Qt::Key_Tab);
      TypePath(Server.Url(Remote()));
      if (!QTest::qWaitFor([P] { return IsRemote(P) && !P->ListingPending(); }, 20000))
        return false;
      P->FocusList();
    }
    if (Active() != Left())
      Press(Qt::Key_Tab);
    return Active() == Left();
  }
  // Makes the right panel active with the cursor on Name.
  bool OnRemote(const QString& Name) {
    if (Active() != Right())
      Press(Qt::Key_Tab);
    return Active() == Right() && MoveTo(Name);
  }
};

} // namespace

class TRemoteCommandsTest : public QObject {
  Q_OBJECT

private slots:
  void copyAndMove_data() {
    QTest::addColumn<bool>("down"); // from the server to the local panel
    QTest::addColumn<bool>("move");
    QTest::newRow("copy up") << false << false;
    QTest::newRow("move up") << false << true;
    QTest::newRow("copy down") << true << false;
    QTest::newRow("move down") << true << true;
  }

  // F5 and F6 between the panels: the proposed destination is the other panel's folder, Enter takes
  // it, and both panels show the result.
  void copyAndMove() {
    QFETCH(bool, down);
    QFETCH(bool, move);
    TRemoteWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    WriteTestFile(F.Root + QStringLiteral("/local/up.txt"), "from here");
    WriteTestFile(F.Server.Root() + QStringLiteral("/down.txt"), "from there");
    QVERIFY(F.Open());
    const QString Name = down ? QStringLiteral("down.txt") : QStringLiteral("up.txt");
    QVERIFY(down ? F.OnRemote(Name) : F.MoveTo(Name));
    QString Proposed;
    TDialogScript Script({{IsInput, [&](TDialogForm* D) {
                             Proposed = D->findChild<QLineEdit*>()->text();
                             PressReturn(D);
                           }}});
    F.Press(move ? Qt::Key_F6 : Qt::Key_F5);
    QVERIFY(Script.Finished());
    QCOMPARE(Script.Titles.first(), Tr(move ? "Main.RemoteMoveTitle" : "Main.RemoteCopyTitle"));
    QCOMPARE(Script.Texts.first(),
             TranslateFmt(move ? QStringLiteral("Main.RemoteMovePrompt") : QStringLiteral("Main.RemoteCopyPrompt"),
                          {Quoted(Name)}));
    QCOMPARE(Proposed, down ? F.Local() + u'/' : F.Remote());
    const QString From = down ? F.Remote(Name) : F.Local() + u'/' + Name;
    const QString To = down ? F.Local() + u'/' + Name : F.Remote(Name);
    QCOMPARE(ReadTestFile(To), QByteArray(down ? "from there" : "from here"));
    QCOMPARE(QFile::exists(From), !move);
    QCOMPARE(TCommandWindow::Names(F.Left()).contains(Name), !move || down);
    QCOMPARE(TCommandWindow::Names(F.Right()).contains(Name), !move || !down);
  }

  // F8 on the server asks with No as the default, Enter keeps the tree; Shift+F8 is the same
  // question, and Yes removes the whole tree.
  void deleteRemoteTree() {
    TRemoteWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    WriteTestFile(F.Server.Root() + QStringLiteral("/tree/inner/x.txt"), "x");
    WriteTestFile(F.Server.Root() + QStringLiteral("/stays.txt"), "s");
    QVERIFY(F.Open());
    QVERIFY(F.OnRemote(QStringLiteral("tree")));
    {
      TDialogScript Script({{IsQuestion, PressReturn}});
      F.Press(Qt::Key_F8);
      QVERIFY(Script.Finished());
      QCOMPARE(Script.Defaults.first(), Tr("Dialog.No"));
      QCOMPARE(Script.Texts.first(), TranslateFmt(QStringLiteral("Main.RemoteDeleteQuestion"), {Quoted("tree")}));
    }
    QVERIFY(QFileInfo(F.Server.Root() + QStringLiteral("/tree/inner/x.txt")).isFile());
    QVERIFY(F.WaitActive());
    {
      TDialogScript Script({{IsQuestion, Click("Dialog.Yes")}});
      F.Press(Qt::Key_F8, Qt::ShiftModifier);
      QVERIFY(Script.Finished());
      QCOMPARE(Script.Defaults.first(), Tr("Dialog.No"));
    }
    QCOMPARE(FolderNames(F.Server.Root()), QStringList{"stays.txt"});
    QCOMPARE(TCommandWindow::Names(F.Right()), QStringList{"stays.txt"});
  }

  void makeRemoteFolder_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // what is shown afterwards, '' for nothing
    QTest::newRow("a new folder") << "made" << "";
    QTest::newRow("an existing name") << "tree" << TranslateFmt("Remote.Exists", {Quoted("tree")});
    QTest::newRow("a path is no name") << "a/b" << TranslateFmt("Cmd.InvalidName", {Quoted("a/b")});
  }

  // F7 on the server makes the folder and puts the cursor on it.
  void makeRemoteFolder() {
    QFETCH(QString, typed);
    QFETCH(QString, message);
    TRemoteWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    WriteTestFile(F.Server.Root() + QStringLiteral("/tree/x.txt"), "x");
    QVERIFY(F.Open());
    QVERIFY(F.OnRemote(QStringLiteral("tree")));
    QList<TDialogStep> Steps{{IsInput, TypeValues({typed})}};
    if (!message.isEmpty())
      Steps << TDialogStep{IsMessage, PressReturn};
    TDialogScript Script(Steps);
    F.Press(Qt::Key_F7);
    QVERIFY(Script.Finished());
    if (!message.isEmpty()) {
      QVERIFY2(Script.Texts.last().contains(message), qPrintable(Script.Texts.last()));
      QCOMPARE(FolderNames(F.Server.Root()), QStringList{"tree"});
      return;
    }
    QVERIFY(QFileInfo(F.Remote(typed)).isDir());
    QCOMPARE(F.CursorName(), typed);
  }

  void renameRemote_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("after"); // the server's folder afterwards
    QTest::addColumn<QString>("message");
    QTest::newRow("a new name") << "renamed.txt" << QStringList{"other.txt", "renamed.txt"} << "";
    QTest::newRow("an existing name")
        << "other.txt" << QStringList{"old.txt", "other.txt"} << TranslateFmt("Remote.Exists", {Quoted("other.txt")});
    QTest::newRow("a path is no name") << "sub/new.txt" << QStringList{"old.txt", "other.txt"}
                                       << TranslateFmt("Cmd.InvalidName", {Quoted("sub/new.txt")});
  }

  // Shift+F6 on the server: the dialog of a local rename, the cursor on the new name.
  void renameRemote() {
    QFETCH(QString, typed);
    QFETCH(QStringList, after);
    QFETCH(QString, message);
    TRemoteWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    WriteTestFile(F.Server.Root() + QStringLiteral("/old.txt"), "old");
    WriteTestFile(F.Server.Root() + QStringLiteral("/other.txt"), "other");
    QVERIFY(F.Open());
    QVERIFY(F.OnRemote(QStringLiteral("old.txt")));
    QString Selected;
    QList<TDialogStep> Steps{RenameStep(Selected, typed)};
    if (!message.isEmpty())
      Steps << TDialogStep{IsMessage, PressReturn};
    TDialogScript Script(Steps);
    F.Press(Qt::Key_F6, Qt::ShiftModifier);
    QVERIFY(Script.Finished());
    QCOMPARE(Selected, QStringLiteral("old")); // the base name is preselected
    QCOMPARE(FolderNames(F.Server.Root()), after);
    if (!message.isEmpty()) {
      QVERIFY2(Script.Texts.last().contains(message), qPrintable(Script.Texts.last()));
      return;
    }
    QCOMPARE(ReadTestFile(F.Remote(typed)), QByteArray("old"));
    QCOMPARE(F.CursorName(), typed);
  }

  // The server goes away in the middle of a download: one message, the job's, says in our words that
  // the connection was lost; the panel on the server does not add its own about the listing after it.
  void serverGoneDuringADownload() {
    TRemoteWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    WriteTestFile(F.Server.Root() + QStringLiteral("/big.bin"), QByteArray(4 << 20, 'b'));
    QVERIFY(F.Open());
    QVERIFY(F.OnRemote(QStringLiteral("big.bin")));
    const qint64 Server = F.Server.ServerPid();
    QCOMPARE(::kill(pid_t(Server), SIGSTOP), 0);
    F.Server.SetRequiredPassword("no one knows it"); // and no new connection takes its place
    TDialogScript Script({{IsInput, [Server](TDialogForm* D) {
                             PressReturn(D);
                             QTimer::singleShot(300, [Server] { ::kill(pid_t(Server), SIGKILL); });
                           }},
                          {IsMessage, PressReturn}});
    F.Press(Qt::Key_F5);
    QVERIFY(Script.Finished());
    QVERIFY2(Script.Texts.last().contains(Tr("Sftp.ConnectionClosed")), qPrintable(Script.Texts.last()));
    TStrayDialogs Later;
    QVERIFY(QTest::qWaitFor([&F] { return !F.Right()->ListingPending(); }, 10000));
    QTest::qWait(200);
    QCOMPARE(Later.Count(), 0);
    QVERIFY(!QFile::exists(F.Local() + QStringLiteral("/big.bin")));
  }

  void refused_data() {
    QTest::addColumn<QString>("setup"); // "both remote", "results", "remote"
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<QString>("message");
    QTest::newRow("copy between two remote panels")
        << "both remote" << int(Qt::Key_F5) << int(Qt::NoModifier) << Tr("Main.RemoteCopyNotHere");
    QTest::newRow("download into search results")
        << "results" << int(Qt::Key_F5) << int(Qt::NoModifier) << Tr("Main.RemoteCopyNotHere");
    QTest::newRow("new file on the server")
        << "remote" << int(Qt::Key_F4) << int(Qt::ShiftModifier) << Tr("Cmd.NotRemote");
  }

  // What cannot be done says so and changes nothing.
  void refused() {
    QFETCH(QString, setup);
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(QString, message);
    TRemoteWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    WriteTestFile(F.Server.Root() + QStringLiteral("/there.txt"), "t");
    WriteTestFile(F.Root + QStringLiteral("/local/here.txt"), "h");
    QVERIFY(F.Open(setup == QLatin1String("both remote")));
    if (setup == QLatin1String("results"))
      F.Left()->ShowResults({F.Local() + QStringLiteral("/here.txt")});
    QVERIFY(F.OnRemote(QStringLiteral("there.txt")));
    TDialogScript Script({{IsMessage, PressReturn}});
    F.Press(Qt::Key(key), Qt::KeyboardModifiers(mods));
    QVERIFY(Script.Finished());
    QCOMPARE(Script.Texts.first(), message);
    QCOMPARE(FolderNames(F.Server.Root()), QStringList{"there.txt"});
    QCOMPARE(FolderNames(F.Local()), QStringList{"here.txt"});
  }

  // The right panel keeps a local folder holding a file of the same name as the server's: F3 views and
  // F4 edits a copy of the server's file, neither ever touches the local namesake.
  void viewAndEditTakeTheServersFile() {
    TRemoteWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    WriteTestFile(F.Server.Root() + QStringLiteral("/same.txt"), "server copy");
    WriteTestFile(F.Root + QStringLiteral("/other/same.txt"), "local namesake");
    QVERIFY(F.Open());
    QVERIFY(F.OnRemote(QStringLiteral("same.txt")));
    TViewerWatch Viewer;
    F.Press(Qt::Key_F3);
    QTRY_VERIFY_WITH_TIMEOUT(Viewer.Acted(), 20000);
    QVERIFY(Viewer.FileName() != F.Root + QStringLiteral("/other/same.txt"));
    QCOMPARE(Viewer.Lines(), QStringList{"server copy"});
    QCOMPARE(ReadTestFile(Viewer.FileName()), QByteArray("server copy"));
    QVERIFY(F.WaitActive());
    F.Press(Qt::Key_F4);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(F.EditorRecord), 20000);
    const QString Edited = ReadRecord(F.EditorRecord).Args.value(0);
    // An edited copy outlives the window (the editor may still save it): the test removes it.
    QVERIFY(QFileInfo(Edited).isAbsolute());
    const auto Remove = qScopeGuard([&Edited] { QDir(QFileInfo(Edited).absolutePath()).removeRecursively(); });
    QVERIFY(Edited != F.Root + QStringLiteral("/other/same.txt"));
    QCOMPARE(ReadTestFile(Edited), QByteArray("server copy"));
    QCOMPARE(ReadTestFile(F.Root + QStringLiteral("/other/same.txt")), QByteArray("local namesake"));
  }

  // Files dropped onto the remote panel go to the server's folder, not to the panel's local folder.
  void dropOntoServer() {
    TRemoteWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    WriteTestFile(F.Root + QStringLiteral("/local/here.txt"), "h");
    QVERIFY(F.Open());
    TDialogScript Script({{IsQuestion, Click("Dialog.Yes")}});
    F.Form->PanelDropFiles(F.Right(), {F.Local() + QStringLiteral("/here.txt")}, F.Right()->Path(), false);
    QTRY_VERIFY(Script.Finished());
    QVERIFY(Script.Texts.first().contains(F.Server.Url(F.Remote())));
    QTRY_COMPARE_WITH_TIMEOUT(FolderNames(F.Server.Root()), QStringList{"here.txt"}, 20000);
    QCOMPARE(FolderNames(F.Root + QStringLiteral("/other")), QStringList{});
    QCOMPARE(FolderNames(F.Local()), QStringList{"here.txt"});
  }
};

QTEST_MAIN(TRemoteCommandsTest)
#include "tst_remote_commands.moc"
