#include "uRemote.h"

#include <array>

namespace {

const std::array<QString, 6> SchemeNames = {QStringLiteral("ftp"),    QStringLiteral("sftp"),
                                            QStringLiteral("dav"),    QStringLiteral("davs"),
                                            QStringLiteral("webdav"), QStringLiteral("webdavs")};

} // namespace

bool IsRemoteUrl(const QString& S) {
  const QString T = S.trimmed().toLower();
  for (const QString& Scheme : SchemeNames)
    if (T.startsWith(Scheme + QStringLiteral("://")))
      return true;
  return false;
}
