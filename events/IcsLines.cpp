/*
 * Turns the raw bytes of a calendar file into one buffer of NUL-terminated content lines, or
 * refuses it with a reason. The main loop splits the physical lines and appends each to the
 * buffer; a line that is no fold first has the content line before it closed by the lambda finish.
 * That lambda trims, checks and counts the line, with counters that run on over the whole file.
 * The caller's result is written at the very end, so a refused file leaves it untouched.
 */
#include "events/IcsLines.h"

#include <QLocale>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Tarnwick::Ics {

namespace {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool validUtf8(const unsigned char *s, qsizetype n)
{
    // The lead byte gives the number of bytes to follow and narrows the range of the second one.
    // E0 80 80 fails because after E0 the second byte starts at A0 (overlong otherwise), ED A0 80
    // because it would be the surrogate U+D800, and F4 90 80 80 because it lies past U+10FFFF.
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more;
        unsigned char lo = 0x80, hi = 0xBF; // range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        // n - i counts the lead byte too: a three-byte character (more = 2) with two bytes left
        // gives 2 <= 2 and is refused, so the reads below stay inside the text.
        if (n - i <= more)
            return false;
        if (s[i + 1] < lo || s[i + 1] > hi)
            return false;
        for (int k = 2; k <= more; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += more + 1;
    }
    return true;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Blanks around the name and ASCII case are ignored, so " begin " is taken as BEGIN. Comparing the
// lengths first keeps a longer name such as BEGINX from matching on its start.
bool nameIs(const char *s, qsizetype n, const char *word)
{
    while (n > 0 && isBlank(*s)) {
        ++s;
        --n;
    }
    while (n > 0 && isBlank(s[n - 1]))
        --n;
    const qsizetype w = qsizetype(std::strlen(word));
    return n == w && qstrnicmp(s, word, w) == 0;
}

QString number(qint64 n) { return QLocale(QLocale::English).toString(n); }

} // namespace

bool UnfoldLines(const QByteArray &bytes, ContentLines &out, QString *error)
{
    // Returns false itself, so that a check can set the reason and leave in one statement; a null
    // error drops the reason.
    const auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const char *p = bytes.constData();
    const char *const end = p + bytes.size();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        p += 3;
    // A single LF anywhere makes LF the separator for the whole file; a lone CR inside a line then
    // stays in the text.
    const char sep = std::memchr(p, '\n', size_t(end - p)) ? '\n' : '\r';

    QByteArray text;
    // Enough for the whole result: each NUL takes the place of a line end, folds only shorten the
    // text, and the one byte more is for a last line without a line end.
    text.reserve(end - p + 1);
    qsizetype count = 0;
    qint64 physical = 0;     // lines of the file read so far
    qint64 lineNumber = 0;   // where the content line being joined starts
    qsizetype begin = -1;    // where it starts in text; -1: none yet
    int depth = 0, components = 0;
    // Repeat rules of each open component.
    std::vector<int> rules(1, 0);
    qsizetype ruleParts = 0;
    qsizetype propertyCount = 0;

    // Checks the content line text[begin..] and ends it with a NUL.
    const auto finish = [&]() -> bool {
        if (begin < 0)
            return true;
        qsizetype n = text.size();
        // Trailing blanks go before the length is tested, so a line of blanks alone comes out
        // empty and is dropped without being counted.
        while (n > begin && isBlank(text[n - 1]))
            --n;
        text.truncate(n);
        const char *s = text.constData() + begin;
        const qsizetype len = n - begin;
        if (len == 0)
            return true;
        // The loop below tests the length when it joins a fold; this test also catches a single
        // physical line that is too long.
        if (len > MaxLineBytes)
            return refuse(QStringLiteral("It is not an iCalendar file that can be read: line %1 is longer than %2 "
                                         "bytes, far more than calendars write.")
                              .arg(lineNumber)
                              .arg(number(MaxLineBytes)));
        if (!validUtf8(reinterpret_cast<const unsigned char *>(s), len))
            return refuse(QStringLiteral("It is not an iCalendar file in UTF-8: line %1 is in another encoding.")
                              .arg(lineNumber));
        // The name ends at the first ';' or ':'. Parameters follow, each up
        // to the next ';' or ':' outside quotes, as libical splits them; a
        // TZID value runs on, as libical reads it, to the next ';' before
        // the last ':', or else to that last ':'.
        qsizetype nameEnd = 0;
        while (nameEnd < len && s[nameEnd] != ';' && s[nameEnd] != ':')
            ++nameEnd;
        // Gives the position of the next ':' (or ';' when semicolons is set) outside quotes, or
        // len when there is none. Each call starts unquoted, so from must not lie inside a quoted
        // string.
        const auto next = [&](qsizetype from, bool semicolons) {
            bool quoted = false;
            for (qsizetype j = from; j < len; ++j) {
                const char c = s[j];
                if (c == '"')
                    quoted = !quoted;
                else if (!quoted && (c == ':' || (semicolons && c == ';')))
                    return j;
            }
            return len;
        };
        // For "DTSTART;VALUE=DATE:20270105" i goes from 7, the ';', to 18, the ':', and the loop
        // ends there. For "DTSTART;TZID=a:b:20270105T090000" the first stop is the ':' at 14, but
        // with no further ';' the parameter runs on to lastColon, 16. lastColon is looked up once
        // per line, so many TZID parameters do not repeat that search.
        qsizetype lastColon = -1;
        int parameters = 0;
        qsizetype i = nameEnd; // ends where the value starts
        while (i < len && s[i] == ';') {
            if (++parameters > MaxParameters)
                return refuse(QStringLiteral("It is not an iCalendar file that can be read: line %1 has more than "
                                             "%2 parameters on one property.")
                                  .arg(lineNumber)
                                  .arg(MaxParameters));
            const qsizetype start = i + 1;
            qsizetype j = next(start, true);
            if (j < len && s[j] == ':' && j - start >= 5 && qstrnicmp(s + start, "TZID=", 5) == 0) {
                if (lastColon < 0) {
                    lastColon = j;
                    for (qsizetype k = next(j + 1, false); k < len; k = next(k + 1, false))
                        lastColon = k;
                }
                qsizetype semicolon = j;
                while (semicolon < len && s[semicolon] != ';')
                    semicolon = next(semicolon + 1, true);
                j = semicolon < lastColon ? semicolon : lastColon;
            }
            i = j;
        }
        if (nameIs(s, nameEnd, "BEGIN")) {
            if (++depth > MaxNesting)
                return refuse(QStringLiteral("It is not an iCalendar file that can be read: its components are "
                                             "nested more than %1 deep (line %2).")
                                  .arg(MaxNesting)
                                  .arg(lineNumber));
            if (++components > MaxComponents)
                return refuse(QStringLiteral("It is not an iCalendar file that can be read: it holds more than %1 "
                                             "components (line %2).")
                                  .arg(number(MaxComponents))
                                  .arg(lineNumber));
            // The new component starts with no rules of its own. The vector holds depth + 1
            // counters, the bottom one for lines outside any component, so rules.back() exists at
            // every depth.
            rules.push_back(0);
        } else if (nameIs(s, nameEnd, "END")) {
            if (depth == 0) { // closes nothing: the parser would count below zero
                text.truncate(begin);
                return true;
            }
            // The counter of the enclosing component becomes current again, with the rules it had
            // before the nested one began.
            --depth;
            rules.pop_back();
        } else if (nameIs(s, nameEnd, "RRULE") || nameIs(s, nameEnd, "EXRULE")) {
            if (++rules.back() > MaxRules)
                return refuse(QStringLiteral("It is not an iCalendar file that can be read: line %1 gives a "
                                             "component more than %2 repeat rules.")
                                  .arg(lineNumber)
                                  .arg(MaxRules));
            // Counted from i, so the separators of parameters stay out:
            // "RRULE:FREQ=WEEKLY;BYDAY=MO,WE" has one comma and one semicolon, which makes 3
            // parts.
            ruleParts += 1 + std::count(s + i, s + len, ',') + std::count(s + i, s + len, ';');
            if (ruleParts > MaxRuleParts)
                return refuse(QStringLiteral("It is not an iCalendar file that can be read: its repeat rules have "
                                             "more than %1 parts (line %2).")
                                  .arg(number(MaxRuleParts))
                                  .arg(lineNumber));
        }
        // Each further value of a list is a property of its own.
        qsizetype properties = 1;
        if (nameIs(s, nameEnd, "RDATE") || nameIs(s, nameEnd, "EXDATE") || nameIs(s, nameEnd, "CATEGORIES")
            || nameIs(s, nameEnd, "RESOURCES") || nameIs(s, nameEnd, "FREEBUSY")) {
            // "EXDATE:20270105,20270112,20270119" counts as 3. Commas are counted as they stand,
            // an escaped one in a category name included.
            properties += std::count(s + i, s + len, ',');
        }
        // BEGIN lines, and END lines that close a component, count here as one property each.
        propertyCount += properties;
        if (propertyCount > MaxProperties)
            return refuse(QStringLiteral("It is not an iCalendar file that can be read: it holds more than %1 "
                                         "properties (line %2).")
                              .arg(number(MaxProperties))
                              .arg(lineNumber));
        ++count;
        text.append('\0');
        return true;
    };

    while (p < end) {
        const char *nl = static_cast<const char *>(std::memchr(p, sep, size_t(end - p)));
        const char *lineEnd = nl ? nl : end;
        const char *e = lineEnd;
        if (sep == '\n' && e > p && e[-1] == '\r')
            --e;
        ++physical;
        if (begin >= 0 && p < e && (*p == ' ' || *p == '\t')) {
            // A fold: the line goes on, less the one white space character.
            if (text.size() - begin + (e - p - 1) > MaxLineBytes)
                return refuse(QStringLiteral("It is not an iCalendar file that can be read: line %1 is longer than "
                                             "%2 bytes, far more than calendars write.")
                                  .arg(lineNumber)
                                  .arg(number(MaxLineBytes)));
            text.append(p + 1, e - p - 1);
        } else {
            // Must come before begin and lineNumber are moved on, since finish() works on the text
            // from the old begin and names the old line in its errors.
            if (!finish())
                return false;
            begin = text.size();
            lineNumber = physical;
            text.append(p, e - p);
        }
        p = nl ? nl + 1 : end;
    }
    // The last content line has no later line to close it. With empty input begin is still -1, and
    // the result is a success with no lines.
    if (!finish())
        return false;
    out.text = std::move(text);
    out.count = count;
    return true;
}

} // namespace Tarnwick::Ics
