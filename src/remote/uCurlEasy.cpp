#include "uCurlEasy.h"

#include "uLang.h"
#include "uPlatformSocket.h"
#include "uServerCertificates.h"

#include <QScopeGuard>

namespace {

constexpr long ConnectTimeoutMs = 20000;
// A transfer slower than one byte a second for this long has stalled; a server that does not reply
// to a command for as long has too.
constexpr long StallSeconds = 60;
// The longest the driving loop sleeps between its looks at the abort flag when nothing wakes it.
constexpr int PollMs = 1000;

void InitCurlOnce() {
  static const CURLcode Init = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (Init != CURLE_OK)
    throw Exception(Translate(QStringLiteral("Curl.InitFailed")));
}

struct curl_slist* ToList(const QList<QByteArray>& Lines) {
  struct curl_slist* List = nullptr;
  for (const QByteArray& Line : Lines)
    List = curl_slist_append(List, Line.constData());
  return List;
}

void FreeList(struct curl_slist*& List) {
  curl_slist_free_all(List);
  List = nullptr;
}

// The field Name ("Cert", "Subject", ...) of the first certificate of what CURLOPT_CERTINFO gathered.
QByteArray CertificateField(const struct curl_certinfo* Info, const char* Name) {
  if (!Info || Info->num_of_certs < 1)
    return {};
  const QByteArray Prefix = QByteArray(Name) + ':';
  for (const struct curl_slist* Item = Info->certinfo[0]; Item; Item = Item->next)
    if (qstrncmp(Item->data, Prefix.constData(), uint(Prefix.size())) == 0)
      return QByteArray(Item->data + Prefix.size());
  return {};
}

// The key of the text for a failure of curl's own, '' for a refusal of the server (its own words say more).
const char* FailureKey(CURLcode Code) {
  switch (Code) {
  case CURLE_COULDNT_RESOLVE_HOST:
  case CURLE_COULDNT_RESOLVE_PROXY:
    return "Curl.HostNotFound";
  case CURLE_COULDNT_CONNECT:
    return "Curl.Refused";
  case CURLE_OPERATION_TIMEDOUT:
    return "Curl.TimedOut";
  case CURLE_SSL_CONNECT_ERROR:
  case CURLE_USE_SSL_FAILED:
  case CURLE_SSL_CERTPROBLEM:
  case CURLE_SSL_CIPHER:
  case CURLE_SSL_ENGINE_INITFAILED:
  case CURLE_SSL_CACERT_BADFILE:
  case CURLE_SSL_SHUTDOWN_FAILED:
    return "Curl.TlsFailed";
  case CURLE_PEER_FAILED_VERIFICATION:
    return "Curl.CertificateRefused";
  case CURLE_GOT_NOTHING:
  case CURLE_SEND_ERROR:
  case CURLE_RECV_ERROR:
    return "Curl.ConnectionLost";
  case CURLE_PARTIAL_FILE:
    return "Curl.PartialFile";
  case CURLE_WEIRD_SERVER_REPLY:
  case CURLE_FTP_WEIRD_PASV_REPLY:
  case CURLE_FTP_WEIRD_227_FORMAT:
  case CURLE_BAD_CONTENT_ENCODING:
    return "Curl.BadReply";
  case CURLE_FTP_CANT_GET_HOST:
  case CURLE_FTP_ACCEPT_FAILED:
  case CURLE_FTP_ACCEPT_TIMEOUT:
  case CURLE_FTP_PORT_FAILED:
    return "Curl.DataConnectionFailed";
  case CURLE_TOO_MANY_REDIRECTS:
    return "Curl.TooManyRedirects";
  case CURLE_URL_MALFORMAT:
  case CURLE_UNSUPPORTED_PROTOCOL:
    return "Curl.BadAddress";
  case CURLE_ABORTED_BY_CALLBACK:
    return "Ops.Cancelled";
  default:
    return nullptr;
  }
}

// How long the driving loop may wait for curl's sockets. curl (7.88) can be left in a state that waits
// on no socket and has set no timer of its own, such as right after it read an EPSV reply that had
// arrived at once: then the whole wait would pass before the data connection is even made, a second
// per file of a transfer. Such a state is driven on almost at once.
int WaitMs(CURLM* Multi) {
  fd_set Read, Write, Error;
  FD_ZERO(&Read);
  FD_ZERO(&Write);
  FD_ZERO(&Error);
  int MaxFd = -1;
  curl_multi_fdset(Multi, &Read, &Write, &Error, &MaxFd);
  return MaxFd < 0 ? 1 : PollMs;
}

} // namespace

