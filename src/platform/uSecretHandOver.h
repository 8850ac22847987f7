#pragma once
// Hands a secret to a helper this program is started as by one of its children (the ssh client runs
// the password helper), without the secret standing in any process's environment or on a command
// line: the child passes its environment on, but no descriptors. While the object lives it serves the
// secret on a local socket in a folder only this user can enter, to every connecting process of the
// same user; the socket's path is what goes into the environment.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <thread>

class TSecretHandOver {
public:
  // Starts serving Secret. Serving() is false when no socket could be made (the helper then gets
  // nothing and the login fails as with a wrong password).
  explicit TSecretHandOver(const QByteArray& Secret);
  // Stops serving and removes the socket and its folder.
  ~TSecretHandOver();
  TSecretHandOver(const TSecretHandOver&) = delete;
  TSecretHandOver& operator=(const TSecretHandOver&) = delete;

  bool Serving() const { return FListen >= 0; }
  const QString& SocketPath() const { return FPath; }

private:
  void Serve();

  QByteArray FSecret;
  QString FFolder;
  QString FPath;
  int FListen = -1;
  int FStopRead = -1; // readable once the object goes: the serving thread ends
  int FStopWrite = -1;
  std::thread FThread;
};

// In the helper: the secret the socket at SocketPath serves; false when none answers within a few
// seconds.
bool FetchSecret(const QString& SocketPath, QByteArray& Secret);
