#pragma once
// Every multi-file job between a local folder and a remote session, run by the operation runner like
// a local copy: downloads, uploads, remote deletes, a new remote folder and a remote rename. Also the
// cancellable holder around a connect or a listing, whose Cancel breaks the connection.

#include "uFileOps.h"
#include "uRemote.h"

class TRemoteTransfer : public TFileOperation {
public:
  // ASession is borrowed and outlives the transfer.
  explicit TRemoteTransfer(TRemoteSession& ASession) : FSession(ASession) {}

  TRemoteSession& Session() const { return FSession; }
  // What Summary returns (a holder's caption, such as the address being connected to).
  QString StatusText;
  // Cancel also aborts the session, so a blocked connect or listing ends at once.
  bool AbortOnCancel = false;

  void Cancel() override {
    TFileOperation::Cancel();
    if (AbortOnCancel)
      FSession.Abort();
  }
  QString Summary() const override { return StatusText; }

  // Remote files and folders (folders end with '/') into the local folder Dest.
  void Download(const QStringList& Items, const QString& Dest, bool Move);
  // Local files and folders into the remote folder DestDir.
  void Upload(const QStringList& Sources, const QString& DestDir, bool Move);
  // One local file or folder tree to one remote path.
  void UploadItem(const QString& LocalPath, const QString& RemotePath);
  // Remote files and folder trees (folders end with '/'); always final.
  void DeleteRemote(const QStringList& Items);
  // One new folder, one rename; each refuses to replace an existing item.
  void MakeRemoteDir(const QString& Path);
  void RenameRemote(const QString& OldPath, const QString& NewPath);

private:
  TRemoteSession& FSession;
};
