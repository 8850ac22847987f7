#include "uPlatformWatch.h"

#include "uPlatformNames.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr uint32_t WatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE |
                                   IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
// The watch is over: the folder was deleted, moved away (the watch would follow it to its new name)
// or its file system unmounted.
constexpr uint32_t EndEvents = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

void CloseFd(int& Fd) {
  if (Fd >= 0)
    close(Fd);
  Fd = -1;
}

} // namespace

TFolderChangeWait::TFolderChangeWait() : FStop(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TFolderChangeWait::~TFolderChangeWait() {
  CloseFd(FNotify);
  CloseFd(FStop);
}

bool TFolderChangeWait::Watch(const QString& Folder) {
  CloseFd(FNotify);
  if (FStop < 0 || Folder.isEmpty())
    return false;
  FNotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (FNotify >= 0 && inotify_add_watch(FNotify, EncodeFileName(Folder).constData(), WatchedEvents) >= 0)
    return true;
  CloseFd(FNotify);
  return false;
}

TFolderWaitResult TFolderChangeWait::Wait() {
  const TFolderWaitResult Result = WaitForEvents();
  if (Result != fwChanged)
    CloseFd(FNotify);
  return Result;
}

TFolderWaitResult TFolderChangeWait::WaitForEvents() {
  if (FNotify < 0)
    return fwStopped;
  pollfd Fds[2] = {{FStop, POLLIN, 0}, {FNotify, POLLIN, 0}};
  int Ready;
  do
    Ready = poll(Fds, 2, -1);
  while (Ready < 0 && errno == EINTR);
  if (Ready <= 0 || Fds[0].revents != 0 || (Fds[1].revents & POLLIN) == 0)
    return fwStopped;

  // Everything queued so far is one change; what follows wakes the next Wait.
  alignas(inotify_event) char Buffer[16 * 1024];
  bool Ended = false;
  for (;;) {
    const ssize_t Got = read(FNotify, Buffer, sizeof(Buffer));
    if (Got < 0 && errno == EINTR)
      continue;
    if (Got < 0 && errno == EAGAIN)
      break;
    if (Got <= 0)
      return fwStopped;
    for (ssize_t At = 0; At < Got;) {
      const auto* Event = reinterpret_cast<const inotify_event*>(Buffer + At);
      Ended = Ended || (Event->mask & EndEvents) != 0;
      At += ssize_t(sizeof(inotify_event) + Event->len);
    }
  }
  return Ended ? fwGone : fwChanged;
}

void TFolderChangeWait::Stop() {
  const uint64_t One = 1;
  // The counter only grows, so the descriptor stays readable: every later poll wakes at once.
  while (write(FStop, &One, sizeof(One)) < 0 && errno == EINTR) {
  }
}
