#pragma once
// Shared test helpers.

#include "uFileEntry.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

// Points HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR at a fresh private folder for the test's life,
// so no test reads or writes the real user's settings.
class TTestHome {
public:
  TTestHome();
  ~TTestHome();
  QString Path() const { return FDir.path(); }
  QString ConfigDir() const { return FDir.path() + QStringLiteral("/.config"); }

private:
  QTemporaryDir FDir;
  QByteArray FOldHome, FOldConfig, FOldRuntime;
};

// The names of rows, and of the marked ones, in row order.
inline QStringList RowNames(const QList<TFileEntry>& Rows) {
  QStringList Result;
  for (const TFileEntry& E : Rows)
    Result.append(E.Name);
  return Result;
}

inline QStringList MarkedRowNames(const QList<TFileEntry>& Rows) {
  QStringList Result;
  for (const TFileEntry& E : Rows)
    if (E.Marked)
      Result.append(E.Name);
  return Result;
}

// What a stand-in program recorded: its working folder on the first line, then its arguments, each
// ended by NUL.
struct TRecord {
  QString Folder;
  QStringList Args;
};
TRecord ReadRecord(const QString& Path);

// Writes Data to Path (creating folders); fails the test on error.
void WriteTestFile(const QString& Path, const QByteArray& Data);

// A private folder for a test's files, removed with it.
class TScratchFiles {
public:
  QString Path() const { return FDir.path(); }
  // Bytes in a file of their own; returns its path.
  QString Write(const QByteArray& Bytes) {
    const QString File = FDir.path() + QStringLiteral("/f%1").arg(++FCount);
    WriteTestFile(File, Bytes);
    return File;
  }

private:
  QTemporaryDir FDir;
  int FCount = 0;
};
QByteArray ReadTestFile(const QString& Path);
// The names of a folder's entries as the system gives them (bytes), sorted.
QList<QByteArray> EntryBytes(const QString& Folder);
// A file of Size bytes with data only in Regions (offset, length), each filled with its own pattern,
// and holes everywhere else.
void WriteSparseTestFile(const QString& Path, qint64 Size, const QList<QPair<qint64, qint64>>& Regions);

// While it lives, permission bits bind the calling thread and the threads it starts, root too: the
// capabilities that override them leave its effective set, and come back at the end. For a folder of
// mode 000 that the window itself must fail to read.
class TWithoutPermissionOverride {
public:
  TWithoutPermissionOverride();
  ~TWithoutPermissionOverride();
  TWithoutPermissionOverride(const TWithoutPermissionOverride&) = delete;
  TWithoutPermissionOverride& operator=(const TWithoutPermissionOverride&) = delete;

private:
  quint32 FEffective = 0; // the lower word of the effective set, where both capabilities lie
  bool FDropped = false;
};

// Sets (or, with nullopt, unsets) one environment variable for its lifetime.
class TEnvVar {
public:
  TEnvVar(const char* Name, std::optional<QByteArray> Value)
      : FName(Name), FWasSet(qEnvironmentVariableIsSet(Name)), FOld(qgetenv(Name)) {
    if (Value)
      qputenv(Name, *Value);
    else
      qunsetenv(Name);
  }
  ~TEnvVar() {
    if (FWasSet)
      qputenv(FName, FOld);
    else
      qunsetenv(FName);
  }

private:
  const char* FName;
  bool FWasSet;
  QByteArray FOld;
};

// A tmpfs at Dir, or with BindOf the folder Source bound there, for the life of the object; Mounted()
// is false where this machine refuses mounting (PARLANE_TEST_NO_MOUNT=1 acts so, to run the fallbacks).
class TScratchMount {
public:
  explicit TScratchMount(const QString& Dir, const QByteArray& Options = "size=1m");
  static TScratchMount BindOf(const QString& Source, const QString& Dir) { return TScratchMount(Dir, TBind{Source}); }
  ~TScratchMount() { Unmount(); }
  TScratchMount(const TScratchMount&) = delete;
  TScratchMount& operator=(const TScratchMount&) = delete;
  bool Mounted() const { return FMounted; }
  bool MakeReadOnly();
  void Unmount();

private:
  struct TBind {
    QString Source;
  };
  TScratchMount(const QString& Dir, const TBind& From);

  QByteArray FDir;
  bool FMounted = false;
};

// A port of 127.0.0.1 that nobody listens on right now, as the kernel picks it; 0 when there is none.
// A server started on it may still find it taken by another program: try again with a new one.
int FreeLoopbackPort();

// The system's own program Name from /usr/bin or /bin, never from the search path the test was
// started with (that may hold anything); '' when the system has none.
QString SystemProgram(const QString& Name);

// A search path of the test's own for its lifetime: PATH is exactly one private folder, which holds
// only the stand-ins the test writes and the system programs it links in. So no test finds or runs
// a program just because the machine has it.
class TTestPath {
public:
  TTestPath();
  QString Folder() const { return FDir.path(); }
  // Writes Script as the executable program Name; returns its path.
  QString AddScript(const QString& Name, const QByteArray& Script) const;
  // Links SystemProgram(Name) in as Name; false when the system has no such program.
  bool AddSystem(const QString& Name) const;

private:
  QTemporaryDir FDir;
  TEnvVar FPath;
};
