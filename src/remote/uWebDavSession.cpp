#include "uWebDavSession.h"

#include "uCurlEasy.h"
#include "uDavMultistatus.h"
#include "uFileEntry.h"
#include "uLang.h"
#include "uPlatformError.h"
#include "uPlatformListing.h"
#include "uPlatformNames.h"
#include "uRegularFile.h"
#include "uSshHostKeys.h"

#include <algorithm>
#include <cerrno>

namespace {

// Far above the reply for a folder of hundreds of thousands of entries (apache writes about 300
// bytes for each), far below what would strain the memory.
constexpr qsizetype MaxReplyBytes = qsizetype(128) << 20;
constexpr int MaxRedirects = 5;
constexpr long TransferPiece = 256 * 1024;

const QByteArray PropFindBody = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:resourcetype/><D:getcontentlength/>"
                                "<D:getlastmodified/></D:prop></D:propfind>\n";

QString WithSlash(const QString& Path) { return Path.endsWith(u'/') ? Path : Path + u'/'; }
QString WithoutSlash(const QString& Path) { return Path.size() > 1 && Path.endsWith(u'/') ? Path.chopped(1) : Path; }

bool IsRedirect(long Status) { return Status == 301 || Status == 302 || Status == 303 || Status == 307 || Status == 308; }

// A text from the server for a message: one line, no controls, not too long.
QString ServerText(const QByteArray& Text) {
  QString T = QString::fromUtf8(Text).simplified();
  T.removeIf([](QChar C) { return C.category() == QChar::Other_Control || C.category() == QChar::Other_Format; });
  return T.left(120);
}

// The status as the user reads it: "403 Forbidden", or the bare code where the server gives no text.
QString StatusShown(long Status, const QByteArray& StatusText) {
  const QString Text = ServerText(StatusText);
  return Text.isEmpty() ? QString::number(Status) : Text;
}

// A host name or address as it may stand in a URL: anything else (a '?', '#' or '@' of a typed host)
// would make curl read another host out of the URL than the one the user named.
bool IsPlainHost(const QString& Host) {
  return std::all_of(Host.cbegin(), Host.cend(), [](QChar C) {
    return C.isLetterOrNumber() || C == u'.' || C == u'-' || C == u'_' || C == u':';
  });
}

} // namespace

TWebDavSession::TWebDavSession(const TRemoteAddress& AAddress)
    : TRemoteSession(AAddress), FCurl(std::make_unique<TCurlEasy>(AAddress.Kind == rkDavs ? "https" : "http")) {
  FBaseUrl = (FAddress.Kind == rkDavs ? "https://" : "http://") +
             (FAddress.Host.contains(u':') ? '[' + FAddress.Host.toUtf8() + ']' : FAddress.Host.toUtf8());
  if (FAddress.Port != 0)
    FBaseUrl += ':' + QByteArray::number(FAddress.Port);
  FRootPath = FAddress.Path.isEmpty() ? QStringLiteral("/") : FAddress.Path;
  if (!FRootPath.startsWith(u'/'))
    FRootPath.prepend(u'/');
  FRootPath = WithSlash(FRootPath);
  FCurl->SetServer(FAddress.Host, FAddress.Port != 0 ? FAddress.Port : FAddress.Kind == rkDavs ? 443 : 80);
  FCurl->SetOption(CURLOPT_FOLLOWLOCATION, 0L);
}

TWebDavSession::~TWebDavSession() { Disconnect(); }

QByteArray TWebDavSession::UrlOf(const QString& Path) const { return FBaseUrl + EncodePath(Path); }

// ---- Requests

void TWebDavSession::SetLogin() {
  FCurl->SetLogin(FAddress.User, FAddress.Password);
  // Basic alone goes with the first request; otherwise curl answers the server's challenge with the
  // schemes that never show the password: no Basic then (the server did not ask for it), and none that
  // hands the login to a helper program.
  const unsigned long Schemes = FAddress.User.isEmpty() ? CURLAUTH_NONE
                                : FPreemptiveAuth       ? CURLAUTH_BASIC
                                                        : CURLAUTH_ANYSAFE & ~CURLAUTH_NTLM_WB;
  FCurl->SetOption(CURLOPT_HTTPAUTH, long(Schemes));
}

