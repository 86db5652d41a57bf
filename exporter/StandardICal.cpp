#include "exporter/StandardICal.h"

#include "ICalText.h"
#include "exporter/Writers.h"

#include <QCryptographicHash>

#include <algorithm>

using namespace Core;

namespace Morvane {

namespace {

using namespace Text;

// "tarnwick-<hash>-<code>-": everything of a UID but the date.
std::string uidPrefix(const QString &scheduleTitle, QChar code)
{
    // The hash gives a fixed length of plain ASCII whatever the title holds. A changed title
    // changes every UID, so events made under the old title are no longer matched.
    const QByteArray hash = QCryptographicHash::hash(scheduleTitle.toUtf8(), QCryptographicHash::Sha256).toHex();
    std::string s = "tarnwick-";
    s.append(hash.constData(), 32);
    s += '-';
    const char16_t c = code.unicode();
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
        s += static_cast<char>(c);
    } else {
        // Longer than one character, so it never equals a plain code.
        s += 'u';
        // Padded to four lowercase digits: U+00E9 gives "u00e9".
        s += QStringLiteral("%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toStdString();
    }
    s += '-';
    return s;
}

// The lines of a TEXT property, none for an empty value.
std::string textLines(const char *name, const QString &value)
{
    ICal::Writer lines;
    if (!value.isEmpty())
        lines.text(name, value);
    return lines.buffer();
}

} // namespace

QString DutyDayUid(const QString &scheduleTitle, QChar code, StDate day)
{
    if (day < MinStDate || day > MaxStDate)
        return QString();
    std::string uid = uidPrefix(scheduleTitle, code);
    putICalDate(uid, dayOf(day));
    return QString::fromLatin1(uid.data(), static_cast<qsizetype>(uid.size()));
}

DutyEventWriter::DutyEventWriter(const QString &scheduleTitle, QChar code, bool pltPrefix, const QDateTime &stamp)
    : m_title(scheduleTitle), m_code(code)
{
    m_eventHead = "BEGIN:VEVENT\r\nUID:" + uidPrefix(scheduleTitle, code);
    ICal::Writer stampLine;
    stampLine.utcDateTime("DTSTAMP", stamp);
    m_stampLine = stampLine.buffer();
    // "DTSTAMP:" and 16 characters, or none for a moment outside 1000..9999:
    // the event's buffer has room for no more.
    if (m_stampLine.size() > kStampRoom)
        m_stampLine.resize(kStampRoom);
    const QString title = PlatoonTitle(code, pltPrefix);
    m_calName = textLines("X-WR-CALNAME", title);
    // The same lines end every event.
    ICal::Writer tail;
    tail.property("SEQUENCE", "0");
    tail.property("STATUS", "CONFIRMED");
    if (!title.isEmpty())
        tail.text("SUMMARY", title);
    tail.property("TRANSP", "OPAQUE");
    tail.end("VEVENT");
    m_tailLines = tail.buffer();
}

void DutyEventWriter::appendEvent(ICal::Writer &out, StDate day) const
{
    if (day < MinStDate || day > MaxStDate)
        return;
    const CalDay c = dayOf(day);
    appendEvent(out, c.year, c.month, c.day);
}

void DutyEventWriter::appendEvent(ICal::Writer &out, int year, int month, int dayOfMonth) const
{
    const CalDay c{dayOfMonth, month, year};
    const CalDay end = following(c);
    // The lines that change from day to day, made in place as one piece:
    // "BEGIN:VEVENT", the UID (the prefix and the date), the stamp and the
    // dates. None of them ever needs a fold.
    static_assert(kEventHeadRoom - 14 + 8 <= ICal::FoldOctets, "a UID line always fits in one line");
    static_assert(ICal::DateLineFits("DTSTART") && ICal::DateLineFits("DTEND"));
    char lines[kEventHeadRoom + 8 + 2 + kStampRoom + 2 * ICal::FoldOctets];
    char *at = std::copy(m_eventHead.begin(), m_eventHead.end(), lines);
    at = putICalDate(at, c);
    *at++ = '\r';
    *at++ = '\n';
    at = std::copy(m_stampLine.begin(), m_stampLine.end(), at);
    at = ICal::PutDateLine(at, "DTSTART", c.year, c.month, c.day);
    at = ICal::PutDateLine(at, "DTEND", end.year, end.month, end.day);
    out.appendLines(std::string_view(lines, static_cast<size_t>(at - lines)));
    out.appendLines(m_tailLines);
}

QByteArray DutyEventWriter::event(StDate day) const
{
    ICal::Writer out;
    appendEvent(out, day);
    return out.bytes();
}

void DutyEventWriter::appendCalendarStart(ICal::Writer &out, bool refreshDaily) const
{
    out.begin("VCALENDAR");
    out.property("VERSION", "2.0");
    out.property("PRODID", ICal::ProductId().toStdString());
    out.property("CALSCALE", "GREGORIAN");
    out.appendLines(m_calName);
    if (refreshDaily) {
        out.property("REFRESH-INTERVAL", {{"VALUE", "DURATION"}}, "P1D");
        out.property("X-PUBLISHED-TTL", "P1D");
    }
}

void DutyEventWriter::appendCalendarEnd(ICal::Writer &out) { out.end("VCALENDAR"); }

QByteArray DutyEventWriter::singleEventCalendar(StDate day) const
{
    ICal::Writer out;
    appendCalendarStart(out, false);
    appendEvent(out, day);
    appendCalendarEnd(out);
    return out.bytes();
}

} // namespace Morvane
