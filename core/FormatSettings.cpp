/*
 * Writes day numbers as text and reads typed text back into day numbers, both led by one Qt short
 * date pattern. The pattern, its separator and the month and day names are taken from a locale
 * together and kept in a shared copy, which the overloads without a settings argument use. Writing
 * leaves the pattern to QLocale, while reading walks it by hand so that it can be looser about
 * separators and short years.
 */
#include "core/FormatSettings.h"

#include <QRegularExpression>

#include <optional>

namespace Core {

namespace {
// Empty until the first FormatSettings or SetFormatSettings call. Setting again assigns into the
// same object, so a reference obtained earlier then shows the new values.
std::optional<CapturedFormatSettings> g_settings;

bool isPosixLocale(const QLocale &locale)
{
    return locale.language() == QLocale::C;
}
} // namespace

// Replaces each unquoted run of y, whatever its length, with four: d.M.yy becomes d.M.yyyy, and
// yyyy stays as it is.
QString WidenYearField(const QString &pattern)
{
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        if (pattern[i] == QLatin1Char('\'')) { // quoted literal: copy as is
            qsizetype j = pattern.indexOf(QLatin1Char('\''), i + 1);
            j = j < 0 ? pattern.size() : j + 1;
            out += pattern.mid(i, j - i);
            i = j;
            continue;
        }
        if (pattern[i] == QLatin1Char('y')) {
            qsizetype j = i;
            while (j < pattern.size() && pattern[j] == QLatin1Char('y'))
                ++j;
            out += QStringLiteral("yyyy");
            i = j;
            continue;
        }
        out += pattern[i++];
    }
    return out;
}

CapturedFormatSettings CapturedFormatSettings::fromLocale(const QLocale &requested)
{
    CapturedFormatSettings fs;
    QLocale locale = requested;
    QString pattern;
    if (isPosixLocale(requested)) {
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
        pattern = QStringLiteral("M/d/yyyy");
    } else {
        pattern = WidenYearField(locale.dateFormat(QLocale::ShortFormat));
    }
    fs.locale = locale;
    fs.shortDateFormat = pattern;
    fs.dateSeparator = QLatin1Char('/');
    // The separator is the first character outside quotes that is neither letter nor space:
    // dd.MM.yyyy gives a dot. A pattern with none keeps the slash set above.
    bool inQuote = false;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('\'')) {
            inQuote = !inQuote;
            continue;
        }
        if (!inQuote && !c.isLetter() && !c.isSpace()) {
            fs.dateSeparator = c;
            break;
        }
    }
    for (int m = 1; m <= 12; ++m) {
        fs.shortMonthNames << locale.monthName(m, QLocale::ShortFormat);
        fs.longMonthNames << locale.monthName(m, QLocale::LongFormat);
    }
    for (int i = 0; i < 7; ++i) {
        const int qtDay = i == 0 ? 7 : i; // Qt counts Monday = 1 … Sunday = 7
        fs.shortDayNames << locale.dayName(qtDay, QLocale::ShortFormat);
        fs.longDayNames << locale.dayName(qtDay, QLocale::LongFormat);
    }
    return fs;
}

const CapturedFormatSettings &FormatSettings()
{
    if (!g_settings)
        g_settings = CapturedFormatSettings::fromLocale(QLocale());
    return *g_settings;
}

void SetFormatSettings(const CapturedFormatSettings &settings)
{
    g_settings = settings;
}

QString StDateToText(StDate d)
{
    return StDateToText(d, FormatSettings());
}

QString StDateToText(StDate d, const CapturedFormatSettings &fs)
{
    QDate date = StDateToQDate(d);
    if (!date.isValid())
        date = StDateToQDate(TodayStDate());
    return fs.locale.toString(date, fs.shortDateFormat);
}

StDate IntlTextToStDate(const QString &text, int epoch)
{
    return IntlTextToStDate(text, FormatSettings(), epoch);
}

