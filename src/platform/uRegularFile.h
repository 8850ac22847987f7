#pragma once
// Reading regular files: TRegularFile, a file open for reading, and the whole-file readers built on it.
// Opening never waits and never disturbs a FIFO or a device: the type is checked before the open and
// again on the open file, and anything but a regular file stays closed.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class TRegularFile {
public:
  // NativePath: the path's bytes as the system spells them (EncodeFileName). Links are followed.
  explicit TRegularFile(const QByteArray& NativePath);
  ~TRegularFile();
  TRegularFile(const TRegularFile&) = delete;
  TRegularFile& operator=(const TRegularFile&) = delete;

  bool IsOpen() const { return FFd >= 0; }
  // Why the open failed: the system's error code, 0 when the path is something other than a regular file.
  int OpenError() const { return FOpenError; }
  // The size the file had when it was opened (a file may hold more or fewer: proc files report 0).
  qint64 Size() const { return FSize; }
  // Up to Max bytes from where the last read ended; 0 at the end, -1 when reading fails.
  qsizetype Read(char* Into, qsizetype Max);
  // Up to Max bytes at Offset, the file position left as it is; 0 past the end, -1 when reading fails.
  qsizetype ReadAt(char* Into, qsizetype Max, qint64 Offset) const;
  // Moves Count bytes on without reading them; false when the file ends first (it then stands at its end).
  bool Skip(qint64 Count);
  // The open descriptor, for the platform's own whole-file readers.
  int Descriptor() const { return FFd; }

private:
  int FFd = -1;
  qint64 FSize = 0;
  int FOpenError = 0;
};

// The contents of the regular file Path (links followed) when it holds at most MaxSize bytes. False
// for anything else, without waiting: a FIFO or device is never opened for reading.
bool ReadRegularFile(const QString& Path, qint64 MaxSize, QByteArray& Data);
// At most MaxBytes of the regular file Path, from its start or (FromEnd) up to its end; false when it
// cannot be read. A FIFO or device is never opened.
bool ReadFileSlice(const QString& Path, bool FromEnd, qint64 MaxBytes, QByteArray& Data);
