// A panel on an SFTP server, driven through the running window: the typed address opens it, folders
// are walked and left, a refused login asks for a password that is remembered for the run, a remote
// tab keeps its connection while other tabs are shown, and a remote file opens as a private local
// copy. The server is the system's sftp-server behind a stand-in for the ssh client, so every remote
// path is a real folder of the test.
// labels: window
#include "../commands/tst_window_commands.h"

#include "uFileOps.h"
#include "uIniFile.h"
#include "uPlatformNames.h"
#include "uPanelTab.h"
#include "uRemote.h"
#include "uSftpFixture.h"
#include "uTabStrip.h"

#include <QScopeGuard>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray FileBytes = "remote bytes\n\x00\xFF the end";
const QByteArray RawFileName = "caf\xE9.txt";
const QByteArray RawFolderName = "dir\xFE";

void WriteRaw(const QByteArray& Path, const QByteArray& Data) {
  const int Fd = ::open(Path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  QVERIFY2(Fd >= 0, Path.constData());
  QCOMPARE(::write(Fd, Data.constData(), size_t(Data.size())), ssize_t(Data.size()));
  ::close(Fd);
}

// Pid has ended and been reaped.
bool ProcessGone(qint64 Pid) {
  return QTest::qWaitFor([Pid] { return ::kill(pid_t(Pid), 0) != 0; }, 10000);
}

// The left panel starts on Root/local, which holds here.txt; the server's home holds docs/inner, empty, a.txt, b.txt, a
// hidden file and folder, and a file and a folder whose names are not UTF-8.
class TRemoteWindow : public TCommandWindow {
public:
  TRemoteWindow() : Local(Dir(QStringLiteral("local"))) {
    QDir().mkpath(Home() + QStringLiteral("docs/inner"));
    QDir().mkpath(Home() + QStringLiteral("empty"));
    QDir().mkpath(Home() + QStringLiteral(".config"));
    WriteTestFile(Home() + QStringLiteral("a.txt"), FileBytes);
    WriteTestFile(Home() + QStringLiteral("b.txt"), "b");
    WriteTestFile(Home() + QStringLiteral(".hidden"), "h");
    WriteRaw(EncodeFileName(Home()) + RawFileName, "raw");
    ::mkdir((EncodeFileName(Home()) + RawFolderName).constData(), 0755);
    File(QStringLiteral("local/here.txt"));
    WriteSettings(Local, Dir(QStringLiteral("other")));
  }
  ~TRemoteWindow() {
    Form.reset(); // its sessions end before their server goes
    // Qt's temporary folder cannot remove names that are not UTF-8; the program's own delete can.
    TFileOperation().Delete({Server.Root()}, false);
  }

  // The server's home folder as a remote path, ending with '/'.
  QString Home() const { return Server.Root() + u'/'; }
  TFilePanel* Panel() const { return Left(); }
  // The location as the path edit shows it.
  QString Shown(const QString& RemoteDir) const {
    return QStringLiteral("sftp://tester@localhost") + DisplayFileName(RemoteDir);
  }

  TSftpServerFixture Server;
  const QString Local;
  QTemporaryDir Temp; // the temporary folder the window sees
  const TEnvVar TempVar{"TMPDIR", QFile::encodeName(Temp.path())};
};

// The remote path Rel names relative to the server's home ("../" climbs above it), ending with '/'.
QString RemotePath(const TRemoteWindow& F, const QString& Rel) {
  const QString P = QDir::cleanPath(F.Home() + Rel);
  return P.endsWith(u'/') ? P : P + u'/';
}

// The parent row, then Folders and Files in the panel's name order.
QStringList InNameOrder(const QStringList& Folders, const QStringList& Files) {
  QList<TFileEntry> Rows{ParentEntry()};
  for (const QStringList* Names : {&Folders, &Files})
    for (const QString& Name : *Names) {
      TFileEntry E;
      E.Name = Name;
      E.IsDir = Names == &Folders;
      Rows << E;
    }
  SortFileEntries(Rows, smName, false);
  return RowNames(Rows);
}

} // namespace

class TWindowRemoteTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The typed address lists the home folder with a parent row, hidden names only with hidden items
  // shown, and names that are not UTF-8 as their escaped form; the path edit, the status line and
  // the tab strip say where the panel is.
  void typedAddressListsTheHomeFolder() {
    TRemoteWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    QVERIFY(F.Start());
    F.TypePath(F.Server.Url());
    QVERIFY(IsRemote(F.Panel()));
    QCOMPARE(RemoteDir(F.Panel()), F.Home());
    QCOMPARE(F.Panel()->Path(), F.Local);
    const QString Raw = DecodeFileName(RawFileName);
    const QString RawFolder = DecodeFileName(RawFolderName);
    const QStringList Folders{QStringLiteral("docs"), RawFolder, QStringLiteral("empty")};
    const QStringList Files{QStringLiteral("a.txt"), QStringLiteral("b.txt"), Raw};
    QCOMPARE(RowNames(F.List()->Entries()), InNameOrder(Folders, Files));
    QCOMPARE(F.CursorName(), ParentEntry().Name);
    QCOMPARE(DisplayFileName(Raw), QStringLiteral("caf\\xE9.txt"));
    QCOMPARE(F.Panel()->PathEdit()->text(), F.Shown(F.Home()));
    QCOMPARE(RemoteUrl(F.Panel()), QStringLiteral("sftp://tester@localhost") + F.Home());
    QCOMPARE(F.Panel()->StatusText(), QStringLiteral("3 folders, 3 files, 17 B") /* as a local folder says it */);
    QCOMPARE(F.Focus(), F.List());
    QVERIFY(F.Panel()->TabStrip()->isVisible());
    QCOMPARE(F.Panel()->TabStrip()->Captions(), QStringList{QStringLiteral("root (tester@localhost)")});

    F.Press(Qt::Key_H, Qt::ControlModifier);
    QVERIFY(WaitListed(F.Panel()));
    QCOMPARE(RowNames(F.List()->Entries()), InNameOrder(Folders + QStringList{QStringLiteral(".config")},
                                                         Files + QStringList{QStringLiteral(".hidden")}));
    F.Press(Qt::Key_H, Qt::ControlModifier);
    QVERIFY(WaitListed(F.Panel()));
    QCOMPARE(RowNames(F.List()->Entries()), InNameOrder(Folders, Files));

    // A folder whose name is not UTF-8 is entered by its bytes and shown escaped.
    QVERIFY(F.MoveTo(RawFolder));
    F.Press(Qt::Key_Return);
    QVERIFY(WaitListed(F.Panel()));
    QCOMPARE(EncodeFileName(RemoteDir(F.Panel())), EncodeFileName(F.Home()) + RawFolderName + '/');
    QCOMPARE(F.Panel()->PathEdit()->text(), F.Shown(F.Home()) + QStringLiteral("dir%FE/"));
    QCOMPARE(F.Server.Starts().size(), 1);
  }

  void walkingFolders_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("cursor");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("cursorAfter");
    const QString Up = ParentEntry().Name;
    // clang-format off
    QTest::newRow("enter on a folder") << "" << "docs" << int(Qt::Key_Return) << "docs" << Up;
    QTest::newRow("enter on an empty folder") << "" << "empty" << int(Qt::Key_Return) << "empty" << Up;
    QTest::newRow("enter on the parent row") << "docs/inner" << Up << int(Qt::Key_Return) << "docs" << "inner";
    QTest::newRow("backspace in a subfolder") << "docs" << "inner" << int(Qt::Key_Backspace) << "" << "docs";
    QTest::newRow("backspace at home lists its parent") << "" << "a.txt" << int(Qt::Key_Backspace) << ".." << "root";
    // clang-format on
  }

  // Up from a folder lands on the folder left, also above the home folder.
  void walkingFolders() {
    QFETCH(QString, start);
    QFETCH(QString, cursor);
    QFETCH(int, key);
    QFETCH(QString, shown);
    QFETCH(QString, cursorAfter);
    TRemoteWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    QVERIFY(F.Start());
    F.TypePath(F.Server.Url(start.isEmpty() ? QString() : RemotePath(F, start)));
    QCOMPARE(RemoteDir(F.Panel()), RemotePath(F, start));
    QVERIFY(F.MoveTo(cursor));
    TStrayDialogs Stray;
    F.Press(Qt::Key(key));
    QVERIFY(WaitListed(F.Panel()));
    QCOMPARE(RemoteDir(F.Panel()), RemotePath(F, shown));
    QCOMPARE(F.CursorName(), cursorAfter);
    QCOMPARE(F.Panel()->PathEdit()->text(), F.Shown(RemotePath(F, shown)));
    QCOMPARE(F.Panel()->TabStrip()->Captions(),
             QStringList{LocalTabCaption(RemotePath(F, shown)) + QStringLiteral(" (tester@localhost)")});
    QCOMPARE(Stray.Count(), 0);
  }

  // From the home folder every step up lists the parent without a word, up to "/"; up from there
  // the panel is back on its local folder and the connection is gone.
  void upFromTheRootLeavesTheServer() {
    TRemoteWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    QVERIFY(F.Start());
    F.TypePath(F.Server.Url());
    TStrayDialogs Stray;
    const int Depth = int(F.Home().count(u'/')) - 1;
    for (int I = 0; I < Depth; ++I) {
      F.Press(Qt::Key_Backspace);
      QVERIFY(WaitListed(F.Panel()));
    }
    QCOMPARE(RemoteDir(F.Panel()), QStringLiteral("/"));
    QCOMPARE(F.Panel()->PathEdit()->text(), F.Shown(QStringLiteral("/")));
    F.Press(Qt::Key_Backspace);
    QVERIFY(WaitListed(F.Panel()));
    QVERIFY(!IsRemote(F.Panel()));
    QCOMPARE(RemoteDir(F.Panel()), QString());
    QCOMPARE(F.Panel()->Path(), F.Local);
    QCOMPARE(F.Panel()->PathEdit()->text(), F.Local);
    QTRY_COMPARE(TCommandWindow::Names(F.Panel()), QStringList{QStringLiteral("here.txt")});
    QVERIFY(!F.Panel()->TabStrip()->isVisible());
    QCOMPARE(Stray.Count(), 0);
  }

  // A parent of the home folder that the login may not read takes the panel back to its local folder
  // without a message. Root reads every folder, so its server runs without that power.
  void unreadableParentOfHomeLeavesQuietly() {
    TRemoteWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    QByteArray Prefix;
    if (::geteuid() == 0) {
      const QString Setpriv = SystemProgram(QStringLiteral("setpriv"));
      if (Setpriv.isEmpty())
        QSKIP("as root the server needs setpriv (util-linux) to lose the power to read every folder");
      Prefix = EncodeFileName(Setpriv) + " --bounding-set=-dac_override,-dac_read_search"
                                         " --inh-caps=-dac_override,-dac_read_search ";
    }
    const QString Ssh = F.Programs.AddScript(
        QStringLiteral("ssh-noread"),
        "#!/bin/sh\nexec " + Prefix + "/usr/lib/openssh/sftp-server -d " +
            ShellQuoted(EncodeFileName(F.Server.Root())) + "\n");
    const TEnvVar UseIt("PARLANE_SSH", EncodeFileName(Ssh));
    const QByteArray Parent = EncodeFileName(RemotePath(F, QStringLiteral("..")));
    QCOMPARE(::chmod(Parent.constData(), 0300), 0);
    const auto Restore = qScopeGuard([&Parent] { ::chmod(Parent.constData(), 0700); });
    QVERIFY(F.Start());
    F.TypePath(F.Server.Url());
    QCOMPARE(RemoteDir(F.Panel()), F.Home());
    TStrayDialogs Stray;
    F.Press(Qt::Key_Backspace);
    QVERIFY(WaitListed(F.Panel()));
    QVERIFY(!IsRemote(F.Panel()));
    QCOMPARE(F.Panel()->Path(), F.Local);
    QCOMPARE(Stray.Count(), 0);
  }

  void passwordIsAskedAndRemembered_data() {
    QTest::addColumn<QString>("user"); // each row its own login: the password memory lasts the run
    QTest::addColumn<QString>("firstAnswer");
    QTest::newRow("wrong password") << "keeper" << "wrong";
    QTest::newRow("empty password") << "blank" << "";
  }

  // A refused login asks; a wrong password, even an empty one, is announced in the next prompt; the
  // right one opens the location and is remembered, so the same address opens again without a question.
  void passwordIsAskedAndRemembered() {
    QFETCH(QString, user);
    QFETCH(QString, firstAnswer);
    TRemoteWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    F.Server.SetRequiredPassword("s3cret");
    QVERIFY(F.Start());
    const QString Login = QStringLiteral("sftp://") + user + QStringLiteral("@localhost");
    const QString Url = Login + F.Home();
    TDialogScript Script({{IsPasswordPrompt, TypeValues({firstAnswer})},
                          {IsPasswordPrompt, TypeValues({QStringLiteral("s3cret")})}});
    F.TypePath(Url);
    QVERIFY(Script.Finished());
    QVERIFY(IsRemote(F.Panel()));
    QCOMPARE(RemoteDir(F.Panel()), F.Home());
    QCOMPARE(Script.Titles[0], Tr("Panel.RemotePasswordTitle"));
    const QString Asked = TranslateFmt(QStringLiteral("Panel.RemotePasswordPrompt"), {Login});
    QCOMPARE(Script.Texts[0], Asked);
    QCOMPARE(Script.Texts[1], Tr("Panel.RemoteWrongPassword") + QStringLiteral("\n\n") + Asked);
    QCOMPARE(F.Server.Starts().size(), 3);

    QVERIFY(F.WaitActive());
    TStrayDialogs Stray;
    F.TypePath(Url);
    QVERIFY(IsRemote(F.Panel()));
    QCOMPARE(Stray.Count(), 0);
    QCOMPARE(F.Server.Starts().size(), 4);
  }

  // Cancelling the prompt leaves the local folder shown, without a message.
  void cancelledPromptStaysLocal() {
    TRemoteWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    F.Server.SetRequiredPassword("s3cret");
    QVERIFY(F.Start());
    // The second step closes a message that should not come.
    TDialogScript Script({{IsPasswordPrompt, PressEscape}, {AnyDialog, PressEscape}});
    F.TypePath(QStringLiteral("sftp://canceller@localhost") + F.Home());
    QCOMPARE(Script.Acted(), 1);
    QVERIFY(!IsRemote(F.Panel()));
    QCOMPARE(F.Panel()->Path(), F.Local);
    QCOMPARE(F.Panel()->PathEdit()->text(), F.Local);
    QVERIFY(!F.Panel()->TabStrip()->isVisible());
  }

  // A start folder that cannot be listed is named in a message, and the home folder is shown.
  void missingStartFolderFallsBackToHome() {
    TRemoteWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    QVERIFY(F.Start());
    const QString Missing = F.Home() + QStringLiteral("gone/");
    TDialogScript Script({{IsMessage, PressReturn}});
    F.TypePath(F.Server.Url(Missing));
    QVERIFY(Script.Finished());
    QVERIFY2(Script.Texts[0].contains(Missing), qPrintable(Script.Texts[0]));
    QVERIFY(IsRemote(F.Panel()));
    QCOMPARE(RemoteDir(F.Panel()), F.Home());
  }

  // A folder that cannot be listed is named in a message, and the panel shows again what it showed
  // before: the folder, its marks, the quick filter and the cursor.
  void unlistableFolderKeepsWhatWasShown() {
    TRemoteWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    QVERIFY(F.Start());
    F.TypePath(F.Server.Url());
    QVERIFY(F.MoveTo(QStringLiteral("b.txt")));
    F.Press(Qt::Key_Insert);
    F.Press(Qt::Key_S, Qt::ControlModifier);
    F.Type(QStringLiteral("doc"));
    F.Press(Qt::Key_Return);
    QVERIFY(F.MoveTo(QStringLiteral("docs")));
    QVERIFY(QDir(F.Home() + QStringLiteral("docs")).removeRecursively());
    TDialogScript Script({{IsMessage, PressReturn}});
    F.Press(Qt::Key_Return);
    QVERIFY(WaitListed(F.Panel()));
    QVERIFY(Script.Finished());
    QVERIFY2(Script.Texts[0].contains(F.Home() + QStringLiteral("docs/")), qPrintable(Script.Texts[0]));
    QCOMPARE(RemoteDir(F.Panel()), F.Home());
    QCOMPARE(F.Panel()->PathEdit()->text(), F.Shown(F.Home()));
    QCOMPARE(F.CursorName(), QStringLiteral("docs"));
    QCOMPARE(F.Panel()->FilterEdit()->text(), QStringLiteral("doc"));
    QCOMPARE(RowNames(F.List()->Entries()), (QStringList{ParentEntry().Name, QStringLiteral("docs")}));
    QCOMPARE(MarkedRowNames(F.List()->AllEntries()), QStringList{QStringLiteral("b.txt")});
    QCOMPARE(F.Panel()->StatusText(), QStringLiteral("1 folder, 0 files, 0 B"));
  }

  void refusedAddresses_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("unspoken"); // the scheme of a kind this build cannot open, else ''
    // clang-format off
    QTest::newRow("no host") << "sftp://" << "";
    QTest::newRow("port out of range") << "sftp://tester@localhost:65536/" << "";
    QTest::newRow("host read as an option") << "sftp://-oProxyCommand=x/" << "";
    // clang-format on
    for (TRemoteKind Kind : {rkFtp, rkDav, rkDavs}) {
      TRemoteAddress A;
      A.Kind = Kind;
      A.Host = QStringLiteral("localhost");
      if (!A.CreateSession())
        QTest::newRow(qPrintable(RemoteSchemeName(Kind) + QStringLiteral(" not spoken yet")))
            << A.ToUrl(false) + u'/' << RemoteSchemeName(Kind);
    }
  }

  // An address that cannot be opened is said so; the panel stays where it was.
  void refusedAddresses() {
    QFETCH(QString, typed);
    QFETCH(QString, unspoken);
    TRemoteWindow F;
    QVERIFY(F.Start());
    TDialogScript Script({{IsMessage, PressReturn}});
    F.TypePath(typed);
    QVERIFY(Script.Finished());
    QCOMPARE(Script.Texts[0], unspoken.isEmpty() ? TranslateFmt(QStringLiteral("Panel.RemoteBadAddress"), {typed})
                                                 : TranslateFmt(QStringLiteral("Panel.RemoteUnavailable"), {unspoken}));
    QVERIFY(!IsRemote(F.Panel()));
    QCOMPARE(F.Panel()->Path(), F.Local);
    QCOMPARE(F.Panel()->PathEdit()->text(), F.Local);
  }

  // A remote tab keeps its connection while another tab is shown and lists its folder again with
  // the cursor where it was; the settings keep a remote tab as its local folder.
  void remoteTabKeepsItsConnection() {
    TRemoteWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    QVERIFY(F.Start());
    F.TypePath(F.Server.Url(F.Home() + QStringLiteral("docs/")));
    F.Press(Qt::Key_Backspace);
    QVERIFY(WaitListed(F.Panel()));
    QCOMPARE(F.CursorName(), QStringLiteral("docs"));
    QVERIFY(F.MoveTo(QStringLiteral("b.txt")));

    // A new tab stays on the server, in the folder under the cursor, on the same connection.
    QVERIFY(F.MoveTo(QStringLiteral("docs")));
    F.Press(Qt::Key_T, Qt::ControlModifier);
    QVERIFY(WaitListed(F.Panel()));
    QVERIFY(IsRemote(F.Panel()));
    QCOMPARE(RemoteDir(F.Panel()), F.Home() + QStringLiteral("docs/"));
    QCOMPARE(F.Panel()->TabStrip()->Captions(),
             (QStringList{QStringLiteral("root (tester@localhost)"), QStringLiteral("docs (tester@localhost)")}));
    QCOMPARE(F.Panel()->TabStrip()->ActiveIndex(), 1);
    QCOMPARE(F.Server.Starts().size(), 1);
    // Left for a local folder, it is a local tab; the first tab keeps the connection.
    F.TypePath(F.Local);
    QVERIFY(!IsRemote(F.Panel()));
    QTRY_COMPARE(TCommandWindow::Names(F.Panel()), QStringList{QStringLiteral("here.txt")});
    QCOMPARE(F.Panel()->TabStrip()->Captions(),
             (QStringList{QStringLiteral("root (tester@localhost)"), QStringLiteral("local")}));

    F.Press(Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY(WaitListed(F.Panel()));
    QVERIFY(IsRemote(F.Panel()));
    QCOMPARE(RemoteDir(F.Panel()), F.Home());
    QCOMPARE(F.CursorName(), QStringLiteral("docs"));
    QCOMPARE(F.Panel()->PathEdit()->text(), F.Shown(F.Home()));
    QCOMPARE(F.Server.Starts().size(), 1);
    QCOMPARE(F.Panel()->TabPaths(), (QStringList{F.Local, F.Local}));

    QVERIFY(F.Close());
    CSimpleIniA Ini;
    QVERIFY(LoadIniFile(Ini, F.SettingsFile()));
    QCOMPARE(QString::fromUtf8(Ini.GetValue("LeftPanel", "Tab0", "")), F.Local);
    QCOMPARE(QString::fromUtf8(Ini.GetValue("LeftPanel", "Tab1", "")), F.Local);
  }

  // Closing the remote tab among others shows the tab that takes its place; closing the lone remote
  // tab shows its local folder. Either way the connection goes with the tab.
  void closingRemoteTabs_data() {
    QTest::addColumn<bool>("secondTab");
    QTest::newRow("among two tabs") << true;
    QTest::newRow("lone tab") << false;
  }

  void closingRemoteTabs() {
    QFETCH(bool, secondTab);
    TRemoteWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    const QString Other = F.Dir(QStringLiteral("local/sub"));
    QVERIFY(F.Start());
    if (secondTab) {
      F.TypePath(Other);
      F.Press(Qt::Key_T, Qt::ControlModifier);
      F.Press(Qt::Key_Tab, Qt::ControlModifier);
      F.TypePath(F.Local);
    }
    F.TypePath(F.Server.Url());
    QVERIFY(IsRemote(F.Panel()));
    QCOMPARE(F.Panel()->TabIndex(), 0);
    F.Press(Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!IsRemote(F.Panel()));
    QCOMPARE(F.Panel()->TabCount(), 1);
    QCOMPARE(F.Panel()->Path(), secondTab ? Other : F.Local);
    const QStringList LocalNames{QStringLiteral("sub"), QStringLiteral("here.txt")};
    QTRY_COMPARE(TCommandWindow::Names(F.Panel()), secondTab ? QStringList() : LocalNames);
    QCOMPARE(F.Panel()->PathEdit()->text(), F.Panel()->Path());
    QVERIFY(!F.Panel()->TabStrip()->isVisible());
  }

  // Enter on a remote file downloads it into a new folder of the temporary folder that only this user
  // can enter and opens the copy; the copy goes when the program ends.
  void openingARemoteFileOpensALocalCopy() {
    TRemoteWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    QVERIFY(F.Start());
    F.TypePath(F.Server.Url());
    QVERIFY(F.MoveTo(QStringLiteral("a.txt")));
    F.Press(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(F.OpenRecord), 20000);
    const QString Copy = ReadRecord(F.OpenRecord).Args.value(0);
    QCOMPARE(QFileInfo(Copy).fileName(), QStringLiteral("a.txt"));
    QCOMPARE(ReadTestFile(Copy), FileBytes);
    const QString Folder = QFileInfo(Copy).absolutePath();
    QCOMPARE(QFileInfo(Folder).absolutePath(), F.Temp.path());
    QVERIFY2(QFileInfo(Folder).fileName().startsWith(QStringLiteral("parlane-remote-")), qPrintable(Folder));
    struct stat St;
    QCOMPARE(::stat(EncodeFileName(Folder).constData(), &St), 0);
    QCOMPARE(St.st_mode & 07777, mode_t(0700));
    QVERIFY(IsRemote(F.Panel()));
    QVERIFY(F.Close());
    F.Form.reset();
    QVERIFY(!QFileInfo::exists(Folder));
    QCOMPARE(ReadTestFile(F.Home() + QStringLiteral("a.txt")), FileBytes);
  }

  void leftoverCopiesGoAtTheNextStart_data() {
    QTest::addColumn<QString>("Prefix");
    QTest::newRow("remote files") << "parlane-remote-";
    QTest::newRow("archive entries") << "parlane-entry-";
    QTest::newRow("decompressed tars") << "parlane-archive-";
    QTest::newRow("remote edits") << "parlane-edit-";
  }
  // The copies a crashed run left go at the next start; those of a run still going stay.
  void leftoverCopiesGoAtTheNextStart() {
    QFETCH(QString, Prefix);
    TRemoteWindow F;
    // No process has a pid above the kernel's greatest (2^22); the test's parent runs.
    const QString Ended = F.Temp.path() + QStringLiteral("/%1%2-crashed").arg(Prefix).arg((1 << 22) + 1);
    const QString Running = F.Temp.path() + QStringLiteral("/%1%2-going").arg(Prefix).arg(::getppid());
    for (const QString& Folder : {Ended, Running})
      WriteTestFile(Folder + QStringLiteral("/a.txt"), FileBytes);
    QVERIFY(F.Start());
    QTRY_VERIFY(!QFileInfo::exists(Ended));
    QVERIFY(QFileInfo::exists(Running + QStringLiteral("/a.txt")));
    QVERIFY(QDir(Running).removeRecursively());
  }

  // Every opened location is the newest recent address, once, without its password or folder, and
  // the settings keep it.
  void openedAddressesAreRecent() {
    TRemoteWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    QVERIFY(F.Start());
    F.TypePath(QStringLiteral("sftp://tester:s3cret@localhost") + F.Home() + QStringLiteral("docs/"));
    QVERIFY(IsRemote(F.Panel()));
    F.TypePath(F.Server.Url());
    QVERIFY(IsRemote(F.Panel()));
    QCOMPARE(F.Form->Config().RecentUrls, QStringList{QStringLiteral("sftp://tester@localhost")});
    QVERIFY(F.Close());
    TAppConfig Saved;
    Saved.Load();
    QCOMPARE(Saved.RecentUrls, QStringList{QStringLiteral("sftp://tester@localhost")});
    QVERIFY(!ReadTestFile(F.SettingsFile()).contains("s3cret"));
  }

  void insertingRemoteRows_data() {
    QTest::addColumn<QByteArray>("name"); // a file of the server's home, as bytes
    QTest::addColumn<bool>("fullPath");
    QTest::addColumn<QString>("inserted"); // @: the home's location, sftp://tester@localhost/...
    // clang-format off
    QTest::newRow("name") << QByteArray("a.txt") << false << "a.txt";
    QTest::newRow("location") << QByteArray("a.txt") << true << "@a.txt";
    QTest::newRow("location with a blank and a percent sign") << QByteArray("100% b.txt") << true << "@100%25%20b.txt";
    QTest::newRow("location with a quote") << QByteArray("it's.txt") << true << "'@it'\\''s.txt'";
    QTest::newRow("location of a name that is not UTF-8") << RawFileName << true << "@caf%E9.txt";
    // clang-format on
  }

  // Ctrl+Enter puts a remote row's name into the command line, Ctrl+Shift+Enter its location on the
  // server, never a path in the local folder, where a namesake lies.
  void insertingRemoteRows() {
    QFETCH(QByteArray, name);
    QFETCH(bool, fullPath);
    QFETCH(QString, inserted);
    TRemoteWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    WriteRaw(EncodeFileName(F.Home()) + name, "remote");
    WriteRaw(EncodeFileName(F.Local) + '/' + name, "local namesake");
    QVERIFY(F.Start());
    F.TypePath(F.Server.Url());
    QVERIFY(F.MoveTo(DecodeFileName(name)));
    F.Press(Qt::Key_Return, fullPath ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
    inserted.replace(u'@', QStringLiteral("sftp://tester@localhost") + F.Home());
    QCOMPARE(F.Form->CommandEdit()->text(), inserted);
    QCOMPARE(F.Focus(), F.Form->CommandEdit());
  }

  void locationReadsBack_data() {
    QTest::addColumn<QByteArray>("name"); // a folder of the server's home, as bytes
    QTest::addColumn<QString>("shown");   // how the path edit shows it
    // clang-format off
    QTest::newRow("an escape's look-alike") << QByteArray("x%41") << "x%2541";
    QTest::newRow("a lone percent sign") << QByteArray("%") << "%25";
    QTest::newRow("a blank") << QByteArray("a b") << "a%20b";
    QTest::newRow("number sign") << QByteArray("#") << "%23";
    QTest::newRow("question mark") << QByteArray("?") << "%3F";
    QTest::newRow("non-ASCII") << QByteArray("caf\xC3\xA9") << QString::fromUtf8("caf\xC3\xA9");
    QTest::newRow("a backslash before what reads as an escape") << QByteArray("a\\xFE") << "a\\\\xFE";
    QTest::newRow("a byte that is not UTF-8") << RawFolderName << "dir%FE";
    // clang-format on
  }

  // Enter on the path edit as it shows a remote folder opens that same folder again, whatever its
  // name holds; "xA", which "x%41" would read as when decoded twice, stands beside it.
  void locationReadsBack() {
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    TRemoteWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    const QByteArray Folder = EncodeFileName(F.Home()) + name;
    QVERIFY(::mkdir(Folder.constData(), 0755) == 0 || errno == EEXIST);
    WriteRaw(Folder + "/inside.txt", "i");
    WriteTestFile(F.Home() + QStringLiteral("xA/wrong.txt"), "w");
    QVERIFY(F.Start());
    F.TypePath(F.Server.Url());
    QVERIFY(F.MoveTo(DecodeFileName(name)));
    F.Press(Qt::Key_Return);
    QVERIFY(WaitListed(F.Panel()));
    const QString Dir = DecodeFileName(Folder + '/');
    QCOMPARE(RemoteDir(F.Panel()), Dir);
    QCOMPARE(F.Panel()->PathEdit()->text(), F.Shown(F.Home()) + shown + u'/');
    TStrayDialogs Stray;
    QTest::mouseClick(F.Panel()->PathEdit(), Qt::LeftButton);
    QTest::keyClick(F.Panel()->PathEdit(), Qt::Key_Return);
    QVERIFY(WaitListed(F.Panel()));
    QCOMPARE(Stray.Count(), 0);
    QCOMPARE(EncodeFileName(RemoteDir(F.Panel())), Folder + '/');
    QCOMPARE(TCommandWindow::Names(F.Panel()), QStringList{QStringLiteral("inside.txt")});
  }

  // The window title and the drive button say which server a remote panel shows, in step with its
  // folder; the prompt keeps the local folder, where a typed command runs, and says so in either
  // language. Leaving the server brings the local forms back.
  void titleDriveButtonAndPromptSayWhere() {
    TRemoteWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    QVERIFY(F.Start());
    const QString LocalTitle = QStringLiteral("Parlane - ") + F.Local;
    const QString LocalPrompt = F.Form->PromptText()->text();
    const QString LocalDrive = F.Panel()->DriveButton()->Caption();
    const int LocalDriveWidth = F.Panel()->DriveButton()->width();
    QCOMPARE(F.Form->windowTitle(), LocalTitle);
    QVERIFY(!LocalPrompt.startsWith(QStringLiteral("local: ")));
    F.TypePath(F.Server.Url());
    const QString Url = QStringLiteral("sftp://tester@localhost") + F.Home();
    QCOMPARE(F.Form->windowTitle(), QStringLiteral("Parlane - ") + Url);
    QCOMPARE(F.Panel()->DriveButton()->Caption(), QStringLiteral("localhost"));
    QVERIFY(F.Panel()->DriveButton()->width() >= F.Panel()->DriveButton()->PreferredWidth()); // whole, not "local…"
    QCOMPARE(F.Panel()->DriveButton()->toolTip(), QStringLiteral("sftp://tester@localhost"));
    QCOMPARE(F.Form->PromptText()->text(), QStringLiteral("local: ") + LocalPrompt);
    QVERIFY(F.MoveTo(QStringLiteral("docs")));
    F.Press(Qt::Key_Return);
    QVERIFY(WaitListed(F.Panel()));
    QCOMPARE(F.Form->windowTitle(), QStringLiteral("Parlane - ") + Url + QStringLiteral("docs/"));

    SetLanguage(QStringLiteral("nl"));
    F.Form->ApplyLanguage();
    QCOMPARE(F.Form->PromptText()->text(), QStringLiteral("lokaal: ") + LocalPrompt);
    SetLanguage(QStringLiteral("en"));
    F.Form->ApplyLanguage();

    // The other panel is local: the window follows the active one.
    F.Press(Qt::Key_Tab);
    QCOMPARE(F.Form->windowTitle(), QStringLiteral("Parlane - ") + F.Right()->Path());
    QVERIFY(!F.Form->PromptText()->text().startsWith(QStringLiteral("local: ")));
    F.Press(Qt::Key_Tab);
    QCOMPARE(F.Form->windowTitle(), QStringLiteral("Parlane - ") + Url + QStringLiteral("docs/"));

    F.Press(Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!IsRemote(F.Panel()));
    QCOMPARE(F.Form->windowTitle(), LocalTitle);
    QCOMPARE(F.Form->PromptText()->text(), LocalPrompt);
    QCOMPARE(F.Panel()->DriveButton()->Caption(), LocalDrive);
    QCOMPARE(F.Panel()->DriveButton()->width(), LocalDriveWidth);
  }

  void slowListingLeavesTheWindowFree_data() {
    QTest::addColumn<bool>("leaveServer"); // the next navigation goes to the local folder, else up on the server
    QTest::newRow("up on the server") << false;
    QTest::newRow("to the local folder") << true;
  }

  // A folder on a server that stopped answering shows the reading row, and the window goes on: no
  // progress window comes, keys are taken. The next navigation breaks that listing off without a word:
  // a listing on the same session waits its turn, and the session connects again for it; leaving the
  // server ends the connection.
  void slowListingLeavesTheWindowFree() {
    QFETCH(bool, leaveServer);
    TRemoteWindow F;
    REQUIRE_SFTP_SERVER(F.Server);
    QVERIFY(F.Start());
    F.TypePath(F.Server.Url());
    QVERIFY(F.MoveTo(QStringLiteral("docs")));
    const qint64 Stalled = F.Server.ServerPid();
    QCOMPARE(::kill(pid_t(Stalled), SIGSTOP), 0);
    const auto Resume = qScopeGuard([Stalled] { ::kill(pid_t(Stalled), SIGCONT); });
    TStrayDialogs Stray;
    F.Press(Qt::Key_Return);
    const QString Docs = F.Home() + QStringLiteral("docs/");
    QVERIFY(F.Panel()->ListingPending());
    QCOMPARE(RemoteDir(F.Panel()), Docs);
    QCOMPARE(F.Panel()->PathEdit()->text(), F.Shown(Docs));
    QVERIFY(F.List()->Reading());
    QCOMPARE(RowNames(F.List()->Entries()), QStringList{ParentEntry().Name});
    QTest::qWait(600); // longer than a job waits before its progress window shows
    QVERIFY(!QApplication::activeModalWidget());
    F.Press(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(F.Panel()->FilterEdit()->isVisible());
    F.Press(Qt::Key_Escape);
    QCOMPARE(F.Focus(), F.List());
    QVERIFY(F.Panel()->ListingPending());

    if (leaveServer)
      F.TypePath(F.Local);
    else
      F.Press(Qt::Key_Backspace);
    QVERIFY(WaitListed(F.Panel()));
    QVERIFY(ProcessGone(Stalled));
    if (leaveServer) {
      QVERIFY(!IsRemote(F.Panel()));
      QCOMPARE(TCommandWindow::Names(F.Panel()), QStringList{QStringLiteral("here.txt")});
      QCOMPARE(F.Server.Starts().size(), 1);
    } else {
      QCOMPARE(RemoteDir(F.Panel()), F.Home());
      QCOMPARE(F.CursorName(), QStringLiteral("docs"));
      QCOMPARE(F.Server.Starts().size(), 2);
    }
    QCOMPARE(Stray.Count(), 0);
  }

  // A server that never answers: Cancel in the progress window ends the connect, and the panel shows
  // its local folder without a message.
  void cancelEndsAConnectThatHangs() {
    TRemoteWindow F;
    const QString Sleep = SystemProgram(QStringLiteral("sleep"));
    QVERIFY(!Sleep.isEmpty());
    const QString Ssh =
        F.Programs.AddScript(QStringLiteral("ssh-silent"), "#!/bin/sh\nexec " + EncodeFileName(Sleep) + " 600\n");
    const TEnvVar Silent("PARLANE_SSH", EncodeFileName(Ssh));
    QVERIFY(F.Start());
    // The second step closes a message that should not come.
    TDialogScript Script({{IsProgress, Click("Run.Cancel")}, {AnyDialog, PressEscape}});
    F.TypePath(F.Server.Url());
    QCOMPARE(Script.Acted(), 1);
    QVERIFY(!IsRemote(F.Panel()));
    QCOMPARE(F.Panel()->Path(), F.Local);
    QCOMPARE(F.Panel()->PathEdit()->text(), F.Local);
  }
};

QTEST_MAIN(TWindowRemoteTest)
#include "tst_window_remote.moc"
