/*
 * Reads a small JSON object over HTTP or HTTPS and compares the version in it with the built-in
 * one. CheckForUpdate runs the blocking FetchUpdateInfo on a pool thread, then queues the outcome
 * to the application object's thread. A caught Exception travels as text, so the callback gets
 * failures and results the same way.
 */
#include "uUpdate.h"

#include "uCurlEasy.h"
#include "uLang.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>
#include <QUrl>

namespace {

// The service of the program's own site; a setting-like constant, replaced by the variable for tests
// and mirrors.
const char BuiltInAddress[] = "https://parlane.org/update/latest.json";
const char AddressVariable[] = "PARLANE_UPDATE_URL";
constexpr long TimeLimitMs = 5000;
// A reply is one small object; anything larger is no reply of the service.
constexpr qsizetype MaxReply = 64 * 1024;

// A member that is missing or is not a string reads as an empty string.
QString Member(const QJsonObject& Object, const char* Name) { return Object.value(QLatin1String(Name)).toString(); }

} // namespace

QString AppVersion() { return QStringLiteral(PARLANE_VERSION); }

QString UpdateAddress() {
  // A variable that is set but empty counts as not set.
  const QByteArray Set = qgetenv(AddressVariable);
  return Set.isEmpty() ? QString::fromLatin1(BuiltInAddress) : QString::fromUtf8(Set);
}

int CompareVersions(const QString& A, const QString& B) {
  const QStringList PartsA = A.trimmed().split(QLatin1Char('.')), PartsB = B.trimmed().split(QLatin1Char('.'));
  for (qsizetype I = 0; I < std::max(PartsA.size(), PartsB.size()); ++I) {
    // For 1.10 against 1.9 the second parts decide, 10 > 9, so the result is 1. For 2 against 2.0
    // the index runs past the shorter list, value() gives an empty string and that converts to 0,
    // so they are equal.
    const qlonglong X = PartsA.value(I).toLongLong(), Y = PartsB.value(I).toLongLong(); // 0 when not a number
    if (X != Y)
      return X > Y ? 1 : -1;
  }
  return 0;
}

QString FetchUpdateInfo(TUpdateInfo& Info) {
  Info = {};
  try {
    const QUrl Address(UpdateAddress());
    TCurlEasy Curl("http,https");
    // The number given to port() is used only when the address names no port itself.
    Curl.SetServer(Address.host(), Address.port(Address.scheme() == u"http" ? 80 : 443));
    Curl.SetOption(CURLOPT_CONNECTTIMEOUT_MS, TimeLimitMs);
    Curl.SetOption(CURLOPT_TIMEOUT_MS, 2 * TimeLimitMs); // connecting, then the response
    QByteArray Body;
    TCurlRequest Get;
    Get.Url = Address.toEncoded();
    Get.Headers = {"User-Agent: Parlane/" + AppVersion().toLatin1()};
    Get.Write = [&Body](QByteArrayView Data) {
      // Checked before appending, so Body never grows past MaxReply however much arrives.
      if (Body.size() + Data.size() > MaxReply)
        throw Exception(Translate(QStringLiteral("Update.InvalidReply")));
      Body += Data;
    };
    const TCurlResult Result = Curl.Perform(Get);
    if (!Result.Ok())
      return TCurlEasy::FailureText(Result);
    if (Result.Response != 200)
      return QStringLiteral("HTTP %1").arg(Result.Response);
    const QJsonDocument Doc = QJsonDocument::fromJson(Body);
    if (!Doc.isObject())
      return Translate(QStringLiteral("Update.InvalidReply"));
    const QJsonObject Object = Doc.object();
    Info = {Member(Object, "version"), Member(Object, "notes"), Member(Object, "url")};
    // Only the version is required; empty notes or an empty page address still count as success.
    return Info.Version.isEmpty() ? Translate(QStringLiteral("Update.InvalidReply")) : QString();
  } catch (const Exception& E) {
    return E.Message();
  }
}

void CheckForUpdate(const TUpdateDone& OnDone) {
  // The pool is waited for when the application ends; each request ends within its time limits.
  QThreadPool::globalInstance()->start([OnDone] {
    TUpdateInfo Info;
    const QString Error = FetchUpdateInfo(Info);
    QCoreApplication* App = QCoreApplication::instance();
    if (!App)
      return;
    QMetaObject::invokeMethod(
        App,
        [OnDone, Info, Error] {
          // The call was queued, so the application may have begun to close since it was posted.
          if (QCoreApplication::closingDown())
            return;
          OnDone(Error.isEmpty() && CompareVersions(Info.Version, AppVersion()) > 0, Info, Error);
        },
        Qt::QueuedConnection);
  });
}
