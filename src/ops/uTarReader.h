#pragma once
// Reads a tar archive, plain or gzip-compressed, entry by entry: ustar names with their prefix, GNU long
// names, pax path, size and mtime records (pax wins), sizes in base-256 form, GNU tar's sparse files in
// its old header form and in its three pax forms, and its incremental dumps. A plain file is skipped
// through by seeking, so listing it reads little more than its headers.

#include "uTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

class TRegularFile;
class TInflateStream;
struct TPaxValues;

// A piece of a sparse file's data: where it lies in the file and how many bytes it holds.
struct TDataRegion {
  qint64 Offset = 0;
  qint64 Length = 0;
};

class TTarReader {
public:
  // Headers and skipped data come through a read-ahead buffer of this size.
  static constexpr qsizetype BufferSize = 64 * 1024;

  // Throws Exception when FileName cannot be opened.
  TTarReader(const QString& FileName, bool Gzip);
  ~TTarReader();
  TTarReader(const TTarReader&) = delete;
  TTarReader& operator=(const TTarReader&) = delete;

  // Goes to the next entry; false at the end of the archive. Throws Exception with the truncation
  // message when the archive ends inside an entry, and when a header is damaged.
  bool Next();
  // Up to Count bytes of the current entry's data; 0 once all were read. Throws Exception when the
  // data end early.
  qsizetype Read(char* Buf, qsizetype Count);

  // The current entry: its path ('/' separated, no leading '/', folders end with '/'), size (of a file
  // as it is on the disk, holes too), modification time (Unix seconds and local TDateTime), and whether
  // it is a folder or a regular file (neither: a link, a device, a FIFO).
  const QString& Name() const { return FName; }
  qint64 Size() const { return FSize; }
  // Where the data of a sparse file go: Read gives the bytes of these regions one after another, in
  // order of their offsets; the rest of the file, up to Size, is holes. The last region is an empty one
  // at Size. Empty for any other entry: its data are the file from its start.
  const QList<TDataRegion>& Regions() const { return FRegions; }
  qint64 ModifiedSeconds() const { return FModified; }
  TDateTime Time() const { return UnixToDateTime(FModified); }
  bool IsDir() const { return FIsDir; }
  bool IsFile() const { return FIsFile; }

private:
  // Up to Count bytes of the archive's stream (the buffer first); 0 at its end.
  qsizetype ReadStream(char* Into, qsizetype Count);
  // Exactly Count bytes, false when the stream ends first.
  bool ReadExactly(char* Into, qsizetype Count);
  // The next 512 bytes of the stream, where they lie in the buffer or else gathered into Spare; nullptr
  // when the stream ends first.
  const char* ReadBlock(char* Spare);
  // Passes over Count bytes; throws the truncation message when the stream ends first.
  void SkipStream(qint64 Count);
  // The data of a long name or pax header of Size bytes and its padding.
  QByteArray ReadExtension(qint64 Size);
  // Takes the entry of Header (whose data is Size bytes) with what the headers before it said: a GNU
  // long name (or nullptr) and pax records.
  void TakeEntry(const char* Header, qint64 Size, const QByteArray* LongName, const TPaxValues& Pax);
  // The sparse map of an old GNU header and of the extension blocks after it; Header is read first.
  void ReadOldGnuSparseMap(const char* Header);
  // The sparse map of a pax header, or (format 1.0) at the start of the entry's data.
  void ReadPaxSparseMap(const TPaxValues& Pax);
  QList<qint64> ReadSparseMapInData();
  // The regions of Numbers (offset, length, ...) for a file of RealSize bytes whose data are what is
  // left of the entry; throws the damage message when they are out of order, past RealSize, too many,
  // or do not add up to those data.
  void SetRegions(const QList<qint64>& Numbers, qint64 RealSize);

  std::unique_ptr<TRegularFile> FFile;
  std::unique_ptr<TInflateStream> FInflate;
  QByteArray FBuffer; // read ahead from the stream: [FBufferPos, FBufferEnd) is unread
  qsizetype FBufferPos = 0;
  qsizetype FBufferEnd = 0;
  qint64 FRemaining = 0; // data bytes of the current entry not yet read
  int FPadding = 0;      // bytes after them up to the next 512-byte boundary
  QByteArray FNameBytes; // the current entry's name as the headers give it
  QString FName;
  qint64 FSize = 0;
  QList<TDataRegion> FRegions;
  qint64 FModified = 0;
  bool FIsDir = false;
  bool FIsFile = false;
  bool FStarted = false;        // a whole header was read
  bool FTruncatedStart = false; // the stream ended inside its first header
};

// The file at Path begins with a tar header (its checksum holds): a plain tar, whatever its name says.
bool IsPlainTar(const QString& Path);

// A number field of a tar header: octal text, or base-256 when the first byte has its high bit set.
// False when it does not fit a non-negative 64-bit value.
bool ParseTarNumber(const char* Field, int Length, qint64& Value);

// What the records of a pax extended header set; a record whose length does not fit ends the parse.
struct TPaxValues {
  QByteArray Path;
  bool HasPath = false;
  qint64 Size = 0;
  bool HasSize = false;
  qint64 Modified = 0;
  bool HasModified = false;
  // GNU tar's sparse files (any GNU.sparse record sets Sparse): the real name and size; the map as
  // numbers (offset, length, ...) in the forms 0.0 (record by record) and 0.1 (one list), or in the
  // form 1.0 at the start of the data. SparseBroken: a record of these that cannot be right.
  QByteArray SparseName;
  bool HasSparseName = false;
  qint64 SparseSize = -1;
  QList<qint64> SparseMap;
  bool SparseMapInData = false;
  bool Sparse = false;
  bool SparseBroken = false;
};
void ParsePaxRecords(QByteArrayView Data, TPaxValues& Values);
