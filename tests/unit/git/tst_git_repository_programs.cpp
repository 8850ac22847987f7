// A browsed repository is outside input: no program that its own configuration names may start while
// the program reads it (status, branches, worktrees, the diff of a file, what a switch would run) or
// switches its branch without the user's yes; with the yes, its hooks and filters do run. Each case is
// one way for a repository to start a program, with its .git as a folder, as a "gitdir:" file and as a
// link; the same steps through the system's git start it, so each way is a working one. A filter
// driver of the user's own configuration keeps working.
#include "uGit.h"
#include "uGitFixture.h"
#include "uPlatformEntries.h"

#include <QTest>
#include <arpa/inet.h>
#include <atomic>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Answers every HTTP request on a loopback port with 401 and a Basic challenge, so a git that
// fetches from it looks for a password.
class TChallengeServer {
public:
  TChallengeServer() : FFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Size = sizeof(Address);
    if (FFd < 0 || ::bind(FFd, reinterpret_cast<sockaddr*>(&Address), Size) != 0 || ::listen(FFd, 8) != 0 ||
        ::getsockname(FFd, reinterpret_cast<sockaddr*>(&Address), &Size) != 0)
      return;
    FPort = ntohs(Address.sin_port);
    FThread = std::thread([this] { Serve(); });
  }
  ~TChallengeServer() {
    FStop = true;
    if (FThread.joinable())
      FThread.join();
    if (FFd >= 0)
      ::close(FFd);
  }
  quint16 Port() const { return FPort; }

private:
  void Serve() {
    while (!FStop) {
      pollfd Listening{FFd, POLLIN, 0};
      if (::poll(&Listening, 1, 50) <= 0)
        continue;
      const int Client = ::accept4(FFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (Client < 0)
        continue;
      QByteArray Request;
      char Buffer[4096];
      pollfd Reading{Client, POLLIN, 0};
      while (!Request.contains("\r\n\r\n") && ::poll(&Reading, 1, 2000) > 0) {
        const ssize_t Got = ::read(Client, Buffer, sizeof(Buffer));
        if (Got <= 0)
          break;
        Request.append(Buffer, Got);
      }
      static const QByteArray Answer = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\n"
                                       "Content-Length: 0\r\nConnection: close\r\n\r\n";
      if (::write(Client, Answer.constData(), size_t(Answer.size())) < 0)
        qWarning("the challenge server could not answer");
      ::close(Client);
    }
  }

  int FFd;
  quint16 FPort = 0;
  std::atomic<bool> FStop = false;
  std::thread FThread;
};

// The ways a repository can name a program: the settings of its configuration that name the
// program (written as %1), the attributes that put the program to work, and what else it takes.
struct TWay {
  const char* Name;
  QList<std::pair<QString, QString>> Settings;
  QByteArray Attributes;
  enum { wNothing, wHooksFolder, wGitHook, wInclude, wWorktreeConfig, wLazyFetch } Extra;
  bool Shows; // the system's git starts it without a terminal
};

// A program that notes its start in the marker file and fails.
QByteArray MarkerScript(const QString& Marker) {
  return "#!/bin/sh\necho \"$0 $*\" >> '" + EncodeFileName(Marker) + "'\nexit 1\n";
}

} // namespace

class TGitRepositoryProgramsTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void nothingStartsUnasked_data();
  void nothingStartsUnasked();
  void aSwitchTheUserAllowedRunsThem();
  void whatASwitchWouldRun();
  void theUsersOwnFilterKeepsWorking();

private:
  // A repository at Base/repo with f.txt and g.txt on main and g.txt changed on "other", its .git
  // laid out as Layout says, and f.txt changed to a text of the same size (git must read it to tell).
  QString MakeRepo(const QString& Base, const QString& Layout, const QByteArray& Attributes) const;
  // The system git's steps that match what the program does.
  static void SystemGitSteps(const QString& Repo);
  static QString GitDir(const QString& Repo) { return ResolveGitDir(Repo); }
  QList<TWay> Ways() const;

  std::unique_ptr<TGitSetup> FGit;
  std::unique_ptr<TChallengeServer> FServer;
  std::unique_ptr<TEnvVar> FNoPrompt, FNoAskPass, FNoSshAskPass;
};

