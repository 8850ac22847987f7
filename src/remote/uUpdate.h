#pragma once
// Whether a newer version of the program exists: one small JSON object from the update service,
// fetched on a thread of its own and answered on the user-interface thread. Nothing is downloaded or
// run; the answer names a page the user may open.

#include <QString>
#include <functional>

struct TUpdateInfo {
  QString Version; // of the newest release
  QString Notes;   // may be empty
  QString Url;     // the download page
};

// Called once on the user-interface thread: HasUpdate when Info names a version newer than ours; Error
// is empty on success, else one line saying what failed.
using TUpdateDone = std::function<void(bool HasUpdate, const TUpdateInfo& Info, const QString& Error)>;

// The program's own version (numbers and full stops).
QString AppVersion();
// The service asked: the address PARLANE_UPDATE_URL names when it is set, else the built-in one.
QString UpdateAddress();
// 1 when A is newer, -1 when B is, 0 when equal; parts are compared as numbers, a missing or
// non-numeric part counts as 0.
int CompareVersions(const QString& A, const QString& B);
// The blocking request, for a worker thread: the error text, or '' when Info was filled.
QString FetchUpdateInfo(TUpdateInfo& Info);
// Starts a check and returns at once; OnDone follows on the user-interface thread, unless the
// application is ending by then.
void CheckForUpdate(const TUpdateDone& OnDone);
