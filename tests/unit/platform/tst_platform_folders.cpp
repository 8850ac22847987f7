// Home, settings and temporary folders and the search path, against real folders.
#include "uPlatform.h"
#include "uTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Permission bits of Path, with set-id and sticky bits kept, so that a comparison with 0700 also
// fails when one of those is set. A path that stat cannot read gives -1, which equals no mode.
int ModeOf(const QString& Path) {
  struct stat St;
  return stat(QFile::encodeName(Path).constData(), &St) == 0 ? int(St.st_mode & 07777) : -1;
}

// The callers make no folder first, so they count on WriteTestFile to create a missing one such as
// "a" or "b". The permissions are set after the writing, so the umask has no say in them. A
// failing QVERIFY here leaves only this helper; the test that called it goes on.
void MakeFile(const QString& Path, QFileDevice::Permissions Permissions) {
  WriteTestFile(Path, "#!/bin/sh\n");
  QVERIFY(QFile::setPermissions(Path, Permissions));
}

// The two sets differ only in the owner's execute bit. With no execute bit at all, Linux refuses
// to run a plain file even for root, so the search cases hold under root too.
constexpr QFileDevice::Permissions Executable =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions Plain = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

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
  void privateTempDir_data();
  void privateTempDir();
  void privateTempDirFailure();
};

void TPlatformFoldersTest::homeDir() {
  TTestHome Home;
  QCOMPARE(HomeDir(), Home.Path());
  {
    // A trailing slash has to go: callers append "/..." to the result, and folder paths are
    // compared as text.
    const TEnvVar Slash("HOME", Home.Path().toUtf8() + '/');
    QCOMPARE(HomeDir(), Home.Path());
  }
  // Without HOME the user's entry in the password database tells.
  const TEnvVar Unset("HOME", std::nullopt);
  // The effective user counts here, not the real one; the two differ in a set-id program.
  QCOMPARE(HomeDir(), QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_dir));
}

void TPlatformFoldersTest::envFolder_data() {
  // The optional keeps an unset variable (no value) apart from one set to empty text. Both must
  // lead to the same default, as must a relative path.
  QTest::addColumn<std::optional<QByteArray>>("ConfigHome");
  QTest::addColumn<QString>("Expected"); // below the test home; "@" = the absolute value given
  QTest::newRow("unset") << std::optional<QByteArray>() << "/.config/parlane";
  QTest::newRow("empty") << std::optional<QByteArray>("") << "/.config/parlane";
  QTest::newRow("relative") << std::optional<QByteArray>("rel/config") << "/.config/parlane";
  // The home folder is only known once the test has made it, so the row writes "@" and envFolder()
  // puts the real path in. With home /h, "@/elsewhere" becomes /h/elsewhere and the result must be
  // /h/elsewhere/parlane.
  QTest::newRow("absolute") << std::optional<QByteArray>("@/elsewhere") << "/elsewhere/parlane";
  QTest::newRow("absolute with trailing slash") << std::optional<QByteArray>("@/elsewhere/") << "/elsewhere/parlane";
}

void TPlatformFoldersTest::envFolder() {
  QFETCH(std::optional<QByteArray>, ConfigHome);
  QFETCH(QString, Expected);
  TTestHome Home;
  if (ConfigHome)
    ConfigHome->replace("@", Home.Path().toUtf8());
  // Declared after Home, so this override is also destroyed before it.
  const TEnvVar Config("XDG_CONFIG_HOME", ConfigHome);
  QCOMPARE(EnvFolder(QStringLiteral("parlane")), Home.Path() + Expected);
  QCOMPARE(SettingsDir(), Home.Path() + Expected);
  // The legacy folder is a sibling that differs only in its capital letter: path() cuts the last
  // part off /h/.config/parlane, which leaves /h/.config/Parlane.
  QCOMPARE(LegacySettingsDir(), QFileInfo(Home.Path() + Expected).path() + QStringLiteral("/Parlane"));
}

void TPlatformFoldersTest::ensureSettingsDir() {
  TTestHome Home;
  // Three levels are missing below the home folder, and the settings folder itself makes a fourth.
  // EnsureSettingsDir() has to create them all.
  const TEnvVar Config("XDG_CONFIG_HOME", (Home.Path() + QStringLiteral("/not/yet/there")).toUtf8());
  // Asking for the path must not create the folder.
  QVERIFY(!QFileInfo::exists(SettingsDir()));
  QVERIFY(EnsureSettingsDir());
  QVERIFY(QFileInfo(SettingsDir()).isDir());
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
  // This part needs the override above to have ended with its block, so that the settings folder
  // is again the one below Home.ConfigDir().
  WriteTestFile(Home.ConfigDir() + QStringLiteral("/parlane"), "x");
  QVERIFY(!EnsureSettingsDir()); // the settings folder's name is taken by a file
}

