// File names are bytes: a folder holding names that are not UTF-8 next to their look-alikes, and every
// command of the running window acting on exactly the chosen entry. Results are read back as the raw bytes
// of the directory entries, never as text.
// labels: fileops platform
#include "tst_window_commands.h"

#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uViewerWatch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Three names that are not what they look like, then their look-alikes; each file holds its number.
const QList<QByteArray> FixtureNames = {"bad\xFFname.txt", "bad\xEF\xBF\xBDname.txt", "caf\xE9",
                                        "bad?name.txt",   "caf\xC3\xA9",              "bad\\xFFname.txt",
                                        "\xEF\xBB\xBF" "caf\xC3\xA9"}; // a byte-order mark first
const QByteArray FolderName = "dir\xFE";
const QByteArray InnerName = "inner\xFD.txt";
constexpr qint64 InnerSize = 1234;

QByteArray ContentOf(const QByteArray& Name) { return "content-" + QByteArray::number(FixtureNames.indexOf(Name)); }

void WriteRaw(const QByteArray& Path, const QByteArray& Data) {
  const int Fd = ::open(Path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  QVERIFY2(Fd >= 0, Path.constData());
  QCOMPARE(::write(Fd, Data.constData(), size_t(Data.size())), ssize_t(Data.size()));
  ::close(Fd);
}

QByteArray ReadRaw(const QByteArray& Path) { return ReadTestFile(DecodeFileName(Path)); }

QList<QByteArray> Sorted(QList<QByteArray> Names) {
  std::sort(Names.begin(), Names.end());
  return Names;
}

QList<QByteArray> AllNames() { return Sorted(FixtureNames + QList<QByteArray>{FolderName}); }

QList<QByteArray> Without(const QByteArray& Name) {
  QList<QByteArray> Names = AllNames();
  Names.removeAll(Name);
  return Names;
}

// The window with the left panel on Root/names (the fixture) and the right one on Root/other.
class TByteNamesWindow : public TCommandWindow {
public:
  TByteNamesWindow(const QString& Extra = QString())
      : Names(Dir(QStringLiteral("names"))), Other(Dir(QStringLiteral("other"))) {
    for (const QByteArray& Name : FixtureNames)
      WriteRaw(EncodeFileName(Names) + '/' + Name, ContentOf(Name));
    const QByteArray Folder = EncodeFileName(Names) + '/' + FolderName;
    ::mkdir(Folder.constData(), 0755);
    WriteRaw(Folder + '/' + InnerName, QByteArray(InnerSize, 'i'));
    WriteSettings(Names, Other, Extra);
  }
  QString Path(const QByteArray& Name) const { return JoinPath(Names, DecodeFileName(Name)); }
  bool Choose(const QByteArray& Name) const { return MoveTo(DecodeFileName(Name)); }

  const QString Names, Other;
};

} // namespace

class TWindowByteNamesTest : public QObject {
  Q_OBJECT

private slots:
  // Every entry is a row of its own, shown so that no two look the same; the bytes show as \xHH.
  void listing() {
    TByteNamesWindow F;
    QVERIFY(F.Start());
    QStringList Expected;
    for (const QByteArray& Name : AllNames())
      Expected << DecodeFileName(Name);
    QStringList Rows = TCommandWindow::Names(F.Left());
    Rows.sort();
    Expected.sort();
    QCOMPARE(Rows, Expected);
    QSet<QString> Shown;
    for (const QString& Row : Rows)
      Shown << DisplayFileName(Row);
    QCOMPARE(Shown.size(), Rows.size());
    QVERIFY(Shown.contains(QStringLiteral("bad\\xFFname.txt")));
    QVERIFY(Shown.contains(QStringLiteral("bad\\\\xFFname.txt")));
    // The path edit shows the folder as it is shown everywhere, and typing it back goes there.
    F.TypePath(DisplayFileName(F.Path(FolderName)));
    QCOMPARE(EncodeFileName(F.Left()->Path()), EncodeFileName(F.Path(FolderName)));
    QCOMPARE(F.Left()->PathEdit()->text(), F.Names + QStringLiteral("/dir\\xFE"));
    QCOMPARE(TCommandWindow::Names(F.Left()), QStringList{DecodeFileName(InnerName)});
  }

  void copyAndMove_data() {
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("acrossFileSystems");
    for (const bool Across : {false, true})
      for (const bool Move : {false, true})
        for (const QByteArray& Name : {FixtureNames[0], FixtureNames[1], FixtureNames[2], FolderName})
          QTest::addRow("%s %s%s", Move ? "move" : "copy", DisplayFileName(DecodeFileName(Name)).toUtf8().constData(),
                        Across ? " to another file system" : "")
              << Name << Move << Across;
  }

