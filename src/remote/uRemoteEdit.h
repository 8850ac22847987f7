#pragma once
// Editing remote files through local copies: which copy stands for which remote file on which login,
// which saved versions of the copies are still to be offered for upload, and the sessions the uploads
// go through. Used on the user-interface thread only; the transfers run on the runner's worker.
//
// A version of a copy is its modification time. A version is handled once the server has it or the
// user declined it; a version whose upload failed is not, so it is offered again.

#include "uRemote.h"

#include <QList>
#include <QString>
#include <map>
#include <memory>
#include <vector>

// One remote file edited as a local copy.
struct TRemoteEdit {
  QString LocalFile;
  QString RemoteFile;     // absolute remote path
  TRemoteAddress Address; // the login, its password filled in where one is known
  TDateTime UploadedTime = 0; // the copy's time when it was downloaded or last handled
  TDateTime SeenTime = 0;     // the copy's time at the previous poll

  // The remote file's location as the upload question names it: the address and the remote path.
  QString DisplayName() const;
};

class TRemoteEditList {
public:
  TRemoteEditList() = default;
  // Breaks the connections before letting go of the sessions, so a server that went away holds up
  // nobody.
  ~TRemoteEditList();
  TRemoteEditList(const TRemoteEditList&) = delete;
  TRemoteEditList& operator=(const TRemoteEditList&) = delete;

  // The prefix of the run folders the copies are downloaded into. They stay while the program runs
  // (an editor still has them open, also after the program ended); the next start removes those of
  // runs that ended.
  static QString FolderPrefix();
  // The modification time of FileName, 0 when it is missing or cannot be read. Never throws.
  static TDateTime FileModTime(const QString& FileName);

  // A new edit whose copy's current time counts as handled; an empty password of Address is filled in
  // from the passwords that worked during this run.
  TRemoteEdit& Add(const QString& LocalFile, const QString& RemoteFile, const TRemoteAddress& Address);
  int EditCount() const { return int(FEdits.size()); }
  // The timer's poll: the copies with an unhandled version whose time has not moved since the previous
  // poll, so a save reaches the user one poll after it was first seen, and an editor that writes in
  // several steps is not interrupted. Every poll notes the times it saw.
  QList<TRemoteEdit*> StableChanges();
  // The poll before the program ends: every copy with an unhandled version, however recent.
  QList<TRemoteEdit*> PendingChanges();
  // The version of E of Time is handled.
  static void MarkUploaded(TRemoteEdit& E, TDateTime Time) { E.UploadedTime = Time; }
  // The session E is uploaded with, one per login and owned by the list: made unconnected on first use,
  // it connects at its first request. nullptr for a protocol this build cannot speak.
  TRemoteSession* SessionFor(const TRemoteEdit& E);

private:
  std::vector<std::unique_ptr<TRemoteEdit>> FEdits;
  std::map<QString, std::unique_ptr<TRemoteSession>> FSessions; // by the address without path
};
