#pragma once
// The rules that copy one event to further dates: every n days or weeks, the
// same day number monthly or yearly, the same ordinal weekday monthly or
// yearly, or the last such weekday of the month. Plain functions over the
// event store's date index; the repeat window only gathers the choices.
#include "core/DayNumbers.h"
#include "events/EventStore.h"

#include <QString>
#include <optional>
#include <vector>

namespace Tarnwick::Repeat {
using namespace Core;

enum class Tab { Daily = 0, Weekly = 1, Monthly = 2, Yearly = 3 };

enum class Kind { EveryDays, DayNumber, OrdinalWeekday, LastWeekday };

struct Rule {
    Kind kind = Kind::EveryDays;
    qint64 step = 1;     // days between events (EveryDays); 64 bits, as it is a user number times 7
    bool yearly = false; // only in month `month`
    int day = 0;         // D: day of the start date
    int month = 0;       // M: month of the start date
    int weekday = 0;     // W: weekday of the start date, 0 = Sunday
    int ordinal = 0;     // K = (D - 1) div 7
    bool datesEdited = false; // the last-weekday rule starts in the start month
};

// The rule the window's choices make, read from the start date. The interval
// is used by Daily and Weekly only.
Rule RuleFor(Tab tab, bool dayOfWeek, bool lastOccurrence, qint64 interval, StDate start, bool datesEdited);

// An interval this long already passes the last date of the calendar, so a
// longer one gives the same (no dates); larger numbers are taken as this.
inline constexpr qint64 MaxInterval = qint64(MaxStDate) + 1;

// The interval box's text as the rule takes it: a whole number, 1 when it is
// none, at most MaxInterval however many digits it has; nothing for 0 and
// below, which the window refuses.
std::optional<qint64> IntervalOf(const QString &text);

// The dates the rule gives after start through end (end included), in
// increasing order, before the duplicate rule.
std::vector<StDate> CandidateDates(const Rule &rule, StDate start, StDate end);

// The candidates on which the store holds no event with exactly this message
// (case counts), looked up in the store's date index.
std::vector<StDate> DatesToInsert(const EventStore &store, const Rule &rule, StDate start, StDate end,
                                  const QString &message);

// Inserts [date, message, priority, repeat flag on] for every date in one
// batch; returns how many were inserted.
int Insert(EventStore &store, const std::vector<StDate> &dates, const QString &message, const QString &priority);

// "st", "nd", "rd" or "th" after a day number.
QString DaySuffix(int day);

// The end date the window proposes for a tab: the source date plus one
// month (Daily), one year (Weekly, Monthly) or five years (Yearly).
StDate DefaultEndDate(Tab tab, StDate source);

} // namespace Tarnwick::Repeat
