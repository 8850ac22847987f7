#pragma once
// Types every unit shares: the date-time value, the general exception, the shift state.

#include <QDateTime>
#include <QFlags>
#include <QString>
#include <exception>
#include <limits>

// Days since 1899-12-30 in local time, fraction = time of day; 0 means unknown.
using TDateTime = double;

// Seconds since the Unix epoch (UTC) to a local TDateTime; 0 stays 0 (unknown).
TDateTime UnixToDateTime(qint64 Seconds, qint64 Nanoseconds = 0);
// A QDateTime (in any time zone) to local TDateTime; an invalid one gives 0.
TDateTime QDateTimeToDateTime(const QDateTime& Value);
// A local TDateTime back to a QDateTime in local time; 0 or less gives an invalid QDateTime.
QDateTime DateTimeToQDateTime(TDateTime Value);
// The current local time.
TDateTime NowDateTime();

// A + B for counts of bytes and items from outside (a server's sizes): at the largest value instead of
// wrapping around to a negative one. Both are at least 0.
inline qint64 SaturatingAdd(qint64 A, qint64 B) {
  qint64 Sum = 0;
  return __builtin_add_overflow(A, B, &Sum) ? std::numeric_limits<qint64>::max() : Sum;
}

class Exception : public std::exception {
public:
  explicit Exception(QString Message) : FMessage(std::move(Message)), FUtf8(FMessage.toUtf8()) {}
  const QString& Message() const { return FMessage; }
  const char* what() const noexcept override { return FUtf8.constData(); }

private:
  QString FMessage;
  QByteArray FUtf8;
};

enum TShiftStateFlag { ssShift = 0x1, ssAlt = 0x2, ssCtrl = 0x4, ssCommand = 0x8 };
Q_DECLARE_FLAGS(TShiftState, TShiftStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TShiftState)
