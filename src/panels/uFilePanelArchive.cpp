// A panel on a folder inside an archive: listing it on the listing worker (a big compressed tar is read
// whole the first time), walking into and out of its folders, leaving it, and opening an entry through
// a private local copy. Path keeps the local folder that holds the archive.
#include "uFilePanel.h"

#include "uArchive.h"
#include "uArchiveExtract.h"
#include "uDialogs.h"
#include "uDirWatch.h"
#include "uFileListView.h"
#include "uLang.h"
#include "uPlatform.h"
#include "uPlatformGui.h"
#include "uPlatformIo.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uProgressForm.h"

#include <QLineEdit>
#include <QScopedValueRollback>

namespace {

const QChar ArchiveSeparator = QLatin1Char('/');

TRowSource ArchiveSource(const QString& ZipFile, const QString& InnerDir, TSortMode Mode, bool Desc,
                         std::shared_ptr<std::optional<QString>> Failure) {
  return [=](TListingJob& Job) {
    QList<TFileEntry> Rows{ParentEntry()};
    try {
      // A newer request, or the panel going away, ends the archiver's run at once.
      for (const TArchiveItem& Item : ListArchiveLevel(ZipFile, InnerDir, [&Job] { return Job.Cancelled(); }))
        Rows.append(ListedEntry(Item.Name, Item.IsDir, Item.Size, Item.Time));
    } catch (const Exception& E) {
      *Failure = E.Message();
      return QList<TFileEntry>();
    }
    SortFileEntries(Rows, Mode, Desc);
    return Rows;
  };
}

} // namespace

void TFilePanel::OpenArchive(const QString& ZipFile, const QString& InnerDir, const QString& SelectName) {
  FArchiveFile = ZipFile;
  FArchiveDir = InnerDir;
  FInResults = false;
  FTypeAhead.clear();
  FRefreshAfterListing = false;
  FWatcher->Watch(QString());
  FPathEdit->setText(LocationText());
  ListArchive(lkNew, SelectName);
  RefreshGit(false);
  UpdateTabs();
  Raise(OnPathChanged);
}

// Another folder of the archive shows the reading row until it is listed; the same folder read again
// keeps its rows, cursor and marks meanwhile.
void TFilePanel::ListArchive(TListingKind Kind, const QString& SelectName) {
  TListingRequest Request = NewRequest(Kind);
  Request.SelectName = SelectName;
  Request.Failure = std::make_shared<std::optional<QString>>();
  RequestListing(ArchiveSource(FArchiveFile, FArchiveDir, FSortMode, FSortDesc, Request.Failure), Request,
                 Kind == lkNew);
}

// The local folder comes back with the cursor on the archive, then the message says why.
void TFilePanel::ArchiveListingFailed(const QString& Message) {
  const QString Name = LastComponent(FArchiveFile);
  FArchiveFile.clear();
  FArchiveDir.clear();
  {
    const QScopedValueRollback Guard(FNoHistory, true);
    Navigate(NearestFolder(FPath), Name);
  }
  ShowError(TranslateFmt(QStringLiteral("Panel.ArchiveOpenFailed"), {QuotedName(Name), Message}));
}

QString TFilePanel::ArchiveText() const { return FArchiveFile + ArchiveSeparator + FArchiveDir; }

QString TFilePanel::ArchiveStatusText() const {
  const qsizetype Count = qMax<qsizetype>(FList->Entries().size() - 1, 0);
  return TranslateCount(Count, QStringLiteral("Status.ArchiveOne"), QStringLiteral("Status.Archive"),
                        {DisplayFileName(LastComponent(FArchiveFile)), QString::number(Count)});
}

// Up from the archive's root is the folder that holds it, with the cursor on the archive.
void TFilePanel::ArchiveGoUp() {
  if (FArchiveDir.isEmpty()) {
    const QString File = FArchiveFile;
    Navigate(NearestFolder(ParentFolder(File)), LastComponent(File));
    return;
  }
  const QString Dir = FArchiveDir.chopped(1);
  const qsizetype Cut = Dir.lastIndexOf(ArchiveSeparator);
  OpenArchive(FArchiveFile, Dir.left(Cut + 1), Dir.mid(Cut + 1));
}

void TFilePanel::OpenArchiveRow(const TFileEntry& E) {
  if (E.IsDir)
    OpenArchive(FArchiveFile, FArchiveDir + E.Name + ArchiveSeparator, QString());
  else
    OpenArchiveItem(E.Name);
}

void TFilePanel::OpenArchiveItem(const QString& Name) {
  const QString Local = ExtractToTemp(Name);
  if (!Local.isEmpty())
    ShellOpen(Local);
}

QStringList TFilePanel::SelectedArchiveItems() const {
  QStringList Items;
  for (const TFileEntry& E : SelectedRows())
    Items << FArchiveDir + E.Name + (E.IsDir ? QString(ArchiveSeparator) : QString());
  return Items;
}

// The copy goes into a folder only this user can enter, on the temporary file system meant for large
// files: an entry may be big, and the runner keeps the window alive and lets the user cancel.
QString TFilePanel::ArchiveCopyPrefix() { return QStringLiteral("parlane-entry-"); }

QString TFilePanel::ExtractToTemp(const QString& Name) {
  const QString Dir = MakeRunTempFolder(ArchiveCopyPrefix());
  if (Dir.isEmpty()) {
    ShowError(TranslateFmt(QStringLiteral("Panel.ArchiveTempFailed"), {QuotedName(Name)}));
    return QString();
  }
  TArchiveExtract Op;
  const QString File = FArchiveFile;
  const QStringList Items{FArchiveDir + Name};
  if (!RunWithProgress(Translate(QStringLiteral("Panel.ArchiveExtractTitle")), Op,
                       [&Op, &File, &Items, &Dir] { Op.Extract(File, Items, Dir); }))
    return QString();
  ShowErrors(Op);
  const QString Local = JoinPath(Dir, Name);
  return Op.Errors().isEmpty() && IsFile(Local) ? Local : QString();
}
