/*
 * Runs the multi-file jobs between local folders and one remote session. A download is planned
 * completely first: PlanItem and PlanRemoteTree append entries to one flat list, the totals come
 * from that list, and DownloadEntry then works through it in order. An upload counts its sources
 * up front and walks the folders while it sends. Both kinds of move compare the error count and
 * FSkipped before and after each item, and delete the source only when neither has grown.
 */
#include "uRemoteTransfer.h"

#include "uLang.h"
#include "uPlatformIo.h"
#include "uPlatformOps.h"
#include "uPlatformPaths.h"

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
  // Each group marks its half-open range in Plan. A file, another file and a folder with three
  // files give 0 to 1, 1 to 2 and 2 to 6, as the folder is an entry too.
  QList<TTransferItem> Plan;
  QList<TDownloadGroup> Groups;
  for (const QString& S : Items) {
    TDownloadGroup Group{S, Plan.size(), 0, false};
    PlanItem(S, Folder, Plan, Group);
    Group.End = Plan.size();
    Groups << Group;
  }
  qint64 Bytes = 0;
  for (const TTransferItem& T : Plan)
    Bytes += T.Size;
  SetTotals(int(Plan.size()), Bytes);

  for (const TDownloadGroup& Group : Groups) {
    // Errors and skips add up over the whole job, so each item needs its own starting values;
    // otherwise one early failure would keep every later item from being moved.
    const qsizetype ErrorsBefore = Errors().size();
    const int SkippedBefore = FSkipped;
    for (qsizetype I = Group.Start; I < Group.End; ++I) {
      const TTransferItem& T = Plan[I];
      SetCurrent(T.RemotePath);
      PerItem(T.RemotePath, [&] { DownloadEntry(T); });
    }
    // One refused, failed or skipped entry keeps the whole item: a single no inside a folder of
    // 100 files leaves all 100 on the server.
    if (Move && !Group.Refused && Errors().size() == ErrorsBefore && FSkipped == SkippedBefore)
      PerItem(Group.Item, [&] { DeleteRemoteItem(Group.Item, IsRemoteFolder(Group.Item)); });
  }
}

// A name that cannot be a local file name gets an error line and no entry. A failing Stat or List ends
// the whole download.
void TRemoteTransfer::PlanItem(const QString& Item, const QString& Dest, QList<TTransferItem>& Plan,
                               TDownloadGroup& Group) {
  SetCurrent(Item);
  const QString Name = RemoteBaseName(Item);
  // The server's root ends here as well, since its base name is empty.
  if (!IsSafeRemoteName(Name)) {
    AddError(Item, TranslateFmt(QStringLiteral("Remote.UnsafeName"), {QuotedName(Name)}));
    Group.Refused = true;
    return;
  }
  const QString Local = JoinPath(Dest, Name);
  if (IsRemoteFolder(Item)) {
    PlanRemoteTree(Item, Local, Plan, Group);
    return;
  }
  TTransferItem T{Item, Local, false, 0, 0};
  TRemoteItem Remote;
  // A false leaves size and time at 0 but still plans the entry, so a missing file comes up at its
  // own download and does not stop the planning.
  if (FSession.Stat(Item, Remote)) {
    T.Size = Remote.Size;
    T.Time = Remote.Time;
  }
  Plan << T;
}

void TRemoteTransfer::PlanRemoteTree(const QString& R, const QString& L, QList<TTransferItem>& Plan,
                                     TDownloadGroup& Group) {
  CheckCancelled();
  SetCurrent(R);
  // The folder goes in ahead of its contents, so it has been handled before the first file inside
  // it is written.
  Plan << TTransferItem{R, L, true, 0, 0};
  for (const TRemoteItem& E : FSession.List(R)) {
    const QString Remote = JoinRemotePath(R, E.Name);
    // Drops this one entry and goes on with its siblings; Refused then stops a move from deleting
    // the part that was never fetched.
    if (!IsSafeRemoteName(E.Name)) {
      AddError(Remote, TranslateFmt(QStringLiteral("Remote.UnsafeName"), {QuotedName(E.Name)}));
      Group.Refused = true;
    } else if (E.IsDir) {
      PlanRemoteTree(Remote + RemoteSeparator, JoinPath(L, E.Name), Plan, Group);
    } else {
      Plan << TTransferItem{Remote, JoinPath(L, E.Name), false, E.Size, E.Time};
    }
  }
}

