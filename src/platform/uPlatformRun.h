#pragma once
// Running a program to its end while capturing what it writes. The child leads a process group of its
// own, and a time limit, a cancel or too much output ends that whole group, so neither the program nor
// anything it started outlives the run. Safe on any thread; the calling thread waits for the run.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

struct TCaptureOptions {
  QString Folder;          // the working folder; '': ours
  QStringList Environment; // "NAME=value" entries; empty: ours
  // The whole run may take this long; < 0: no limit.
  int TimeLimitMs = -1;
  // A child may go on this long after it closed its output (it hangs on something); < 0: no limit.
  int ExitWaitMs = -1;
  // Asked every few tens of milliseconds; true ends the run.
  std::function<bool()> Cancelled;
  // Standard error goes to Errors; otherwise both streams share Output, interleaved as written.
  bool SeparateErrors = false;
  // Output keeps at most this many bytes; more ends the run. < 0: no limit.
  qint64 OutputLimit = -1;
};

enum TCaptureEnd {
  ceExited,       // the program ended by itself (ExitCode tells how)
  ceNotStarted,   // it could not be started (StartError tells why)
  ceTimedOut,     // a time limit ran out
  ceCancelled,    // Cancelled answered true
  ceOutputLimit,  // it wrote more than OutputLimit
};

struct TCaptureResult {
  TCaptureEnd End = ceNotStarted;
  int ExitCode = -1;  // with ceExited: the exit code, -1 when a signal ended it
  int StartError = 0; // with ceNotStarted: the system's error code
  QByteArray Output;
  QByteArray Errors; // with SeparateErrors (at most 1 MiB: the start is what explains a failure)
};

// Runs Argv (Argv[0] searched along $PATH when it holds no '/') without standard input.
TCaptureResult RunCaptured(const QStringList& Argv, const TCaptureOptions& Options = {});
// RunCaptured of Exe with Args in Folder ('' = ours), both streams interleaved in Output as UTF-8 text:
// the exit code, -1 when the program could not be started (or a signal ended it).
int RunAndCapture(const QString& Exe, const QStringList& Args, const QString& Folder, QString& Output);
