#pragma once
// A ZIP archive opened through libzip, closed (or discarded) with the object.

#include "uTypes.h"

#include <QString>
#include <functional>

struct zip;
struct zip_file;

class TZipArchive {
public:
  // One entry as the central directory records it. Name: '/' separated as stored; a name without the
  // UTF-8 flag (or a Unicode path field) is its writer's bytes when a Unix system wrote it, else taken
  // as UTF-8 when it is well-formed UTF-8 (as macOS writes it), else CP437.
  struct TEntry {
    QString Name;
    qint64 Size = 0;
    qint64 Modified = 0; // Unix seconds; 0 when unknown
    bool LiteralBackslash = false; // a Unix system wrote it: a backslash in Name is part of a name
    // What the external attributes say (a folder's name may lack its '/'): the DOS folder bit from a
    // DOS, OS/2 or Windows writer, or a Unix writer's mode in the high 16 bits.
    bool IsDir = false;
    bool IsLink = false; // a Unix symbolic link: its data are the link's target
    bool Readable = true; // libzip has its compression method
  };

  // libzip cannot open the archive (data in front of it, extra fields it finds inconsistent), which
  // other readers may still read.
  class ERefused : public Exception {
  public:
    using Exception::Exception;
  };

  // Opens Path for reading, or (Write) for adding entries, creating it when it does not exist. Throws
  // Exception with the reason, from the text table like every failure here; ERefused as said above.
  TZipArchive(const QString& Path, bool Write);
  ~TZipArchive(); // discards what was added and not written by Close
  TZipArchive(const TZipArchive&) = delete;
  TZipArchive& operator=(const TZipArchive&) = delete;

  qint64 Count() const;
  TEntry Entry(qint64 Index) const;

  // Reads one entry's data in order; throws Exception on damage or a wrong checksum.
  class TReader {
  public:
    TReader(const TZipArchive& Archive, qint64 Index);
    ~TReader();
    TReader(const TReader&) = delete;
    TReader& operator=(const TReader&) = delete;
    qsizetype Read(char* Into, qsizetype Max);

  private:
    zip_file* FFile = nullptr;
  };

  // Adds the folder entry Name (ending with '/') or the file at LocalPath under Name, Deflate compressed.
  // Throws Exception.
  void AddFolder(const QString& Name);
  void AddFile(const QString& Name, const QString& LocalPath);
  // Writes the archive (libzip compresses here). Progress is told how many bytes of the added files
  // have been read so far, block by block, and answers false to cancel: Close then returns false and
  // the file stays as it was. Throws Exception.
  bool Close(const std::function<bool(qint64 BytesRead)>& Progress);

private:
  struct TCountingSource;

  [[noreturn]] void Fail() const;
  QString EntryName(quint64 Index, const char* Strict, bool FromUnix) const;
  void ReadAttributes(quint64 Index, TEntry& E) const;

  zip* FArchive = nullptr;
  const std::function<bool(qint64)>* FReadProgress = nullptr; // while Close runs
  qint64 FBytesRead = 0;
  bool FCancelled = false;
};
