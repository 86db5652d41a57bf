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
    int inStore(StDate day, const QString &msg);
    int identityOf(icalcomponent *ev);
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
    const QDate d(t.year, t.month, t.day);
    const QTime tm(t.hour, t.minute, qBound(0, t.second, 59));
    if (icaltime_is_utc(t)) {
        // A moment in UTC belongs to no one's wall clock: shown in the user's zone.
        const QDateTime there = QDateTime(d, tm, QTimeZone::utc()).toTimeZone(m_o.userZone);
        o.date = there.date();
        o.time = there.time();
    } else {
        o.date = d;
        o.time = tm;
    }
    return o;
}

int Collector::messageIndex(const Occurrence &o, const QString &summary)
{
    if (m_lastValid && o.time == m_lastTime)
        return m_lastIndex;
    QString text = summary;
    if (o.time.isValid()) {
        // An event without a title shows its time alone.
        text = FormatSettings().locale.toString(o.time, m_timeFormat);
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
    if (inRange == 0)
        ++m_r.outsideRange;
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
    if (!skipped.isEmpty())
        text += QStringLiteral("; skipped: ") + skipped.join(QStringLiteral(", "));
    return text + QLatin1Char('.');
}

QString MessageText(const QString &text)
{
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
    return {DMYToStDate(1, 1, year, 0), DMYToStDate(31, 12, std::min(LastYear, year + 1), 0)};
}

} // namespace Tarnwick::Ics
