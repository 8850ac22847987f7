#pragma once
// Packing local files and folders into a ZIP archive, new or existing, as one job.

#include "uFileOps.h"

class TZipArchive;

class TArchivePack : public TFileOperation {
public:
  // Adds Sources (files and folders, recursively) under the folder InnerDir of ZipFile, which is
  // created when it does not exist. A name the archive already holds is an error line and the entry
  // stays as it was; an empty folder becomes a folder entry. A cancel leaves the archive as it was.
  void Pack(const QString& ZipFile, const QStringList& Sources, const QString& InnerDir);

private:
  struct TPair {
    QString LocalPath;
    QString Name; // in the archive; a folder entry ends with '/'
  };
  void Collect(const QString& Path, const QString& Name, QList<TPair>& Pairs);
  void AddPair(TZipArchive& Archive, const TPair& Pair, QSet<QString>& Names, QList<qint64>& Added);
};