// Only a successful reply's body is kept: an error page, or the reply to a challenge, is no content.
void TWebDavSession::ReceiveBody(const TRequest& Request, TResponse& Response, QByteArrayView Data,
                                 qint64& Received) {
  const long Status = FCurl->Info<long>(CURLINFO_RESPONSE_CODE);
  if (Status < 200 || Status > 299)
    return;
  if (Request.Into) {
    WriteDownloaded(*Request.Into, Data, Received);
    Received += Data.size();
    if (Request.OnProgress)
      Request.OnProgress(Received);
  } else if (Request.KeepBody) {
    if (Response.Body.size() + Data.size() > MaxReplyBytes)
      throw Exception(TranslateFmt(QStringLiteral("Dav.ReplyTooLarge"), {FormatSize(MaxReplyBytes)}));
    Response.Body += Data;
  }
}

qsizetype TWebDavSession::SendBody(const TRequest& Request, char* Into, qsizetype Max, qint64& Sent) {
  qsizetype N = 0;
  if (Request.Upload) {
    N = Request.Upload->ReadAt(Into, Max, Sent);
    if (N < 0)
      throw Exception(TranslateFmt(QStringLiteral("Dav.LocalReadFailed"), {SystemErrorText(errno)}));
  } else {
    N = std::min<qsizetype>(Max, Request.Body.size() - Sent);
    std::copy_n(Request.Body.constData() + Sent, N, Into);
  }
  Sent += N;
  if (Request.OnProgress && N > 0)
    Request.OnProgress(Sent);
  return N;
}

TWebDavSession::TResponse TWebDavSession::SendOnce(const TRequest& Request, const QByteArray& EncodedPath) {
  TResponse Response;
  qint64 Received = 0;
  qint64 Sent = 0;
  TCurlRequest Curl;
  Curl.Url = FBaseUrl + EncodedPath;
  Curl.Method = Request.Method;
  Curl.Headers = Request.Headers;
  Curl.Headers << "User-Agent: Parlane";
  Curl.Write = [&](QByteArrayView Data) { ReceiveBody(Request, Response, Data, Received); };
  // Larger pieces than curl's 16 KiB: a big file then costs a tenth of the calls and writes.
  if (Request.Into)
    Curl.Options << std::pair{CURLOPT_BUFFERSIZE, TransferPiece};
  if (Request.Upload)
    Curl.Options << std::pair{CURLOPT_UPLOAD_BUFFERSIZE, TransferPiece};
  if (Request.Upload || !Request.Body.isEmpty()) {
    // No wait for a "100 Continue" before a body: it costs a round trip for every request (a second,
    // from a server that does not send one), and a refusal then only comes after the body.
    Curl.Headers << "Expect:";
    Curl.UploadSize = Request.Upload ? Request.Upload->Size() : Request.Body.size();
    Curl.Read = [&](char* Into, qsizetype Max) { return SendBody(Request, Into, Max, Sent); };
    Curl.Seek = [&Sent](qint64 Offset) {
      Sent = Offset;
      return true;
    };
  }
  SetLogin();
  const TCurlResult Result = FCurl->Perform(Curl);
  if (!Result.Ok())
    throw Exception(TCurlEasy::FailureText(Result));
  Response.Status = Result.Response;
  // The lines of every reply of the exchange come in order: only the last one's count.
  for (const QByteArray& Line : Result.HeaderLines) {
    const qsizetype Colon = Line.indexOf(':');
    if (Line.startsWith("HTTP/")) {
      Response.StatusText = Line.mid(Line.indexOf(' ') + 1).trimmed();
      Response.Challenges.clear();
      Response.Location.clear();
    } else if (Colon > 0) {
      const QByteArray Name = Line.left(Colon).trimmed().toLower();
      if (Name == "www-authenticate")
        Response.Challenges += Line.mid(Colon + 1).trimmed().toLower() + '\n';
      else if (Name == "location")
        Response.Location = Line.mid(Colon + 1).trimmed();
    }
  }
  Response.Path = DecodePercent(EncodedPath);
  return Response;
}

