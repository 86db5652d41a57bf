#include "events/IcsExport.h"

#include "core/ICalWriter.h"
#include "core/SafeSave.h"
#include "events/EventFile.h"
#include "events/IcsImport.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFileInfo>
#include <QHash>


using namespace Core;

namespace Tarnwick::Ics {

QString RecordUid(const EventRecord &record, int position)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(StDateToYMDString(record.date).toUtf8());
    // The separator keeps neighbouring fields from running together: without it, message "Drill 1"
    // with priority "2" would hash like "Drill " with "12".
    hash.addData(QByteArrayView("\x1f", 1));
    hash.addData(record.msg.toUtf8());
    hash.addData(QByteArrayView("\x1f", 1));
    hash.addData(record.pri.toUtf8());
    hash.addData(QByteArrayView("\x1f", 1));
    hash.addData(QByteArray::number(position));
    // Half of the 32-byte digest is used, which gives 32 hexadecimal digits before the suffix.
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

// The calendar's lines before its first event.
void writeHead(ICal::Writer &out, const QString &calendarName)
{
    out.begin("VCALENDAR");
    out.property("VERSION", "2.0");
    out.property("PRODID", ICal::ProductId().toStdString());
    out.property("CALSCALE", "GREGORIAN");
    // No METHOD: this is a calendar file, not a scheduling message (which
    // would need an organizer).
    const QString name = plainText(calendarName);
    if (!name.trimmed().isEmpty())
        out.text("X-WR-CALNAME", name);
}

void writeEvent(ICal::Writer &out, const EventRecord &r, int position, const QDateTime &stamp)
{
    out.begin("VEVENT");
    out.property("UID", RecordUid(r, position).toStdString());
    out.utcDateTime("DTSTAMP", stamp);
    out.date("DTSTART", r.date);
    out.date("DTEND", r.date + 1);
    // Always a SUMMARY, and one that shows: calendar programs fail on an
    // event without one, and an empty value is a parse error to libical.
    QString summary = plainText(r.msg);
    if (summary.trimmed().isEmpty())
        summary = QString::fromLatin1(EmptySummaryText);
    out.text("SUMMARY", summary);
    if (r.pri.size() == 1 && r.pri[0] >= QLatin1Char('0') && r.pri[0] <= QLatin1Char('9')) {
        const char digit = static_cast<char>(r.pri[0].unicode());
        out.property("PRIORITY", std::string_view(&digit, 1));
    }
    out.property("TRANSP", "TRANSPARENT");
    const QString pri = plainText(r.pri);
    if (!pri.trimmed().isEmpty())
        out.text(PriorityProperty, pri);
    if (r.rpt)
        out.property(RepeatProperty, *r.rpt ? "TRUE" : "FALSE");
    out.end("VEVENT");
}

} // namespace

bool WriteCalendar(std::span<const EventRecord> records, const QString &calendarName, const QDateTime &stamp,
                   const std::function<bool(const QByteArray &)> &sink, int *written)
{
    constexpr size_t ChunkBytes = 64 * 1024;
    ICal::Writer out(
        [&sink](const char *data, size_t size) {
            return sink(QByteArray(data, static_cast<qsizetype>(size)));
        },
        ChunkBytes);
    writeHead(out, calendarName);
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
        writeEvent(out, r, position, stamp);
        ++count;
        if (!out.flushIfFull()) {
            ok = false;
            break;
        }
    }
    ok = ok && out.finishCalendar();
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
