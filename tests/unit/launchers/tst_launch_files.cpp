// Folder launcher files: the nearest file wins, reading the settings layout, the template, and the
// reload when the file that applies or its time changes, with the digest of the bytes read.
#include "uLaunchFiles.h"
#include "uTestSupport.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

class TLaunchFilesTest : public QObject {
  Q_OBJECT

private slots:
  void findNearest();
  void load_data();
  void load();
  void createTemplate();
  void reloadOnChange();
};

// Builds up files in nested folders step by step; each new file is meant to change which one
// applies, so the order of the steps matters.
void TLaunchFilesTest::findNearest() {
  QTemporaryDir Tmp;
  const QString Root = Tmp.path(), A = Root + "/a", B = A + "/b";
  QVERIFY(QDir().mkpath(B));
  // The order of the names is their rank within one folder.
  const QString First = LauncherFileNames()[0], Second = LauncherFileNames()[1];
  // An empty file is enough: the search goes by name and place, not by content.
  WriteTestFile(Root + u'/' + First, "");
  QCOMPARE(FindLauncherFile(B), Root + u'/' + First);
  // The nearer folder counts before the rank of the name: the second name in a wins over the first
  // name in its parent.
  WriteTestFile(A + u'/' + Second, "");
  QCOMPARE(FindLauncherFile(B + u'/'), A + u'/' + Second);
  // Within one folder the first name wins.
  WriteTestFile(A + u'/' + First, "");
  QCOMPARE(FindLauncherFile(B), A + u'/' + First);
  QCOMPARE(FindLauncherFile(A), A + u'/' + First);
  QVERIFY(QDir().mkpath(B + u'/' + First)); // a folder of that name is no launcher file
  QCOMPARE(FindLauncherFile(B), A + u'/' + First);
  QCOMPARE(FindLauncherFile(QString()), QString());
  // Another user's file, as one planted in a shared folder, is passed over for the next one up.
  QVERIFY(::chown(QFile::encodeName(A + u'/' + First).constData(), 65534, 65534) == 0 || ::geteuid() != 0);
  // Only root can give a file away, so the check is limited to that case. The first name in a now
  // has another owner, which leaves the second name beside it as the nearest.
  if (::geteuid() == 0)
    QCOMPARE(FindLauncherFile(B), A + u'/' + Second);
}

void TLaunchFilesTest::load_data() {
  QTest::addColumn<QByteArray>("Content");
  QTest::addColumn<TLauncherList>("Launchers");
  // The byte order mark is skipped, Launcher1 is left out because it has no name, and the missing
  // Shell of Launcher2 means the default one. Count=3 thus gives two launchers.
  QTest::newRow("settings layout")
      << QByteArray("\xEF\xBB\xBF[Launchers]\nCount=3\n[Launcher0]\nName=Build\nShell=powershell\nCommand=make {file}\n"
                    "Hotkey=Ctrl+Alt+B\n[Launcher1]\nCommand=no name\n[Launcher2]\nName=T\xC3\xABst\n")
      << TLauncherList{{"Build", skPowerShell, "make {file}", "Ctrl+Alt+B"},
                       {QStringLiteral("T\u00EBst"), skDefault, "", ""}};
  // The count is only an upper bound; sections that do not exist add no empty launchers.
  QTest::newRow("count beyond the sections")
      << QByteArray("[Launchers]\nCount=99999\n[Launcher0]\nName=A\n") << TLauncherList{{"A", skDefault, "", ""}};
  // Without a count no section is read, even if it is there.
  QTest::newRow("no count") << QByteArray("[Launcher0]\nName=A\n") << TLauncherList{};
  // The zero byte is added as a character, since a string literal would end at it. The section
  // behind it still has to be read.
  QTest::newRow("NUL byte") << QByteArray("[Launchers]\nCount=1\n") + '\0' + "\n[Launcher0]\nName=A\n"
                            << TLauncherList{{"A", skDefault, "", ""}};
  // The length is given because the text starts with a zero byte and would otherwise count as
  // empty.
  QTest::newRow("not an INI file") << QByteArray("\x00\x01garbage", 9) << TLauncherList{};
}

void TLaunchFilesTest::load() {
  QFETCH(QByteArray, Content);
  QFETCH(TLauncherList, Launchers);
  QTemporaryDir Tmp;
  const QString File = Tmp.path() + "/l.ini";
  WriteTestFile(File, Content);
  // The stale entry shows that loading replaces the list instead of adding to it.
  TLauncherList List{{"stale", skDefault, "", ""}};
  LoadLauncherFile(File, List);
  QCOMPARE(List, Launchers);
  List = {{"stale", skDefault, "", ""}};
  // A file that does not exist empties the list and throws nothing.
  LoadLauncherFile(Tmp.path() + "/missing.ini", List);
  QVERIFY(List.isEmpty());
}

