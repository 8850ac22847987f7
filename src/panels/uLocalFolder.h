#pragma once
// The rows of a local folder and of a result list.

#include "uFileEntry.h"
#include "uPlatformPaths.h"

#include <functional>

class TListingJob;

// The rows of a local folder, sorted: the parent row (unless at the root), then the entries; dot-entries only
// with ShowHidden. A folder that cannot be read yields the parent row alone. Run as Job, it shows first
// rows when the job wants them and stops early when the job is cancelled.
QList<TFileEntry> ListLocal(const QString& Path, bool ShowHidden, TSortMode Mode, bool Desc,
                            TListingJob* Job = nullptr);
// The rows of a result list: the parent row, then every path that still exists, named relative to Base
// when it lies below it, else by its full path; hidden items are kept.
QList<TFileEntry> ListPaths(const QString& Base, const QStringList& Paths, TSortMode Mode, bool Desc);

// P when it is a folder, else its nearest existing ancestor, else the home folder.
QString NearestFolder(const QString& P);

// The folder path that typed text names: "~" and "~/..." below the home folder, a relative path below
// Base, normalized; '' for empty text.
QString ExpandTypedPath(const QString& Text, const QString& Base);
// Resolve(Text) when that is a folder, else Resolve of Text without its outer blanks: a typed path is
// trimmed only when it does not exist as typed, since names may begin or end with blanks.
QString TypedFolder(const QString& Text, const std::function<QString(const QString& Text)>& Resolve);
