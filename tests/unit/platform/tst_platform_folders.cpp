// Home, settings and temporary folders and the search path, against real folders.
#include "uPlatformFolders.h"
#include "uTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives -1 when the path cannot be read, a value no real mode equals, so a missing folder fails
// the comparison with 0700 instead of passing by chance.
int ModeOf(const QString& Path) {
  struct stat St;
  return stat(QFile::encodeName(Path).constData(), &St) == 0 ? int(St.st_mode & 07777) : -1;
}

// QVERIFY returns only from this helper, so a failure is recorded but the calling test runs on.
// The permissions are set after writing, which makes them independent of the umask.
void MakeFile(const QString& Path, QFileDevice::Permissions Permissions) {
  WriteTestFile(Path, "#!/bin/sh\n");
  QVERIFY(QFile::setPermissions(Path, Permissions));
}

constexpr QFileDevice::Permissions Executable =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
// Differs from Executable only in the missing execute bit, so that bit alone separates found from
// not found.
constexpr QFileDevice::Permissions Plain = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

// The folders under test are derived from environment variables, so the tests point HOME,
// XDG_CONFIG_HOME, PATH and TMPDIR at temporary places through TEnvVar objects whose scope bounds
// the override.
class TPlatformFoldersTest : public QObject {
  Q_OBJECT

private slots:
  void homeDir();
  void envFolder_data();
  void envFolder();
  void ensureSettingsDir();
  void ensureSettingsDirFailure();
  void searchPath_data();
  void searchPath();
  void runTempFolders();
  void removingRunTempFolders_data();
  void removingRunTempFolders();
};

void TPlatformFoldersTest::homeDir() {
  TTestHome Home;
  QCOMPARE(HomeDir(), Home.Path());
  {
    // A slash at the end of HOME must be dropped, or the paths built from it would contain two in
    // a row.
    const TEnvVar Slash("HOME", Home.Path().toUtf8() + '/');
    QCOMPARE(HomeDir(), Home.Path());
  }
  // Without HOME the user's entry in the password database tells.
  const TEnvVar Unset("HOME", std::nullopt);
  QCOMPARE(HomeDir(), QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_dir));
}

void TPlatformFoldersTest::envFolder_data() {
  // The optional keeps a variable that is not set apart from one set to an empty string; both have
  // to lead to the default.
  QTest::addColumn<std::optional<QByteArray>>("ConfigHome");
  QTest::addColumn<QString>("Expected"); // below the test home; "@" = the absolute value given
  QTest::newRow("unset") << std::optional<QByteArray>() << "/.config/parlane";
  QTest::newRow("empty") << std::optional<QByteArray>("") << "/.config/parlane";
  // The XDG base directory rules accept only absolute paths here, so a relative value counts as if
  // it were not set.
  QTest::newRow("relative") << std::optional<QByteArray>("rel/config") << "/.config/parlane";
  QTest::newRow("absolute") << std::optional<QByteArray>("@/elsewhere") << "/elsewhere/parlane";
  QTest::newRow("absolute with trailing slash") << std::optional<QByteArray>("@/elsewhere/") << "/elsewhere/parlane";
}

void TPlatformFoldersTest::envFolder() {
  QFETCH(std::optional<QByteArray>, ConfigHome);
  QFETCH(QString, Expected);
  TTestHome Home;
  // The test home gets its path only now, so the rows carry "@" in its place: "@/elsewhere"
  // becomes the folder elsewhere below that home.
  if (ConfigHome)
    ConfigHome->replace("@", Home.Path().toUtf8());
  const TEnvVar Config("XDG_CONFIG_HOME", ConfigHome);
  QCOMPARE(EnvFolder(QStringLiteral("parlane")), Home.Path() + Expected);
  QCOMPARE(SettingsDir(), Home.Path() + Expected);
  // The older folder lies beside the current one and differs in its capital letter: path() cuts
  // the last component, and /Parlane takes its place.
  QCOMPARE(LegacySettingsDir(), QFileInfo(Home.Path() + Expected).path() + QStringLiteral("/Parlane"));
}

void TPlatformFoldersTest::ensureSettingsDir() {
  TTestHome Home;
  const TEnvVar Config("XDG_CONFIG_HOME", (Home.Path() + QStringLiteral("/not/yet/there")).toUtf8());
  // Asking for the name must not create anything; only EnsureSettingsDir does, here with three
  // missing levels above the folder.
  QVERIFY(!QFileInfo::exists(SettingsDir()));
  QVERIFY(EnsureSettingsDir());
  QVERIFY(QFileInfo(SettingsDir()).isDir());
  // The folder must be open to its owner alone.
  QCOMPARE(ModeOf(SettingsDir()), 0700);
  QVERIFY(EnsureSettingsDir()); // already there
}

