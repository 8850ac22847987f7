// Editing files of a server panel in the running window: F4 opens a private local copy in the
// editor, a save to it is offered for upload once it has settled, the upload replaces the server's
// file and the panel shows it, and the close offers what was not sent. The server is the system's
// sftp-server behind a stand-in for the ssh client, so every remote file is a real file of the test.
// labels: sftp
#include "../commands/tst_window_commands.h"

#include "uPlatformEntries.h"
#include "uSftpFixture.h"

#include <QScopeGuard>
#include <csignal>
#include <sys/stat.h>

namespace {

QString Quoted(const QString& Name) { return QStringLiteral("\u201C%1\u201D").arg(Name); }

// The editor saves Bytes into Copy. Every save gets a time of its own, whatever the clock's
// granularity.
void Save(const QString& Copy, const QByteArray& Bytes) {
  static int Saves = 0;
  WriteTestFile(Copy, Bytes);
  QCOMPARE(SetModifiedTime(Copy, UnixToDateTime(1700000000 + ++Saves)), 0);
}

bool ServerHas(const QString& File, const QByteArray& Bytes) {
  return QTest::qWaitFor([&] { return ReadTestFile(File) == Bytes; }, 20000);
}

// Pid has ended: it is gone, or a zombie that nobody reaped yet. A stopped process has not.
bool Ended(qint64 Pid) {
  return QTest::qWaitFor(
      [Pid] {
        QFile Stat(QStringLiteral("/proc/%1/stat").arg(Pid));
        if (!Stat.open(QIODevice::ReadOnly))
          return true;
        const QByteArray Line = Stat.readAll();
        const qsizetype Close = Line.lastIndexOf(')'); // the name may hold blanks and parentheses
        return Close < 0 || Line.mid(Close + 2, 1) == "Z";
      },
      20000);
}

// The window with the left panel on a local folder and the right one on the server's folder docs,
// which holds a.txt and b.txt; the temporary folder the window sees is the test's own.
class TEditWindow : public TCommandWindow {
public:
  TEditWindow() {
    WriteTestFile(Remote(QStringLiteral("a.txt")), "first\n");
    WriteTestFile(Remote(QStringLiteral("b.txt")), "bee\n");
    QDir().mkpath(Remote(QStringLiteral("inner")));
    WriteSettings(Dir(QStringLiteral("local")), Dir(QStringLiteral("other")));
  }
  ~TEditWindow() { Form.reset(); } // its sessions end before their server goes

  QString Remote(const QString& Name) const { return Server.Root() + QStringLiteral("/docs/") + Name; }
  QString RemoteA() const { return Remote(QStringLiteral("a.txt")); }

  // The right panel active on docs.
  bool Open() {
    if (!Start())
      return false;
    Press(Qt::Key_Tab);
    TypePath(Server.Url(Remote(QString())));
    if (!QTest::qWaitFor([this] { return IsRemote(Right()) && !Right()->ListingPending(); }, 20000))
      return false;
    Right()->FocusList();
    return Active() == Right();
  }
  // F4 on Name; the copy the editor was started on ('' when it was not).
  QString Edit(const QString& Name) {
    QFile::remove(EditorRecord);
    if (!MoveTo(Name))
      return QString();
    Press(Qt::Key_F4);
    if (!QTest::qWaitFor([this] { return QFile::exists(EditorRecord); }, 20000))
      return QString();
    return ReadRecord(EditorRecord).Args.value(0);
  }
  // Open, then F4 on a.txt, whose copy Copy is.
  bool OpenAndEditA() {
    Copy = Open() ? Edit(QStringLiteral("a.txt")) : QString();
    return !Copy.isEmpty();
  }
  // The editor saves Bytes into the copy, the user says Yes, and the server gets them.
  bool SaveAndSend(const QByteArray& Bytes) {
    TDialogScript Script({{IsQuestion, PressReturn}});
    Save(Copy, Bytes);
    return QTest::qWaitFor([&Script] { return Script.Finished(); }, 20000) && ServerHas(RemoteA(), Bytes);
  }
  // Count more ticks of the watch pass without a question.
  bool NothingAsked(int Count = 3) const {
    TStrayDialogs Asked;
    int Seen = 0;
    const QMetaObject::Connection Counting =
        QObject::connect(&Form->RemoteEditTimer(), &QTimer::timeout, [&Seen] { ++Seen; });
    // A question a tick opens has been answered when the tick is counted.
    const bool Done = QTest::qWaitFor([&Seen, Count] { return Seen >= Count; }, 20000);
    QObject::disconnect(Counting);
    return Done && Asked.Count() == 0;
  }
  // The size the right panel lists for Name, -1 when it lists none.
  qint64 ListedSize(const QString& Name) const {
    for (const TFileEntry& E : Right()->List()->Entries())
      if (E.Name == Name)
        return E.Size;
    return -1;
  }
  QString Question(const QString& Name) const {
    return TranslateFmt(QStringLiteral("RemoteEdit.Question"),
                        {Quoted(Name), Quoted(QStringLiteral("sftp://tester@localhost") + Remote(Name))});
  }

