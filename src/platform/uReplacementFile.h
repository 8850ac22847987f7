#pragma once
// The one way to write a file that may take the place of another. The data go into a temporary sibling,
// created exclusively in the target's folder under a short name of its own, which Commit renames over
// the target. Until then whatever stands at the target (a file, a link, a hard link of a file elsewhere)
// stays exactly as it was, and it is never written through: a link there is itself replaced. An object
// destroyed without a successful Commit (a failure, a cancel) removes only its sibling. Where nothing
// stands at the target, the file is made there directly (exclusively) and removed the same way, unless
// it is to be durable.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class TReplacementFile {
public:
  // How a file that is new, with nothing in its place, is written: in its own place (fast: an extraction
  // of many small files is spared a rename each), or (Durable) beside it like any other, with its data
  // on the disk before the rename, so that even a crash leaves nothing or the whole file there.
  enum TMode { rmFast, rmDurable };
  // Target: a path whose folder exists; links on the way to that folder are followed (the user chose it).
  explicit TReplacementFile(const QString& Target, TMode Mode = rmFast);
  // Name: a single name in the open folder FolderFd; the object keeps a descriptor of its own.
  TReplacementFile(int FolderFd, const QByteArray& Name);
  ~TReplacementFile();
  TReplacementFile(const TReplacementFile&) = delete;
  TReplacementFile& operator=(const TReplacementFile&) = delete;

  // 0, or the system's error code when the sibling could not be created (nothing can be written then).
  int OpenError() const { return FOpenError; }
  // The open sibling, for writers of the platform that move data between descriptors themselves.
  int Descriptor() const { return FFd; }
  // The target as given, for messages.
  const QString& TargetName() const { return FTargetName; }

  // Appends Data, or writes it at Offset; 0 or the system's error code.
  int Write(QByteArrayView Data);
  int WriteAt(QByteArrayView Data, qint64 Offset);
  // Makes the file Size bytes long: past its data it reads as zeros, a hole where the file system keeps
  // holes; 0 or the system's error code.
  int SetSize(qint64 Size);
  // The modification time the file keeps, in milliseconds of Unix time; 0 or the system's error code.
  int SetModifiedTimeMs(qint64 UnixMs);
  // The permission bits the file gets at Commit. Otherwise those of the regular file it replaces, or
  // those of a new file (0666 less the umask) where none stands.
  void SetMode(quint32 Mode) { FMode = Mode; }

  // Gives the sibling its mode and closes it, checking the close (late write errors show there); 0 or
  // the system's error code. Commit does it when it was not done.
  int Close();
  // Renames the complete sibling over the target; 0 or the system's error code. After a failure the
  // target is untouched, and the sibling goes with the object.
  int Commit();

private:
  void Create(const QByteArray& Name);
  quint32 FinalMode() const;

  QString FTargetName;
  QByteArray FName;    // the target's name in FFolder
  QByteArray FTemp;    // the name written in FFolder (FName itself for a new file); empty once committed
  int FFolder = -1;
  int FFd = -1;
  int FOpenError = 0;
  qint64 FOffset = 0;  // where Write appends
  qint64 FMode = -1;   // -1: as FinalMode decides
  bool FDurable = false;
  bool FClosed = false; // closed without error, ready for the rename
};
