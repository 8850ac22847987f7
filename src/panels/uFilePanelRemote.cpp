// A panel on a remote folder: the login, listing, walking and leaving it, and opening a remote file
// through a local copy. Every request to the server runs under the progress runner, on its worker,
// and the progress window's Cancel breaks the connection so that a server that stopped answering
// lets go at once.
#include "uFilePanel.h"

#include "uDialogs.h"
#include "uDirWatch.h"
#include "uFileListView.h"
#include "uLang.h"
#include "uListingFetcher.h"
#include "uPlatform.h"
#include "uPlatformGui.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uProgressForm.h"
#include "uRemote.h"
#include "uRemoteTransfer.h"

#include <QLineEdit>

namespace {

const QChar RemoteSeparator = QLatin1Char('/');
const QChar HiddenPrefix = QLatin1Char('.');

QString Text(const char* Key) { return Translate(QString::fromLatin1(Key)); }

// Runs Work under the progress window with Holder as the job. A request that fails because the
// user's cancel broke the connection under it was cancelled, not failed: false, and no message.
bool RunRemoteStep(const char* TitleKey, TRemoteTransfer& Holder, const std::function<void()>& Work) {
  return RunWithProgress(Text(TitleKey), Holder, [&Holder, &Work] {
    try {
      Work();
    } catch (const EOperationAborted&) {
      throw;
    } catch (const Exception&) {
      if (Holder.CancelRequested())
        throw EOperationAborted(QString());
      throw;
    }
  });
}

} // namespace

bool TFilePanel::OpenUrl(const QString& Url) {
  TRemoteAddress Address;
  if (!ParseRemoteAddress(Url, Address)) {
    ShowError(TranslateFmt(QStringLiteral("Panel.RemoteBadAddress"), {DisplayFileName(Url)}));
    return false;
  }
  if (Address.Password.isEmpty())
    Address.Password = RememberedPassword(SessionKey(Address));
  std::unique_ptr<TRemoteSession> Session = Address.CreateSession();
  if (!Session) {
    ShowError(TranslateFmt(QStringLiteral("Panel.RemoteUnavailable"), {RemoteSchemeName(Address.Kind)}));
    return false;
  }
  if (!ConnectRemote(*Session))
    return false;
  if (!Session->Address().Password.isEmpty())
    RememberPassword(SessionKey(Address), Session->Address().Password);

  CloseRemote();
  FRemote = Session.get();
  FTabs.Current().Session = std::move(Session);
  const QString Home = FRemote->Home();
  const QString Dir = Address.Path.isEmpty() ? Home : Address.Path;
  if (LoadRemoteDir(Dir, QString(), false) || (Dir != Home && LoadRemoteDir(Home, QString(), false))) {
    FocusList();
    Raise(OnRemoteOpened);
    return true;
  }
  // Neither folder could be listed: the connection goes, and the local folder is shown again.
  CloseRemote();
  Refresh();
  return false;
}

// Connects, asking for a password for as long as the server refuses the login and the user gives
// one. False after a cancel, and after any other failure, which is shown.
bool TFilePanel::ConnectRemote(TRemoteSession& Session) {
  const QString Where = Session.Address().ToUrl(false);
  bool Typed = false;
  for (;;) {
    TRemoteTransfer Holder(Session);
    Holder.StatusText = TranslateFmt(QStringLiteral("Panel.RemoteConnecting"), {Where});
    Holder.AbortOnCancel = true;
    bool Refused = false;
    if (!RunRemoteStep("Panel.RemoteConnectTitle", Holder, [&Session, &Refused] {
          try {
            Session.Connect();
          } catch (const ERemoteAuthError&) {
            Refused = true;
            throw;
          }
        }))
      return false;
    if (Refused) {
      // The credential vault answers here, once, before the user is asked.
      const QString Prefix = Typed || !Session.Address().Password.isEmpty()
                                 ? Text("Panel.RemoteWrongPassword") + QStringLiteral("\n\n")
                                 : QString();
      QString Password;
      if (!PasswordQuery(Text("Panel.RemotePasswordTitle"),
                         Prefix + TranslateFmt(QStringLiteral("Panel.RemotePasswordPrompt"), {Where}), Password))
        return false;
      Typed = true;
      Session.SetPassword(Password);
      continue;
    }
    if (!Holder.Errors().isEmpty()) {
      ShowError(TranslateFmt(QStringLiteral("Panel.RemoteConnectFailed"), {Where, Holder.Errors().first()}));
      return false;
    }
    return true;
  }
}

bool TFilePanel::ListRemote(const QString& Dir, QList<TRemoteItem>& Items, bool Quiet) {
  Items.clear();
  TRemoteSession& Session = *FRemote;
  TRemoteTransfer Holder(Session);
  Holder.StatusText = TranslateFmt(QStringLiteral("Panel.RemoteListing"), {DisplayFileName(Dir)});
  Holder.AbortOnCancel = true;
  QList<TRemoteItem> Listed;
  if (!RunRemoteStep("Panel.RemoteListTitle", Holder, [&Session, &Dir, &Listed] {
        Session.EnsureConnected();
        Listed = Session.List(Dir);
      }))
    return false;
  if (!Holder.Errors().isEmpty()) {
    if (!Quiet)
      ShowError(
          TranslateFmt(QStringLiteral("Panel.RemoteListFailed"), {DisplayFileName(Dir), Holder.Errors().first()}));
    return false;
  }
  Items = std::move(Listed);
  return true;
}

