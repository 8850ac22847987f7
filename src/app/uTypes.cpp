/*
 * Converts between Qt date-times, Unix time stamps and TDateTime, a count of days that holds local
 * wall-clock time. In both directions 0 stands for no time and goes with an invalid QDateTime.
 */
#include "uTypes.h"

namespace {

constexpr double UnixEpochDays = 25569.0; // 1970-01-01 as a TDateTime
constexpr double MSecsPerDay = 86400000.0;

} // namespace

TDateTime QDateTimeToDateTime(const QDateTime& Value) {
  if (!Value.isValid())
    return 0;
  // The local offset is added so the day count shows wall time: at UTC+2, Unix second 0 gives
  // 25569 + 7200000 / 86400000, about 25569.083.
  const qint64 WallMSecs = Value.toMSecsSinceEpoch() + qint64(Value.toLocalTime().offsetFromUtc()) * 1000;
  return double(WallMSecs) / MSecsPerDay + UnixEpochDays;
}

TDateTime UnixToDateTime(qint64 Seconds, qint64 Nanoseconds) {
  if (Seconds == 0 && Nanoseconds == 0)
    return 0;
  return QDateTimeToDateTime(QDateTime::fromMSecsSinceEpoch(Seconds * 1000 + Nanoseconds / 1000000));
}

QDateTime DateTimeToQDateTime(TDateTime Value) {
  if (Value <= 0)
    return {};
  const qint64 WallMSecs = qint64((Value - UnixEpochDays) * MSecsPerDay + 0.5);
  const QDateTime Wall = QDateTime::fromMSecsSinceEpoch(WallMSecs, Qt::UTC);
  return QDateTime(Wall.date(), Wall.time(), Qt::LocalTime);
}

TDateTime NowDateTime() { return QDateTimeToDateTime(QDateTime::currentDateTime()); }