void TRemoteTransfer::DownloadEntry(const TTransferItem& T) {
  if (T.IsDir) {
    MakeLocalFolder(T.LocalPath);
    // The total counts folders as entries, so each must be reported done, with no bytes.
    FileDone(0);
    return;
  }
  // The full remote location: a bare remote path would read as a local one in the question.
  if (!PathExists(T.LocalPath) || AskOverwrite(FSession.Address().ToUrl(false) + T.RemotePath, T.LocalPath)) {
    try {
      FSession.Download(T.RemotePath, T.LocalPath, Progress());
    } catch (...) {
      // No partial file stays; a folder in the way is not ours to remove.
      if (GetEntryInfo(T.LocalPath, true).Kind != ekFolder)
        RemoveEntry(T.LocalPath);
      // Without the rethrow a failed file would count as arrived, and a move would delete it from
      // the server.
      throw;
    }
    // Set after the transfer because writing the file changes its time. This is outside the try
    // block, so a failure here is reported but the complete file stays.
    if (T.Time > 0)
      if (const int Code = SetModifiedTime(T.LocalPath, T.Time))
        throw Exception(TranslateFmt(QStringLiteral("Remote.SetTimeFailed"), {SystemErrorText(Code)}));
  } else {
    ++FSkipped;
  }
  // Skipped files report their full size too, or the progress would never reach the total.
  FileDone(T.Size);
}

// ---- Upload ----

void TRemoteTransfer::Upload(const QStringList& Sources, const QString& DestDir, bool Move) {
  // Like a local copy: a folder that cannot be read is the job's error line, not the end of the count.
  CountForProgress(Sources);
  for (const QString& S : Sources) {
    const QString P = NormalizeFolder(S);
    const qsizetype ErrorsBefore = Errors().size();
    const int SkippedBefore = FSkipped;
    PerItem(P, [&] { UploadItem(P, JoinRemotePath(DestDir, LastComponent(P))); });
    if (Move && Errors().size() == ErrorsBefore && FSkipped == SkippedBefore)
      DeleteLocalSource(P);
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
  // Must come before the upload, which truncates an existing file as soon as it opens it.
  if (FSession.Stat(R, Remote)) {
    if (Remote.IsDir)
      ThrowNamed("Remote.FolderInTheWay", RemoteBaseName(R));
    if (!AskOverwrite(L, FSession.Address().ToUrl(false) + R)) {
      ++FSkipped;
      FileDone(Info.Size);
      return;
    }
  }
  FSession.Upload(L, R, Progress());
  FileDone(Info.Size);
}

// Merges into a remote folder of that name; folders do not count as done items.
void TRemoteTransfer::UploadFolder(const QString& L, const QString& R) {
  TRemoteItem Remote;
  if (!FSession.Stat(R, Remote))
    FSession.MakeDir(R);
  else if (!Remote.IsDir)
    ThrowNamed("Remote.FileInTheWay", RemoteBaseName(R));
  QList<TDirEntry> Entries;
  if (const int Code = ReadFolderEntries(L, Entries))
    throw Exception(TranslateFmt(QStringLiteral("Ops.ReadFolderFailed"), {SystemErrorText(Code)}));
  for (const TDirEntry& E : Entries) {
    const QString Child = JoinPath(L, E.Name);
    PerItem(Child, [&] { UploadItem(Child, JoinRemotePath(R, E.Name)); });
  }
}

// A separate operation does the deleting, so its error lines have to be copied over before Remover
// is gone.
void TRemoteTransfer::DeleteLocalSource(const QString& P) {
  TFileOperation Remover;
  Remover.Delete({P}, false);
  for (const QString& Line : Remover.Errors())
    AddFailure(Line);
}

// ---- Remote items ----

void TRemoteTransfer::DeleteRemote(const QStringList& Items) {
  SetTotalItems(int(Items.size()));
  for (const QString& S : Items)
    PerItem(S, [&] { DeleteRemoteItem(S, IsRemoteFolder(S)); });
}

// Works depth first because RemoveDir needs an empty folder: for "/a/" holding x and b/, it
// removes "/a/x", the contents of "/a/b/", "/a/b/" and last "/a/".
void TRemoteTransfer::DeleteRemoteItem(const QString& Path, bool IsFolder) {
  CheckCancelled();
  SetCurrent(Path);
  if (IsFolder && FSession.IsLink(Path)) {
    // With its '/' the path would mean the folder behind the link; without it, the link itself.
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
  FileDone(0);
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
