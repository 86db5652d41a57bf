#include "events/IcsImport.h"

#include "core/CodePage1252.h"
#include "core/FormatSettings.h"
#include "events/EventAccess.h"
#include "events/EventFile.h"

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
#include <numeric>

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
constexpr int ChunkYears = 100;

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

int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int ceilDiv(int a, int b) { return -floorDiv(-a, b); }

// Units of a frequency in 400 years: a rule moved by a multiple of 400 years
// that is also a whole number of its intervals gives the same dates.
qint64 unitsPerCycle(icalrecurrencetype_frequency freq)
{
    switch (freq) {
    case ICAL_DAILY_RECURRENCE: return 146097;
    case ICAL_WEEKLY_RECURRENCE: return 20871;
    case ICAL_MONTHLY_RECURRENCE: return 4800;
    default: return 400;
    }
}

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
    const qint64 days = qint64(t.year) * 372 + (t.month - 1) * 31 + (t.day - 1); // ordered, not exact
    return days * 86400 + (t.is_date ? 0 : t.hour * 3600 + t.minute * 60 + t.second);
}

struct Occurrence {
    QDate date;
    QTime time; // invalid for all-day events
};

class Collector {
public:
    Collector(const EventStore &store, const ImportOptions &o, ImportResult &r) : m_store(store), m_o(o), m_r(r)
    {
        m_timeFormat = o.timeFormat.isEmpty() ? FormatSettings().locale.timeFormat(QLocale::ShortFormat) : o.timeFormat;
        m_rangeDays = qint64(o.to) - o.from + 1;
    }

    bool run(const std::vector<icalcomponent *> &calendars);

private:
    bool event(icalcomponent *ev, int ordinal);
    bool expand(icalcomponent *ev, const icaltimetype &dtstart, icalrecurrencetype rule, int spanDays,
                const std::function<bool(const icaltimetype &)> &take, const QString &who);
    bool fail(const QString &text)
    {
        m_r.error = text;
        return false;
    }
    Occurrence local(const icaltimetype &t) const;
    bool add(const Occurrence &o, int spanDays, const QString &summary);
    int messageIndex(const Occurrence &o, const QString &summary);
    bool inStore(StDate day, const QString &msg);
    bool followSteps(const icaltimetype &dtstart, int stepDays, int count, bool hasUntil, qint64 untilKey,
                     QDate first, QDate last, const std::function<bool(const icaltimetype &)> &take);

    const EventStore &m_store;
    const ImportOptions &m_o;
    ImportResult &m_r;
    QString m_timeFormat;
    qint64 m_rangeDays = 0;
    qint64 m_steps = 0;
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
            if (!ordered.empty() && day <= ordered.back() && std::binary_search(ordered.begin(), ordered.end(), day))
                return true;
            return !other.isEmpty() && other.contains(day);
        }
        void insert(StDate day)
        {
            if (ordered.empty() || day > ordered.back())
                ordered.push_back(day);
            else
                other.insert(day);
        }
    };
    std::vector<Seen> m_seen; // by message index
    // The message of the event being read for its last start time: the
    // occurrences of one event nearly all share it.
    bool m_lastValid = false;
    QTime m_lastTime;
    int m_lastIndex = -1;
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
    icaltimetype u = t;
    if (!icaltime_is_utc(u))
        u = icaltime_convert_to_zone(t, icaltimezone_get_utc_timezone());
    const QDateTime there = QDateTime(QDate(u.year, u.month, u.day), QTime(u.hour, u.minute, qBound(0, u.second, 59)),
                                      QTimeZone::utc())
                                .toTimeZone(m_o.userZone);
    o.date = there.date();
    o.time = there.time();
    return o;
}

