/*
 * Turns values into iCalendar content lines and passes them on in blocks. Text is escaped, made
 * UTF-8 and joined to its name; a line too long for 75 octets goes through AppendFoldedLine, a
 * shorter one straight into the buffer. The buffer reaches the sink only through flush(), so a
 * caller has to call flushIfFull() between lines and finish() at the end.
 */
#include "core/ICalWriter.h"

#include <QDate>
#include <QTime>

#ifndef TK_SUITE_VERSION
#error "TK_SUITE_VERSION must name the suite's version"
#endif

namespace Core::ICal {

namespace {

std::string utf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

QString ProductId()
{
    return QStringLiteral("-//Bramholt//Tarnwick %1//EN").arg(QLatin1String(TK_SUITE_VERSION));
}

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

void AppendFoldedLine(std::string &out, std::string_view line)
{
    if (line.size() <= FoldOctets) {
        out.append(line);
        out.append("\r\n", 2);
        return;
    }
    std::size_t at = 0;
    std::size_t room = FoldOctets; // the first line has 75 octets, the others a space and 74
    // A line of 160 ASCII octets gives 75, then 74 after the space, then the last 11 below the
    // loop. As more than `room` octets are left here, line[cut] is always inside the line.
    while (line.size() - at > room) {
        std::size_t cut = at + room;
        // Back up to the start of a character: never between the bytes of one.
        while (cut > at && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        if (cut == at) // not UTF-8 after all: cut at the octet limit
            cut = at + room;
        out.append(line.substr(at, cut - at));
        out.append("\r\n ", 3);
        at = cut;
        room = FoldOctets - 1;
    }
    out.append(line.substr(at));
    out.append("\r\n", 2);
}

QString UtcStampText(const QDateTime &moment)
{
    const QDateTime utc = moment.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    if (!d.isValid() || d.year() < 1000 || d.year() > 9999)
        return QString();
    // Eight characters of date, the T, six of time and the Z fill the array exactly; there is no
    // terminating zero, so the size is passed along.
    char text[16];
    char *at = PutDate(text, d.year(), d.month(), d.day());
    *at++ = 'T';
    at = PutTwoDigits(PutTwoDigits(PutTwoDigits(at, t.hour()), t.minute()), t.second());
    *at = 'Z';
    return QString::fromLatin1(text, sizeof text);
}

Writer::Writer(Sink sink, std::size_t blockBytes) : m_sink(std::move(sink)), m_block(blockBytes)
{
    // A flush is considered only after lines have been added, so the buffer runs somewhat past a
    // block; the extra room spares a reallocation for that.
    m_out.reserve(m_block + 1024);
}

void Writer::property(std::string_view name, std::initializer_list<Parameter> parameters, std::string_view value)
{
    std::string head(name);
    for (const Parameter &p : parameters) {
        head += ';';
        head.append(p.name);
        head += '=';
        // A parameter value holding a delimiter is quoted; a quote cannot be
        // written inside one at all.
        std::string v;
        for (char c : p.value) {
            if (c != '"')
                v += c;
        }
        if (v.find_first_of(":;,") != std::string::npos)
            head.append("\"" + v + "\"");
        else
            head.append(v);
    }
    line(head, value);
}

void Writer::text(std::string_view name, const QString &value) { line(name, utf8(EscapeText(value))); }

void Writer::date(std::string_view name, StDate day)
{
    int d = 1, m = 1, y = 4000; // the day after 31 December 3999
    if (day <= MaxStDate)
        StDateToDMY(day, d, m, y);
    date(name, y, m, d);
}

void Writer::longDate(std::string_view name, int year, int month, int day)
{
    // Reached when the name leaves no room for an unfolded date line: the parameter joins the name
    // and line() does the folding.
    char date[8];
    PutDate(date, year, month, day);
    line(std::string(name) + ";VALUE=DATE", std::string_view(date, sizeof date));
}

void Writer::utcDateTime(std::string_view name, const QDateTime &moment)
{
    line(name, UtcStampText(moment).toStdString());
}

void Writer::foldedLine(std::string_view name, std::string_view value)
{
    std::string whole;
    whole.reserve(name.size() + 1 + value.size());
    whole.append(name);
    whole += ':';
    whole.append(value);
    AppendFoldedLine(m_out, whole);
}

bool Writer::flush()
{
    // One refusal is final: later calls return false without asking the sink again, and the
    // refused block is dropped. Without a sink the result is true and the buffer stays, for
    // buffer() or bytes() to give out.
    if (!m_ok)
        return false;
    if (!m_sink || m_out.empty())
        return true;
    m_ok = m_sink(m_out.data(), m_out.size());
    m_out.clear();
    return m_ok;
}

} // namespace Core::ICal
