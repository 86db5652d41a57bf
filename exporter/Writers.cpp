#include "exporter/Writers.h"

#include "core/Clock.h"
#include "core/ICalWriter.h"
#include "core/SafeSave.h"
#include "ICalText.h"
#include "exporter/StandardICal.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

using namespace Core;

namespace Morvane {

namespace {

using namespace Text;

struct ColorCode {
    char16_t code;
    const char *name;
};
// Codes here must stay outside A-F and 1-6: PlatoonTitle and ExportFileName test for those first
// and would not get as far as the colour.
constexpr ColorCode kColors[] = {{u'K', "Black"}, {u'L', "Blue"},   {u'R', "Red"},
                                 {u'G', "Green"}, {u'Y', "Yellow"}, {u'P', "Purple"}};

// The duty lookup stepped along consecutive days: the same answer as
// ShiftSchedule::PlatoonOnDuty for each day, without a division per day.
class DutyCursor {
public:
    DutyCursor(const ShiftSchedule &schedule, StDate first)
        : m_rotation(schedule.ShiftRotation), m_length(schedule.effectiveRotationLength()),
          m_start(schedule.StartDate), m_day(first)
    {
        // With the rotation starting on day 100 and 14 days long, day 117 gives position 17 % 14 =
        // 3. A first day before the start leaves the position at 0, ready for the start date.
        if (m_length > 0 && m_day >= m_start)
            m_position = (m_day - m_start) % m_length;
    }

    // 'Z' stands for a day before the rotation starts and 'X' for a schedule without a rotation.
    // PlatoonTitle has no title for either.
    QChar current() const
    {
        if (m_day < m_start)
            return QLatin1Char('Z');
        if (m_length == 0)
            return QLatin1Char('X');
        return m_rotation[m_position];
    }

    void next()
    {
        ++m_day;
        // The test is > and not >=, because stepping onto the start date must leave position 0 in
        // place. From day 99 with the start at 100, the first step keeps 0 and the second gives 1.
        // At the end of the rotation it wraps to 0, which replaces the division.
        if (m_day > m_start && m_length > 0 && ++m_position == m_length)
            m_position = 0;
    }

private:
    // A reference into the schedule, which must therefore outlive the cursor.
    const QString &m_rotation;
    int m_length;
    StDate m_start;
    StDate m_day;
    int m_position = 0;
};

inline void putMDY(std::string &out, const CalDay &c)
{
    // Exactly "MM/DD/YYYY", with no terminating NUL.
    char text[10];
    char *at = put2(text, c.month);
    *at++ = '/';
    at = put2(at, c.day);
    *at++ = '/';
    putYear(at, c.year);
    out.append(text, sizeof text);
}

// The DTSTAMP text of "now". Reading the local time is slow next to writing a
// line, so the text is rebuilt only when the second changes; within one second
// every read of the clock gives the same text anyway.
class Stamp {
public:
    // Carries no zone mark, unlike the UTC stamp of the standard export. The returned reference
    // shows the new text after a later call rebuilds it.
    const std::string &text()
    {
        // Serves merely to notice that the second has changed; the text itself comes from
        // Clock::now(). The empty test forces the first build.
        const std::time_t second = std::time(nullptr);
        if (second != m_second || m_text.empty()) {
            m_second = second;
            m_text.clear();
            const QDateTime now = Clock::now();
            const StDate today = QDateToStDate(now.date());
            putICalDate(m_text, dayOf(today));
            m_text += 'T';
            m_text += TimeToICalTime(now.time()).toStdString();
        }
        return m_text;
    }

private:
    std::time_t m_second = 0;
    std::string m_text;
};

// Collects lines in the iCalendar writer and hands them to the file in large blocks.
class Output {
public:
    explicit Output(const QString &path)
        : m_file(path), m_writer([this](const char *data, size_t size) { return write(data, size); }, kBlock)
    {
    }

    // Must succeed before the first flush. On failure the error names the file and the reason, and
    // writeFile returns without writing anything.
    bool open(QString &error)
    {
        const QFileInfo info(m_file.fileName());
        // A read-only file is left alone even where the folder would let it be replaced.
        if (info.exists() && (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner))) {
            error = describe(QStringLiteral("the file is read-only"));
            return false;
        }
        if (info.exists() && info.isDir()) {
            error = describe(QStringLiteral("a folder of that name is in the way"));
            return false;
        }
        if (!m_file.open()) {
            error = describe(m_file.errorString());
            return false;
        }
        return true;
    }

    ICal::Writer &writer() { return m_writer; }

    bool flushIfFull(QString &error)
    {
        if (m_writer.flushIfFull())
            return true;
        error = m_error;
        return false;
    }

    bool commit(QString &error)
    {
        if (!m_writer.finish()) {
            error = m_error;
            return false;
        }
        if (!m_file.commit()) {
            error = describe(m_file.errorString());
            return false;
        }
        return true;
    }

