// Archives in the running window: entering ZIP and compressed tar archives with Enter, walking their
// folders, copying out of them and into them, packing and extracting with Alt+F5 and Alt+F6, opening an
// entry, the commands an archive refuses, and a damaged archive. Archives are made by the system's tar
// and by the program's own ZIP writer; results are checked on disk and with the archive reader.
// labels: fileops
#include "../commands/tst_window_commands.h"

#include "uArchive.h"
#include "uArchivePack.h"
#include "uPlatformEntries.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uPlatformRun.h"
#include "uPlatformWrite.h"
#include "uViewerWatch.h"

#include <dirent.h>

namespace {

const QByteArray ByteName = "bad\xFFname.txt";
const QByteArray ByteFolder = "dir\xFE";
const QByteArray ByteInner = "inner\xFD.txt";

QStringList LevelNames(const QString& Archive, const QString& Dir) {
  QStringList Names;
  for (const TArchiveItem& Item : ListArchiveLevel(Archive, Dir))
    Names << Item.Name;
  Names.sort();
  return Names;
}

bool IsMessageSaying(TDialogForm* D, const char* Key) { return IsMessage(D) && DialogText(D).contains(Tr(Key)); }

// The window with the left panel on Root/left, where the archives lie, and the right one on
// Root/right. The sources of an archive are made below Root/src first.
class TArchiveWindow : public TCommandWindow {
public:
  TArchiveWindow()
      : LeftDir(Dir(QStringLiteral("left"))), RightDir(Dir(QStringLiteral("right"))),
        FTemp("TMPDIR", QFile::encodeName(Dir(QStringLiteral("tmp")))) {
    Programs.AddSystem(QStringLiteral("gzip"));
    WriteSettings(LeftDir, RightDir);
  }

  // The sources every archive holds: docs/readme.txt, docs/inner/deep.txt and top.txt.
  QString Sources() const {
    const QString Src = Dir(QStringLiteral("src"));
    WriteTestFile(Src + QStringLiteral("/docs/readme.txt"), "readme");
    WriteTestFile(Src + QStringLiteral("/docs/inner/deep.txt"), "deep");
    WriteTestFile(Src + QStringLiteral("/top.txt"), "top");
    return Src;
  }

  // Name in Root/left, made from Members of Src: a ZIP by the program's own writer, any tar by tar.
  QString MakeArchive(const QString& Name, const QString& Src, const QStringList& Members) const {
    const QString Archive = JoinPath(LeftDir, Name);
    if (IsZipFile(Name)) {
      QStringList Paths;
      for (const QString& M : Members)
        Paths << JoinPath(Src, M);
      TArchivePack Pack;
      Pack.Pack(Archive, Paths, QString());
      return Pack.Errors().isEmpty() ? Archive : QString();
    }
    QString Output;
    const int Code = RunAndCapture(SystemProgram(QStringLiteral("tar")),
                                   QStringList{QStringLiteral("-C"), Src, QStringLiteral("-czf"), Archive} + Members,
                                   QString(), Output);
    return Code == 0 ? Archive : QString();
  }
  QString MakeArchive(const QString& Name) const {
    return MakeArchive(Name, Sources(), {QStringLiteral("docs"), QStringLiteral("top.txt")});
  }

  // Enters the archive Name of the left panel with Enter and waits for its listing.
  bool Enter(const QString& Name) const {
    if (!MoveTo(Name))
      return false;
    Press(Qt::Key_Return);
    return Settled();
  }
  bool Settled() const {
    return QTest::qWaitFor([this] { return !Active()->ListingPending(); }, 10000);
  }

  const QString LeftDir, RightDir;

private:
  TEnvVar FTemp; // the copies of opened entries stay inside the test's folder
};

} // namespace

class TWindowArchiveTest : public QObject {
  Q_OBJECT

private slots:
  void typedPaths_data() {
    QTest::addColumn<QString>("typed"); // below Root/left
    QTest::addColumn<QString>("archiveDir"); // '-': no archive shown
    QTest::addColumn<QString>("folder"); // the local folder shown or holding the archive, below Root
    QTest::addColumn<QString>("cursor");
    QTest::newRow("a file") << "loose/note.txt" << "-" << "left/loose" << "note.txt";
    QTest::newRow("an archive") << "a.zip" << "" << "left" << "..";
    QTest::newRow("a folder in it, with a slash") << "a.zip/docs/" << "docs/" << "left" << "..";
    QTest::newRow("an entry in it") << "a.zip/docs/readme.txt" << "docs/" << "left" << "readme.txt";
    QTest::newRow("a name in it without a slash") << "a.zip/docs" << "" << "left" << "docs";
    QTest::newRow("nothing there") << "loose/none/x" << "-" << "left" << "..";
  }