void TPlatformFoldersTest::ensureSettingsDirFailure() {
  TTestHome Home;
  const QString File = Home.Path() + QStringLiteral("/a-file");
  WriteTestFile(File, "x");
  {
    const TEnvVar Config("XDG_CONFIG_HOME", File.toUtf8());
    QVERIFY(!EnsureSettingsDir()); // the parent is a file
  }
  // The block above has ended its override, so the settings folder is looked for in the test
  // home's own configuration folder again.
  WriteTestFile(Home.ConfigDir() + QStringLiteral("/parlane"), "x");
  QVERIFY(!EnsureSettingsDir()); // the settings folder's name is taken by a file
}

void TPlatformFoldersTest::searchPath_data() {
  QTest::addColumn<QString>("Name");
  QTest::addColumn<QString>("Found"); // relative to the first search folder's parent; '' = not found
  QTest::newRow("executable in the first folder") << "tool" << "a/tool";
  QTest::newRow("executable in the second folder") << "other" << "b/other";
  // The name exists in both folders, but the first one lacks the execute bit, so the search must
  // go on instead of stopping at the first name that matches.
  QTest::newRow("a later executable beats an earlier plain file") << "both" << "b/both";
  QTest::newRow("plain file") << "plain" << "";
  QTest::newRow("folder") << "sub" << "";
  QTest::newRow("missing") << "parlane-no-such-tool" << "";
  QTest::newRow("empty name") << "" << "";
  QTest::newRow("path to an executable") << "@/a/tool" << "a/tool";
  QTest::newRow("path to a plain file") << "@/a/plain" << "";
  // The file is executable and lies in the current folder, so only the rule about empty PATH
  // entries keeps it from being found.
  QTest::newRow("only in the current folder") << "cwdonly" << "";
}

void TPlatformFoldersTest::searchPath() {
  QFETCH(QString, Name);
  QFETCH(QString, Found);
  QTemporaryDir Dir;
  QVERIFY(Dir.isValid());
  MakeFile(Dir.filePath(QStringLiteral("a/tool")), Executable);
  MakeFile(Dir.filePath(QStringLiteral("a/plain")), Plain);
  MakeFile(Dir.filePath(QStringLiteral("a/both")), Plain);
  MakeFile(Dir.filePath(QStringLiteral("b/both")), Executable);
  MakeFile(Dir.filePath(QStringLiteral("b/other")), Executable);
  QVERIFY(QDir().mkpath(Dir.filePath(QStringLiteral("b/sub"))));
  MakeFile(Dir.filePath(QStringLiteral("cwdonly")), Executable);
  // An empty entry would stand for the current folder, which is never searched.
  const TEnvVar Path("PATH", (Dir.filePath(QStringLiteral("a")) + "::" + Dir.filePath(QStringLiteral("b"))).toUtf8());
  // The current folder is put back before the comparisons, because a failing one returns at once
  // and would leave the process in a folder that is about to be deleted.
  const QString Old = QDir::currentPath();
  QDir::setCurrent(Dir.path());
  // A name with a slash is a path and is checked directly; the rows write "@" because the folder
  // is not known when they are built.
  Name.replace(u'@', Dir.path());
  const QString Expected = Found.isEmpty() ? QString() : Dir.filePath(Found);
  const QString Result = FindOnSearchPath(Name);
  const bool On = IsOnSearchPath(Name);
  QDir::setCurrent(Old);
  QCOMPARE(Result, Expected);
  QCOMPARE(On, !Expected.isEmpty());
}

// A pid above the kernel's greatest (PID_MAX_LIMIT, 2^22): no process can have it, so its run ended.
constexpr qint64 EndedRun = (1 << 22) + 1;

void TPlatformFoldersTest::runTempFolders() {
  QTemporaryDir Temp;
  QVERIFY(Temp.isValid());
  const TEnvVar Var("TMPDIR", QFile::encodeName(Temp.path()));
  const QString First = MakeRunTempFolder(QStringLiteral("parlane-test-"));
  const QString Second = MakeRunTempFolder(QStringLiteral("parlane-test-"));
  // The process id stands between prefix and unique part, and it is what later tells whose folder
  // this is and whether its run has ended.
  const QString Own = QStringLiteral("parlane-test-%1-").arg(getpid());
  for (const QString& Made : {First, Second}) {
    QCOMPARE(QFileInfo(Made).path(), Temp.path());
    QVERIFY2(QFileInfo(Made).fileName().startsWith(Own), qPrintable(Made));
    QVERIFY(QFileInfo(Made).isDir());
    QCOMPARE(ModeOf(Made), 0700);
  }
  QVERIFY(First != Second);
  const TEnvVar Missing("TMPDIR", "/nonexistent/parlane-tmp");
  // When the named folder does not exist the result is empty; there is no fallback to another
  // temporary folder.
  QCOMPARE(MakeRunTempFolder(QStringLiteral("parlane-test-")), QString());
}