// A redirect is followed when it stays with this session's scheme, host and port: a body, or a login,
// never goes anywhere else. EncodedPath becomes the new one.
bool TWebDavSession::FollowRedirect(const TResponse& Response, QByteArray& EncodedPath) const {
  const char* Target = FCurl->Info<const char*>(CURLINFO_REDIRECT_URL);
  if (!Target)
    return false;
  QByteArray Url(Target);
  if (!Url.startsWith(FBaseUrl + '/'))
    throw Exception(TranslateFmt(QStringLiteral("Dav.RedirectRefused"), {ServerText(Response.Location)}));
  if (const qsizetype Query = Url.indexOf('?'); Query >= 0)
    Url.truncate(Query);
  EncodedPath = Url.mid(FBaseUrl.size());
  return true;
}

TWebDavSession::TResponse TWebDavSession::SendRequest(const TRequest& Request) {
  QByteArray Path = EncodePath(Request.Path);
  for (int Redirects = 0;; ++Redirects) {
    TResponse Response = SendOnce(Request, Path);
    if (!IsRedirect(Response.Status) || !FollowRedirect(Response, Path))
      return Response;
    if (Redirects == MaxRedirects)
      throw Exception(Translate(QStringLiteral("Curl.TooManyRedirects")));
  }
}

void TWebDavSession::Refuse(const TResponse& Response) {
  const QString Shown = StatusShown(Response.Status, Response.StatusText);
  switch (Response.Status) {
  case 403:
  case 404:
  case 405:
  case 409:
  case 412:
  case 423:
  case 507:
    throw Exception(TranslateFmt(QStringLiteral("Dav.Status%1").arg(Response.Status), {Shown}));
  default:
    throw Exception(TranslateFmt(QStringLiteral("Dav.Status"), {Shown}));
  }
}

void TWebDavSession::CheckResponse(const TResponse& Response) {
  if (Response.Status >= 200 && Response.Status <= 299)
    return;
  if (Response.Status == 401) {
    FConnected = false;
    if (FAddress.User.isEmpty())
      throw Exception(Translate(QStringLiteral("Dav.LoginNeeded")));
    throw ERemoteAuthError(TranslateFmt(QStringLiteral("Dav.LoginRefused"),
                                        {StatusShown(Response.Status, Response.StatusText)}));
  }
  Refuse(Response);
}

TWebDavSession::TResponse TWebDavSession::SimpleRequest(const QByteArray& Method, const QString& Path,
                                                        const QList<QByteArray>& Headers) {
  EnsureConnected();
  const TResponse Response = SendRequest({Method, Path, Headers});
  CheckResponse(Response);
  return Response;
}

TWebDavSession::TResponse TWebDavSession::PropFind(const QString& Path, int Depth, const QList<QByteArray>& Headers) {
  TRequest Request{"PROPFIND", Path, Headers + QList<QByteArray>{"Depth: " + QByteArray::number(Depth),
                                                                 "Content-Type: application/xml; charset=utf-8"}};
  Request.Body = PropFindBody;
  Request.KeepBody = true;
  return SendRequest(Request);
}

bool TWebDavSession::StatEntry(const QString& Path, TDavEntry& Entry, const QList<QByteArray>& Headers) {
  EnsureConnected();
  const TResponse Response = PropFind(Path, 0, Headers);
  if (Response.Status == 404)
    return false;
  CheckResponse(Response);
  const QList<TDavEntry> Entries = Response.Status == 207 ? ReadMultistatus(Response.Body) : QList<TDavEntry>();
  if (Entries.isEmpty())
    return false;
  Entry = Entries.first();
  Entry.Item.Name = RemoteBaseName(Path);
  return true;
}

// ---- The connection

void TWebDavSession::Connect() {
  Disconnect();
  if (!IsPlainHost(FAddress.Host))
    throw Exception(TranslateFmt(QStringLiteral("Dav.BadHost"), {DisplayFileName(FAddress.Host)}));
  FAborted = false;
  FCurl->ClearAbort();
  FPreemptiveAuth = true;
  TResponse Response = PropFind(FRootPath, 0);
  // A server that asks for another scheme than Basic gets an answer to its challenge instead.
  if (Response.Status == 401 && !FAddress.User.isEmpty() && !Response.Challenges.isEmpty() &&
      !Response.Challenges.contains("basic")) {
    FPreemptiveAuth = false;
    Response = PropFind(FRootPath, 0);
  }
  CheckResponse(Response);
  const QList<TDavEntry> Entries = Response.Status == 207 ? ReadMultistatus(Response.Body) : QList<TDavEntry>();
  if (Entries.isEmpty() || !Entries.first().Item.IsDir)
    throw Exception(TranslateFmt(QStringLiteral("Dav.NotWebDav"),
                                 {DisplayFileName(FRootPath), StatusShown(Response.Status, Response.StatusText)}));
  FHome = FRootPath;
  FConnected = true;
}

