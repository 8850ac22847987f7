// A panel on a real apache2 WebDAV server, driven through the running window: the typed dav://
// address asks for the password the server wants and lists the folder, F5 copies a file up and one
// down, a folder whose name holds '%' and blanks reads back from the path bar as itself, and a davs://
// server whose certificate nobody vouches for is opened only after the user trusted its key.
// labels: window commands
#include "../commands/tst_window_commands.h"

#include "uDavFixture.h"
#include "uPlatformEntries.h"
#include "uPlatformNames.h"
#include "uRemote.h"

namespace {

// The left panel on Root/local with here.txt; the right one is where the server is typed in.
struct TDavWindow : TCommandWindow {
  TDavFixture Server;

  QString Local(const QString& Name = QString()) const { return Root + QStringLiteral("/local/") + Name; }

  bool Open(const QString& Url, const QList<TDialogStep>& Steps) {
    WriteSettings(Dir(QStringLiteral("local")), Dir(QStringLiteral("other")));
    if (!Start())
      return false;
    Press(Qt::Key_Tab);
    TDialogScript Script(Steps);
    TypePath(Url);
    if (!QTest::qWaitFor([this] { return IsRemote(Right()) && !Right()->ListingPending(); }, 20000) ||
        !Script.Finished())
      return false;
    Texts = Script.Texts;
    return WaitActive() && Active() == Right();
  }
  // Presses F5 in the active panel and takes the proposed target with Enter.
  void CopyCursorItem() {
    TDialogScript Script({{IsInput, PressReturn}});
    Press(Qt::Key_F5);
    QVERIFY(Script.Finished());
    QVERIFY(WaitActive());
  }

  QStringList Texts; // what the dialogs on the way in said
  QTemporaryDir Temp; // the temporary folder the window sees: the edited copies go there
  const TEnvVar TempVar{"TMPDIR", QFile::encodeName(Temp.path())};
};

} // namespace

class TWindowWebDavTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // A refused login asks for the password; with it the folder lists, and files go both ways.
  void copyBothWays() {
    TDavWindow F;
    REQUIRE_DAV_SERVER(F.Server);
    WriteTestFile(F.Server.Local("down.txt"), "from the server");
    WriteTestFile(F.Local("up.txt"), "from here");
    F.Server.HandOver();
    const QString Url = F.Server.Url(QStringLiteral("/basic/"), false, TDavFixture::User);
    QVERIFY(F.Open(Url, {{IsPasswordPrompt, TypeValues({F.Server.Password()})}}));
    QCOMPARE(F.Texts.value(0), TranslateFmt(QStringLiteral("Panel.RemotePasswordPrompt"),
                                            {F.Server.Url(QString(), false, TDavFixture::User)}));
    QCOMPARE(RemoteDir(F.Right()), QStringLiteral("/basic/"));
    QCOMPARE(TCommandWindow::Names(F.Right()), QStringList{QStringLiteral("down.txt")});
    QCOMPARE(F.Right()->StatusText(), QStringLiteral("0 folders, 1 file, 15 B — not encrypted")); // plain HTTP

    QVERIFY(F.MoveTo(QStringLiteral("down.txt")));
    F.CopyCursorItem();
    QTRY_COMPARE(ReadTestFile(F.Local("down.txt")), QByteArray("from the server"));
    QTRY_VERIFY(TCommandWindow::Names(F.Left()).contains(QStringLiteral("down.txt")));

    F.Press(Qt::Key_Tab);
    QVERIFY(F.MoveTo(QStringLiteral("up.txt")));
    F.CopyCursorItem();
    QTRY_COMPARE(ReadTestFile(F.Server.Local("up.txt")), QByteArray("from here"));
    QTRY_VERIFY(TCommandWindow::Names(F.Right()).contains(QStringLiteral("up.txt")));
  }

  // F4 edits a copy of the server's file; a settled save is offered, and Yes puts it on the server.
  void editedFileGoesBack() {
    TDavWindow F;
    REQUIRE_DAV_SERVER(F.Server);
    WriteTestFile(F.Server.Local("notes.txt"), "before\n");
    F.Server.HandOver();
    QVERIFY(F.Open(F.Server.Url(QStringLiteral("/dav/")), {}));
    QVERIFY(F.MoveTo(QStringLiteral("notes.txt")));
    F.Press(Qt::Key_F4);
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(F.EditorRecord); }, 20000));
    const QString Copy = ReadRecord(F.EditorRecord).Args.value(0);
    QCOMPARE(ReadTestFile(Copy), QByteArray("before\n"));
    QVERIFY(F.WaitActive());
    TDialogScript Script({{IsQuestion, PressReturn}});
    WriteTestFile(Copy, "after\n");
    QCOMPARE(SetModifiedTime(Copy, UnixToDateTime(1700000000)), 0);
    QVERIFY(QTest::qWaitFor([&] { return Script.Finished(); }, 20000));
    QTRY_COMPARE_WITH_TIMEOUT(ReadTestFile(F.Server.Local("notes.txt")), QByteArray("after\n"), 20000);
  }

  // The path bar holds a folder's name so that reading it back names that very folder.
  void pathBarReadsBack() {
    TDavWindow F;
    REQUIRE_DAV_SERVER(F.Server);
    const QString Name = QStringLiteral("100% a  b");
    WriteTestFile(F.Server.Local(Name + QStringLiteral("/inner.txt")), "i");
    F.Server.HandOver();
    QVERIFY(F.Open(F.Server.Url(QStringLiteral("/dav/")), {}));
    QVERIFY(F.MoveTo(Name));
    F.Press(Qt::Key_Return);
    QVERIFY(WaitListed(F.Right()));
    QCOMPARE(RemoteDir(F.Right()), QStringLiteral("/dav/") + Name + u'/');
    QCOMPARE(TCommandWindow::Names(F.Right()), QStringList{QStringLiteral("inner.txt")});
    TRemoteAddress Shown;
    QVERIFY(ParseRemoteAddress(F.Right()->PathEdit()->text(), Shown));
    QCOMPARE(Shown.Path, RemoteDir(F.Right()));
    F.TypePath(F.Right()->PathEdit()->text());
    QCOMPARE(RemoteDir(F.Right()), QStringLiteral("/dav/") + Name + u'/');
  }

  // The certificate's key is shown before anything is trusted; a yes opens the folder.
  void unknownCertificateIsAsked() {
    TDavWindow F;
    REQUIRE_DAV_SERVER(F.Server);
    QString Question;
    QVERIFY(F.Open(F.Server.Url(QStringLiteral("/dav/"), true),
                   {{IsQuestion, [&Question](TDialogForm* D) {
                       Question = DialogText(D);
                       ClickButton(D, Tr("Dialog.Yes"));
                     }}}));
    QVERIFY2(Question.contains(F.Server.KeyFingerprint()), qPrintable(Question));
    QCOMPARE(RemoteDir(F.Right()), QStringLiteral("/dav/"));
    QVERIFY2(!F.Right()->StatusText().contains(QStringLiteral("encrypted")), qPrintable(F.Right()->StatusText()));
  }
};

QTEST_MAIN(TWindowWebDavTest)
#include "tst_window_webdav.moc"
