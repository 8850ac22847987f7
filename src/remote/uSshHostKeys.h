#pragma once
// The server's identity as the ssh client checks it. The client never accepts a key by itself: a
// changed key ends the connection with a message that says where the old one is kept, and a server
// met for the first time stops the login so the user can compare its fingerprint before trusting it.
// The key is learnt by a connection of its own into a throw-away known-hosts file (no login is
// tried), and written where ssh keeps known hosts only on the user's yes.

#include "uRemote.h"

#include <functional>

enum THostKeyVerdict {
  hkOther,   // nothing about the host key
  hkUnknown, // the client knows no key for the host
  hkChanged, // the host shows another key than the one the client knows
};

// What the client's whole error output says of the server's key.
THostKeyVerdict HostKeyVerdict(const QString& ErrorText);
// The message for a changed key of Where: where the old key is kept, as the client named it.
QString ChangedHostKeyText(const QString& Where, const QString& ErrorText);
// "ssh-ed25519 SHA256:…" for each key line of a known-hosts text, as ssh-keygen -l prints it.
QStringList HostKeyFingerprints(const QByteArray& KnownHostsLines);
// Learns the keys Address's server shows, by running Ssh once. Throws Exception when it showed none.
TUnknownHost LearnHostKeys(const QString& Ssh, const TRemoteAddress& Address, const std::function<bool()>& Cancelled);
// Appends the learnt lines to the known-hosts file. Throws Exception when that fails.
void TrustHostKeys(const TUnknownHost& Host);
