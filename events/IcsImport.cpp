#include "events/IcsImport.h"

#include "core/CodePage1252.h"
#include "core/FormatSettings.h"
#include "events/EventAccess.h"
#include "events/EventFile.h"
#include "events/IcsLines.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStringDecoder>

#include <libical/ical.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>
#include <tuple>

using namespace Core;

namespace Tarnwick::Ics {

namespace {

icalcomponent *comp(void *p) { return static_cast<icalcomponent *>(p); }

// The years libical's recurrence iterator computes right: before the first it
// counts in the Julian calendar, after the last it stops.
constexpr int IteratorFirstYear = 1583;
constexpr int IteratorLastYear = 2582;
// The Gregorian calendar repeats itself every 400 years, weekdays included,
// so a rule is expanded in a frame shifted by whole such cycles when the
// range lies past the iterator's last year.
constexpr int CycleYears = 400;
// Long ranges are walked in pieces of this many years, each with its own iterator, because a
// shifted piece must fit between the two iterator years above.
constexpr int ChunkYears = 100;

// libical returns null for a missing text, which becomes an empty string here.
QString name(const char *text) { return QString::fromUtf8(text ? text : ""); }

// Calendars of the file: the root itself, or the VCALENDARs under an XROOT.
std::vector<icalcomponent *> calendarsOf(icalcomponent *root)
{
    std::vector<icalcomponent *> out;
    if (!root)
        return out;
    if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) {
        out.push_back(root);
        return out;
    }
    for (icalcomponent *c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
        out.push_back(c);
    return out;
}

// The name is compared without regard to case. found tells a property with an empty value from one
// that is absent, since both return an empty string.
QString xProperty(icalcomponent *c, const char *xname, bool *found = nullptr)
{
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY)) {
        const char *n = icalproperty_get_x_name(p);
        if (n && qstricmp(n, xname) == 0) {
            if (found)
                *found = true;
            return name(icalproperty_get_x(p));
        }
    }
    if (found)
        *found = false;
    return QString();
}

StDate dayOf(int y, int m, int d)
{
    if (y < FirstYear || y > LastYear)
        return BadDate;
    return DMYToStDate(d, m, y, 0);
}

// The calendar's day number of a date, also for dates before and after its
// years (negative, or past the last day): the Julian day less that of
// 1 January 1600, the calendar's day 0. One subtraction per occurrence rather
// than a conversion of the whole date.
constexpr qint64 FirstDayJulian = 2305448;
qint64 daysFromFirst(const QDate &date) { return date.toJulianDay() - FirstDayJulian; }

// C++ division rounds toward zero, which would be wrong for years before the iterator's limits.
// With b positive, floorDiv(-1, 400) is -1 where plain division gives 0, and ceilDiv(18, 400) is
// 1.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int ceilDiv(int a, int b) { return -floorDiv(-a, b); }

// Units of a frequency in 400 years: a rule moved by a multiple of 400 years
// that is also a whole number of its intervals gives the same dates.
qint64 unitsPerCycle(icalrecurrencetype_frequency freq)
{
    // 400 Gregorian years have 146097 days, which is exactly 20871 weeks, and 4800 months.
    switch (freq) {
    case ICAL_DAILY_RECURRENCE: return 146097;
    case ICAL_WEEKLY_RECURRENCE: return 20871;
    case ICAL_MONTHLY_RECURRENCE: return 4800;
    default: return 400;
    }
}

// Names an event in error messages: by its summary, failing that by its UID, failing that by its
// place in the file. Long texts are cut to 60 characters.
QString eventName(icalcomponent *ev, int ordinal)
{
    const QString summary = name(icalcomponent_get_summary(ev)).simplified();
    if (!summary.isEmpty())
        return QStringLiteral("\"%1\"").arg(summary.left(60));
    const QString uid = name(icalcomponent_get_uid(ev));
    return uid.isEmpty() ? QStringLiteral("number %1").arg(ordinal) : QStringLiteral("with UID %1").arg(uid.left(60));
}

// A DATE-TIME or DATE property's value with its time zone; false when it
// names a time zone that neither the file nor the system knows.
bool timeOf(icalproperty *p, icalcomponent *ev, icaltimetype &out, QString *unknownZone)
{
    out = icalproperty_get_datetime_with_component(p, ev);
    icalparameter *tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
    // When libical cannot resolve a TZID it leaves the zone null. A plain date needs no zone, so
    // it passes whatever its parameter says.
    if (tzid && !out.is_date && !out.zone) {
        if (unknownZone)
            *unknownZone = name(icalparameter_get_tzid(tzid));
        return false;
    }
    return true;
}

// The wall-clock time libical keeps (DATE, floating or in a zone) as seconds
// from year 0, for ordering and matching in one frame.
qint64 wallSeconds(const icaltimetype &t)
{
    // Every month counts as 31 days, so later dates get larger numbers but gaps are not real: 29
    // February and 1 March 2024 lie 3 apart. Use the result for comparing, and divide by 86400 to
    // get a key for the day; do not measure time with it.
    const qint64 days = qint64(t.year) * 372 + (t.month - 1) * 31 + (t.day - 1); // ordered, not exact
    return days * 86400 + (t.is_date ? 0 : t.hour * 3600 + t.minute * 60 + t.second);
}

// libical works out a zone's changes anew for every time past the years it
// keeps (milliseconds each, far ahead). Past 2037 a zone follows its last
// rules, which depend only on the weekday a year starts on and on whether it
// is a leap year: the year of 2040..2067 that starts alike stands in for it.
int standInYear(int year)
{
    constexpr int First = 2040, Last = 2067;
    if (year <= Last)
        return year;
    const QDate jan1(year, 1, 1);
    for (int y = First; y <= Last; ++y) {
        if (QDate::isLeapYear(y) == QDate::isLeapYear(year) && QDate(y, 1, 1).dayOfWeek() == jan1.dayOfWeek())
            return y;
    }
    return year;
}

constexpr qint64 EpochJulian = 2440588; // 1 January 1970

// The viewer's clock. Qt works out a zone's rules afresh for every time past
// its table's years (2037 on), slowly: each year's changes are read once.
class ViewerClock {
public:
    explicit ViewerClock(const QTimeZone &zone) : m_zone(zone) {}

    // A moment (seconds from 1970, UTC) as the clock's date and time.
    std::pair<QDate, QTime> at(qint64 utc) const
    {
        const qint64 local = utc + offsetAt(utc);
        const qint64 days = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
        return {QDate::fromJulianDay(days + EpochJulian), QTime(0, 0).addSecs(int(local - days * 86400))};
    }

    // The moment the clock starts showing date.
    qint64 dayStart(const QDate &date) const
    {
        const qint64 local = (date.toJulianDay() - EpochJulian) * 86400;
        const qint64 utc = local - offsetAt(local - offsetAt(local));
        if (at(utc).first == date && at(utc - 1).first != date)
            return utc;
        return QDateTime(date, QTime(0, 0), m_zone).toSecsSinceEpoch(); // a change of clocks at midnight
    }

private:
    struct Year {
        int first; // the offset as the year begins
        std::vector<std::pair<qint64, int>> changes;
    };

    int offsetAt(qint64 utc) const
    {
        const qint64 days = utc >= 0 ? utc / 86400 : -((-utc + 86399) / 86400);
        const int year = QDate::fromJulianDay(days + EpochJulian).year();
        auto found = m_years.find(year);
        if (found == m_years.end()) {
            const QDateTime begin(QDate(year, 1, 1), QTime(0, 0), QTimeZone::utc());
            Year y{m_zone.offsetFromUtc(begin), {}};
            for (const QTimeZone::OffsetData &t : m_zone.transitions(begin, begin.addYears(1)))
                y.changes.emplace_back(t.atUtc.toSecsSinceEpoch(), t.offsetFromUtc);
            found = m_years.emplace(year, std::move(y)).first;
        }
        const Year &y = found->second;
        const auto after = std::upper_bound(y.changes.begin(), y.changes.end(), utc,
                                            [](qint64 v, const std::pair<qint64, int> &c) { return v < c.first; });
        return after == y.changes.begin() ? y.first : std::prev(after)->second;
    }

    QTimeZone m_zone;
    mutable std::map<int, Year> m_years;
};

// icaltime_convert_to_zone, a year far ahead converted in its stand-in.
icaltimetype convertedTo(icaltimetype t, const icaltimezone *zone)
{
    const int year = t.year, stand = standInYear(year);
    t.year = stand;
    t = icaltime_convert_to_zone(t, const_cast<icaltimezone *>(zone));
    t.year += year - stand;
    return t;
}

struct Occurrence {
    QDate date;
    QTime time;          // invalid for all-day events
    qint64 frameDay = 0; // the day in the event's own frame (DTSTART's clock)
};

