#include "uArchiver.h"

#include "uFileOps.h"
#include "uLang.h"
#include "uPlatformEntries.h"
#include "uPlatformFolders.h"
#include "uPlatformListing.h"
#include "uPlatformMounts.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uPlatformRemove.h"
#include "uPlatformRun.h"

#include <QDateTime>
#include <QScopeGuard>

#include <algorithm>

namespace {

// Where the 7-Zip builds of its makers go when a user installs them by hand.
const char* const InstallPaths[] = {"/usr/local/bin/7zz", "/opt/7-zip/7zz"};
// 7-Zip's own program, then the p7zip wrapper that takes the same commands.
const char* const BareNames[] = {"7zz", "7z"};

// An encrypted archive would have the archiver wait for a password on a closed input: an empty -p
// answers "no password". UTF-8 for its console and its listing.
const QStringList CommonSwitches = {QStringLiteral("-p"), QStringLiteral("-sccUTF-8"), QStringLiteral("-scsUTF-8")};

// What every run on Archive is given. A ZIP is read as one: behind a stub that is no program 7-Zip
// knows (a script of a self-extracting archive) it finds the ZIP only when told so.
QStringList SwitchesFor(const QString& Archive) {
  return ArchiveKindOf(Archive) == akZip ? CommonSwitches + QStringList{QStringLiteral("-tzip")} : CommonSwitches;
}

// How long each run may take at the most: a listing reads the archive's index, the others write all of
// it (the job's cancel ends them sooner).
constexpr int ListTimeLimitMs = 5 * 60 * 1000;
constexpr int WriteTimeLimitMs = 6 * 60 * 60 * 1000;

// Decompressing stops before the temporary folder's file system is this full: the smaller of 1 GiB and
// a tenth of it stays free for everything else.
bool LowOnSpace(const QString& Folder) {
  qint64 Free = 0, Total = 0;
  return FileSystemSpace(Folder, Free, Total) && Free < std::min<qint64>(qint64(1) << 30, Total / 10);
}

// The archiver opens what it is given: a FIFO would hold it until a writer comes, a device is no archive.
void RequireRegularFile(const QString& Archive) {
  if (!IsFile(Archive))
    throw Exception(Translate(QStringLiteral("Archive.OpenFailed")));
}

// 7-Zip writes the Windows attributes as letters (R, H, S, D, A, ...; the folder's D among them, after
// R, H or S), then, where the archive keeps one, a blank and the Unix mode as ls shows it: "RD",
// "D drwxr-xr-x", " drwxr-xr-x" (no Windows letters), "A -rw-r--r--".
bool AttributesSayFolder(QByteArrayView Value) {
  const qsizetype Blank = Value.indexOf(' ');
  const QByteArrayView Windows = Blank < 0 ? Value : Value.first(Blank);
  return Windows.contains('D') || (Blank >= 0 && Value.sliced(Blank + 1).startsWith('d'));
}

} // namespace

// A result with a '/' is a full path and one without is a bare name; RunArchiver tells the two
// apart by that character alone.
QString FindArchiver() {
  for (const char* Path : InstallPaths)
    if (IsFile(QString::fromLatin1(Path)))
      return QString::fromLatin1(Path);
  for (const char* Name : BareNames)
    if (IsOnSearchPath(QString::fromLatin1(Name)))
      return QString::fromLatin1(Name);
  return {};
}

void RunArchiver(const QStringList& Args, QByteArray& Output, const TArchiverCancel& Cancelled, int TimeLimitMs) {
  const QString Archiver = FindArchiver();
  if (Archiver.isEmpty())
    throw Exception(Translate(QStringLiteral("Archive.ArchiverMissing")));
  const QString Program = Archiver.contains(QLatin1Char('/')) ? Archiver : FindOnSearchPath(Archiver);
  TCaptureOptions Options;
  Options.Cancelled = Cancelled;
  Options.TimeLimitMs = TimeLimitMs;
  // The error output holds the errors alone; the standard output a banner and the listing.
  Options.SeparateErrors = true;
  TCaptureResult Run = RunCaptured(QStringList{Program} + Args, Options);
  Output = std::move(Run.Output);
  if (Run.End == ceCancelled)
    throw EOperationAborted(Translate(QStringLiteral("Ops.Cancelled")));
  if (Run.End == ceTimedOut)
    throw Exception(TranslateFmt(QStringLiteral("Archive.ArchiverTimedOut"), {QString::number(TimeLimitMs / 60000)}));
  const int Code = Run.End == ceExited ? Run.ExitCode : -1;
  if (Code == 0)
    return;
  const QString Said = ArchiverErrors(Run.Errors, Args.isEmpty() ? QString() : Args.last());
  throw Exception(Said.isEmpty() || Code < 0 ? TranslateFmt(QStringLiteral("Archive.ArchiverFailed"), {QString::number(Code)})
                                             : TranslateFmt(QStringLiteral("Archive.ArchiverSaid"), {Said}));
}

QString ArchiverErrors(const QByteArray& Errors, const QString& Archive) {
  QStringList Lines;
  for (const QByteArray& Line : Errors.split('\n')) {
    const QString Text = QString::fromUtf8(Line).trimmed();
    // Its section headings and the bare name of the archive say nothing of their own.
    if (!Text.isEmpty() && Text != QLatin1String("ERRORS:") && Text != QLatin1String("WARNINGS:") &&
        Text != LastComponent(Archive) && Text != Archive)
      Lines << Text;
  }
  return Lines.join(QStringLiteral("; "));
}