namespace {
// Reads up to maxDigits digits at pos; -1 when there is none.
int readNumber(const QString &text, qsizetype &pos, int maxDigits, int &digits)
{
    // Reports how many characters were consumed, which the value alone can't tell: 05 and 5 both
    // give 5. The date parser needs it to tell a short year from a full one.
    digits = 0;
    int value = 0;
    while (pos < text.size() && digits < maxDigits && text[pos].isDigit()) {
        value = value * 10 + text[pos].digitValue();
        ++pos;
        ++digits;
    }
    return digits == 0 ? -1 : value;
}

// Tries the long and short names of all twelve months at pos, ignoring case, and moves pos past
// the winner. With no match it returns -1 and leaves pos alone, since bestLen is still 0.
int readMonthName(const QString &text, qsizetype &pos, const CapturedFormatSettings &fs)
{
    // Longest match first, so "June" is not read as "Jun" + "e".
    int best = -1;
    qsizetype bestLen = 0;
    for (int m = 0; m < 12; ++m) {
        for (const QString &name : {fs.longMonthNames[m], fs.shortMonthNames[m]}) {
            if (name.size() > bestLen
                && text.mid(pos, name.size()).compare(name, Qt::CaseInsensitive) == 0) {
                best = m + 1;
                bestLen = name.size();
            }
        }
    }
    pos += bestLen;
    return best;
}
} // namespace

// Walks pattern and text side by side, each pattern field consuming its share of the text. With
// M/d/yyyy, 3-5-2021 reads 3, skips the hyphen, reads 5, skips again and reads 2021.
StDate IntlTextToStDate(const QString &input, const CapturedFormatSettings &fs, int epoch)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return BadDate;
    const QString &pattern = fs.shortDateFormat;
    int day = -1, month = -1, year = -1;
    qsizetype pos = 0;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        if (c == QLatin1Char('\'')) {
            const qsizetype end = pattern.indexOf(QLatin1Char('\''), i + 1);
            const QString literal = pattern.mid(i + 1, end < 0 ? -1 : end - i - 1);
            if (text.mid(pos, literal.size()).compare(literal, Qt::CaseInsensitive) != 0)
                return BadDate;
            pos += literal.size();
            i = end < 0 ? pattern.size() : end + 1;
            continue;
        }
        int digits = 0;
        if (c == QLatin1Char('d')) {
            // The skipped name is not compared with the date, so a wrong weekday does not cause a
            // rejection.
            if (run >= 3) { // a day name: skip the letters
                while (pos < text.size() && text[pos].isLetter())
                    ++pos;
            } else if ((day = readNumber(text, pos, 2, digits)) < 0) {
                return BadDate;
            }
        } else if (c == QLatin1Char('M')) {
            month = run >= 3 ? readMonthName(text, pos, fs) : readNumber(text, pos, 2, digits);
            if (month < 0)
                return BadDate;
        } else if (c == QLatin1Char('y')) {
            year = readNumber(text, pos, 4, digits);
            if (year < 0)
                return BadDate;
            // Decided by the digits typed, not by the value: 21 goes through the Epoch, 0021 stays
            // the year 21.
            if (digits <= 2)
                year = ResolveEpoch(year, epoch);
        } else if (c.isLetter()) {
            return BadDate; // a time field has no place in a date
        } else {
            // Separators: the locale's, but any run of blanks or punctuation is
            // accepted in its place, as people type 3-5-2021 as often as 3/5/2021.
            qsizetype end = i;
            // Takes the pattern's whole separator stretch at once, so a dot and the blank after it
            // together match one run in the text.
            while (end < pattern.size() && !pattern[end].isLetter() && pattern[end] != QLatin1Char('\''))
                ++end;
            bool any = false;
            while (pos < text.size() && !text[pos].isLetterOrNumber()) {
                ++pos;
                any = true;
            }
            // A separator that closes the pattern ("2021.03.05.") may be left out.
            if (!any && pos < text.size())
                return BadDate;
            i = end;
            continue;
        }
        i += run;
    }
    // Rejects text left over after the pattern, and a pattern that lacks a day, month or year
    // field, whose variable is still -1.
    if (pos != text.size() || day < 0 || month < 0 || year < 0)
        return BadDate;
    if (!ValidDate(day, month, year, epoch))
        return BadDate;
    return DMYToStDate(day, month, year, epoch);
}

} // namespace Core