void TGitRepositoryProgramsTest::initTestCase() {
  FGit = std::make_unique<TGitSetup>();
  QVERIFY2(FGit->HasGit(), "git is a build dependency (scripts/install-deps)");
  QVERIFY(FindGit());
  FServer = std::make_unique<TChallengeServer>();
  QVERIFY(FServer->Port() != 0);
  // The system's git of the control steps never asks on a terminal.
  FNoPrompt = std::make_unique<TEnvVar>("GIT_TERMINAL_PROMPT", "0");
  FNoAskPass = std::make_unique<TEnvVar>("GIT_ASKPASS", std::nullopt);
  FNoSshAskPass = std::make_unique<TEnvVar>("SSH_ASKPASS", std::nullopt);
}

QString TGitRepositoryProgramsTest::MakeRepo(const QString& Base, const QString& Layout,
                                             const QByteArray& Attributes) const {
  const QString Repo = Base + QStringLiteral("/repo");
  const QString Store = Base + QStringLiteral("/store.git");
  if (!TGitSetup::InitRepo(Repo, {{"f.txt", "old line\n"}, {"g.txt", "main\n"}, {".gitattributes", Attributes}}) ||
      !TGitSetup::Git(Repo, {"checkout", "-q", "-b", "other"}) ||
      !TGitSetup::WriteFile(Repo + QStringLiteral("/g.txt"), "other\n") || !TGitSetup::CommitAll(Repo, "other") ||
      !TGitSetup::Git(Repo, {"checkout", "-q", "main"}) ||
      !TGitSetup::WriteFile(Repo + QStringLiteral("/f.txt"), "new line\n"))
    return {};
  if (Layout == QLatin1String("folder"))
    return Repo;
  if (!QDir().rename(Repo + QStringLiteral("/.git"), Store))
    return {};
  const bool Made = Layout == QLatin1String("link")
                        ? QFile::link(Store, Repo + QStringLiteral("/.git"))
                        : TGitSetup::WriteFile(Repo + QStringLiteral("/.git"), "gitdir: ../store.git\n");
  return Made ? Repo : QString();
}

void TGitRepositoryProgramsTest::SystemGitSteps(const QString& Repo) {
  QString Ignored;
  for (const QStringList& Args : {QStringList{"status", "--porcelain"}, QStringList{"diff", "HEAD", "--", "f.txt"},
                                  QStringList{"switch", "-q", "other"}, QStringList{"switch", "-q", "main"}})
    TGitSetup::Git(Repo, Args, &Ignored);
}

