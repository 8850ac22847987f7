// The main window's remote edits: files of a server panel are downloaded into a run folder of their
// own and opened in the editor; a timer watches the copies, and every saved version is offered for
// upload once it has stopped changing, and once more when the window closes. Uploads go through a
// session of the edit list's own for each login, so they still work after the panel moved elsewhere
// or its tab was closed.
#include "uMain.h"

#include "uDialogs.h"
#include "uFileListView.h"
#include "uFilePanel.h"
#include "uLang.h"
#include "uPlatformEntries.h"
#include "uPlatformFolders.h"
#include "uPlatformPaths.h"
#include "uProgressForm.h"
#include "uRemoteEdit.h"
#include "uRemoteTransfer.h"

#include <QApplication>
#include <QScopeGuard>

namespace {

// Runs Work under the progress window with the window busy, in the turn of Op's session; a cancel
// breaks the connection, so a server that stopped answering lets go at once. False after a cancel.
bool RunEditTransfer(TMainForm& Form, const char* TitleKey, TRemoteTransfer& Op, const std::function<void()>& Work) {
  Op.AbortOnCancel = true;
  Form.SetBusy(true);
  const auto Idle = qScopeGuard([&Form] { Form.SetBusy(false); });
  return RunWithProgress(Translate(QString::fromLatin1(TitleKey)), Op, [&Op, &Work] {
    const auto Turn = Op.Session().TakeTurn();
    Work();
  });
}

QStringList WithoutFolders(const QStringList& Items) {
  QStringList Files;
  for (const QString& Item : Items)
    if (!Item.endsWith(u'/'))
      Files << Item;
  return Files;
}

// A question, a menu or a runner's window is waiting for the user: no other question comes in
// between.
bool AnyModalForm() { return QApplication::activeModalWidget() || QApplication::activePopupWidget(); }

} // namespace

void TMainForm::EditRemote() {
  TFilePanel* P = FActivePanel;
  const QStringList Files = WithoutFolders(P->SelectedItems());
  const std::shared_ptr<TRemoteSession> Session = P->Location().Session();
  if (Files.isEmpty() || !Session) {
    QApplication::beep();
    return;
  }
  // A folder only this user can enter, on the temporary file system meant for large files.
  const QString Dir = MakeRunTempFolder(TRemoteEditList::FolderPrefix());
  if (Dir.isEmpty()) {
    ShowError(TranslateFmt(QStringLiteral("Panel.RemoteTempFailed"), {DescribeItems(Files)}));
    return;
  }
  TRemoteTransfer Op(*Session);
  if (!RunEditTransfer(*this, "RemoteEdit.DownloadTitle", Op, [&Op, &Files, &Dir] { Op.Download(Files, Dir, false); }))
    return;
  ShowErrors(Op);
  P->List()->ClearMarks();
  for (const QString& Remote : Files) {
    const QString Local = JoinPath(Dir, RemoteBaseName(Remote));
    if (!IsFile(Local))
      continue;
    FRemoteEdits->Add(Local, Remote, Session->Address());
    OpenInEditor(Local);
  }
  if (FRemoteEdits->EditCount() > 0)
    FRemoteEditTimer.start();
}

void TMainForm::CheckRemoteEdits() {
  if (FBusy || FCheckingEdits || AnyModalForm())
    return;
  AskUploads(FRemoteEdits->StableChanges());
}

void TMainForm::AskUploads(const QList<TRemoteEdit*>& Edits) {
  if (Edits.isEmpty())
    return;
  FCheckingEdits = true;
  const auto Done = qScopeGuard([this] { FCheckingEdits = false; });
  for (TRemoteEdit* E : Edits) {
    const TDateTime Asked = E->SeenTime;
    if (Confirm(TranslateFmt(QStringLiteral("RemoteEdit.Question"),
                             {QuotedName(LastComponent(E->LocalFile)), QuotedName(E->DisplayName())}),
                false))
      UploadEdit(*E);
    else
      FRemoteEdits->MarkUploaded(*E, Asked);
  }
}

// The remote file is replaced without the overwrite question: replacing it is what was asked.
void TMainForm::UploadEdit(TRemoteEdit& E) {
  TRemoteSession* Session = FRemoteEdits->SessionFor(E);
  if (!Session) {
    ShowError(TranslateFmt(QStringLiteral("Panel.RemoteUnavailable"), {RemoteSchemeName(E.Address.Kind)}));
    return;
  }
  const QString Dir = RemoteParentDir(E.RemoteFile);
  const TDateTime Version = TRemoteEditList::FileModTime(E.LocalFile);
  TRemoteTransfer Op(*Session);
  Op.OnOverwrite = [](const TOverwriteItem&, const TOverwriteItem&) { return oaYes; };
  // The session sat idle since its last upload: the server may have dropped it meanwhile.
  const bool Sent = RunEditTransfer(*this, "RemoteEdit.UploadTitle", Op, [&Op, &E, &Dir] {
                      Op.Session().EnsureConnected();
                      Op.Upload({E.LocalFile}, Dir, false);
                    }) &&
                    Op.Errors().isEmpty();
  if (Sent)
    FRemoteEdits->MarkUploaded(E, Version);
  ShowErrors(Op);
  const QString Server = E.Address.ToUrl(false);
  for (TFilePanel* P : {FLeftPanel, FRightPanel}) {
    const std::shared_ptr<TRemoteSession> Shown = P->Location().Session();
    if (Shown && Shown->Address().ToUrl(false) == Server && P->Location().Dir() == Dir)
      P->Refresh();
  }
}

void TMainForm::OfferUnsentEdits() {
  FRemoteEditTimer.stop();
  if (!FCheckingEdits)
    AskUploads(FRemoteEdits->PendingChanges());
}
