#pragma once
// Small text pieces shared by the exporter's writers: calendar days that may
// run one past the last day number, and dates written without a division per
// digit. Internal to the exporter library (not a public header).
#include "core/DayNumbers.h"
#include "core/ICalWriter.h"

#include <string>

namespace Morvane::Text {
using namespace Core;

// A calendar date that may be 1 January 4000: the end date of a duty on the
// last supported day lies one day beyond the day numbers.
struct CalDay {
    int day = 0, month = 0, year = 0;
};

inline CalDay dayOf(StDate d)
{
    CalDay c;
    StDateToDMY(d, c.day, c.month, c.year);
    return c;
}

inline int monthLength(int month, int year)
{
    constexpr int kLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kLength[month - 1];
}

inline CalDay following(const CalDay &c)
{
    CalDay n = c;
    if (c.day < 28 || c.day < monthLength(c.month, c.year)) {
        ++n.day;
    } else if (c.month < 12) {
        n.day = 1;
        ++n.month;
    } else {
        n.day = 1;
        n.month = 1;
        ++n.year;
    }
    return n;
}

// Two digits, as the iCalendar writer puts them.
inline char *put2(char *at, int value) { return ICal::PutTwoDigits(at, value); }

// The year in decimal: four digits for every supported year (1600..4000).
inline char *putYear(char *at, int year) { return put2(put2(at, year / 100), year % 100); }

// YYYYMMDD into at[0..7]; returns at + 8.
inline char *putICalDate(char *at, const CalDay &c) { return ICal::PutDate(at, c.year, c.month, c.day); }

inline void putICalDate(std::string &out, const CalDay &c)
{
    char text[8];
    putICalDate(text, c);
    out.append(text, sizeof text);
}

inline void putLine(std::string &out, const char *text)
{
    out.append(text);
    out.append("\r\n", 2);
}

} // namespace Morvane::Text
