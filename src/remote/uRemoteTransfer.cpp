#include "uRemoteTransfer.h"

#include "uLang.h"
#include "uPlatformEntries.h"
#include "uPlatformError.h"
#include "uPlatformListing.h"
#include "uPlatformMounts.h"
#include "uPlatformPaths.h"
#include "uPlatformWrite.h"

#include <QScopeGuard>

#include <cerrno>

namespace {

const QChar RemoteSeparator = QLatin1Char('/');

// The trailing '/' alone decides; the server is not asked. Whoever builds a remote folder path
// here must therefore keep the slash.
bool IsRemoteFolder(const QString& Path) { return Path.endsWith(RemoteSeparator); }

void MakeLocalFolder(const QString& Folder) {
  if (const int Code = MakeFolders(Folder))
    throw Exception(
        TranslateFmt(QStringLiteral("Ops.CreateFolderFailed"), {QuotedName(Folder), SystemErrorText(Code)}));
}

[[noreturn]] void ThrowNamed(const char* Key, const QString& Name) {
  throw Exception(TranslateFmt(QString::fromLatin1(Key), {QuotedName(Name)}));
}

} // namespace

// The returned function holds this, so it must not outlive the transfer.
TRemoteProgress TRemoteTransfer::Progress() {
  return [this](qint64 Done) {
    AddProgress(Done);
    CheckCancelled();
  };
}

// ---- Download ----

void TRemoteTransfer::Download(const QStringList& Items, const QString& Dest, bool Move) {
  const QString Folder = NormalizeFolder(Dest);
  MakeLocalFolder(Folder);
  QList<TTransferItem> Plan;
  QList<TDownloadGroup> Groups;
  for (const QString& S : Items) {
    TDownloadGroup Group{S, Plan.size(), 0, false};
    PlanItem(S, Folder, Plan, Group);
    Group.End = Plan.size();
    Groups << Group;
  }
  qint64 Bytes = 0;
  int Files = 0;
  for (const TTransferItem& T : Plan) {
    Bytes = SaturatingAdd(Bytes, T.Size);
    Files += T.IsDir ? 0 : 1;
  }
  SetTotals(Files, Bytes);

  for (const TDownloadGroup& Group : Groups) {
    const qsizetype ErrorsBefore = Errors().size();
    const int SkippedBefore = FSkipped;
    QString FailedFolder; // what lies below it has no place to go: its one error line says so
    for (qsizetype I = Group.Start; I < Group.End; ++I) {
      const TTransferItem& T = Plan[I];
      if (!FailedFolder.isEmpty() && T.RemotePath.startsWith(FailedFolder)) {
        if (!T.IsDir)
          FileDone(T.Size);
        continue;
      }
      SetCurrent(T.RemotePath);
      const qsizetype Before = Errors().size();
      PerItem(T.RemotePath, [&] { DownloadEntry(T); });
      if (T.IsDir && Errors().size() > Before)
        FailedFolder = T.RemotePath;
    }
    if (Move && !Group.Refused && Errors().size() == ErrorsBefore && FSkipped == SkippedBefore)
      PerItem(Group.Item, [&] { DeleteMovedDown(Group, Plan); });
  }
}

// A name that cannot be a local file name gets an error line and no entry. A failing Stat or List ends
// the whole download.
void TRemoteTransfer::PlanItem(const QString& Item, const QString& Dest, QList<TTransferItem>& Plan,
                               TDownloadGroup& Group) {
  SetCurrent(Item);
  const QString Name = RemoteBaseName(Item);
  if (!IsSafeRemoteName(Name)) {
    AddError(Item, TranslateFmt(QStringLiteral("Remote.UnsafeName"), {QuotedName(Name)}));
    Group.Refused = true;
    return;
  }
  const QString Local = JoinPath(Dest, Name);
  if (IsRemoteFolder(Item)) {
    PlanRemoteTree({Item, Local, true}, FSession.RealFolder(Item), Plan, Group);
    return;
  }
  TTransferItem T{Item, Local};
  TRemoteItem Remote;
  if (FSession.Stat(Item, Remote)) {
    T.Size = Remote.Size;
    T.Time = Remote.Time;
  }
  Plan << T;
}

