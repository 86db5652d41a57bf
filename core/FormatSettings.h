#pragma once
// The user's locale date format, copied once at start. Every date shown to or
// typed by the user goes through this copy, so a locale change while a
// program runs is not seen.
#include "core/DayNumbers.h"

#include <QLocale>
#include <QString>
#include <QStringList>

namespace Core {

struct CapturedFormatSettings {
    QLocale locale;            // formats names (always the captured one)
    QString shortDateFormat;   // Qt date pattern, year always four digits, e.g. "M/d/yyyy"
    QChar dateSeparator;       // e.g. '/'
    QStringList shortMonthNames; // 12, January first
    QStringList longMonthNames;
    QStringList shortDayNames;   // 7, Sunday first
    QStringList longDayNames;

    // The settings of a locale. C and POSIX (no real locale, as on servers)
    // give US English with M/d/yyyy.
    static CapturedFormatSettings fromLocale(const QLocale &locale);
};

// The copy the programs use; captured from QLocale() on first use unless set.
const CapturedFormatSettings &FormatSettings();
void SetFormatSettings(const CapturedFormatSettings &settings);

// A short date pattern with a two-digit year field widened to four digits.
QString WidenYearField(const QString &pattern);

// The date in the captured short date format; today's date for BadDate.
QString StDateToText(StDate d);
QString StDateToText(StDate d, const CapturedFormatSettings &fs);

// Parses a date typed or stored in the short date format. Years of one or two
// digits are resolved through the Epoch. BadDate for anything else.
StDate IntlTextToStDate(const QString &text, int epoch);
StDate IntlTextToStDate(const QString &text, const CapturedFormatSettings &fs, int epoch);

} // namespace Core
