#pragma once
// Tells a file panel that something changed in the local folder it shows (not in its subfolders).

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QObject;
class TFolderChangeWait;

// Watches one folder at a time on a thread of its own. OnChange is raised on the thread that created
// the watcher, which must run an event loop; it does not say what changed. Create, Watch, Stop and
// destroy it on that thread.
class TDirWatcher {
public:
  TDirWatcher();
  ~TDirWatcher();
  TDirWatcher(const TDirWatcher&) = delete;
  TDirWatcher& operator=(const TDirWatcher&) = delete;

  // Stops watching the previous folder, then watches Dir. An empty Dir, a folder that is not on a
  // local file system, or one that cannot be watched only stops.
  void Watch(const QString& Dir);
  // Ends the watching thread and waits for it; no OnChange arrives after it returns.
  void Stop();
  // A folder is watched: true from a successful Watch to the next Stop.
  bool IsWatching() const { return FThread.joinable(); }

  std::function<void(TDirWatcher* Sender)> OnChange;

private:
  void Post();

  // Queued notices are addressed to it, so Stop and the destructor can take them back.
  std::unique_ptr<QObject> FContext;
  std::unique_ptr<TFolderChangeWait> FWait;
  std::thread FThread;
  // A notice is queued and not delivered yet: further changes are already covered by it.
  std::atomic<bool> FPending = false;
};