  TSftpServerFixture Server;
  QTemporaryDir Temp; // the temporary folder the window sees
  const TEnvVar TempVar{"TMPDIR", QFile::encodeName(Temp.path())};
  QString Copy;
};

} // namespace

class TRemoteEditWindowTest : public QObject {
  Q_OBJECT

private slots:
  // The copy lies in a new folder of the temporary folder that only this user can enter, and stays
  // after the window is gone: the editor may still save into it. The watch runs from then on.
  void editOpensAPrivateCopy() {
    TEditWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    QVERIFY(F.Open());
    QVERIFY(!F.Form->RemoteEditTimer().isActive());
    const QString Copy = F.Edit(QStringLiteral("a.txt"));
    QCOMPARE(QFileInfo(Copy).fileName(), QStringLiteral("a.txt"));
    QCOMPARE(ReadTestFile(Copy), QByteArray("first\n"));
    const QString Folder = QFileInfo(Copy).absolutePath();
    QCOMPARE(QFileInfo(Folder).absolutePath(), F.Temp.path());
    QVERIFY2(QFileInfo(Folder).fileName().startsWith(QStringLiteral("parlane-edit-")), qPrintable(Folder));
    struct stat St;
    QCOMPARE(::stat(QFile::encodeName(Folder).constData(), &St), 0);
    QCOMPARE(St.st_mode & 07777, mode_t(0700));
    QVERIFY(F.Form->RemoteEditTimer().isActive());
    QVERIFY(F.Close());
    F.Form.reset();
    QCOMPARE(ReadTestFile(Copy), QByteArray("first\n"));
  }

  void nothingToEdit_data() {
    QTest::addColumn<QString>("row");
    QTest::newRow("a folder") << "inner";
    QTest::newRow("the parent row") << "..";
  }

