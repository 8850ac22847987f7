#pragma once
// The folder an archive is extracted into. Every name below it is reached from the open folder one
// component at a time without following a link, so an entry never writes through a link nor outside
// the folder, whatever the archive or the folder already holds. The folder itself may lie behind links:
// the user chose it.

#include "uPlatformEntries.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class TReplacementFile;

class TTargetFolder {
public:
  // Opens Root, creating it with its parents; OpenError tells when that failed.
  explicit TTargetFolder(const QString& Root);
  ~TTargetFolder();
  TTargetFolder(const TTargetFolder&) = delete;
  TTargetFolder& operator=(const TTargetFolder&) = delete;

  int OpenError() const { return FOpenError; }

  // Rel is a relative '/'-separated name without "." or ".." components (the caller checks it). Every
  // call returns 0 or the system's error code; ELOOP means a link stands on the way, ENOTDIR a file.

  // Creates the folder Rel with its missing parents.
  int MakeFolder(const QString& Rel);
  // What Rel is, a link not followed; ekMissing also when a folder on the way is missing or a link.
  TEntryKind KindOf(const QString& Rel);
  // The new regular file Rel, made with its missing parents: File receives its replacement, which the
  // caller writes and commits. What stands at Rel meanwhile stays; a link there is replaced, never
  // followed. EISDIR when a folder stands there.
  int CreateFile(const QString& Rel, std::unique_ptr<TReplacementFile>& File);
  // The symbolic link Rel to Target (bytes, as the link holds them), made with its missing parents; it
  // replaces a file or link there once it exists, never following one. EISDIR when a folder stands there.
  int MakeLink(const QString& Rel, const QByteArray& Target);
  // Moves the regular file FromRel of From to Rel here, replacing a file or link there; a copy when the
  // two lie on different file systems, which takes the place of the old file only once complete. A
  // link at FromRel is never moved (ELOOP). Progress hears the bytes copied so far and answers false
  // to cancel (ECANCELED).
  int MoveFrom(TTargetFolder& From, const QString& FromRel, const QString& Rel,
               const std::function<bool(qint64 Done)>& Progress = {});

private:
  // The open folder that holds Rel (creating the folders on the way with Create) and Rel's last name.
  int OpenHolder(const QString& Rel, bool Create, int& Holder, QByteArray& Name);
  int OpenFolderChain(const QString& RelFolder, bool Create, int& Fd);

  int FRoot = -1;
  int FOpenError = 0;
  // The holder of the last name asked for: archive entries come folder by folder.
  QString FHolderRel;
  int FHolder = -1;
};
