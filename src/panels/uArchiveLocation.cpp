#include "uArchiveLocation.h"

#include "uArchive.h"
#include "uArchiveExtract.h"
#include "uDialogs.h"
#include "uFileListView.h"
#include "uFilePanel.h"
#include "uLang.h"
#include "uLocalFolder.h"
#include "uPlatformEntries.h"
#include "uPlatformFolders.h"
#include "uPlatformGui.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uProgressForm.h"

namespace {

const QChar ArchiveSeparator = QLatin1Char('/');

} // namespace

TArchiveLocation::TArchiveLocation(const QString& AFolder, const QString& AFile, const QString& AInnerDir)
    : TEntryLocation(AFolder, AInnerDir), FFile(AFile) {}

QString TArchiveLocation::CopyPrefix() { return QStringLiteral("parlane-entry-"); }

TRowSource TArchiveLocation::Source(const TListOptions& Options, const QList<TFileEntry>&) const {
  return [File = FFile, Inner = Dir(), Options](TListingJob& Job) {
    QList<TFileEntry> Rows{ParentEntry()};
    // A newer request, or the panel going away, ends the archiver's run at once.
    for (const TArchiveItem& Item : ListArchiveLevel(File, Inner, [&Job] { return Job.Cancelled(); }))
      Rows.append(ListedEntry(Item.Name, Item.IsDir, Item.Size, Item.Time));
    SortFileEntries(Rows, Options.Mode, Options.Desc);
    return Rows;
  };
}

void TArchiveLocation::ListingFailed(TFilePanel& Panel, const QString& Message, bool) const {
  const QString Name = LastComponent(FFile);
  Panel.ShowLocalFolder(Name);
  ShowError(TranslateFmt(QStringLiteral("Panel.ArchiveOpenFailed"), {QuotedName(Name), Message}));
}

void TArchiveLocation::GoUp(TFilePanel& Panel) const {
  if (Dir().isEmpty()) {
    Panel.Navigate(NearestFolder(ParentFolder(FFile)), LastComponent(FFile));
    return;
  }
  const QString Inner = Dir().chopped(1);
  const qsizetype Cut = Inner.lastIndexOf(ArchiveSeparator);
  Panel.OpenArchive(FFile, Inner.left(Cut + 1), Inner.mid(Cut + 1));
}

void TArchiveLocation::OpenFolder(TFilePanel& Panel, const QString& Item) const {
  Panel.OpenArchive(FFile, Item, QString());
}

// The copy goes into a folder only this user can enter, on the temporary file system meant for large
// files: an entry may be big, and the runner keeps the window alive and lets the user cancel. What the
// runner serves meanwhile may move the panel on: nothing of the location is used after it.
QString TArchiveLocation::LocalFile(const QString& Name) const {
  const QString Into = MakeRunTempFolder(CopyPrefix());
  if (Into.isEmpty()) {
    ShowError(TranslateFmt(QStringLiteral("Panel.ArchiveTempFailed"), {QuotedName(Name)}));
    return QString();
  }
  TArchiveExtract Op;
  if (!RunWithProgress(
          Translate(QStringLiteral("Panel.ArchiveExtractTitle")), Op,
          [&Op, File = FFile, Items = QStringList{Dir() + Name}, Into] { Op.Extract(File, Items, Into); }))
    return QString();
  ShowErrors(Op);
  const QString Local = JoinPath(Into, Name);
  return Op.Errors().isEmpty() && IsFile(Local) ? Local : QString();
}

// "test.zip" at the archive's top, "test.zip/docs" inside it.
QString TArchiveLocation::TargetText() const {
  QString Inner = Dir();
  while (Inner.endsWith(u'/'))
    Inner.chop(1);
  return Inner.isEmpty() ? LastComponent(FFile) : LastComponent(FFile) + ArchiveSeparator + Inner;
}

QString TArchiveLocation::PathText() const { return DisplayFileName(FFile + ArchiveSeparator + Dir()); }

QString TArchiveLocation::StatusText(const TFileListView& List) const { return RowsContentsText(List.Entries()); }

TLocationAbilities TArchiveLocation::Abilities() const {
  TLocationAbilities A = laTakeDrops | laSearch;
  if (IsZipFile(FFile))
    A |= laTakeFiles;
  return A;
}

// An archive is read; the commands that would change it say so.
QString TArchiveLocation::Refusal(TLocationAbility A) const {
  switch (A) {
  case laTakeFiles:
    return QStringLiteral("Main.ArchiveNotWritable");
  case laChange:
  case laEdit:
  case laNewFile:
    return QStringLiteral("Main.ArchiveReadOnly");
  case laLocalFiles:
  case laPack:
    return QStringLiteral("Cmd.NotInArchive");
  default:
    return QString();
  }
}
