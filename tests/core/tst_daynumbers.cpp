/*
 * Pins the calendar arithmetic that works on day numbers, where 0 is 1 January 1600 and the last
 * valid day is 31 December 3999. Conversions to and from day, month and year are checked first
 * against hand-worked numbers and then against Qt over the whole range; later tests build their
 * inputs with those same conversions. Month steps, differences, sortable keys and locale-dependent
 * text follow. Tests that depend on today fix the shared clock, and cleanup releases it again.
 */
#include "TestSupport.h"
#include "core/Clock.h"
#include "core/DayNumbers.h"
#include "core/FormatSettings.h"

#include <QTest>

using namespace Core;

class DayNumberTests : public QObject {
    Q_OBJECT
private slots:
    // QTest calls this after each test function and each data row, so a fixed time cannot leak
    // into the next test even when a check fails halfway.
    void cleanup() { Clock::reset(); }

    void dmyToStDate_data()
    {
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("epoch");
        QTest::addColumn<int>("expected");
        QTest::newRow("first day") << 1 << 1 << 1600 << 0 << 0;
        // January's 31 days plus 28 days of February give 59, counting from 0.
        QTest::newRow("29 Feb 1600") << 29 << 2 << 1600 << 0 << 59;
        QTest::newRow("1 Mar 1600") << 1 << 3 << 1600 << 0 << 60;
        // A hundred years of 365 days plus 25 leap days, because 1600 is itself a leap year: 36500
        // + 25.
        QTest::newRow("1 Jan 1700") << 1 << 1 << 1700 << 0 << 36525;
        QTest::newRow("30 Dec 1975") << 30 << 12 << 1975 << 0 << 137329;
        QTest::newRow("1 Jan 2000") << 1 << 1 << 2000 << 0 << 146097;
        QTest::newRow("1 Jan 3000") << 1 << 1 << 3000 << 0 << 511340;
        // The range spans six 400-year cycles of 146097 days, 876582 in all, so the last number is
        // one less.
        QTest::newRow("last day") << 31 << 12 << 3999 << 0 << 876581;
        QTest::newRow("year 4000") << 1 << 1 << 4000 << 0 << -1;
        QTest::newRow("before 1600") << 31 << 12 << 1599 << 0 << -1;
        QTest::newRow("29 Feb 1900") << 29 << 2 << 1900 << 0 << -1;
        // The expected value comes from the function under test, so this row only proves that 29
        // February directly follows the 28th.
        QTest::newRow("29 Feb 2000") << 29 << 2 << 2000 << 0 << DMYToStDate(28, 2, 2000, 0) + 1;
        QTest::newRow("day 0") << 0 << 5 << 2000 << 0 << -1;
        QTest::newRow("month 13") << 1 << 13 << 2000 << 0 << -1;
        QTest::newRow("31 April") << 31 << 4 << 2021 << 0 << -1;
        // Epoch 1975 places two-digit years in 1975 to 2074, so 74 and 75 lie at opposite ends of
        // that window. The expected dates use full years with Epoch 0.
        QTest::newRow("two-digit 74 with Epoch 1975") << 1 << 1 << 74 << 1975 << DMYToStDate(1, 1, 2074, 0);
        QTest::newRow("two-digit 75 with Epoch 1975") << 1 << 1 << 75 << 1975 << DMYToStDate(1, 1, 1975, 0);
    }
    void dmyToStDate()
    {
        QFETCH(int, day);
        QFETCH(int, month);
        QFETCH(int, year);
        QFETCH(int, epoch);
        QFETCH(int, expected);
        QCOMPARE(DMYToStDate(day, month, year, epoch), expected);
    }

    // Every day of 1600..3999 converts back to itself and agrees with Qt's
    // proleptic Gregorian calendar (which has a leap year 4000 we never reach).
    void roundTripWholeRange()
    {
        // Qt counts days from another origin; adding this offset lines its count up with day 0
        // here.
        const qint64 julian0 = QDate(1600, 1, 1).toJulianDay();
        for (StDate d = MinStDate; d <= MaxStDate; ++d) {
            const DMY x = StDateToDMY(d);
            const QDate q = QDate::fromJulianDay(julian0 + d);
            // Plain comparisons keep this loop of more than 800000 days quick, since the message
            // is built only on a mismatch.
            if (x.day != q.day() || x.month != q.month() || x.year != q.year())
                QFAIL(qPrintable(QStringLiteral("day %1 gives %2-%3-%4").arg(d).arg(x.year).arg(x.month).arg(x.day)));
            if (DMYToStDate(x.day, x.month, x.year, 0) != d)
                QFAIL(qPrintable(QStringLiteral("day %1 does not round-trip").arg(d)));
            // Qt numbers Monday 1 to Sunday 7, while here Sunday is 0 and Saturday 6; the
            // remainder by 7 changes only Sunday.
            if (DayOfWeekOf(d) != q.dayOfWeek() % 7)
                QFAIL(qPrintable(QStringLiteral("weekday of day %1").arg(d)));
        }
        // Numbers outside the range give a default DMY instead of a date worked out past the end.
        QCOMPARE(StDateToDMY(BadDate), DMY());
        QCOMPARE(StDateToDMY(MaxStDate + 1), DMY());
    }