void TPlatformFoldersTest::removingRunTempFolders_data() {
  QTest::addColumn<QString>("name"); // %1: a pid, see "pid"
  QTest::addColumn<QString>("pid");  // "ended", "own", or "running" (the test's parent)
  // "folder", "file", "link" (to a folder elsewhere), "foreign" (a folder of another user)
  QTest::addColumn<QString>("kind");
  QTest::addColumn<bool>("leftover"); // RemoveLeftoverTempFolders takes it
  QTest::addColumn<bool>("own");      // RemoveOwnTempFolders takes it
  // clang-format off
  QTest::newRow("a run that ended") << "p-%1-abc" << "ended" << "folder" << true << false;
  QTest::newRow("this run") << "p-%1-abc" << "own" << "folder" << false << true;
  QTest::newRow("another run still going") << "p-%1-abc" << "running" << "folder" << false << false;
  QTest::newRow("another prefix") << "q-%1-abc" << "ended" << "folder" << false << false;
  // Becomes p-x-4194305-abc, which does begin with "p-", but what follows is no process id, so the
  // folder belongs to another prefix.
  QTest::newRow("a longer prefix") << "p-x-%1-abc" << "ended" << "folder" << false << false;
  QTest::newRow("no process id") << "p-abc" << "ended" << "folder" << false << false;
  // The name ends after the process id, so it lacks the dash and unique part that
  // MakeRunTempFolder's names have.
  QTest::newRow("no unique part") << "p-%1" << "ended" << "folder" << false << false;
  QTest::newRow("a file") << "p-%1-abc" << "ended" << "file" << false << false;
  QTest::newRow("a link to a folder") << "p-%1-abc" << "ended" << "link" << false << false;
  QTest::newRow("another user's folder") << "p-%1-abc" << "ended" << "foreign" << false << false;
  // clang-format on
}

// Each way of removing run folders takes exactly its own kind, with what they hold, and never what a
// link leads to.
void TPlatformFoldersTest::removingRunTempFolders() {
  QFETCH(QString, name);
  QFETCH(QString, pid);
  QFETCH(QString, kind);
  QFETCH(bool, leftover);
  QFETCH(bool, own);
  if (kind == QLatin1String("foreign") && geteuid() != 0)
    QSKIP("needs root to make a folder that belongs to another user");
  QTemporaryDir Temp;
  QVERIFY(Temp.isValid());
  QVERIFY(QDir().mkpath(Temp.path() + QStringLiteral("/tmp")));
  // TMPDIR is a subfolder, so the link's destination lies outside the place being cleared and its
  // survival can be checked.
  const TEnvVar Var("TMPDIR", QFile::encodeName(Temp.path() + QStringLiteral("/tmp")));
  const QString Elsewhere = Temp.path() + QStringLiteral("/elsewhere");
  WriteTestFile(Elsewhere + QStringLiteral("/kept.txt"), "k");
  // The parent process is certainly alive while the test runs, which makes it a handy example of
  // another run still going.
  const qint64 Pid = pid == QLatin1String("own") ? getpid() : pid == QLatin1String("running") ? getppid() : EndedRun;
  const QString Entry = Temp.path() + QStringLiteral("/tmp/") + name.arg(Pid);
  // Both removals are tried on a freshly made entry, so each row also checks that the other
  // function leaves it alone.
  for (const bool Leftovers : {true, false}) {
    if (kind == QLatin1String("file")) {
      WriteTestFile(Entry, "f");
    } else if (kind == QLatin1String("link")) {
      QVERIFY(QFile::link(Elsewhere, Entry));
    } else {
      WriteTestFile(Entry + QStringLiteral("/sub/copy.txt"), "c");
      if (kind == QLatin1String("foreign"))
        QCOMPARE(chown(QFile::encodeName(Entry).constData(), 65534, 65534), 0);
    }
    if (Leftovers)
      RemoveLeftoverTempFolders(QStringLiteral("p-"));
    else
      RemoveOwnTempFolders(QStringLiteral("p-"));
    const bool Gone = Leftovers ? leftover : own;
    // exists() follows links and would miss a dangling one, so the link itself is asked for too.
    QCOMPARE(QFileInfo(Entry).exists() || QFileInfo(Entry).isSymLink(), !Gone);
    QVERIFY(QFileInfo::exists(Elsewhere + QStringLiteral("/kept.txt")));
    // Clears the way for the second round. QFile::remove comes first because it deletes a file or
    // the link itself and fails on a folder; removing recursively through the link would empty the
    // folder it leads to.
    if (!Gone)
      QVERIFY(QFile::remove(Entry) || QDir(Entry).removeRecursively());
  }
}

QTEST_GUILESS_MAIN(TPlatformFoldersTest)
#include "tst_platform_folders.moc"
