#pragma once
// A web server on 127.0.0.1 for the tests: Python's http.server on a free port serving a private
// folder, or (Silent) one that takes connections and never answers. Stopped with the object.

#include "uTestSupport.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class THttpFixture {
public:
  explicit THttpFixture(bool Silent = false);
  ~THttpFixture();
  THttpFixture(const THttpFixture&) = delete;
  THttpFixture& operator=(const THttpFixture&) = delete;

  // The server runs; Error says why not.
  bool Running() const { return FPort > 0; }
  const QString& Error() const { return FError; }
  // http://127.0.0.1:port/Path
  QString Url(const QString& Path) const;
  // Serves Data at /Name.
  void Put(const QString& Name, const QByteArray& Data) const;
  // The requests served so far ("GET /name").
  QStringList Requests();

private:
  QTemporaryDir FDir;
  QProcess FServer;
  QByteArray FLog;
  QString FError;
  int FPort = 0;
};

#define REQUIRE_HTTP_SERVER(Fixture) QVERIFY2((Fixture).Running(), qPrintable((Fixture).Error()))