  // F4 on a row that is no file edits nothing, and the watch does not start.
  void nothingToEdit() {
    QFETCH(QString, row);
    TEditWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    QVERIFY(F.Open());
    QVERIFY(F.MoveTo(row));
    TStrayDialogs Dialogs;
    F.Press(Qt::Key_F4);
    QCOMPARE(Dialogs.Count(), 0);
    QVERIFY(!QFile::exists(F.EditorRecord));
    QVERIFY(!F.Form->RemoteEditTimer().isActive());
    QCOMPARE(QDir(F.Temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
  }

  // A save is asked about once, Yes is the default, the server's file is replaced and the panel
  // on its folder shows the new size.
  void aSaveIsAskedOnceAndUploaded() {
    TEditWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    QVERIFY(F.OpenAndEditA());
    const QByteArray Saved = "the second version\n";
    TDialogScript Script({{IsQuestion, PressReturn}});
    Save(F.Copy, Saved);
    QTRY_VERIFY_WITH_TIMEOUT(Script.Finished(), 20000);
    QCOMPARE(Script.Texts.first(), F.Question(QStringLiteral("a.txt")));
    QCOMPARE(Script.Defaults.first(), Tr("Dialog.Yes"));
    QVERIFY(ServerHas(F.RemoteA(), Saved));
    QTRY_COMPARE_WITH_TIMEOUT(F.ListedSize(QStringLiteral("a.txt")), qint64(Saved.size()), 20000);
    QVERIFY(F.NothingAsked());
    TStrayDialogs AtClose;
    QVERIFY(F.Close());
    QCOMPARE(AtClose.Count(), 0);
  }

  // No keeps the server's file; that version is not asked about again, not even at the close, but
  // the next save is.
  void aDeclinedVersionIsNotAskedAgain() {
    TEditWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    QVERIFY(F.OpenAndEditA());
    for (const QByteArray& Saved : {QByteArray("declined\n"), QByteArray("declined again\n")}) {
      TDialogScript Script({{IsQuestion, Click("Dialog.No")}});
      Save(F.Copy, Saved);
      QTRY_VERIFY_WITH_TIMEOUT(Script.Finished(), 20000);
      QVERIFY(F.NothingAsked());
    }
    TStrayDialogs AtClose;
    QVERIFY(F.Close());
    QCOMPARE(AtClose.Count(), 0);
    QCOMPARE(ReadTestFile(F.RemoteA()), QByteArray("first\n"));
  }

  void theCloseOffersWhatIsUnsent_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
  }

  // A save the watch has not seen yet is offered at the close; whatever the answer, the window closes.
  void theCloseOffersWhatIsUnsent() {
    QFETCH(bool, yes);
    TEditWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    QVERIFY(F.OpenAndEditA());
    TDialogScript Script({{IsQuestion, Click(yes ? "Dialog.Yes" : "Dialog.No")}});
    Save(F.Copy, "saved just now\n");
    QVERIFY(F.Close());
    QVERIFY(Script.Finished());
    QCOMPARE(Script.Texts.first(), F.Question(QStringLiteral("a.txt")));
    QCOMPARE(ReadTestFile(F.RemoteA()), yes ? QByteArray("saved just now\n") : QByteArray("first\n"));
  }

  // Marked files open together; files of one login go up through one connection of the edits' own,
  // besides the panel's.
  void markedFilesShareOneUploadConnection() {
    TEditWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    QVERIFY(F.Open());
    for (const QString& Name : {QStringLiteral("a.txt"), QStringLiteral("b.txt")}) {
      QVERIFY(F.MoveTo(Name));
      F.Press(Qt::Key_Insert);
    }
    F.Press(Qt::Key_F4);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(F.EditorRecord), 20000);
    const QString Folder = QFileInfo(ReadRecord(F.EditorRecord).Args.value(0)).absolutePath();
    QCOMPARE(MarkedRowNames(F.Right()->List()->Entries()), QStringList());
    QCOMPARE(F.Server.Starts().size(), 1);
    TDialogScript Script({{IsQuestion, PressReturn}, {IsQuestion, PressReturn}});
    Save(Folder + QStringLiteral("/a.txt"), "new a\n");
    Save(Folder + QStringLiteral("/b.txt"), "new b\n");
    QTRY_VERIFY_WITH_TIMEOUT(Script.Finished(), 20000);
    QCOMPARE(Script.Texts, (QStringList{F.Question(QStringLiteral("a.txt")), F.Question(QStringLiteral("b.txt"))}));
    QVERIFY(ServerHas(F.RemoteA(), "new a\n"));
    QVERIFY(ServerHas(F.Remote(QStringLiteral("b.txt")), "new b\n"));
    QCOMPARE(F.Server.Starts().size(), 2);
  }

  // The edits' connection sits idle between saves; a server that dropped it meanwhile is connected
  // to again, and the upload goes through.
  void anUploadAfterTheServerDroppedTheConnection() {
    TEditWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    QVERIFY(F.OpenAndEditA());
    TStrayDialogs Messages(IsMessage);
    QVERIFY(F.SaveAndSend("before the drop\n"));
    QCOMPARE(F.Server.Starts().size(), 2);
    const qint64 Server = F.Server.ServerPid(); // the edits' own: the panel's started first
    QCOMPARE(::kill(pid_t(Server), SIGKILL), 0);
    QVERIFY(Ended(Server));
    QVERIFY(F.SaveAndSend("after the drop\n"));
    QCOMPARE(F.Server.Starts().size(), 3);
    QCOMPARE(Messages.Count(), 0);
  }