QList<TIndexEntry> ParseArchiverListing(const QByteArray& Output) {
  QList<TIndexEntry> Entries;
  bool InEntries = false, HasPath = false, IsFolder = false;
  TIndexEntry Entry;
  const auto Finish = [&] {
    if (HasPath && !Entry.Name.isEmpty()) {
      if (IsFolder && !Entry.Name.endsWith(QLatin1Char('/')))
        Entry.Name += QLatin1Char('/');
      if (Entry.Name.endsWith(QLatin1Char('/'))) // a folder by its attributes or its name holds no bytes
        Entry.Size = 0;
      Entries.append(Entry);
    }
    Entry = {};
    HasPath = IsFolder = false;
  };
  for (const QByteArray& Whole : Output.split('\n')) {
    QByteArrayView Line = Whole;
    if (Line.endsWith('\r'))
      Line.chop(1);
    if (!InEntries) {
      InEntries = Line.startsWith("----------");
      continue;
    }
    if (Line.isEmpty()) {
      Finish();
      continue;
    }
    const qsizetype Equals = Line.indexOf(" = ");
    const QByteArrayView Key = Equals < 0 ? Line : Line.first(Equals);
    const QByteArrayView Value = Equals < 0 ? QByteArrayView() : Line.sliced(Equals + 3);
    if (Key == "Path") {
      Finish();
      Entry.Name = NormalizeArchiveName(DecodeFileName(Value));
      HasPath = true;
    } else if (Key == "Size") {
      bool Ok = false;
      Entry.Size = Value.toLongLong(&Ok);
      if (!Ok || Entry.Size < 0)
        Entry.Size = 0;
    } else if (Key == "Folder") {
      IsFolder = IsFolder || Value == "+";
    } else if (Key == "Attributes") {
      IsFolder = IsFolder || AttributesSayFolder(Value);
    } else if (Key == "Modified" && Value.size() >= 19) {
      QByteArray Text = Value.first(19).toByteArray();
      Text[10] = 'T';
      Entry.Time = QDateTimeToDateTime(QDateTime::fromString(QString::fromLatin1(Text), Qt::ISODate));
    }
  }
  Finish();
  return Entries;
}

QList<TIndexEntry> ListWithArchiver(const QString& Archive, const TArchiverCancel& Cancelled) {
  RequireRegularFile(Archive);
  QByteArray Output;
  RunArchiver(QStringList{QStringLiteral("l"), QStringLiteral("-slt")} + SwitchesFor(Archive) + QStringList{QStringLiteral("--"), Archive},
              Output, Cancelled, ListTimeLimitMs);
  return ParseArchiverListing(Output);
}

QString DecompressedTarPrefix() { return QStringLiteral("parlane-archive-"); }

QString DecompressWithArchiver(const QString& Archive, const TArchiverCancel& Cancelled) {
  RequireRegularFile(Archive);
  const QString Folder = MakeRunTempFolder(DecompressedTarPrefix());
  if (Folder.isEmpty())
    throw Exception(Translate(QStringLiteral("Archive.TempFailed")));
  // A failed or cancelled decompression takes what it wrote with it.
  auto RemoveFolder = qScopeGuard([&] { RemoveTree(Folder, [](TRemoveEvent, const QString&, int) {}); });
  bool NoRoom = false;
  const TArchiverCancel Stop = [&] {
    if (Cancelled && Cancelled())
      return true;
    NoRoom = LowOnSpace(Folder);
    return NoRoom;
  };
  QByteArray Output;
  try {
    RunArchiver(QStringList{QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-o") + Folder} + CommonSwitches +
                    QStringList{QStringLiteral("--"), Archive},
                Output, Stop, WriteTimeLimitMs);
  } catch (const EOperationAborted&) {
    if (!NoRoom)
      throw;
    throw Exception(TranslateFmt(QStringLiteral("Archive.NoRoom"), {DisplayFileName(TemporaryFolder())}));
  }
  QList<TDirEntry> Produced;
  ReadFolderEntries(Folder, Produced);
  if (Produced.size() != 1 || Produced.first().Kind != ekFile)
    throw Exception(Translate(QStringLiteral("Archive.NotOneTar")));
  RemoveFolder.dismiss();
  return JoinPath(Folder, Produced.first().Name);
}

void ExtractWithArchiver(const QString& Archive, const QStringList& Items, const QString& Folder,
                         const TArchiverCancel& Cancelled) {
  RequireRegularFile(Archive);
  // -spd: a selected name is that name, never a wildcard; after "--" nothing is a switch or a list file.
  QStringList Args = QStringList{QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-spd"), QStringLiteral("-o") + Folder} +
                     SwitchesFor(Archive) + QStringList{QStringLiteral("--"), Archive};
  for (const QString& Item : Items)
    Args << (Item.endsWith(QLatin1Char('/')) ? Item.chopped(1) : Item);
  QByteArray Output;
  RunArchiver(Args, Output, Cancelled, WriteTimeLimitMs);
}