void TPlatformFoldersTest::searchPath_data() {
  QTest::addColumn<QString>("Name");
  QTest::addColumn<QString>("Found"); // relative to the first search folder's parent; '' = not found
  QTest::newRow("executable in the first folder") << "tool" << "a/tool";
  QTest::newRow("executable in the second folder") << "other" << "b/other";
  // The first match by name does not end the search: a/both has no execute bit, so b/both is the
  // answer.
  QTest::newRow("a later executable beats an earlier plain file") << "both" << "b/both";
  QTest::newRow("plain file") << "plain" << "";
  // Folders normally carry execute bits as well, so a test of the permission alone would accept
  // b/sub.
  QTest::newRow("folder") << "sub" << "";
  QTest::newRow("missing") << "parlane-no-such-tool" << "";
  QTest::newRow("empty name") << "" << "";
  // A name with a slash is taken as a path and not looked up in the folders of PATH, but the file
  // must still be executable.
  QTest::newRow("path to an executable") << "@/a/tool" << "a/tool";
  QTest::newRow("path to a plain file") << "@/a/plain" << "";
  // The file lies in the folder that searchPath() makes current, and PATH there has an empty entry
  // between "a" and "b". Finding it would mean that entry was searched.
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
  // The current folder belongs to the whole process. Both results are therefore kept in variables
  // and the old folder is restored before the first QCOMPARE, because a failing QCOMPARE returns
  // at once and would leave later tests inside a deleted folder.
  const QString Old = QDir::currentPath();
  QDir::setCurrent(Dir.path());
  Name.replace(u'@', Dir.path());
  const QString Expected = Found.isEmpty() ? QString() : Dir.filePath(Found);
  const QString Result = FindOnSearchPath(Name);
  const bool On = IsOnSearchPath(Name);
  QDir::setCurrent(Old);
  QCOMPARE(Result, Expected);
  // The yes-or-no form must agree with the lookup in every row.
  QCOMPARE(On, !Expected.isEmpty());
}

void TPlatformFoldersTest::privateTempDir_data() {
  QTest::addColumn<QString>("Runtime"); // "home" = the test home's own runtime folder
  QTest::addColumn<bool>("UsesRuntime");
  QTest::newRow("runtime folder of ours") << "home" << true;
  QTest::newRow("no runtime folder") << "" << false;
  QTest::newRow("runtime folder missing") << "missing" << false;
  QTest::newRow("runtime path is a file") << "file" << false;
  QTest::newRow("runtime folder of another user") << "foreign" << false;
}

void TPlatformFoldersTest::privateTempDir() {
  QFETCH(QString, Runtime);
  QFETCH(bool, UsesRuntime);
  TTestHome Home;
  const QString Own = Home.Path() + QStringLiteral("/run");
  // "home" matches none of the branches below and keeps this path. The empty row keeps it too, but
  // there the variable is unset and the path goes unused.
  QString RuntimePath = Own;
  if (Runtime == QLatin1String("missing")) {
    RuntimePath = Home.Path() + QStringLiteral("/missing");
  } else if (Runtime == QLatin1String("file")) {
    RuntimePath = Home.Path() + QStringLiteral("/file");
    WriteTestFile(RuntimePath, "x");
  } else if (Runtime == QLatin1String("foreign")) {
    if (geteuid() != 0)
      QSKIP("needs root to make a folder that belongs to another user");
    RuntimePath = Home.Path() + QStringLiteral("/foreign");
    QVERIFY(QDir().mkpath(RuntimePath));
    // Mode and contents stay usable, so only the owner can be the reason to turn this folder down.
    QCOMPARE(chown(QFile::encodeName(RuntimePath).constData(), 65534, 65534), 0);
  }
  const TEnvVar Var("XDG_RUNTIME_DIR", Runtime.isEmpty() ? std::nullopt : std::optional(RuntimePath.toUtf8()));
  // Two calls with the same prefix must give two different folders.
  const QString First = MakePrivateTempDir(QStringLiteral("parlane-test-"));
  const QString Second = MakePrivateTempDir(QStringLiteral("parlane-test-"));
  const QString Base = UsesRuntime ? Own : QDir::tempPath();
  for (const QString& Made : {First, Second}) {
    // The new folder must sit directly in the base folder, not deeper.
    QCOMPARE(QFileInfo(Made).path(), Base);
    QVERIFY(QFileInfo(Made).fileName().startsWith(QLatin1String("parlane-test-")));
    QVERIFY(QFileInfo(Made).isDir());
    QCOMPARE(ModeOf(Made), 0700);
  }
  QVERIFY(First != Second);
  // In the fallback rows the folders lie in the general temporary folder, outside the test home,
  // so they have to be removed here.
  QDir(First).removeRecursively();
  QDir(Second).removeRecursively();
}

void TPlatformFoldersTest::privateTempDirFailure() {
  const TEnvVar Runtime("XDG_RUNTIME_DIR", std::nullopt);
  // With no runtime folder the choice falls on QDir::tempPath(), which follows TMPDIR on Unix.
  // That folder does not exist, so the result must be an empty string and not the path that could
  // not be made.
  const TEnvVar Temp("TMPDIR", "/nonexistent/parlane-tmp");
  QCOMPARE(MakePrivateTempDir(QStringLiteral("parlane-test-")), QString());
}

// The guiless main makes a QCoreApplication, so no display is needed. The moc include must follow
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TPlatformFoldersTest)
#include "tst_platform_folders.moc"
