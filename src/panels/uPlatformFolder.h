#pragma once
// Reading a local folder's entries fast: one getdents64 stream and one statx per entry.

#include <QList>
#include <QString>

struct TFolderItem {
  QString Name;
  bool IsDir = false; // a link to a folder counts as a folder
  qint64 Size = 0;
  qint64 MTimeSec = 0; // Unix seconds; 0 when unknown
  qint32 MTimeNsec = 0;
};

// Every entry of the folder except "." and ".."; false (and no items) when the folder cannot be read.
bool ReadFolderItems(const QString& Path, QList<TFolderItem>& Items);

// The entry at Path (following links, like a listing); false when it does not exist.
bool ReadItemInfo(const QString& Path, TFolderItem& Item);
