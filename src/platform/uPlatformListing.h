#pragma once
// Reading a local folder, in layers over one getdents64 reader; each layer costs more per entry and
// gives more:
// - the walk: every raw name with its directory-entry type, straight from the reader;
// - the entries: every name with its kind, as the system spells it (for walks that look at many names
//   and keep few: only the names kept need decoding) or decoded;
// - the items: decoded names with size and time, one statx each, as a listing shows them.
// WalkTreeSizes walks a whole tree on the first layer. Names are decoded with DecodeFileName.

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

#include "uPlatformEntries.h"

// ---- The walk

using TFolderWalk = std::function<void(int DirFd, const char* Name, unsigned char Type)>;

// Calls Each with the open folder, every entry's name and its directory-entry type (DT_*), except "."
// and ".."; 0 when the whole folder was read, else the system error code.
int WalkFolder(const QString& Path, const TFolderWalk& Each);
// The same for the folder at the native path Path (EncodeFileName).
int WalkNativeFolder(const QByteArray& Path, const TFolderWalk& Each);
// The same for the folder open at DirFd, read from where its descriptor stands.
int WalkOpenFolder(int DirFd, const TFolderWalk& Each);

// ---- The entries

// A folder's entries with their names as the system spells them.
struct TNativeDirEntries {
  struct TItem {
    qsizetype NameOffset = 0; // into Names
    qsizetype NameSize = 0;
    TEntryKind Kind = ekFile;
  };
  QByteArray Names; // each name followed by a NUL
  QList<TItem> Items;

  QByteArrayView NameOf(const TItem& Item) const { return {Names.constData() + Item.NameOffset, Item.NameSize}; }
};
// Every entry of the folder at the native path Folder (EncodeFileName) except "." and "..", each as
// itself (a link is ekLink); 0 or the error code, with no entries, when it cannot be read.
int ReadNativeFolderEntries(const QByteArray& Folder, TNativeDirEntries& Entries);

struct TDirEntry {
  QString Name;
  TEntryKind Kind = ekFile; // the entry itself: a link is ekLink
};

// ReadNativeFolderEntries for Folder, the names decoded.
int ReadFolderEntries(const QString& Folder, QList<TDirEntry>& Entries);

// ---- The items

struct TFolderItem {
  QString Name;
  bool IsDir = false; // a link to a folder counts as a folder
  qint64 Size = 0;
  qint64 MTimeSec = 0; // Unix seconds; 0 when unknown
  qint32 MTimeNsec = 0;
};

// Calls Each with every entry of the folder except "." and ".." (and, unless DotEntries, except names
// that begin with a dot); the item is Each's to take from. Once Each returns false the rest is passed
// over. False when the folder cannot be read, also when it fails after Each has seen some entries.
bool ReadFolderItems(const QString& Path, bool DotEntries, const std::function<bool(TFolderItem& Item)>& Each);

// The entry at Path (following links, like a listing); false when it does not exist.
bool ReadItemInfo(const QString& Path, TFolderItem& Item);

// ---- Trees

// What WalkTreeSizes meets: every entry as itself (a link is ekLink) with its size (0 for a folder),
// and every folder it cannot read, with the system's error code. Either may throw to end the walk.
using TSizeVisit = std::function<void(TEntryKind Kind, qint64 Size)>;
using TUnreadableFolder = std::function<void(const QString& Folder, int Code)>;
// Visits Path (ekMissing when it does not exist) and everything below it, never following a link. As
// cheap as du: each folder is opened relative to the open folder that lists it (one descriptor per
// level), and only folders are given a path, for the message about one that cannot be read. A folder's
// entries come before what its subfolders hold.
void WalkTreeSizes(const QString& Path, const TSizeVisit& Visit, const TUnreadableFolder& Unreadable);
