#pragma once
// Local folder paths as panels keep them, and the rows of a local folder.

#include "uFileEntry.h"

// P without a trailing delimiter; the root stays "/".
QString NormalizeFolder(const QString& P);
// The parent folder of P; '' for the root.
QString ParentFolder(const QString& P);
// Name inside the folder Dir.
QString JoinPath(const QString& Dir, const QString& Name);
// The last component of P; '' for the root.
QString LastComponent(const QString& P);
// The rows of a local folder, sorted: the parent row (unless at the root), then the entries; dot-entries only
// with ShowHidden. A folder that cannot be read yields the parent row alone.
QList<TFileEntry> ListLocal(const QString& Path, bool ShowHidden, TSortMode Mode, bool Desc);
// The rows of a result list: the parent row, then every path that still exists, named relative to Base
// when it lies below it, else by its full path; hidden items are kept.
QList<TFileEntry> ListPaths(const QString& Base, const QStringList& Paths, TSortMode Mode, bool Desc);
