#pragma once
// Extracting entries of an archive (any kind that lists) into a local folder, as one job.

#include "uFileOps.h"
#include "uTarReader.h"

#include <functional>
#include <memory>

class TTargetFolder;
struct TIndexEntry;

class TArchiveExtract : public TFileOperation {
public:
  TArchiveExtract();
  ~TArchiveExtract() override;

  // Extracts Items (full names inside the archive, folders ending with '/'; empty: everything) into
  // Dest, each selected item with the structure below it. An entry that could leave Dest, or meets a
  // link on its way, is an error line and nothing is written for it. Throws Exception when the archive
  // cannot be read at all, or breaks off after the entries already extracted.
  void Extract(const QString& ZipFile, const QStringList& Items, const QString& Dest);

private:
  struct TEntry {
    QString Name; // normalised, folders end with '/'
    bool IsDir = false;
    qint64 Size = 0;
    qint64 Modified = 0; // Unix seconds; 0 when unknown
    bool IsLink = false; // a symbolic link, whose data are its target
    QList<TDataRegion> Regions = {}; // a sparse file's: where its data go (TTarReader::Regions); else empty
  };
  using TReadData = std::function<qsizetype(char* Into, qsizetype Max)>;

  void ExtractZip();
  void ExtractTar(const QString& TarFile, bool Gzip);
  void ExtractExternal();
  // Has the archiver extract Items (as a selection) into a private folder and moves those of Entries
  // (as it lists them) that are selected into place.
  void ExtractThroughArchiver(const QStringList& Items, const QList<TIndexEntry>& Entries);
  void SetTotalsFromIndex();
  // The entry's path below Dest when it is selected and safe; '' otherwise (an unsafe one is reported).
  bool TargetOf(const TEntry& E, QString& Rel);
  void ExtractEntry(const TEntry& E, const TReadData& Read);
  void WriteFile(const TEntry& E, const QString& Rel, const TReadData& Read);
  void WriteLink(const TEntry& E, const QString& Rel, const TReadData& Read);
  void MoveExtracted(TTargetFolder& From, const TEntry& E, const QString& Rel);
  // Asks before Rel is replaced; false: leave it (the entry counts as done).
  bool MayReplace(const TEntry& E, const QString& Rel);

  QString FZipFile;
  QString FDest;
  QStringList FSelection;
  std::unique_ptr<TTargetFolder> FTarget;
};