QList<TWay> TGitRepositoryProgramsTest::Ways() const {
  const QString Url = QStringLiteral("http://127.0.0.1:%1/x").arg(FServer->Port());
  return {
      {"clean filter", {{"filter.x.clean", "%1"}}, "*.txt filter=x\n", TWay::wNothing, true},
      {"smudge filter", {{"filter.x.smudge", "%1"}}, "*.txt filter=x\n", TWay::wNothing, true},
      {"process filter", {{"filter.x.process", "%1"}}, "*.txt filter=x\n", TWay::wNothing, true},
      {"required filter", {{"filter.x.clean", "%1"}, {"filter.x.required", "true"}}, "*.txt filter=x\n",
       TWay::wNothing, true},
      {"filter of an included file", {}, "*.txt filter=x\n", TWay::wInclude, true},
      {"filter of the worktree configuration", {}, "*.txt filter=x\n", TWay::wWorktreeConfig, true},
      {"file-system monitor", {{"core.fsmonitor", "%1"}}, "", TWay::wNothing, true},
      {"hooks folder", {}, "", TWay::wHooksFolder, true},
      {"hook in the git folder", {}, "", TWay::wGitHook, true},
      {"external diff", {{"diff.external", "%1"}}, "", TWay::wNothing, true},
      {"diff driver", {{"diff.x.command", "%1"}}, "*.txt diff=x\n", TWay::wNothing, true},
      {"text conversion", {{"diff.x.textconv", "%1"}}, "*.txt diff=x\n", TWay::wNothing, true},
      {"pager", {{"core.pager", "%1"}, {"pager.status", "%1"}, {"pager.diff", "%1"}}, "", TWay::wNothing, false},
      {"ssh command", {{"core.sshCommand", "%1"}, {"remote.origin.url", "ssh://parlane.invalid/x"}}, "",
       TWay::wLazyFetch, true},
      {"password program", {{"core.askPass", "%1"}, {"remote.origin.url", Url}}, "", TWay::wLazyFetch, true},
      {"credential helper", {{"credential.helper", "!%1"}, {"remote.origin.url", Url}}, "", TWay::wLazyFetch, true}};
}

void TGitRepositoryProgramsTest::nothingStartsUnasked_data() {
  QTest::addColumn<int>("Way");
  QTest::addColumn<QString>("Layout");
  const QList<TWay> All = Ways();
  for (int Way = 0; Way < All.size(); ++Way)
    for (const char* Layout : {"folder", "gitdir file", "link"})
      QTest::addRow("%s, .git a %s", All[Way].Name, Layout) << Way << QString::fromLatin1(Layout);
}

void TGitRepositoryProgramsTest::nothingStartsUnasked() {
  QFETCH(int, Way);
  QFETCH(QString, Layout);
  const TWay W = Ways()[Way];

  const QString Base = FGit->NewFolder();
  const QString Marker = Base + QStringLiteral("/started");
  const QString Program = Base + QStringLiteral("/program");
  QVERIFY(TGitSetup::WriteProgram(Program, MarkerScript(Marker)));
  const QString Repo = MakeRepo(Base, Layout, W.Attributes);
  QVERIFY(!Repo.isEmpty());
  const QString Git = GitDir(Repo);
  for (const auto& [Key, Value] : W.Settings)
    QVERIFY(TGitSetup::Git(Repo, {"config", Key, QString(Value).replace(QStringLiteral("%1"), Program)}));
  const QByteArray Filter = "[filter \"x\"]\n\tclean = " + EncodeFileName(Program) + "\n";
  switch (W.Extra) {
  case TWay::wNothing:
    break;
  case TWay::wHooksFolder:
    QVERIFY(TGitSetup::WriteProgram(Base + QStringLiteral("/hooks/post-checkout"), MarkerScript(Marker)));
    QVERIFY(TGitSetup::Git(Repo, {"config", "core.hooksPath", Base + QStringLiteral("/hooks")}));
    break;
  case TWay::wGitHook:
    QVERIFY(TGitSetup::WriteProgram(Git + QStringLiteral("/hooks/post-checkout"), MarkerScript(Marker)));
    break;
  case TWay::wInclude:
    QVERIFY(TGitSetup::WriteFile(Git + QStringLiteral("/evil.inc"), Filter));
    QVERIFY(TGitSetup::Git(Repo, {"config", "includeIf.onbranch:main.path", "evil.inc"}));
    QVERIFY(TGitSetup::Git(Repo, {"config", "includeIf.onbranch:other.path", "evil.inc"}));
    break;
  case TWay::wWorktreeConfig:
    QVERIFY(TGitSetup::Git(Repo, {"config", "core.repositoryformatversion", "1"}));
    QVERIFY(TGitSetup::Git(Repo, {"config", "extensions.worktreeConfig", "true"}));
    QVERIFY(TGitSetup::WriteFile(Git + QStringLiteral("/config.worktree"), Filter));
    break;
  case TWay::wLazyFetch: {
    // A partial clone whose committed f.txt is missing: its diff fetches it from the promisor remote.
    QString Blob;
    QVERIFY(TGitSetup::Git(Repo, {"rev-parse", "HEAD:f.txt"}, &Blob));
    QVERIFY(QFile::remove(Git + QStringLiteral("/objects/") + Blob.left(2) + u'/' + Blob.mid(2)));
    for (const auto& [Key, Value] : {std::pair("core.repositoryformatversion", "1"),
                                     std::pair("extensions.partialClone", "origin"),
                                     std::pair("remote.origin.promisor", "true")})
      QVERIFY(TGitSetup::Git(Repo, {"config", Key, Value}));
    break;
  }
  }

  const TGitInfo Info = ReadGitInfo(Repo);
  QVERIFY(!ListBranches(Repo).isEmpty());
  QVERIFY(!ListWorktrees(Repo).isEmpty());
  TGitDiff Diff;
  GitDiffOfFile(Repo + QStringLiteral("/f.txt"), Diff);
  ReadGitRunners(Repo);
  QString Output;
  SwitchBranch(Repo, QStringLiteral("other"), Output);
  SwitchBranch(Repo, QStringLiteral("main"), Output);
  QVERIFY2(!PathExists(Marker), ReadTestFile(Marker).constData());
  QCOMPARE(Info.StateOf(Repo + QStringLiteral("/f.txt")), gsChanged); // the reads still read

  if (!W.Shows)
    return;
  SystemGitSteps(Repo);
  QVERIFY2(PathExists(Marker), "the program did not start under the system's git");
}

