#include "uTypes.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace {

constexpr double UnixEpochDays = 25569.0; // 1970-01-01 as a TDateTime
constexpr double MSecsPerDay = 86400000.0;
// About 100,000 years either side of 1970: the time-zone rules are asked only within this range, so no
// arithmetic on a file's time can overflow.
constexpr qint64 ZoneRangeSeconds = qint64(100000) * 366 * 86400;

// Zone offsets change only at quarter-hour instants, so one lookup serves a whole quarter hour; listing a
// big folder then converts its times without a time-zone search per row.
int LocalOffsetSeconds(qint64 Seconds) {
  constexpr qint64 Quarter = 900;
  thread_local QHash<qint64, int> Cache;
  Seconds = std::clamp(Seconds, -ZoneRangeSeconds, ZoneRangeSeconds);
  const qint64 Bucket = Seconds / Quarter - (Seconds % Quarter < 0 ? 1 : 0);
  const auto Found = Cache.constFind(Bucket);
  if (Found != Cache.constEnd())
    return *Found;
  if (Cache.size() > 65536)
    Cache.clear();
  const int Offset = QDateTime::fromSecsSinceEpoch(Bucket * Quarter).offsetFromUtc();
  Cache.insert(Bucket, Offset);
  return Offset;
}

} // namespace

TDateTime QDateTimeToDateTime(const QDateTime& Value) {
  if (!Value.isValid())
    return 0;
  const qint64 WallMSecs = Value.toMSecsSinceEpoch() + qint64(Value.toLocalTime().offsetFromUtc()) * 1000;
  return double(WallMSecs) / MSecsPerDay + UnixEpochDays;
}

TDateTime UnixToDateTime(qint64 Seconds, qint64 Nanoseconds) {
  if (Seconds == 0 && Nanoseconds == 0)
    return 0;
  const double WallSeconds = double(Seconds) + LocalOffsetSeconds(Seconds) + double(Nanoseconds) / 1e9;
  return WallSeconds / 86400.0 + UnixEpochDays;
}

QDateTime DateTimeToQDateTime(TDateTime Value) {
  if (Value <= 0)
    return {};
  const qint64 WallMSecs = std::llround((Value - UnixEpochDays) * MSecsPerDay);
  const QDateTime Wall = QDateTime::fromMSecsSinceEpoch(WallMSecs, Qt::UTC);
  return QDateTime(Wall.date(), Wall.time(), Qt::LocalTime);
}

TDateTime NowDateTime() { return QDateTimeToDateTime(QDateTime::currentDateTime()); }
