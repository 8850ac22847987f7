/*
 * Splits and joins '/'-separated paths purely as text; the splitting helpers normalize their input
 * first, so trailing slashes never count as a component.
 */
#include "uPlatformPaths.h"

#include <QDir>

QString NormalizeFolder(const QString& P) {
  QString Result = P;
  while (Result.endsWith(QLatin1Char('/')))
    Result.chop(1);
  // An empty P and one made only of slashes both arrive here empty and become the root.
  return Result.isEmpty() ? QStringLiteral("/") : Result;
}

QString ParentFolder(const QString& P) {
  const QString N = NormalizeFolder(P);
  if (N == QLatin1String("/"))
    return {};
  const qsizetype Slash = N.lastIndexOf(QLatin1Char('/'));
  if (Slash < 0)
    return {};
  // "/a//b" is cut to "/a/" and normalized to "/a".
  const QString Q = NormalizeFolder(N.left(Slash));
  return Q != N ? Q : QString();
}

QString JoinPath(const QString& Dir, const QString& Name) {
  return Dir.endsWith(QLatin1Char('/')) ? Dir + Name : Dir + QLatin1Char('/') + Name;
}

QString LastComponent(const QString& P) {
  const QString N = NormalizeFolder(P);
  return N == QLatin1String("/") ? QString() : N.mid(N.lastIndexOf(QLatin1Char('/')) + 1);
}

QString CleanPath(const QString& P) { return QDir::cleanPath(P); }
