/*
 * Converts calendar dates to day numbers, with 1 January 1600 as 0, and does date arithmetic on
 * them. DMYToStDate and StDateToDMY are the two directions that the shifting, difference and Qt
 * conversions build on. Bad input travels as BadDate one way and as day, month and year all 0 the
 * other, so callers test the day for 0. Years 1600 to 3999 are accepted.
 */
#include "core/DayNumbers.h"

#include "core/Clock.h"

#include <algorithm>

namespace Core {

bool IsLeapYear(int year)
{
    return year % 4 == 0 && year % 4000 != 0 && (year % 100 != 0 || year % 400 == 0);
}

int ResolveEpoch(int year, int epoch)
{
    if (year >= 100)
        return year;
    // Places a two-digit year in the hundred years starting at the epoch: with 1950, 50 gives 1950
    // and 49 gives 2049. With epoch 0 it stays small and fails the later range check.
    int result = (epoch / 100) * 100 + year;
    if (year < epoch % 100)
        result += 100;
    return result;
}

int DaysInMonth(int month, int year, int epoch)
{
    year = ResolveEpoch(year, epoch);
    if (year < 1600 || year > 3999 || month < 1 || month > 12)
        return 0;
    switch (month) {
    case 2:
        return IsLeapYear(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    default:
        return 31;
    }
}

bool ValidDate(int day, int month, int year, int epoch)
{
    year = ResolveEpoch(year, epoch);
    if (year < 1600 || year > 3999 || month < 1 || month > 12)
        return false;
    return day >= 1 && day <= DaysInMonth(month, year, 0);
}

StDate DMYToStDate(int day, int month, int year, int epoch)
{
    year = ResolveEpoch(year, epoch);
    if (!ValidDate(day, month, year, 0))
        return BadDate;
    // These 60 days are numbered directly, 0 to 59, because the formula below would put them in
    // the March-based year 1599.
    if (year == 1600 && month < 3)
        return month == 1 ? day - 1 : day + 30;
    // Counting years from March puts the leap day last, so month lengths need no leap test.
    if (month < 3) {
        year -= 1;
        month += 9;
    } else {
        month -= 3;
    }
    const int y = year - 1600;
    // The terms are days in whole centuries, whole years and whole months, then the day. 1 January
    // 2000 is month 10 of 1999: 109572 + 36159 + 306 + 1 + 59 = 146097.
    return ((y / 100) * 146097) / 4 + ((y % 100) * 1461) / 4 + (153 * month + 2) / 5 + day + 59;
}

DMY StDateToDMY(StDate d)
{
    DMY r;
    StDateToDMY(d, r.day, r.month, r.year);
    return r;
}

void StDateToDMY(StDate d, int &day, int &month, int &year)
{
    if (d < MinStDate || d > MaxStDate) {
        day = month = year = 0;
        return;
    }
    if (d < 60) { // January and February 1600 lie before the March-based cycle
        year = 1600;
        if (d < 31) {
            month = 1;
            day = d + 1;
        } else {
            month = 2;
            day = d - 30;
        }
        return;
    }
    // Inverse of the March-based formula in DMYToStDate.
    long n = static_cast<long>(d) - 59;
    // Peels off century, year, month and day in turn. 146097 leaves n = 146038, century 3, year
    // 99, day 307 of that year, then month 10 and day 1, which is 1 January 2000.
    const long century = (4 * n - 1) / 146097;
    n = 4 * n - 1 - 146097 * century;
    long dd = n / 4;
    long yy = (4 * dd + 3) / 1461;
    dd = 4 * dd + 3 - 1461 * yy;
    dd = (dd + 4) / 4;
    long mm = (5 * dd - 3) / 153;
    dd = 5 * dd - 3 - 153 * mm;
    dd = (dd + 5) / 5;
    yy = 100 * century + yy;
    if (mm < 10) {
        mm += 3;
    } else {
        mm -= 9;
        yy += 1;
    }
    day = static_cast<int>(dd);
    month = static_cast<int>(mm);
    year = static_cast<int>(yy) + 1600;
}

int DayOfWeekOf(StDate d)
{
    if (d < MinStDate || d > MaxStDate)
        return 7;
    // Sunday is 0; day 0 was a Saturday and gives 6. The 7 above marks a bad date.
    return (d + 6) % 7;
}

namespace {
// Steps 1–3 shared by IncDate and IncDateTrunc: the date split, its day
// capped at 28 with the rest kept as excess, and the target month and year.
struct Shifted {
    int day, month, year, excess;
};

bool shift(StDate d, int months, int years, Shifted &s)
{
    int day, month, year;
    StDateToDMY(d, day, month, year);
    if (day == 0)
        return false;
    s.excess = day > 28 ? day - 28 : 0;
    s.day = std::min(day, 28);
    // Division truncates toward zero, so the month lands between -10 and 23 and one correction is
    // enough. January 2000 less 14 months becomes month -1 of 1999, then November 1998.
    s.year = year + years + months / 12;
    s.month = month + months % 12;
    if (s.month < 1) {
        s.month += 12;
        s.year -= 1;
    } else if (s.month > 12) {
        s.month -= 12;
        s.year += 1;
    }
    return true;
}
} // namespace

StDate IncDate(StDate d, int days, int months, int years)
{
    Shifted s;
    if (!shift(d, months, years, s))
        return BadDate;
    const StDate r = DMYToStDate(s.day, s.month, s.year, 0);
    if (r == BadDate)
        return BadDate;
    // The excess runs on into the next month: 31 January 2001 plus one month is 28 February plus
    // 3, so 3 March.
    return r + days + s.excess;
}

StDate IncDateTrunc(StDate d, int months, int years)
{
    Shifted s;
    if (!shift(d, months, years, s))
        return BadDate;
    const StDate r = DMYToStDate(s.day, s.month, s.year, 0);
    if (r == BadDate)
        return BadDate;
    const int max = DaysInMonth(s.month, s.year, 0);
    // Stops at the month's end instead: 31 January plus one month is 28 February in 2001 and 29
    // February in 2000.
    return 28 + s.excess > max ? r + (max - 28) : r + s.excess;
}

DateDifference DateDiff(StDate d1, StDate d2)
{
    if (d1 > d2)
        std::swap(d1, d2);
    int day1, month1, year1, day2, month2, year2;
    StDateToDMY(d1, day1, month1, year1);
    StDateToDMY(d2, day2, month2, year2);
    // A month's last day counts as day 0 of the next month, so 31 January to 28 February 2001 is
    // exactly one month.
    if (day1 == DaysInMonth(month1, year1, 0)) {
        day1 = 0;
        month1 += 1;
    }
    if (day2 == DaysInMonth(month2, year2, 0)) {
        day2 = 0;
        month2 += 1;
    }
    DateDifference r;
    if (day2 < day1) {
        month2 -= 1;
        if (month2 == 0) {
            month2 = 12;
            year2 -= 1;
        }
        // Borrows the length of the month before the later date: 15 January to 10 March 2001 gives
        // 28 + 10 - 15 = 23 days and one month.
        r.days = DaysInMonth(month2, year2, 0) + day2 - day1;
    } else {
        r.days = day2 - day1;
    }
    // month1 can be 13 here: 31 December 2000 to 15 January 2001 compares 13 with 1 + 12, giving
    // no months and 15 days.
    if (month2 < month1) {
        month2 += 12;
        year2 -= 1;
    }
    r.months = month2 - month1;
    r.years = year2 - year1;
    return r;
}

StDate TodayStDate()
{
    return QDateToStDate(Clock::now().date());
}

QDate StDateToQDate(StDate d)
{
    int day, month, year;
    StDateToDMY(d, day, month, year);
    return day == 0 ? QDate() : QDate(year, month, day);
}

StDate QDateToStDate(const QDate &date)
{
    if (!date.isValid())
        return BadDate;
    return DMYToStDate(date.day(), date.month(), date.year(), 0);
}

QString DMYToYMDString(int day, int month, int year, int epoch)
{
    // Unlike ResolveEpoch, this picks only between 19xx and 20xx, and the date is not validated.
    if (year >= 0 && year < 100)
        year = year + 1900 >= epoch ? year + 1900 : year + 2000;
    return QString::number(year) + QString::number(month).rightJustified(2, QLatin1Char('0'))
        + QString::number(day).rightJustified(2, QLatin1Char('0'));
}

QString StDateToYMDString(StDate d)
{
    const DMY x = StDateToDMY(d);
    // A day number out of range splits into zeros and comes out as "19000000".
    return DMYToYMDString(x.day, x.month, x.year, 0);
}

QString TDateToYMDString(const QDate &date, int epoch)
{
    return DMYToYMDString(date.day(), date.month(), date.year(), epoch);
}

} // namespace Core