void TLaunchFilesTest::createTemplate() {
  QTemporaryDir Tmp;
  const QString Expected = Tmp.path() + u'/' + LauncherFileNames()[0];
  // An existing file is replaced; the old text must not survive in the template.
  WriteTestFile(Expected, "old");
  QCOMPARE(CreateLauncherFile(Tmp.path() + u'/'), Expected);
  const QByteArray Text = ReadTestFile(Expected);
  QVERIFY(!Text.startsWith("\xEF\xBB\xBF"));
  const QList<QByteArray> Lines = Text.split('\n');
  QCOMPARE(Lines.size(), 12); // eleven lines, each ended
  QVERIFY(Lines[5].isEmpty());
  QCOMPARE(FindLauncherFile(Tmp.path()), Expected);
  // The template has to be readable by the loader and give one working launcher.
  TLauncherList List;
  LoadLauncherFile(Expected, List);
  QCOMPARE(List, (TLauncherList{{"Build", skDefault, "make", ""}}));
  // A missing folder is an error and is not created.
  QVERIFY_THROWS_EXCEPTION(Exception, CreateLauncherFile(Tmp.path() + "/no/such/folder"));
}

void TLaunchFilesTest::reloadOnChange() {
  QTemporaryDir Tmp;
  const QString Sub = Tmp.path() + "/sub";
  QVERIFY(QDir().mkpath(Sub));
  // The object remembers the file name, its time and its digest between calls; the return value of
  // Reload tells whether anything changed since the last one.
  TFolderLaunchers F;
  QVERIFY(!F.Reload(Sub)); // nothing applies, nothing was read
  const QString File = Tmp.path() + u'/' + LauncherFileNames()[0];
  // Sets the time explicitly, because two quick writes could otherwise get the same one and the
  // change would go unseen.
  auto Write = [&](const QByteArray& Name, const QDateTime& Time) {
    WriteTestFile(File, "[Launchers]\nCount=1\n[Launcher0]\nName=" + Name + "\n");
    QFile Handle(File);
    QVERIFY(Handle.open(QIODevice::ReadWrite));
    QVERIFY(Handle.setFileTime(Time, QFileDevice::FileModificationTime));
  };
  // Digests the file as it is now, which differs from F.Digest when a change has not been noticed.
  const auto DigestOf = [&] {
    return QCryptographicHash::hash(ReadTestFile(File), QCryptographicHash::Sha256).toHex();
  };
  const QDateTime T0 = QDateTime::currentDateTime().addSecs(-100);
  Write("One", T0);
  QVERIFY(F.Reload(Sub));
  QCOMPARE(F.FileName, File);
  QCOMPARE(F.Launchers, (TLauncherList{{"One", skDefault, "", ""}}));
  QCOMPARE(F.Digest, DigestOf());
  // Same file and same time, so nothing is read again.
  QVERIFY(!F.Reload(Sub));
  Write("Two", T0.addSecs(10));
  QVERIFY(F.Reload(Sub));
  QCOMPARE(F.Launchers.first().Name, QStringLiteral("Two"));
  const QByteArray Two = DigestOf();
  QCOMPARE(F.Digest, Two);
  Write("Three", T0.addSecs(10)); // same time: not seen, the digest stays that of what was read ...
  QVERIFY(!F.Reload(Sub));
  QCOMPARE(F.Digest, Two);
  // No file here has this time, so the next comparison is bound to differ.
  F.Stamp = -1; // ... until a reload is asked for
  QVERIFY(F.Reload(Sub));
  QCOMPARE(F.Launchers.first().Name, QStringLiteral("Three"));
  QCOMPARE(F.Digest, DigestOf());
  QVERIFY(F.Digest != Two);
  // Losing the file counts as a change: Reload returns true once more and clears name, list and
  // digest.
  QVERIFY(QFile::remove(File));
  QVERIFY(F.Reload(Sub));
  QCOMPARE(F.FileName, QString());
  QVERIFY(F.Launchers.isEmpty());
  QVERIFY(F.Digest.isEmpty());
}

QTEST_GUILESS_MAIN(TLaunchFilesTest)
#include "tst_launch_files.moc"