  // The path bar takes a path to a file or into an archive, not only to a folder.
  void typedPaths() {
    QFETCH(QString, typed);
    QFETCH(QString, archiveDir);
    QFETCH(QString, folder);
    QFETCH(QString, cursor);
    TArchiveWindow F;
    QVERIFY(!F.MakeArchive(QStringLiteral("a.zip")).isEmpty());
    WriteTestFile(JoinPath(F.LeftDir, QStringLiteral("loose/note.txt")), "n");
    QVERIFY(F.Start());
    F.TypePath(JoinPath(F.LeftDir, typed));
    QCOMPARE(IsArchive(F.Left()), archiveDir != QLatin1String("-"));
    if (IsArchive(F.Left())) {
      QCOMPARE(ArchiveFile(F.Left()), JoinPath(F.LeftDir, QStringLiteral("a.zip")));
      QCOMPARE(ArchiveDir(F.Left()), archiveDir);
    }
    QCOMPARE(F.Left()->Path(), JoinPath(F.Root, folder));
    QTRY_COMPARE(F.CursorName(), cursor);
  }

  void walk_data() {
    QTest::addColumn<QString>("archive");
    QTest::newRow("zip") << "a.zip";
    QTest::newRow("tar.gz") << "a.tar.gz";
    QTest::newRow("tgz") << "a.tgz";
  }

