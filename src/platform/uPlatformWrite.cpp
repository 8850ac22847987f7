/*
 * Carries out each change to a file, folder or link with a few system calls and returns 0 or the
 * errno of the step that decided the outcome. The two descriptor writers share one loop, WriteAll,
 * and AppendToFile is built on the first of them. WriteFileAtomically leaves the temporary file
 * and the rename to TReplacementFile, which in turn uses TemporarySiblingName and WriteFullyAt
 * from here, so a change to either reaches replaced files too.
 */
#include "uPlatformWrite.h"

#include "uPlatformEntries.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uReplacementFile.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Wrap the system call directly: errno is read here, and another call in between could overwrite
// it.
int Result(int Status) { return Status == 0 ? 0 : errno; }

// Step(bytes, count, written so far) until all of Data is written; a signal only interrupts a step.
template <typename TStep> int WriteAll(QByteArrayView Data, TStep Step) {
  qsizetype Done = 0;
  while (Done < Data.size()) {
    const ssize_t N = Step(Data.data() + Done, size_t(Data.size() - Done), Done);
    if (N < 0 && errno == EINTR)
      continue;
    if (N < 0)
      return errno;
    // After a short write the next step gets the rest: with 4 of 10 bytes written, it is handed 6
    // bytes and Done = 4.
    Done += N;
  }
  return 0;
}

} // namespace

int MakeFolders(const QString& Path, quint32 Mode) {
  const QByteArray Name = EncodeFileName(Path);
  if (::mkdir(Name.constData(), mode_t(Mode)) == 0)
    return 0;
  int Code = errno;
  // With only a present, a/b/c fails with ENOENT, the recursive call makes a/b, and c is then
  // tried again. An empty parent ends the recursion.
  if (const QString Parent = ParentFolder(Path); Code == ENOENT && !Parent.isEmpty()) {
    Code = MakeFolders(Parent);
    if (Code == 0)
      Code = Result(::mkdir(Name.constData(), mode_t(Mode)));
  }
  // Also reached when another process made the folder in the meantime. stat follows links, so a
  // link to a folder passes, while a file or a dangling link stays EEXIST.
  if (Code == EEXIST) {
    struct stat St {};
    return ::stat(Name.constData(), &St) == 0 && S_ISDIR(St.st_mode) ? 0 : EEXIST;
  }
  return Code;
}

int RenameEntry(const QString& From, const QString& To, bool Replace) {
  const QByteArray Old = EncodeFileName(From), New = EncodeFileName(To);
  if (Replace)
    return Result(::rename(Old.constData(), New.constData()));
  if (::renameat2(AT_FDCWD, Old.constData(), AT_FDCWD, New.constData(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL)
    return errno;
  // A file system without RENAME_NOREPLACE: check first, then rename.
  struct stat St {};
  // lstat, so that even a dangling link counts as an existing entry.
  if (::lstat(New.constData(), &St) == 0)
    return EEXIST;
  return Result(::rename(Old.constData(), New.constData()));
}

int RemoveEntry(const QString& Path) {
  const QByteArray Name = EncodeFileName(Path);
  if (::unlink(Name.constData()) == 0)
    return 0;
  const int FileCode = errno;
  // These two codes are how unlink refuses a folder; any other code is final.
  if (FileCode != EISDIR && FileCode != EPERM)
    return FileCode;
  if (::rmdir(Name.constData()) == 0)
    return 0;
  // ENOTDIR means the entry was no folder after all, so the reason unlink gave is the one worth
  // reporting.
  return errno == ENOTDIR ? FileCode : errno;
}

int CopyLink(const QString& From, const QString& To) {
  std::vector<char> Text(256);
  for (;;) {
    const ssize_t N = ::readlink(EncodeFileName(From).constData(), Text.data(), Text.size());
    if (N < 0)
      return errno;
    // readlink cuts long text silently and adds no terminator. A full buffer may therefore hold
    // cut text: 256 bytes in 256 lead to another try with 512. A shorter result leaves room for
    // the zero.
    if (size_t(N) < Text.size()) {
      Text[size_t(N)] = 0;
      break;
    }
    Text.resize(Text.size() * 2);
  }
  const QByteArray Target = EncodeFileName(To);
  if (::symlink(Text.data(), Target.constData()) == 0)
    return 0;
  if (errno != EEXIST)
    return errno;
  // Replace what is there in one step: a link under a free name, renamed over it.
  const QByteArray Temp = EncodeFileName(TemporaryNameBeside(To));
  if (::symlink(Text.data(), Temp.constData()) != 0)
    return errno;
  if (::rename(Temp.constData(), Target.constData()) == 0)
    return 0;
  // Saved before the unlink, which may change errno.
  const int Code = errno;
  ::unlink(Temp.constData());
  return Code;
}

bool IsOtherFileSystemError(int Code) { return Code == EXDEV; }

QByteArray TemporarySiblingName() {
  // Padding keeps the length fixed at 29 bytes: 9 for the prefix, 16 hex digits, 4 for the suffix.
  return ".parlane-" + QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0') + ".tmp";
}

QString TemporaryNameBeside(const QString& Target) {
  const QString Folder = ParentFolder(Target).isEmpty() ? QStringLiteral("/") : ParentFolder(Target);
  return JoinPath(Folder, QString::fromLatin1(TemporarySiblingName()));
}

int CreateNewFile(const QString& Path, quint32 Mode) {
  const int Fd = ::open(EncodeFileName(Path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(Mode));
  if (Fd < 0)
    return errno;
  return ::close(Fd) == 0 ? 0 : errno;
}

int AppendToFile(const QString& Path, const QByteArray& Data, quint32 Mode) {
  const int Fd = ::open(EncodeFileName(Path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, mode_t(Mode));
  if (Fd < 0)
    return errno;
  int Code = WriteFully(Fd, Data);
  // The descriptor is closed even after a failed write, but the first error wins.
  if (::close(Fd) != 0 && Code == 0)
    Code = errno;
  return Code;
}

int WriteFileAtomically(const QString& Path, const QByteArray& Data, quint32 Mode) {
  TReplacementFile File(Path, TReplacementFile::rmDurable);
  // A link in the place is replaced too; only a file that stands there itself keeps its mode.
  if (GetEntryInfo(Path, false).Kind != ekFile)
    File.SetMode(Mode);
  if (const int Code = File.OpenError() ? File.OpenError() : File.Write(Data))
    return Code;
  return File.Commit();
}

int WriteFully(int Fd, QByteArrayView Data) {
  return WriteAll(Data, [Fd](const char* P, size_t N, qsizetype) { return ::write(Fd, P, N); });
}

int WriteFullyAt(int Fd, QByteArrayView Data, qint64 Offset) {
  // Done moves the position along: from Offset 100, a step that wrote 30 bytes is followed by one
  // at 130.
  return WriteAll(Data, [Fd, Offset](const char* P, size_t N, qsizetype Done) {
    return ::pwrite(Fd, P, N, off_t(Offset + Done));
  });
}
