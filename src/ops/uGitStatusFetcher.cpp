/*
 * Hands a git read of Dir, captured by value because it can outlive this call, to FRun and moves
 * the result to OnInfo.
 */
#include "uGitStatusFetcher.h"

void TGitStatusFetcher::Fetch(const QString& Dir) {
  FRun.Start(
      [Dir](const TGitCancel& Cancelled) {
        // A read that failed delivers an empty info.
        try {
          return ReadGitInfo(Dir, Cancelled);
        } catch (...) {
          return TGitInfo();
        }
      },
      [this](TGitInfo Info) {
        if (OnInfo)
          OnInfo(this, std::make_unique<TGitInfo>(std::move(Info)));
      });
}
