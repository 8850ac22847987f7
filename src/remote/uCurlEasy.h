#pragma once
// One libcurl easy handle for the life of a remote session, shared by the FTP and WebDAV sessions. Its
// connections stay open between requests and are used again (a login costs once). Every request starts
// from the same settings: only the protocols given may be spoken, also after a redirect; 20 s to
// connect; a transfer that moves no byte for 60 s ends (as does a server that does not answer for that
// long); TLS peers are verified (uServerCertificates.h says how an unverifiable certificate is asked
// about and pinned).
//
// Requests run on the calling thread; only Abort may be called from another one while a request runs.
// A request is driven through a multi handle of its own, so that Abort wakes it at once, even while it
// waits for a server that stopped answering: curl's sockets are never touched from another thread.
// Ending the connections (CloseConnections, the destructor) does not wait for the server either.

#include "uRemote.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>

#include <curl/curl.h>

// One request, applied from scratch each time it is run (so it can run again, once with a pinned key).
struct TCurlRequest {
  QByteArray Url;
  // CURLOPT_CUSTOMREQUEST: an HTTP method or an FTP listing command; empty: the protocol's default.
  QByteArray Method;
  // HTTP request headers, "Name: value".
  QList<QByteArray> Headers;
  // FTP commands before the transfer, and after it; a leading '*' makes curl go on when one fails.
  QList<QByteArray> Quote;
  QList<QByteArray> PostQuote;
  // No transfer of a body: only the commands, or an HTTP request without a response body.
  bool NoBody = false;
  // An upload: Read fills Into with up to Max bytes and returns how many (0 at the end); UploadSize is
  // the total, -1 when unknown. May throw; the request then fails and Perform throws that exception.
  std::function<qsizetype(char* Into, qsizetype Max)> Read;
  qint64 UploadSize = -1;
  // The response body, piece by piece. May throw, as Read.
  std::function<void(QByteArrayView Data)> Write;
  // Further settings of this request only (CURLOPT_FILETIME, CURLOPT_INFILESIZE_LARGE, ...).
  QList<std::pair<CURLoption, long>> Options;
};

struct TCurlResult {
  CURLcode Code = CURLE_OK;
  long Response = 0;             // the last HTTP status or FTP reply code
  QList<QByteArray> HeaderLines; // HTTP header lines, FTP replies: in order, without line ends
  QString Detail;                // curl's own line about a failure
  bool Encrypted = false;        // the connection the request used speaks TLS
  bool Ok() const { return Code == CURLE_OK; }
};

class TCurlEasy {
public:
  // Protocols: what may be spoken, as CURLOPT_PROTOCOLS_STR takes it ("ftp", "http,https").
  explicit TCurlEasy(const char* Protocols);
  ~TCurlEasy();
  TCurlEasy(const TCurlEasy&) = delete;
  TCurlEasy& operator=(const TCurlEasy&) = delete;

  // The server, for the pin of its certificate (ServerPinKey); set before the first request.
  void SetServer(const QString& Host, int Port);
  // The login every request sends (UTF-8); '' for none.
  void SetLogin(const QString& User, const QString& Password);
  // A setting of every request from now on (CURLOPT_USE_SSL, CURLOPT_FTP_FILEMETHOD, CURLOPT_HTTPAUTH, ...).
  void SetOption(CURLoption Option, long Value);

  // Runs Request. A certificate that cannot be verified throws ERemoteUnknownHost (unless its key is
  // pinned: the request then runs again, accepted by that key), and a pinned key that no longer matches
  // throws Exception saying the server's certificate changed. What a Read or Write callback threw is
  // thrown here. Every other outcome, a failure too, is in the result (FailureText words it).
  TCurlResult Perform(const TCurlRequest& Request);
  // An information of the request that ran last (CURLINFO_FTP_ENTRY_PATH, CURLINFO_RESPONSE_CODE, ...).
  template <typename T> T Info(CURLINFO What) const {
    T Value{};
    curl_easy_getinfo(FEasy, What, &Value);
    return Value;
  }
  // Ends the connections the handle keeps at once, without a word to the server (a goodbye would wait
  // for its answer). Never throws; not while a request runs.
  void CloseConnections();

  // From any thread: the request running now, and every one after it until ClearAbort, ends at once
  // with CURLE_ABORTED_BY_CALLBACK.
  void Abort();
  void ClearAbort() { FAborted = false; }

  // What the user reads of a failed Result: what went wrong, in the program's words, with curl's own
  // line below.
  static QString FailureText(const TCurlResult& Result);

private:
  TCurlResult Run(const TCurlRequest& Request, bool Probe);
  void Apply(const TCurlRequest& Request, bool Probe);
  CURLcode Drive();
  // The server's certificate as a connection without login shows it, for the user's question.
  [[noreturn]] void AskAboutCertificate(const TCurlRequest& Request, const QString& Reason);

  static size_t OnWrite(char* Data, size_t Size, size_t Count, void* Self);
  static size_t OnRead(char* Into, size_t Size, size_t Count, void* Self);
  static size_t OnHeader(char* Data, size_t Size, size_t Count, void* Self);
  static int OnProgress(void* Self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
  static curl_socket_t OnOpenSocket(void* Self, curlsocktype Purpose, struct curl_sockaddr* Address);
  static int OnCloseSocket(void* Self, curl_socket_t Socket);
  // Shuts the open sockets down, then lets curl close them with the connections of Multi.
  void EndConnections(CURLM* Multi);
  // Runs a callback of the request; what it throws is kept for Perform, and the transfer ends.
  template <typename TWork> bool Guarded(TWork Work) {
    try {
      Work();
      return true;
    } catch (...) {
      FThrown = std::current_exception();
      return false;
    }
  }

  CURL* FEasy = nullptr;
  CURLM* FMulti = nullptr; // replaced under FMultiLock (Abort wakes it)
  std::mutex FMultiLock;
  std::atomic<bool> FAborted = false;
  QByteArray FProtocols;
  QByteArray FUser, FPassword;
  QList<std::pair<CURLoption, long>> FOptions;
  QString FServerKey;
  QString FPin; // the pinned key the server is accepted by; '' until one was needed
  int FPinLine = 0;
  char FError[CURL_ERROR_SIZE] = {};
  QSet<curl_socket_t> FSockets; // open now; touched by the owner's thread only
  // The request running now.
  const TCurlRequest* FRequest = nullptr;
  TCurlResult* FResult = nullptr;
  std::exception_ptr FThrown;
  struct curl_slist* FHeaders = nullptr;
  struct curl_slist* FQuote = nullptr;
  struct curl_slist* FPostQuote = nullptr;
};