// An independent reading of a repeat rule's parts, to check every date
// libical's recurrence iterator gives: libical 3 adds days that BYWEEKNO
// rules near a year's end and weekly rules with an interval and an unusual
// WKST do not give, weekly and daily ones with BYSETPOS others.
class RuleCheck {
public:
    RuleCheck(const icalrecurrencetype &rule, const icaltimetype &dtstart)
        : m_rule(rule), m_interval(std::max<short>(1, rule.interval)),
          m_wkst(rule.week_start == ICAL_NO_WEEKDAY ? 0 : mondayBased(rule.week_start)),
          m_startDate(dtstart.year, dtstart.month, dtstart.day), m_startJd(m_startDate.toJulianDay()),
          m_startSeconds(dtstart.is_date ? 0 : dtstart.hour * 3600 + dtstart.minute * 60 + dtstart.second),
          m_clockChecked(!dtstart.is_date && (!dtstart.zone || icaltime_is_utc(dtstart)))
    {
    }

    // Whether the iterator's date (in DTSTART's frame) is one the rule gives.
    bool gives(const icaltimetype &t) const
    {
        if (m_rule.rscale && *m_rule.rscale)
            return true; // another calendar's months and years: left to libical
        return partsGive(t) && (!has(m_rule.by_set_pos) || positionGiven(t));
    }

private:
    // Every part but BYSETPOS.
    bool partsGive(const icaltimetype &t) const
    {
        const QDate date(t.year, t.month, t.day);
        if (!date.isValid())
            return false;
        const qint64 jd = date.toJulianDay();
        const icalrecurrencetype &r = m_rule;
        const bool byWeekNo = has(r.by_week_no), byYearDay = has(r.by_year_day), byMonthDay = has(r.by_month_day),
                   byDay = has(r.by_day), byMonth = has(r.by_month);
        // The interval, counted in the rule's own periods.
        switch (r.freq) {
        case ICAL_YEARLY_RECURRENCE:
            if (!byWeekNo && !inPhase(t.year - m_startDate.year()))
                return false;
            break;
        case ICAL_MONTHLY_RECURRENCE:
            if (!inPhase((t.year * 12 + t.month) - (m_startDate.year() * 12 + m_startDate.month())))
                return false;
            break;
        case ICAL_WEEKLY_RECURRENCE:
            if (!inPhase(weekIndex(jd) - weekIndex(m_startJd)))
                return false;
            break;
        case ICAL_DAILY_RECURRENCE:
            if (!inPhase(jd - m_startJd))
                return false;
            break;
        default: {
            if (!m_clockChecked || t.is_date)
                break; // a zone's wall clock jumps: left to the iterator
            const qint64 unit = r.freq == ICAL_HOURLY_RECURRENCE ? 3600 : r.freq == ICAL_MINUTELY_RECURRENCE ? 60 : 1;
            const qint64 diff = (jd - m_startJd) * 86400 + (t.hour * 3600 + t.minute * 60 + t.second) - m_startSeconds;
            if (diff % unit != 0 || !inPhase(diff / unit))
                return false;
        }
        }
        if (byMonth && !contains(r.by_month, t.month))
            return false;
        if (byWeekNo) {
            // The weeks of the rule's years: week 1 holds 4 January, and a
            // day at either end of a year may belong to the next or the last.
            bool found = false;
            for (int year = t.year - 1; year <= t.year + 1 && !found; ++year) {
                if (r.freq == ICAL_YEARLY_RECURRENCE && !inPhase(year - m_startDate.year()))
                    continue;
                const qint64 first = weekOneStart(year);
                const int weeks = int((weekOneStart(year + 1) - first) / 7);
                const int week = int(floorDiv7(jd - first)) + 1;
                if (week < 1 || week > weeks)
                    continue;
                for (int i = 0; i < ICAL_BY_WEEKNO_SIZE && r.by_week_no[i] != ICAL_RECURRENCE_ARRAY_MAX && !found; ++i) {
                    const int n = r.by_week_no[i];
                    found = n > 0 ? week == n : week == weeks + 1 + n;
                }
            }
            if (!found)
                return false;
        }
        if (byYearDay) {
            const int doy = date.dayOfYear(), len = date.daysInYear();
            bool found = false;
            for (int i = 0; i < ICAL_BY_YEARDAY_SIZE && r.by_year_day[i] != ICAL_RECURRENCE_ARRAY_MAX && !found; ++i) {
                const int n = r.by_year_day[i];
                found = n > 0 ? doy == n : doy == len + 1 + n;
            }
            if (!found)
                return false;
        }
        if (byMonthDay && !nthMatches(r.by_month_day, ICAL_BY_MONTHDAY_SIZE, t.day, date.daysInMonth()))
            return false;
        if (byDay) {
            const int weekday = int(jd % 7); // 0 is Monday
            // Ordinals count within the month (monthly, or yearly by month)
            // or within the year; elsewhere only the weekday counts.
            const bool inMonth = r.freq == ICAL_MONTHLY_RECURRENCE || (r.freq == ICAL_YEARLY_RECURRENCE && byMonth);
            const bool inYear = r.freq == ICAL_YEARLY_RECURRENCE && !byMonth && !byWeekNo;
            bool found = false;
            for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX && !found; ++i) {
                if (mondayBased(icalrecurrencetype_day_day_of_week(r.by_day[i])) != weekday)
                    continue;
                const int pos = icalrecurrencetype_day_position(r.by_day[i]);
                if (pos == 0 || (!inMonth && !inYear)) {
                    found = true;
                } else if (inMonth) {
                    found = pos > 0 ? (t.day - 1) / 7 + 1 == pos : (date.daysInMonth() - t.day) / 7 + 1 == -pos;
                } else {
                    const int doy = date.dayOfYear();
                    found = pos > 0 ? (doy - 1) / 7 + 1 == pos : (date.daysInYear() - doy) / 7 + 1 == -pos;
                }
            }
            if (!found)
                return false;
        }
        // Parts the rule leaves out come from DTSTART.
        const bool dayGiven = byDay || byMonthDay || byYearDay;
        if (r.freq == ICAL_WEEKLY_RECURRENCE && !dayGiven && jd % 7 != m_startJd % 7)
            return false;
        if (r.freq == ICAL_MONTHLY_RECURRENCE && !dayGiven && !byWeekNo && t.day != m_startDate.day())
            return false;
        if (r.freq == ICAL_YEARLY_RECURRENCE && !dayGiven) {
            if (byWeekNo) {
                if (jd % 7 != m_startJd % 7)
                    return false;
            } else if (t.day != m_startDate.day() || (!byMonth && t.month != m_startDate.month())) {
                return false;
            }
        }
        if (m_clockChecked && !t.is_date) {
            if ((has(r.by_hour) && !contains(r.by_hour, t.hour)) || (has(r.by_minute) && !contains(r.by_minute, t.minute))
                || (has(r.by_second) && !contains(r.by_second, t.second)))
                return false;
        }
        return true;
    }

    // BYSETPOS: t's place among the times the other parts give in its
    // period (its year, month, WKST week or day), counted from either end.
    // Rules within a day and by week number are left to the iterator.
    bool positionGiven(const icaltimetype &t) const
    {
        const icalrecurrencetype &r = m_rule;
        if (has(r.by_week_no))
            return true;
        const QDate date(t.year, t.month, t.day);
        const qint64 jd = date.toJulianDay();
        qint64 first, last;
        switch (r.freq) {
        case ICAL_YEARLY_RECURRENCE:
            first = QDate(t.year, 1, 1).toJulianDay();
            last = QDate(t.year, 12, 31).toJulianDay();
            break;
        case ICAL_MONTHLY_RECURRENCE:
            first = QDate(t.year, t.month, 1).toJulianDay();
            last = first + date.daysInMonth() - 1;
            break;
        case ICAL_WEEKLY_RECURRENCE:
            first = jd - (((jd - m_wkst) % 7) + 7) % 7;
            last = first + 6;
            break;
        case ICAL_DAILY_RECURRENCE:
            first = last = jd;
            break;
        default:
            return true;
        }
        // The times of each day: the lists given, or DTSTART's.
        const auto values = [](const short *a, int size, int fallback) {
            std::vector<int> out;
            for (int i = 0; i < size && a[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
                out.push_back(a[i]);
            if (out.empty())
                out.push_back(fallback);
            std::sort(out.begin(), out.end());
            out.erase(std::unique(out.begin(), out.end()), out.end());
            return out;
        };
        qint64 perDay = 1, timeIndex = 0;
        if (!t.is_date) {
            const std::vector<int> hours = values(r.by_hour, ICAL_BY_HOUR_SIZE, m_startSeconds / 3600);
            const std::vector<int> minutes = values(r.by_minute, ICAL_BY_MINUTE_SIZE, m_startSeconds / 60 % 60);
            const std::vector<int> seconds = values(r.by_second, ICAL_BY_SECOND_SIZE, m_startSeconds % 60);
            const auto at = [](const std::vector<int> &v, int x) {
                const auto i = std::lower_bound(v.begin(), v.end(), x);
                return i != v.end() && *i == x ? qint64(i - v.begin()) : qint64(-1);
            };
            const qint64 h = at(hours, t.hour), m = at(minutes, t.minute), sec = at(seconds, t.second);
            if (h < 0 || m < 0 || sec < 0)
                return !m_clockChecked; // a time a change of clocks moved
            perDay = qint64(hours.size() * minutes.size() * seconds.size());
            timeIndex = (h * qint64(minutes.size()) + m) * qint64(seconds.size()) + sec;
        }
        qint64 before = 0, days = 0;
        icaltimetype c = t;
        c.hour = c.minute = c.second = 0;
        c.is_date = 1; // the day only: its times are counted above
        for (qint64 d = first; d <= last; ++d) {
            QDate::fromJulianDay(d).getDate(&c.year, &c.month, &c.day);
            if (d != jd && !partsGive(c))
                continue;
            ++days;
            if (d < jd)
                ++before;
        }
        const qint64 place = before * perDay + timeIndex + 1, size = days * perDay;
        for (int i = 0; i < ICAL_BY_SETPOS_SIZE && r.by_set_pos[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
            const int p = r.by_set_pos[i];
            if (p > 0 ? place == p : place == size + 1 + p)
                return true;
        }
        return false;
    }

    template<size_t N> static bool has(const short (&a)[N]) { return a[0] != ICAL_RECURRENCE_ARRAY_MAX; }
    template<size_t N> static bool contains(const short (&a)[N], int v)
    {
        for (size_t i = 0; i < N && a[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
            if (a[i] == v)
                return true;
        return false;
    }
    static bool nthMatches(const short *a, int size, int value, int length)
    {
        for (int i = 0; i < size && a[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
            if (a[i] > 0 ? value == a[i] : value == length + 1 + a[i])
                return true;
        return false;
    }
    // libical counts weekdays from Sunday = 1; here Monday is 0, as the
    // Julian day number modulo 7 counts them.
    static int mondayBased(int icalWeekday) { return (icalWeekday + 5) % 7; }
    static qint64 floorDiv7(qint64 a) { return a >= 0 ? a / 7 : -((-a + 6) / 7); }
    bool inPhase(qint64 periods) const { return ((periods % m_interval) + m_interval) % m_interval == 0; }
    // Weeks begin on WKST.
    qint64 weekIndex(qint64 jd) const { return floorDiv7(jd - m_wkst); }
    qint64 weekOneStart(int year) const
    {
        const qint64 jan4 = QDate(year, 1, 4).toJulianDay();
        return jan4 - (((jan4 - m_wkst) % 7) + 7) % 7;
    }

    icalrecurrencetype m_rule;
    qint64 m_interval;
    int m_wkst;
    QDate m_startDate;
    qint64 m_startJd;
    int m_startSeconds;
    bool m_clockChecked;
};

// A rule that can give no date at all (the 31st of February): libical
// refuses to iterate it, and it adds nothing to its DTSTART.
bool neverMatches(const icalrecurrencetype &r)
{
    if (r.by_month_day[0] == ICAL_RECURRENCE_ARRAY_MAX || r.by_year_day[0] != ICAL_RECURRENCE_ARRAY_MAX)
        return false;
    static constexpr int longest[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m) {
        bool inRule = r.by_month[0] == ICAL_RECURRENCE_ARRAY_MAX;
        for (int i = 0; i < ICAL_BY_MONTH_SIZE && r.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX && !inRule; ++i)
            inRule = r.by_month[i] == m;
        if (!inRule)
            continue;
        for (int i = 0; i < ICAL_BY_MONTHDAY_SIZE && r.by_month_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
            if (r.by_month_day[i] != 0 && std::abs(r.by_month_day[i]) <= longest[m - 1])
                return false;
    }
    return true;
}


class Collector {
public:
    Collector(const EventStore &store, const ImportOptions &o, ImportResult &r)
        : m_store(store), m_o(o), m_r(r), m_clock(o.userZone)
    {
        m_timeFormat = o.timeFormat.isEmpty() ? FormatSettings().locale.timeFormat(QLocale::ShortFormat) : o.timeFormat;
    }

    bool run(const std::vector<icalcomponent *> &calendars);

private:
    bool event(icalcomponent *ev, int ordinal);
    bool expand(icalcomponent *ev, const icaltimetype &dtstart, icalrecurrencetype rule, int spanDays,
                const std::function<bool(const icaltimetype &)> &take);
    bool fail(const QString &text)
    {
        m_r.error = text;
        return false;
    }
    Occurrence local(const icaltimetype &t) const;
    bool add(const Occurrence &o, int spanDays, const QString &summary);
    int messageIndex(const Occurrence &o, const QString &summary);
    int inStore(StDate day, const QString &msg);
    int identityOf(icalcomponent *ev);
    bool followSteps(const icaltimetype &dtstart, int stepDays, int count, bool hasUntil, qint64 untilKey,
                     QDate first, QDate last, const std::function<bool(const icaltimetype &)> &take);
    bool followWithinDays(const icaltimetype &dtstart, qint64 step, int count, bool hasUntil, qint64 untilKey,
                          const std::function<bool(const icaltimetype &)> &take);
    bool followWeekdays(const icaltimetype &dtstart, const icalrecurrencetype &rule, int count, bool hasUntil,
                        qint64 untilKey, QDate first, QDate last, const std::function<bool(const icaltimetype &)> &take);
    // Leaves the event being read out, for the reason given (named in the summary).
    bool skip(const QString &reason)
    {
        m_skip = reason;
        return false;
    }

    const EventStore &m_store;
    const ImportOptions &m_o;
    ImportResult &m_r;
    QString m_timeFormat;
    QHash<int, QString> m_timeTexts; // a time of day as m_timeFormat shows it
    ViewerClock m_clock;
    qint64 m_steps = 0;
    std::vector<Occurrence> m_pending; // the days of the event being read
    QString m_skip;                    // why it is left out
    // Records to add, compact: date, an index into the message table and one
    // into the events' carried fields.
    std::vector<NewRecords::Entry> m_new;
    QStringList m_msgs;
    QHash<QString, int> m_msgIndex;
    // Days each message already has among the records to add or in the store.
    // Rules give their days in order, so most go to the sorted list; the rest
    // (extra dates, overlapping events) to the set.
    struct Seen {
        std::vector<StDate> ordered;
        QSet<StDate> other;
        bool contains(StDate day) const
        {
            // A day after the last one in the sorted list cannot be in it, so the usual case of
            // rising days needs no search.
            if (!ordered.empty() && day <= ordered.back() && std::binary_search(ordered.begin(), ordered.end(), day))
                return true;
            return !other.isEmpty() && other.contains(day);
        }
        void insert(StDate day)
        {
            // Just days beyond the last are appended, which keeps the list sorted as the binary
            // search needs.
            if (ordered.empty() || day > ordered.back())
                ordered.push_back(day);
            else
                other.insert(day);
        }
    };
    // The days each event gave a message: an event is its UID and
    // RECURRENCE-ID, or without a UID its whole text, so that copies of one
    // event give its records once while distinct events with equal texts on
    // one day give as many records (an export writes equal records as
    // events of their own).
    std::vector<Seen> m_seen;
    QHash<quint64, int> m_seenIndex; // (message, event) to m_seen
    QHash<QByteArray, int> m_identities;
    int m_identity = -1; // of the event being read
    // Per message: the first event that gave it and where its days are;
    // once another event gives it too, how many times the others gave each
    // day.
    struct MessageUse {
        int identity = -1;
        int seen = -1;
        bool shared = false;
    };
    std::vector<MessageUse> m_use;
    QHash<quint64, int> m_others; // (message, day) to count
    // The message of the event being read for its last start time: the
    // occurrences of one event nearly all share it.
    bool m_lastValid = false;
    QTime m_lastTime;
    int m_lastIndex = -1;
    int m_lastSeen = -1;
    // Where the store's records of the last day looked up begin.
    StDate m_cursorDay = BadDate;
    size_t m_cursor = 0;
    using Carried = NewRecords::Fields;
    std::vector<Carried> m_carried;
    // Occurrences replaced by another VEVENT (RECURRENCE-ID), per UID.
    QHash<QString, std::vector<icaltimetype>> m_overridden;

public:
    void finish();
};

Occurrence Collector::local(const icaltimetype &t) const
{
    Occurrence o;
    if (t.is_date) {
        o.date = QDate(t.year, t.month, t.day);
        return o;
    }
    if (!icaltime_is_utc(t) && !t.zone) {
        // Floating: the same wall clock wherever it is read.
        o.date = QDate(t.year, t.month, t.day);
        o.time = QTime(t.hour, t.minute, qBound(0, t.second, 59));
        return o;
    }
    // A moment in UTC or in a named zone is shown on the viewer's clock, as
    // calendar programs show it: one file gives the same records wherever it
    // is imported with the same zone. libical knows the named zone's rules
    // (the file's VTIMEZONE or its own), Qt the viewer's.
    const icaltimetype u = icaltime_is_utc(t) ? t : convertedTo(t, icaltimezone_get_utc_timezone());
    std::tie(o.date, o.time) = m_clock.at((QDate(u.year, u.month, u.day).toJulianDay() - EpochJulian) * 86400
                                          + u.hour * 3600 + u.minute * 60 + qBound(0, u.second, 59));
    return o;
}

int Collector::messageIndex(const Occurrence &o, const QString &summary)
{
    if (m_lastValid && o.time == m_lastTime)
        return m_lastIndex;
    QString text = summary;
    if (o.time.isValid()) {
        // An event without a title shows its time alone.
        // A file's events start at few times of day: each is written once.
        const int msecs = o.time.msecsSinceStartOfDay();
        auto shown = m_timeTexts.constFind(msecs);
        if (shown == m_timeTexts.constEnd())
            shown = m_timeTexts.insert(msecs, FormatSettings().locale.toString(o.time, m_timeFormat));
        text = *shown;
        if (!summary.trimmed().isEmpty())
            text += QLatin1Char(' ') + summary;
    }
    const QString msg = MessageText(text);
    auto found = m_msgIndex.constFind(msg);
    int index;
    if (found == m_msgIndex.constEnd()) {
        index = int(m_msgs.size());
        m_msgs << msg;
        m_msgIndex.insert(msg, index);
        m_use.emplace_back();
    } else {
        index = *found;
    }
    MessageUse &use = m_use[size_t(index)];
    const quint64 key = (quint64(quint32(index)) << 32) | quint32(m_identity);
    auto seen = m_seenIndex.constFind(key);
    if (seen == m_seenIndex.constEnd()) {
        seen = m_seenIndex.insert(key, int(m_seen.size()));
        m_seen.emplace_back();
        if (use.identity < 0) {
            use.identity = m_identity;
            use.seen = *seen;
        } else {
            use.shared = true;
        }
    }
    m_lastValid = true;
    m_lastTime = o.time;
    m_lastIndex = index;
    m_lastSeen = *seen;
    return index;
}

// The event's identity for the duplicate rule.
int Collector::identityOf(icalcomponent *ev)
{
    QByteArray key;
    if (const char *uid = icalcomponent_get_uid(ev); uid && *uid) {
        key = QByteArray("U") + uid;
        if (icalproperty *rid = icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY)) {
            char *value = icalproperty_get_value_as_string_r(rid);
            key += '\n' + QByteArray(value ? value : "");
            icalmemory_free_buffer(value);
        }
    } else {
        char *text = icalcomponent_as_ical_string_r(ev);
        key = QByteArray("T") + (text ? text : "");
        icalmemory_free_buffer(text);
    }
    return *m_identities.insert(key, m_identities.value(key, int(m_identities.size())));
}

// How many times the store holds msg on day. Days mostly come in order, so
// the search goes on from the last day's place instead of over the whole store.
int Collector::inStore(StDate day, const QString &msg)
{
    const std::vector<EventRecord> &records = m_store.records();
    const auto before = [](const EventRecord &r, StDate d) { return r.date < d; };
    size_t pos;
    if (m_cursorDay != BadDate && day >= m_cursorDay) {
        pos = m_cursor;
        for (int n = 0; n < 8 && pos < records.size() && records[pos].date < day; ++n)
            ++pos;
        if (pos < records.size() && records[pos].date < day)
            pos = size_t(std::lower_bound(records.begin() + qsizetype(pos), records.end(), day, before) - records.begin());
    } else {
        pos = size_t(std::lower_bound(records.begin(), records.end(), day, before) - records.begin());
    }
    m_cursorDay = day;
    m_cursor = pos;
    int count = 0;
    for (; pos < records.size() && records[pos].date == day; ++pos) {
        if (records[pos].msg == msg)
            ++count;
    }
    return count;
}

bool Collector::add(const Occurrence &o, int spanDays, const QString &summary)
{
    if (!o.date.isValid())
        return true;
    const int index = messageIndex(o, summary);
    Seen &seen = m_seen[size_t(m_lastSeen)];
    const MessageUse &use = m_use[size_t(index)];
    // A day before 1600 still counts for the days after it.
    const qint64 start = daysFromFirst(o.date);
    for (qint64 day = std::max<qint64>(start, m_o.from); day < start + spanDays && day <= m_o.to; ++day) {
        if (seen.contains(StDate(day))) { // this event gave it already
            ++m_r.duplicates;
            continue;
        }
        seen.insert(StDate(day));
        // The how-manieth record of this message on this day the file gives.
        int nth = 1;
        if (use.shared) {
            const quint64 key = (quint64(quint32(index)) << 32) | quint32(day);
            const bool first = use.identity == m_identity;
            if (first)
                nth += m_others.value(key);
            else
                nth = (m_seen[size_t(use.seen)].contains(StDate(day)) ? 1 : 0) + ++m_others[key];
        }
        if (inStore(StDate(day), m_msgs.at(index)) >= nth) {
            ++m_r.duplicates;
            continue;
        }
        if (m_new.size() >= size_t(MaxNewRecords))
            return fail(QStringLiteral("The file would add more than %1 events; choose a shorter date range.")
                            .arg(QLocale(QLocale::English).toString(MaxNewRecords)));
        m_new.push_back({StDate(day), index, int(m_carried.size()) - 1});
    }
    return true;
}

// A rule with nothing but a frequency, an interval and an end.
bool onlyInterval(const icalrecurrencetype &rule)
{
    if (rule.rscale && *rule.rscale)
        return false;
    return rule.by_second[0] == ICAL_RECURRENCE_ARRAY_MAX && rule.by_minute[0] == ICAL_RECURRENCE_ARRAY_MAX
           && rule.by_hour[0] == ICAL_RECURRENCE_ARRAY_MAX && rule.by_day[0] == ICAL_RECURRENCE_ARRAY_MAX
           && rule.by_month_day[0] == ICAL_RECURRENCE_ARRAY_MAX && rule.by_year_day[0] == ICAL_RECURRENCE_ARRAY_MAX
           && rule.by_week_no[0] == ICAL_RECURRENCE_ARRAY_MAX && rule.by_month[0] == ICAL_RECURRENCE_ARRAY_MAX
           && rule.by_set_pos[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

// A daily or weekly rule with nothing but an interval and an end: its dates
// are DTSTART plus whole steps, as the iterator would give them.
bool plainSteps(const icalrecurrencetype &rule)
{
    return (rule.freq == ICAL_DAILY_RECURRENCE || rule.freq == ICAL_WEEKLY_RECURRENCE) && onlyInterval(rule);
}

// A weekly rule on plain weekdays (no ordinals) and nothing else but an
// interval, a week start and an end.
bool weeklyOnWeekdays(const icalrecurrencetype &rule)
{
    if (rule.freq != ICAL_WEEKLY_RECURRENCE || (rule.rscale && *rule.rscale) || rule.by_day[0] == ICAL_RECURRENCE_ARRAY_MAX)
        return false;
    for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        if (icalrecurrencetype_day_position(rule.by_day[i]) != 0)
            return false;
    icalrecurrencetype others = rule;
    others.by_day[0] = ICAL_RECURRENCE_ARRAY_MAX;
    return onlyInterval(others);
}

// Seconds in one period of a rule that repeats within a day; 0 for the others.
qint64 secondsPerPeriod(icalrecurrencetype_frequency freq)
{
    switch (freq) {
    case ICAL_HOURLY_RECURRENCE: return 3600;
    case ICAL_MINUTELY_RECURRENCE: return 60;
    case ICAL_SECONDLY_RECURRENCE: return 1;
    default: return 0;
    }
}

template<size_t N> int listSize(const short (&a)[N])
{
    int n = 0;
    while (size_t(n) < N && a[n] != ICAL_RECURRENCE_ARRAY_MAX)
        ++n;
    return std::max(1, n);
}

// The occurrences after DTSTART of a rule stepping stepDays at a time, from
// the day first to the day last (both included), in the wall-clock frame of
// DTSTART like the iterator's. count and until end it as they end a rule; a
// step counts against maxSteps as an iterator step does. The calendar is
// Gregorian throughout, so no frame shifting is needed.
bool Collector::followSteps(const icaltimetype &dtstart, int stepDays, int count, bool hasUntil, qint64 untilKey,
                            QDate first, QDate last, const std::function<bool(const icaltimetype &)> &take)
{
    const qint64 start = QDate(dtstart.year, dtstart.month, dtstart.day).toJulianDay();
    const qint64 from = std::max(start + 1, first.toJulianDay());
    const qint64 to = last.toJulianDay();
    // The first step on or after from.
    qint64 emitted = 1 + (from - start + stepDays - 1) / stepDays; // with DTSTART
    qint64 day = start + (emitted - 1) * stepDays;
    // Room for the dates at once, rather than growing the list step by step.
    qint64 expected = day <= to ? (to - day) / stepDays + 1 : 0;
    if (count > 0)
        expected = std::min<qint64>(expected, std::max<qint64>(0, count - emitted + 1));
    const size_t room = size_t(std::min<qint64>(qint64(m_pending.size()) + expected, MaxNewRecords));
    if (room > m_pending.capacity())
        m_pending.reserve(room);
    icaltimetype t = dtstart;
    for (; day <= to; day += stepDays, ++emitted) {
        if (count > 0 && emitted > count)
            break;
        if (++m_steps > m_o.maxSteps)
            return fail(QStringLiteral("The repeat rules of the file give too many dates to follow; choose a "
                                       "shorter date range."));
        QDate::fromJulianDay(day).getDate(&t.year, &t.month, &t.day);
        if (hasUntil && wallSeconds(t) > untilKey)
            break;
        if (!take(t))
            return false;
    }
    return true;
}

// The occurrences after DTSTART of a weekly rule on plain weekdays: each
// selected week (every interval-th from DTSTART's, weeks beginning on WKST)
// gives its days in order, found by arithmetic. libical's iterator spends
// microseconds on each date, and gets WKST with an interval wrong. Without a
// count the walk starts at the last selected week before `first`.
bool Collector::followWeekdays(const icaltimetype &dtstart, const icalrecurrencetype &rule, int count, bool hasUntil,
                               qint64 untilKey, QDate first, QDate last,
                               const std::function<bool(const icaltimetype &)> &take)
{
    // Julian day numbers modulo 7 count Monday as 0; libical counts Sunday as 1.
    const auto mondayBased = [](int icalWeekday) { return (icalWeekday + 5) % 7; };
    const int wkst = rule.week_start == ICAL_NO_WEEKDAY ? 0 : mondayBased(rule.week_start);
    std::vector<int> offsets; // days after the week's first, in order
    for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        offsets.push_back((mondayBased(icalrecurrencetype_day_day_of_week(rule.by_day[i])) - wkst + 7) % 7);
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    const qint64 start = QDate(dtstart.year, dtstart.month, dtstart.day).toJulianDay();
    const qint64 step = 7 * qint64(std::max<short>(1, rule.interval));
    qint64 week = start - ((start % 7) - wkst + 7) % 7;
    const qint64 to = last.toJulianDay();
    if (count <= 0) {
        const qint64 before = first.toJulianDay() - 7;
        if (before > week)
            week += (before - week) / step * step;
    }
    qint64 emitted = 1; // DTSTART is the first occurrence
    icaltimetype t = dtstart;
    for (; week <= to; week += step) {
        for (const int offset : offsets) {
            const qint64 day = week + offset;
            if (day <= start)
                continue;
            if (day > to || (count > 0 && ++emitted > count))
                return true;
            if (++m_steps > m_o.maxSteps)
                return fail(QStringLiteral("The repeat rules of the file give too many dates to follow; choose a "
                                           "shorter date range."));
            QDate::fromJulianDay(day).getDate(&t.year, &t.month, &t.day);
            if (hasUntil && wallSeconds(t) > untilKey)
                return true;
            if (!take(t))
                return false;
        }
    }
    return true;
}

// A rule that repeats every so many hours, minutes or seconds and nothing
// else: on each of the viewer's days its first time that day, found by
// arithmetic instead of by visiting every time. Zoned and UTC times step in
// real time, floating ones on their own clock (which is the viewer's).
bool Collector::followWithinDays(const icaltimetype &dtstart, qint64 step, int count, bool hasUntil, qint64 untilKey,
                                 const std::function<bool(const icaltimetype &)> &take)
{
    const bool floating = !dtstart.zone && !icaltime_is_utc(dtstart);
    const icaltimetype s = floating || icaltime_is_utc(dtstart)
                               ? dtstart
                               : convertedTo(dtstart, icaltimezone_get_utc_timezone());
    // Moments as seconds from Julian day 0.
    const qint64 s0 = QDate(s.year, s.month, s.day).toJulianDay() * 86400 + s.hour * 3600 + s.minute * 60 + s.second;
    const auto dayStart = [&](qint64 jd) {
        if (floating)
            return jd * 86400;
        return m_clock.dayStart(QDate::fromJulianDay(jd)) + EpochJulian * 86400;
    };
    const auto dayOfMoment = [&](qint64 m) {
        if (floating)
            return m >= 0 ? m / 86400 : -((-m + 86399) / 86400);
        return m_clock.at(m - EpochJulian * 86400).first.toJulianDay();
    };
    const auto moment = [&](qint64 m) {
        icaltimetype t = dtstart;
        const qint64 jd = m >= 0 ? m / 86400 : -((-m + 86399) / 86400);
        const int secs = int(m - jd * 86400);
        QDate::fromJulianDay(jd).getDate(&t.year, &t.month, &t.day);
        t.hour = secs / 3600;
        t.minute = secs / 60 % 60;
        t.second = secs % 60;
        if (floating)
            return t;
        t.zone = icaltimezone_get_utc_timezone();
        return icaltime_is_utc(dtstart) ? t : convertedTo(t, dtstart.zone);
    };
    const auto firstStepAt = [&](qint64 m) { return m <= s0 ? qint64(0) : (m - s0 + step - 1) / step; };
    qint64 jd = std::max(dayOfMoment(s0), FirstDayJulian + qint64(m_o.from));
    const qint64 lastJd = FirstDayJulian + qint64(m_o.to);
    while (jd <= lastJd) {
        const qint64 end = dayStart(jd + 1);
        const QDate day = QDate::fromJulianDay(jd);
        for (qint64 k = firstStepAt(dayStart(jd)); s0 + k * step < end; ++k) {
            if (count > 0 && k >= count)
                return true;
            if (++m_steps > m_o.maxSteps)
                return fail(QStringLiteral("The repeat rules of the file give too many dates to follow; choose a "
                                           "shorter date range."));
            const icaltimetype t = moment(s0 + k * step);
            if (hasUntil && wallSeconds(t) > untilKey)
                return true;
            if (!take(t))
                return false;
            // Taken, or the day has its time already; else left out by an
            // EXDATE, and the next time that day counts.
            if (!m_pending.empty() && m_pending.back().date == day)
                break;
        }
        const qint64 k = firstStepAt(end);
        if (count > 0 && k >= count)
            break;
        jd = std::max(jd + 1, dayOfMoment(s0 + k * step));
    }
    return true;
}

bool Collector::expand(icalcomponent *ev, const icaltimetype &dtstart, icalrecurrencetype rule, int spanDays,
                       const std::function<bool(const icaltimetype &)> &take)
{
    Q_UNUSED(ev);
    if (rule.freq == ICAL_NO_RECURRENCE)
        return skip(QStringLiteral("its repeat rule cannot be read"));
    const int count = rule.count;
    icaltimetype until = rule.until;
    rule.count = 0;
    rule.until = icaltime_null_time();
    bool hasUntil = !icaltime_is_null_time(until);
    if (hasUntil && !until.is_date && !dtstart.is_date && dtstart.zone && until.zone && until.zone != dtstart.zone)
        until = convertedTo(until, dtstart.zone);
    const qint64 untilKey = hasUntil ? (until.is_date && !dtstart.is_date ? wallSeconds(until) + 86399 : wallSeconds(until)) : 0;
    const int interval = std::max<short>(1, rule.interval);
    const qint64 periodSeconds = secondsPerPeriod(rule.freq);
    if (periodSeconds > 0 && dtstart.is_date)
        return skip(QStringLiteral("its repeat rule repeats within a day, and it has no time"));
    const qint64 units = periodSeconds > 0 ? 146097 * (86400 / periodSeconds) : unitsPerCycle(rule.freq);
    const qint64 anchorStep = qint64(CycleYears) * (interval / std::gcd(qint64(interval), units));

    // Years to enumerate: from the start (with a count every occurrence from
    // DTSTART counts) to the range's end.
    const QDate rangeFirst = QDate(FirstYear, 1, 1).addDays(qint64(m_o.from) - spanDays);
    const int lastYear = std::min(LastYear, hasUntil ? until.year : LastYear);
    int year = count > 0 ? dtstart.year : std::max(dtstart.year, rangeFirst.year());
    const int endYear = std::min(lastYear, QDate(FirstYear, 1, 1).addDays(m_o.to).year());
    if (periodSeconds > 0 && onlyInterval(rule))
        return followWithinDays(dtstart, periodSeconds * interval, count, hasUntil, untilKey, take);
    // A wall-clock time in a zone may fall into a daylight-saving gap, which
    // the iterator moves; those rules stay with it.
    if (plainSteps(rule) && (dtstart.is_date || !dtstart.zone || icaltime_is_utc(dtstart))) {
        const QDate start(dtstart.year, dtstart.month, dtstart.day);
        const QDate first = year > dtstart.year ? QDate(year, 1, 1) : start;
        return followSteps(dtstart, rule.freq == ICAL_WEEKLY_RECURRENCE ? 7 * interval : interval, count, hasUntil,
                           untilKey, first, QDate(endYear, 12, 31), take);
    }
    if (weeklyOnWeekdays(rule) && (dtstart.is_date || !dtstart.zone || icaltime_is_utc(dtstart))) {
        const QDate start(dtstart.year, dtstart.month, dtstart.day);
        const QDate first = year > dtstart.year ? QDate(year, 1, 1) : start;
        return followWeekdays(dtstart, rule, count, hasUntil, untilKey, first, QDate(endYear, 12, 31), take);
    }

    const RuleCheck check(rule, dtstart);
    // Each stretch of years is iterated from an anchor: DTSTART moved by whole
    // cycles of the rule, or, where such cycles are too long for the
    // iterator's years and for rules within a day (whose phase the
    // iterator's restart loses), the last time found, from DTSTART on.
    bool chain = periodSeconds > 0;
    if (chain)
        year = dtstart.year;
    // At most as many steps as the rule can have times over its days.
    const qint64 perDay = periodSeconds > 0
                              ? (86400 / (periodSeconds * interval) + 1)
                                    * (rule.freq == ICAL_HOURLY_RECURRENCE ? listSize(rule.by_minute) * listSize(rule.by_second)
                                       : rule.freq == ICAL_MINUTELY_RECURRENCE ? listSize(rule.by_second)
                                                                               : 1)
                              : qint64(listSize(rule.by_hour)) * listSize(rule.by_minute) * listSize(rule.by_second);
    const auto stepsFrom = [&](int firstYear) {
        return (QDate(endYear, 12, 31).toJulianDay() - QDate(firstYear, 1, 1).toJulianDay() + 2) * perDay + 1000;
    };
    qint64 limit = stepsFrom(year);
    qint64 used = 0;
    bool haveLast = false;
    icaltimetype last = dtstart;
    int emitted = 1; // DTSTART is the first occurrence
    const qint64 startKey = wallSeconds(dtstart);
    qint64 prevKey = startKey;
    const qint64 pastRange = FirstDayJulian + qint64(m_o.to) + 2;
    if (chain && count <= 0) {
        // Without a count, a rule within a day starts from its last whole
        // period before the range (its minutes and seconds, and its phase,
        // those of DTSTART) rather than from DTSTART.
        const qint64 period = periodSeconds * interval;
        const qint64 begin = QDate(dtstart.year, dtstart.month, dtstart.day).toJulianDay() * 86400 + dtstart.hour * 3600
                             + dtstart.minute * 60 + dtstart.second;
        const qint64 before = (rangeFirst.toJulianDay() - 1) * 86400;
        if (before > begin + period) {
            const qint64 move = (before - begin) / period * period;
            icaltimetype a = dtstart;
            icaltime_adjust(&a, int(move / 86400), 0, 0, int(move % 86400));
            last = a;
            haveLast = true;
            prevKey = wallSeconds(a) - 1; // the anchor may itself be a time of the rule
            year = a.year;
            limit = stepsFrom(year);
        }
    }
    const bool timeFromStart = periodSeconds == 0 && rule.by_hour[0] == ICAL_RECURRENCE_ARRAY_MAX
                               && rule.by_minute[0] == ICAL_RECURRENCE_ARRAY_MAX
                               && rule.by_second[0] == ICAL_RECURRENCE_ARRAY_MAX;
    while (year <= endYear) {
        const int chunkEnd = std::min(endYear, year + ChunkYears - 1);
        icaltimetype anchor = dtstart;
        int anchorYear;
        if (chain && haveLast) {
            anchor = last;
            if (timeFromStart && !dtstart.is_date) { // not a time a daylight-saving gap moved
                anchor.hour = dtstart.hour;
                anchor.minute = dtstart.minute;
                anchor.second = dtstart.second;
            }
            anchorYear = last.year;
        } else {
            const qint64 j = chain ? (year - dtstart.year) / anchorStep
                                   : (year > dtstart.year ? (year - 1 - dtstart.year) / anchorStep : 0);
            anchorYear = int(dtstart.year + j * anchorStep);
        }
        const int sMin = CycleYears * ceilDiv(chunkEnd - IteratorLastYear, CycleYears);
        const int sMax = CycleYears * floorDiv(anchorYear - IteratorFirstYear, CycleYears);
        if (sMin > sMax) {
            if (!chain) {
                // Follow the rule from that anchor on, stretch by stretch.
                chain = true;
                year = anchorYear;
                limit = stepsFrom(year);
                continue;
            }
            return skip(QStringLiteral("its repeat rule cannot be followed to %1").arg(chunkEnd));
        }
        const int shift = (0 >= sMin && 0 <= sMax) ? 0 : (sMin > 0 ? sMin : sMax);
        anchor.year = anchorYear - shift;
        icalrecur_iterator *it = icalrecur_iterator_new(rule, anchor);
        if (!it)
            return neverMatches(rule) ? true : skip(QStringLiteral("its repeat rule cannot be followed"));
        icaltimetype chunkStart = anchor;
        if (!chain && year > anchorYear) {
            chunkStart.year = year - shift;
            chunkStart.month = 1;
            chunkStart.day = 1;
            chunkStart.hour = chunkStart.minute = chunkStart.second = 0;
            icalrecur_iterator_set_start(it, chunkStart);
        }
        const qint64 chunkFirstKey = wallSeconds(chunkStart);
        while (true) {
            if (++m_steps > m_o.maxSteps) {
                icalrecur_iterator_free(it);
                return fail(QStringLiteral("The repeat rules of the file give too many dates to follow; choose a "
                                           "shorter date range."));
            }
            if (++used > limit) {
                icalrecur_iterator_free(it);
                return skip(QStringLiteral("its repeat rule gives more times than its days can hold"));
            }
            icaltimetype t = icalrecur_iterator_next(it);
            if (icaltime_is_null_time(t) || t.year > chunkEnd - shift)
                break;
            if (wallSeconds(t) < chunkFirstKey)
                continue;
            t.year += shift;
            const qint64 key = wallSeconds(t);
            if (key == prevKey || (!haveLast && key < prevKey))
                continue; // DTSTART was counted first; a stretch starts at its anchor
            if (QDate(t.year, t.month, t.day).toJulianDay() > pastRange) {
                year = endYear + 1; // past the range on every clock
                break;
            }
            if (hasUntil && key > untilKey) {
                year = endYear + 1; // the rule has ended
                break;
            }
            if (count > 0 && emitted >= count) {
                year = endYear + 1;
                break;
            }
            if (key < prevKey || !check.gives(t)) {
                icalrecur_iterator_free(it);
                return skip(QStringLiteral("libical cannot follow its repeat rule correctly: it gives %1, %2")
                                .arg(QDate(t.year, t.month, t.day).toString(Qt::ISODate),
                                     key < prevKey ? QStringLiteral("out of order") : QStringLiteral("a day the rule does not give")));
            }
            ++emitted;
            prevKey = key;
            last = t;
            haveLast = true;
            if (!take(t)) {
                icalrecur_iterator_free(it);
                return false;
            }
        }
        icalrecur_iterator_free(it);
        if (count > 0 && emitted >= count)
            break;
        if (year <= endYear)
            year = chunkEnd + 1;
    }
    return true;
}

bool Collector::event(icalcomponent *ev, int ordinal)
{
    // The event as messages name it, made only for a message.
    const auto who = [ev, ordinal] { return eventName(ev, ordinal); };
    if (icalcomponent_get_status(ev) == ICAL_STATUS_CANCELLED) {
        ++m_r.cancelledEvents;
        return true;
    }
    icalproperty *startProp = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
    icaltimetype dtstart;
    QString zone;
    if (!startProp) {
        m_r.skippedEvents << QStringLiteral("the event %1 (no start date)").arg(who());
        return true;
    }
    if (!timeOf(startProp, ev, dtstart, &zone))
        return fail(QStringLiteral("The event %1 uses the time zone \"%2\", which the file does not define.")
                        .arg(who(), zone));
    // Not icaltime_is_valid_time(): it refuses every year after 3000, and the
    // calendar (and what we export) runs to 3999.
    if (icaltime_is_null_time(dtstart) || dtstart.is_date < 0 || dtstart.is_date > 1
        || !QDate(dtstart.year, dtstart.month, dtstart.day).isValid()) {
        m_r.skippedEvents << QStringLiteral("the event %1 (no valid start date)").arg(who());
        return true;
    }

    // Days an all-day event covers; timed events go on their start day.
    int spanDays = 1;
    if (dtstart.is_date) {
        icaltimetype end = icalcomponent_get_dtend(ev);
        if (!icaltime_is_null_time(end) && end.is_date) {
            const qint64 days = QDate(dtstart.year, dtstart.month, dtstart.day).daysTo(QDate(end.year, end.month, end.day));
            spanDays = int(std::clamp<qint64>(days, 1, qint64(LastYear - FirstYear + 1) * 366));
        }
    }
    QString summary = name(icalcomponent_get_summary(ev));
    bool hasPri = false, hasRpt = false;
    Carried carried;
    carried.pri = xProperty(ev, PriorityProperty, &hasPri);
    // An all-day event without a title gets a visible one; our own file's
    // event without SUMMARY stands for a record without a message.
    if (dtstart.is_date && !hasPri && summary.trimmed().isEmpty())
        summary = QString::fromLatin1(NoTitle);
    if (!hasPri)
        carried.pri = m_o.priority;
    m_identity = identityOf(ev);
    const QString rpt = xProperty(ev, RepeatProperty, &hasRpt);
    if (hasRpt)
        carried.rpt = rpt.compare(QStringLiteral("TRUE"), Qt::CaseInsensitive) == 0;
    m_carried.push_back(carried);
    m_lastValid = false;

    // Dates left out: EXDATEs and occurrences that another VEVENT replaces,
    // both in the frame of DTSTART.
    QSet<qint64> excludedTimes;
    QSet<qint64> excludedDays;
    auto inFrame = [&](icaltimetype t) {
        if (!t.is_date && !dtstart.is_date && t.zone && dtstart.zone && t.zone != dtstart.zone)
            t = convertedTo(t, dtstart.zone);
        return t;
    };
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_EXDATE_PROPERTY)) {
        icaltimetype t;
        if (!timeOf(p, ev, t, &zone))
            return fail(QStringLiteral("The event %1 uses the time zone \"%2\", which the file does not define.")
                            .arg(who(), zone));
        if (icaltime_is_null_time(t))
            continue;
        t = inFrame(t);
        // A date-time left out of an all-day event (older programs write
        // these) leaves out its date.
        if (t.is_date || dtstart.is_date)
            excludedDays.insert(wallSeconds(t) / 86400);
        else
            excludedTimes.insert(wallSeconds(t));
    }
    // A master event leaves out the occurrences its overrides replace.
    const QString uid = name(icalcomponent_get_uid(ev));
    if (!uid.isEmpty() && !icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY)) {
        for (const icaltimetype &t : m_overridden.value(uid)) {
            const icaltimetype f = inFrame(t);
            if (f.is_date)
                excludedDays.insert(wallSeconds(f) / 86400);
            else
                excludedTimes.insert(wallSeconds(f));
        }
    }
    auto excluded = [&](const icaltimetype &t) {
        const qint64 key = wallSeconds(t);
        if (excludedDays.contains(key / 86400))
            return true;
        if (dtstart.is_date)
            return false;
        return excludedTimes.contains(key);
    };

    // The event's times, collected before any is kept, so that an event
    // libical cannot follow leaves nothing behind. An event that repeats
    // within a day (two times on one day of its own clock) gives one record
    // for each day it occurs on, at its first time that day; a daily one
    // that a change of clocks brings twice onto one of the viewer's days
    // keeps both.
    m_pending.clear();
    bool withinDay = false;
    auto take = [&](const icaltimetype &t) {
        if (excluded(t))
            return true;
        Occurrence o = local(t);
        if (!o.date.isValid())
            return true;
        const qint64 day = daysFromFirst(o.date);
        if (day + spanDays <= m_o.from || day > m_o.to)
            return true;
        o.frameDay = wallSeconds(t) / 86400;
        if (!m_pending.empty() && m_pending.back().frameDay == o.frameDay) {
            withinDay = true;
            if (m_pending.back().date == o.date && !(o.time < m_pending.back().time))
                return true; // a later time of a day that has one
        }
        m_pending.push_back(o);
        return true;
    };
    take(dtstart);
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_RRULE_PROPERTY)) {
        if (expand(ev, dtstart, icalproperty_get_rrule(p), spanDays, take))
            continue;
        if (m_skip.isEmpty())
            return false;
        m_r.skippedEvents << QStringLiteral("the event %1 (%2)").arg(who(), m_skip);
        m_skip.clear();
        m_pending.clear();
        return true;
    }
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
        icaltimetype t = icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time;
        if (icaltime_is_null_time(t))
            continue;
        icalparameter *tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
        if (tzid && !t.is_date) {
            const char *id = icalparameter_get_tzid(tzid);
            icaltimezone *z = nullptr;
            for (icalcomponent *c = ev; c && !z; c = icalcomponent_get_parent(c))
                z = icalcomponent_get_timezone(c, id);
            if (!z)
                z = icaltimezone_get_builtin_timezone(id);
            if (!z)
                return fail(QStringLiteral("The event %1 uses the time zone \"%2\", which the file does not define.")
                                .arg(who(), name(id)));
            t = icaltime_set_timezone(&t, z);
        }
        if (!QDate(t.year, t.month, t.day).isValid())
            continue;
        take(inFrame(t));
    }
    // An event none of whose days falls in the range is counted, so the
    // summary can say why a whole file may add nothing.
    if (m_pending.empty())
        ++m_r.outsideRange;
    const auto earlier = [](const Occurrence &a, const Occurrence &b) {
        return a.date < b.date || (a.date == b.date && a.time < b.time);
    };
    if (!std::is_sorted(m_pending.begin(), m_pending.end(), earlier)) {
        std::stable_sort(m_pending.begin(), m_pending.end(), earlier);
        // Extra dates may share a day with the rule's times.
        std::vector<qint64> days;
        days.reserve(m_pending.size());
        for (const Occurrence &o : m_pending)
            days.push_back(o.frameDay);
        std::sort(days.begin(), days.end());
        withinDay = withinDay || std::adjacent_find(days.begin(), days.end()) != days.end();
    }
    QDate lastDay;
    for (const Occurrence &o : m_pending) {
        if (withinDay && o.date == lastDay)
            continue;
        lastDay = o.date;
        if (!add(o, spanDays, summary))
            return false;
    }
    m_pending.clear();
    return true;
}

bool Collector::run(const std::vector<icalcomponent *> &calendars)
{
    std::vector<icalcomponent *> events;
    for (icalcomponent *cal : calendars) {
        for (icalcomponent *c = icalcomponent_get_first_component(cal, ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(cal, ICAL_ANY_COMPONENT)) {
            // Time zone definitions serve the events, so they are not reported as skipped
            // components.
            const icalcomponent_kind kind = icalcomponent_isa(c);
            if (kind == ICAL_VEVENT_COMPONENT)
                events.push_back(c);
            else if (kind != ICAL_VTIMEZONE_COMPONENT)
                ++m_r.otherComponents;
        }
    }
    m_r.events = int(events.size());
    if (events.empty())
        return fail(QStringLiteral("The file holds no events."));
    // Occurrences that other VEVENTs replace (RECURRENCE-ID).
    for (icalcomponent *ev : events) {
        // A pass of its own, before any event is read, because a replacement may stand after the
        // series it belongs to.
        icalproperty *p = icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY);
        const QString uid = name(icalcomponent_get_uid(ev));
        if (!p || uid.isEmpty())
            continue;
        icaltimetype t;
        // A RECURRENCE-ID whose time zone is unknown is passed over here and replaces nothing.
        if (timeOf(p, ev, t, nullptr) && !icaltime_is_null_time(t))
            m_overridden[uid].push_back(t);
    }
    for (size_t i = 0; i < events.size(); ++i) {
        // Progress is reported before each event, and an answer of false cancels the import.
        if (m_o.progress && !m_o.progress(int(i), int(events.size()))) {
            m_r.cancelled = true;
            return false;
        }
        if (!event(events[i], int(i) + 1))
            return false;
    }
    // The last call reports all events as done and is the final chance to cancel before finish
    // fills the result.
    if (m_o.progress && !m_o.progress(int(events.size()), int(events.size()))) {
        m_r.cancelled = true;
        return false;
    }
    return true;
}

void Collector::finish()
{
    m_r.records = NewRecords(std::move(m_new), std::move(m_msgs), std::move(m_carried));
}

} // namespace

Calendar::Calendar() = default;
Calendar::~Calendar()
{
    // The object owns the whole component tree, and freeing the root frees everything in it.
    if (m_root)
        icalcomponent_free(comp(m_root));
}
// The source is left with a null root, so the tree is freed once.
Calendar::Calendar(Calendar &&other) noexcept : m_root(std::exchange(other.m_root, nullptr)) {}
Calendar &Calendar::operator=(Calendar &&other) noexcept
{
    if (this != &other) {
        if (m_root)
            icalcomponent_free(comp(m_root));
        m_root = std::exchange(other.m_root, nullptr);
    }
    return *this;
}

bool Parse(const QByteArray &bytes, Calendar &out, QString *error, const ReadProgress &progress, bool *cancelled)
{
    auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (cancelled)
        *cancelled = false;
    if (bytes.contains('\0'))
        return refuse(QStringLiteral("It is not an iCalendar file: it holds binary data."));
    // Only text that starts as iCalendar goes further.
    const qsizetype skip = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (!QByteArray::fromRawData(bytes.constData() + skip, std::min<qsizetype>(4096, bytes.size() - skip))
             .trimmed()
             .toUpper()
             .startsWith("BEGIN:VCALENDAR"))
        return refuse(QStringLiteral("It is not an iCalendar file: it does not begin with BEGIN:VCALENDAR."));
    ContentLines lines;
    if (!UnfoldLines(bytes, lines, error))
        return false;

    // The parser is given one content line at a time, so that a long file
    // can show its progress and be cancelled between lines.
    icalerror_set_errors_are_fatal(0);
    icalerror_clear_errno();
    const icalerrorstate es = icalerror_get_error_state(ICAL_MALFORMEDDATA_ERROR);
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, ICAL_ERROR_NONFATAL);
    icalparser *parser = icalparser_new();
    icalcomponent *root = nullptr;
    char *line = lines.text.data();
    char *const end = line + lines.text.size();
    const qint64 total = lines.text.size();
    bool stopped = false;
    for (qsizetype n = 1; line < end; ++n) {
        const size_t length = std::strlen(line);
        if (icalcomponent *c = icalparser_add_line(parser, line)) {
            // Several top-level components go under one XROOT, as libical's
            // own file reading does.
            if (!root) {
                root = c;
            } else if (icalcomponent_isa(root) != ICAL_XROOT_COMPONENT) {
                icalcomponent *x = icalcomponent_new(ICAL_XROOT_COMPONENT);
                icalcomponent_add_component(x, root);
                icalcomponent_add_component(x, c);
                root = x;
            } else {
                icalcomponent_add_component(root, c);
            }
        }
        line += length + 1;
        if (progress && n % 2048 == 0 && !progress(line - lines.text.data(), total)) {
            stopped = true;
            break;
        }
    }
    icalparser_free(parser);
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, es);
    if (stopped || (progress && !progress(total, total))) {
        if (root)
            icalcomponent_free(root);
        if (cancelled)
            *cancelled = true;
        return refuse(QString());
    }
    if (!root || calendarsOf(root).empty()) {
        if (root)
            icalcomponent_free(root);
        return refuse(QStringLiteral("It is not an iCalendar file that can be read: no calendar was found in it."));
    }
    out = Calendar();
    out.m_root = root;
    return true;
}

