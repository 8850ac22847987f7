#pragma once
// Every multi-file job between a local folder and a remote session, run by the operation runner like
// a local copy: downloads, uploads, remote deletes, a new remote folder and a remote rename. Also the
// cancellable holder around a connect or a listing, whose Cancel breaks the connection.

#include "uFileOps.h"
#include "uRemote.h"

// One planned entry of a download.
struct TTransferItem {
  QString RemotePath;
  QString LocalPath;
  bool IsDir = false;
  qint64 Size = 0;    // 0 for folders and when unknown
  TDateTime Time = 0; // the remote modification time, 0 when unknown
  bool IsLink = false;    // a folder that is a link on the server: a move removes the link itself
  bool BelowLink = false; // reached through such a link: a move leaves it where it is
};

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

  // Remote files and folders (folders end with '/') into the local folder Dest. A move deletes an
  // item on the server only when all of it arrived, and then exactly the files that came, and a
  // folder only once it is empty: what appeared on the server meanwhile stays.
  void Download(const QStringList& Items, const QString& Dest, bool Move);
  // Local files and folders into the remote folder DestDir; folders merge into existing ones. A move
  // deletes a local source permanently only when all of it arrived, by the same rule.
  void Upload(const QStringList& Sources, const QString& DestDir, bool Move);
  // One local file or folder tree to one remote path. A link is uploaded as the file it leads to; a
  // link to a folder is refused, never descended into.
  void UploadItem(const QString& LocalPath, const QString& RemotePath);
  // Remote files and folder trees (folders end with '/'); always final.
  void DeleteRemote(const QStringList& Items);
  // One remote file, or a folder with everything in it; the first failure ends it.
  void DeleteRemoteItem(const QString& Path, bool IsFolder);
  // One new folder, one rename; each refuses to replace an existing item.
  void MakeRemoteDir(const QString& Path);
  void RenameRemote(const QString& OldPath, const QString& NewPath);

private:
  // The entries planned for one item of a download. Refused: part of it could not be planned (a name
  // that cannot be a local file name), so a move leaves it on the server.
  struct TDownloadGroup {
    QString Item;
    qsizetype Start = 0;
    qsizetype End = 0;
    bool Refused = false;
  };

  void PlanItem(const QString& Item, const QString& Dest, QList<TTransferItem>& Plan, TDownloadGroup& Group);
  // Folder: the entry for R itself, whose IsLink and BelowLink its content inherits; Real: R with its
  // links resolved (RealFolder).
  void PlanRemoteTree(const TTransferItem& Folder, const QString& Real, QList<TTransferItem>& Plan,
                      TDownloadGroup& Group);
  void DownloadEntry(const TTransferItem& T);
  void DeleteMovedDown(const TDownloadGroup& Group, const QList<TTransferItem>& Plan);
  void UploadFile(const QString& L, const QString& R);
  void UploadFolder(const QString& L, const QString& R);
  void DeleteMovedUp();
  // AddProgress, then a cancel ends the transfer.
  TRemoteProgress Progress();

  TRemoteSession& FSession;
  // Files left as they were after a no to the overwrite question: a move keeps their source.
  int FSkipped = 0;
  // A move up: what of the current source arrived whole, folders before what they hold.
  bool FMove = false;
  QStringList FArrived;
  // The remote folders a download plan is inside, outermost first, links resolved: a link back into
  // one of them would be planned without end.
  QStringList FOpenRemote;
};
