// The main window's archive commands: copying out of an archive (an extraction), copying and dropping
// into a ZIP archive (packing), packing the selection into a new archive, extracting an archive file,
// viewing an entry, and the refusals of commands that would change an archive.
#include "uMain.h"

#include "uArchive.h"
#include "uArchiveExtract.h"
#include "uArchivePack.h"
#include "uDialogs.h"
#include "uFileListView.h"
#include "uFilePanel.h"
#include "uLang.h"
#include "uPlatformGui.h"
#include "uPlatformIo.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uProgressForm.h"
#include "uViewerForm.h"

#include <QApplication>

namespace {

const QString PackExtension = QStringLiteral(".zip");

QString Text(const char* Key) { return Translate(QString::fromLatin1(Key)); }

// A typed target as a path: a relative one lies below Base.
QString TypedTarget(const QString& Typed, const QString& Base) {
  const QString Target = ReadDisplayedFileName(Typed);
  return Target.startsWith(QLatin1Char('/')) ? Target : JoinPath(Base, Target);
}

// The name up to its last dot; a dot at the start (a hidden name) is no extension.
QString WithoutExtension(const QString& Name) {
  const qsizetype Dot = Name.lastIndexOf(QLatin1Char('.'));
  return Dot > 0 ? Name.left(Dot) : Name;
}

// How the questions name a folder inside an archive.
// "test.zip" at the archive's top, "test.zip/docs" inside it.
QString ArchiveTarget(const TFilePanel* P) {
  QString Inner = P->ArchiveDir();
  while (Inner.endsWith(u'/'))
    Inner.chop(1);
  const QString Name = LastComponent(P->ArchiveFile());
  return Inner.isEmpty() ? Name : Name + u'/' + Inner;
}

} // namespace

void TMainForm::PackTo(const QString& Zip, const QStringList& Paths, const QString& Inner) {
  auto Op = std::make_unique<TArchivePack>();
  TArchivePack& Job = *Op;
  RunJob(QStringLiteral("Main.ArchivePackTitle"), std::move(Op),
         [&Job, Zip, Paths, Inner] { Job.Pack(Zip, Paths, Inner); });
}

void TMainForm::ExtractTo(const QString& Zip, const QStringList& Items, const QString& Dest) {
  auto Op = std::make_unique<TArchiveExtract>();
  TArchiveExtract& Job = *Op;
  RunJob(QStringLiteral("Main.ArchiveExtractTitle"), std::move(Op),
         [&Job, Zip, Items, Dest] { Job.Extract(Zip, Items, Dest); });
}

// An archive is read-only: what would change it says so; F3 views a file and enters a folder.
bool TMainForm::RunArchiveCommand(int Index) {
  switch (Index) {
  case 0: {
    const TFileListView* List = FActivePanel->List();
    const int Row = List->Row();
    if (Row >= 0 && Row < List->Entries().size() && !List->Entries()[Row].IsDir)
      ViewInArchive();
    else
      FActivePanel->OpenCurrent();
    return true;
  }
  case 2:
  case 3:
    return false;
  default:
    ShowMessageBox(Text("Main.ArchiveReadOnly"));
    return true;
  }
}

// The remote branch decides when either panel is remote.
bool TMainForm::CopyWithArchive(bool IsMove) {
  TFilePanel* A = FActivePanel;
  TFilePanel* O = OtherPanel();
  if (A->IsRemote() || O->IsRemote())
    return false;
  if (A->IsArchive()) {
    CopyOutOfArchive(IsMove);
    return true;
  }
  const QStringList Paths = A->SelectedPaths();
  if (!O->IsArchive() || Paths.isEmpty())
    return false;
  if (IsMove)
    ShowMessageBox(Text("Main.ArchiveNoMove"));
  else if (ArchiveTakesFiles(O) &&
           Confirm(TranslateFmt(QStringLiteral("Main.ArchivePackQuestion"),
                                {DescribeItems(Paths), QuotedName(ArchiveTarget(O))}),
                   false))
    PackTo(O->ArchiveFile(), Paths, O->ArchiveDir());
  return true;
}

void TMainForm::CopyOutOfArchive(bool IsMove) {
  TFilePanel* A = FActivePanel;
  if (IsMove) {
    ShowMessageBox(Text("Main.ArchiveNoMove"));
    return;
  }
  const QStringList Items = A->SelectedArchiveItems();
  if (Items.isEmpty())
    return;
  QString Typed = DisplayFileName(JoinPath(OtherPanel()->Path(), QString()));
  if (InputQuery(Text("Cmd.CopyTitle"), TranslateFmt(QStringLiteral("Main.ArchiveCopyPrompt"), {DescribeItems(Items)}),
                 Typed))
    ExtractTo(A->ArchiveFile(), Items, TypedTarget(Typed, A->Path()));
}

bool TMainForm::ArchiveTakesFiles(const TFilePanel* P) const {
  if (IsZipFile(P->ArchiveFile()))
    return true;
  ShowMessageBox(Text("Main.ArchiveNotWritable"));
  return false;
}

void TMainForm::DropOnArchive(TFilePanel* P, const QStringList& Paths) {
  if (ArchiveTakesFiles(P) && ConfirmDrop(Paths, ArchiveTarget(P), false))
    PackTo(P->ArchiveFile(), Paths, P->ArchiveDir());
}

void TMainForm::PackSelected() {
  if (NotHereMessage())
    return;
  TFilePanel* P = FActivePanel;
  const QStringList Paths = P->SelectedPaths();
  if (Paths.isEmpty()) {
    QApplication::beep();
    return;
  }
  QString Base = Paths.size() == 1 ? WithoutExtension(LastComponent(Paths.first())) : LastComponent(P->Path());
  if (Base.isEmpty())
    Base = Text("Main.ArchivePackDefault");
  QString Typed = DisplayFileName(JoinPath(OtherPanel()->Path(), Base + PackExtension));
  if (!InputQuery(Text("Main.ArchivePackTitle"), TranslateFmt(QStringLiteral("Main.ArchivePackPrompt"), {DescribeItems(Paths)}),
                  Typed))
    return;
  QString Target = TypedTarget(Typed, P->Path());
  if (WithoutExtension(LastComponent(Target)) == LastComponent(Target))
    Target += PackExtension;
  PackTo(Target, Paths, QString());
}

void TMainForm::ExtractArchive() {
  TFilePanel* P = FActivePanel;
  const QString Name = P->CurrentName();
  // In a result list the name may be a path already.
  const QString Full = Name.startsWith(QLatin1Char('/')) ? Name : JoinPath(P->Path(), Name);
  if (P->IsArchive() || P->IsRemote() || Name.isEmpty() || !IsArchiveFile(Full) || !IsFile(Full)) {
    QApplication::beep();
    return;
  }
  QString Typed = DisplayFileName(JoinPath(OtherPanel()->Path(), ArchiveBaseName(Full)));
  if (InputQuery(Text("Main.ArchiveExtractTitle"),
                 TranslateFmt(QStringLiteral("Main.ArchiveExtractPrompt"), {QuotedName(LastComponent(Full))}), Typed))
    ExtractTo(Full, {}, TypedTarget(Typed, P->Path()));
}

void TMainForm::ViewInArchive() {
  const QString Local = FActivePanel->ExtractToTemp(FActivePanel->CurrentName());
  if (!Local.isEmpty())
    ShowViewer(Local, false);
}