int Collector::messageIndex(const Occurrence &o, const QString &summary)
{
    if (m_lastValid && o.time == m_lastTime)
        return m_lastIndex;
    QString text = summary;
    if (o.time.isValid()) {
        text = FormatSettings().locale.toString(o.time, m_timeFormat) + QLatin1Char(' ') + summary;
    }
    const QString msg = MessageText(text);
    auto found = m_msgIndex.constFind(msg);
    int index;
    if (found == m_msgIndex.constEnd()) {
        index = int(m_msgs.size());
        m_msgs << msg;
        m_msgIndex.insert(msg, index);
        m_seen.emplace_back();
    } else {
        index = *found;
    }
    m_lastValid = true;
    m_lastTime = o.time;
    m_lastIndex = index;
    return index;
}

// Whether the store holds msg on day. Days mostly come in order, so the
// search goes on from the last day's place instead of over the whole store.
bool Collector::inStore(StDate day, const QString &msg)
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
    for (; pos < records.size() && records[pos].date == day; ++pos) {
        if (records[pos].msg == msg)
            return true;
    }
    return false;
}

bool Collector::add(const Occurrence &o, int spanDays, const QString &summary)
{
    if (!o.date.isValid())
        return true;
    const int index = messageIndex(o, summary);
    Seen &seen = m_seen[size_t(index)];
    // A day before 1600 still counts for the days after it.
    const qint64 start = daysFromFirst(o.date);
    for (qint64 day = std::max<qint64>(start, m_o.from); day < start + spanDays && day <= m_o.to; ++day) {
        if (seen.contains(StDate(day)))
            continue;
        seen.insert(StDate(day));
        if (inStore(StDate(day), m_msgs.at(index))) {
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

// A daily or weekly rule with nothing but an interval and an end: its dates
// are DTSTART plus whole steps, as the iterator would give them.
bool plainSteps(const icalrecurrencetype &rule)
{
    if (rule.freq != ICAL_DAILY_RECURRENCE && rule.freq != ICAL_WEEKLY_RECURRENCE)
        return false;
    if (rule.rscale && *rule.rscale)
        return false;
    return rule.by_second[0] == ICAL_RECURRENCE_ARRAY_MAX && rule.by_minute[0] == ICAL_RECURRENCE_ARRAY_MAX
           && rule.by_hour[0] == ICAL_RECURRENCE_ARRAY_MAX && rule.by_day[0] == ICAL_RECURRENCE_ARRAY_MAX
           && rule.by_month_day[0] == ICAL_RECURRENCE_ARRAY_MAX && rule.by_year_day[0] == ICAL_RECURRENCE_ARRAY_MAX
           && rule.by_week_no[0] == ICAL_RECURRENCE_ARRAY_MAX && rule.by_month[0] == ICAL_RECURRENCE_ARRAY_MAX
           && rule.by_set_pos[0] == ICAL_RECURRENCE_ARRAY_MAX;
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
    // Room for the records at once, rather than growing the list step by step.
    qint64 expected = day <= to ? (to - day) / stepDays + 1 : 0;
    if (count > 0)
        expected = std::min<qint64>(expected, std::max<qint64>(0, count - emitted + 1));
    const size_t room = size_t(std::min<qint64>(qint64(m_new.size()) + expected, MaxNewRecords));
    if (room > m_new.capacity())
        m_new.reserve(room);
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

bool Collector::expand(icalcomponent *ev, const icaltimetype &dtstart, icalrecurrencetype rule, int spanDays,
                       const std::function<bool(const icaltimetype &)> &take, const QString &who)
{
    Q_UNUSED(ev);
    if (rule.freq == ICAL_NO_RECURRENCE)
        return fail(QStringLiteral("The event %1 has a repeat rule that cannot be read.").arg(who));
    if (rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE
        || rule.freq == ICAL_HOURLY_RECURRENCE)
        return fail(QStringLiteral("The event %1 repeats more often than once a day; nothing was imported.").arg(who));
    const int count = rule.count;
    icaltimetype until = rule.until;
    rule.count = 0;
    rule.until = icaltime_null_time();
    bool hasUntil = !icaltime_is_null_time(until);
    if (hasUntil && !until.is_date && !dtstart.is_date && dtstart.zone && until.zone && until.zone != dtstart.zone)
        until = icaltime_convert_to_zone(until, const_cast<icaltimezone *>(dtstart.zone));
    const qint64 untilKey = hasUntil ? (until.is_date && !dtstart.is_date ? wallSeconds(until) + 86399 : wallSeconds(until)) : 0;
    const int interval = std::max<short>(1, rule.interval);
    const qint64 units = unitsPerCycle(rule.freq);
    const qint64 anchorStep = qint64(CycleYears) * (interval / std::gcd(qint64(interval), units));

    // Years to enumerate: from the start (with a count every occurrence from
    // DTSTART counts) to the range's end.
    const QDate rangeFirst = QDate(FirstYear, 1, 1).addDays(qint64(m_o.from) - spanDays);
    const int lastYear = std::min(LastYear, hasUntil ? until.year : LastYear);
    int year = count > 0 ? dtstart.year : std::max(dtstart.year, rangeFirst.year());
    const int endYear = std::min(lastYear, QDate(FirstYear, 1, 1).addDays(m_o.to).year());
    // A wall-clock time in a zone may fall into a daylight-saving gap, which
    // the iterator moves; those rules stay with it.
    if (plainSteps(rule) && (dtstart.is_date || !dtstart.zone || icaltime_is_utc(dtstart))) {
        const QDate start(dtstart.year, dtstart.month, dtstart.day);
        const QDate first = year > dtstart.year ? QDate(year, 1, 1) : start;
        return followSteps(dtstart, rule.freq == ICAL_WEEKLY_RECURRENCE ? 7 * interval : interval, count, hasUntil,
                           untilKey, first, QDate(endYear, 12, 31), take);
    }
    int emitted = 1; // DTSTART is the first occurrence
    const qint64 startKey = wallSeconds(dtstart);
    for (; year <= endYear; year += ChunkYears) {
        const int chunkEnd = std::min(endYear, year + ChunkYears - 1);
        // The anchor: DTSTART moved by whole cycles of the rule, at or before the chunk.
        qint64 j = year > dtstart.year ? (year - 1 - dtstart.year) / anchorStep : 0;
        const int anchorYear = int(dtstart.year + j * anchorStep);
        const int sMin = CycleYears * ceilDiv(chunkEnd - IteratorLastYear, CycleYears);
        const int sMax = CycleYears * floorDiv(anchorYear - IteratorFirstYear, CycleYears);
        if (sMin > sMax)
            return fail(QStringLiteral("The repeat rule of the event %1 cannot be followed to %2; choose a shorter "
                                       "date range.").arg(who).arg(chunkEnd));
        const int shift = (0 >= sMin && 0 <= sMax) ? 0 : (sMin > 0 ? sMin : sMax);
        icaltimetype anchor = dtstart;
        anchor.year = anchorYear - shift;
        icalrecur_iterator *it = icalrecur_iterator_new(rule, anchor);
        if (!it)
            return fail(QStringLiteral("The event %1 has a repeat rule that cannot be read.").arg(who));
        icaltimetype chunkStart = anchor;
        if (year > anchorYear) {
            chunkStart.year = year - shift;
            chunkStart.month = 1;
            chunkStart.day = 1;
            chunkStart.hour = chunkStart.minute = chunkStart.second = 0;
            icalrecur_iterator_set_start(it, chunkStart);
        }
        const qint64 chunkFirstKey = wallSeconds(chunkStart);
        bool done = false;
        while (!done) {
            if (++m_steps > m_o.maxSteps) {
                icalrecur_iterator_free(it);
                return fail(QStringLiteral("The repeat rules of the file give too many dates to follow; choose a "
                                           "shorter date range."));
            }
            icaltimetype t = icalrecur_iterator_next(it);
            if (icaltime_is_null_time(t) || t.year > chunkEnd - shift)
                break;
            if (wallSeconds(t) < chunkFirstKey)
                continue;
            t.year += shift;
            const qint64 key = wallSeconds(t);
            if (key <= startKey)
                continue; // DTSTART itself was counted first
            if (hasUntil && key > untilKey) {
                year = endYear + 1; // the rule has ended
                break;
            }
            if (count > 0 && emitted >= count) {
                year = endYear + 1;
                break;
            }
            ++emitted;
            if (!take(t)) {
                icalrecur_iterator_free(it);
                return false;
            }
        }
        icalrecur_iterator_free(it);
        if (count > 0 && emitted >= count)
            break;
    }
    return true;
}

bool Collector::event(icalcomponent *ev, int ordinal)
{
    const QString who = eventName(ev, ordinal);
    if (icalcomponent_get_status(ev) == ICAL_STATUS_CANCELLED) {
        ++m_r.cancelledEvents;
        return true;
    }
    icalproperty *startProp = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
    icaltimetype dtstart;
    QString zone;
    if (!startProp)
        return fail(QStringLiteral("The event %1 has no start date.").arg(who));
    if (!timeOf(startProp, ev, dtstart, &zone))
        return fail(QStringLiteral("The event %1 uses the time zone \"%2\", which the file does not define.")
                        .arg(who, zone));
    // Not icaltime_is_valid_time(): it refuses every year after 3000, and the
    // calendar (and what we export) runs to 3999.
    if (icaltime_is_null_time(dtstart) || dtstart.is_date < 0 || dtstart.is_date > 1
        || !QDate(dtstart.year, dtstart.month, dtstart.day).isValid())
        return fail(QStringLiteral("The event %1 has no valid start date.").arg(who));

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
    if (!hasPri)
        carried.pri = m_o.priority;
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
            t = icaltime_convert_to_zone(t, const_cast<icaltimezone *>(dtstart.zone));
        return t;
    };
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_EXDATE_PROPERTY)) {
        icaltimetype t;
        if (!timeOf(p, ev, t, &zone))
            return fail(QStringLiteral("The event %1 uses the time zone \"%2\", which the file does not define.")
                            .arg(who, zone));
        if (icaltime_is_null_time(t))
            continue;
        t = inFrame(t);
        if (t.is_date)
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

    qint64 inRange = 0;
    bool tooMany = false;
    auto take = [&](const icaltimetype &t) {
        if (excluded(t))
            return true;
        const Occurrence o = local(t);
        if (o.date.isValid()) {
            const qint64 day = daysFromFirst(o.date);
            if (day + spanDays > m_o.from && day <= m_o.to && ++inRange > m_rangeDays) {
                tooMany = true;
                return false;
            }
        }
        return add(o, spanDays, summary);
    };
    if (!take(dtstart))
        return tooMany ? fail(QStringLiteral("The event %1 repeats more than once a day; nothing was imported.").arg(who))
                       : false;
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_RRULE_PROPERTY)) {
        if (!expand(ev, dtstart, icalproperty_get_rrule(p), spanDays, take, who))
            return tooMany ? fail(QStringLiteral("The event %1 repeats more than once a day; nothing was imported.")
                                      .arg(who))
                           : false;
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
                                .arg(who, name(id)));
            t = icaltime_set_timezone(&t, z);
        }
        if (!QDate(t.year, t.month, t.day).isValid())
            continue;
        if (!take(inFrame(t)))
            return tooMany ? fail(QStringLiteral("The event %1 repeats more than once a day; nothing was imported.")
                                      .arg(who))
                           : false;
    }
    return true;
}

