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
