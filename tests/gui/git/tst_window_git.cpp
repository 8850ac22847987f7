// Git in the running window, on repositories made by the real git: the branch text and the row marks,
// the quick filter and the ShowGit switch, the branch and worktree menu of Ctrl+B with the question
// before a switch would run the repository's own programs, the listings that never carry states, the
// viewer's diff mode, and a git that hangs, which never holds up the window.
// labels: window viewer
#include "../commands/tst_window_commands.h"

#include "uArchivePack.h"
#include "uFileView.h"
#include "uGit.h"
#include "uGitFixture.h"
#include "uPlatformEntries.h"
#include "uViewerWatch.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QListWidget>
#include <cmath>
#include <optional>

namespace {

const QString Branch = QStringLiteral("\u2387 ");

} // namespace

class TWindowGitTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void branchTextAndRowMarks_data();
  void branchTextAndRowMarks();
  void marksArriveBehindAQuickFilter();
  void showGitOffClearsAtOnce();
  void workDoneElsewhereShows_data();
  void workDoneElsewhereShows();
  void listingsWithoutStates();
  void menuSwitchesTheBranch();
  void failedSwitchShowsGitsOutput();
  void worktreesOpenInTabs();
  void viewerShowsTheDiff();
  void aBigDiffStopsAtTheViewersLimit();
  void aSwitchAsksBeforeTheRepositorysPrograms();
  void aHangingGitNeverHoldsUpTheWindow();

private:
  // A repository at Root/Name with changed.txt, clean.txt and sub/deep.txt committed.
  static QString MakeRepo(const TWindowFixture& F, const QString& Name = QStringLiteral("repo"));
  // Starts the window with both panels on Folder and waits for the left one's listing and git read.
  static bool StartOn(TCommandWindow& F, const QString& Folder);
  static bool GitSettled(const TFilePanel* P);
  // The menu of Ctrl+B comes when git has listed the branches: the dialogs are then answered.
  static bool Answered(const TDialogScript& Dialogs) {
    return QTest::qWaitFor([&Dialogs] { return Dialogs.Finished(); }, 20000);
  }
  static bool DiffRead(const TFileView* V) {
    return QTest::qWaitFor([V] { return !V->DiffReading(); }, 20000);
  }
  static TGitState StateOf(const TFilePanel* P, const QString& Name) { return P->GitStateOf(Name); }

  std::unique_ptr<TGitSetup> FGit;
};

void TWindowGitTest::initTestCase() {
  SetLanguage(QStringLiteral("en"));
  FGit = std::make_unique<TGitSetup>();
  QVERIFY2(FGit->HasGit(), "git is a build dependency (scripts/install-deps)");
  // Looked up once for the whole program, while the search path holds git; the windows' own
  // search paths do not.
  QVERIFY(FindGit());
}

QString TWindowGitTest::MakeRepo(const TWindowFixture& F, const QString& Name) {
  const QString Repo = F.Root + u'/' + Name;
  return TGitSetup::InitRepo(Repo, {{"changed.txt", "old line\n"}, {"clean.txt", "1\n"}, {"sub/deep.txt", "1\n"}})
             ? Repo
             : QString();
}

bool TWindowGitTest::GitSettled(const TFilePanel* P) {
  return QTest::qWaitFor([P] { return !P->ListingPending() && !P->GitPending(); }, 20000);
}

bool TWindowGitTest::StartOn(TCommandWindow& F, const QString& Folder) {
  F.WriteSettings(Folder, Folder);
  return F.Start() && GitSettled(F.Left()) && GitSettled(F.Right());
}

void TWindowGitTest::branchTextAndRowMarks_data() {
  QTest::addColumn<QString>("Setup");
  QTest::addColumn<QString>("Text");
  QTest::newRow("outside any repository") << "none"
                                          << "";
  QTest::newRow("clean: the branch alone") << "clean"
                                           << "main";
  QTest::newRow("changes counted") << "changes"
                                   << "main  \u00B13";
  QTest::newRow("ahead and behind") << "upstream"
                                    << "main  \u21912  \u21931";
}

