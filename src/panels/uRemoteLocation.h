#pragma once
// A folder on a server, reached through the session of the panel's current tab (the tab owns it; the
// location only refers to it). Listings run on the listing worker in the session's turn; a newer
// request breaks one that waits for the server (TRemoteSession::Abort), and the session connects
// again at its next request. Remote files open as private local copies.

#include "uEntryLocation.h"
#include "uRemote.h"

#include <memory>

// What becomes of the panel when the first listing of a remote folder fails.
enum TRemoteFallback {
  rfStay,  // the location and rows shown before come back
  rfLeave, // the panel shows its local folder, which ends the connection
  rfHome,  // the session's home folder is tried, then the local folder
};

// Which remote folder to show, and how.
struct TRemoteStep {
  QString Dir; // ends with '/'
  TRemoteFallback Fallback = rfStay;
  bool Quiet = false;    // a failure is not said
  bool Announce = false; // the first folder of a connection: the panel raises OnRemoteOpened once it is listed
};

class TRemoteLocation : public TEntryLocation {
public:
  TRemoteLocation(const QString& AFolder, const std::shared_ptr<TRemoteSession>& ASession, const TRemoteStep& AStep);

  // The prefix of the run folders that hold local copies of remote files: the main window removes them
  // when the program ends, and those of a crashed run at the next start.
  static QString CopyPrefix();

  // Hidden names (with the dot prefix) only with ShowHidden.
  TRowSource Source(const TListOptions& Options, const QList<TFileEntry>& Shown) const override;
  bool SameListing(const TPanelLocation& Other) const override;
  TRefreshWay RefreshWay() const override { return rwAnew; }
  void Listed(TFilePanel& Panel) const override;
  // Names the folder and the first error, unless quiet; a first listing then falls back as its step says.
  void ListingFailed(TFilePanel& Panel, const QString& Message, bool First) const override;
  // Up from the root leaves the server. The home folder and its ancestors are walked quietly: a parent
  // the login may not read takes the panel back to its local folder without a message.
  void GoUp(TFilePanel& Panel) const override;

  TItemKind ItemKind() const override { return ikRemoteFile; }
  // Downloads the file into a new run folder of CopyPrefix.
  QString LocalFile(const QString& Name) const override;
  // The location of the row Name on the server.
  QString FullName(const QString& Name) const override { return Url(Name); }
  std::shared_ptr<TRemoteSession> Session() const override { return FSession.lock(); }
  QString TargetText() const override { return FServer + Dir(); }
  // The location of Dir, or of its entry Name: the address without password and the path, written so
  // that it reads back as exactly that path (PercentEncodedPath).
  QString Url(const QString& Name = QString()) const;

  QString PathText() const override;
  QString TitleText() const override { return PathText(); }
  // A typed command runs in the local folder, also beside a remote listing: the prompt says so.
  QString PromptText(const QString& ShownFolder) const override;
  // What the folder holds, and that the connection is not encrypted when it is not.
  QString StatusText(const TFileListView& List) const override;
  TDriveText DriveText() const override;
  TLocationAbilities Abilities() const override;
  QString Refusal(TLocationAbility A) const override;

protected:
  void OpenFolder(TFilePanel& Panel, const QString& Item) const override;

private:
  // Another folder of the same session.
  std::unique_ptr<TRemoteLocation> Step(const TRemoteStep& Next) const;

  std::weak_ptr<TRemoteSession> FSession;
  const TRemoteStep FStep;
  const QString FServer; // the address as text without path
  const QString FHost;
};