  // F5 and F6 to the other panel: exactly the chosen entry arrives, under exactly its name, with its data.
  void copyAndMove() {
    QFETCH(QByteArray, chosen);
    QFETCH(bool, move);
    QFETCH(bool, acrossFileSystems);
    TByteNamesWindow F;
    const TScratchMount Mount(F.Other, "size=4m");
    if (acrossFileSystems && !Mount.Mounted())
      QSKIP("mounting a second file system needs root");
    QVERIFY(F.Start());
    QVERIFY(F.Choose(chosen));
    TDialogScript Script({{IsInput, PressReturn}});
    F.Press(move ? Qt::Key_F6 : Qt::Key_F5);
    QVERIFY(Script.Finished());
    QCOMPARE(EntryBytes(F.Other), QList<QByteArray>{chosen});
    QCOMPARE(EntryBytes(F.Names), move ? Without(chosen) : AllNames());
    const QByteArray Arrived = EncodeFileName(F.Other) + '/' + chosen;
    if (chosen == FolderName)
      QCOMPARE(ReadRaw(Arrived + '/' + InnerName), QByteArray(InnerSize, 'i'));
    else
      QCOMPARE(ReadRaw(Arrived), ContentOf(chosen));
    QVERIFY(TCommandWindow::Names(F.Right()).contains(DecodeFileName(chosen)));
  }

  // The whole folder copied: every look-alike arrives, none merges with another.
  void copyFolderOfLookAlikes() {
    TByteNamesWindow F;
    QVERIFY(F.Start());
    F.Press(Qt::Key_Backspace);
    QVERIFY(F.MoveTo(QStringLiteral("names")));
    TDialogScript Script({{IsInput, TypeValues({F.Other + QStringLiteral("/")})}});
    F.Press(Qt::Key_F5);
    QVERIFY(Script.Finished());
    QCOMPARE(EntryBytes(F.Other + QStringLiteral("/names")), AllNames());
    for (const QByteArray& Name : FixtureNames)
      QCOMPARE(ReadRaw(EncodeFileName(F.Other) + "/names/" + Name), ContentOf(Name));
  }

  void rename_data() {
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("renamed");
    QTest::newRow("keeps the raw byte it shows") << FixtureNames[2] << "caf\\xE9-old" << QByteArray("caf\xE9-old");
    QTest::newRow("a raw byte typed in") << FixtureNames[1] << "new\\xAB.txt" << QByteArray("new\xAB.txt");
    QTest::newRow("text that only looks like an escape") << FixtureNames[5] << "a\\\\x80" << QByteArray("a\\x80");
  }

  // Shift+F6 proposes the name as shown; what comes back is read as shown.
  void rename() {
    QFETCH(QByteArray, chosen);
    QFETCH(QString, typed);
    QFETCH(QByteArray, renamed);
    TByteNamesWindow F;
    QVERIFY(F.Start());
    QVERIFY(F.Choose(chosen));
    QString Proposed;
    TDialogScript Script({{IsInput, [&](TDialogForm* D) {
                             Proposed = D->findChild<QLineEdit*>()->text();
                             TypeValues({typed})(D);
                           }}});
    F.Press(Qt::Key_F6, Qt::ShiftModifier);
    QVERIFY(Script.Finished());
    QCOMPARE(Proposed, DisplayFileName(DecodeFileName(chosen)));
    QList<QByteArray> Expected = Without(chosen);
    Expected << renamed;
    QCOMPARE(EntryBytes(F.Names), Sorted(Expected));
    QCOMPARE(ReadRaw(EncodeFileName(F.Names) + '/' + renamed), ContentOf(chosen));
  }

  void remove_data() {
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<bool>("permanently");
    for (const bool Permanently : {false, true})
      for (const QByteArray& Name : {FixtureNames[0], FixtureNames[1], FixtureNames[2], FolderName})
        QTest::addRow("%s %s", Permanently ? "delete" : "trash", DisplayFileName(DecodeFileName(Name)).toUtf8().constData())
            << Name << Permanently;
  }

  // F8 puts exactly the chosen entry into the trash under its own bytes; Shift+F8 deletes exactly it.
  void remove() {
    QFETCH(QByteArray, chosen);
    QFETCH(bool, permanently);
    TByteNamesWindow F;
    QVERIFY(F.Start());
    QVERIFY(F.Choose(chosen));
    TDialogScript Script({{IsQuestion, Click("Dialog.Yes")}});
    F.Press(Qt::Key_F8, permanently ? Qt::ShiftModifier : Qt::NoModifier);
    QVERIFY(Script.Finished());
    QCOMPARE(EntryBytes(F.Names), Without(chosen));
    if (permanently) {
      QCOMPARE(EntryBytes(F.TrashFolder()), QList<QByteArray>{});
      return;
    }
    QCOMPARE(EntryBytes(F.TrashFolder()), QList<QByteArray>{chosen});
    const QString Info = F.TrashFolder() + QStringLiteral("/../info/") + DecodeFileName(chosen) + ".trashinfo";
    const QByteArray Record = ReadRaw(EncodeFileName(Info));
    QVERIFY2(Record.contains("\nPath=" + EncodeFileName(F.Path(chosen)).toPercentEncoding("/") + '\n'),
             Record.constData());
  }