void TWindowGitTest::branchTextAndRowMarks() {
  QFETCH(QString, Setup);
  QFETCH(QString, Text);
  TCommandWindow F;
  QString Folder = F.Dir(QStringLiteral("plain"));
  F.File(QStringLiteral("plain/changed.txt"));
  if (Setup != QLatin1String("none"))
    QVERIFY(!(Folder = MakeRepo(F)).isEmpty());
  if (Setup == QLatin1String("changes")) {
    QVERIFY(TGitSetup::WriteFile(Folder + QStringLiteral("/changed.txt"), "new line\n"));
    QVERIFY(TGitSetup::WriteFile(Folder + QStringLiteral("/sub/deep.txt"), "2\n"));
    QVERIFY(TGitSetup::WriteFile(Folder + QStringLiteral("/new.txt"), "1\n"));
  }
  if (Setup == QLatin1String("upstream")) {
    QVERIFY(TGitSetup::Git(Folder, {"branch", "up"}));
    QVERIFY(TGitSetup::Git(Folder, {"branch", "-q", "--set-upstream-to=up"}));
    QVERIFY(TGitSetup::Git(Folder, {"commit", "-q", "--allow-empty", "-m", "a1"}));
    QVERIFY(TGitSetup::Git(Folder, {"commit", "-q", "--allow-empty", "-m", "a2"}));
    QVERIFY(TGitSetup::Git(Folder, {"checkout", "-q", "up"}));
    QVERIFY(TGitSetup::Git(Folder, {"commit", "-q", "--allow-empty", "-m", "b"}));
    QVERIFY(TGitSetup::Git(Folder, {"checkout", "-q", "main"}));
  }
  QVERIFY(StartOn(F, Folder));
  const QLabel* Label = F.Left()->GitLabel();
  const QString Expected = Text.isEmpty() ? QString() : Branch + Text;
  QCOMPARE(Label->text(), Expected);
  const int Width = Text.isEmpty() ? 0 : int(std::ceil(QFontMetricsF(Label->font()).horizontalAdvance(Expected))) + 8;
  QCOMPARE(Label->width(), Width);
  const bool Changes = Setup == QLatin1String("changes");
  QCOMPARE(StateOf(F.Left(), QStringLiteral("changed.txt")), Changes ? gsChanged : gsNone);
  QCOMPARE(StateOf(F.Left(), QStringLiteral("new.txt")), Changes ? gsUntracked : gsNone);
  QCOMPARE(StateOf(F.Left(), QStringLiteral("sub")), Changes ? gsDirty : gsNone);
  QCOMPARE(StateOf(F.Left(), QStringLiteral("clean.txt")), gsNone);
  QCOMPARE(F.Left()->List()->Entries().first().Git, gsNone); // the parent row

  // The folder read again keeps the marks, whether or not a new git read starts with it.
  F.Press(Qt::Key_R, Qt::ControlModifier);
  QVERIFY(GitSettled(F.Left()));
  QCOMPARE(StateOf(F.Left(), QStringLiteral("changed.txt")), Changes ? gsChanged : gsNone);
  QCOMPARE(Label->text(), Expected);
}

// States that arrive while a quick filter hides rows reach the hidden rows too.
void TWindowGitTest::marksArriveBehindAQuickFilter() {
  TCommandWindow F;
  const QString Repo = MakeRepo(F);
  QVERIFY(!Repo.isEmpty());
  QVERIFY(TGitSetup::WriteFile(Repo + QStringLiteral("/changed.txt"), "new line\n"));
  QVERIFY(StartOn(F, Repo));
  F.Left()->SetShowGit(false);
  F.Press(Qt::Key_S, Qt::ControlModifier);
  F.Type(QStringLiteral("clean"));
  F.Press(Qt::Key_Return);
  QCOMPARE(TCommandWindow::Names(F.Left()), QStringList{"clean.txt"});
  F.Left()->SetShowGit(true);
  QVERIFY(GitSettled(F.Left()));
  QCOMPARE(F.List()->Filter(), QStringLiteral("clean"));
  QCOMPARE(F.CursorName(), QStringLiteral("clean.txt"));
  F.Press(Qt::Key_Escape);
  QCOMPARE(F.List()->Filter(), QString());
  QCOMPARE(StateOf(F.Left(), QStringLiteral("changed.txt")), gsChanged);
  QCOMPARE(F.CursorName(), QStringLiteral("clean.txt"));
}