TCurlEasy::TCurlEasy(const char* Protocols) : FProtocols(Protocols) {
  InitCurlOnce();
  FEasy = curl_easy_init();
  FMulti = curl_multi_init();
  if (!FEasy || !FMulti) {
    curl_multi_cleanup(FMulti);
    curl_easy_cleanup(FEasy);
    throw Exception(Translate(QStringLiteral("Curl.InitFailed")));
  }
}

TCurlEasy::~TCurlEasy() {
  EndConnections(FMulti);
  curl_easy_cleanup(FEasy);
  FreeList(FHeaders);
  FreeList(FQuote);
  FreeList(FPostQuote);
}

void TCurlEasy::SetServer(const QString& Host, int Port) {
  FServerKey = ServerPinKey(Host, Port);
  FPin.clear();
}

void TCurlEasy::SetLogin(const QString& User, const QString& Password) {
  FUser = User.toUtf8();
  FPassword = Password.toUtf8();
}

void TCurlEasy::SetOption(CURLoption Option, long Value) {
  for (auto& O : FOptions)
    if (O.first == Option) {
      O.second = Value;
      return;
    }
  FOptions.append({Option, Value});
}

void TCurlEasy::Abort() {
  FAborted = true;
  const std::lock_guard<std::mutex> Guard(FMultiLock);
  curl_multi_wakeup(FMulti);
}

void TCurlEasy::CloseConnections() {
  CURLM* Fresh = curl_multi_init();
  CURLM* Old = nullptr;
  {
    const std::lock_guard<std::mutex> Guard(FMultiLock);
    if (!Fresh)
      return; // out of memory: the old connections stay, which is no worse
    Old = std::exchange(FMulti, Fresh);
  }
  EndConnections(Old);
}

void TCurlEasy::EndConnections(CURLM* Multi) {
  for (const curl_socket_t Socket : std::as_const(FSockets))
    ShutdownSocket(Socket);
  curl_multi_cleanup(Multi);
}

TCurlResult TCurlEasy::Perform(const TCurlRequest& Request) {
  TCurlResult Result = Run(Request, false);
  if (Result.Code == CURLE_PEER_FAILED_VERIFICATION && FPin.isEmpty()) {
    FPin = TrustedPin(FServerKey, FPinLine);
    if (FPin.isEmpty())
      AskAboutCertificate(Request, Result.Detail);
    Result = Run(Request, false);
  }
  if (Result.Code == CURLE_SSL_PINNEDPUBKEYNOTMATCH) {
    FPin.clear(); // read again next time: the user may have removed the line meanwhile
    throw Exception(TranslateFmt(QStringLiteral("Sftp.HostKeyChanged"),
                                 {FServerKey, QuotedName(TrustedCertificatesFile()), QString::number(FPinLine)}));
  }
  return Result;
}

// The first connection that failed verification stopped before any login; this one logs in with
// nothing of the user's either, and is not kept.
void TCurlEasy::AskAboutCertificate(const TCurlRequest& Request, const QString& Reason) {
  TCurlRequest Probe;
  Probe.Url = Request.Url;
  const TCurlResult Result = Run(Probe, true);
  const auto* Certs = Info<struct curl_certinfo*>(CURLINFO_CERTINFO);
  const QByteArray Pem = CertificateField(Certs, "Cert");
  const QString Subject = QString::fromUtf8(CertificateField(Certs, "Subject"));
  const QString Issuer = QString::fromUtf8(CertificateField(Certs, "Issuer"));
  CloseConnections();
  if (Pem.isEmpty())
    throw Exception(FailureText(Result.Ok() ? TCurlResult{CURLE_PEER_FAILED_VERIFICATION, 0, {}, Reason} : Result));
  throw ERemoteUnknownHost(TranslateFmt(QStringLiteral("Curl.CertificateUnverified"), {FServerKey, Reason}),
                           CertificateQuestion(FServerKey, Pem, Subject, Issuer, Reason));
}

TCurlResult TCurlEasy::Run(const TCurlRequest& Request, bool Probe) {
  TCurlResult Result;
  FRequest = &Request;
  FResult = &Result;
  FThrown = nullptr;
  FError[0] = 0;
  const auto Done = qScopeGuard([this] {
    FRequest = nullptr;
    FResult = nullptr;
  });
  Apply(Request, Probe);
  Result.Code = Drive();
  Result.Response = Info<long>(CURLINFO_RESPONSE_CODE);
  Result.Detail = QString::fromUtf8(FError).trimmed();
  if (Result.Detail.isEmpty() && !Result.Ok())
    Result.Detail = QString::fromUtf8(curl_easy_strerror(Result.Code));
  if (FThrown)
    std::rethrow_exception(std::exchange(FThrown, nullptr));
  return Result;
}

