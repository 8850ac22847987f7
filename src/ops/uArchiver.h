#pragma once
// The external archiver (7-Zip) for the formats the program does not read itself: it lists them in
// its technical listing, extracts them into a folder and decompresses compressed tars into a plain tar.

#include "uArchive.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Asked while the archiver runs: true ends it, and the caller's job with EOperationAborted.
using TArchiverCancel = std::function<bool()>;

// The archiver to run: the first of its two install locations that exists, else its bare name when it
// is on the search path, else ''.
QString FindArchiver();
// Runs the archiver with Args for at most TimeLimitMs; Output receives what it wrote to standard output
// (its error output is kept apart). Throws Exception when there is none, it cannot be started or runs out
// of time, and with its error lines when it ends with an exit code other than 0; EOperationAborted when Cancelled
// ended it. Whatever the end, neither it nor anything it started runs on.
void RunArchiver(const QStringList& Args, QByteArray& Output, const TArchiverCancel& Cancelled, int TimeLimitMs);

// What the archiver wrote to its error output, one line after the other, without its headings and
// the bare archive name: what a failure says. Archive is the path it was given.
QString ArchiverErrors(const QByteArray& Errors, const QString& Archive);
// The entries of a technical listing, in its order; folders end with '/'.
QList<TIndexEntry> ParseArchiverListing(const QByteArray& Output);
QList<TIndexEntry> ListWithArchiver(const QString& Archive, const TArchiverCancel& Cancelled = {});
// The prefix of the run folders (MakeRunTempFolder) that hold decompressed tars; a crashed run's are
// removed at the next start.
QString DecompressedTarPrefix();
// Decompresses the compressed tar Archive into a fresh temporary folder and returns the plain tar.
QString DecompressWithArchiver(const QString& Archive, const TArchiverCancel& Cancelled = {});
// Extracts Items (full names inside the archive, folders ending with '/'; empty: everything) of
// Archive with their paths into the folder Folder.
void ExtractWithArchiver(const QString& Archive, const QStringList& Items, const QString& Folder,
                         const TArchiverCancel& Cancelled);
