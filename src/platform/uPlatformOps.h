#pragma once
// File-system calls of the copy, move, delete and search jobs (core part, no GUI). Functions that can
// fail return 0 or the system's error code; SystemErrorText turns a code into the system's message.

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

// The identity of a file: equal for two paths that reach the same file (hard links, links followed,
// other spellings on a case-insensitive file system).
struct TFileId {
  quint64 Device = 0;
  quint64 Inode = 0;
  bool operator==(const TFileId&) const = default;
};

enum TEntryKind { ekMissing, ekFile, ekFolder, ekLink, ekOther };

struct TEntryInfo {
  TEntryKind Kind = ekMissing;
  TFileId Id;
  qint64 Size = 0;
  quint32 Mode = 0; // permission bits
};

// What Path is. FollowLinks: what a link leads to (ekMissing for a link that leads nowhere); else a
// link is ekLink. ekOther: FIFO, socket, device.
TEntryInfo GetEntryInfo(const QString& Path, bool FollowLinks);

struct TDirEntry {
  QString Name;
  TEntryKind Kind = ekFile; // the entry itself: a link is ekLink
};

// Every entry of Folder except "." and ".."; 0 or the error code, with no entries, when it cannot be read.
int ReadFolderEntries(const QString& Folder, QList<TDirEntry>& Entries);

// What WalkTreeSizes meets: every entry as itself (a link is ekLink) with its size (0 for a folder),
// and every folder it cannot read, with the system's error code. Either may throw to end the walk.
using TSizeVisit = std::function<void(TEntryKind Kind, qint64 Size)>;
using TUnreadableFolder = std::function<void(const QString& Folder, int Code)>;
// Visits Path (ekMissing when it does not exist) and everything below it, never following a link. As
// cheap as du: each folder is opened relative to the open folder that lists it (one descriptor per
// level), and only folders are given a path, for the message about one that cannot be read. A folder's
// entries come before what its subfolders hold.
void WalkTreeSizes(const QString& Path, const TSizeVisit& Visit, const TUnreadableFolder& Unreadable);

// A folder's entries with their names as the system spells them, for walks that look at many names and
// keep few: only the names kept need decoding.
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
// ReadFolderEntries for the folder at the native path Folder (EncodeFileName).
int ReadNativeFolderEntries(const QByteArray& Folder, TNativeDirEntries& Entries);

// Creates Path and its missing parents; an existing folder (or a link to one) is fine. Path itself gets
// Mode (less the umask), its parents the default mode.
int MakeFolders(const QString& Path, quint32 Mode = 0777);
// rename(2). Without Replace an existing To is never replaced. IsOtherFileSystemError tells the code
// of a To on another file system.
int RenameEntry(const QString& From, const QString& To, bool Replace);
bool IsOtherFileSystemError(int Code);
// Removes a file, a link (never what it leads to) or an empty folder.
int RemoveEntry(const QString& Path);
// Creates the link To with the text of the link From, replacing a file or link To.
int CopyLink(const QString& From, const QString& To);

// A and B are one directory entry: the same path, or another spelling of it on a case-insensitive
// file system. Two hard links of one file are two entries.
bool IsSameEntry(const QString& A, const QString& B);
// Path, or one of the folders above it that exist, is the folder Folder (links followed).
bool IsWithinFolder(const QString& Path, const TFileId& Folder);

// Name matches the wildcard mask (* and ?; other characters stand for themselves), case-insensitively.
bool MatchesMask(const QString& Name, const QString& Mask);


QString SystemErrorText(int Code);
