/*
 * Hands a secret to other processes of the same user over a Unix socket in a private folder. The
 * constructor sets up the socket and a stop pipe, then starts a thread in which Serve answers one
 * connection after another; the destructor ends that thread through the pipe before it takes the
 * rest down. FetchSecret is the receiving side and takes the closing of the connection as the end
 * of the secret.
 */
#include "uSecretHandOver.h"

#include "uPlatformFolders.h"
#include "uPlatformNames.h"
#include "uPlatformRemove.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A socket path must fit sockaddr_un; the runtime folder is short, the temporary folder may be.
bool FitsSocketAddress(const QByteArray& Path) { return Path.size() < qsizetype(sizeof(sockaddr_un::sun_path)); }

sockaddr_un SocketAddress(const QByteArray& Path) {
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  // Path must have passed FitsSocketAddress, which leaves at least one byte free; the zeroed
  // structure then supplies the terminator.
  std::memcpy(Address.sun_path, Path.constData(), size_t(Path.size()));
  return Address;
}

// The folder the socket goes into: the per-user runtime folder when there is one, else the temporary
// folder; /tmp when both make too long a path.
QString SocketFolder() {
  const QByteArray Runtime = qgetenv("XDG_RUNTIME_DIR");
  for (const QString& Parent : {Runtime.startsWith('/') ? DecodeFileName(Runtime) : QString(), TemporaryFolder(),
                                QStringLiteral("/tmp")}) {
    // Checked before a folder is made, so an overlong parent leaves nothing behind. With Linux's
    // 108-byte sun_path and the 22 bytes added here, a parent may have up to 85 bytes.
    if (Parent.isEmpty() || !FitsSocketAddress(EncodeFileName(Parent) + "/parlane-pass-XXXXXX/s"))
      continue;
    const QString Folder = MakePrivateFolderIn(Parent, QStringLiteral("parlane-pass-"));
    if (!Folder.isEmpty())
      return Folder;
  }
  return {};
}

bool SameUser(int Fd) {
  ucred Peer{};
  socklen_t Size = sizeof Peer;
  // The kernel supplies these credentials, not the peer. A failed query counts as another user.
  return ::getsockopt(Fd, SOL_SOCKET, SO_PEERCRED, &Peer, &Size) == 0 && Peer.uid == ::getuid();
}

void SendAll(int Fd, const QByteArray& Data) {
  for (qsizetype Done = 0; Done < Data.size();) {
    // Without MSG_NOSIGNAL, a peer that hangs up early would raise SIGPIPE, which by default ends
    // the whole process.
    const ssize_t N = ::send(Fd, Data.constData() + Done, size_t(Data.size() - Done), MSG_NOSIGNAL);
    if (N < 0 && errno == EINTR)
      continue;
    if (N <= 0)
      return;
    Done += N;
  }
}

} // namespace

TSecretHandOver::TSecretHandOver(const QByteArray& Secret) : FSecret(Secret) {
  FFolder = SocketFolder();
  if (FFolder.isEmpty())
    return;
  FPath = FFolder + QStringLiteral("/s");
  const QByteArray Native = EncodeFileName(FPath);
  const sockaddr_un Address = SocketAddress(Native);
  int Stop[2];
  FListen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  // The pipe comes last, so a failure at any step leaves only the socket to close.
  if (FListen < 0 || ::bind(FListen, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) != 0 ||
      ::listen(FListen, 4) != 0 || ::pipe2(Stop, O_CLOEXEC) != 0) {
    if (FListen >= 0)
      ::close(FListen);
    FListen = -1;
    return;
  }
  FStopRead = Stop[0];
  FStopWrite = Stop[1];
  // Started last, because Serve uses the descriptors and the secret from its first round on.
  FThread = std::thread([this] { Serve(); });
}

TSecretHandOver::~TSecretHandOver() {
  // Closing the write end wakes the poll in Serve with a hang-up. The descriptors it polls are
  // closed only after the join.
  if (FThread.joinable()) {
    ::close(FStopWrite);
    FThread.join();
    ::close(FStopRead);
  }
  if (FListen >= 0)
    ::close(FListen);
  if (!FFolder.isEmpty())
    RemoveTree(FFolder, [](TRemoveEvent, const QString&, int) {});
  FSecret.fill('\0');
}

void TSecretHandOver::Serve() {
  for (;;) {
    pollfd Fds[2] = {{FListen, POLLIN, 0}, {FStopRead, POLLIN, 0}};
    if (::poll(Fds, 2, -1) < 0) {
      if (errno == EINTR)
        continue;
      return;
    }
    // Looked at before accepting, so a stop wins over waiting connections.
    if (Fds[1].revents)
      return;
    const int Peer = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
    // The listening socket does not block, so a connection that vanished after the poll just leads
    // back to it.
    if (Peer < 0)
      continue;
    if (SameUser(Peer))
      SendAll(Peer, FSecret);
    ::close(Peer);
  }
}

bool FetchSecret(const QString& SocketPath, QByteArray& Secret) {
  const QByteArray Native = EncodeFileName(SocketPath);
  if (!FitsSocketAddress(Native))
    return false;
  const sockaddr_un Address = SocketAddress(Native);
  const int Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (Fd < 0)
    return false;
  // Limits each recv to 5 seconds, not the whole transfer; when it runs out, recv fails and so
  // does the fetch.
  const timeval Limit{5, 0};
  ::setsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &Limit, sizeof Limit);
  bool Ok = ::connect(Fd, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) == 0;
  Secret.clear();
  char Buffer[4096];
  // A connection closed at once, as Serve does to another user, gives true with an empty Secret.
  // After a failure, Secret may hold the part received so far.
  for (ssize_t N; Ok && (N = ::recv(Fd, Buffer, sizeof Buffer, 0)) != 0;) {
    if (N < 0 && errno == EINTR)
      continue;
    Ok = N > 0;
    if (Ok)
      Secret.append(Buffer, N);
  }
  ::close(Fd);
  return Ok;
}