void TCurlEasy::Apply(const TCurlRequest& Request, bool Probe) {
  CURL* E = FEasy;
  curl_easy_reset(E);
  curl_easy_setopt(E, CURLOPT_ERRORBUFFER, FError);
  curl_easy_setopt(E, CURLOPT_PROTOCOLS_STR, FProtocols.constData());
  curl_easy_setopt(E, CURLOPT_REDIR_PROTOCOLS_STR, FProtocols.constData());
  curl_easy_setopt(E, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(E, CURLOPT_CONNECTTIMEOUT_MS, ConnectTimeoutMs);
  curl_easy_setopt(E, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(E, CURLOPT_LOW_SPEED_TIME, StallSeconds);
  curl_easy_setopt(E, CURLOPT_SERVER_RESPONSE_TIMEOUT, StallSeconds);
  curl_easy_setopt(E, CURLOPT_HEADERFUNCTION, &TCurlEasy::OnHeader);
  curl_easy_setopt(E, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(E, CURLOPT_WRITEFUNCTION, &TCurlEasy::OnWrite);
  curl_easy_setopt(E, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(E, CURLOPT_XFERINFOFUNCTION, &TCurlEasy::OnProgress);
  curl_easy_setopt(E, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(E, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(E, CURLOPT_OPENSOCKETFUNCTION, &TCurlEasy::OnOpenSocket);
  curl_easy_setopt(E, CURLOPT_OPENSOCKETDATA, this);
  curl_easy_setopt(E, CURLOPT_CLOSESOCKETFUNCTION, &TCurlEasy::OnCloseSocket);
  curl_easy_setopt(E, CURLOPT_CLOSESOCKETDATA, this);
  for (const auto& [Option, Value] : FOptions)
    curl_easy_setopt(E, Option, Value);
  curl_easy_setopt(E, CURLOPT_URL, Request.Url.constData());
  if (Probe) {
    // Only to see the certificate: nothing is believed, and nothing of the user's is sent.
    curl_easy_setopt(E, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(E, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(E, CURLOPT_CERTINFO, 1L);
    curl_easy_setopt(E, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(E, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(E, CURLOPT_FORBID_REUSE, 1L);
    return;
  }
  if (!FUser.isEmpty())
    curl_easy_setopt(E, CURLOPT_USERNAME, FUser.constData());
  if (!FPassword.isEmpty())
    curl_easy_setopt(E, CURLOPT_PASSWORD, FPassword.constData());
  if (!FPin.isEmpty()) {
    // The user trusted this key: it alone stands for the server.
    curl_easy_setopt(E, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(E, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(E, CURLOPT_PINNEDPUBLICKEY, FPin.toLatin1().constData());
  } else if (const QString Extra = ExtraCaFile(); !Extra.isEmpty()) {
    // Beside the system's folder of authorities, which stays in use.
    curl_easy_setopt(E, CURLOPT_CAINFO, Extra.toLocal8Bit().constData());
  }
  if (!Request.Method.isEmpty())
    curl_easy_setopt(E, CURLOPT_CUSTOMREQUEST, Request.Method.constData());
  FreeList(FHeaders);
  FreeList(FQuote);
  FreeList(FPostQuote);
  FHeaders = ToList(Request.Headers);
  FQuote = ToList(Request.Quote);
  FPostQuote = ToList(Request.PostQuote);
  curl_easy_setopt(E, CURLOPT_HTTPHEADER, FHeaders);
  curl_easy_setopt(E, CURLOPT_QUOTE, FQuote);
  curl_easy_setopt(E, CURLOPT_POSTQUOTE, FPostQuote);
  if (Request.NoBody)
    curl_easy_setopt(E, CURLOPT_NOBODY, 1L);
  if (Request.Read) {
    curl_easy_setopt(E, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(E, CURLOPT_READFUNCTION, &TCurlEasy::OnRead);
    curl_easy_setopt(E, CURLOPT_READDATA, this);
    if (Request.UploadSize >= 0)
      curl_easy_setopt(E, CURLOPT_INFILESIZE_LARGE, curl_off_t(Request.UploadSize));
    if (Request.Seek) {
      curl_easy_setopt(E, CURLOPT_SEEKFUNCTION, &TCurlEasy::OnSeek);
      curl_easy_setopt(E, CURLOPT_SEEKDATA, this);
    }
  }
  for (const auto& [Option, Value] : Request.Options)
    curl_easy_setopt(E, Option, Value);
}

// Runs the request on the multi handle until it ends, or until Abort wakes the wait.
CURLcode TCurlEasy::Drive() {
  CURLM* Multi = FMulti; // replaced only by this thread, in CloseConnections
  if (curl_multi_add_handle(Multi, FEasy) != CURLM_OK)
    return CURLE_OUT_OF_MEMORY;
  const auto Detach = qScopeGuard([this, Multi] { curl_multi_remove_handle(Multi, FEasy); });
  for (;;) {
    if (FAborted)
      return CURLE_ABORTED_BY_CALLBACK;
    int Running = 0;
    if (curl_multi_perform(Multi, &Running) != CURLM_OK)
      return CURLE_OUT_OF_MEMORY;
    if (Running == 0) {
      int Left = 0;
      while (const CURLMsg* Message = curl_multi_info_read(Multi, &Left))
        if (Message->msg == CURLMSG_DONE)
          return Message->data.result;
      return CURLE_OK;
    }
    if (curl_multi_poll(Multi, nullptr, 0, WaitMs(Multi), nullptr) != CURLM_OK)
      return CURLE_OUT_OF_MEMORY;
  }
}

size_t TCurlEasy::OnWrite(char* Data, size_t Size, size_t Count, void* Self) {
  auto* T = static_cast<TCurlEasy*>(Self);
  const size_t N = Size * Count;
  if (!T->FRequest->Write)
    return N;
  return T->Guarded([&] { T->FRequest->Write(QByteArrayView(Data, qsizetype(N))); }) ? N : 0;
}

size_t TCurlEasy::OnRead(char* Into, size_t Size, size_t Count, void* Self) {
  auto* T = static_cast<TCurlEasy*>(Self);
  qsizetype N = 0;
  if (!T->Guarded([&] { N = T->FRequest->Read(Into, qsizetype(Size * Count)); }))
    return CURL_READFUNC_ABORT;
  return size_t(N);
}

int TCurlEasy::OnSeek(void* Self, curl_off_t Offset, int Origin) {
  auto* T = static_cast<TCurlEasy*>(Self);
  bool Moved = false;
  if (Origin != SEEK_SET || !T->Guarded([&] { Moved = T->FRequest->Seek(qint64(Offset)); }))
    return CURL_SEEKFUNC_FAIL;
  return Moved ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_CANTSEEK;
}

size_t TCurlEasy::OnHeader(char* Data, size_t Size, size_t Count, void* Self) {
  auto* T = static_cast<TCurlEasy*>(Self);
  const size_t N = Size * Count;
  QByteArray Line(Data, qsizetype(N));
  while (Line.endsWith('\n') || Line.endsWith('\r'))
    Line.chop(1);
  T->FResult->HeaderLines << Line;
  // What the connection is at the moment a reply arrives on it.
  const struct curl_tlssessioninfo* Tls = nullptr;
  if (curl_easy_getinfo(T->FEasy, CURLINFO_TLS_SSL_PTR, &Tls) == CURLE_OK && Tls)
    T->FResult->Encrypted = Tls->backend != CURLSSLBACKEND_NONE && Tls->internals;
  return N;
}

int TCurlEasy::OnProgress(void* Self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* T = static_cast<TCurlEasy*>(Self);
  return T->FAborted || T->FThrown ? 1 : 0;
}

curl_socket_t TCurlEasy::OnOpenSocket(void* Self, curlsocktype, struct curl_sockaddr* Address) {
  auto* T = static_cast<TCurlEasy*>(Self);
  const int Socket = OpenSocket(Address->family, Address->socktype, Address->protocol);
  if (Socket < 0)
    return CURL_SOCKET_BAD;
  T->FSockets.insert(Socket);
  return Socket;
}

int TCurlEasy::OnCloseSocket(void* Self, curl_socket_t Socket) {
  static_cast<TCurlEasy*>(Self)->FSockets.remove(Socket);
  CloseSocket(Socket);
  return 0;
}

QString TCurlEasy::FailureText(const TCurlResult& Result) {
  const char* Key = FailureKey(Result.Code);
  const QString Ours = Key ? Translate(QString::fromLatin1(Key))
                           : TranslateFmt(QStringLiteral("Curl.Failed"), {QString::number(int(Result.Code))});
  return Result.Detail.isEmpty() || Result.Code == CURLE_ABORTED_BY_CALLBACK ? Ours : Ours + u'\n' + Result.Detail;
}
