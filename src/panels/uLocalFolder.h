#pragma once
// The rows of a local folder and of a result list.

#include "uFileEntry.h"
#include "uPlatformPaths.h"

// The rows of a local folder, sorted: the parent row (unless at the root), then the entries; dot-entries only
// with ShowHidden. A folder that cannot be read yields the parent row alone.
QList<TFileEntry> ListLocal(const QString& Path, bool ShowHidden, TSortMode Mode, bool Desc);
// The rows of a result list: the parent row, then every path that still exists, named relative to Base
// when it lies below it, else by its full path; hidden items are kept.
QList<TFileEntry> ListPaths(const QString& Base, const QStringList& Paths, TSortMode Mode, bool Desc);
