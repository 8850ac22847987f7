/*
 * Builds the rows that local listings and result lists show, and finds the folder that a typed or
 * vanished path leads to. A listing appends a row for each entry the platform reader reports,
 * looks at its job at intervals, and sorts once at the end. Without a job it runs straight
 * through.
 */
#include "uLocalFolder.h"

#include "uListingFetcher.h"
#include "uPlatformEntries.h"
#include "uPlatformFolders.h"
#include "uPlatformListing.h"

namespace {

// How many rows a listing shows while it reads on: more than any screen holds.
constexpr qsizetype FirstRowsCount = 512;
// Entries read between two looks at the clock.
constexpr qsizetype ClockEvery = 256;

// The name comes separately because a result list shows a relative path where a folder listing
// shows the entry's own name.
TFileEntry EntryOf(TFolderItem& Item, QString Name) {
  TFileEntry E;
  E.Name = std::move(Name);
  E.IsDir = Item.IsDir;
  E.Size = Item.Size;
  E.Time = UnixToDateTime(Item.MTimeSec, Item.MTimeNsec);
  return E;
}

// These are the first rows read, not the first in sort order; sorting a copy leaves the list being
// read untouched.
void ShowFirstRows(const QList<TFileEntry>& Rows, TSortMode Mode, bool Desc, TListingJob& Job) {
  QList<TFileEntry> First = Rows.first(std::min(Rows.size(), FirstRowsCount));
  SortFileEntries(First, Mode, Desc);
  Job.ShowFirstRows(std::move(First));
}

} // namespace

// The rows are made as the entries come, with no list of raw entries beside them, and take no spare
// room into the sort.
QList<TFileEntry> ListLocal(const QString& Path, bool ShowHidden, TSortMode Mode, bool Desc, TListingJob* Job) {
  QList<TFileEntry> Rows;
  if (!ParentFolder(Path).isEmpty())
    Rows.append(ParentEntry());
  const qsizetype Head = Rows.size();
  const bool Read = ReadFolderItems(Path, ShowHidden, [&](TFolderItem& Item) {
    Rows.append(EntryOf(Item, std::move(Item.Name)));
    // The parent row counts too, so below the root the first look comes after 255 entries.
    if (!Job || Rows.size() % ClockEvery != 0)
      return true;
    if (Job->FirstRowsDue())
      ShowFirstRows(Rows, Mode, Desc, *Job);
    return !Job->Cancelled();
  });
  if (!Read)
    Rows.resize(Head);
  Rows.squeeze();
  // Rows of a cancelled job are dropped, so sorting them would be wasted time.
  if (!Job || !Job->Cancelled())
    SortFileEntries(Rows, Mode, Desc);
  return Rows;
}

QList<TFileEntry> ListPaths(const QString& Base, const QStringList& Paths, TSortMode Mode, bool Desc) {
  QList<TFileEntry> Rows{ParentEntry()};
  const QString Prefix = JoinPath(Base, QString());
  TFolderItem Item;
  for (const QString& P : Paths)
    if (ReadItemInfo(P, Item))
      Rows.append(EntryOf(Item, P.startsWith(Prefix) ? P.mid(Prefix.size()) : P));
  SortFileEntries(Rows, Mode, Desc);
  return Rows;
}

QString NearestFolder(const QString& P) {
  QString Folder = P;
  while (!Folder.isEmpty() && !IsFolder(Folder))
    Folder = ParentFolder(Folder);
  return Folder.isEmpty() ? HomeDir() : Folder;
}

QString ExpandTypedPath(const QString& Text, const QString& Base) {
  if (Text.isEmpty())
    return {};
  QString T = Text.startsWith(QLatin1Char('~')) ? JoinPath(HomeDir(), Text.mid(2)) : Text;
  if (!T.startsWith(QLatin1Char('/')))
    T = JoinPath(Base, T);
  return NormalizeFolder(CleanPath(T));
}

// The second result is returned unchecked, so callers may get a path that is no folder.
QString TypedFolder(const QString& Text, const std::function<QString(const QString&)>& Resolve) {
  const QString AsTyped = Resolve(Text);
  return IsFolder(AsTyped) ? AsTyped : Resolve(Text.trimmed());
}