    void discard() { m_file.cancel(); }

private:
    static constexpr size_t kBlock = 1 << 16;

    bool write(const char *data, size_t size)
    {
        if (m_file.write(data, static_cast<qint64>(size)))
            return true;
        m_error = describe(m_file.errorString());
        return false;
    }

    QString describe(const QString &reason) const
    {
        // The absolute path tells the user which folder is meant when the name was given as a
        // relative one.
        return QStringLiteral("Cannot write \"%1\": %2").arg(QFileInfo(m_file.fileName()).absoluteFilePath(), reason);
    }

    SafeSave m_file;
    ICal::Writer m_writer;
    QString m_error;
};

enum class Format { ICal, StandardICal, Csv };

// One event of the plain file: the lines that change from day to day made in
// one piece (none needs a fold: the stamp is "YYYYMMDDTHHMMSS"), then the
// lines that end every event.
void appendPlainEvent(ICal::Writer &ical, const std::string &stamp, const CalDay &day,
                      const CalDay &next, const std::string &tail)
{
    constexpr size_t kStampRoom = 15;
    static_assert(ICal::DateLineFits("DTSTART") && ICal::DateLineFits("DTEND"));
    constexpr std::string_view head = "BEGIN:VEVENT\r\nDTSTAMP:";
    char lines[head.size() + kStampRoom + 2 + 2 * (ICal::FoldOctets + 2)];
    char *at = std::copy(head.begin(), head.end(), lines);
    at = std::copy(stamp.begin(), stamp.begin() + static_cast<std::ptrdiff_t>(std::min(stamp.size(), kStampRoom)), at);
    *at++ = '\r';
    *at++ = '\n';
    at = ICal::PutDateLine(at, "DTSTART", day.year, day.month, day.day);
    at = ICal::PutDateLine(at, "DTEND", next.year, next.month, next.day);
    ical.appendLines(std::string_view(lines, static_cast<size_t>(at - lines)));
    ical.appendLines(tail);
}

// scheduleTitle: only for StandardICal, where it makes the events' UIDs.
WriteResult writeFile(Format format, const ShiftSchedule &schedule, QChar code, bool pltPrefix,
                      const QString &scheduleTitle, const QString &filePath, StDate first, StDate last,
                      const WriteProgress &progress)
{
    WriteResult result;
    Output out(filePath);
    if (!out.open(result.error)) {
        result.status = WriteResult::Status::Failed;
        return result;
    }
    const std::string title = PlatoonTitle(code, pltPrefix).toStdString();
    ICal::Writer &ical = out.writer();
    std::string &buf = ical.buffer(); // the CSV lines
    std::optional<DutyEventWriter> standard;
    std::string plainTail;

    if (format == Format::StandardICal) {
        // One stamp for the whole file: the moment it was exported.
        standard.emplace(scheduleTitle, code, pltPrefix, Clock::now());
        standard->appendCalendarStart(ical, true);
    } else if (format == Format::ICal) {
        ICal::Writer tail; // the same lines end every event
        tail.property("DESCRIPTION", "");
        tail.property("LOCATION", "");
        tail.property("SEQUENCE", "0");
        tail.property("STATUS", "CONFIRMED");
        tail.property("SUMMARY", title);
        tail.property("PRIORITY", "1");
        tail.property("TRANSP", "OPAQUE");
        tail.end("VEVENT");
        plainTail = tail.buffer();
        // The plain file as the earlier versions wrote it: METHOD, empty
        // properties and a floating local DTSTAMP included, which the phones
        // and mail programs it was made for take as they are.
        ical.begin("VCALENDAR");
        ical.property("VERSION", "2.0");
        ical.property("CALSCALE", "GREGORIAN");
        ical.property("METHOD", "PUBLISH");
        ical.property("X-WR-CALNAME", title);
        ical.property("X-WR-CALDESC", "");
    } else {
        putLine(buf, "Subject,Start Date,Start Time,End Date,End Time,All Day Event,Private");
    }

    // Days without a calendar date cannot be written; the range is cut to them.
    const StDate from = first < MinStDate ? MinStDate : first;
    const StDate to = last > MaxStDate ? MaxStDate : last;
    Stamp stamp;
    if (from <= to) {
        CalDay day = dayOf(from);
        DutyCursor duty(schedule, from);
        for (StDate d = from;; ++d, duty.next()) {
            if (progress && (d == from || (day.day == 1 && day.month == 1)) && !progress(d)) {
                out.discard();
                result.status = WriteResult::Status::Cancelled;
                return result;
            }
            if (duty.current() == code) {
                const CalDay next = following(day);
                if (format == Format::StandardICal) {
                    standard->appendEvent(ical, day.year, day.month, day.day);
                } else if (format == Format::ICal) {
                    appendPlainEvent(ical, stamp.text(), day, next, plainTail);
                } else {
                    buf.append(title);
                    buf += ',';
                    putMDY(buf, day);
                    buf.append(",00:00:00,");
                    putMDY(buf, next);
                    buf.append(",00:00:00,True,False\r\n");
                }
                if (!out.flushIfFull(result.error)) {
                    out.discard();
                    result.status = WriteResult::Status::Failed;
                    return result;
                }
            }
            if (d == to)
                break;
            // Made afresh rather than copied from the event's end day: the
            // copy went through memory and cost a sixth of the CSV export.
            day = following(day);
        }
    }
    if (format != Format::Csv)
        DutyEventWriter::appendCalendarEnd(ical);
    if (!out.commit(result.error)) {
        out.discard();
        result.status = WriteResult::Status::Failed;
    }
    return result;
}

} // namespace