bool ReadFile(const QString &path, Calendar &out, QString *error, const ReadProgress &progress, bool *cancelled)
{
    if (cancelled)
        *cancelled = false;
    const QString shown = QFileInfo(path).fileName();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot read %1: %2").arg(shown, f.errorString());
        return false;
    }
    const auto tooLarge = [&] {
        if (error)
            *error = QStringLiteral("%1 is too large to import (more than %2 MB).").arg(shown).arg(MaxFileBytes >> 20);
        return false;
    };
    const qint64 size = f.size();
    if (size > MaxFileBytes)
        return tooLarge();
    // Read in pieces: progress for the reading as the first half, the
    // parsing as the second.
    constexpr qint64 Piece = 1 << 20;
    const qint64 expected = std::max<qint64>(1, size);
    QByteArray bytes;
    bytes.reserve(qsizetype(size));
    for (;;) {
        const QByteArray piece = f.read(Piece);
        if (piece.isEmpty()) {
            if (f.error() != QFileDevice::NoError) {
                if (error)
                    *error = QStringLiteral("Cannot read %1: %2").arg(shown, f.errorString());
                return false;
            }
            break;
        }
        bytes += piece;
        if (bytes.size() > MaxFileBytes) // grew while being read
            return tooLarge();
        if (progress && !progress(std::min<qint64>(bytes.size(), expected), 2 * expected)) {
            if (cancelled)
                *cancelled = true;
            if (error)
                error->clear();
            return false;
        }
    }
    ReadProgress parsing;
    if (progress) {
        const qint64 read = std::max<qint64>(1, bytes.size());
        parsing = [&progress, read](qint64 done, qint64 total) {
            return progress(read + read * done / std::max<qint64>(1, total), 2 * read);
        };
    }
    QString why;
    bool stopped = false;
    if (!Parse(bytes, out, &why, parsing, &stopped)) {
        if (cancelled)
            *cancelled = stopped;
        if (error)
            *error = stopped ? QString() : shown + QStringLiteral(": ") + why;
        return false;
    }
    return true;
}

