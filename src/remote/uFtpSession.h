#pragma once
// The remote session for ftp:// locations, over libcurl (TCurlEasy): one connection, kept and used
// again; passive and binary. TLS protects the control and the data connections whenever the server
// offers it (AUTH TLS); a server that offers none is spoken to in plain FTP, and IsEncrypted says so.
// Listings are MLSD where the server offers it, else LIST (uFtpListing.h reads both). Every command
// names its path in full: no request relies on the server's working folder.
//
// A negative reply (a missing file, no permission) fails that request with the server's words and
// keeps the connection; a failure of the connection itself drops it, and the next request logs in
// again. Abort wakes a blocked request at once.

#include "uCurlEasy.h"
#include "uFtpListing.h"
#include "uRemote.h"

#include <QHash>
#include <QSet>
#include <atomic>
#include <optional>

class TFtpSession : public TRemoteSession {
public:
  explicit TFtpSession(const TRemoteAddress& AAddress);
  ~TFtpSession() override;

  // Logs in anonymously when the address names no user. Home: the server's folder after the login.
  void Connect() override;
  // Pins the certificate's public key for the server (uServerCertificates.h).
  void TrustHost(const TUnknownHost& Host) override;
  void Disconnect() override;
  bool IsConnected() const override;
  bool IsEncrypted() const override { return FEncrypted; }
  // A link to a folder lists as a folder with IsLink. Where a server's MLSD shows links as what they
  // lead to, its LIST tells which entries are links.
  QList<TRemoteItem> List(const QString& Dir) override;
  // With MLST where the server offers it, else with SIZE, MDTM and CWD on the control connection. A
  // name in a folder this connection made, that it never wrote there, is missing without a question:
  // so an upload of a new folder asks nothing per file.
  bool Stat(const QString& Path, TRemoteItem& Item) override;
  bool IsLink(const QString& Path) override;
  // Resolved with the link targets the listings named; a link whose target no listing named, by the
  // server (CWD, PWD).
  QString RealFolder(const QString& Path) override;
  void Download(const QString& RemoteFile, TReplacementFile& Into, const TRemoteProgress& OnProgress) override;
  // Then sets the remote time with MFMT where the server offers it; a refusal is no failure.
  void Upload(const QString& LocalFile, const QString& RemoteFile, const TRemoteProgress& OnProgress,
              bool& Created) override;
  void DeleteFile(const QString& Path) override;
  void RemoveDir(const QString& Path) override;
  void MakeDir(const QString& Path) override;
  void Rename(const QString& OldPath, const QString& NewPath) override;
  void Abort() override;

private:
  enum TConnectionState { csDisconnected, csConnected };
  // Whether the server takes options ("LIST -a path"): some read them as part of the path.
  enum TListOptions { loUntried, loTaken, loRefused };

  // One request on the connection, which is made first when there is none. A negative reply throws
  // with the server's words, the connection kept; any other failure drops it and throws.
  TCurlResult Run(const TCurlRequest& Request);
  // The request as it is; whatever it throws (a cancel, an unknown certificate) drops the connection.
  TCurlResult PerformOrDrop(const TCurlRequest& Request);
  [[noreturn]] void Fail(const TCurlResult& Result);
  // Commands on the control connection, each allowed to fail: their replies, in order.
  QList<TFtpReply> Commands(const QList<QByteArray>& Lines);
  // The same, throwing with the server's words at the first refusal.
  void Command(const QList<QByteArray>& Lines);
  bool Offers(const char* Feature) const { return FFeatures.contains(Feature); }

  QList<TFtpEntry> Fetch(const QString& Dir, TFtpListingFormat Format);
  QList<TFtpEntry> FetchList(const QString& Dir);
  void CompleteLinks(const QString& Dir, bool FromMlsd, QList<TFtpEntry>& Entries);
  bool StatFacts(const QString& Path, TRemoteItem& Item);
  bool StatProbing(const QString& Path, TRemoteItem& Item);
  // What the server's SIZE, MDTM and CWD tell of each path, in one request: a file, a folder, or none.
  QList<std::optional<TRemoteItem>> Probe(const QStringList& Paths);
  // Path with the links resolved that the listings named; none when one of them did not say where it leads.
  std::optional<QString> ResolvedPath(const QString& Path) const;
  // What this connection knows of the folders it made: Path may now be in its folder; Folder and what
  // lies below it are no longer known; Path cannot be there.
  void Touch(const QString& Path);
  void Forget(const QString& Folder);
  bool KnownMissing(const QString& Path) const;

  // The address of Path on the server, and Path as a command names it; throws for a path that FTP
  // cannot carry (a line break or another control character).
  QByteArray UrlOf(const QString& Path) const;
  static QByteArray PathBytes(const QString& Path);

  TCurlEasy FCurl;
  const QByteArray FServer; // ftp://host:port
  std::atomic<TConnectionState> FState = csDisconnected;
  std::atomic<bool> FEncrypted = false;
  QList<QByteArray> FFeatures;
  TListOptions FListOptions = loUntried;
  bool FMlsdShowsLinks = false;
  // What each link a listing named leads to ('' when it did not say), by its path with links resolved.
  QHash<QString, QString> FLinkTargets;
  // The folders this connection made (without a trailing '/'), each with the names that may have come
  // into it since; nothing else can be there but what another client put in a folder made moments ago.
  QHash<QString, QSet<QString>> FMade;
};
