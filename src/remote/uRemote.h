#pragma once
// Remote locations: the kinds of server, the address of one login, listed remote entries, the
// session every protocol implements, remote paths and the passwords that worked during this run.
//
// Remote paths are absolute, with '/' as the only separator; folder paths end with it. A remote
// name is the server's bytes decoded by DecodeFileName, so a name that is not UTF-8 still names
// exactly that entry when it is sent back (EncodeFileName).

#include "uTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TRemoteSession;
class TReplacementFile;

enum TRemoteKind { rkFtp, rkSftp, rkDav, rkDavs };

// The canonical scheme name of Kind ("ftp", "sftp", "dav", "davs").
QString RemoteSchemeName(TRemoteKind Kind);

struct TRemoteAddress {
  TRemoteKind Kind = rkFtp;
  QString Host;     // as typed, without brackets
  int Port = 0;     // 0: the protocol's default
  QString User;     // percent-decoded; empty: none given
  QString Password; // percent-decoded; empty: none known yet
  QString Path;     // start folder, percent-decoded; empty (the home folder) or ending with '/'

  // scheme://user@host:port followed by PercentEncodedPath(Path) when WithPath; never the password.
  QString ToUrl(bool WithPath) const;
  // A new, unconnected session of Kind's protocol; nullptr for a protocol this build cannot speak.
  std::unique_ptr<TRemoteSession> CreateSession() const;
};

struct TRemoteItem {
  QString Name; // a single name, never a path
  bool IsDir = false; // folders, and links that lead to folders
  bool IsLink = false; // a link, listed as what it leads to
  qint64 Size = 0;
  TDateTime Time = 0; // local time, 0 when unknown
};

// Bytes of the current file transferred so far; may throw (a cancel) to stop the transfer.
using TRemoteProgress = std::function<void(qint64 Done)>;

// The server refused the login: the caller asks for a password and connects again.
class ERemoteAuthError : public Exception {
public:
  using Exception::Exception;
};

// A server met for the first time: what the user is shown before trusting it, and what trusting it
// writes down.
struct TUnknownHost {
  QString Where;            // the host (and port) as the client names it
  QStringList Fingerprints; // one line per key
  QByteArray KnownLines;    // the known-hosts lines for these keys
  QString KnownFile;        // where the client keeps known hosts
};

// The login stopped at a server not known yet: the caller shows Host, and on the user's yes calls
// TrustHost and connects again.
class ERemoteUnknownHost : public Exception {
public:
  ERemoteUnknownHost(const QString& Message, TUnknownHost AHost) : Exception(Message), FHost(std::move(AHost)) {}
  const TUnknownHost& Host() const { return FHost; }

private:
  TUnknownHost FHost;
};

// One login to one server. Created unconnected, connects lazily, runs one request at a time on the
// calling thread and throws an Exception on every failure. Only Abort may be called from another
// thread while a request runs; threads that share a session take turns (TakeTurn).
class TRemoteSession {
public:
  explicit TRemoteSession(const TRemoteAddress& AAddress) : FAddress(AAddress) {}
  virtual ~TRemoteSession() = default;
  TRemoteSession(const TRemoteSession&) = delete;
  TRemoteSession& operator=(const TRemoteSession&) = delete;

  // Disconnects, then connects and logs in with Address; sets Home. ERemoteAuthError when the login
  // is refused, ERemoteUnknownHost when the server is met for the first time.
  virtual void Connect() = 0;
  // Remembers the server of an ERemoteUnknownHost as known, so the next Connect goes on. Throws.
  virtual void TrustHost(const TUnknownHost& Host) { Q_UNUSED(Host); }
  // Never throws.
  virtual void Disconnect() = 0;
  virtual bool IsConnected() const = 0;
  // What goes over the connection is hidden from the network. False for a server that offers no
  // encryption (plain FTP), which the panel says. From any thread.
  virtual bool IsEncrypted() const { return true; }
  // The entries of Dir in the server's order, without "." and ".." and without any entry whose name
  // is not a single name (IsSafeRemoteName).
  virtual QList<TRemoteItem> List(const QString& Dir) = 0;
  // False when Path does not exist; throws on any other failure.
  virtual bool Stat(const QString& Path, TRemoteItem& Item) = 0;
  // Writes RemoteFile's bytes into Into (WriteDownloaded), which the caller commits.
  virtual void Download(const QString& RemoteFile, TReplacementFile& Into, const TRemoteProgress& OnProgress) = 0;
  // Creates or truncates RemoteFile with LocalFile's bytes, then sets its time where the protocol can.
  // Created is set once the server made (or emptied) RemoteFile, so a failure after it leaves a file there.
  virtual void Upload(const QString& LocalFile, const QString& RemoteFile, const TRemoteProgress& OnProgress,
                      bool& Created) = 0;
  virtual void DeleteFile(const QString& Path) = 0;
  // Path must be empty; with or without the trailing '/'.
  virtual void RemoveDir(const QString& Path) = 0;
  // The parent must exist; with or without the trailing '/'.
  virtual void MakeDir(const QString& Path) = 0;
  // Never replaces an existing NewPath.
  virtual void Rename(const QString& OldPath, const QString& NewPath) = 0;
  // Puts the file From in the place of the existing file To, where the protocol can in one step (else
  // To is moved aside first and comes back if From cannot take its place). From takes To's permissions
  // where the protocol has them.
  virtual void RenameOver(const QString& From, const QString& To);
  // From any thread: breaks the connection so a blocked request fails at once. Never throws.
  virtual void Abort() = 0;
  // Path (with or without the trailing '/') is a symbolic link itself, whatever it leads to. A link
  // to a folder lists as a folder; a delete must remove the link, not empty what it leads to.
  // Protocols that show no links have none.
  virtual bool IsLink(const QString& Path) {
    Q_UNUSED(Path);
    return false;
  }
  // The folder Path with every link on the way resolved, without a trailing '/': two paths to one
  // folder give the same text. Protocols without links give Path itself.
  virtual QString RealFolder(const QString& Path) {
    return Path.size() > 1 && Path.endsWith(u'/') ? Path.chopped(1) : Path;
  }