bool Collector::run(const std::vector<icalcomponent *> &calendars)
{
    std::vector<icalcomponent *> events;
    for (icalcomponent *cal : calendars) {
        for (icalcomponent *c = icalcomponent_get_first_component(cal, ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(cal, ICAL_ANY_COMPONENT)) {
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
        icalproperty *p = icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY);
        const QString uid = name(icalcomponent_get_uid(ev));
        if (!p || uid.isEmpty())
            continue;
        icaltimetype t;
        if (timeOf(p, ev, t, nullptr) && !icaltime_is_null_time(t))
            m_overridden[uid].push_back(t);
    }
    for (size_t i = 0; i < events.size(); ++i) {
        if (m_o.progress && !m_o.progress(int(i), int(events.size()))) {
            m_r.cancelled = true;
            return false;
        }
        if (!event(events[i], int(i) + 1))
            return false;
    }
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

bool isUtf8(const QByteArray &bytes, int *badLine)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (!decoder.hasError())
        return true;
    // The first line that does not decode, for the message.
    int line = 1;
    qsizetype start = 0;
    while (start <= bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        (void)QString(d.decode(bytes.mid(start, end - start)));
        if (d.hasError())
            break;
        ++line;
        start = end + 1;
    }
    *badLine = line;
    return false;
}

} // namespace

