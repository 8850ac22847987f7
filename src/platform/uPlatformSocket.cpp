/*
 * Wraps single socket calls, setting close-on-exec at creation so no concurrent exec inherits one.
 */
#include "uPlatformSocket.h"

#include <sys/socket.h>
#include <unistd.h>

int OpenSocket(int Family, int Type, int Protocol) { return ::socket(Family, Type | SOCK_CLOEXEC, Protocol); }

void ShutdownSocket(int Fd) { ::shutdown(Fd, SHUT_RDWR); }

void CloseSocket(int Fd) { ::close(Fd); }
