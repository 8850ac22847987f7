// The main window's commands on remote locations: copy and move between a remote and a local panel,
// and delete, new folder and rename on a remote panel.
#include "uMain.h"

#include "uDialogs.h"
#include "uFileListView.h"
#include "uFileOps.h"
#include "uFilePanel.h"
#include "uLang.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uProgressForm.h"
#include "uRemoteTransfer.h"
#include "uViewerForm.h"

#include <QApplication>

void TMainForm::CopyRemote(bool IsMove) {
  TFilePanel* A = FActivePanel;
  TFilePanel* O = OtherPanel();
  if ((A->IsRemote() && O->IsRemote()) || A->IsArchive() || O->IsArchive() || (A->IsRemote() && O->InResults())) {
    ShowMessageBox(Translate(QStringLiteral("Main.RemoteCopyNotHere")));
    return;
  }
  const bool Down = A->IsRemote();
  const QStringList Items = Down ? A->SelectedRemotePaths() : A->SelectedPaths();
  if (Items.isEmpty()) {
    QApplication::beep();
    return;
  }
  const QString TitleKey = IsMove ? QStringLiteral("Main.RemoteMoveTitle") : QStringLiteral("Main.RemoteCopyTitle");
  const QString PromptKey = IsMove ? QStringLiteral("Main.RemoteMovePrompt") : QStringLiteral("Main.RemoteCopyPrompt");
  QString Typed = DisplayFileName(Down ? JoinPath(O->Path(), QString()) : O->RemoteDir());
  if (!InputQuery(Translate(TitleKey), TranslateFmt(PromptKey, {DescribeItems(Items)}), Typed))
    return;
  const QString Dest = ReadDisplayedFileName(Typed);
  const bool Rooted = Dest.startsWith(QLatin1Char('/'));
  if (Down)
    RunRemote(TitleKey, *A->Remote(),
              [Items, Dest = Rooted ? Dest : JoinPath(A->Path(), Dest), IsMove](TRemoteTransfer& Op) {
                Op.Download(Items, Dest, IsMove);
              });
  else
    RunRemote(TitleKey, *O->Remote(),
              [Items, Dest = Rooted ? Dest : JoinRemotePath(O->RemoteDir(), Dest), IsMove](TRemoteTransfer& Op) {
                Op.Upload(Items, Dest, IsMove);
              });
}

// Shift+F8 as F8: a remote delete has no trash.
// The local name of a remote row means nothing: view opens a local copy, and there is no remote
// editing yet.
// A remote file is viewed as a downloaded copy; a folder is entered.
void TMainForm::ViewRemoteCurrent() {
  const TFileListView* List = FActivePanel->List();
  const QString Name = FActivePanel->CurrentName();
  if (Name.isEmpty() || List->Entries()[List->Row()].IsDir)
    return FActivePanel->OpenCurrent();
  const QString Local = FActivePanel->DownloadToTemp(Name);
  if (!Local.isEmpty())
    ShowViewer(Local, false);
}

bool TMainForm::RunRemoteCommand(int Index) {
  switch (Index) {
  case 0:
    ViewRemoteCurrent();
    return true;
  case 1:
    NotHereMessage();
    return true;
  default:
    return false;
  }
}

// Dropped files go to the folder the server shows, never to the local folder the panel keeps.
void TMainForm::DropOnRemote(TFilePanel* P, const QStringList& Paths, bool Move) {
  const QString Dir = P->RemoteDir();
  if (!ConfirmDrop(Paths, P->Remote()->Address().ToUrl(false) + Dir, Move))
    return;
  RunRemote(Move ? QStringLiteral("Main.RemoteMoveTitle") : QStringLiteral("Main.RemoteCopyTitle"), *P->Remote(),
            [Paths, Dir, Move](TRemoteTransfer& Op) { Op.Upload(Paths, Dir, Move); });
}

void TMainForm::DeleteRemoteSelected() {
  TFilePanel* P = FActivePanel;
  const QStringList Items = P->SelectedRemotePaths();
  if (Items.isEmpty()) {
    QApplication::beep();
    return;
  }
  if (!Confirm(TranslateFmt(QStringLiteral("Main.RemoteDeleteQuestion"), {DescribeItems(Items)}), true))
    return;
  RunRemote(QStringLiteral("Main.RemoteDeleteTitle"), *P->Remote(),
            [Items](TRemoteTransfer& Op) { Op.DeleteRemote(Items); });
}

void TMainForm::MakeRemoteDir() {
  TFilePanel* P = FActivePanel;
  QString Typed;
  if (!InputQuery(Translate(QStringLiteral("Main.RemoteMakeDirTitle")),
                  Translate(QStringLiteral("Main.RemoteMakeDirPrompt")), Typed))
    return;
  const QString Name = ReadDisplayedFileName(Typed);
  if (!IsValidFileName(Name)) {
    ShowMessageBox(TranslateFmt(QStringLiteral("Cmd.InvalidName"), {QuotedName(Name)}));
    return;
  }
  const QString Dir = P->RemoteDir();
  RunRemote(QStringLiteral("Main.RemoteMakeDirTitle"), *P->Remote(),
            [Full = Dir + Name](TRemoteTransfer& Op) { Op.MakeRemoteDir(Full); });
  P->LoadRemoteDir(Dir, Name, false);
}

void TMainForm::RenameRemoteCurrent() {
  TFilePanel* P = FActivePanel;
  const QString OldName = P->CurrentName();
  if (OldName.isEmpty()) {
    QApplication::beep();
    return;
  }
  QString NewName;
  if (!AskNewName(OldName, NewName))
    return;
  const QString Dir = P->RemoteDir();
  RunRemote(QStringLiteral("Main.RemoteRenameTitle"), *P->Remote(),
            [Old = Dir + OldName, New = Dir + NewName](TRemoteTransfer& Op) { Op.RenameRemote(Old, New); });
  P->LoadRemoteDir(Dir, NewName, false);
}