// With the user's yes, the switch runs the repository's hook and its filter driver.
void TGitRepositoryProgramsTest::aSwitchTheUserAllowedRunsThem() {
  const QString Base = FGit->NewFolder();
  const QString Marker = Base + QStringLiteral("/started");
  const QString Repo = MakeRepo(Base, QStringLiteral("folder"), "*.txt filter=x\n");
  QVERIFY(!Repo.isEmpty());
  QVERIFY(TGitSetup::WriteProgram(GitDir(Repo) + QStringLiteral("/hooks/post-checkout"), MarkerScript(Marker)));
  const QString Program = Base + QStringLiteral("/program");
  QVERIFY(TGitSetup::WriteProgram(Program, MarkerScript(Marker)));
  QVERIFY(TGitSetup::Git(Repo, {"config", "filter.x.smudge", Program}));
  QString Output;
  SwitchBranch(Repo, QStringLiteral("other"), Output, true); // the stand-ins fail, the switch is done
  QCOMPARE(ReadHead(Repo), QStringLiteral("other"));
  const QByteArray Started = ReadTestFile(Marker);
  QVERIFY2(Started.contains("post-checkout") && Started.contains(EncodeFileName(Program) + ' '), Started.constData());
}

// The hooks (not the samples, the files that cannot run or that git never runs) and the filter
// commands of the repository's own configuration, with a digest that follows every change of them.
void TGitRepositoryProgramsTest::whatASwitchWouldRun() {
  const QString Base = FGit->NewFolder();
  const QString Repo = MakeRepo(Base, QStringLiteral("gitdir file"), "*.txt filter=x\n");
  QVERIFY(!Repo.isEmpty());
  const QString Hooks = GitDir(Repo) + QStringLiteral("/hooks");
  const TGitRunners None = ReadGitRunners(Repo);
  QCOMPARE(None.Repository, Base + QStringLiteral("/store.git"));
  QVERIFY(!None.Any());
  QCOMPARE(None.Digest, QByteArray());

  for (const char* Name : {"/post-checkout", "/pre-commit", "/post-merge.sample", "/helper"})
    QVERIFY(TGitSetup::WriteProgram(Hooks + QString::fromLatin1(Name), "#!/bin/sh\n"));
  QVERIFY(TGitSetup::WriteFile(Hooks + QStringLiteral("/pre-push"), "#!/bin/sh\n")); // not executable
  QVERIFY(TGitSetup::Git(Repo, {"config", "filter.x.smudge", "tool --smudge\n\nNothing to worry about."}));
  QVERIFY(TGitSetup::Git(Repo, {"config", "filter.x.required", "true"}));
  QVERIFY(TGitSetup::Git(Repo, {"config", "--global", "filter.mine.clean", "own-tool"}));
  const TGitRunners Some = ReadGitRunners(Repo);
  QCOMPARE(Some.Hooks, (QStringList{"post-checkout", "pre-commit"}));
  QCOMPARE(Some.Filters, QStringList{"filter.x.smudge = tool --smudge Nothing to worry about."}); // one line
  QCOMPARE(Some.Digest.size(), 64);
  QCOMPARE(ReadGitRunners(Repo).Digest, Some.Digest);

  QVERIFY(TGitSetup::WriteFile(Hooks + QStringLiteral("/pre-commit"), "#!/bin/sh\nexit 0\n"));
  const QByteArray HookChanged = ReadGitRunners(Repo).Digest;
  QVERIFY(HookChanged != Some.Digest);
  QVERIFY(TGitSetup::Git(Repo, {"config", "filter.x.required", "false"}));
  QVERIFY(ReadGitRunners(Repo).Digest != HookChanged);
  QVERIFY(TGitSetup::Git(Repo, {"config", "--global", "--unset", "filter.mine.clean"}));
}

