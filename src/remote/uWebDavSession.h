#pragma once
// The remote session for dav:// (HTTP) and davs:// (HTTPS) locations: WebDAV over libcurl (uCurlEasy).
// PROPFIND lists and tests existence, GET and PUT transfer, DELETE, MKCOL and MOVE do the rest. The
// replies are read by our own scanner (uDavMultistatus), paths are encoded as bytes by our own code,
// and the login is HTTP Basic sent with every request unless the server asks for another scheme, which
// curl's challenge handling then answers.
//
// One curl handle serves every request of the session, so one connection is kept from one request to
// the next. A server is untrusted: replies are size-limited, redirects are followed only within the
// same scheme, host and port, and a certificate that cannot be verified is taken only once the user
// trusted it (ERemoteUnknownHost, TrustHost).

#include "uRemote.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <memory>

class TCurlEasy;
class TRegularFile;
struct TDavEntry;

class TWebDavSession : public TRemoteSession {
public:
  explicit TWebDavSession(const TRemoteAddress& AAddress);
  ~TWebDavSession() override;

  void Connect() override;
  void TrustHost(const TUnknownHost& Host) override;
  void Disconnect() override;
  bool IsConnected() const override { return FConnected; }
  // dav:// is plain HTTP, davs:// HTTPS.
  bool IsEncrypted() const override { return FAddress.Kind == rkDavs; }
  QList<TRemoteItem> List(const QString& Dir) override;
  bool Stat(const QString& Path, TRemoteItem& Item) override;
  // Only a server that marks redirect references (RFC 4437) has links; apache's mod_dav has none.
  bool IsLink(const QString& Path) override;
  void Download(const QString& RemoteFile, TReplacementFile& Into, const TRemoteProgress& OnProgress) override;
  // Sends the local modification time in the X-OC-Mtime header, which servers of the ownCloud kind
  // honour; the others keep the time of the upload.
  void Upload(const QString& LocalFile, const QString& RemoteFile, const TRemoteProgress& OnProgress,
              bool& Created) override;
  // One file or link; a folder is refused.
  void DeleteFile(const QString& Path) override;
  // Only an empty folder: a WebDAV DELETE of a folder would take everything in it.
  void RemoveDir(const QString& Path) override;
  void MakeDir(const QString& Path) override;
  void Rename(const QString& OldPath, const QString& NewPath) override;
  // One MOVE that may replace To; a folder at To is never replaced.
  void RenameOver(const QString& From, const QString& To) override;
  void Abort() override;

  // "http://host:port" or "https://host:port" of every request.
  const QByteArray& BaseUrl() const { return FBaseUrl; }
  // The address's start folder, beginning and ending with '/'.
  const QString& RootPath() const { return FRootPath; }

private:
  // What a request sends besides its method and path, and where the body of its reply goes.
  struct TRequest {
    TRequest(QByteArray AMethod, QString APath, QList<QByteArray> AHeaders = {})
        : Method(std::move(AMethod)), Path(std::move(APath)), Headers(std::move(AHeaders)) {}
    QByteArray Method;
    QString Path;
    QList<QByteArray> Headers;
    QByteArray Body;                  // sent when not empty
    TRegularFile* Upload = nullptr;   // sent instead of Body
    TReplacementFile* Into = nullptr; // a successful reply's body goes there...
    bool KeepBody = false;            // ...or into the response, up to the reply limit
    TRemoteProgress OnProgress;       // bytes of the body sent or received
  };
  struct TResponse {
    long Status = 0;
    QByteArray StatusText; // "404 Not Found"
    QByteArray Challenges; // the WWW-Authenticate values, lower-cased, one a line
    QByteArray Location;   // of a redirect
    QByteArray Body;
    QString Path; // the path that answered, after redirects
  };

  QByteArray UrlOf(const QString& Path) const;
  TResponse SendRequest(const TRequest& Request);
  TResponse SendOnce(const TRequest& Request, const QByteArray& EncodedPath);
  void ReceiveBody(const TRequest& Request, TResponse& Response, QByteArrayView Data, qint64& Received);
  qsizetype SendBody(const TRequest& Request, char* Into, qsizetype Max, qint64& Sent);
  bool FollowRedirect(const TResponse& Response, QByteArray& EncodedPath) const;
  void SetLogin();
  [[noreturn]] void Refuse(const TResponse& Response);
  void CheckResponse(const TResponse& Response);
  TResponse SimpleRequest(const QByteArray& Method, const QString& Path, const QList<QByteArray>& Headers = {});
  TResponse PropFind(const QString& Path, int Depth, const QList<QByteArray>& Headers = {});
  // The entry Path itself, from a Depth 0 PROPFIND; false when the server says it is not there.
  bool StatEntry(const QString& Path, TDavEntry& Entry, const QList<QByteArray>& Headers = {});

  std::unique_ptr<TCurlEasy> FCurl;
  QByteArray FBaseUrl;
  QString FRootPath;
  std::atomic<bool> FConnected = false;
  bool FPreemptiveAuth = true;
};