void TRemoteTransfer::PlanRemoteTree(const TTransferItem& Folder, const QString& Real, QList<TTransferItem>& Plan,
                                     TDownloadGroup& Group) {
  CheckCancelled();
  SetCurrent(Folder.RemotePath);
  if (FOpenRemote.contains(Real)) {
    AddError(Folder.RemotePath, Translate(QStringLiteral("Ops.LinkLoop")));
    Group.Refused = true;
    return;
  }
  Plan << Folder;
  FOpenRemote << Real;
  const auto Leave = qScopeGuard([this] { FOpenRemote.removeLast(); });
  const bool BelowLink = Folder.IsLink || Folder.BelowLink;
  for (const TRemoteItem& E : FSession.List(Folder.RemotePath)) {
    const QString Remote = JoinRemotePath(Folder.RemotePath, E.Name);
    const QString Local = JoinPath(Folder.LocalPath, E.Name);
    if (!IsSafeRemoteName(E.Name)) {
      AddError(Remote, TranslateFmt(QStringLiteral("Remote.UnsafeName"), {QuotedName(E.Name)}));
      Group.Refused = true;
    } else if (E.IsDir) {
      // Only a link can lead elsewhere: the server resolves just those.
      PlanRemoteTree({Remote + RemoteSeparator, Local, true, 0, 0, E.IsLink, BelowLink},
                     E.IsLink ? FSession.RealFolder(Remote) : JoinRemotePath(Real, E.Name), Plan, Group);
    } else {
      Plan << TTransferItem{Remote, Local, false, E.Size, E.Time, false, BelowLink};
    }
  }
}

void TRemoteTransfer::DownloadEntry(const TTransferItem& T) {
  if (T.IsDir) {
    if (const TEntryKind Local = GetEntryInfo(T.LocalPath, true).Kind; Local != ekMissing && Local != ekFolder)
      ThrowNamed("Remote.LocalFileInTheWay", LastComponent(T.LocalPath));
    MakeLocalFolder(T.LocalPath);
    return;
  }
  const TEntryKind Local = GetEntryInfo(T.LocalPath, false).Kind;
  if (Local == ekFolder)
    ThrowNamed("Remote.LocalFolderInTheWay", LastComponent(T.LocalPath));
  // The full remote location: a bare remote path would read as a local one in the question.
  const TOverwriteItem Remote{FSession.Address().ToUrl(false) + T.RemotePath, T.Size, T.Time};
  if (Local == ekMissing || AskOverwrite(Remote, LocalOverwriteItem(T.LocalPath)))
    FSession.DownloadFile(T.RemotePath, T.LocalPath, Progress(), T.Time);
  else
    ++FSkipped;
  FileDone(T.Size);
}

// Deepest first: the files that came, then their folders where nothing else appeared in them meanwhile.
// A link to a folder goes as a link; what lies behind it is never touched.
void TRemoteTransfer::DeleteMovedDown(const TDownloadGroup& Group, const QList<TTransferItem>& Plan) {
  if (IsRemoteFolder(Group.Item) && FSession.IsLink(Group.Item)) {
    FSession.DeleteFile(Group.Item.chopped(1));
    return;
  }
  for (qsizetype I = Group.End - 1; I >= Group.Start; --I) {
    const TTransferItem& T = Plan[I];
    CheckCancelled();
    if (T.BelowLink)
      continue;
    SetCurrent(T.RemotePath);
    if (!T.IsDir || T.IsLink)
      FSession.DeleteFile(T.IsDir ? T.RemotePath.chopped(1) : T.RemotePath);
    else if (FSession.List(T.RemotePath).isEmpty())
      FSession.RemoveDir(T.RemotePath);
  }
}

// ---- Upload ----

void TRemoteTransfer::Upload(const QStringList& Sources, const QString& DestDir, bool Move) {
  FMove = Move;
  // Like a local copy: a folder that cannot be read is the job's error line, not the end of the count.
  CountForProgress(Sources);
  for (const QString& S : Sources) {
    const QString P = NormalizeFolder(S);
    const qsizetype ErrorsBefore = Errors().size();
    const int SkippedBefore = FSkipped;
    FArrived.clear();
    PerItem(P, [&] { UploadItem(P, JoinRemotePath(DestDir, LastComponent(P))); });
    if (Move && Errors().size() == ErrorsBefore && FSkipped == SkippedBefore)
      DeleteMovedUp();
  }
}

void TRemoteTransfer::UploadItem(const QString& LocalPath, const QString& RemotePath) {
  CheckCancelled();
  SetCurrent(LocalPath);
  // The false asks about the entry itself, not what a link leads to. A link to a folder so goes to
  // UploadFile, which refuses it; following it here could loop forever when it leads to a parent
  // folder.
  if (GetEntryInfo(LocalPath, false).Kind == ekFolder)
    UploadFolder(LocalPath, RemotePath);
  else
    UploadFile(LocalPath, RemotePath);
}