  // In and out of folders with Enter and Backspace: the cursor lands on the folder just left, and up
  // from the root on the archive in its folder.
  void walk() {
    QFETCH(QString, archive);
    TArchiveWindow F;
    const QString Archive = F.MakeArchive(archive);
    QVERIFY(!Archive.isEmpty());
    QVERIFY(F.Start());
    QVERIFY(F.Enter(archive));
    TFilePanel* P = F.Left();
    QVERIFY(IsArchive(P));
    QCOMPARE(ArchiveFile(P), Archive);
    QCOMPARE(TCommandWindow::Names(P), (QStringList{QStringLiteral("docs"), QStringLiteral("top.txt")}));
    QCOMPARE(P->PathEdit()->text(), Archive + u'/');
    QCOMPARE(P->StatusText(), QStringLiteral("1 folder, 1 file, 3 B")); // as a local folder says it

    QVERIFY(F.Enter(QStringLiteral("docs")));
    QCOMPARE(ArchiveDir(P), QStringLiteral("docs/"));
    QCOMPARE(P->PathEdit()->text(), Archive + QStringLiteral("/docs/"));
    if (const QString Dir = qEnvironmentVariable("PARLANE_SHOT_DIR"); !Dir.isEmpty())
      QVERIFY(F.Form->grab().save(Dir + QStringLiteral("/archive-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()))));
    QVERIFY(F.Enter(QStringLiteral("inner")));
    QCOMPARE(TCommandWindow::Names(P), QStringList{QStringLiteral("deep.txt")});

    for (const QString& Left : {QStringLiteral("inner"), QStringLiteral("docs")}) {
      F.Press(Qt::Key_Backspace);
      QVERIFY(F.Settled());
      QCOMPARE(F.CursorName(), Left);
    }
    QCOMPARE(ArchiveDir(P), QString());
    F.Press(Qt::Key_Backspace);
    QVERIFY(F.Settled());
    QVERIFY(!IsArchive(P));
    QCOMPARE(P->Path(), F.LeftDir);
    QCOMPARE(P->PathEdit()->text(), F.LeftDir);
    QCOMPARE(F.CursorName(), archive);
  }

  void copyOut_data() {
    QTest::addColumn<QByteArray>("chosen");
    QTest::newRow("file") << ByteName;
    QTest::newRow("folder") << ByteFolder;
  }

  // A name that is not UTF-8 shows in its display form, and F5 writes exactly its bytes.
  void copyOut() {
    QFETCH(QByteArray, chosen);
    TArchiveWindow F;
    const QString Src = F.Dir(QStringLiteral("src"));
    QCOMPARE(WriteFileAtomically(JoinPath(Src, DecodeFileName(ByteName)), "bytes"), 0);
    QCOMPARE(MakeFolders(JoinPath(Src, DecodeFileName(ByteFolder))), 0);
    QCOMPARE(WriteFileAtomically(JoinPath(Src, DecodeFileName(ByteFolder + '/' + ByteInner)), "inner"), 0);
    QVERIFY(!F.MakeArchive(QStringLiteral("names.tar.gz"), Src,
                           {DecodeFileName(ByteName), DecodeFileName(ByteFolder)})
                 .isEmpty());
    QVERIFY(F.Start());
    QVERIFY(F.Enter(QStringLiteral("names.tar.gz")));
    QStringList Shown;
    for (const QString& Name : TCommandWindow::Names(F.Left()))
      Shown << DisplayFileName(Name);
    Shown.sort();
    QCOMPARE(Shown, (QStringList{QStringLiteral("bad\\xFFname.txt"), QStringLiteral("dir\\xFE")}));

    QVERIFY(F.MoveTo(DecodeFileName(chosen)));
    TDialogScript Script({{IsInput, PressReturn}});
    F.Press(Qt::Key_F5);
    QVERIFY(Script.Finished());
    QTRY_COMPARE(EntryBytes(F.RightDir), QList<QByteArray>{chosen});
    if (chosen == ByteFolder)
      QCOMPARE(ReadTestFile(JoinPath(F.RightDir, DecodeFileName(ByteFolder + '/' + ByteInner))), QByteArray("inner"));
    else
      QCOMPARE(ReadTestFile(JoinPath(F.RightDir, DecodeFileName(ByteName))), QByteArray("bytes"));
    QVERIFY(IsArchive(F.Left()));
  }

  void refused_data() {
    QTest::addColumn<QString>("archive");
    QTest::addColumn<bool>("fromInside");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("message");
    const int None = Qt::NoModifier;
    const int Shift = Qt::ShiftModifier;
    QTest::newRow("F6 out of a ZIP") << "a.zip" << true << int(Qt::Key_F6) << None << "Main.ArchiveNoMove";
    QTest::newRow("F6 into a ZIP") << "a.zip" << false << int(Qt::Key_F6) << None << "Main.ArchiveNoMove";
    QTest::newRow("F5 into a tar.gz") << "a.tar.gz" << false << int(Qt::Key_F5) << None << "Main.ArchiveNotWritable";
    QTest::newRow("F8") << "a.zip" << true << int(Qt::Key_F8) << None << "Main.ArchiveReadOnly";
    QTest::newRow("Shift+F8") << "a.tar.gz" << true << int(Qt::Key_F8) << Shift << "Main.ArchiveReadOnly";
    QTest::newRow("F7") << "a.zip" << true << int(Qt::Key_F7) << None << "Main.ArchiveReadOnly";
    QTest::newRow("Shift+F6 rename") << "a.zip" << true << int(Qt::Key_F6) << Shift << "Main.ArchiveReadOnly";
    QTest::newRow("Shift+F4 new file") << "a.zip" << true << int(Qt::Key_F4) << Shift << "Main.ArchiveReadOnly";
    QTest::newRow("F4 edit") << "a.zip" << true << int(Qt::Key_F4) << None << "Main.ArchiveReadOnly";
    QTest::newRow("Alt+F5 pack") << "a.zip" << true << int(Qt::Key_F5) << int(Qt::AltModifier) << "Cmd.NotInArchive";
  }

  // What would change an archive or take from it says so, and neither the archive nor a folder changes.
  void refused() {
    QFETCH(QString, archive);
    QFETCH(bool, fromInside);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, message);
    TArchiveWindow F;
    const QString Archive = F.MakeArchive(archive);
    QVERIFY(!Archive.isEmpty());
    const QByteArray Before = ReadTestFile(Archive);
    WriteTestFile(JoinPath(F.RightDir, QStringLiteral("local.txt")), "local");
    QVERIFY(F.Start());
    QVERIFY(F.Enter(archive));
    if (fromInside) {
      QVERIFY(F.MoveTo(QStringLiteral("top.txt")));
    } else {
      F.Press(Qt::Key_Tab);
      QVERIFY(F.MoveTo(QStringLiteral("local.txt")));
    }
    const QByteArray Key = message.toLatin1();
    TDialogScript Script({{[&Key](TDialogForm* D) { return IsMessageSaying(D, Key.constData()); }, PressReturn}});
    F.Press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY2(Script.Finished(), qPrintable(Script.Texts.join(u'|')));
    QCOMPARE(ReadTestFile(Archive), Before);
    QCOMPARE(EntryBytes(F.RightDir), QList<QByteArray>{"local.txt"});
    QCOMPARE(EntryBytes(F.LeftDir), QList<QByteArray>{archive.toUtf8()});
  }

  void copyIn_data() {
    QTest::addColumn<bool>("drop");
    QTest::addColumn<QString>("inner");
    QTest::addColumn<QString>("named");
    QTest::newRow("F5") << false << "docs" << QStringLiteral("\u201Ca.zip/docs\u201D");
    QTest::newRow("drop") << true << "docs" << QStringLiteral("\u201Ca.zip/docs\u201D");
    QTest::newRow("F5 at the top") << false << "" << QStringLiteral("\u201Ca.zip\u201D");
  }

  // A local file goes into the folder the ZIP panel shows, after a question that names it.
  void copyIn() {
    QFETCH(bool, drop);
    QFETCH(QString, inner);
    QFETCH(QString, named);
    TArchiveWindow F;
    const QString Archive = F.MakeArchive(QStringLiteral("a.zip"));
    const QString Added = JoinPath(F.RightDir, QStringLiteral("added.txt"));
    WriteTestFile(Added, "added");
    QVERIFY(F.Start());
    QVERIFY(F.Enter(QStringLiteral("a.zip")));
    if (!inner.isEmpty())
      QVERIFY(F.Enter(inner));
    TDialogScript Script({{IsQuestion, Click("Dialog.Yes")}});
    if (drop) {
      F.Form->PanelDropFiles(F.Left(), {Added}, F.Left()->Path(), false);
    } else {
      F.Press(Qt::Key_Tab);
      QVERIFY(F.MoveTo(QStringLiteral("added.txt")));
      F.Press(Qt::Key_F5);
    }
    QTRY_VERIFY(Script.Finished());
    QVERIFY2(Script.Texts.first().contains(named), qPrintable(Script.Texts.first()));
    QTRY_VERIFY(LevelNames(Archive, inner.isEmpty() ? QString() : inner + u'/').contains(QStringLiteral("added.txt")));
    QTRY_VERIFY(TCommandWindow::Names(F.Left()).contains(QStringLiteral("added.txt")));
    QVERIFY(IsFile(Added));
  }

  void packSelected_data() {
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<QString>("zipName");
    QTest::newRow("one file") << QStringList{QStringLiteral("report.txt")} << "report.zip";
    QTest::newRow("two") << QStringList{QStringLiteral("report.txt"), QStringLiteral("photos")} << "left.zip";
  }

  // Alt+F5 packs the marked entries into a new ZIP in the other panel's folder, named after the one
  // file or after the folder.
  void packSelected() {
    QFETCH(QStringList, marked);
    QFETCH(QString, zipName);
    TArchiveWindow F;
    WriteTestFile(JoinPath(F.LeftDir, QStringLiteral("report.txt")), "report");
    WriteTestFile(JoinPath(F.LeftDir, QStringLiteral("photos/one.jpg")), "one");
    WriteTestFile(JoinPath(F.LeftDir, QStringLiteral("other.txt")), "other");
    QVERIFY(F.Start());
    for (const QString& Name : marked) {
      QVERIFY(F.MoveTo(Name));
      F.Press(Qt::Key_Insert);
    }
    const QString Zip = JoinPath(F.RightDir, zipName);
    QString Proposed;
    TDialogScript Script({{IsInput, [&Proposed](TDialogForm* D) {
                             Proposed = D->findChild<QLineEdit*>()->text();
                             PressReturn(D);
                           }}});
    F.Press(Qt::Key_F5, Qt::AltModifier);
    QTRY_VERIFY(Script.Finished());
    QCOMPARE(Proposed, Zip);
    QTRY_VERIFY(IsFile(Zip));
    QStringList Expected = marked;
    Expected.sort();
    QCOMPARE(LevelNames(Zip, QString()), Expected);
  }

  // Alt+F6 extracts the whole archive into a folder of its base name beside the other panel.
  void extractArchive() {
    TArchiveWindow F;
    QVERIFY(!F.MakeArchive(QStringLiteral("a.tar.gz")).isEmpty());
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("a.tar.gz")));
    TDialogScript Script({{IsInput, PressReturn}});
    F.Press(Qt::Key_F6, Qt::AltModifier);
    QTRY_VERIFY(Script.Finished());
    const QString Dest = JoinPath(F.RightDir, QStringLiteral("a"));
    QTRY_COMPARE(ReadTestFile(Dest + QStringLiteral("/docs/inner/deep.txt")), QByteArray("deep"));
    QCOMPARE(EntryBytes(Dest), (QList<QByteArray>{"docs", "top.txt"}));
    QCOMPARE(ReadTestFile(Dest + QStringLiteral("/top.txt")), QByteArray("top"));
  }