void TWindowGitTest::workDoneElsewhereShows_data() {
  QTest::addColumn<QStringList>("command");
  QTest::addColumn<QString>("name");
  QTest::addColumn<TGitState>("after");
  QTest::newRow("a commit") << QStringList{"commit", "-q", "-am", "elsewhere"} << "changed.txt" << gsNone;
  QTest::newRow("a new file staged") << QStringList{"add", "fresh.txt"} << "fresh.txt" << gsNew;
}

// What git does outside the program (a commit in a terminal) shows in the marks and the counters
// without a refresh: the panel watches the repository as it watches its folder.
void TWindowGitTest::workDoneElsewhereShows() {
  QFETCH(QStringList, command);
  QFETCH(QString, name);
  QFETCH(TGitState, after);
  TCommandWindow F;
  const QString Repo = MakeRepo(F);
  QVERIFY(!Repo.isEmpty());
  QVERIFY(TGitSetup::WriteFile(Repo + QStringLiteral("/changed.txt"), "new line\n"));
  QVERIFY(TGitSetup::WriteFile(Repo + QStringLiteral("/fresh.txt"), "fresh\n"));
  QVERIFY(StartOn(F, Repo));
  QCOMPARE(StateOf(F.Left(), QStringLiteral("fresh.txt")), gsUntracked);
  const QString Before = F.Left()->GitLabel()->text();
  QVERIFY(TGitSetup::Git(Repo, command));
  QTRY_COMPARE_WITH_TIMEOUT(StateOf(F.Left(), name), after, 10000);
  if (after == gsNone)
    QTRY_VERIFY(F.Left()->GitLabel()->text() != Before);
}

// Off: text and marks go before anything else happens; on: a read starts at once.
void TWindowGitTest::showGitOffClearsAtOnce() {
  TCommandWindow F;
  const QString Repo = MakeRepo(F);
  QVERIFY(!Repo.isEmpty());
  QVERIFY(TGitSetup::WriteFile(Repo + QStringLiteral("/changed.txt"), "new line\n"));
  QVERIFY(StartOn(F, Repo));
  QCOMPARE(StateOf(F.Left(), QStringLiteral("changed.txt")), gsChanged);
  F.Left()->SetShowGit(false);
  QCOMPARE(F.Left()->GitLabel()->text(), QString());
  QCOMPARE(F.Left()->GitLabel()->width(), 0);
  QCOMPARE(StateOf(F.Left(), QStringLiteral("changed.txt")), gsNone);
  QCOMPARE(StateOf(F.Left(), QStringLiteral("sub")), gsNone);
  QVERIFY(!F.Left()->GitPending());
  F.Left()->SetShowGit(true);
  QVERIFY(F.Left()->GitPending());
  QVERIFY(GitSettled(F.Left()));
  QCOMPARE(StateOf(F.Left(), QStringLiteral("changed.txt")), gsChanged);
  QCOMPARE(F.Left()->GitLabel()->text(), Branch + QStringLiteral("main  \u00B11"));
}