Calendar::Calendar() = default;
Calendar::~Calendar()
{
    if (m_root)
        icalcomponent_free(comp(m_root));
}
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

bool Parse(const QByteArray &bytes, Calendar &out, QString *error)
{
    auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (bytes.contains('\0'))
        return refuse(QStringLiteral("It is not an iCalendar file: it holds binary data."));
    int badLine = 0;
    if (!isUtf8(bytes, &badLine))
        return refuse(QStringLiteral("It is not an iCalendar file in UTF-8: line %1 is in another encoding.").arg(badLine));
    // Only text that starts as iCalendar goes to the parser.
    // Copied: the parser reads to a terminating NUL, which bytes handed in
    // from outside (a mapped file, raw data) need not have.
    const qsizetype skip = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const QByteArray text(bytes.constData() + skip, bytes.size() - skip);
    if (!text.left(4096).trimmed().toUpper().startsWith("BEGIN:VCALENDAR"))
        return refuse(QStringLiteral("It is not an iCalendar file: it does not begin with BEGIN:VCALENDAR."));
    icalerror_set_errors_are_fatal(0);
    icalerror_clear_errno();
    icalcomponent *root = icalparser_parse_string(text.constData());
    if (!root || calendarsOf(root).empty()) {
        if (root)
            icalcomponent_free(root);
        return refuse(QStringLiteral("It is not an iCalendar file that can be read: no calendar was found in it."));
    }
    out = Calendar();
    out.m_root = root;
    return true;
}