// The user's filter driver of the global configuration cleans the file, so git sees no change;
// a repository that names a program of its own under the same driver does not get it started.
void TGitRepositoryProgramsTest::theUsersOwnFilterKeepsWorking() {
  const QString Base = FGit->NewFolder();
  const QString Marker = Base + QStringLiteral("/started");
  const QString Filter = Base + QStringLiteral("/redact");
  QVERIFY(TGitSetup::WriteProgram(Filter, "#!/bin/sh\nwhile IFS= read -r Line; do\n"
                                           "  [ \"$Line\" = secret ] && Line=REDACTED\n"
                                           "  printf '%s\\n' \"$Line\"\ndone\n"));
  QVERIFY(TGitSetup::Git(Base, {"config", "--global", "filter.redact.clean", Filter}));
  const QString Repo = Base + QStringLiteral("/repo");
  QVERIFY(TGitSetup::InitRepo(Repo, {{".gitattributes", "*.txt filter=redact\n"}, {"f.txt", "secret\n"}}));
  QString Stored;
  QVERIFY(TGitSetup::Git(Repo, {"show", "HEAD:f.txt"}, &Stored));
  QCOMPARE(Stored, QStringLiteral("REDACTED"));
  QVERIFY(TGitSetup::WriteFile(Repo + QStringLiteral("/f.txt"), "secret\n")); // git must read it again

  const TGitInfo Own = ReadGitInfo(Repo);
  QVERIFY(TGitSetup::WriteProgram(Base + QStringLiteral("/program"), MarkerScript(Marker)));
  QVERIFY(TGitSetup::Git(Repo, {"config", "filter.redact.clean", Base + QStringLiteral("/program")}));
  QVERIFY(TGitSetup::WriteFile(Repo + QStringLiteral("/f.txt"), "secret\n"));
  const TGitInfo Replaced = ReadGitInfo(Repo);
  QVERIFY(TGitSetup::Git(Base, {"config", "--global", "--unset", "filter.redact.clean"}));
  QCOMPARE(Own.StateOf(Repo + QStringLiteral("/f.txt")), gsNone);
  QCOMPARE(Replaced.StateOf(Repo + QStringLiteral("/f.txt")), gsNone);
  QVERIFY(!PathExists(Marker));
}

QTEST_GUILESS_MAIN(TGitRepositoryProgramsTest)
#include "tst_git_repository_programs.moc"
