#pragma once
// The requests a panel makes to a server under the progress runner, whose Cancel breaks the
// connection so that a server that stopped answering lets go at once: the login with its password
// questions, and fetching a file to open. Each takes the session's turn on the runner's worker, so a
// listing still on the session ends first.

#include <QString>
#include <memory>

class TRemoteSession;

// Parses Url, connects and logs in, asking for a password for as long as the server refuses the login
// and the user gives one (a password remembered in this run is tried first). The connected session,
// or nullptr after a cancel or a failure, which is said in a message.
std::unique_ptr<TRemoteSession> LogIn(const QString& Url);
// Downloads the remote file Item into a new run folder whose name begins with Prefix; the local
// copy's path, or '' after a failure (said) or a cancel.
QString FetchToTemp(TRemoteSession& Session, const QString& Item, const QString& Prefix);
