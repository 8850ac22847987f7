/*
 * Shows a server folder in a panel, listing it through a session that it refers to weakly. Source
 * builds the job that fetches, filters and sorts the rows; Listed or ListingFailed then acts on
 * the outcome as the step in FStep says. Moving to another folder does not alter this object: Step
 * makes a new location for the same session and the panel is given that. Methods that need the
 * session lock it first and have an answer ready for when it is gone.
 */
#include "uRemoteLocation.h"

#include "uDialogs.h"
#include "uFileListView.h"
#include "uFilePanel.h"
#include "uLang.h"
#include "uPlatformGui.h"
#include "uPlatformNames.h"
#include "uRemoteSteps.h"

namespace {

const QChar HiddenPrefix = QLatin1Char('.');

} // namespace

// ASession must not be null, since its address is read here. The server and host texts are copied
// so that they can still be shown after the session has ended.
TRemoteLocation::TRemoteLocation(const QString& AFolder, const std::shared_ptr<TRemoteSession>& ASession,
                                 const TRemoteStep& AStep)
    : TEntryLocation(AFolder, AStep.Dir), FSession(ASession), FStep(AStep), FServer(ASession->Address().ToUrl(false)),
      FHost(ASession->Address().Host) {}

QString TRemoteLocation::CopyPrefix() { return QStringLiteral("parlane-remote-"); }

std::unique_ptr<TRemoteLocation> TRemoteLocation::Step(const TRemoteStep& Next) const {
  return std::make_unique<TRemoteLocation>(Folder(), Session(), Next);
}

// The listing holds the session only while it runs: a tab closed meanwhile frees it when it ends.
TRowSource TRemoteLocation::Source(const TListOptions& Options, const QList<TFileEntry>&) const {
  // The job captures the weak pointer and copies of the path and options, so it does not depend on
  // this location still existing when it runs.
  return [Weak = FSession, Path = Dir(), Options](TListingJob& Job) {
    QList<TFileEntry> Rows{ParentEntry()};
    const std::shared_ptr<TRemoteSession> Session = Weak.lock();
    // With the session already gone, the result is just the parent row, not an error.
    if (!Session)
      return Rows;
    // Declared after Session, so the turn is released before this job's hold on the session ends.
    const auto Turn = Session->TakeTurn();
    QList<TRemoteItem> Items;
    // The first function breaks a request that is under way; the second does the work, connecting
    // again if an earlier abort closed the connection.
    Job.RunAbortable([&Session] { Session->Abort(); }, [&] {
      Session->EnsureConnected();
      Items = Session->List(Path);
    });
    for (const TRemoteItem& Item : Items)
      if (Options.ShowHidden || !Item.Name.startsWith(HiddenPrefix))
        Rows.append(ListedEntry(Item.Name, Item.IsDir, Item.Size, Item.Time));
    SortFileEntries(Rows, Options.Mode, Options.Desc);
    return Rows;
  };
}

bool TRemoteLocation::SameListing(const TPanelLocation& Other) const {
  // The first test keeps two locations without a session from matching as null equals null.
  return Other.Session() && Other.Session() == Session() && Other.Dir() == Dir();
}

void TRemoteLocation::Listed(TFilePanel& Panel) const {
  if (FStep.Announce && Panel.OnRemoteOpened)
    Panel.OnRemoteOpened(&Panel);
}

// What the fallback needs is taken before the message, which waits for the user.
void TRemoteLocation::ListingFailed(TFilePanel& Panel, const QString& Message, bool First) const {
  const TRemoteFallback Fallback = FStep.Fallback;
  const std::shared_ptr<TRemoteSession> Live = Session();
  std::unique_ptr<TRemoteLocation> Home;
  // The home step falls back with rfLeave, so a home folder that fails too leads to the local
  // folder instead of another try at home. Announce is passed on, so OnRemoteOpened is still
  // raised once home is listed.
  if (Fallback == rfHome && Live)
    Home = Step({Live->Home(), rfLeave, false, FStep.Announce});
  if (!FStep.Quiet && (First || !Panel.FailureAlreadySaid()))
    ShowError(TranslateFmt(QStringLiteral("Panel.RemoteListFailed"), {DisplayFileName(Dir()), Message}));
  if (!First)
    return; // a refresh: the rows shown stay
  if (Home)
    Panel.ShowLocation(std::move(Home), QString());
  else if (Fallback == rfStay)
    Panel.ShowPrevious();
  else
    Panel.ShowLocalFolder();
}

void TRemoteLocation::GoUp(TFilePanel& Panel) const {
  const QString Up = RemoteParentDir(Dir());
  const std::shared_ptr<TRemoteSession> Live = Session();
  if (Up.isEmpty() || !Live) {
    Panel.ShowLocalFolder();
    return;
  }
  TRemoteStep Next{Up};
  // True for the home folder and its ancestors: with home "/home/u/", going up from "/home/" is
  // quiet, but from "/home/u/docs/" it is not. The trailing slash keeps "/home/u/" from matching a
  // home of "/home/u2/".
  if (Live->Home().startsWith(Dir())) {
    Next.Fallback = rfLeave;
    Next.Quiet = true;
  }
  // The name of the folder being left goes along with the new location.
  Panel.ShowLocation(Step(Next), RemoteBaseName(Dir()));
}

void TRemoteLocation::OpenFolder(TFilePanel& Panel, const QString& Item) const {
  Panel.ShowLocation(Step({Item}), QString());
}

QString TRemoteLocation::LocalFile(const QString& Name) const {
  const std::shared_ptr<TRemoteSession> Live = Session();
  return Live ? FetchToTemp(*Live, Dir() + Name, CopyPrefix()) : QString();
}

QString TRemoteLocation::Url(const QString& Name) const { return FServer + PercentEncodedPath(Dir() + Name); }

QString TRemoteLocation::PathText() const { return DisplayFileName(Url()); }

QString TRemoteLocation::PromptText(const QString& ShownFolder) const {
  return TranslateFmt(QStringLiteral("Main.PromptLocal"), {ShownFolder});
}

// A connection that anyone on the way can read says so beside what the folder holds.
QString TRemoteLocation::StatusText(const TFileListView& List) const {
  const QString Contents = RowsContentsText(List.Entries());
  const std::shared_ptr<TRemoteSession> Live = Session();
  return Live && !Live->IsEncrypted() ? TranslateFmt(QStringLiteral("Panel.RemoteNotEncrypted"), {Contents}) : Contents;
}

// A remote panel is on its server, whatever local folder it keeps for leaving it.
TDriveText TRemoteLocation::DriveText() const {
  TDriveText Text;
  Text.Caption = DisplayFileName(FHost);
  Text.Hint = FServer;
  Text.Whole = true;
  return Text;
}

TLocationAbilities TRemoteLocation::Abilities() const {
  return laTakeFiles | laTakeDrops | laChange | laEdit | laCompare;
}

QString TRemoteLocation::Refusal(TLocationAbility A) const {
  return A == laSearch ? QStringLiteral("Cmd.SearchRemote") : QStringLiteral("Cmd.NotRemote");
}