// Rules are not followed, so last can be too early: a rule with a COUNT does not move it, and
// extra dates are not looked at. Events without a usable start are counted but do not affect the
// range.
Contents Describe(const Calendar &calendar)
{
    Contents c;
    for (icalcomponent *cal : calendarsOf(comp(calendar.root()))) {
        if (c.calendarName.isEmpty())
            c.calendarName = xProperty(cal, "X-WR-CALNAME").simplified();
        for (icalcomponent *ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); ev;
             ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
            ++c.events;
            const icaltimetype s = icalcomponent_get_dtstart(ev);
            const StDate first = dayOf(s.year, s.month, s.day);
            if (first == BadDate)
                continue;
            StDate last = first;
            const icaltimetype e = icalcomponent_get_dtend(ev);
            if (s.is_date && e.is_date && !icaltime_is_null_time(e)) {
                const StDate end = dayOf(e.year, e.month, e.day);
                // The end day itself is not covered, so an event from 3 May to 5 May ends on 4
                // May.
                if (end != BadDate && end > first)
                    last = end - 1;
            }
            for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY); p;
                 p = icalcomponent_get_next_property(ev, ICAL_RRULE_PROPERTY)) {
                const icalrecurrencetype r = icalproperty_get_rrule(p);
                if (!icaltime_is_null_time(r.until)) {
                    const StDate u = dayOf(r.until.year, r.until.month, r.until.day);
                    // An UNTIL outside the supported years is ignored, and last stays as it was.
                    if (u != BadDate)
                        last = std::max(last, u);
                } else if (r.count <= 0) {
                    c.repeatsWithoutEnd = true;
                }
            }
            c.first = c.first == BadDate ? first : std::min(c.first, first);
            c.last = c.last == BadDate ? last : std::max(c.last, last);
        }
    }
    return c;
}