  // F3 views and F4 hands the editor exactly the chosen file's bytes.
  void viewAndEdit() {
    TByteNamesWindow F;
    QVERIFY(F.Start());
    for (const QByteArray& Name : {FixtureNames[0], FixtureNames[1]}) {
      QVERIFY(F.Choose(Name));
      TViewerWatch Viewer;
      F.Press(Qt::Key_F3);
      QVERIFY(Viewer.Acted());
      QCOMPARE(EncodeFileName(Viewer.FileName()), EncodeFileName(F.Path(Name)));
      QCOMPARE(int(Viewer.Mode()), int(vmText));
      QVERIFY(F.WaitActive());
      F.Press(Qt::Key_F4);
      QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(F.EditorRecord), 20000);
      QCOMPARE(EncodeFileName(ReadRecord(F.EditorRecord).Args.value(0)), EncodeFileName(F.Path(Name)));
      QFile::remove(F.EditorRecord);
    }
  }

  void search_data() {
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QByteArray>>("hits"); // below the searched folder
    QTest::newRow("by name") << "bad*" << ""
                             << QList<QByteArray>{FixtureNames[0], FixtureNames[1], FixtureNames[3], FixtureNames[5]};
    QTest::newRow("by a raw byte of the name") << "*\\xE9" << "" << QList<QByteArray>{FixtureNames[2]};
    QTest::newRow("by content") << "*" << "content-1" << QList<QByteArray>{FixtureNames[1]};
    QTest::newRow("inside a folder with a raw name") << "inner*" << ""
                                                     << QList<QByteArray>{FolderName + '/' + InnerName};
  }

  // Alt+F7 finds exactly the entries meant, and the result rows lead back to them.
  void search() {
    QFETCH(QString, mask);
    QFETCH(QString, text);
    QFETCH(QList<QByteArray>, hits);
    TByteNamesWindow F;
    QVERIFY(F.Start());
    TDialogScript Script({{IsInput, TypeValues({mask, text})}});
    F.Press(Qt::Key_F7, Qt::AltModifier);
    QVERIFY(Script.Finished());
    QVERIFY(InResults(F.Left()));
    QList<QByteArray> Found;
    for (const QString& Row : TCommandWindow::Names(F.Left()))
      Found << EncodeFileName(Row);
    QCOMPARE(Sorted(Found), Sorted(hits));
  }

  // Space on a folder with a raw name counts that folder.
  void folderSize() {
    TByteNamesWindow F;
    QVERIFY(F.Start());
    QVERIFY(F.Choose(FolderName));
    const int Row = F.List()->Row();
    F.Press(Qt::Key_Space);
    QVERIFY(F.List()->Entries()[Row].HasSize);
    QCOMPARE(F.List()->Entries()[Row].Size, InnerSize);
  }

  // Ctrl+Enter puts the name into the command line, and the shell gets its own bytes.
  void commandLineName() {
    const TEnvVar Runs("TERMINAL_RUNS", "1");
    TByteNamesWindow F;
    QVERIFY(F.Start());
    QVERIFY(F.Choose(FixtureNames[0]));
    F.Form->CommandEdit()->setText(QStringLiteral("printf '%s'"));
    F.Press(Qt::Key_Return, Qt::ControlModifier);
    F.Type(QStringLiteral(" > \"$HOME/out.bin\""));
    F.Press(Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(ReadTestFile(F.Home.Path() + QStringLiteral("/out.bin")), FixtureNames[0], 20000);
  }

  // A launcher's {file} reaches the shell as the file's own bytes.
  void launcherFile() {
    const TEnvVar Runs("TERMINAL_RUNS", "1");
    TByteNamesWindow F(TCommandWindow::LaunchersSection(
        {{"Dump", skDefault, "printf '%s' {file} > \"$HOME/out.bin\"", "Ctrl+Alt+D"}}));
    QVERIFY(F.Start());
    for (const QByteArray& Name : {FixtureNames[0], FixtureNames[2]}) {
      QFile::remove(F.Home.Path() + QStringLiteral("/out.bin"));
      QVERIFY(F.Choose(Name));
      F.Press(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
      QTRY_COMPARE_WITH_TIMEOUT(ReadTestFile(F.Home.Path() + QStringLiteral("/out.bin")), EncodeFileName(F.Path(Name)),
                                20000);
    }
  }
};

QTEST_MAIN(TWindowByteNamesTest)
#include "tst_window_bytenames.moc"
