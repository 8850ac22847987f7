#pragma once
// Reads the git status of folders in the background, one thread per read, and hands the result of the
// latest request to OnInfo on the thread that made the fetcher (the user-interface thread). A later
// Fetch or CancelAll stops the reads still running (git and what it started end) and drops their results;
// so does the fetcher's end, which waits only the moment they take to stop.

#include "uGit.h"
#include "uLatestRun.h"

#include <functional>
#include <memory>

class TGitStatusFetcher {
public:
  using TGitInfoEvent = std::function<void(TGitStatusFetcher* Sender, std::unique_ptr<TGitInfo> Info)>;

  // Starts reading Dir; its result goes to OnInfo (which owns it from then on) unless another request
  // comes first.
  void Fetch(const QString& Dir);
  // Stops the reads still running and drops every result still to come; returns at once.
  void CancelAll() { FRun.Cancel(); }
  // A read was started whose result has not been delivered or dropped yet.
  bool Busy() const { return FRun.Busy(); }

  TGitInfoEvent OnInfo;

private:
  TLatestRun FRun;
};
