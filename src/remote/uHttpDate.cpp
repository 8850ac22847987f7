#include "uHttpDate.h"

#include <QDateTime>
#include <QStringList>
#include <array>

namespace {

constexpr std::array<const char*, 12> MonthNames = {"jan", "feb", "mar", "apr", "may", "jun",
                                                    "jul", "aug", "sep", "oct", "nov", "dec"};

// 1 to 12, or 0 for no English month abbreviation.
int MonthNumber(const QString& Name) {
  for (size_t I = 0; I < MonthNames.size(); ++I)
    if (Name.compare(QLatin1String(MonthNames[I]), Qt::CaseInsensitive) == 0)
      return int(I) + 1;
  return 0;
}

// Digits only: a sign or blanks, which toInt would let through, make no date.
bool ReadNumber(const QString& Text, int& Value) {
  if (Text.isEmpty() || Text.size() > 4)
    return false;
  for (const QChar C : Text)
    if (C < u'0' || C > u'9')
      return false;
  Value = Text.toInt();
  return true;
}

// A TDateTime of 0 or less means unknown: the years before 1900 have no place in it.
TDateTime Checked(const QDateTime& Moment) {
  if (!Moment.isValid() || Moment.date().year() < 1900 || Moment.date().year() > 9999)
    return 0;
  return QDateTimeToDateTime(Moment);
}

// "Day, DD Mon YYYY HH:MM:SS Zone": the day name and the zone are not read.
TDateTime ParseRfc1123(const QStringList& Parts) {
  int Day = 0, Year = 0;
  const int Month = MonthNumber(Parts[2]);
  const QStringList Clock = Parts[4].split(u':');
  int H = 0, M = 0, S = 0;
  if (!ReadNumber(Parts[1], Day) || Month == 0 || !ReadNumber(Parts[3], Year) || Clock.size() != 3 ||
      !ReadNumber(Clock[0], H) || !ReadNumber(Clock[1], M) || !ReadNumber(Clock[2], S))
    return 0;
  const QDate Date(Year, Month, Day);
  const QTime Time(H, M, S);
  if (!Date.isValid() || !Time.isValid())
    return 0;
  return Checked(QDateTime(Date, Time, Qt::UTC));
}

} // namespace

TDateTime ParseHttpDate(const QString& S) {
  const QString Text = S.trimmed();
  const QStringList Parts = Text.split(u' ', Qt::SkipEmptyParts);
  if (Parts.size() < 5)
    return Checked(QDateTime::fromString(Text, Qt::ISODateWithMs));
  return ParseRfc1123(Parts);
}
