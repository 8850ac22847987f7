#include "uLocalFolder.h"

#include "uPlatform.h"
#include "uPlatformFolder.h"
#include "uPlatformIo.h"

namespace {

TFileEntry EntryOf(const TFolderItem& Item, const QString& Name) {
  TFileEntry E;
  E.Name = Name;
  E.IsDir = Item.IsDir;
  E.Size = Item.Size;
  E.Time = UnixToDateTime(Item.MTimeSec, Item.MTimeNsec);
  return E;
}

} // namespace

QList<TFileEntry> ListLocal(const QString& Path, bool ShowHidden, TSortMode Mode, bool Desc) {
  QList<TFileEntry> Rows;
  if (!ParentFolder(Path).isEmpty())
    Rows.append(ParentEntry());
  QList<TFolderItem> Items;
  ReadFolderItems(Path, Items);
  Rows.reserve(Rows.size() + Items.size());
  for (const TFolderItem& Item : Items) {
    if (!ShowHidden && Item.Name.startsWith(QLatin1Char('.')))
      continue;
    Rows.append(EntryOf(Item, Item.Name));
  }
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

QString ExpandTypedPath(const QString& Text, const QString& Base) {
  if (Text.isEmpty())
    return {};
  QString T = Text.startsWith(QLatin1Char('~')) ? JoinPath(HomeDir(), Text.mid(2)) : Text;
  if (!T.startsWith(QLatin1Char('/')))
    T = JoinPath(Base, T);
  return NormalizeFolder(CleanPath(T));
}

QString TypedFolder(const QString& Text, const std::function<QString(const QString&)>& Resolve) {
  const QString AsTyped = Resolve(Text);
  return IsFolder(AsTyped) ? AsTyped : Resolve(Text.trimmed());
}
