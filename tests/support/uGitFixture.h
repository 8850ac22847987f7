#pragma once
// A git of the test program's own: the search path holds only git, no system configuration, a global
// configuration of the test, a fixed author and committer. The program looks git up once per process,
// so one TGitSetup is made before anything asks for git (initTestCase) and lives to the end.

#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uPlatformRun.h"
#include "uReplacementFile.h"
#include "uTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

class TGitSetup {
public:
  TGitSetup()
      : FNoSystem("GIT_CONFIG_NOSYSTEM", "1"), FGlobal("GIT_CONFIG_GLOBAL", EncodeFileName(GlobalConfig())),
        FAuthor("GIT_AUTHOR_NAME", "Parlane Test"), FAuthorMail("GIT_AUTHOR_EMAIL", "test@parlane.invalid"),
        FCommitter("GIT_COMMITTER_NAME", "Parlane Test"), FCommitterMail("GIT_COMMITTER_EMAIL", "test@parlane.invalid"),
        FLanguage("LC_ALL", "C") {
    WriteTestFile(GlobalConfig(), "[init]\n\tdefaultBranch = main\n[advice]\n\tdetachedHead = false\n");
    FHasGit = FPath.AddSystem(QStringLiteral("git"));
  }

  bool HasGit() const { return FHasGit; }
  // A new empty folder for repositories, below the test's home.
  QString NewFolder() {
    const QString Dir = FHome.Path() + QStringLiteral("/r%1").arg(++FFolders);
    QDir().mkpath(Dir);
    return Dir;
  }

  // Runs git with Args in Folder through the system's git; true when it succeeds. Its output goes to
  // Output, else into the test's log when git fails.
  static bool Git(const QString& Folder, const QStringList& Args, QString* Output = nullptr) {
    QString Text;
    const int ExitCode = RunAndCapture(SystemProgram(QStringLiteral("git")), Args, Folder, Text);
    if (Output)
      *Output = Text.trimmed();
    else if (ExitCode != 0)
      qWarning("git %s: %s", qPrintable(Args.join(u' ')), qPrintable(Text));
    return ExitCode == 0;
  }
  // Writes Data to the file Path byte for byte, whatever its name holds; its parent folders are made.
  static bool WriteFile(const QString& Path, const QByteArray& Data) {
    QDir().mkpath(ParentFolder(Path));
    TReplacementFile File(Path);
    return File.Write(Data) == 0 && File.Commit() == 0;
  }
  // WriteFile, and the file may be run.
  static bool WriteProgram(const QString& Path, const QByteArray& Script) {
    return WriteFile(Path, Script) && QFile::setPermissions(Path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // A new repository Folder with the files given (relative name, contents) in its first commit.
  static bool InitRepo(const QString& Folder, const QList<std::pair<QString, QByteArray>>& Files) {
    QDir().mkpath(Folder);
    if (!Git(Folder, {QStringLiteral("init"), QStringLiteral("-q")}))
      return false;
    for (const auto& [Name, Data] : Files)
      if (!WriteFile(Folder + u'/' + Name, Data))
        return false;
    return Files.isEmpty() || CommitAll(Folder, QStringLiteral("first"));
  }
  static bool CommitAll(const QString& Folder, const QString& Message) {
    return Git(Folder, {QStringLiteral("add"), QStringLiteral("-A")}) &&
           Git(Folder, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), Message});
  }
  // Puts FIFOs in place of the index and of the refs (packed first) of the repository Folder: git
  // then waits for good when it opens them, as on a hung network file system.
  static bool BlockWithFifos(const QString& Folder) {
    if (!Git(Folder, {QStringLiteral("pack-refs"), QStringLiteral("--all")}))
      return false;
    for (const char* Name : {"/.git/index", "/.git/packed-refs"}) {
      const QByteArray Path = EncodeFileName(Folder + QString::fromLatin1(Name));
      if (::unlink(Path.constData()) != 0 || ::mkfifo(Path.constData(), 0600) != 0)
        return false;
    }
    return true;
  }

private:
  QString GlobalConfig() const { return FHome.Path() + QStringLiteral("/gitconfig"); }

  TTestHome FHome;
  TEnvVar FNoSystem, FGlobal, FAuthor, FAuthorMail, FCommitter, FCommitterMail, FLanguage;
  TTestPath FPath;
  bool FHasGit = false;
  int FFolders = 0;
};
