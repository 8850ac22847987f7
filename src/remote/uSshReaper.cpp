/*
 * Passes each process through a locked queue to one worker thread, so the caller does not wait for
 * the stop. The thread stops them one at a time in order of arrival; destruction terminates what
 * is left and then joins the thread.
 */
#include "uSshReaper.h"

#include "uSshProcess.h"

void TSshReaper::Stop(std::unique_ptr<TSshProcess> Process) {
  if (Process)
    Instance().Add(std::move(Process));
}

TSshReaper& TSshReaper::Instance() {
  static TSshReaper Reaper;
  return Reaper;
}

TSshReaper::~TSshReaper() {
  {
    const std::lock_guard<std::mutex> Guard(FLock);
    FQuitting = true;
    // No grace at the end: killed, their stops below are quick.
    for (const std::unique_ptr<TSshProcess>& Process : FQueue)
      Process->Terminate();
    if (FStopping)
      FStopping->Terminate();
  }
  FWake.notify_all();
  if (FThread.joinable())
    FThread.join();
}

void TSshReaper::Add(std::unique_ptr<TSshProcess> Process) {
  {
    const std::lock_guard<std::mutex> Guard(FLock);
    if (FQuitting)
      Process->Terminate();
    FQueue.push_back(std::move(Process));
    if (!FThread.joinable())
      FThread = std::thread([this] { Run(); });
  }
  FWake.notify_one();
}

void TSshReaper::Run() {
  std::unique_lock<std::mutex> Guard(FLock);
  for (;;) {
    FWake.wait(Guard, [this] { return FQuitting || !FQueue.empty(); });
    // Empty here means quitting: whatever is queued is still stopped first.
    if (FQueue.empty())
      return;
    std::unique_ptr<TSshProcess> Process = std::move(FQueue.front());
    FQueue.pop_front();
    // Lets the destructor terminate this process while Stop runs unlocked. It is cleared under the
    // lock before Process is freed at the end of the round.
    FStopping = Process.get();
    Guard.unlock();
    Process->Stop(); // outside the lock: it takes its time
    Guard.lock();
    FStopping = nullptr;
  }
}
