#pragma once
// Changing entries: folders made, entries renamed and removed, links copied, files created, appended to
// and replaced in one step, and descriptors written in full. Every call returns 0 or the system's error
// code (SystemErrorText words it); names go to the system byte for byte (uPlatformNames.h).

#include <QByteArray>
#include <QString>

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

// A free-looking hidden name for a temporary sibling that is renamed over its target once complete;
// short, so it fits wherever the target's name fits.
QByteArray TemporarySiblingName();
// Target's folder joined with such a name.
QString TemporaryNameBeside(const QString& Target);

// Creates a new empty file (EEXIST when anything of that name exists).
int CreateNewFile(const QString& Path, quint32 Mode = 0666);
// Adds Data at the end of Path (made with Mode when missing, links followed), as a log or a list that
// other programs add to as well is written.
int AppendToFile(const QString& Path, const QByteArray& Data, quint32 Mode = 0644);
// Replaces Path by a file holding Data: written to a temporary sibling, flushed to the disk and renamed
// over Path, so Path is either the old file or the whole new one. A new file gets Mode, a replaced one
// keeps its mode.
int WriteFileAtomically(const QString& Path, const QByteArray& Data, quint32 Mode = 0644);

// Writes all of Data to Fd, going on after short writes and interruptions.
int WriteFully(int Fd, QByteArrayView Data);
// Writes all of Data at Offset of the file Fd (the file position stays where it is).
int WriteFullyAt(int Fd, QByteArrayView Data, qint64 Offset);