ImportResult Collect(const Calendar &calendar, const EventStore &store, const ImportOptions &options)
{
    ImportResult r;
    if (calendar.isNull()) {
        r.error = QStringLiteral("No calendar was read.");
        return r;
    }
    const auto inYears = [](StDate d) { return d != BadDate && d >= dayOf(FirstYear, 1, 1) && d <= dayOf(LastYear, 12, 31); };
    if (!inYears(options.from) || !inYears(options.to) || options.from > options.to) {
        r.error = QStringLiteral("The date range must run forward within the years %1 to %2.").arg(FirstYear).arg(LastYear);
        return r;
    }
    r.from = options.from;
    r.to = options.to;
    Collector collector(store, options, r);
    if (!collector.run(calendarsOf(comp(calendar.root())))) {
        if (r.cancelled)
            r.error.clear();
        return r;
    }
    collector.finish();
    r.ok = true;
    return r;
}

void NewRecords::add(const EventRecord &record)
{
    m_entries.push_back({record.date, int(m_messages.size()), int(m_fields.size())});
    m_messages << record.msg;
    m_fields.push_back({record.pri, record.rpt});
}

EventRecord NewRecords::record(size_t i) const
{
    const Entry &e = m_entries[i];
    const Fields &f = m_fields[size_t(e.fields)];
    return {e.date, m_messages[e.msg], f.pri, f.rpt};
}

