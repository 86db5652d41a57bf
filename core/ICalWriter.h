#pragma once
// The suite's one iCalendar writer: the duty-day exports, the events export
// and the items published to calendar servers are all written through it.
// It only writes; reading stays with the import's parser.
//
// Every content line is folded so that no physical line exceeds 75 octets
// (continuation lines start with one space) and a UTF-8 character is never
// split; every line ends in CR LF. TEXT values are escaped (backslash,
// semicolon, comma, line breaks); stamps are written in UTC.
//
// The writer collects lines in a buffer and hands it to a sink a block at a
// time, so a file of any length is written without being held in memory;
// without a sink everything stays in the buffer.
#include "core/DayNumbers.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Core::ICal {

inline constexpr std::size_t FoldOctets = 75;

// "-//Bramholt//Tarnwick <suite version>//EN": the PRODID of everything the
// suite writes.
QString ProductId();

// A TEXT value with backslash, semicolon, comma and line breaks escaped (CR LF,
// a lone CR and LF each become one "\n").
QString EscapeText(const QString &text);

// Appends `line` (a whole content line without its line break, UTF-8) with
// CR LF, folded at 75 octets; a multi-byte UTF-8 character is never split.
void AppendFoldedLine(std::string &out, std::string_view line);

// A moment as a UTC date-time, "YYYYMMDDTHHMMSSZ"; empty outside years 1000..9999.
QString UtcStampText(const QDateTime &moment);

// "00" .. "99": dates are written without a division per digit.
struct TwoDigits {
    char text[200];
    constexpr TwoDigits() : text()
    {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = static_cast<char>('0' + i / 10);
            text[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
};
inline constexpr TwoDigits kTwoDigits;

// Two digits of 0..99 into at[0..1]; returns at + 2.
inline char *PutTwoDigits(char *at, int value)
{
    at[0] = kTwoDigits.text[2 * value];
    at[1] = kTwoDigits.text[2 * value + 1];
    return at + 2;
}

// YYYYMMDD of a calendar date (years 1000..9999) into at[0..7]; returns at + 8.
inline char *PutDate(char *at, int year, int month, int day)
{
    return PutTwoDigits(PutTwoDigits(PutTwoDigits(PutTwoDigits(at, year / 100), year % 100), month), day);
}

// "NAME;VALUE=DATE:YYYYMMDD" CR LF into `at`; returns the end. Only for a
// name short enough that the line needs no fold (DateLineFits): writers that
// keep whole events in place use it, and so does Writer::date.
inline constexpr std::string_view kValueDate = ";VALUE=DATE:";
constexpr bool DateLineFits(std::string_view name) { return name.size() + kValueDate.size() + 8 <= FoldOctets; }
inline char *PutDateLine(char *at, std::string_view name, int year, int month, int day)
{
    at = std::copy(name.begin(), name.end(), at);
    at = std::copy(kValueDate.begin(), kValueDate.end(), at);
    at = PutDate(at, year, month, day);
    *at++ = '\r';
    *at++ = '\n';
    return at;
}

struct Parameter {
    std::string_view name;
    std::string_view value; // quoted when it holds ':', ';' or ','
};

class Writer {
public:
    // Takes the bytes of a full block; false stops the writing (ok() turns false).
    using Sink = std::function<bool(const char *data, std::size_t size)>;

    Writer() = default;
    explicit Writer(Sink sink, std::size_t blockBytes = 64 * 1024);

    void begin(std::string_view component) { line("BEGIN", component); }
    void end(std::string_view component) { line("END", component); }

    // NAME:value, the value already in iCalendar form (UTF-8), folded.
    void property(std::string_view name, std::string_view value) { line(name, value); }
    // NAME;PARAM=value...:value.
    void property(std::string_view name, std::initializer_list<Parameter> parameters, std::string_view value);
    // NAME:escaped text.
    void text(std::string_view name, const QString &value);
    // NAME;VALUE=DATE:YYYYMMDD; the day after the last supported day (an end
    // date) gives 40000101.
    void date(std::string_view name, StDate day);
    void date(std::string_view name, int year, int month, int day)
    {
        if (!DateLineFits(name)) {
            longDate(name, year, month, day);
            return;
        }
        // Written in one piece: exports write two of these for every event.
        char text[FoldOctets + 2];
        m_out.append(text, static_cast<std::size_t>(PutDateLine(text, name, year, month, day) - text));
    }
    // NAME:YYYYMMDDTHHMMSSZ.
    void utcDateTime(std::string_view name, const QDateTime &moment);

    // Whole lines this writer made earlier (kept to be written again).
    void appendLines(std::string_view lines) { m_out.append(lines); }

    // Hands the buffer to the sink once it holds a block; false once the sink refused.
    bool flushIfFull() { return m_out.size() < m_block || flush(); }
    // Hands whatever is left to the sink.
    bool finish() { return flush(); }
    // The calendar's last line, then finish().
    bool finishCalendar()
    {
        end("VCALENDAR");
        return finish();
    }
    bool ok() const { return m_ok; }

    // What is not yet handed on: everything, without a sink.
    std::string &buffer() { return m_out; }
    QByteArray bytes() const { return QByteArray(m_out.data(), static_cast<qsizetype>(m_out.size())); }

private:
    void line(std::string_view name, std::string_view value)
    {
        if (name.size() + 1 + value.size() <= FoldOctets) {
            // One append: most lines are short, and exports write millions.
            char text[FoldOctets + 2];
            char *at = std::copy(name.begin(), name.end(), text);
            *at++ = ':';
            at = std::copy(value.begin(), value.end(), at);
            *at++ = '\r';
            *at++ = '\n';
            m_out.append(text, static_cast<std::size_t>(at - text));
        } else {
            foldedLine(name, value);
        }
    }
    void foldedLine(std::string_view name, std::string_view value);
    void longDate(std::string_view name, int year, int month, int day);
    bool flush();

    std::string m_out;
    Sink m_sink;
    std::size_t m_block = 64 * 1024;
    bool m_ok = true;
};

} // namespace Core::ICal