    void leapYears_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<bool>("leap");
        QTest::newRow("1600") << 1600 << true;
        QTest::newRow("1900") << 1900 << false;
        QTest::newRow("2000") << 2000 << true;
        QTest::newRow("2024") << 2024 << true;
        QTest::newRow("2025") << 2025 << false;
        // The Gregorian rule would make 4000 a leap year, but this calendar ends before it and
        // says no.
        QTest::newRow("4000 is not") << 4000 << false;
    }
    void leapYears()
    {
        QFETCH(int, year);
        QFETCH(bool, leap);
        QCOMPARE(IsLeapYear(year), leap);
    }

    void weekdays()
    {
        QCOMPARE(DayOfWeekOf(0), 6);
        // 146097 is a multiple of 7 (20871 weeks), so weekdays repeat after 400 years and this day
        // is a Saturday like day 0.
        QCOMPARE(DayOfWeekOf(146097), 6);
        QCOMPARE(DayOfWeekOf(137329), 2);
        // 7 lies outside the weekday values 0 to 6, so callers must not use it as an index into
        // seven day names.
        QCOMPARE(DayOfWeekOf(BadDate), 7);
    }

    void epoch_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("epoch");
        QTest::addColumn<int>("expected");
        QTest::newRow("74 -> 2074") << 74 << 1975 << 2074;
        QTest::newRow("75 -> 1975") << 75 << 1975 << 1975;
        QTest::newRow("0 -> 2000") << 0 << 1975 << 2000;
        QTest::newRow("99 -> 1999") << 99 << 1975 << 1999;
        // Only two-digit years are moved into the window; a full year stays as it is even when it
        // lies before the Epoch.
        QTest::newRow("full year unchanged") << 1850 << 1975 << 1850;
        QTest::newRow("Epoch 0 keeps small years") << 21 << 0 << 21;
    }
    void epoch()
    {
        QFETCH(int, year);
        QFETCH(int, epoch);
        QFETCH(int, expected);
        QCOMPARE(ResolveEpoch(year, epoch), expected);
    }

    // The two functions differ only when the target month is too short. IncDate lets the surplus
    // days run on: 31 January 2021 plus a month is "31 February", three days past the 28th, hence
    // 3 March. IncDateTrunc stops at the month's last day.
    void monthSteps_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<int>("months");
        QTest::addColumn<int>("years");
        QTest::addColumn<QDate>("incDate");
        QTest::addColumn<QDate>("incDateTrunc");
        QTest::newRow("31 Jan + 1 month") << QDate(2021, 1, 31) << 1 << 0 << QDate(2021, 3, 3) << QDate(2021, 2, 28);
        QTest::newRow("31 Jan + 1 month, leap") << QDate(2024, 1, 31) << 1 << 0 << QDate(2024, 3, 2) << QDate(2024, 2, 29);
        // Running on can cancel the step: a month back from 31 March lands on 3 March, still in
        // the same month.
        QTest::newRow("31 Mar - 1 month") << QDate(2021, 3, 31) << -1 << 0 << QDate(2021, 3, 3) << QDate(2021, 2, 28);
        QTest::newRow("15 Mar - 14 months") << QDate(2021, 3, 15) << -14 << 0 << QDate(2020, 1, 15) << QDate(2020, 1, 15);
        QTest::newRow("29 Feb + 1 year") << QDate(2024, 2, 29) << 0 << 1 << QDate(2025, 3, 1) << QDate(2025, 2, 28);
        QTest::newRow("15 Dec + 1 month") << QDate(2021, 12, 15) << 1 << 0 << QDate(2022, 1, 15) << QDate(2022, 1, 15);
        QTest::newRow("15 Jan - 1 month") << QDate(2021, 1, 15) << -1 << 0 << QDate(2020, 12, 15) << QDate(2020, 12, 15);
        QTest::newRow("30 Apr + 1 month") << QDate(2021, 4, 30) << 1 << 0 << QDate(2021, 5, 30) << QDate(2021, 5, 30);
        // Leaving the range gives a bad date from both functions, which becomes a null QDate.
        QTest::newRow("past 3999") << QDate(3999, 12, 1) << 1 << 0 << QDate() << QDate();
    }
    void monthSteps()
    {
        QFETCH(QDate, from);
        QFETCH(int, months);
        QFETCH(int, years);
        QFETCH(QDate, incDate);
        QFETCH(QDate, incDateTrunc);
        const StDate d = QDateToStDate(from);
        QCOMPARE(StDateToQDate(IncDate(d, 0, months, years)), incDate);
        QCOMPARE(StDateToQDate(IncDateTrunc(d, months, years)), incDateTrunc);
    }

    void daySteps()
    {
        const StDate d = DMYToStDate(28, 2, 2021, 0);
        QCOMPARE(IncDate(d, 1, 0, 0), d + 1);
        QCOMPARE(IncDate(d, -400, 0, 0), d - 400);
        // A bad date stays bad; adding a day must not turn it into a real one.
        QCOMPARE(IncDate(BadDate, 1, 0, 0), BadDate);
    }

    void dateDiff_data()
    {
        QTest::addColumn<QDate>("a");
        QTest::addColumn<QDate>("b");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("months");
        QTest::addColumn<int>("years");
        QTest::newRow("same day") << QDate(2021, 3, 5) << QDate(2021, 3, 5) << 0 << 0 << 0;
        QTest::newRow("one year") << QDate(2020, 3, 5) << QDate(2021, 3, 5) << 0 << 0 << 1;
        QTest::newRow("order does not matter") << QDate(2021, 3, 5) << QDate(2020, 3, 5) << 0 << 0 << 1;
        // 5 minus 20 is -15, so February's 28 days are borrowed: 13 days, and the two months
        // between January and March drop to one.
        QTest::newRow("borrow days") << QDate(2021, 1, 20) << QDate(2021, 3, 5) << 13 << 1 << 0;
        // The last days of two months count as the same day, so 31 January to 28 February is one
        // full month, not 28 days.
        QTest::newRow("month ends match") << QDate(2021, 1, 31) << QDate(2021, 2, 28) << 0 << 1 << 0;
        // February minus November is -9, which borrows a year: 3 months and no years.
        QTest::newRow("across a year") << QDate(2020, 11, 10) << QDate(2021, 2, 12) << 2 << 3 << 0;
    }
    void dateDiff()
    {
        QFETCH(QDate, a);
        QFETCH(QDate, b);
        QFETCH(int, days);
        QFETCH(int, months);
        QFETCH(int, years);
        const DateDifference r = DateDiff(QDateToStDate(a), QDateToStDate(b));
        QCOMPARE(r.days, days);
        QCOMPARE(r.months, months);
        QCOMPARE(r.years, years);
    }

    // Keys are eight digits, year first, with day and month padded by zeros; the padding is what
    // keeps them sortable as text.
    void ymdKeys_data()
    {
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("epoch");
        QTest::addColumn<QString>("key");
        QTest::newRow("two-digit 21") << 5 << 3 << 21 << 1975 << "20210305";
        QTest::newRow("two-digit 99") << 5 << 3 << 99 << 1975 << "19990305";
        QTest::newRow("two-digit 75") << 5 << 3 << 75 << 1975 << "19750305";
        // The calendar's own rule, unlike ResolveEpoch: Epoch 2050 gives 2010.
        QTest::newRow("own rule, Epoch 2050") << 1 << 1 << 10 << 2050 << "20100101";
        QTest::newRow("full year") << 31 << 12 << 3999 << 1975 << "39991231";
    }
    void ymdKeys()
    {
        QFETCH(int, day);
        QFETCH(int, month);
        QFETCH(int, year);
        QFETCH(int, epoch);
        QFETCH(QString, key);
        QCOMPARE(DMYToYMDString(day, month, year, epoch), key);
    }

    void ymdKeysFromDates()
    {
        QCOMPARE(StDateToYMDString(137329), QStringLiteral("19751230"));
        QCOMPARE(TDateToYMDString(QDate(2021, 3, 5), 1975), QStringLiteral("20210305"));
        // Keys of years 1000..3999 sort as dates.
        QVERIFY(StDateToYMDString(DMYToStDate(9, 12, 2021, 0)) < StDateToYMDString(DMYToStDate(10, 1, 2022, 0)));
    }

    void today()
    {
        // A minute before midnight shows that the time of day does not push the result on to the
        // next day.
        Clock::setFixed(QDateTime(QDate(2025, 2, 14), QTime(23, 59)));
        QCOMPARE(TodayStDate(), DMYToStDate(14, 2, 2025, 0));
    }

    // Two-digit years in a locale's short date format are widened to four, so that a date written
    // with it keeps its century.
    void capturedSettings_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("separator");
        QTest::newRow("C means US English") << "C" << "M/d/yyyy" << "/";
        QTest::newRow("en_US widened") << "en_US" << "M/d/yyyy" << "/";
        QTest::newRow("de_DE widened") << "de_DE" << "dd.MM.yyyy" << ".";
        QTest::newRow("en_GB") << "en_GB" << "dd/MM/yyyy" << "/";
    }
    void capturedSettings()
    {
        QFETCH(QString, locale);
        QFETCH(QString, format);
        QFETCH(QString, separator);
        const auto fs = CapturedFormatSettings::fromLocale(QLocale(locale));
        QCOMPARE(fs.shortDateFormat, format);
        QCOMPARE(QString(fs.dateSeparator), separator);
        QCOMPARE(fs.longMonthNames.size(), 12);
        QCOMPARE(fs.shortDayNames.size(), 7);
        // The names are in the locale's language, so the English ones are not expected for German.
        // The day list starts with Sunday, although Qt's own numbering starts with Monday.
        if (locale != QLatin1String("de_DE")) {
            QCOMPARE(fs.longMonthNames.first(), QStringLiteral("January"));
            QCOMPARE(fs.longDayNames.first(), QStringLiteral("Sunday"));
        }
    }

    // Text that does not give a valid date in the range ends up as a null QDate. Two-digit years
    // follow the Epoch of 1975 that parseText passes, so 21 is 2021 and 74 is 2074.
    void parseText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("US") << "en_US" << "12/30/1975" << QDate(1975, 12, 30);
        QTest::newRow("US, two-digit year") << "en_US" << "3/5/21" << QDate(2021, 3, 5);
        QTest::newRow("US, two-digit year before Epoch") << "en_US" << "3/5/74" << QDate(2074, 3, 5);
        QTest::newRow("US, blanks around") << "en_US" << "  3/5/2021 " << QDate(2021, 3, 5);
        // The typed separator need not be the locale's own, but the order of the parts still is.
        QTest::newRow("US, dashes typed") << "en_US" << "3-5-2021" << QDate(2021, 3, 5);
        QTest::newRow("empty") << "en_US" << "" << QDate();
        QTest::newRow("garbage") << "en_US" << "next friday" << QDate();
        QTest::newRow("missing year") << "en_US" << "3/5" << QDate();
        QTest::newRow("trailing text") << "en_US" << "3/5/2021x" << QDate();
        QTest::newRow("before 1600") << "en_US" << "12/31/1599" << QDate();
        QTest::newRow("after 3999") << "en_US" << "1/1/4000" << QDate();
        // An impossible day is refused here, not run on into March as IncDate would do.
        QTest::newRow("GB 31/02 invalid") << "en_GB" << "31/02/2021" << QDate();
        // The order comes from the locale: under en_US the same digits would mean 3 May.
        QTest::newRow("GB day first") << "en_GB" << "05/03/2021" << QDate(2021, 3, 5);
        QTest::newRow("German") << "de_DE" << "30.12.1975" << QDate(1975, 12, 30);
        QTest::newRow("ISO locale") << "sv_SE" << "2021-03-05" << QDate(2021, 3, 5);
    }
    void parseText()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        const auto fs = CapturedFormatSettings::fromLocale(QLocale(locale));
        QCOMPARE(StDateToQDate(IntlTextToStDate(text, fs, 1975)), expected);
    }

    void formatText()
    {
        const auto us = CapturedFormatSettings::fromLocale(QLocale(QStringLiteral("en_US")));
        QCOMPARE(StDateToText(137329, us), QStringLiteral("12/30/1975"));
        const auto de = CapturedFormatSettings::fromLocale(QLocale(QStringLiteral("de_DE")));
        QCOMPARE(StDateToText(137329, de), QStringLiteral("30.12.1975"));
        // A bad date is written as today's date, so the clock must be fixed before the next check.
        // The text alone therefore cannot tell a caller that the date was bad.
        Clock::setFixed(QDateTime(QDate(2025, 2, 14), QTime(8, 0)));
        QCOMPARE(StDateToText(BadDate, us), QStringLiteral("2/14/2025"));
        // Every date survives a trip through its text.
        for (StDate d : {StDate(0), StDate(36525), StDate(146097), StDate(MaxStDate)})
            QCOMPARE(IntlTextToStDate(StDateToText(d, de), de, 1975), d);
    }
};

// Registration runs during static initialisation, before main walks the registry. The name given
// here is also the value the TK_TEST_CLASS environment variable needs to run this class alone.
TK_TEST_CLASS(DayNumberTests)
#include "tst_daynumbers.moc"