void TWebDavSession::TrustHost(const TUnknownHost& Host) { TrustHostKeys(Host); }

void TWebDavSession::Disconnect() { FConnected = false; }

void TWebDavSession::Abort() {
  FAborted = true;
  FConnected = false;
  FCurl->Abort();
}

// ---- Folders

QList<TRemoteItem> TWebDavSession::List(const QString& Dir) {
  EnsureConnected();
  const TResponse Response = PropFind(WithSlash(Dir), 1);
  CheckResponse(Response);
  if (Response.Status != 207)
    throw Exception(TranslateFmt(QStringLiteral("Dav.ListFailed"), {StatusShown(Response.Status, Response.StatusText)}));
  return ParseMultistatus(Response.Body, Response.Path);
}

bool TWebDavSession::Stat(const QString& Path, TRemoteItem& Item) {
  Item = TRemoteItem();
  TDavEntry Entry;
  if (!StatEntry(Path, Entry))
    return false;
  Item = Entry.Item;
  return true;
}

// A redirect reference describes itself, instead of what it leads to, only when asked so.
bool TWebDavSession::IsLink(const QString& Path) {
  TDavEntry Entry;
  return StatEntry(WithoutSlash(Path), Entry, {"Apply-To-Redirect-Ref: T"}) && Entry.Item.IsLink;
}

void TWebDavSession::DeleteFile(const QString& Path) {
  // Depth 0 makes a server refuse a folder: a delete of one would take all of it.
  SimpleRequest("DELETE", WithoutSlash(Path), {"Depth: 0", "Apply-To-Redirect-Ref: T"});
}

void TWebDavSession::RemoveDir(const QString& Path) {
  const QString Folder = WithSlash(Path);
  if (!List(Folder).isEmpty())
    throw Exception(TranslateFmt(QStringLiteral("Dav.FolderNotEmpty"), {QuotedName(RemoteBaseName(Folder))}));
  SimpleRequest("DELETE", Folder);
}

void TWebDavSession::MakeDir(const QString& Path) { SimpleRequest("MKCOL", WithSlash(Path)); }

void TWebDavSession::Rename(const QString& OldPath, const QString& NewPath) {
  SimpleRequest("MOVE", OldPath, {"Destination: " + UrlOf(NewPath), "Overwrite: F"});
}

void TWebDavSession::RenameOver(const QString& From, const QString& To) {
  TRemoteItem Target;
  if (Stat(To, Target) && Target.IsDir)
    throw Exception(TranslateFmt(QStringLiteral("Remote.FolderInTheWay"), {QuotedName(RemoteBaseName(To))}));
  SimpleRequest("MOVE", From, {"Destination: " + UrlOf(To), "Overwrite: T"});
}

// ---- Transfers

void TWebDavSession::Download(const QString& RemoteFile, TReplacementFile& Into, const TRemoteProgress& OnProgress) {
  EnsureConnected();
  TRequest Request{"GET", RemoteFile};
  Request.Into = &Into;
  Request.OnProgress = OnProgress;
  CheckResponse(SendRequest(Request));
}

void TWebDavSession::Upload(const QString& LocalFile, const QString& RemoteFile, const TRemoteProgress& OnProgress,
                            bool& Created) {
  EnsureConnected();
  TRegularFile File(EncodeFileName(LocalFile));
  if (!File.IsOpen())
    throw Exception(TranslateFmt(QStringLiteral("Dav.LocalOpenFailed"),
                                 {QuotedName(LocalFile), SystemErrorText(File.OpenError())}));
  TRequest Request{"PUT", RemoteFile, {"Content-Type: application/octet-stream"}};
  TFolderItem Local;
  if (ReadItemInfo(LocalFile, Local))
    Request.Headers << "X-OC-Mtime: " + QByteArray::number(Local.MTimeSec);
  Request.Upload = &File;
  Request.OnProgress = OnProgress;
  // Until the server answers, it may have made the file; an answer that refuses made none.
  Created = true;
  const TResponse Response = SendRequest(Request);
  Created = Response.Status >= 200 && Response.Status <= 299;
  CheckResponse(Response);
}
