#pragma once
// Stops ssh clients that are no longer needed on a thread of its own. An orderly stop may take seconds
// (the client gets time to end by itself); nobody who lets go of a session waits for it, least of all
// the user-interface thread. When the program ends, what is still running is killed at once.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class TSshProcess;

class TSshReaper {
public:
  // Stops Process and frees it, later and elsewhere. Any thread; nullptr does nothing.
  static void Stop(std::unique_ptr<TSshProcess> Process);

  ~TSshReaper();
  TSshReaper(const TSshReaper&) = delete;
  TSshReaper& operator=(const TSshReaper&) = delete;

private:
  TSshReaper() = default;
  static TSshReaper& Instance();
  void Add(std::unique_ptr<TSshProcess> Process);
  void Run();

  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<std::unique_ptr<TSshProcess>> FQueue; // guarded by FLock
  TSshProcess* FStopping = nullptr;                // the one being stopped; guarded by FLock
  bool FQuitting = false;                          // guarded by FLock
  std::thread FThread;                             // started with the first process
};
