#include "uDirWatch.h"

#include "uPlatformMounts.h"
#include "uPlatformWatch.h"

#include <QCoreApplication>
#include <QObject>

TDirWatcher::TDirWatcher() : FContext(std::make_unique<QObject>()) {}

TDirWatcher::~TDirWatcher() { Stop(); }

void TDirWatcher::Watch(const QString& Dir) {
  Stop();
  // Network and removable file systems are never watched.
  if (Dir.isEmpty() || !IsLocalFileSystem(Dir))
    return;
  // Armed here, so a change right after Watch returns is seen.
  auto Wait = std::make_unique<TFolderChangeWait>();
  if (!Wait->Watch(Dir))
    return;
  FWait = std::move(Wait);
  // A folder that is removed gets one last notice, so its panel moves to an existing ancestor.
  FThread = std::thread([this, Changes = FWait.get()] {
    for (;;) {
      const TFolderWaitResult R = Changes->Wait();
      if (R == fwStopped)
        return;
      if (!FPending.exchange(true))
        Post();
      if (R == fwGone)
        return;
    }
  });
}

void TDirWatcher::Post() {
  QMetaObject::invokeMethod(
      FContext.get(),
      [this] {
        FPending = false;
        if (OnChange)
          OnChange(this);
      },
      Qt::QueuedConnection);
}

void TDirWatcher::Stop() {
  if (!FThread.joinable())
    return;
  FWait->Stop();
  FThread.join();
  // The thread has ended, so nothing is queued after this.
  QCoreApplication::removePostedEvents(FContext.get(), QEvent::MetaCall);
  FWait.reset();
  FPending = false;
}