// Null for a code that is not a colour; IsColorPlatoonCode and ExportFileName rely on that to tell
// the two apart.
QString ColorPlatoonName(QChar code)
{
    for (const ColorCode &c : kColors) {
        if (code.unicode() == c.code)
            return QString::fromLatin1(c.name);
    }
    return QString();
}

bool IsColorPlatoonCode(QChar code) { return !ColorPlatoonName(code).isEmpty(); }

// Case matters: 'A' is accepted, 'a' is not.
bool IsLetterOrDigitPlatoonCode(QChar code)
{
    const char16_t c = code.unicode();
    return (c >= u'A' && c <= u'F') || (c >= u'1' && c <= u'6');
}

// 'A' gives "A-Plt" or "Plt-A" depending on pltPrefix, while a colour ignores it: 'G' is "Green"
// both ways. An unknown code gives a null string.
QString PlatoonTitle(QChar code, bool pltPrefix)
{
    if (IsLetterOrDigitPlatoonCode(code))
        return pltPrefix ? QString(code) + QStringLiteral("-Plt") : QStringLiteral("Plt-") + code;
    return ColorPlatoonName(code);
}

// Letters and digits spell the word out and colours shorten it: "A-Platoon.ics" or
// "Platoon-A.ics", but "Green-Plt.ics" or "Plt-Green.ics". An unknown code gives a null string,
// not a bare extension.
QString ExportFileName(QChar code, bool pltPrefix, bool iCalendar)
{
    const QString ext = iCalendar ? QStringLiteral(".ics") : QStringLiteral(".csv");
    if (IsLetterOrDigitPlatoonCode(code))
        return (pltPrefix ? QString(code) + QStringLiteral("-Platoon") : QStringLiteral("Platoon-") + code) + ext;
    const QString colour = ColorPlatoonName(code);
    if (colour.isEmpty())
        return QString();
    return (pltPrefix ? colour + QStringLiteral("-Plt") : QStringLiteral("Plt-") + colour) + ext;
}

QString StDateToICalDate(StDate d)
{
    if (d < MinStDate || d > MaxStDate)
        return QString();
    std::string s;
    putICalDate(s, dayOf(d));
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// 09:30:05 gives "093005"; milliseconds are dropped.
QString TimeToICalTime(const QTime &time)
{
    if (!time.isValid())
        return QString();
    char text[6];
    put2(put2(put2(text, time.hour()), time.minute()), time.second());
    return QString::fromLatin1(text, sizeof text);
}

// Month first, both parts padded to two digits: 4 March 2025 is "03/04/2025". Null for a day
// outside the calendar.
QString StDateToMDYString(StDate d)
{
    if (d < MinStDate || d > MaxStDate)
        return QString();
    std::string s;
    putMDY(s, dayOf(d));
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

WriteResult WriteICalFile(const ShiftSchedule &schedule, QChar code, bool pltPrefix, const QString &filePath,
                          StDate first, StDate last, const WriteProgress &progress)
{
    // The schedule title is left empty because this format writes no UIDs; the same goes for CSV.
    return writeFile(Format::ICal, schedule, code, pltPrefix, QString(), filePath, first, last, progress);
}

WriteResult WriteStandardICalFile(const ShiftSchedule &schedule, QChar code, bool pltPrefix,
                                  const QString &scheduleTitle, const QString &filePath, StDate first, StDate last,
                                  const WriteProgress &progress)
{
    return writeFile(Format::StandardICal, schedule, code, pltPrefix, scheduleTitle, filePath, first, last,
                     progress);
}

WriteResult WriteCsvFile(const ShiftSchedule &schedule, QChar code, bool pltPrefix, const QString &filePath,
                         StDate first, StDate last, const WriteProgress &progress)
{
    return writeFile(Format::Csv, schedule, code, pltPrefix, QString(), filePath, first, last, progress);
}

} // namespace Morvane