bool TFilePanel::LoadRemoteDir(const QString& Dir, const QString& SelectName, bool Quiet) {
  if (!FRemote)
    return false;
  QList<TRemoteItem> Items;
  if (!ListRemote(Dir, Items, Quiet))
    return false;
  const QString Shown = Dir.endsWith(RemoteSeparator) ? Dir : Dir + RemoteSeparator;
  const bool Moved = Shown != FRemoteDir;
  FRemoteDir = Shown;
  FTabs.Current().RemoteDir = FRemoteDir;
  FInResults = false;
  FArchiveFile.clear();
  FArchiveDir.clear();
  ShowRemoteItems(Items, SelectName);
  if (Moved)
    Raise(OnRemoteDirChanged);
  return true;
}

void TFilePanel::ShowRemoteItems(const QList<TRemoteItem>& Items, const QString& SelectName) {
  QList<TFileEntry> Rows{ParentEntry()};
  for (const TRemoteItem& Item : Items) {
    if (FShowHidden || !Item.Name.startsWith(HiddenPrefix))
      Rows.append(ListedEntry(Item.Name, Item.IsDir, Item.Size, Item.Time));
  }
  SortFileEntries(Rows, FSortMode, FSortDesc);
  int Cursor = 0;
  for (qsizetype I = 0; I < Rows.size(); ++I)
    if (Rows[I].Name == SelectName)
      Cursor = int(I);
  // A local listing still on its way belongs to the location left.
  FFetcher->Cancel();
  FRefreshAfterListing = false;
  FTypeAhead.clear();
  FList->SetReading(false);
  FList->SetEntries(std::move(Rows), Cursor);
  FRemoteRows = true;
  FPathEdit->setText(LocationText());
  UpdateDriveButton();
  FWatcher->Watch(QString());
  RefreshGit(false);
  UpdateStatus();
  UpdateTabs();
}

QString TFilePanel::RemoteUrl(const QString& Name) const {
  return FRemote ? FRemote->Address().ToUrl(false) + PercentEncodedPath(FRemoteDir + Name) : QString();
}

void TFilePanel::CloseRemote() {
  FRemote = nullptr;
  FRemoteDir.clear();
  FTabs.Current().Session.reset();
  FTabs.Current().RemoteDir.clear();
}

// Up from the root leaves the server. The home folder and its ancestors are walked quietly: a
// parent the login may not read takes the panel back to its local folder without a message.
void TFilePanel::RemoteGoUp() {
  const QString Up = RemoteParentDir(FRemoteDir);
  if (Up.isEmpty())
    return ShowLocalFolder();
  const QString Name = RemoteBaseName(FRemoteDir);
  if (FRemote->Home().startsWith(FRemoteDir)) {
    if (!LoadRemoteDir(Up, Name, true))
      ShowLocalFolder();
    return;
  }
  LoadRemoteDir(Up, Name, false);
}

void TFilePanel::OpenRemoteRow(const TFileEntry& E) {
  if (E.IsDir) {
    LoadRemoteDir(FRemoteDir + E.Name + RemoteSeparator, QString(), false);
    return;
  }
  const QString Local = DownloadToTemp(E.Name);
  if (!Local.isEmpty())
    ShellOpen(Local);
}

QStringList TFilePanel::SelectedRemotePaths() const {
  QStringList Result;
  for (const TFileEntry& E : SelectedRows())
    Result << FRemoteDir + E.Name + (E.IsDir ? QString(RemoteSeparator) : QString());
  return Result;
}

QString TFilePanel::RemoteCopyPrefix() { return QStringLiteral("parlane-remote-"); }

// The copy goes into a folder of its own that only this user can enter (a shared temporary folder
// with a predictable name would let another user put a link in its place), on the temporary file
// system meant for large files: the small in-memory runtime folder would fill up.
QString TFilePanel::DownloadToTemp(const QString& Name) {
  if (!FRemote)
    return QString();
  const QString Dir = MakeRunTempFolder(RemoteCopyPrefix());
  if (Dir.isEmpty()) {
    ShowError(TranslateFmt(QStringLiteral("Panel.RemoteTempFailed"), {DisplayFileName(Name)}));
    return QString();
  }
  TRemoteTransfer Transfer(*FRemote);
  Transfer.AbortOnCancel = true; // a server that stops answering is cancelled at once
  const QString Item = FRemoteDir + Name;
  if (!RunRemoteStep("Panel.RemoteDownloadTitle", Transfer, [&Transfer, &Item, &Dir] {
        Transfer.Download({Item}, Dir, false);
      }))
    return QString();
  if (!Transfer.Errors().isEmpty()) {
    ShowError(TranslateFmt(QStringLiteral("Panel.RemoteDownloadFailed"), {Transfer.Errors().first()}));
    return QString();
  }
  return JoinPath(Dir, Name);
}