// A result list and an archive inside the repository carry no states and no branch text; back in the
// folder both return. Ctrl+B in the archive only beeps.
void TWindowGitTest::listingsWithoutStates() {
  TCommandWindow F;
  const QString Repo = MakeRepo(F);
  QVERIFY(!Repo.isEmpty());
  TArchivePack Pack;
  Pack.Pack(Repo + QStringLiteral("/a.zip"), {Repo + QStringLiteral("/changed.txt"), Repo + QStringLiteral("/sub")},
            QString());
  QVERIFY(Pack.Errors().isEmpty());
  QVERIFY(TGitSetup::WriteFile(Repo + QStringLiteral("/changed.txt"), "new line\n"));
  QVERIFY(StartOn(F, Repo));
  QCOMPARE(StateOf(F.Left(), QStringLiteral("a.zip")), gsUntracked);

  F.Left()->ShowResults({Repo + QStringLiteral("/changed.txt"), Repo + QStringLiteral("/sub")});
  QVERIFY(GitSettled(F.Left()));
  QCOMPARE(ResultCount(F.Left()), 2);
  for (const TFileEntry& E : F.List()->Entries())
    QCOMPARE(E.Git, gsNone);
  QCOMPARE(F.Left()->GitLabel()->text(), QString());
  F.Press(Qt::Key_Escape);
  QVERIFY(GitSettled(F.Left()));
  QCOMPARE(StateOf(F.Left(), QStringLiteral("changed.txt")), gsChanged);

  QVERIFY(F.MoveTo(QStringLiteral("a.zip")));
  F.Press(Qt::Key_Return);
  QVERIFY(GitSettled(F.Left()));
  QVERIFY(IsArchive(F.Left()));
  QCOMPARE(TCommandWindow::Names(F.Left()), (QStringList{"sub", "changed.txt"}));
  for (const TFileEntry& E : F.List()->Entries())
    QCOMPARE(E.Git, gsNone);
  QCOMPARE(F.Left()->GitLabel()->text(), QString());
  {
    const TStrayDialogs Stray;
    F.Press(Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(Stray.Count(), 0);
  }
  F.Press(Qt::Key_Backspace);
  QVERIFY(GitSettled(F.Left()));
  QVERIFY(!IsArchive(F.Left()));
  QCOMPARE(F.Left()->GitLabel()->text(), Branch + QStringLiteral("main  \u00B12"));
}

// The menu lists the branches with the current one marked and preselected; choosing another checks
// it out: its files are on disk and in the list, and the branch text follows.
void TWindowGitTest::menuSwitchesTheBranch() {
  TCommandWindow F;
  const QString Repo = MakeRepo(F);
  QVERIFY(!Repo.isEmpty());
  QVERIFY(TGitSetup::Git(Repo, {"checkout", "-q", "-b", "other"}));
  QVERIFY(TGitSetup::WriteFile(Repo + QStringLiteral("/other.txt"), "1\n"));
  QVERIFY(TGitSetup::CommitAll(Repo, QStringLiteral("other")));
  QVERIFY(TGitSetup::Git(Repo, {"checkout", "-q", "main"}));
  QVERIFY(StartOn(F, Repo));
  QStringList Rows;
  int Preselected = -1;
  TDialogScript Dialogs({{IsChoice, Choose(Rows, Preselected, Branch + QStringLiteral("other"))}});
  F.Press(Qt::Key_B, Qt::ControlModifier);
  QVERIFY(Answered(Dialogs));
  QCOMPARE(Dialogs.Titles.value(0), Tr("Panel.GitMenuTitle"));
  QCOMPARE(Rows, (QStringList{Branch + QStringLiteral("main \u2014 ") + Tr("Panel.GitCurrent"), Branch + "other"}));
  QCOMPARE(Preselected, 0);
  QVERIFY(PathExists(Repo + QStringLiteral("/other.txt")));
  QCOMPARE(ReadHead(Repo), QStringLiteral("other"));
  QVERIFY(GitSettled(F.Left()));
  QVERIFY(TCommandWindow::Names(F.Left()).contains(QStringLiteral("other.txt")));
  QCOMPARE(F.Left()->GitLabel()->text(), Branch + QStringLiteral("other"));
  QVERIFY(F.WaitActive());
  QCOMPARE(F.Focus(), F.List());

  // The current branch chosen: nothing happens.
  TDialogScript Again({{IsChoice, Choose(Rows, Preselected, Branch + QStringLiteral("other"))}});
  F.Press(Qt::Key_B, Qt::ControlModifier);
  QVERIFY(Answered(Again));
  QCOMPARE(Preselected, 1);
  QCOMPARE(ReadHead(Repo), QStringLiteral("other"));
}

void TWindowGitTest::failedSwitchShowsGitsOutput() {
  TCommandWindow F;
  const QString Repo = MakeRepo(F);
  QVERIFY(!Repo.isEmpty());
  QVERIFY(TGitSetup::Git(Repo, {"checkout", "-q", "-b", "other"}));
  QVERIFY(TGitSetup::WriteFile(Repo + QStringLiteral("/changed.txt"), "other's line\n"));
  QVERIFY(TGitSetup::CommitAll(Repo, QStringLiteral("other")));
  QVERIFY(TGitSetup::Git(Repo, {"checkout", "-q", "main"}));
  QVERIFY(TGitSetup::WriteFile(Repo + QStringLiteral("/changed.txt"), "local change\n"));
  QVERIFY(StartOn(F, Repo));
  QStringList Rows;
  int Preselected = -1;
  TDialogScript Dialogs(
      {{IsChoice, Choose(Rows, Preselected, Branch + QStringLiteral("other"))}, {IsMessage, PressReturn}});
  F.Press(Qt::Key_B, Qt::ControlModifier);
  QVERIFY(Answered(Dialogs));
  const QString Message = Dialogs.Texts.value(1);
  QVERIFY2(Message.startsWith(TranslateFmt(QStringLiteral("Panel.GitSwitchFailed"), {"other", ""}).trimmed()),
           qPrintable(Message));
  QVERIFY2(Message.contains(QStringLiteral("changed.txt")) && Message.contains(QStringLiteral("overwritten")),
           qPrintable(Message));
  QCOMPARE(ReadHead(Repo), QStringLiteral("main"));
  QCOMPARE(ReadTestFile(Repo + QStringLiteral("/changed.txt")), QByteArray("local change\n"));
  QVERIFY(GitSettled(F.Left()));
  QCOMPARE(F.Left()->GitLabel()->text(), Branch + QStringLiteral("main  \u00B11"));
}

// With a second worktree the menu offers each worktree and all of them; they open in tabs, the
// current folder's own worktree in its existing tab.
void TWindowGitTest::worktreesOpenInTabs() {
  TCommandWindow F;
  const QString Repo = MakeRepo(F);
  QVERIFY(!Repo.isEmpty());
  const QString Linked = F.Root + QStringLiteral("/linked tree");
  QVERIFY(TGitSetup::Git(Repo, {"worktree", "add", "-q", "-b", "feature", Linked}));
  QVERIFY(TGitSetup::Git(Repo, {"worktree", "add", "-q", "--detach", F.Root + QStringLiteral("/loose")}));
  QVERIFY(StartOn(F, Repo));
  QStringList Rows;
  int Preselected = -1;
  const QString Tree = QStringLiteral("\u25A3 ");
  TDialogScript Dialogs({{IsChoice, Choose(Rows, Preselected, Tree + Tr("Panel.GitOpenAll"))}});
  F.Press(Qt::Key_B, Qt::ControlModifier);
  QVERIFY(Answered(Dialogs));
  const auto Worktree = [](const QString& Name, const QString& Path) {
    return QStringLiteral("\u25A3 ") + TranslateFmt(QStringLiteral("Panel.GitWorktree"), {Name, Path});
  };
  QCOMPARE(Rows.mid(0, 3), (QStringList{Branch + QStringLiteral("feature"),
                                        Branch + QStringLiteral("main \u2014 ") + Tr("Panel.GitCurrent"),
                                        Worktree(QStringLiteral("main"), Repo)}));
  QVERIFY(Rows.contains(Worktree(QStringLiteral("feature"), Linked)));
  QVERIFY(Rows.contains(Worktree(Tr("Panel.GitDetached"), F.Root + QStringLiteral("/loose"))));
  QCOMPARE(Rows.size(), 6);
  QCOMPARE(Rows.last(), Tree + Tr("Panel.GitOpenAll"));
  QCOMPARE(Preselected, 1);
  QCOMPARE(F.Left()->TabCount(), 3);
  QCOMPARE(F.Left()->TabPaths().first(), Repo);
  QVERIFY(F.Left()->TabPaths().contains(Linked));
  QVERIFY(GitSettled(F.Left()));
  QCOMPARE(F.Left()->Path(), F.Left()->TabPaths().last());

  // One worktree: its existing tab comes to the front.
  QVERIFY(F.WaitActive());
  TDialogScript One({{IsChoice, Choose(Rows, Preselected, Worktree(QStringLiteral("feature"), Linked))}});
  F.Press(Qt::Key_B, Qt::ControlModifier);
  QVERIFY(Answered(One));
  QCOMPARE(F.Left()->TabCount(), 3);
  QCOMPARE(F.Left()->Path(), Linked);
  QVERIFY(GitSettled(F.Left()));
  QCOMPARE(F.Left()->GitLabel()->text(), Branch + QStringLiteral("feature"));
}

// F3 on a changed file opens the viewer in its diff mode; D goes to the text and back.
void TWindowGitTest::viewerShowsTheDiff() {
  TCommandWindow F;
  const QString Repo = MakeRepo(F);
  QVERIFY(!Repo.isEmpty());
  QVERIFY(TGitSetup::WriteFile(Repo + QStringLiteral("/changed.txt"), "new line\n"));
  QVERIFY(StartOn(F, Repo));
  QVERIFY(F.MoveTo(QStringLiteral("changed.txt")));
  QList<int> Modes;
  QList<bool> Found;
  TViewerWatch Viewer([&](TViewerForm* Form) {
    TFileView* V = Form->View();
    Found << DiffRead(V);
    Modes << V->Mode();
    // Only the diff has the removed line, and the added one with its mark.
    Found << FindAndWait(V, QStringLiteral("-old line")) << FindAndWait(V, QStringLiteral("+new line"));
    QTest::keyClick(V, Qt::Key_D);
    Modes << V->Mode();
    QTest::keyClick(V, Qt::Key_D, Qt::ShiftModifier); // letters act in either case
    Modes << V->Mode();
    QTest::keyClick(V, Qt::Key_Escape);
  });
  F.Press(Qt::Key_F3);
  QVERIFY(Viewer.Acted());
  QCOMPARE(Modes, (QList<int>{vmDiff, vmText, vmDiff}));
  QCOMPARE(Found, (QList<bool>{true, true, true}));

  // A clean file opens as text, and D finds no diff to show.
  QVERIFY(F.WaitActive());
  QVERIFY(F.MoveTo(QStringLiteral("clean.txt")));
  TViewerWatch Clean([&](TViewerForm* Form) {
    Modes = {Form->View()->Mode()};
    QTest::keyClick(Form->View(), Qt::Key_D);
    Found = {Form->View()->DiffReading(), DiffRead(Form->View())};
    Modes << Form->View()->Mode();
    QTest::keyClick(Form->View(), Qt::Key_Escape);
  });
  F.Press(Qt::Key_F3);
  QVERIFY(Clean.Acted());
  QCOMPARE(Modes, (QList<int>{vmText, vmText}));
  QCOMPARE(Found, (QList<bool>{true, true}));
}

// git's diff of a file whose every line changed is read up to the viewer's text limit, and the
// status says so.
void TWindowGitTest::aBigDiffStopsAtTheViewersLimit() {
  TCommandWindow F;
  const QString Repo = F.Root + QStringLiteral("/repo");
  QByteArray Old, New;
  for (int I = 0; I < 600000; ++I) {
    const QByteArray Number = QByteArray::number(I).rightJustified(7, '0') + '\n';
    Old += "old line " + Number;
    New += "new line " + Number;
  }
  QVERIFY(TGitSetup::InitRepo(Repo, {{"big.txt", Old}}));
  QVERIFY(TGitSetup::WriteFile(Repo + QStringLiteral("/big.txt"), New));
  QVERIFY(StartOn(F, Repo));
  QVERIFY(F.MoveTo(QStringLiteral("big.txt")));
  bool Read = false, Truncated = false;
  int Mode = -1;
  qint64 Rows = 0;
  QString Status;
  TViewerWatch Viewer([&](TViewerForm* Form) {
    Read = DiffRead(Form->View());
    Mode = Form->View()->Mode();
    Truncated = Form->View()->DiffTruncated();
    Rows = Form->View()->RowCount();
    Status = Form->StatusLabel()->toolTip();
    QTest::keyClick(Form->View(), Qt::Key_Escape);
  });
  F.Press(Qt::Key_F3);
  QVERIFY(Viewer.Acted());
  QVERIFY(Read);
  QCOMPARE(Mode, int(vmDiff));
  QVERIFY(Truncated);
  // Each changed line is one removed and one added row of 18 bytes.
  QVERIFY2(Rows > 16 * 1024 * 1024 / 18 - 10 && Rows < 2 * 600000, qPrintable(QString::number(Rows)));
  QVERIFY2(Status.contains(QStringLiteral("only the first 16.0 MB shown")), qPrintable(Status));
}

// Before the first switch in a repository with a hook of its own the window shows it and asks; No
// switches without it, and the answer holds (also in the settings) until the hook changes.
void TWindowGitTest::aSwitchAsksBeforeTheRepositorysPrograms() {
  TCommandWindow F;
  const QString Repo = MakeRepo(F);
  QVERIFY(!Repo.isEmpty());
  QVERIFY(TGitSetup::Git(Repo, {"branch", "other"}));
  const QString Marker = F.Root + QStringLiteral("/hook-ran");
  const QString Hook = Repo + QStringLiteral("/.git/hooks/post-checkout");
  const auto WriteHook = [&](const QByteArray& Extra) {
    return TGitSetup::WriteProgram(Hook, "#!/bin/sh\necho ran >> '" + EncodeFileName(Marker) + "'\n" + Extra);
  };
  QVERIFY(WriteHook(""));
  QVERIFY(StartOn(F, Repo));
  QStringList Rows;
  int Preselected = -1;
  QString Question;
  const auto SwitchTo = [&](const QString& Name, std::optional<bool> Answer) {
    QList<TDialogStep> Steps{{IsChoice, Choose(Rows, Preselected, Branch + Name)}};
    if (Answer)
      Steps.append({IsQuestion, [&Question, Yes = *Answer](TDialogForm* D) {
                      Question = DialogText(D);
                      Click(Yes ? "Dialog.Yes" : "Dialog.No")(D);
                    }});
    TDialogScript Dialogs(Steps);
    std::optional<TStrayDialogs> Unasked; // a question where none is due
    if (!Answer)
      Unasked.emplace(IsQuestion);
    F.Press(Qt::Key_B, Qt::ControlModifier);
    return Answered(Dialogs) && GitSettled(F.Left()) && F.WaitActive() && (!Unasked || Unasked->Count() == 0) &&
           ReadHead(Repo) == Name;
  };
  QVERIFY(SwitchTo(QStringLiteral("other"), false));
  QVERIFY2(Question.contains(QStringLiteral("hook post-checkout")) && Question.contains(Repo + u' '),
           qPrintable(Question));
  QVERIFY(!PathExists(Marker));
  QVERIFY(SwitchTo(QStringLiteral("main"), std::nullopt));
  QVERIFY(!PathExists(Marker));

  QVERIFY(WriteHook("exit 0\n"));
  QVERIFY(SwitchTo(QStringLiteral("other"), true));
  QCOMPARE(ReadTestFile(Marker), QByteArray("ran\n"));
  QVERIFY(SwitchTo(QStringLiteral("main"), std::nullopt));
  QCOMPARE(ReadTestFile(Marker), QByteArray("ran\nran\n"));
  QVERIFY(F.Close());
  QVERIFY(QString::fromUtf8(ReadTestFile(F.SettingsFile())).contains(u' ' + Repo + QStringLiteral("/.git\n")));
}

// A FIFO in place of the index and of the packed refs blocks git for good. The window goes on: Ctrl+B
// and the viewer's diff come back at once and wait in the background, and closing the window stops
// what still runs instead of waiting for it.
void TWindowGitTest::aHangingGitNeverHoldsUpTheWindow() {
  TCommandWindow F;
  const QString Repo = MakeRepo(F);
  QVERIFY(!Repo.isEmpty());
  QVERIFY(TGitSetup::WriteFile(Repo + QStringLiteral("/changed.txt"), "new line\n"));
  QVERIFY(TGitSetup::BlockWithFifos(Repo));
  F.WriteSettings(Repo, Repo);
  QVERIFY(F.Start());
  QVERIFY(QTest::qWaitFor([&F] { return !F.Left()->ListingPending(); }, 20000));
  QVERIFY(F.Left()->GitPending());
  {
    const TStrayDialogs Stray;
    F.Press(Qt::Key_B, Qt::ControlModifier);
    QVERIFY(F.Left()->GitMenuPending());
    QCOMPARE(Stray.Count(), 0);
  }
  QVERIFY(F.MoveTo(QStringLiteral("changed.txt")));
  bool Reading = false;
  int Mode = -1;
  TViewerWatch Viewer([&](TViewerForm* Form) {
    QTest::keyClick(Form->View(), Qt::Key_D);
    Reading = Form->View()->DiffReading();
    Mode = Form->View()->Mode();
    QTest::keyClick(Form->View(), Qt::Key_Escape);
  });
  F.Press(Qt::Key_F3);
  QVERIFY(Viewer.Acted());
  QVERIFY(Reading);
  QCOMPARE(Mode, int(vmText));
  QVERIFY(F.WaitActive());
  QVERIFY(F.Left()->GitPending() && F.Left()->GitMenuPending());
  QElapsedTimer Closing;
  Closing.start();
  QVERIFY(F.Close());
  F.Form.reset();
  QVERIFY2(Closing.elapsed() < 10000, "closing waited for git"); // its own time limit is a minute
}

QTEST_MAIN(TWindowGitTest)
#include "tst_window_git.moc"