  // The transfer rule of every protocol. LocalFile gets RemoteFile's bytes (and, when Time > 0, that
  // modification time) only once all of them arrived: a failure or a cancel leaves what stood at
  // LocalFile as it was, and a link there is replaced, never written through.
  void DownloadFile(const QString& RemoteFile, const QString& LocalFile, const TRemoteProgress& OnProgress,
                    TDateTime Time = 0);
  // RemoteFile gets LocalFile's bytes. Over an existing file (Replace) they go to a temporary sibling on
  // the server that takes its place once complete; a failed or cancelled new file is removed. So the
  // server keeps no partial file and loses no old one.
  void UploadFile(const QString& LocalFile, const QString& RemoteFile, bool Replace, const TRemoteProgress& OnProgress);

  // Connects when the session is not connected (also when the connection dropped since), then removes
  // what an earlier upload broken off by an abort left on the server.
  void EnsureConnected();
  // Whoever uses the session from a worker thread (a listing, a transfer) holds the turn meanwhile, so
  // a second one waits until the first lets go. Never taken on the user-interface thread, which
  // breaks a request that holds it up with Abort instead.
  [[nodiscard]] std::unique_lock<std::mutex> TakeTurn() { return std::unique_lock(FTurn); }
  // Used from the next Connect on.
  void SetPassword(const QString& APassword) { FAddress.Password = APassword; }
  const TRemoteAddress& Address() const { return FAddress; }
  // The folder the login starts in, ending with '/'.
  const QString& Home() const { return FHome; }

protected:
  TRemoteAddress FAddress;
  QString FHome;
  // Set by Abort, cleared by Connect: what an aborted transfer leaves waits for the next connection
  // rather than holding up the cancel with a new one.
  std::atomic<bool> FAborted = false;

private:
  QStringList FLeftovers; // partial uploads to remove once connected again
  std::mutex FTurn;
};

// Reads scheme://[user[:password]@]host[:port][/path]; false for anything malformed or unsafe as an
// ssh argument. Never throws.
bool ParseRemoteAddress(const QString& S, TRemoteAddress& Address);
// Text as typed, with the password of a scheme://user:password@host form left out, for a message about
// a location that did not parse.
QString WithoutPassword(const QString& Text);
// The key of a login in the password memory: ToUrl(false) with the host lower-cased.
QString SessionKey(const TRemoteAddress& Address);
// Path as a location string holds it, so that ParseRemoteAddress reads exactly Path back (a name is
// bytes): percent-encoded are '%' itself, '#' and '?' (other programs end a URL's path there), blanks,
// controls and other characters that show as nothing, and every byte that is not UTF-8. The rest stays
// readable.
QString PercentEncodedPath(const QString& Path);
// Text typed into a path field names a remote location: sftp://, ftp://, dav://, davs://, webdav://, webdavs://.
bool IsRemoteUrl(const QString& S);

QString JoinRemotePath(const QString& Dir, const QString& Name);
// "/a/b/" and "/a/b" give "/a/"; "/a" gives "/"; "/" gives "".
QString RemoteParentDir(const QString& Path);
QString RemoteBaseName(const QString& Path);
// Name can stand as one entry of a folder: not empty, not "." or "..", no '/' and no NUL. A server
// is untrusted: other names are never joined into a path.
bool IsSafeRemoteName(const QString& Name);

// A free-looking hidden name for a temporary file beside a remote file; short, so it fits wherever
// that file's name fits.
QString TemporaryRemoteName();
// Writes the downloaded Data at Offset of File; throws Exception naming the local file when it fails.
void WriteDownloaded(TReplacementFile& File, QByteArrayView Data, qint64 Offset);

// The passwords that worked during this run, by SessionKey; never written anywhere.
QString RememberedPassword(const QString& Key);
void RememberPassword(const QString& Key, const QString& Password);