std::vector<EventRecord> NewRecords::all() const
{
    std::vector<EventRecord> out;
    out.reserve(m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i)
        out.push_back(record(i));
    return out;
}

// Meant for the store that Collect looked at, unchanged since: duplicates are not checked again
// here. Returns the number of records handed over.
int Apply(EventStore &store, const ImportResult &result)
{
    if (!result.ok || result.records.empty())
        return 0;
    store.mergeInRecords(result.records);
    return int(result.records.size());
}

QString SummaryText(const ImportResult &result)
{
    QString text = QStringLiteral("%1 event%2 read: %3 added, %4 already there")
                       .arg(result.events)
                       .arg(result.events == 1 ? "" : "s")
                       .arg(result.records.size())
                       .arg(result.duplicates);
    QStringList skipped;
    if (result.outsideRange > 0)
        skipped << QStringLiteral("%1 outside the range %2 to %3")
                       .arg(result.outsideRange)
                       .arg(StDateToText(result.from), StDateToText(result.to));
    if (result.cancelledEvents > 0)
        skipped << QStringLiteral("%1 cancelled").arg(result.cancelledEvents);
    if (result.otherComponents > 0)
        skipped << QStringLiteral("%1 not an event (to-dos, journal entries and others)").arg(result.otherComponents);
    skipped << result.skippedEvents;
    if (!skipped.isEmpty())
        text += QStringLiteral("; skipped: ") + skipped.join(QStringLiteral(", "));
    return text + QLatin1Char('.');
}

QString MessageText(const QString &text)
{
    // Printable ASCII, the usual title, is its own composed form and code
    // page text: only its width is cut.
    bool plain = true;
    for (const QChar c : text)
        plain = plain && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (plain)
        return text.size() > EventMsgWidth ? text.left(EventMsgWidth) : text;
    // Composed first: an accent written as a letter of its own has no place
    // in the code page, the composed letter has.
    QString flat = text.normalized(QString::NormalizationForm_C);
    for (QChar &c : flat) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar::LineSeparator || c == QChar::ParagraphSeparator
            || c.category() == QChar::Separator_Space)
            c = QLatin1Char(' ');
    }
    return DecodeWindows1252(EncodeWindows1252(EventFile::cutToWidth(flat, EventMsgWidth)));
}

std::pair<StDate, StDate> DefaultImportRange(StDate today)
{
    const int year = StDateToDMY(today).year;
    // In the last supported year the range ends with that year, since the next one would be
    // refused by Collect.
    return {DMYToStDate(1, 1, year, 0), DMYToStDate(31, 12, std::min(LastYear, year + 1), 0)};
}

} // namespace Tarnwick::Ics
