#pragma once
// Small whole-path calls for the windows and settings: what a path is, the working folder, creating a new
// file and replacing a file in one step. Names go to the system byte for byte (uPlatformNames.h).

#include <QByteArray>
#include <QString>

#include "uTypes.h"

// Path is a folder (links followed).
bool IsFolder(const QString& Path);
// Path is a regular file (links followed).
bool IsFile(const QString& Path);
// Something of that name exists, a link that leads nowhere too.
bool PathExists(const QString& Path);
// The modification time of what Path leads to; 0 when it does not exist.
TDateTime ModifiedTime(const QString& Path);
// Sets the modification time of what Path leads to (its access time stays); 0 or the system's error code.
int SetModifiedTime(const QString& Path, TDateTime Time);

// The path of what Path leads to with every link resolved; '' when it does not exist.
QString RealPath(const QString& Path);
// The contents of the regular file Path (links followed) when it holds at most MaxSize bytes. False
// for anything else, without waiting: a FIFO or device is never opened for reading.
bool ReadRegularFile(const QString& Path, qint64 MaxSize, QByteArray& Data);
// At most MaxBytes of the regular file Path, from its start or (FromEnd) up to its end; false when it
// cannot be read. A FIFO or device is never opened.
bool ReadFileSlice(const QString& Path, bool FromEnd, qint64 MaxBytes, QByteArray& Data);

// Path made absolute against the working folder and cleaned ("." and ".." resolved as text).
QString AbsolutePath(const QString& Path);

// Writes all of Data to Fd, going on after short writes and interruptions; 0 or the system's error code.
int WriteFully(int Fd, QByteArrayView Data);

// Writes all of Data at Offset of the file Fd (the file position stays where it is); 0 or the system's
// error code.
int WriteFullyAt(int Fd, QByteArrayView Data, qint64 Offset);

// A free-looking hidden name beside Target for a file that is renamed over Target once complete.
QString TemporaryNameBeside(const QString& Target);

// Creates a new empty file; 0 or the system's error code (EEXIST when anything of that name exists).
int CreateNewFile(const QString& Path, quint32 Mode = 0666);
// Adds Data at the end of Path (made with Mode when missing, links followed), as a log or a list that
// other programs add to as well is written; 0 or the system's error code.
int AppendToFile(const QString& Path, const QByteArray& Data, quint32 Mode = 0644);
// Replaces Path by a file holding Data: written to a temporary sibling, flushed to the disk and renamed
// over Path, so Path is either the old file or the whole new one. A new file gets Mode, a replaced one
// keeps its mode. 0 or the system's error code.
int WriteFileAtomically(const QString& Path, const QByteArray& Data, quint32 Mode = 0644);