bool ReadFile(const QString &path, Calendar &out, QString *error)
{
    const QString shown = QFileInfo(path).fileName();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot read %1: %2").arg(shown, f.errorString());
        return false;
    }
    if (f.size() > MaxFileBytes) {
        if (error)
            *error = QStringLiteral("%1 is too large to import (more than %2 MB).").arg(shown).arg(MaxFileBytes >> 20);
        return false;
    }
    const QByteArray bytes = f.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes) { // grew while being read
        if (error)
            *error = QStringLiteral("%1 is too large to import (more than %2 MB).").arg(shown).arg(MaxFileBytes >> 20);
        return false;
    }
    QString why;
    if (!Parse(bytes, out, &why)) {
        if (error)
            *error = shown + QStringLiteral(": ") + why;
        return false;
    }
    return true;
}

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
                if (end != BadDate && end > first)
                    last = end - 1;
            }
            for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY); p;
                 p = icalcomponent_get_next_property(ev, ICAL_RRULE_PROPERTY)) {
                const icalrecurrencetype r = icalproperty_get_rrule(p);
                if (!icaltime_is_null_time(r.until)) {
                    const StDate u = dayOf(r.until.year, r.until.month, r.until.day);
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
    if (result.cancelledEvents > 0)
        skipped << QStringLiteral("%1 cancelled").arg(result.cancelledEvents);
    if (result.otherComponents > 0)
        skipped << QStringLiteral("%1 not an event (to-dos, journal entries and others)").arg(result.otherComponents);
    if (!skipped.isEmpty())
        text += QStringLiteral("; skipped: ") + skipped.join(QStringLiteral(", "));
    return text + QLatin1Char('.');
}

QString MessageText(const QString &text)
{
    QString flat = text;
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
    return {DMYToStDate(1, 1, year, 0), DMYToStDate(31, 12, std::min(LastYear, year + 1), 0)};
}

} // namespace Tarnwick::Ics