void TRemoteTransfer::UploadFile(const QString& L, const QString& R) {
  const TEntryInfo Info = GetEntryInfo(L, true);
  if (Info.Kind == ekFolder) // only a link leads here with a folder
    ThrowNamed("Remote.LinkedFolder", LastComponent(L));
  TRemoteItem Remote;
  const bool Exists = FSession.Stat(R, Remote);
  if (Exists) {
    if (Remote.IsDir)
      ThrowNamed("Remote.FolderInTheWay", RemoteBaseName(R));
    if (!AskOverwrite(LocalOverwriteItem(L), {FSession.Address().ToUrl(false) + R, Remote.Size, Remote.Time})) {
      ++FSkipped;
      FileDone(Info.Size);
      return;
    }
  }
  FSession.UploadFile(L, R, Exists, Progress());
  FArrived << L;
  FileDone(Info.Size);
}

// Merges into a remote folder of that name; folders do not count as done items. A move leaves a mount
// point where it is, as a local move does.
void TRemoteTransfer::UploadFolder(const QString& L, const QString& R) {
  if (FMove && IsMountRoot(L))
    throw Exception(Translate(QStringLiteral("Ops.MountPointLeft")));
  TRemoteItem Remote;
  if (!FSession.Stat(R, Remote))
    FSession.MakeDir(R);
  else if (!Remote.IsDir)
    ThrowNamed("Remote.FileInTheWay", RemoteBaseName(R));
  QList<TDirEntry> Entries;
  if (const int Code = ReadFolderEntries(L, Entries))
    throw Exception(TranslateFmt(QStringLiteral("Ops.ReadFolderFailed"), {SystemErrorText(Code)}));
  FArrived << L;
  for (const TDirEntry& E : Entries) {
    const QString Child = JoinPath(L, E.Name);
    PerItem(Child, [&] { UploadItem(Child, JoinRemotePath(R, E.Name)); });
  }
}

// Deepest first: the files that went up, then their folders where nothing else appeared in them meanwhile.
void TRemoteTransfer::DeleteMovedUp() {
  for (qsizetype I = FArrived.size() - 1; I >= 0; --I) {
    const int Code = RemoveEntry(FArrived[I]);
    if (Code != 0 && Code != ENOTEMPTY && Code != EEXIST)
      AddError(FArrived[I], TranslateFmt(QStringLiteral("Ops.DeleteSourceFailed"), {SystemErrorText(Code)}));
  }
}

// ---- Remote items ----

void TRemoteTransfer::DeleteRemote(const QStringList& Items) {
  SetTotalEntries(int(Items.size()));
  for (const QString& S : Items)
    PerItem(S, [&] {
      DeleteRemoteItem(S, IsRemoteFolder(S));
      FileDone(0);
    });
}

void TRemoteTransfer::DeleteRemoteItem(const QString& Path, bool IsFolder) {
  CheckCancelled();
  SetCurrent(Path);
  if (IsFolder && FSession.IsLink(Path)) {
    QString Link = Path;
    Link.chop(1);
    FSession.DeleteFile(Link);
  } else if (IsFolder) {
    for (const TRemoteItem& E : FSession.List(Path)) {
      // "..", or a name with a separator, would reach outside the folder being deleted.
      if (!IsSafeRemoteName(E.Name))
        ThrowNamed("Remote.UnsafeName", E.Name);
      const QString Child = JoinRemotePath(Path, E.Name);
      DeleteRemoteItem(E.IsDir ? Child + RemoteSeparator : Child, E.IsDir);
    }
    FSession.RemoveDir(Path);
  } else {
    FSession.DeleteFile(Path);
  }
}

void TRemoteTransfer::MakeRemoteDir(const QString& Path) {
  SetCurrent(Path);
  TRemoteItem Existing;
  if (FSession.Stat(Path, Existing))
    ThrowNamed("Remote.Exists", RemoteBaseName(Path));
  FSession.MakeDir(Path);
}

void TRemoteTransfer::RenameRemote(const QString& OldPath, const QString& NewPath) {
  SetCurrent(OldPath);
  TRemoteItem Existing;
  // Stat throws when it cannot tell whether NewPath exists, so no rename is sent on a doubtful
  // answer.
  if (FSession.Stat(NewPath, Existing))
    ThrowNamed("Remote.Exists", RemoteBaseName(NewPath));
  FSession.Rename(OldPath, NewPath);
}
