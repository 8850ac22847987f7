#pragma once
// Reading a local folder's entries fast: one getdents64 stream and one statx per entry.

#include <QString>
#include <functional>

struct TFolderItem {
  QString Name;
  bool IsDir = false; // a link to a folder counts as a folder
  qint64 Size = 0;
  qint64 MTimeSec = 0; // Unix seconds; 0 when unknown
  qint32 MTimeNsec = 0;
};

using TFolderWalk = std::function<void(int DirFd, const char* Name, unsigned char Type)>;

// Calls Each with the open folder, every entry's name and its directory-entry type (DT_*), except "."
// and ".."; 0 when the whole folder was read, else the system error code.
int WalkFolder(const QString& Path, const TFolderWalk& Each);
// The same for the folder at the native path Path (EncodeFileName).
int WalkNativeFolder(const QByteArray& Path, const TFolderWalk& Each);
// The same for the folder open at DirFd, read from where its descriptor stands.
int WalkOpenFolder(int DirFd, const TFolderWalk& Each);

// Calls Each with every entry of the folder except "." and ".." (and, unless DotEntries, except names
// that begin with a dot); the item is Each's to take from. Once Each returns false the rest is passed
// over. False when the folder cannot be read, also when it fails after Each has seen some entries.
bool ReadFolderItems(const QString& Path, bool DotEntries, const std::function<bool(TFolderItem& Item)>& Each);

// The entry at Path (following links, like a listing); false when it does not exist.
bool ReadItemInfo(const QString& Path, TFolderItem& Item);
