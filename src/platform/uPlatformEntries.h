#pragma once
// What an entry of the file system is: its kind, identity, size, mode and times, the path it resolves
// to, and whether two paths name one entry. Names go to the system byte for byte (uPlatformNames.h).

#include <QString>

#include "uTypes.h"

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
// The kind that the type bits of Mode (a stat's st_mode) tell; never ekMissing.
TEntryKind KindOfMode(quint32 Mode);

// Path is a folder (links followed).
bool IsFolder(const QString& Path);
// Path is a regular file (links followed).
bool IsFile(const QString& Path);
// Something of that name exists, a link that leads nowhere too.
bool PathExists(const QString& Path);
// Path exists and belongs to the user running the program.
bool IsOwnedByUser(const QString& Path);

// The modification time of what Path leads to; 0 when it does not exist.
TDateTime ModifiedTime(const QString& Path);
// Sets the modification time of what Path leads to (its access time stays); 0 or the system's error code.
int SetModifiedTime(const QString& Path, TDateTime Time);

// The path of what Path leads to with every link resolved; '' when it does not exist.
QString RealPath(const QString& Path);
// Path made absolute against the working folder and cleaned ("." and ".." resolved as text).
QString AbsolutePath(const QString& Path);

// A and B are one directory entry: the same path, or another spelling of it on a case-insensitive
// file system. Two hard links of one file are two entries.
bool IsSameEntry(const QString& A, const QString& B);
// Path, or one of the folders above it that exist, is the folder Folder (links followed).
bool IsWithinFolder(const QString& Path, const TFileId& Folder);
