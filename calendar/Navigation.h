#pragma once
// Navigation steps of the month view, free of widgets: where a key, arrow,
// wheel turn or typed date takes the calendar.
#include "core/DayNumbers.h"
#include "core/Strokes.h"

#include <QList>
#include <QPoint>
#include <Qt>

#include <optional>

namespace Tarnwick {
using namespace Core;

inline constexpr StDate NavMinDate = 36525;  // 1 January 1700
inline constexpr StDate NavMaxDate = 511340; // 1 January 3000

inline StDate ClampNav(StDate d)
{
    if (d < NavMinDate)
        return NavMinDate;
    if (d > NavMaxDate)
        return NavMaxDate;
    return d;
}

// Steps keep the calendar inside the navigable range.
inline StDate StepDays(StDate d, int days) { return ClampNav(IncDate(d, days, 0, 0)); }
inline StDate StepMonths(StDate d, int months) { return ClampNav(IncDateTrunc(d, months, 0)); }
inline StDate StepYears(StDate d, int years) { return ClampNav(IncDateTrunc(d, 0, years)); }

// Where a key pressed on the grid moves the calendar; nothing for keys that
// do not move it. Page Up/Down follow `reversePages`; Home is today, End the
// return date.
std::optional<StDate> KeyTarget(int key, Qt::KeyboardModifiers modifiers, bool reversePages,
                                StDate current, StDate today, StDate returnDate);

// The date that Set Date goes to: today for a text that is no date, else the
// date clamped into the navigable range.
StDate SetDateTarget(StDate parsed, StDate today);

// The day-rollover timer moves only a calendar left on yesterday.
inline bool RolloverDue(StDate current, StDate today) { return today - current == 1; }

inline bool SameMonth(StDate a, StDate b)
{
    const DMY x = StDateToDMY(a), y = StDateToDMY(b);
    return x.month == y.month && x.year == y.year;
}

} // namespace Tarnwick
