#pragma once
// The copy routine of the file operations: a regular file with its mode and times, reported chunk by
// chunk, taking the place of its target only once complete.

#include <QString>
#include <functional>

enum TCopyResult { crOk, crCancelled, crFailed };

// Called after each copied chunk; answering false cancels the copy.
using TCopyProgress = std::function<bool(qint64 Done, qint64 Total)>;

// The step of a copy that failed, and the system's error number (0 for csSourceNotRegular); the caller
// words the message.
enum TCopyStep { csNone, csOpenSource, csSourceNotRegular, csCreateTarget, csReadSource, csWriteTarget, csReplaceTarget };
struct TCopyFailure {
  TCopyStep Step = csNone;
  int Code = 0;
};

// Copies the regular file Source to Target (replacing it) with its permission bits and its access and
// modification times. The data go into a temporary file beside Target that replaces Target only when
// everything was copied, so a failed or cancelled copy leaves Target as it was and no partial file.
// Failure receives what failed.
TCopyResult CopyFileWithProgress(const QString& Source, const QString& Target, const TCopyProgress& Progress,
                                 TCopyFailure& Failure);

// A write past the file-size limit then fails with EFBIG, which the copy reports, instead of ending the program.
void IgnoreFileSizeSignal();
