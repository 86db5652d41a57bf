/*
 * Works out on which days a repeated event falls and stores the copies. RuleFor condenses the
 * choices and the start date into a Rule, CandidateDates expands it into increasing dates up to
 * the end date, DatesToInsert drops the days that already hold the same message, and Insert writes
 * the rest as one batch. No results are kept between calls, so the outcome depends on the
 * arguments and the store's content.
 */
#include "events/RepeatRules.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Core;

namespace Tarnwick::Repeat {

Rule RuleFor(Tab tab, bool dayOfWeek, bool lastOccurrence, qint64 interval, StDate start, bool datesEdited)
{
    Rule r;
    const DMY s = StDateToDMY(start);
    r.day = s.day;
    r.month = s.month;
    r.weekday = DayOfWeekOf(start);
    // Day 17 gives 16 / 7 = 2, the third such weekday of its month; days 29 to 31 give 4, the
    // fifth.
    r.ordinal = (s.day - 1) / 7;
    r.datesEdited = datesEdited;
    switch (tab) {
    case Tab::Daily:
        r.kind = Kind::EveryDays;
        r.step = std::clamp<qint64>(interval, 1, MaxInterval);
        break;
    case Tab::Weekly:
        r.kind = Kind::EveryDays;
        r.step = 7 * std::clamp<qint64>(interval, 1, MaxInterval);
        break;
    case Tab::Monthly:
    case Tab::Yearly:
        r.yearly = tab == Tab::Yearly;
        r.kind = !dayOfWeek ? Kind::DayNumber : lastOccurrence ? Kind::LastWeekday : Kind::OrdinalWeekday;
        break;
    }
    return r;
}

// toLongLong fails both for text that is no number and for a number too long, so the pattern tells
// the two apart: twenty nines give MaxInterval, while "abc", "1.5" or an empty box give 1.
std::optional<qint64> IntervalOf(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (ok)
        return n < 1 ? std::nullopt : std::optional<qint64>(std::min(n, MaxInterval));
    // A whole number too long for 64 bits is still a number: the longest interval.
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    if (digits.match(t).hasMatch())
        return t.startsWith(u'-') ? std::nullopt : std::optional<qint64>(MaxInterval);
    return 1;
}

std::vector<StDate> CandidateDates(const Rule &rule, StDate start, StDate end)
{
    std::vector<StDate> dates;
    // From equal to To still has a candidate: the last weekday rule with
    // edited dates takes the start month, whose last such weekday may be that day.
    if (start < MinStDate || start > MaxStDate || end < MinStDate || end > MaxStDate || end < start)
        return dates;
    switch (rule.kind) {
    case Kind::EveryDays: {
        // Exactly the days c with (c - S) mod n = 0, visited by stepping.
        const qint64 step = std::clamp<qint64>(rule.step, 1, 7 * MaxInterval);
        // The quotient is the exact count: from day 10 to day 31 with step 7 it is 21 / 7 = 3, for
        // days 17, 24 and 31.
        dates.reserve(size_t((end - start) / step));
        for (qint64 c = qint64(start) + step; c <= end; c += step)
            dates.push_back(StDate(c));
        break;
    }
    // A month lacking the wanted day is skipped, not given a nearby one: day number 31 yields
    // nothing in April.
    case Kind::DayNumber:
    case Kind::OrdinalWeekday: {
        // Day by day, with the date's parts carried along instead of
        // converting each day afresh.
        DMY d = StDateToDMY(start);
        int weekday = DayOfWeekOf(start);
        int monthLength = DaysInMonth(d.month, d.year, 0);
        for (StDate c = start + 1; c <= end; ++c) {
            // weekday, d and monthLength move on before any test can skip the day; a continue
            // placed above them would put them out of step with c.
            weekday = (weekday + 1) % 7;
            if (++d.day > monthLength) {
                d.day = 1;
                if (++d.month > 12) {
                    d.month = 1;
                    ++d.year;
                }
                monthLength = DaysInMonth(d.month, d.year, 0);
            }
            if (rule.yearly && d.month != rule.month)
                continue;
            const bool passes = rule.kind == Kind::DayNumber
                                    ? d.day == rule.day
                                    : (d.day - 1) / 7 == rule.ordinal && weekday == rule.weekday;
            if (passes)
                dates.push_back(c);
        }
        break;
    }
    case Kind::LastWeekday: {
        const DMY s = StDateToDMY(start);
        const DMY e = StDateToDMY(end);
        int month = s.month;
        int year = s.year;
        if (!rule.datesEdited && ++month > 12) {
            month = 1;
            ++year;
        }
        for (; year < e.year || (year == e.year && month <= e.month);) {
            const StDate last = DMYToStDate(DaysInMonth(month, year, 0), month, year, 0);
            // Steps back from the month's last day to the wanted weekday: a month ending on
            // Wednesday (3) with Friday (5) wanted gives (3 - 5 + 7) % 7 = 5 days back. Adding 7
            // keeps the remainder from going negative.
            const StDate l = last - (DayOfWeekOf(last) - rule.weekday + 7) % 7;
            // The first test can fail in the end month alone, when end lies before its last such
            // weekday.
            if (l <= end && (!rule.yearly || month == rule.month))
                dates.push_back(l);
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
        break;
    }
    }
    return dates;
}

std::vector<StDate> DatesToInsert(const EventStore &store, const Rule &rule, StDate start, StDate end,
                                  const QString &message)
{
    std::vector<StDate> dates = CandidateDates(rule, start, end);
    const std::vector<EventRecord> &records = store.records();
    const auto kept = std::remove_if(dates.begin(), dates.end(), [&](StDate c) {
        // The index range is half open, so a day without events runs no loop and stays. Priority
        // is not compared: the same message with another priority still counts as a duplicate.
        const auto [b, e] = store.dateRange(c, c);
        for (int i = b; i < e; ++i)
            if (records[size_t(i)].msg == message)
                return true;
        return false;
    });
    dates.erase(kept, dates.end());
    return dates;
}

int Insert(EventStore &store, const std::vector<StDate> &dates, const QString &message, const QString &priority)
{
    std::vector<EventRecord> records;
    records.reserve(dates.size());
    for (StDate d : dates)
        records.push_back(EventRecord{d, message, priority, true});
    EventStore::SuspendedUpdates quiet(store);
    store.insertRecords(records);
    return int(records.size());
}

QString DaySuffix(int day)
{
    switch (day) {
    case 1:
    case 21:
    case 31:
        return QStringLiteral("st");
    case 2:
    case 22:
        return QStringLiteral("nd");
    case 3:
    case 23:
        return QStringLiteral("rd");
    // 11, 12 and 13 land here too, unlike 21, 22 and 23.
    default:
        return QStringLiteral("th");
    }
}

StDate DefaultEndDate(Tab tab, StDate source)
{
    switch (tab) {
    case Tab::Daily:
        return IncDate(source, 0, 1, 0);
    case Tab::Weekly:
    case Tab::Monthly:
        return IncDate(source, 0, 0, 1);
    case Tab::Yearly:
        return IncDate(source, 0, 0, 5);
    }
    return source;
}

} // namespace Tarnwick::Repeat