  void openEntry_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Enter opens it with the desktop") << int(Qt::Key_Return);
    QTest::newRow("F3 views it") << int(Qt::Key_F3);
  }

  // A file inside an archive opens as a local copy of exactly that entry.
  void openEntry() {
    QFETCH(int, key);
    TArchiveWindow F;
    QVERIFY(!F.MakeArchive(QStringLiteral("a.zip")).isEmpty());
    QVERIFY(F.Start());
    QVERIFY(F.Enter(QStringLiteral("a.zip")));
    QVERIFY(F.Enter(QStringLiteral("docs")));
    QVERIFY(F.MoveTo(QStringLiteral("readme.txt")));
    TViewerWatch Viewer;
    F.Press(Qt::Key(key));
    QString Copy;
    if (key == Qt::Key_F3) {
      QTRY_VERIFY_WITH_TIMEOUT(Viewer.Acted(), 20000);
      Copy = Viewer.FileName();
      QCOMPARE(Viewer.Lines(), QStringList{"readme"});
    } else {
      QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(F.OpenRecord), 20000);
      Copy = ReadRecord(F.OpenRecord).Args.value(0);
    }
    QCOMPARE(LastComponent(Copy), QStringLiteral("readme.txt"));
    QCOMPARE(ReadTestFile(Copy), QByteArray("readme"));
    QVERIFY(Copy.startsWith(F.Root + QStringLiteral("/tmp/")));
    QCOMPARE(ArchiveDir(F.Left()), QStringLiteral("docs/"));
    // The copy goes with the program.
    QVERIFY(F.Close());
    F.Form.reset();
    QVERIFY(!PathExists(ParentFolder(Copy)));
  }

  void damaged_data() {
    QTest::addColumn<QString>("archive");
    QTest::newRow("zip") << "broken.zip";
    QTest::newRow("tar.gz") << "broken.tar.gz";
  }

  // A file that is no archive is named in a message and the panel stays on its folder.
  void damaged() {
    QFETCH(QString, archive);
    TArchiveWindow F;
    WriteTestFile(JoinPath(F.LeftDir, archive), QByteArray(3000, 'x'));
    WriteTestFile(JoinPath(F.LeftDir, QStringLiteral("keep.txt")), "keep");
    QVERIFY(F.Start());
    TDialogScript Script({{IsMessage, PressReturn}});
    QVERIFY(F.MoveTo(archive));
    F.Press(Qt::Key_Return);
    QTRY_VERIFY(Script.Finished());
    QVERIFY(Script.Texts.first().contains(archive));
    QVERIFY(F.WaitActive());
    QVERIFY(F.Settled());
    TFilePanel* P = F.Left();
    QVERIFY(!IsArchive(P));
    QCOMPARE(P->PathEdit()->text(), F.LeftDir);
    QCOMPARE(TCommandWindow::Names(P), (QStringList{archive, QStringLiteral("keep.txt")}));
    QCOMPARE(F.CursorName(), archive);
  }

  // Ctrl+R reads the archive again where the user was; once the archive is gone the message comes and
  // the panel shows its folder.
  void refreshAndVanish() {
    TArchiveWindow F;
    const QString Archive = F.MakeArchive(QStringLiteral("a.zip"));
    QVERIFY(F.Start());
    QVERIFY(F.Enter(QStringLiteral("a.zip")));
    QVERIFY(F.Enter(QStringLiteral("docs")));
    QVERIFY(F.MoveTo(QStringLiteral("readme.txt")));
    F.Press(Qt::Key_R, Qt::ControlModifier);
    QVERIFY(F.Settled());
    QCOMPARE(F.CursorName(), QStringLiteral("readme.txt"));
    QCOMPARE(ArchiveDir(F.Left()), QStringLiteral("docs/"));

    QVERIFY(QFile::remove(Archive));
    TDialogScript Script({{IsMessage, PressReturn}});
    F.Press(Qt::Key_R, Qt::ControlModifier);
    QTRY_VERIFY(Script.Finished());
    QVERIFY(Script.Texts.first().contains(QStringLiteral("a.zip")));
    QVERIFY(F.WaitActive());
    QVERIFY(F.Settled());
    QVERIFY(!IsArchive(F.Left()));
    QCOMPARE(F.Left()->Path(), F.LeftDir);
    QCOMPARE(TCommandWindow::Names(F.Left()), QStringList());
  }
};

QTEST_MAIN(TWindowArchiveTest)
#include "tst_window_archive.moc"
