#pragma once
// Day numbers: whole days counted from 1 January 1600 (day 0, a Saturday) to
// 31 December 3999 (876581). All calendar arithmetic goes through these.
#include <QDate>
#include <QString>
#include <cstdint>

namespace Core {

using StDate = std::int32_t;
inline constexpr StDate BadDate = -1;
inline constexpr StDate MinStDate = 0;       // 1 January 1600
inline constexpr StDate MaxStDate = 876581;  // 31 December 3999

struct DMY {
    int day = 0;
    int month = 0;
    int year = 0;
    friend bool operator==(const DMY &, const DMY &) = default;
};

struct DateDifference {
    int days = 0;
    int months = 0;
    int years = 0;
    friend bool operator==(const DateDifference &, const DateDifference &) = default;
};

bool IsLeapYear(int year);
int ResolveEpoch(int year, int epoch);
int DaysInMonth(int month, int year, int epoch);
bool ValidDate(int day, int month, int year, int epoch);
StDate DMYToStDate(int day, int month, int year, int epoch);
DMY StDateToDMY(StDate d);
void StDateToDMY(StDate d, int &day, int &month, int &year);
int DayOfWeekOf(StDate d); // 0 = Sunday … 6 = Saturday; 7 for BadDate
StDate IncDate(StDate d, int days, int months, int years);
StDate IncDateTrunc(StDate d, int months, int years);
DateDifference DateDiff(StDate d1, StDate d2);
StDate TodayStDate(); // from Clock

// Bridges to Qt's date type for widgets and file formats.
QDate StDateToQDate(StDate d);   // invalid QDate for BadDate
StDate QDateToStDate(const QDate &date); // BadDate outside 1600..3999

// YMD keys (YYYYMMDD). The two-digit-year rule here is the calendar's own:
// year + 1900 when that is not below the Epoch, else year + 2000.
QString DMYToYMDString(int day, int month, int year, int epoch);
QString StDateToYMDString(StDate d);
QString TDateToYMDString(const QDate &date, int epoch);

} // namespace Core
