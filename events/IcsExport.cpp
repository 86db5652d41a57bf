#include "events/IcsExport.h"

#include "core/SafeSave.h"
#include "events/EventFile.h"
#include "events/IcsImport.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFileInfo>
#include <QHash>

#include <libical/ical.h>

using namespace Core;

namespace Tarnwick::Ics {

namespace {

// A DATE property built from its text: libical's typed constructors write
// "00000000T000000" for every year after 3000, and the calendar runs to 3999
// (the day after its last day too, as an end).
icalproperty *dateProperty(icalproperty_kind kind, StDate day)
{
    const QByteArray text = QDate(FirstYear, 1, 1).addDays(day).toString(QStringLiteral("yyyyMMdd")).toLatin1();
    icalproperty *p = icalproperty_new(kind);
    icalproperty_set_value(p, icalvalue_new_from_string(ICAL_DATE_VALUE, text.constData()));
    return p;
}

void addX(icalcomponent *c, const char *xname, const QString &value)
{
    icalproperty *p = icalproperty_new_x(value.toUtf8().constData());
    icalproperty_set_x_name(p, xname);
    icalcomponent_add_property(c, p);
}

} // namespace

QString RecordUid(const EventRecord &record, int position)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(StDateToYMDString(record.date).toUtf8());
    hash.addData(QByteArrayView("\x1f", 1));
    hash.addData(record.msg.toUtf8());
    hash.addData(QByteArrayView("\x1f", 1));
    hash.addData(record.pri.toUtf8());
    hash.addData(QByteArrayView("\x1f", 1));
    hash.addData(QByteArray::number(position));
    return QString::fromLatin1(hash.result().left(16).toHex()) + QStringLiteral("@tarnwick.bramholt");
}

namespace {

// Text without control characters: iCalendar allows none in a value, and
// calendar programs stop at them. Each becomes a space, as on import.
QString plainText(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return out;
}

QByteArray componentText(icalcomponent *c)
{
    char *text = icalcomponent_as_ical_string_r(c);
    QByteArray out(text ? text : "");
    icalmemory_free_buffer(text);
    return out;
}

// The calendar's lines before its first event.
QByteArray calendarHead(const QString &calendarName)
{
    icalcomponent *cal = icalcomponent_new_vcalendar();
    icalcomponent_add_property(cal, icalproperty_new_version("2.0"));
    icalcomponent_add_property(cal, icalproperty_new_prodid(ProductId));
    icalcomponent_add_property(cal, icalproperty_new_calscale("GREGORIAN"));
    // No METHOD: this is a calendar file, not a scheduling message (which
    // would need an organizer).
    const QString name = plainText(calendarName);
    if (!name.trimmed().isEmpty())
        addX(cal, "X-WR-CALNAME", name);
    QByteArray text = componentText(cal);
    icalcomponent_free(cal);
    const QByteArray end = "END:VCALENDAR\r\n";
    if (text.endsWith(end))
        text.chop(end.size());
    return text;
}

icalcomponent *recordEvent(const EventRecord &r, int position, const icaltimetype &dtstamp)
{
    icalcomponent *ev = icalcomponent_new_vevent();
    icalcomponent_add_property(ev, icalproperty_new_uid(RecordUid(r, position).toUtf8().constData()));
    icalcomponent_add_property(ev, icalproperty_new_dtstamp(dtstamp));
    icalcomponent_add_property(ev, dateProperty(ICAL_DTSTART_PROPERTY, r.date));
    icalcomponent_add_property(ev, dateProperty(ICAL_DTEND_PROPERTY, r.date + 1));
    // Always a SUMMARY, and one that shows: calendar programs fail on an
    // event without one, and an empty value is a parse error to libical.
    QString summary = plainText(r.msg);
    if (summary.trimmed().isEmpty())
        summary = QString::fromLatin1(EmptySummaryText);
    icalcomponent_add_property(ev, icalproperty_new_summary(summary.toUtf8().constData()));
    if (r.pri.size() == 1 && r.pri[0] >= QLatin1Char('0') && r.pri[0] <= QLatin1Char('9'))
        icalcomponent_add_property(ev, icalproperty_new_priority(r.pri[0].unicode() - '0'));
    icalcomponent_add_property(ev, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
    const QString pri = plainText(r.pri);
    if (!pri.trimmed().isEmpty())
        addX(ev, PriorityProperty, pri);
    if (r.rpt)
        addX(ev, RepeatProperty, *r.rpt ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    return ev;
}

} // namespace

bool WriteCalendar(std::span<const EventRecord> records, const QString &calendarName, const QDateTime &stamp,
                   const std::function<bool(const QByteArray &)> &sink, int *written)
{
    icalerror_set_errors_are_fatal(0);
    constexpr qsizetype ChunkBytes = 64 * 1024;
    QByteArray chunk = calendarHead(calendarName);
    const icaltimetype dtstamp =
        icaltime_from_timet_with_zone(stamp.toSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone());
    // Equal records so far, for their positions. Records come by date, so
    // only the current day's are kept.
    QHash<QString, int> seen;
    StDate seenDay = BadDate;
    int count = 0;
    bool ok = true;
    for (const EventRecord &r : records) {
        if (r.date == BadDate || IsMarkerRecord(r))
            continue;
        if (r.date != seenDay) {
            seen.clear();
            seenDay = r.date;
        }
        const QString key = r.msg + QChar(0x1f) + r.pri;
        const int position = seen.value(key, 0);
        seen.insert(key, position + 1);
        icalcomponent *ev = recordEvent(r, position, dtstamp);
        chunk += componentText(ev);
        icalcomponent_free(ev);
        ++count;
        if (chunk.size() >= ChunkBytes) {
            ok = sink(chunk);
            chunk.clear();
            if (!ok)
                break;
        }
    }
    if (ok) {
        chunk += "END:VCALENDAR\r\n";
        ok = sink(chunk);
    }
    if (written)
        *written = count;
    return ok;
}

QByteArray ExportText(std::span<const EventRecord> records, const QString &calendarName, const QDateTime &stamp,
                      int *written)
{
    QByteArray out;
    WriteCalendar(
        records, calendarName, stamp,
        [&out](const QByteArray &bytes) {
            out += bytes;
            return true;
        },
        written);
    return out;
}

bool ExportFile(std::span<const EventRecord> records, const QString &path, const QString &calendarName,
                const QDateTime &stamp, int *written, QString *error)
{
    const QString shown = QFileInfo(path).fileName();
    if (EventFile::isReadOnly(path)) {
        if (error)
            *error = QStringLiteral("File: %1 is Read-Only").arg(shown);
        return false;
    }
    // Written as it is made, through the safe save: the whole calendar is
    // never held in memory.
    SafeSave save(path);
    if (!save.open()
        || !WriteCalendar(records, calendarName, stamp, [&save](const QByteArray &bytes) { return save.write(bytes); },
                          written)
        || !save.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(shown, save.errorString());
        return false;
    }
    return true;
}

std::pair<StDate, StDate> DefaultExportRange(StDate today)
{
    const int year = StDateToDMY(today).year;
    return {DMYToStDate(1, 1, year, 0), DMYToStDate(31, 12, year, 0)};
}

} // namespace Tarnwick::Ics
