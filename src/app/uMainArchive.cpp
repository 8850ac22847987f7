// The main window's archive commands: copying out of an archive (an extraction), copying and dropping
// into a ZIP archive (packing), packing the selection into a new archive and extracting an archive file.
#include "uMain.h"

#include "uArchive.h"
#include "uArchiveExtract.h"
#include "uArchivePack.h"
#include "uDialogs.h"
#include "uFileListView.h"
#include "uFilePanel.h"
#include "uLang.h"
#include "uPlatformEntries.h"
#include "uPlatformGui.h"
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

// Into a ZIP archive only, and only copies: an archive keeps what it holds.
void TMainForm::PackIntoOther(bool IsMove) {
  const QStringList Paths = FActivePanel->SelectedPaths();
  if (Paths.isEmpty())
    QApplication::beep();
  else if (IsMove)
    ShowMessageBox(Text("Main.ArchiveNoMove"));
  else
    PackAfterQuestion(OtherPanel()->Location(), Paths, [&Paths](const QString& Target) {
      return Confirm(
          TranslateFmt(QStringLiteral("Main.ArchivePackQuestion"), {DescribeItems(Paths), QuotedName(Target)}), false);
    });
}

void TMainForm::CopyOutOfArchive(bool IsMove) {
  if (IsMove) {
    ShowMessageBox(Text("Main.ArchiveNoMove"));
    return;
  }
  const QStringList Items = FActivePanel->SelectedItems();
  if (Items.isEmpty())
    return;
  const QString Archive = FActivePanel->Location().ArchiveFile();
  const QString Base = FActivePanel->Path();
  QString Typed = DisplayFileName(JoinPath(OtherPanel()->Path(), QString()));
  if (InputQuery(Text("Cmd.CopyTitle"), TranslateFmt(QStringLiteral("Main.ArchiveCopyPrompt"), {DescribeItems(Items)}),
                 Typed))
    ExtractTo(Archive, Items, TypedTarget(Typed, Base));
}

void TMainForm::DropOnArchive(TFilePanel* P, const QStringList& Paths, const QString&, bool) {
  PackAfterQuestion(P->Location(), Paths,
                    [this, &Paths](const QString& Target) { return ConfirmDrop(Paths, Target, false); });
}

// The questions are modal: what the pack needs of the location is taken before them.
void TMainForm::PackAfterQuestion(const TPanelLocation& Archive, const QStringList& Paths,
                                  const std::function<bool(const QString& Target)>& Asked) {
  const QString File = Archive.ArchiveFile();
  const QString Inner = Archive.Dir();
  const QString Target = Archive.TargetText();
  if (!Refused(Archive, laTakeFiles) && Asked(Target))
    PackTo(File, Paths, Inner);
}

void TMainForm::PackSelected() {
  if (Refused(laPack))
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
  if (!P->Location().Can(laLocalFiles) || Name.isEmpty() || !IsArchiveFile(Full) || !IsFile(Full)) {
    QApplication::beep();
    return;
  }
  QString Typed = DisplayFileName(JoinPath(OtherPanel()->Path(), ArchiveBaseName(Full)));
  if (InputQuery(Text("Main.ArchiveExtractTitle"),
                 TranslateFmt(QStringLiteral("Main.ArchiveExtractPrompt"), {QuotedName(LastComponent(Full))}), Typed))
    ExtractTo(Full, {}, TypedTarget(Typed, P->Path()));
}
