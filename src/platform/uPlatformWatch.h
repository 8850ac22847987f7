#pragma once
// Change notification for one folder (inotify), for a thread that waits on it.

#include <QString>

// fwGone: the folder itself was removed, renamed, moved away or unmounted; that is the last result but
// fwStopped.
enum TFolderWaitResult { fwChanged, fwGone, fwStopped };

// One thread calls Wait; Stop may come from any thread. Not recursive: changes inside subfolders
// do not count.
class TFolderChangeWait {
public:
  TFolderChangeWait();
  ~TFolderChangeWait();
  TFolderChangeWait(const TFolderChangeWait&) = delete;
  TFolderChangeWait& operator=(const TFolderChangeWait&) = delete;

  // Call before the waiting starts. Watches Folder for entries created, deleted, renamed, written or
  // touched; false when it cannot be watched (missing, no folder, no access, no watches left).
  bool Watch(const QString& Folder);
  // Sleeps until something changed (fwChanged; the changes so far are consumed) or until Stop was
  // called or watching failed (fwStopped, from then on for good); fwGone once when the folder itself went.
  TFolderWaitResult Wait();
  // Makes the current and every later Wait return fwStopped.
  void Stop();

private:
  TFolderWaitResult WaitForEvents();

  int FNotify = -1;
  int FStop = -1;
};