  // The editor saves again while the question waits: Yes sends that newer version, and the question
  // does not come back for it.
  void aSaveDuringTheQuestionIsTheOneSent() {
    TEditWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    QVERIFY(F.OpenAndEditA());
    TDialogScript Script({{IsQuestion, [&F](TDialogForm* D) {
                             Save(F.Copy, "saved while asked\n");
                             PressReturn(D);
                           }}});
    Save(F.Copy, "asked about\n");
    QTRY_VERIFY_WITH_TIMEOUT(Script.Finished(), 20000);
    QVERIFY(ServerHas(F.RemoteA(), "saved while asked\n"));
    QVERIFY(F.NothingAsked());
  }

  // The editor saves again while the upload waits for the server: what went up may be either
  // version, so the newer one is offered again.
  void aSaveDuringTheUploadIsOfferedAgain() {
    TEditWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    QVERIFY(F.OpenAndEditA());
    QVERIFY(F.SaveAndSend("connects the edits' session\n"));
    const qint64 Server = F.Server.ServerPid();
    const auto Release = qScopeGuard([Server] { ::kill(pid_t(Server), SIGCONT); });
    TDialogScript Script({{IsQuestion, [Server](TDialogForm* D) {
                             ::kill(pid_t(Server), SIGSTOP);
                             PressReturn(D);
                           }},
                          {IsProgress, [&F, Server](TDialogForm*) {
                             Save(F.Copy, "saved during the upload\n");
                             ::kill(pid_t(Server), SIGCONT);
                           }},
                          {IsQuestion, PressReturn}});
    Save(F.Copy, "being sent\n");
    QTRY_VERIFY_WITH_TIMEOUT(Script.Finished(), 30000);
    QCOMPARE(Script.Texts[2], Script.Texts[0]);
    QVERIFY(ServerHas(F.RemoteA(), "saved during the upload\n"));
  }

  // An upload that failed leaves the version unhandled: it is asked about again, and Yes then sends it.
  void aFailedUploadIsAskedAgain() {
    TEditWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    QVERIFY(F.OpenAndEditA());
    // A folder takes the file's place on the server: the upload cannot replace it.
    const QString Remote = F.RemoteA();
    QVERIFY(QFile::remove(Remote));
    QVERIFY(QDir().mkpath(Remote));
    TDialogScript Script({{IsQuestion, PressReturn},
                          {IsMessage, [Remote](TDialogForm* D) {
                             QDir(Remote).removeRecursively();
                             PressReturn(D);
                           }},
                          {IsQuestion, PressReturn}});
    Save(F.Copy, "sent at last\n");
    QTRY_VERIFY_WITH_TIMEOUT(Script.Finished(), 30000);
    QVERIFY2(Script.Texts[1].contains(TranslateFmt(QStringLiteral("Remote.FolderInTheWay"), {Quoted("a.txt")})),
             qPrintable(Script.Texts[1]));
    QCOMPARE(Script.Texts[2], Script.Texts[0]);
    QVERIFY(ServerHas(Remote, "sent at last\n"));
  }

  // The edits' connection goes with the window, also when its server no longer answers.
  void theConnectionEndsWithTheWindow() {
    TEditWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    QVERIFY(F.OpenAndEditA());
    QVERIFY(F.SaveAndSend("sent\n"));
    const qint64 Server = F.Server.ServerPid();
    QCOMPARE(::kill(pid_t(Server), SIGSTOP), 0);
    const auto Release = qScopeGuard([Server] { ::kill(pid_t(Server), SIGKILL); });
    QVERIFY(F.Close());
    F.Form.reset();
    QVERIFY(Ended(Server));
  }
};

QTEST_MAIN(TRemoteEditWindowTest)
#include "tst_window_remote_edit.moc"
