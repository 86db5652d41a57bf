/*
 * Produces iCalendar text as UTF-8 bytes. The DutyEventWriter constructor prepares the lines that
 * are the same for all events of a platoon, and appendEvent then adds little more than the dates.
 * A calendar is put together by calling the start, the events and the end in that order on one
 * string. Free text is escaped first and folded second, so that folding counts the octets really
 * written.
 */
#include "exporter/StandardICal.h"

#include "ICalText.h"
#include "exporter/Writers.h"

#include <QCryptographicHash>

using namespace Core;

namespace Morvane {

namespace {

using namespace Text;

// Counted in octets, not characters, and without the line break.
constexpr size_t kFoldOctets = 75;

std::string utf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QByteArray toBytes(const std::string &text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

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

std::string foldedProperty(const char *name, const QString &value)
{
    std::string out;
    // An empty value gives no line at all, not a property without a value.
    if (!value.isEmpty())
        AppendFoldedLine(out, std::string(name) + ':' + utf8(EscapeText(value)));
    return out;
}

} // namespace

QString StandardProductId()
{
    return QStringLiteral("-//Bramholt//Tarnwick %1//EN").arg(QLatin1String(TK_SUITE_VERSION));
}

QString DutyDayUid(const QString &scheduleTitle, QChar code, StDate day)
{
    if (day < MinStDate || day > MaxStDate)
        return QString();
    std::string uid = uidPrefix(scheduleTitle, code);
    putICalDate(uid, dayOf(day));
    return QString::fromLatin1(uid.data(), static_cast<qsizetype>(uid.size()));
}

QString UtcStampText(const QDateTime &moment)
{
    // Converted before the date is taken, since the day may change: 23:30 at UTC-2 is 01:30 on the
    // next day.
    const QDateTime utc = moment.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    if (!d.isValid() || d.year() < 1000 || d.year() > 9999)
        return QString();
    // Exactly filled and without a terminating NUL: 8 date digits, 'T', 6 time digits and 'Z'. The
    // check for a four-digit year above keeps the date to its 8.
    char text[16];
    char *at = putICalDate(text, CalDay{d.day(), d.month(), d.year()});
    *at++ = 'T';
    at = put2(put2(put2(at, t.hour()), t.minute()), t.second());
    *at = 'Z';
    return QString::fromLatin1(text, sizeof text);
}

// Works in a single pass, so a backslash it adds is not escaped again: "A;B" becomes "A\;B".
QString EscapeText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'\\':
        case u';':
        case u',':
            out += QLatin1Char('\\');
            out += c;
            break;
        case u'\r':
            // CR LF is one line break; a lone CR counts as one too.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            out += QLatin1String("\\n");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A line of 75 octets stays whole. One of 200 ASCII octets is cut into 75, 74 and 51, the last two
// after a leading space.
void AppendFoldedLine(std::string &out, std::string_view line)
{
    if (line.size() <= kFoldOctets) {
        out.append(line);
        out.append("\r\n", 2);
        return;
    }
    size_t at = 0;
    size_t room = kFoldOctets; // the first line has 75 octets, the others a space and 74
    while (line.size() - at > room) {
        // The loop condition keeps cut inside the line, so line[cut] can be read. If a three-byte
        // character starts at octet 74, the cut moves back from 75 to 74 and the character goes
        // whole to the next line.
        size_t cut = at + room;
        // Back up to the start of a character: never between the bytes of one.
        while (cut > at && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        // Without this, a run of continuation bytes reaching back to the start would leave cut at
        // its old place and the loop would not end.
        if (cut == at) // not UTF-8 after all: cut at the octet limit
            cut = at + room;
        out.append(line.substr(at, cut - at));
        out.append("\r\n ", 3);
        at = cut;
        room = kFoldOctets - 1;
    }
    out.append(line.substr(at));
    out.append("\r\n", 2);
}

DutyEventWriter::DutyEventWriter(const QString &scheduleTitle, QChar code, bool pltPrefix, const QDateTime &stamp)
    : m_title(scheduleTitle), m_code(code)
{
    // Left unfolded because the date is still to come; appendEvent completes the line.
    m_uidLinePrefix = "UID:" + uidPrefix(scheduleTitle, code);
    AppendFoldedLine(m_stampLine, "DTSTAMP:" + UtcStampText(stamp).toStdString());
    const QString title = PlatoonTitle(code, pltPrefix);
    m_summaryLines = foldedProperty("SUMMARY", title);
    m_calName = foldedProperty("X-WR-CALNAME", title);
}

// A day out of range appends nothing, so singleEventCalendar would then return a calendar without
// an event.
void DutyEventWriter::appendEvent(std::string &out, StDate day) const
{
    if (day < MinStDate || day > MaxStDate)
        return;
    const CalDay c = dayOf(day);
    out.append("BEGIN:VEVENT\r\n", 14);
    if (m_uidLinePrefix.size() + 8 <= kFoldOctets) {
        out.append(m_uidLinePrefix);
        putICalDate(out, c);
        out.append("\r\n", 2);
    } else {
        std::string line = m_uidLinePrefix;
        putICalDate(line, c);
        AppendFoldedLine(out, line);
    }
    out.append(m_stampLine);
    // The offsets 19 and 46 are where the two YYYYMMDD begin; a change to this template must move
    // them too. DTEND is exclusive, so 4 March 2025 is written as 20250304 and 20250305.
    char dates[] = "DTSTART;VALUE=DATE:YYYYMMDD\r\nDTEND;VALUE=DATE:YYYYMMDD\r\n";
    putICalDate(dates + 19, c);
    putICalDate(dates + 46, following(c));
    out.append(dates, sizeof dates - 1);
    out.append("SEQUENCE:0\r\nSTATUS:CONFIRMED\r\n");
    out.append(m_summaryLines);
    out.append("TRANSP:OPAQUE\r\nEND:VEVENT\r\n");
}

QByteArray DutyEventWriter::event(StDate day) const
{
    std::string out;
    appendEvent(out, day);
    return toBytes(out);
}

void DutyEventWriter::appendCalendarStart(std::string &out, bool refreshDaily) const
{
    putLine(out, "BEGIN:VCALENDAR");
    putLine(out, "VERSION:2.0");
    AppendFoldedLine(out, "PRODID:" + utf8(StandardProductId()));
    putLine(out, "CALSCALE:GREGORIAN");
    out.append(m_calName);
    if (refreshDaily) {
        putLine(out, "REFRESH-INTERVAL;VALUE=DURATION:P1D");
        putLine(out, "X-PUBLISHED-TTL:P1D");
    }
}

// Static because it needs nothing of the writer; the plain export, which has no DutyEventWriter,
// ends its file with it too.
void DutyEventWriter::appendCalendarEnd(std::string &out) { putLine(out, "END:VCALENDAR"); }

QByteArray DutyEventWriter::singleEventCalendar(StDate day) const
{
    std::string out;
    appendCalendarStart(out, false);
    appendEvent(out, day);
    appendCalendarEnd(out);
    return toBytes(out);
}

} // namespace Morvane
