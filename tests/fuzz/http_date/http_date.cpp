// The HTTP date parser: any text gives a moment or 0, never a crash; a moment it gives is a valid
// date and time, and written as RFC 1123 again it reads back as the same second.
#include "uFuzzSupport.h"
#include "uHttpDate.h"

#include <QLocale>
#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const TDateTime Time = ParseHttpDate(FuzzText(Data, Size));
  FuzzCheck(std::isfinite(Time), "a moment is a number");
  if (Time == 0)
    return 0;
  const QDateTime Moment = DateTimeToQDateTime(Time).toUTC();
  FuzzCheck(Moment.isValid(), "a moment is a valid date and time");
  const QString Written = QLocale::c().toString(Moment, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
  const QDateTime Again = DateTimeToQDateTime(ParseHttpDate(Written)).toUTC();
  FuzzCheck(Again.toSecsSinceEpoch() == Moment.toSecsSinceEpoch(), "a moment written as RFC 1123 reads back");
  return 0;
}

QList<QByteArray> FuzzSeeds() {
  return {"Tue, 05 Jan 2027 04:30:04 GMT", "Thu, 29 Feb 2024 23:59:59 GMT", "Mon, 01 Jan 1900 00:00:00 GMT",
          "2027-01-05T04:30:04Z",          "2027-01-05T06:30:04.123+02:00", "2027-01-05T04:30:04",
          "Sun Nov  6 08:49:37 1994",      "Tue, 05 Jan 2027 24:00:00 GMT", ""};
}
