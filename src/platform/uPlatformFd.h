#pragma once
// An open file descriptor that closes itself.

#include <cerrno>
#include <unistd.h>

class TFd {
public:
  explicit TFd(int Fd = -1) : FFd(Fd) {}
  ~TFd() {
    if (FFd >= 0)
      ::close(FFd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return FFd; }
  // Closes it now: 0 or the system's error code (a file written over the network may report a
  // failed write only here).
  int Close() {
    const int Rc = FFd >= 0 ? ::close(FFd) : 0;
    FFd = -1;
    return Rc == 0 ? 0 : errno;
  }

private:
  int FFd;
};
