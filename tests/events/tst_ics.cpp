// iCalendar import and export: which records each kind of event gives (dates,
// time zones, repeat rules, multi-day, texts), the files refused with nothing
// kept, the duplicate rule, cancel, and the round trip through export.
// Fixtures are short literal texts; expected records are written out by hand.
#include "TestSupport.h"
#include "core/Clock.h"
#include "core/Startup.h"
#include "events/EventFile.h"
#include "events/IcsCommandLine.h"
#include "events/IcsExport.h"
#include "events/IcsImport.h"
#include "events/IcsLines.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimeZone>

#include <libical/ical.h>

using namespace Core;

using namespace Tarnwick;

namespace {

// Takes year, month, day so that test dates read like the expected YYYYMMDD strings, and turns
// them round for DMYToStDate, which wants the day first: d(2025, 7, 4) calls DMYToStDate(4, 7,
// 2025, 0). Swapping two arguments here would compile without a word, since all are int.
StDate d(int y, int m, int day) { return DMYToStDate(day, m, y, 0); }

QByteArray calendar(const QByteArray &body) { return "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//test//EN\n" + body + "END:VCALENDAR\n"; }

// A time zone written in the file itself: central Europe, summer time from the
// last Sunday of March to the last Sunday of October.
const QByteArray kBerlin = "BEGIN:VTIMEZONE\nTZID:Europe/Berlin\n"
                           "BEGIN:DAYLIGHT\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0200\nTZNAME:CEST\n"
                           "DTSTART:19700329T020000\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\nEND:DAYLIGHT\n"
                           "BEGIN:STANDARD\nTZOFFSETFROM:+0200\nTZOFFSETTO:+0100\nTZNAME:CET\n"
                           "DTSTART:19701025T030000\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\nEND:STANDARD\n"
                           "END:VTIMEZONE\n";

// A content line folded as calendar programs write it: 75 bytes, then CRLF
// and a space before each further 74.
QByteArray fold(const QByteArray &line)
{
    // left(75) gives the whole line when it is 75 bytes or shorter, and the loop below then does
    // not run, so short lines pass through unfolded.
    QByteArray out = line.left(75);
    // A continuation holds 74 bytes because its leading space makes the 75th. A line of 150 bytes
    // becomes pieces of 75, 74 and 1, cut at 75 and 149; mid() stops by itself at the end of the
    // line. The pieces are cut by bytes, without regard to characters.
    for (qsizetype at = 75; at < line.size(); at += 74)
        out += "\r\n " + line.mid(at, 74);
    return out;
}

QByteArray vevent(const QByteArray &lines) { return "BEGIN:VEVENT\n" + lines + "END:VEVENT\n"; }

// The options shared by the tests: both ends of the range count as inside. The fixed time format
// and the Berlin zone keep expected texts free of the machine's locale and zone. Tests that need
// another zone, a step limit or a progress callback change the returned copy.
Ics::ImportOptions options(StDate from, StDate to)
{
    Ics::ImportOptions o;
    o.from = from;
    o.to = to;
    // The priority a record gets when its event brings none. An event that carries its own keeps
    // it, as exportEscapesNameAndPriority checks.
    o.priority = QStringLiteral("1");
    o.timeFormat = QStringLiteral("HH:mm");
    // Expected times in records_data depend on this zone: 22:30 UTC on 15 June 2025 is 00:30 on
    // the 16th here, so changing it changes both texts and days there.
    o.userZone = QTimeZone("Europe/Berlin");
    return o;
}

// Reduces records to "YYYYMMDD|message" for comparing. Priority is not part of the key, so tests
// that care about it check it themselves. Equal records stay as equal entries, which lets a test
// see that two records came out and not one.
QStringList keys(const std::vector<EventRecord> &records)
{
    QStringList out;
    for (const EventRecord &r : records)
        out << StDateToYMDString(r.date) + u'|' + r.msg;
    // Sorting makes the comparison independent of the order in which events give their records. It
    // is a plain text sort, so expected lists must be written in that order too: by date first,
    // then by text within a day, as "20250101|Dup" before "20250102|Dup".
    out.sort();
    return out;
}

// The problems libical's own restriction check finds in a whole calendar
// (-1: not a calendar).
int libicalProblems(const QByteArray &text)
{
    // The parsed tree belongs to the caller, and icalcomponent_free below releases it with its
    // children. The returns must come after that call, except for the one where there is no tree.
    icalcomponent *cal = icalparser_parse_string(text.constData());
    if (!cal)
        return -1;
    // Read before the tree is freed, since the component is gone by the time of the return. It
    // also guards against a text that parses as something other than one calendar, which would
    // otherwise report 0 problems and pass.
    const bool isCalendar = icalcomponent_isa(cal) == ICAL_VCALENDAR_COMPONENT;
    // The check leaves its findings in the tree itself as error properties, and
    // icalcomponent_count_errors then counts them along with those the parser left. Counting
    // before checking would miss whatever the restriction rules find.
    icalrestriction_check(cal);
    const int problems = icalcomponent_count_errors(cal);
    icalcomponent_free(cal);
    return isCalendar ? problems : -1;
}

// Runs the two stages as one: Parse turns the bytes into a calendar, Collect works out the
// records. The store is const here, because it is read for duplicates and not changed; a test that
// wants the records stored calls Ics::Apply afterwards.
Ics::ImportResult importText(const QByteArray &text, const EventStore &store, const Ics::ImportOptions &o)
{
    Ics::Calendar cal;
    QString error;
    // A text refused by Parse comes back in the same form as one refused by Collect, with the
    // reason in r.error and ok left at its default. So refused() can check both kinds with the
    // same lines.
    if (!Ics::Parse(text, cal, &error)) {
        Ics::ImportResult r;
        r.error = error;
        return r;
    }
    return Ics::Collect(cal, store, o);
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table, and the
// slot of the same name without the ending runs once for each row, reading values with QFETCH;
// names and types must match the columns added. QCOMPARE and QVERIFY leave the slot at once when
// they fail, so anything to be undone, such as a fixed clock, must come before them.
class IcsTests : public QObject {
    Q_OBJECT

private slots:
    // Rows for records(), which wraps the body with calendar(), runs it with both kinds of line
    // end and compares keys(). So bodies here use plain line breaks, and expected lists stand in
    // sorted order.
    void records_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("expected");
        // The range of most rows: 1 January 2025 to 31 December 2026. Rows about far years or
        // about the edges of the range give their own dates.
        const QDate y25(2025, 1, 1), y26(2026, 12, 31);

        // Without DTEND or DURATION an event with a date as its start lasts that one day. A record
        // of such an event holds the summary alone, where a timed one has the time before it.
        QTest::newRow("all-day") << vevent("UID:a\nDTSTART;VALUE=DATE:20250704\nSUMMARY:Independence\n") << y25 << y26
                                 << QStringList{"20250704|Independence"};
        // DTEND is the first day no longer covered: 30 December up to, but not including, 2
        // January gives three records.
        QTest::newRow("all-day over a new year")
            << vevent("UID:b\nDTSTART;VALUE=DATE:20251230\nDTEND;VALUE=DATE:20260102\nSUMMARY:Leave\n") << y25 << y26
            << QStringList{"20251230|Leave", "20251231|Leave", "20260101|Leave"};
        // Four days from 30 December 2024 are 30, 31, 1 and 2. The first two lie before the range
        // and are dropped, yet the event is kept, so the range has to be applied to days and not
        // to starts.
        QTest::newRow("all-day by duration, cut by the range")
            << vevent("UID:c\nDTSTART;VALUE=DATE:20241230\nDURATION:P4D\nSUMMARY:Camp\n") << y25 << y26
            << QStringList{"20250101|Camp", "20250102|Camp"};
        // Weekly 07:30 in Berlin across the change to summer time; the EXDATE
        // is written in UTC (05:30Z is 07:30 in summer) and still removes 6 April.
        QTest::newRow("time zone across daylight saving")
            << kBerlin + vevent("UID:d\nDTSTART;TZID=Europe/Berlin:20250323T073000\nRRULE:FREQ=WEEKLY;COUNT=4\n"
                               "EXDATE:20250406T053000Z\nSUMMARY:Drill\n")
            << y25 << y26 << QStringList{"20250323|07:30 Drill", "20250330|07:30 Drill", "20250413|07:30 Drill"};
        // 23:30 in New York (summer time since that morning) is 03:30 UTC,
        // 04:30 on the next day in Berlin.
        QTest::newRow("zone the system knows, shown on the viewer's clock")
            << vevent("UID:e\nDTSTART;TZID=America/New_York:20250309T233000\nSUMMARY:Night shift\n") << y25 << y26
            << QStringList{"20250310|04:30 Night shift"};
        // Berlin is two hours ahead of UTC in June, so 22:30 on the 15th becomes 00:30 on the
        // 16th. The record must move to the new day along with the new time.
        QTest::newRow("UTC shown on the user's clock")
            << vevent("UID:f\nDTSTART:20250615T223000Z\nSUMMARY:Late call\n") << y25 << y26
            << QStringList{"20250616|00:30 Late call"};
        // A time with neither a Z nor a TZID is the same clock time wherever it is read, so 09:00
        // must not pass through a zone conversion.
        QTest::newRow("floating time") << vevent("UID:g\nDTSTART:20250101T090000\nSUMMARY:Float\n") << y25 << y26
                                       << QStringList{"20250101|09:00 Float"};
        // 6 January 2025 is a Monday. With an interval of two the weeks of 6 and 20 January count
        // and those of 13 and 27 January do not; the next would be 3 February, after UNTIL.
        QTest::newRow("every other week on Monday and Thursday until a day")
            << vevent("UID:h\nDTSTART;VALUE=DATE:20250106\nRRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH;UNTIL=20250131\n"
                     "SUMMARY:Training\n")
            << y25 << y26
            << QStringList{"20250106|Training", "20250109|Training", "20250120|Training", "20250123|Training"};
        // A month day of -1 counts from the end, so it gives 31 January and 28 February. COUNT
        // covers both listed days together: 15 and 31 January, 15 and 28 February, 15 March make
        // five.
        QTest::newRow("month days 15 and last, five times")
            << vevent("UID:i\nDTSTART;VALUE=DATE:20250115\nRRULE:FREQ=MONTHLY;BYMONTHDAY=15,-1;COUNT=5\nSUMMARY:Pay\n")
            << y25 << y26
            << QStringList{"20250115|Pay", "20250131|Pay", "20250215|Pay", "20250228|Pay", "20250315|Pay"};
        // In years without a 29 February the rule gives nothing; the day does not slide to 28
        // February or 1 March. After 2020 that leaves 2024, which is before the range, and 2028.
        QTest::newRow("rule without end stops at the range")
            << vevent("UID:j\nDTSTART;VALUE=DATE:20200229\nRRULE:FREQ=YEARLY\nSUMMARY:Leap\n") << y25
            << QDate(2028, 12, 31) << QStringList{"20280229|Leap"};
        // COUNT is used up before EXDATE takes days away: the three are 1 February, 1 March and 1
        // April, and removing 1 March does not bring in 1 May. The RDATE days come on top.
        QTest::newRow("extra dates and left-out dates")
            << vevent("UID:k\nDTSTART;VALUE=DATE:20250201\nRRULE:FREQ=MONTHLY;COUNT=3\nEXDATE;VALUE=DATE:20250301\n"
                     "RDATE;VALUE=DATE:20250310,20250320\nSUMMARY:Check\n")
            << y25 << y26 << QStringList{"20250201|Check", "20250310|Check", "20250320|Check", "20250401|Check"};
        // The fold removes one space after the line break, and the second space belongs to the
        // text, which keeps "with" and "the" apart. The escaped line break becomes a space. The
        // two Japanese characters are expected as one question mark each, while the accented
        // letter and the euro sign stay.
        QTest::newRow("folded line, UTF-8, escaped line break")
            << vevent("UID:l\nDTSTART;VALUE=DATE:20250301\nSUMMARY:Caf\xc3\xa9 \xe2\x82\xac meeting\\nwith\n  the \xe6\x97\xa5"
                     "\xe6\x9c\xac chief\n")
            << y25 << y26 << QStringList{QStringLiteral("20250301|Caf\u00e9 \u20ac meeting with the ?? chief")};
        // Unfolded before the encoding is checked: folds count bytes, not characters.
        QTest::newRow("fold inside a UTF-8 character")
            << vevent("UID:l2\nDTSTART;VALUE=DATE:20250301\nSUMMARY:Caf\xc3\n \xa9 \xe2\x82\n\t\xac\n")
            << y25 << y26 << QStringList{QStringLiteral("20250301|Caf\u00e9 \u20ac")};
        // The summary has 40 digits before "tail", and the record keeps exactly those 40
        // characters.
        QTest::newRow("long summary cut to the field")
            << vevent("UID:m\nDTSTART;VALUE=DATE:20250302\nSUMMARY:0123456789012345678901234567890123456789tail\n")
            << y25 << y26 << QStringList{"20250302|0123456789012345678901234567890123456789"};
        // A cancelled event and a to-do yield no record and no error, and the event after them is
        // still read. summaryCountsSkipped checks how the two are counted.
        QTest::newRow("cancelled event and a to-do give nothing")
            << vevent("UID:n\nDTSTART;VALUE=DATE:20250303\nSTATUS:CANCELLED\nSUMMARY:Off\n")
                   + "BEGIN:VTODO\nUID:o\nSUMMARY:Todo\nEND:VTODO\n"
                   + vevent("UID:p\nDTSTART;VALUE=DATE:20250304\nSUMMARY:On\n")
            << y25 << y26 << QStringList{"20250304|On"};
        // RECURRENCE-ID names the day being replaced. The rule gives 7, 14 and 21 January; the
        // second event with the same UID takes the place of the 14th and puts the 15th there. If
        // the two were treated apart, the 14th would stay as a fourth record.
        QTest::newRow("moved occurrence replaces its master's")
            << vevent("UID:q\nDTSTART;VALUE=DATE:20250107\nRRULE:FREQ=WEEKLY;COUNT=3\nSUMMARY:Class\n")
                   + vevent("UID:q\nRECURRENCE-ID;VALUE=DATE:20250114\nDTSTART;VALUE=DATE:20250115\nSUMMARY:Class\n")
            << y25 << y26 << QStringList{"20250107|Class", "20250115|Class", "20250121|Class"};
        // Past the years the recurrence iterator counts itself: the fourth
        // Thursday of November in 2999..3001 (28, 27 and 26 November).
        QTest::newRow("yearly rule followed past 2582")
            << vevent("UID:r\nDTSTART;VALUE=DATE:20001123\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=4TH\nSUMMARY:Thanks\n")
            << QDate(2999, 1, 1) << QDate(3001, 12, 31)
            << QStringList{"29991128|Thanks", "30001127|Thanks", "30011126|Thanks"};
        // The range begins on 1 January 1600, but the event starts two days earlier. Its first two
        // days are dropped, and with DTEND on the 3rd, the 1st and 2nd remain.
        QTest::newRow("days from 1599 into the first days")
            << vevent("UID:s0\nDTSTART;VALUE=DATE:15991230\nDTEND;VALUE=DATE:16000103\nSUMMARY:Turn\n")
            << QDate(1600, 1, 1) << QDate(1600, 12, 31) << QStringList{"16000101|Turn", "16000102|Turn"};
        // The same at the other end: DTEND lies in the year 4000, so the end of the event has to
        // be handled although no record may fall there.
        QTest::newRow("days from the last days past 3999")
            << vevent("UID:s1\nDTSTART;VALUE=DATE:39991230\nDTEND;VALUE=DATE:40000103\nSUMMARY:End\n")
            << QDate(3999, 1, 1) << QDate(3999, 12, 31) << QStringList{"39991230|End", "39991231|End"};
        // 25 December 3999 is 876,575 days after 1 January 1600, which is 7 times 125,225. The
        // step before it, 18 December, is ahead of the range, and the step after it is 1 January
        // 4000.
        QTest::newRow("daily rule counted from 1600 into 3999")
            << vevent("UID:s\nDTSTART;VALUE=DATE:16000101\nRRULE:FREQ=DAILY;INTERVAL=7\nSUMMARY:Sat\n")
            << QDate(3999, 12, 20) << QDate(3999, 12, 31) << QStringList{"39991225|Sat"};
        // 1600-01-01 to 3999-12-20 is 876,570 days, a multiple of 5.
        QTest::newRow("every fifth day from 1600 to the last days of 3999")
            << vevent("UID:s5\nDTSTART;VALUE=DATE:16000101\nRRULE:FREQ=DAILY;INTERVAL=5\nSUMMARY:Fifth\n")
            << QDate(3999, 12, 18) << QDate(3999, 12, 31)
            << QStringList{"39991220|Fifth", "39991225|Fifth", "39991230|Fifth"};
        // Without BYDAY the rule keeps to the weekday of the start, a Monday. COUNT counts the
        // dates given, not the weeks passed over: 6 January, 20 January, 3 February.
        QTest::newRow("every other week, three times")
            << vevent("UID:w2\nDTSTART;VALUE=DATE:20250106\nRRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=3\nSUMMARY:Fortnight\n")
            << y25 << y26 << QStringList{"20250106|Fortnight", "20250120|Fortnight", "20250203|Fortnight"};
        // UNTIL is inclusive. It equals the time of the 2 March occurrence exactly, so that one
        // still counts.
        QTest::newRow("daily until a time, the last day included")
            << vevent("UID:du\nDTSTART:20250227T090000\nRRULE:FREQ=DAILY;UNTIL=20250302T090000\nSUMMARY:Roll\n")
            << y25 << y26
            << QStringList{"20250227|09:00 Roll", "20250228|09:00 Roll", "20250301|09:00 Roll", "20250302|09:00 Roll"};
        // A date-only UNTIL on a timed event ends the rule after that whole
        // day: its occurrence that evening is still in.
        QTest::newRow("timed daily until a date, that day included")
            << vevent("UID:dd\nDTSTART:20250227T210000\nRRULE:FREQ=DAILY;UNTIL=20250302\nSUMMARY:Roll\n")
            << y25 << y26
            << QStringList{"20250227|21:00 Roll", "20250228|21:00 Roll", "20250301|21:00 Roll", "20250302|21:00 Roll"};
        // The same end of day rule where BYDAY picks the days: 15 January 2025 is a Wednesday, and
        // its 19:30 is later than the bare date but still within it.
        QTest::newRow("timed weekdays until a date, that day included")
            << vevent("UID:dw\nDTSTART:20250106T193000\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE;UNTIL=20250115\nSUMMARY:Gym\n")
            << y25 << y26
            << QStringList{"20250106|19:30 Gym", "20250108|19:30 Gym", "20250113|19:30 Gym", "20250115|19:30 Gym"};
        // Here the day of a date-only UNTIL has to be judged for an event in a named zone: 23:00
        // on 30 April in Berlin is 21:00 UTC and still belongs to 30 April. The month day -1 gives
        // the 31st, 28th, 31st and 30th.
        QTest::newRow("zoned monthly until a date, that day included")
            << kBerlin + vevent("UID:dz\nDTSTART;TZID=Europe/Berlin:20250131T230000\nRRULE:FREQ=MONTHLY;BYMONTHDAY=-1;"
                               "UNTIL=20250430\nSUMMARY:Close\n")
            << y25 << y26
            << QStringList{"20250131|23:00 Close", "20250228|23:00 Close", "20250331|23:00 Close",
                           "20250430|23:00 Close"};
        // Repeats within a day: one record for each day, at its first time.
        QTest::newRow("hourly")
            << vevent("UID:h1\nDTSTART:20250101T100000\nRRULE:FREQ=HOURLY;UNTIL=20250103T050000\nSUMMARY:Tick\n")
            << y25 << y26 << QStringList{"20250101|10:00 Tick", "20250102|00:00 Tick", "20250103|00:00 Tick"};
        // The four times are 23:30, 23:55, 00:20 and 00:45. Each of the two days keeps its first,
        // so 23:55 and 00:45 give no record.
        QTest::newRow("every 25 minutes over midnight")
            << vevent("UID:h2\nDTSTART:20250101T233000\nRRULE:FREQ=MINUTELY;INTERVAL=25;COUNT=4\nSUMMARY:Check\n")
            << y25 << y26 << QStringList{"20250101|23:30 Check", "20250102|00:20 Check"};
        // Steps longer than a day pass over whole days: noon on the 1st, midnight on the 3rd, noon
        // on the 4th, midnight on the 6th. The 2nd and 5th must stay empty.
        QTest::newRow("every 36 hours")
            << vevent("UID:h3\nDTSTART:20250101T120000\nRRULE:FREQ=HOURLY;INTERVAL=36;COUNT=4\nSUMMARY:Rest\n")
            << y25 << y26
            << QStringList{"20250101|12:00 Rest", "20250103|00:00 Rest", "20250104|12:00 Rest", "20250106|00:00 Rest"};
        // 20:00 to 01:00 UTC is 21:00 to 02:00 in Berlin.
        QTest::newRow("hourly in UTC on the viewer's days")
            << vevent("UID:h4\nDTSTART:20250101T200000Z\nRRULE:FREQ=HOURLY;COUNT=6\nSUMMARY:Ping\n") << y25 << y26
            << QStringList{"20250101|21:00 Ping", "20250102|00:00 Ping"};
        // The left-out time has to go before the first time of the day is chosen. Of 10:00, 11:00
        // and 12:00 the first is excluded, so the day is recorded at 11:00 and not lost.
        QTest::newRow("hourly, the first time left out")
            << vevent("UID:h5\nDTSTART:20250101T100000\nRRULE:FREQ=HOURLY;COUNT=3\nEXDATE:20250101T100000\n"
                      "SUMMARY:Late\n")
            << y25 << y26 << QStringList{"20250101|11:00 Late"};
        // 45 minutes divide a day: 00:15 each day from the range's first.
        QTest::newRow("hourly, the range cutting in")
            << vevent("UID:h6\nDTSTART:20241231T220000\nRRULE:FREQ=MINUTELY;INTERVAL=45\nSUMMARY:Scan\n")
            << y25 << QDate(2025, 1, 2) << QStringList{"20250101|00:15 Scan", "20250102|00:15 Scan"};
        // BYHOUR gives a daily rule two times a day, and COUNT counts times, not days: 08:00 and
        // 20:00 on the 1st and 2nd, then 08:00 on the 3rd make five, hence three records.
        QTest::newRow("twice a day")
            << vevent("UID:h7\nDTSTART:20250101T080000\nRRULE:FREQ=DAILY;BYHOUR=8,20;COUNT=5\nSUMMARY:Tock\n")
            << y25 << y26 << QStringList{"20250101|08:00 Tock", "20250102|08:00 Tock", "20250103|08:00 Tock"};
        // For an hourly rule BYHOUR leaves out hours where for a daily rule it adds them. The
        // three times are 09:00 and 17:00 on the 1st and 09:00 on the 2nd.
        QTest::newRow("hourly at listed hours")
            << vevent("UID:h8\nDTSTART:20250101T090000\nRRULE:FREQ=HOURLY;BYHOUR=9,17;COUNT=3\nSUMMARY:Round\n")
            << y25 << y26 << QStringList{"20250101|09:00 Round", "20250102|09:00 Round"};
        // RDATE times and rule times are looked at together when the first of a day is chosen: the
        // 2nd has 12:00 from the rule and 07:00 from RDATE, and 07:00 wins.
        QTest::newRow("extra time earlier that day")
            << vevent("UID:h9\nDTSTART:20250101T120000\nRRULE:FREQ=DAILY;COUNT=2\nRDATE:20250102T070000\n"
                      "SUMMARY:Brief\n")
            << y25 << y26 << QStringList{"20250101|12:00 Brief", "20250102|07:00 Brief"};
        // A valid rule that gives no date adds nothing to its start.
        QTest::newRow("31 February never comes")
            << vevent("UID:n1\nDTSTART;VALUE=DATE:20250131\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=31\nSUMMARY:Never\n")
            << y25 << y26 << QStringList{"20250131|Never"};
        // Long intervals followed to the calendar's last year: 2025 + 3k
        // (3027, 3030, 3990 and every third year to 3999),
        // and the months 7k after January 2025 (May and December 3000,
        // July 3001).
        QTest::newRow("every third year to 3999")
            << vevent("UID:n2\nDTSTART;VALUE=DATE:20250101\nRRULE:FREQ=YEARLY;INTERVAL=3\nSUMMARY:Third\n")
            << QDate(3990, 1, 1) << QDate(3999, 12, 31)
            << QStringList{"39900101|Third", "39930101|Third", "39960101|Third", "39990101|Third"};
        // 3027 is 2025 plus 3 times 334, so the range from 3025 to 3030 holds 3027 and 3030.
        // BYMONTH=1 changes no date here, as the start is in January, but makes the rule a
        // different one to follow than in the row above.
        QTest::newRow("every third year over the whole calendar")
            << vevent("UID:n3\nDTSTART;VALUE=DATE:20250101\nRRULE:FREQ=YEARLY;INTERVAL=3;BYMONTH=1\nSUMMARY:Third\n")
            << QDate(3025, 1, 1) << QDate(3030, 12, 31) << QStringList{"30270101|Third", "30300101|Third"};
        // May 3000 is 11,704 months after January 2025, which is 7 times 1,672. Seven months on
        // are December 3000 and July 3001, and the next step, February 3002, is past the range.
        QTest::newRow("every seventh month past 2582")
            << vevent("UID:n4\nDTSTART;VALUE=DATE:20250115\nRRULE:FREQ=MONTHLY;INTERVAL=7\nSUMMARY:Seventh\n")
            << QDate(3000, 1, 1) << QDate(3001, 12, 31)
            << QStringList{"30000515|Seventh", "30001215|Seventh", "30010715|Seventh"};
        // The second part's days come before, among and after the first's;
        // one UID is one event, whose day is one record however often given.
        QTest::newRow("one event given twice gives each day once")
            << vevent("UID:u1\nDTSTART;VALUE=DATE:20250102\nRRULE:FREQ=DAILY;COUNT=3\nSUMMARY:Dup\n")
                   + vevent("UID:u1\nDTSTART;VALUE=DATE:20250101\nRDATE;VALUE=DATE:20250103,20250105,20250101\n"
                            "SUMMARY:Dup\n")
            << y25 << y26
            << QStringList{"20250101|Dup", "20250102|Dup", "20250103|Dup", "20250104|Dup", "20250105|Dup"};
        // Two events (two UIDs, or none and different texts) with one message
        // on one day are two records, as an export writes two equal records.
        QTest::newRow("two events with one message on one day give two records")
            << vevent("UID:u1\nDTSTART;VALUE=DATE:20250102\nRRULE:FREQ=DAILY;COUNT=3\nSUMMARY:Dup\n")
                   + vevent("UID:u2\nDTSTART;VALUE=DATE:20250101\nRDATE;VALUE=DATE:20250103,20250105,20250101\n"
                            "SUMMARY:Dup\n")
                   + vevent("DTSTART;VALUE=DATE:20250103\nSUMMARY:Dup\n")
                   + vevent("DTSTART;VALUE=DATE:20250103\nSUMMARY:Dup\nDESCRIPTION:another\n")
                   + vevent("DTSTART;VALUE=DATE:20250103\nSUMMARY:Dup\n")
            << y25 << y26
            << QStringList{"20250101|Dup", "20250102|Dup", "20250103|Dup", "20250103|Dup", "20250103|Dup",
                           "20250103|Dup", "20250104|Dup", "20250105|Dup"};
        QTest::newRow("no title")
            << vevent("UID:t1\nDTSTART;VALUE=DATE:20250301\n") + vevent("UID:t2\nDTSTART;VALUE=DATE:20250302\nSUMMARY:  \n")
                   + vevent("UID:t3\nDTSTART:20250303T083000\n")
            << y25 << y26 << QStringList{"20250301|(no title)", "20250302|(no title)", "20250303|08:30"};
        // The summary holds plain letters followed by combining marks: e with U+0301, o with
        // U+0308, A with U+030A. The record is expected to hold the single composed characters.
        QTest::newRow("decomposed accents composed")
            << vevent("UID:n1\nDTSTART;VALUE=DATE:20250301\nSUMMARY:Cafe\xcc\x81 Ko\xcc\x88ln A\xcc\x8a\n")
            << y25 << y26 << QStringList{QStringLiteral("20250301|Caf\u00e9 K\u00f6ln \u00c5")};
        // Older programs write date-times into EXDATE of all-day events: the date counts.
        QTest::newRow("date-time left out of an all-day rule")
            << vevent("UID:x1\nDTSTART;VALUE=DATE:20250106\nRRULE:FREQ=DAILY;COUNT=4\nEXDATE:20250107T000000\n"
                      "EXDATE:20250108T093000Z\nSUMMARY:Duty\n")
            << y25 << y26 << QStringList{"20250106|Duty", "20250109|Duty"};
    }

    // Times in UTC or a named zone are shown on the viewer's clock, day
    // included; floating times and dates stay as written.
    void zonesShownOnViewersClock_data()
    {
        // Rows for zonesShownOnViewersClock(). Here the viewer's zone is a column, where
        // records_data has Berlin throughout, so one event can be seen from several places.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("viewer");
        QTest::addColumn<QStringList>("expected");
        // On 9 March 2025 New York has just gone to four hours behind UTC, so 23:30 is 03:30 UTC
        // on the 10th. Tokyo, nine hours ahead, shows 12:30 on the 10th, while New York itself
        // gets its own time back.
        const QByteArray ny = vevent("UID:a\nDTSTART;TZID=America/New_York:20250309T233000\nSUMMARY:Night\n");
        QTest::newRow("New York in New York") << ny << "America/New_York" << QStringList{"20250309|23:30 Night"};
        QTest::newRow("New York in Tokyo") << ny << "Asia/Tokyo" << QStringList{"20250310|12:30 Night"};
        // 22:30 UTC in June falls on both sides of the date it is written with: 07:30 on the 16th
        // in Tokyo, 15:30 on the 15th in Los Angeles.
        const QByteArray utc = vevent("UID:b\nDTSTART:20250615T223000Z\nSUMMARY:Call\n");
        QTest::newRow("UTC in Tokyo") << utc << "Asia/Tokyo" << QStringList{"20250616|07:30 Call"};
        QTest::newRow("UTC in Los Angeles") << utc << "America/Los_Angeles" << QStringList{"20250615|15:30 Call"};
        QTest::newRow("floating stays") << vevent("UID:c\nDTSTART:20250101T090000\nSUMMARY:Float\n") << "Asia/Tokyo"
                                        << QStringList{"20250101|09:00 Float"};
        // Kiritimati is 14 hours ahead of UTC, the furthest of all zones. If a bare date were
        // taken as a moment and converted, such a distance would be the likeliest to show it as
        // another day.
        QTest::newRow("date stays") << vevent("UID:c2\nDTSTART;VALUE=DATE:20250101\nSUMMARY:Day\n")
                                    << "Pacific/Kiritimati" << QStringList{"20250101|Day"};
        // A zone only the file defines, three hours ahead of UTC all year.
        const QByteArray crew = "BEGIN:VTIMEZONE\nTZID:Crew Time\nBEGIN:STANDARD\nTZOFFSETFROM:+0300\n"
                                "TZOFFSETTO:+0300\nDTSTART:19700101T000000\nEND:STANDARD\nEND:VTIMEZONE\n";
        // The definition stands before the event that uses it, and the name is known from the file
        // alone. 22:00 at three hours ahead is 19:00 UTC the same day, and 04:00 the next day in
        // Tokyo.
        const QByteArray crewEvent = crew + vevent("UID:d\nDTSTART;TZID=Crew Time:20250701T220000\nSUMMARY:Watch\n");
        QTest::newRow("file's own zone in UTC") << crewEvent << "UTC" << QStringList{"20250701|19:00 Watch"};
        QTest::newRow("file's own zone in Tokyo") << crewEvent << "Asia/Tokyo" << QStringList{"20250702|04:00 Watch"};
        // Weekly 07:30 in Berlin seen from New York, whose summer time starts
        // three weeks earlier (at 07:00 UTC on 9 March, after this morning's
        // drill): 01:30, then 02:30 until Berlin changes too.
        QTest::newRow("Berlin weekly seen across two changes to summer time")
            << kBerlin + vevent("UID:e\nDTSTART;TZID=Europe/Berlin:20250302T073000\nRRULE:FREQ=WEEKLY;COUNT=5\n"
                               "SUMMARY:Drill\n")
            << "America/New_York"
            << QStringList{"20250302|01:30 Drill", "20250309|01:30 Drill", "20250316|02:30 Drill",
                           "20250323|02:30 Drill", "20250330|01:30 Drill"};
        // Far ahead zones keep their rules: summer time from the last
        // Sunday of March (25 March 3990) in Berlin, the second (11 March)
        // in New York.
        QTest::newRow("far year, the file's zone, into summer time")
            << kBerlin + vevent("UID:g\nDTSTART;TZID=Europe/Berlin:39900324T120000\nRRULE:FREQ=DAILY;COUNT=2\n"
                               "SUMMARY:Noon\n")
            << "UTC" << QStringList{"39900324|11:00 Noon", "39900325|10:00 Noon"};
        // Noon on 10 March 3990 is still winter time, five hours behind UTC, so 17:00. On the 11th
        // it is summer time, four hours behind, so 16:00. A zone table that ends in an earlier
        // year would give 17:00 twice.
        QTest::newRow("far year, a zone libical knows, into summer time")
            << vevent("UID:h\nDTSTART;TZID=America/New_York:39900310T120000\nRRULE:FREQ=DAILY;COUNT=2\nSUMMARY:Noon\n")
            << "UTC" << QStringList{"39900310|17:00 Noon", "39900311|16:00 Noon"};
        // Havana moves its clocks from 00:00 to 01:00 on 9 March 2025: that
        // day begins at 05:00 UTC.
        QTest::newRow("hourly seen where the day starts at 01:00")
            << vevent("UID:k\nDTSTART:20250309T030000Z\nRRULE:FREQ=HOURLY;COUNT=4\nSUMMARY:Tick\n") << "America/Havana"
            << QStringList{"20250308|22:00 Tick", "20250309|01:00 Tick"};
        // The zone of an RDATE is its own and not that of DTSTART. 09:00 in Tokyo is 00:00 UTC on
        // the 10th; read in Berlin time it would have come out as 08:00.
        QTest::newRow("extra date in another zone")
            << vevent("UID:f\nDTSTART;TZID=Europe/Berlin:20250105T090000\nRDATE;TZID=Asia/Tokyo:20250110T090000\n"
                      "SUMMARY:Brief\n")
            << "UTC" << QStringList{"20250105|08:00 Brief", "20250110|00:00 Brief"};
    }

    void zonesShownOnViewersClock()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, viewer);
        QFETCH(QStringList, expected);
        // The range covers the whole calendar, so the rows of 3990 and those of 2025 run under the
        // same options and the range cannot hide a wrong day.
        Ics::ImportOptions o = options(d(1600, 1, 1), d(3999, 12, 31));
        o.userZone = QTimeZone(viewer.toLatin1());
        // An identifier the system does not know gives an invalid zone. Stopping here names that
        // cause, where a later comparison would look like an error in the import.
        QVERIFY(o.userZone.isValid());
        EventStore store;
        const Ics::ImportResult r = importText(calendar(body), store, o);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(keys(r.records.all()), expected);
    }

    // Repeat rules against their dates worked out by hand from RFC 5545
    // (most of them its own examples). Where libical 3's iterator gets a
    // rule wrong the event must be left out and named, never imported on
    // days the rule does not give.
    void rulesGiveTheirDays_data()
    {
        // Rows for rulesGiveTheirDays(). The days stand in date order without times, even when the
        // start has one. libicalWrong does not loosen a row: it says that the event must be
        // missing as a whole, and the days are then not compared.
        QTest::addColumn<QByteArray>("start"); // DTSTART's value: a date or a floating time
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("days");
        QTest::addColumn<bool>("libicalWrong");
        const QDate y97(1997, 1, 1), y99(1999, 12, 31);
        QTest::newRow("every other week, Tuesday and Thursday, weeks from Sunday")
            << QByteArray("19970902") << QByteArray("FREQ=WEEKLY;INTERVAL=2;COUNT=8;WKST=SU;BYDAY=TU,TH") << y97 << y99
            << QStringList{"19970902", "19970904", "19970916", "19970918", "19970930", "19971002", "19971014", "19971016"}
            << false;
        // This row and the next differ in WKST alone. In weeks from Monday, 5 August 1997 shares
        // its week with Sunday the 10th; the following week is skipped, and the 19th and 24th come
        // from the one after.
        QTest::newRow("every other week, Tuesday and Sunday, weeks from Monday")
            << QByteArray("19970805") << QByteArray("FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=MO") << y97 << y99
            << QStringList{"19970805", "19970810", "19970819", "19970824"} << false;
        // In weeks from Sunday, the 10th already belongs to the skipped week. The next counted
        // week starts on Sunday the 17th, so the days become 17, 19 and 31 August.
        QTest::newRow("every other week, Tuesday and Sunday, weeks from Sunday")
            << QByteArray("19970805") << QByteArray("FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=SU") << y97 << y99
            << QStringList{"19970805", "19970817", "19970819", "19970831"} << false;
        // Weeks from Tuesday: 29 Dec..4 Jan, then the weeks of 12 and 26 Jan.
        // libical gives 4, 10, 11 and 24 January; weekly rules on plain
        // weekdays are worked out without it.
        QTest::newRow("every other week, Monday and Sunday, weeks from Tuesday")
            << QByteArray("20270104") << QByteArray("FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,SU;WKST=TU;COUNT=4")
            << QDate(2027, 1, 1) << QDate(2027, 12, 31) << QStringList{"20270104", "20270117", "20270118", "20270131"}
            << false;
        // The counted weeks are 29 December to 4 January, 12 to 18 January and 26 January to 1
        // February. UNTIL is the last day of the third, a Monday, and is included, which gives one
        // day more than COUNT=4 did.
        QTest::newRow("the same until a date")
            << QByteArray("20270104") << QByteArray("FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,SU;WKST=TU;UNTIL=20270201")
            << QDate(2027, 1, 1) << QDate(2027, 12, 31)
            << QStringList{"20270104", "20270117", "20270118", "20270131", "20270201"} << false;
        // From a Tuesday in 1600, every third week from Sunday: the weeks
        // before the range are stepped over, not walked.
        QTest::newRow("every third week since 1600, Tuesday and Saturday")
            << QByteArray("16000104") << QByteArray("FREQ=WEEKLY;INTERVAL=3;BYDAY=TU,SA;WKST=SU") << QDate(2027, 1, 1)
            << QDate(2027, 2, 28)
            << QStringList{"20270112", "20270116", "20270202", "20270206", "20270223", "20270227"} << false;
        // The start has a time, so the records read "18:30 R"; the test compares their dates
        // alone. The rule has no end, and the range stops it after Thursday 28 January.
        QTest::newRow("timed, weekly on two days, no end")
            << QByteArray("20270104T183000") << QByteArray("FREQ=WEEKLY;BYDAY=MO,TH") << QDate(2027, 1, 1)
            << QDate(2027, 1, 31)
            << QStringList{"20270104", "20270107", "20270111", "20270114", "20270118", "20270121", "20270125", "20270128"}
            << false;
        // Week numbers follow the ISO count, in which week 1 is the one with the year's first
        // Thursday. The Monday of week 20 therefore moves between 11 and 17 May over these three
        // years.
        QTest::newRow("Monday of week 20")
            << QByteArray("19970512") << QByteArray("FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO") << y97 << y99
            << QStringList{"19970512", "19980511", "19990517"} << false;
        // 2026 has 53 weeks (it starts on a Thursday), its week 1 begins on
        // Monday 29 December 2025; 2027's week 1 on Monday 4 January.
        QTest::newRow("Mondays of weeks 1 and 53")
            << QByteArray("20251229") << QByteArray("FREQ=YEARLY;BYWEEKNO=1,53;BYDAY=MO") << QDate(2026, 1, 1)
            << QDate(2027, 12, 31) << QStringList{"20261228", "20270104"} << true;
        // In a yearly rule without BYMONTH the number before the weekday counts through the whole
        // year. The first Monday of 1997 is 6 January, and 19 weeks later is day 139, which is 19
        // May.
        QTest::newRow("the 20th Monday of the year")
            << QByteArray("19970519") << QByteArray("FREQ=YEARLY;BYDAY=20MO") << y97 << y99
            << QStringList{"19970519", "19980518", "19990517"} << false;
        // BYDAY and BYMONTHDAY both have to hold. The days 7 to 13 contain one Saturday: the 7th
        // if the month begins on a Sunday, the 13th if its first Sunday is the 7th, as in
        // September 1997.
        QTest::newRow("the first Saturday after the first Sunday")
            << QByteArray("19970913") << QByteArray("FREQ=MONTHLY;BYDAY=SA;BYMONTHDAY=7,8,9,10,11,12,13;COUNT=5") << y97
            << y99 << QStringList{"19970913", "19971011", "19971108", "19971213", "19980110"} << false;
        // BYSETPOS=-1 takes the last of all the month's work days. The same three months with -1FR
        // below differ in March: 31 March 2025 is a Monday, so the last work day is the 31st and
        // the last Friday the 28th.
        QTest::newRow("the last work day of the month")
            << QByteArray("20250131") << QByteArray("FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1;COUNT=3")
            << QDate(2025, 1, 1) << QDate(2025, 12, 31) << QStringList{"20250131", "20250228", "20250331"} << false;
        QTest::newRow("the last Friday of the month")
            << QByteArray("20250131") << QByteArray("FREQ=MONTHLY;BYDAY=-1FR;COUNT=3") << QDate(2025, 1, 1)
            << QDate(2025, 12, 31) << QStringList{"20250131", "20250228", "20250328"} << false;
        // The start does not fit the rule but is still the first date and uses one of the four
        // counts. In 1997 day 100 is 10 April, and the 100th from the end is day 266, 23
        // September, which leaves one for April 1998.
        QTest::newRow("the 100th and the last 100th day")
            << QByteArray("19970101") << QByteArray("FREQ=YEARLY;BYYEARDAY=100,-100;COUNT=4") << y97 << y99
            << QStringList{"19970101", "19970410", "19970923", "19980410"} << false;
        // Rules calendars write every day, with their dates.
        const QDate y25(2025, 1, 1), y28(2028, 12, 31);
        // Months without a 31st are passed over and do not use up COUNT, so four dates reach to
        // July.
        QTest::newRow("monthly on the 31st skips shorter months")
            << QByteArray("20250131") << QByteArray("FREQ=MONTHLY;COUNT=4") << y25 << y28
            << QStringList{"20250131", "20250331", "20250531", "20250731"} << false;
        QTest::newRow("yearly on 29 February")
            << QByteArray("20240229") << QByteArray("FREQ=YEARLY") << QDate(2024, 1, 1) << y28
            << QStringList{"20240229", "20280229"} << false;
        QTest::newRow("second Tuesday")
            << QByteArray("20250114") << QByteArray("FREQ=MONTHLY;BYDAY=2TU;COUNT=3") << y25 << y28
            << QStringList{"20250114", "20250211", "20250311"} << false;
        // BYDAY narrows a daily rule: 3 January 2025 is a Friday, the weekend is left out, and the
        // count goes on with Monday the 6th.
        QTest::newRow("work days")
            << QByteArray("20250103") << QByteArray("FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR;COUNT=4") << y25 << y28
            << QStringList{"20250103", "20250106", "20250107", "20250108"} << false;
        QTest::newRow("every other week, three days, weeks from Sunday")
            << QByteArray("20250106") << QByteArray("FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE,FR;WKST=SU;COUNT=6") << y25 << y28
            << QStringList{"20250106", "20250108", "20250110", "20250120", "20250122", "20250124"} << false;
        QTest::newRow("fourth Thursday of November")
            << QByteArray("20251127") << QByteArray("FREQ=YEARLY;BYMONTH=11;BYDAY=4TH;COUNT=3") << y25 << y28
            << QStringList{"20251127", "20261126", "20271125"} << false;
        // Counted from the end the Sunday falls on the 30th, 29th and 28th. A rule for the fourth
        // Sunday would give 23 March in 2025, a month with five of them.
        QTest::newRow("last Sunday of March")
            << QByteArray("20250330") << QByteArray("FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU;COUNT=3") << y25 << y28
            << QStringList{"20250330", "20260329", "20270328"} << false;
        QTest::newRow("last day of the month")
            << QByteArray("20250131") << QByteArray("FREQ=MONTHLY;BYMONTHDAY=-1;COUNT=3") << y25 << y28
            << QStringList{"20250131", "20250228", "20250331"} << false;
        // Weeks from Wednesday: 1..7 January, then 22..28 January, 12..18 February.
        QTest::newRow("every third week on Saturday, weeks from Wednesday")
            << QByteArray("20250104") << QByteArray("FREQ=WEEKLY;INTERVAL=3;BYDAY=SA;WKST=WE;COUNT=3") << y25 << y28
            << QStringList{"20250104", "20250125", "20250215"} << false;
        // In weeks from Friday, Saturday comes before Tuesday. The first counted week is 3 to 9
        // January, but its Saturday, the 4th, lies before the start and is not given; then come 18
        // and 21 January, and 1 February.
        QTest::newRow("every other week on Tuesday and Saturday, weeks from Friday")
            << QByteArray("20250107") << QByteArray("FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,SA;WKST=FR;COUNT=4") << y25 << y28
            << QStringList{"20250107", "20250118", "20250121", "20250201"} << false;
        // BYSETPOS picks from each period's set, weeks from WKST.
        QTest::newRow("the third Tuesday, Wednesday or Thursday")
            << QByteArray("19970904") << QByteArray("FREQ=MONTHLY;COUNT=3;BYDAY=TU,WE,TH;BYSETPOS=3") << y97 << y99
            << QStringList{"19970904", "19971007", "19971106"} << false;
        // The second position from the end of the month's work days: September 1997 ends on a
        // Tuesday, so it is Monday the 29th, and October ends on a Friday, so it is Thursday the
        // 30th.
        QTest::newRow("the second-to-last weekday")
            << QByteArray("19970929") << QByteArray("FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-2;COUNT=7") << y97 << y99
            << QStringList{"19970929", "19971030", "19971127", "19971230", "19980129", "19980226", "19980330"} << false;
        // For a yearly rule the set is the whole year's, so the Mondays of January and July form
        // one list. Its first is 6 January 2025 and its last 28 July; the last Monday of January
        // and the first of July are not picked.
        QTest::newRow("the first Monday of January and the last of July")
            << QByteArray("20250106") << QByteArray("FREQ=YEARLY;BYMONTH=1,7;BYDAY=MO;BYSETPOS=1,-1;COUNT=4") << y25 << y28
            << QStringList{"20250106", "20250728", "20260105", "20260727"} << false;
        // Weeks from Tuesday: the last of their Monday, Wednesday and Friday
        // is the Monday that ends them.
        QTest::newRow("the last of three weekdays in weeks from Tuesday")
            << QByteArray("20250106") << QByteArray("FREQ=WEEKLY;BYDAY=MO,WE,FR;BYSETPOS=-1;WKST=TU;COUNT=3") << y25 << y28
            << QStringList{"20250106", "20250113", "20250120"} << true;
        // The daily set is 09:00 and 17:00, and position 2 is 17:00, the time of the start. The
        // rule itself is valid; the row expects the event to be left out and named.
        QTest::newRow("the second of two hours each day")
            << QByteArray("20250101T170000") << QByteArray("FREQ=DAILY;BYHOUR=9,17;BYSETPOS=2;COUNT=3") << y25 << y28
            << QStringList{"20250101", "20250102", "20250103"} << true;
        // The interval counts years, and both month days of a counted year are given: 1997, 2000
        // and 2003, two days each.
        QTest::newRow("every third year on 1 and 31 January")
            << QByteArray("19970101") << QByteArray("FREQ=YEARLY;INTERVAL=3;BYMONTH=1;BYMONTHDAY=1,31") << y97
            << QDate(2003, 12, 31) << QStringList{"19970101", "19970131", "20000101", "20000131", "20030101", "20030131"}
            << false;
    }

    void rulesGiveTheirDays()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, rule);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, days);
        QFETCH(bool, libicalWrong);
        // The letter T tells a date-time from a date. A date needs VALUE=DATE beside it, because
        // DTSTART is taken as a date-time otherwise.
        const QByteArray dtstart = start.contains('T') ? "DTSTART:" + start : "DTSTART;VALUE=DATE:" + start;
        // Cut to the date only after DTSTART has been built with the time. The second event and
        // the last check use the shortened form, so this line cannot move up.
        start = start.left(8);
        // The second event, on the start day, is the witness that leaving out the first does not
        // harm the rest of the file.
        const QByteArray text = calendar(vevent("UID:r\n" + dtstart + "\nRRULE:" + rule + "\nSUMMARY:R\n")
                                         + vevent("UID:o\nDTSTART;VALUE=DATE:" + start + "\nSUMMARY:Other\n"));
        EventStore store;
        const Ics::ImportResult r = importText(text, store, options(d(from.year(), from.month(), from.day()),
                                                                    d(to.year(), to.month(), to.day())));
        QVERIFY2(r.ok, qPrintable(r.error));
        QStringList got;
        // A record of the tested event reads "R" when all-day and "18:30 R" when timed. "Other"
        // matches neither form. The dates are not sorted, so comparing them with wanted also
        // checks that they come in date order.
        for (const EventRecord &rec : r.records.all())
            if (rec.msg.endsWith(QLatin1String(" R")) || rec.msg == QLatin1String("R"))
                got << StDateToYMDString(rec.date);
        if (libicalWrong) {
            // Left out whole, named, and the rest of the file kept.
            QVERIFY2(got.isEmpty(), qPrintable(got.join(u' ')));
            // Exactly one event may be named. The text is compared by its beginning, as the part
            // after it tells what went wrong and differs from rule to rule.
            QCOMPARE(r.skippedEvents.size(), qsizetype(1));
            QVERIFY2(r.skippedEvents.first().startsWith(QStringLiteral("the event \"R\" (libical cannot follow its repeat rule")),
                     qPrintable(r.skippedEvents.first()));
            const QString summary = Ics::SummaryText(r);
            // indexOf gives -1 when the words are missing, so asking for more than 0 checks both
            // that the summary has a skipped part and that it is not the beginning. The event must
            // then be named after it.
            const qsizetype skippedAt = summary.indexOf(QStringLiteral("; skipped: "));
            QVERIFY2(skippedAt > 0 && summary.indexOf(QStringLiteral("the event \"R\" (libical")) > skippedAt,
                     qPrintable(summary));
        } else {
            QVERIFY2(r.skippedEvents.isEmpty(), qPrintable(r.skippedEvents.join(u' ')));
            // A row may list a rule's days from its start, even if the range begins later; the
            // earlier ones are dropped here. There is no such cut at the other end, so a row's
            // list has to stop at the last day of its range.
            QStringList wanted;
            for (const QString &day : days)
                if (QDate::fromString(day, QStringLiteral("yyyyMMdd")) >= from)
                    wanted << day;
            QCOMPARE(got, wanted);
        }
        // The other event is on the start day, so it can be missing only where that day lies
        // before the range, as for the rule that starts in 1600 and is looked at in 2027.
        QVERIFY(keys(r.records.all()).contains(QString::fromLatin1(start) + QStringLiteral("|Other"))
                || QDate::fromString(QString::fromLatin1(start), QStringLiteral("yyyyMMdd")) < from);
    }

    // A rule within a day that began long before the range is not stepped
    // through every time since: 35 years of ten-minute Mondays would be
    // 260,000 steps, a month of them 600.
    void withinDayRuleStartsNearTheRange()
    {
        // 1 January 1990 is itself a Monday, and steps of ten minutes divide an hour, so the
        // minutes stay at 5, 15, 25 and so on. The first time on a Monday is therefore 00:05.
        const QByteArray text = calendar(
            vevent("UID:m\nDTSTART:19900101T000500\nRRULE:FREQ=MINUTELY;INTERVAL=10;BYDAY=MO\nSUMMARY:Scan\n"));
        EventStore store;
        Ics::ImportOptions o = options(d(2025, 1, 1), d(2025, 1, 31));
        // The four Mondays of January 2025 have 144 times each, 576 in all, well under this limit.
        // Stepping through the earlier years would go past it, and the import would end with an
        // error instead of records.
        o.maxSteps = 5000;
        const Ics::ImportResult r = importText(text, store, o);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(keys(r.records.all()),
                 (QStringList{"20250106|00:05 Scan", "20250113|00:05 Scan", "20250120|00:05 Scan", "20250127|00:05 Scan"}));
    }

    // Events that cannot be imported are left out and named in the summary;
    // the rest of the file comes in.
    void eventsLeftOut_data()
    {
        // Rows for eventsLeftOut(). The second column is the complete wording of the skipped
        // entry: the event's name followed by the reason in brackets.
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<QString>("named");
        QTest::newRow("no start") << vevent("UID:b\nSUMMARY:Nowhere\n") << "the event \"Nowhere\" (no start date)";
        // With no summary to show, the UID stands in, so the user can still find the event in the
        // file.
        QTest::newRow("no start, no summary") << vevent("UID:b7\n") << "the event with UID b7 (no start date)";
        QTest::newRow("a day libical adds")
            << vevent("UID:c\nDTSTART;VALUE=DATE:20251229\nRRULE:FREQ=YEARLY;BYWEEKNO=1,53;BYDAY=MO\nSUMMARY:Weeks\n")
            << "the event \"Weeks\" (libical cannot follow its repeat rule correctly: it gives 2025-12-30, a day the "
               "rule does not give)";
        // HOURLY needs a time to repeat from, and a date has none. The event is left out whole;
        // its first day is not kept as a single record either.
        QTest::newRow("times within a day, but a date")
            << vevent("UID:e\nDTSTART;VALUE=DATE:20250301\nRRULE:FREQ=HOURLY\nSUMMARY:Dateish\n")
            << "the event \"Dateish\" (its repeat rule repeats within a day, and it has no time)";
    }

    void eventsLeftOut()
    {
        QFETCH(QByteArray, event);
        QFETCH(QString, named);
        // There is a good event on each side, so the test sees both that reading goes on after the
        // bad one and that what came before it is not thrown away.
        const QByteArray text = calendar(vevent("UID:a\nDTSTART;VALUE=DATE:20250101\nSUMMARY:Good\n") + event
                                         + vevent("UID:z\nDTSTART;VALUE=DATE:20250102\nSUMMARY:Also good\n"));
        EventStore store;
        const Ics::ImportResult r = importText(text, store, options(d(2025, 1, 1), d(2026, 12, 31)));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(keys(r.records.all()), (QStringList{"20250101|Good", "20250102|Also good"}));
        QCOMPARE(r.skippedEvents, QStringList{named});
        // The event left out is still counted among those read: three read, two added. Its entry
        // is expected in the summary word for word as in skippedEvents.
        QCOMPARE(Ics::SummaryText(r), QStringLiteral("3 events read: 2 added, 0 already there; skipped: ") + named + u'.');
    }

    // Daily and weekly rules with only an interval and an end are stepped
    // without the recurrence iterator; the same rule limited to all twelve
    // months goes through the iterator (shifted by 400-year cycles past its
    // years) and must give the same records.
    void plainRulesMatchIterator_data()
    {
        // Rows for plainRulesMatchIterator(). The count is worked out apart from both ways of
        // stepping; without it, two results that were wrong in the same way, or both empty, would
        // pass.
        QTest::addColumn<QByteArray>("body"); // %R is where the months go
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("count");
        QTest::newRow("every third day from 1600, seen in 3998..3999")
            << vevent("UID:a\nDTSTART;VALUE=DATE:16000101\nRRULE:FREQ=DAILY;INTERVAL=3%R\nSUMMARY:Third\n")
            << QDate(3998, 1, 1) << QDate(3999, 12, 31) << 243;
        // The steps cross 29 February in 2580, 2584, 2588, 2592 and 2596, while 2600 has none.
        // That makes 7,679 days to UNTIL; 698 steps of 11 end a day earlier, on 28 February 2600,
        // and with the start there are 699 dates.
        QTest::newRow("every eleventh day across 2582 and 2600, until a day")
            << vevent("UID:b\nDTSTART;VALUE=DATE:25790220\nRRULE:FREQ=DAILY;INTERVAL=11;UNTIL=26000301%R\n"
                      "SUMMARY:Eleven\n")
            << QDate(2575, 1, 1) << QDate(2610, 12, 31) << 699;
        // Forty dates are 39 steps of 35 days, 1,365 days in all, ending in November 1703. The
        // range goes to the end of 1704, so it is COUNT that ends the rule here.
        QTest::newRow("every fifth week, forty times, from 1700")
            << vevent("UID:c\nDTSTART;VALUE=DATE:17000228\nRRULE:FREQ=WEEKLY;INTERVAL=5;COUNT=40%R\nSUMMARY:Five\n")
            << QDate(1700, 1, 1) << QDate(1704, 12, 31) << 40;
        QTest::newRow("every third week from 1600, seen from 3901")
            << vevent("UID:c2\nDTSTART;VALUE=DATE:16000103\nRRULE:FREQ=WEEKLY;INTERVAL=3%R\nSUMMARY:Three\n")
            << QDate(3901, 1, 1) << QDate(3910, 12, 31) << 173;
        // A zoned time in the spring gap: the iterator moves it to 03:30.
        QTest::newRow("Berlin 02:30 every day across the change to summer time")
            << kBerlin + vevent("UID:d\nDTSTART;TZID=Europe/Berlin:20250320T023000\nRRULE:FREQ=DAILY;COUNT=20%R\n"
                               "SUMMARY:Night\n")
            << QDate(2025, 1, 1) << QDate(2025, 12, 31) << 20;
        // In Berlin 22:30 UTC is 00:30 on the next day until the clocks change on 26 October 2025,
        // and 23:30 on the same day after it. The 26th thus gets both 00:30 and 23:30, and the
        // records still number 15: a daily rule is not cut to one record a day.
        QTest::newRow("UTC every day across the end of summer time")
            << vevent("UID:e\nDTSTART:20251020T223000Z\nRRULE:FREQ=DAILY;COUNT=15%R\nSUMMARY:Call\n")
            << QDate(2025, 1, 1) << QDate(2025, 12, 31) << 15;
        // 1 to 31 January in steps of two are 16 days; less the 5th and 11th, plus 2 January and 1
        // March, they are 16 again.
        QTest::newRow("every other day with left-out and extra dates")
            << vevent("UID:f\nDTSTART;VALUE=DATE:20250101\nRRULE:FREQ=DAILY;INTERVAL=2;UNTIL=20250131%R\n"
                      "EXDATE;VALUE=DATE:20250105,20250111\nRDATE;VALUE=DATE:20250102,20250301\nSUMMARY:Odd\n")
            << QDate(2025, 1, 1) << QDate(2025, 12, 31) << 16;
        // The Wednesdays in the range are 1, 8, 15, 22 and 29 January and 5 February. The last is
        // at the very moment of UNTIL and counts; those of December lie before the range.
        QTest::newRow("floating weekly until a moment, range cutting the start")
            << vevent("UID:g\nDTSTART:20241204T090000\nRRULE:FREQ=WEEKLY;UNTIL=20250205T090000%R\nSUMMARY:Wed\n")
            << QDate(2025, 1, 1) << QDate(2025, 12, 31) << 6;
    }

    void plainRulesMatchIterator()
    {
        QFETCH(QByteArray, body);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(int, count);
        const auto day = [](QDate q) { return d(q.year(), q.month(), q.day()); };
        const Ics::ImportOptions o = options(day(from), day(to));
        EventStore store;
        QByteArray plain = body, limited = body;
        plain.replace("%R", "");
        // Naming all twelve months rules out no date, so the dates must not change. It does make
        // the rule more than an interval and an end, which is what sends it the other way.
        limited.replace("%R", ";BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12");
        const Ics::ImportResult fast = importText(calendar(plain), store, o);
        const Ics::ImportResult iterated = importText(calendar(limited), store, o);
        QVERIFY2(fast.ok, qPrintable(fast.error));
        QVERIFY2(iterated.ok, qPrintable(iterated.error));
        QCOMPARE(keys(fast.records.all()), keys(iterated.records.all()));
        QCOMPARE(int(fast.records.size()), count);
    }

    // Apply merges the new records into the store: by date, then priority,
    // the records already there first among equals, the new ones in file order.
    void applyMergesInStoreOrder()
    {
        // The store is filled out of date order, and the result is built by hand below, so that
        // Apply is tested without Parse and Collect having a part in it.
        EventStore store;
        store.insertRecords({{d(2025, 1, 2), QStringLiteral("old B"), QStringLiteral("1"), std::nullopt},
                             {d(2025, 1, 1), QStringLiteral("old A"), QStringLiteral("1"), std::nullopt},
                             {d(2025, 1, 3), QStringLiteral("old C"), QStringLiteral("2"), std::nullopt}});
        Ics::ImportResult r;
        r.ok = true;
        for (const EventRecord &rec : std::vector<EventRecord>{
                 {d(2025, 1, 3), QStringLiteral("new 1"), QStringLiteral("1"), std::nullopt},
                 {d(2025, 1, 2), QStringLiteral("new 2"), QStringLiteral("1"), std::nullopt},
                 {d(2024, 12, 31), QStringLiteral("new 3"), QStringLiteral("12"), true},
                 {d(2025, 1, 2), QStringLiteral("new 4"), QStringLiteral("1"), std::nullopt}})
            r.records.add(rec);
        // Apply returns how many records it added.
        QCOMPARE(Ics::Apply(store, r), 4);
        QStringList order;
        for (const EventRecord &rec : store.records())
            order << StDateToYMDString(rec.date) + u'|' + rec.pri + u'|' + rec.msg;
        // New 2 and new 4 follow old B, which has the same day and priority, and keep their own
        // order. New 1 goes before old C because priority 1 sorts before 2. The priority "12"
        // given for new 3 is stored as "1".
        QCOMPARE(order, (QStringList{"20241231|1|new 3", "20250101|1|old A", "20250102|1|old B", "20250102|1|new 2",
                                     "20250102|1|new 4", "20250103|1|new 1", "20250103|2|old C"}));
        // lastPlaced() must still lead to a record after the merge has moved things about. It is
        // the first in file order, new 1 on 3 January, and not new 3, which has the earliest date.
        QVERIFY(store.record(store.lastPlaced()));
        QCOMPARE(store.record(store.lastPlaced())->msg, QStringLiteral("new 1")); // the first one given
        QVERIFY(store.isModified());
    }

    void records()
    {
        QFETCH(QByteArray, body);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, expected);
        const auto day = [](QDate q) { return d(q.year(), q.month(), q.day()); };
        // The same calendar is read with LF and with CRLF. The bodies hold plain line breaks only,
        // so the replacement cannot double a carriage return. The store is made anew in each
        // round, or the second would find the first one's records in it.
        for (const bool crlf : {false, true}) {
            QByteArray text = calendar(body);
            if (crlf)
                text.replace("\n", "\r\n");
            EventStore store;
            const Ics::ImportResult r = importText(text, store, options(day(from), day(to)));
            QVERIFY2(r.ok, qPrintable(r.error));
            QCOMPARE(keys(r.records.all()), expected);
            // keys() leaves the priority out, so it is checked here: no event in these rows brings
            // one, and the records get the one from the options.
            for (const EventRecord &rec : r.records.all())
                QCOMPARE(rec.pri, QStringLiteral("1"));
        }
    }

    void summaryCountsSkipped()
    {
        const QByteArray text = calendar(vevent("UID:n\nDTSTART;VALUE=DATE:20250303\nSTATUS:CANCELLED\nSUMMARY:Off\n")
                                         + "BEGIN:VTODO\nUID:o\nEND:VTODO\nBEGIN:VJOURNAL\nUID:j\nEND:VJOURNAL\n"
                                         + vevent("UID:p\nDTSTART;VALUE=DATE:20250304\nSUMMARY:On\n"));
        EventStore store;
        // The store already holds the record that the one live event would give, so the summary
        // must show 0 added and 1 already there.
        store.insertRecord(d(2025, 3, 4), QStringLiteral("On"), QStringLiteral("1"));
        const Ics::ImportResult r = importText(text, store, options(d(2025, 1, 1), d(2025, 12, 31)));
        QVERIFY(r.ok);
        // A cancelled event is an event that was read, so there are two. The to-do and the journal
        // entry do not enter that number and share one count of their own.
        QCOMPARE(Ics::SummaryText(r),
                 QStringLiteral("2 events read: 0 added, 1 already there; skipped: 1 cancelled, "
                                "2 not an event (to-dos, journal entries and others)."));
    }

    // Events none of whose days falls in the range are counted apart: an
    // event that starts before the range and runs into it, a rule with some
    // days inside, or days already in the store are not outside it.
    void summaryCountsOutsideTheRange_data()
    {
        QTest::addColumn<QByteArray>("events");
        QTest::addColumn<QString>("summary");
        const QString range = QStringLiteral("outside the range 1/1/2025 to 12/31/2025.");
        // One event lies before the range, one after it, and the third is a rule that ends with
        // 2024. That one gives twelve dates but counts as one event.
        QTest::newRow("all before and after")
            << vevent("UID:a\nDTSTART;VALUE=DATE:20241231\nSUMMARY:Late\n")
                   + vevent("UID:b\nDTSTART:20260101T090000\nSUMMARY:Early\n")
                   + vevent("UID:c\nDTSTART;VALUE=DATE:20240101\nRRULE:FREQ=MONTHLY;UNTIL=20241231\nSUMMARY:Monthly\n")
            << QStringLiteral("3 events read: 0 added, 0 already there; skipped: 3 ") + range;
        // The four added are one from the single day, 1 and 8 January from the weekly rule, and 1
        // January from the span. The two events that begin in 2024 are not counted as outside,
        // which leaves the one of 2026.
        QTest::newRow("some inside")
            << vevent("UID:a\nDTSTART;VALUE=DATE:20250610\nSUMMARY:In\n")
                   + vevent("UID:b\nDTSTART;VALUE=DATE:20260610\nSUMMARY:Out\n")
                   + vevent("UID:c\nDTSTART;VALUE=DATE:20241225\nRRULE:FREQ=WEEKLY;COUNT=3\nSUMMARY:Weekly\n")
                   + vevent("UID:d\nDTSTART;VALUE=DATE:20241230\nDTEND;VALUE=DATE:20250102\nSUMMARY:Span\n")
            << QStringLiteral("4 events read: 4 added, 0 already there; skipped: 1 ") + range;
        // The cancelled event also lies in 2024 but is counted as cancelled alone, so no event is
        // counted twice. chopped(1) takes off the full stop, because another part follows.
        QTest::newRow("already there is inside")
            << vevent("UID:a\nDTSTART;VALUE=DATE:20250304\nSUMMARY:On\n")
                   + vevent("UID:b\nDTSTART;VALUE=DATE:20240304\nSTATUS:CANCELLED\nSUMMARY:Off\n")
                   + vevent("UID:c\nDTSTART;VALUE=DATE:20240304\nSUMMARY:Old\n")
            << QStringLiteral("3 events read: 0 added, 1 already there; skipped: 1 ") + range.chopped(1)
                   + QStringLiteral(", 1 cancelled.");
        // With nothing left out the summary ends after the counts, without a skipped part.
        QTest::newRow("none outside") << vevent("UID:a\nDTSTART;VALUE=DATE:20250304\nSUMMARY:On\n")
                                      << QStringLiteral("1 event read: 0 added, 1 already there.");
    }
    void summaryCountsOutsideTheRange()
    {
        QFETCH(QByteArray, events);
        QFETCH(QString, summary);
        EventStore store;
        // This is the record the last two rows call already there; for the first two, which have
        // no event on that day, it makes no difference.
        store.insertRecord(d(2025, 3, 4), QStringLiteral("On"), QStringLiteral("1"));
        const Ics::ImportResult r = importText(calendar(events), store, options(d(2025, 1, 1), d(2025, 12, 31)));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(Ics::SummaryText(r), summary);
    }

    void refused_data()
    {
        // Rows for refused(). The text is a whole file here, not a body, as some rows spoil the
        // frame itself. The reason is a part of the message, so a row fixes the words and line
        // numbers that matter and leaves the rest free.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("maxSteps");
        QTest::addColumn<QString>("reason");
        const QByteArray ok = vevent("UID:a\nDTSTART;VALUE=DATE:20250101\nSUMMARY:x\n");
        // The length is given because the text contains a zero byte, at which a plain string would
        // end: 16 bytes of the first line and three more.
        QTest::newRow("binary") << QByteArray("BEGIN:VCALENDAR\n\0\x01\x02", 19) << qint64(1000) << "binary data";
        // BEGIN:VCALENDAR does appear, but not at the start, so looking for it somewhere in the
        // text would not be enough.
        QTest::newRow("not iCalendar") << QByteArray("Subject: hello\n\nBEGIN:VCALENDAR\n") << qint64(1000)
                                       << "does not begin with BEGIN:VCALENDAR";
        QTest::newRow("other encoding") << calendar(vevent("UID:a\nDTSTART;VALUE=DATE:20250101\nSUMMARY:Caf\xe9\n"))
                                        << qint64(1000) << "line 7 is in another encoding";
        // An unknown zone refuses the whole file, unlike the events of eventsLeftOut_data, which
        // are left out one by one. The good event before it is not kept either.
        QTest::newRow("unknown time zone")
            << calendar(ok + vevent("UID:b\nDTSTART;TZID=Mars/Olympus:20250101T100000\nSUMMARY:x\n")) << qint64(1000)
            << "\"Mars/Olympus\", which the file does not define";
        QTest::newRow("no events") << calendar("BEGIN:VTODO\nUID:o\nEND:VTODO\n") << qint64(1000) << "holds no events";
        // Beyond what any calendar writes: refused before libical reads a line
        // (libical's recursive free crashed on deep nesting; its parameter
        // scan is quadratic).
        QTest::newRow("nested too deep")
            << calendar(ok + QByteArray("BEGIN:X-A\n").repeated(Ics::MaxNesting)
                        + QByteArray("END:X-A\n").repeated(Ics::MaxNesting))
            << qint64(1000) << QStringLiteral("nested more than %1 deep (line %2)").arg(Ics::MaxNesting).arg(8 + Ics::MaxNesting);
        // The same bound with very many levels and CRLF line ends. The message is compared without
        // its line number, which the row above already checks.
        QTest::newRow("nested 300,000 deep")
            << calendar(ok + QByteArray("BEGIN:X-A\r\n").repeated(300000) + QByteArray("END:X-A\r\n").repeated(300000))
            << qint64(1000) << QStringLiteral("nested more than %1 deep").arg(Ics::MaxNesting);
        QTest::newRow("too many parameters")
            << calendar(ok + vevent("UID:b\nDTSTART;VALUE=DATE:20250101\nSUMMARY" + QByteArray(";X-A=1").repeated(Ics::MaxParameters + 1) + ":x\n"))
            << qint64(1000) << QStringLiteral("line 12 has more than %1 parameters").arg(Ics::MaxParameters);
        // libical reads a TZID value on past colons: each of these is a parameter.
        QTest::newRow("too many time zone parameters")
            << calendar(ok + vevent("UID:b\nDTSTART" + QByteArray(";TZID=a:b").repeated(Ics::MaxParameters + 1)
                                    + ":20250101T100000\nSUMMARY:x\n"))
            << qint64(1000) << QStringLiteral("line 11 has more than %1 parameters").arg(Ics::MaxParameters);
        // A line like this has to be turned down by a count made in passing: the test would take
        // very long if the time grew with the square of the number of parameters.
        QTest::newRow("250,000 parameters")
            << calendar(ok + vevent("UID:b\nDTSTART;VALUE=DATE:20250101\nX-P" + QByteArray(";A=b").repeated(250000) + ":x\n"))
            << qint64(1000) << QStringLiteral("line 12 has more than %1 parameters").arg(Ics::MaxParameters);
        // Each physical line is short; the length counts once the folds are undone. One piece more
        // than MaxLineBytes / 74 carries it over the bound. The line named is the one where the
        // folded line begins.
        QTest::newRow("line too long, folded")
            << calendar(ok + vevent("UID:b\nDTSTART;VALUE=DATE:20250101\nSUMMARY:"
                                    + QByteArray(QByteArray(74, 'x') + "\n ").repeated(Ics::MaxLineBytes / 74 + 1) + "\n"))
            << qint64(1000) << QStringLiteral("line 12 is longer than 1,048,576 bytes");
        QTest::newRow("one 14 MB line")
            << calendar(ok + vevent("UID:b\nDTSTART;VALUE=DATE:20250101\nDESCRIPTION:" + QByteArray(14 << 20, 'x') + "\n"))
            << qint64(1000) << QStringLiteral("line 12 is longer than");
        // The calendar and the good event are two components, so MaxComponents - 2 empty ones
        // still fit. The next one's BEGIN is the first too many: eight lines for the header and
        // the event, two for each that fits, and one more.
        QTest::newRow("too many components")
            << calendar(ok + QByteArray("BEGIN:X-A\nEND:X-A\n").repeated(Ics::MaxComponents))
            << qint64(1000) << QStringLiteral("more than 200,000 components (line %1)").arg(4 + 5 + 2 * (Ics::MaxComponents - 2));
        // The line named is the bound plus one, so BEGIN lines are counted along with the
        // properties proper. The repeated lines alone equal the bound, and the lines before them
        // make sure it is passed.
        QTest::newRow("too many lines")
            << calendar(vevent("UID:b\nDTSTART;VALUE=DATE:20250101\n" + QByteArray("X-A:b\n").repeated(Ics::MaxProperties)))
            << qint64(1000) << QStringLiteral("more than 1,000,000 properties (line 1000001)");
        // libical makes a property of each value of a list.
        QTest::newRow("too many values in lists")
            << calendar(vevent("UID:b\nDTSTART;VALUE=DATE:20250101\nCATEGORIES:" + QByteArray("a,").repeated(10) + "\n"
                               + ("RDATE;VALUE=DATE:" + QByteArray("20250102,").repeated(99999) + "20250103\n").repeated(9)
                               + "EXDATE;TZID=\"a:b\":20250102T100000" + QByteArray(",20250102T100000").repeated(59999) + "\n"
                               + "RDATE;VALUE=DATE:" + QByteArray("20250102,").repeated(49999) + "20250103\n"))
            << qint64(1000) << QStringLiteral("more than 1,000,000 properties (line 18)");
        QTest::newRow("too many rules in one event")
            << calendar(vevent("UID:b\nDTSTART;VALUE=DATE:20250101\n" + QByteArray("RRULE:FREQ=YEARLY\n").repeated(Ics::MaxRules + 1)))
            << qint64(1000) << QStringLiteral("line %1 gives a component more than %2 repeat rules").arg(7 + Ics::MaxRules).arg(Ics::MaxRules);
        {
            // Each rule one part, one more for each further part or value.
            QByteArray many;
            const QByteArray rule = "RRULE:FREQ=YEARLY;BYMONTH=1,2,3;BYMONTHDAY=1,2;COUNT=1\n"; // 1 + 4 + 2 parts
            // The bound on parts holds for the file, that on rules for one event. The rules are
            // therefore spread over events with MaxRules each, so the other bound is not met
            // first.
            for (int i = 0; i < Ics::MaxRuleParts / 7 / Ics::MaxRules; ++i)
                many += vevent("UID:" + QByteArray::number(i) + "\nDTSTART;VALUE=DATE:20250101\n" + rule.repeated(Ics::MaxRules));
            // One last event takes the remaining rules. Together they are 50,000 / 7, rounded down
            // to 7,142 rules or 49,994 parts, so this text is just within the bound and one more
            // rule makes 50,001.
            const QByteArray fits = calendar(many + vevent("UID:x\nDTSTART;VALUE=DATE:20250101\n"
                                                           + rule.repeated((Ics::MaxRuleParts / 7) % Ics::MaxRules)));
            // The extra event goes in where END:VCALENDAR stood, the last line of fits. Its BEGIN
            // takes that number, UID and DTSTART the next two, and its rule is three lines
            // further. The replacement works on a copy, as fits is still needed for counting.
            QTest::newRow("rules of too many parts in the file")
                << QByteArray(fits).replace("END:VCALENDAR\n", vevent("UID:y\nDTSTART;VALUE=DATE:20250101\n" + rule) + "END:VCALENDAR\n")
                << qint64(1000) << QStringLiteral("its repeat rules have more than 50,000 parts (line %1)").arg(fits.count('\n') + 3);
        }
        // A daily rule without an end has 365 days in the range, more than the 50 steps allowed.
        // Running out of steps refuses the file and does not return the days found so far.
        QTest::newRow("too many steps")
            << calendar(ok + vevent("UID:b\nDTSTART;VALUE=DATE:20250101\nRRULE:FREQ=DAILY\nSUMMARY:Day\n")) << qint64(50)
            << "too many dates";
    }

    void refused()
    {
        QFETCH(QByteArray, text);
        QFETCH(qint64, maxSteps);
        QFETCH(QString, reason);
        EventStore store;
        // A record put in beforehand shows that a refused import leaves the store as it was, not
        // merely empty.
        store.insertRecord(d(2025, 1, 1), QStringLiteral("kept"), QStringLiteral("1"));
        Ics::ImportOptions o = options(d(2025, 1, 1), d(2025, 12, 31));
        o.maxSteps = maxSteps;
        const Ics::ImportResult r = importText(text, store, o);
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(reason), qPrintable(r.error));
        QVERIFY(r.records.empty());
        // Applying a refused result is allowed and adds nothing, so a caller that does so leaves
        // the store unchanged.
        QCOMPARE(Ics::Apply(store, r), 0);
        QCOMPARE(store.records().size(), size_t(1));
    }

    // Files at every bound are read: the bounds leave real calendars alone.
    void atTheBounds_data()
    {
        // Rows for atTheBounds(), the counterpart of refused_data: each bound is met exactly here
        // and passed there. When a bound changes, both tables follow, as they are built from the
        // same constants.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("expected");
        const QByteArray start = "UID:a\nDTSTART;VALUE=DATE:20250101\n";
        // The calendar and the event are the first two levels, which leaves MaxNesting - 2 for the
        // others.
        QTest::newRow("nested as deep as allowed")
            << calendar(vevent(start + "SUMMARY:Deep\n" + QByteArray("BEGIN:X-A\n").repeated(Ics::MaxNesting - 2)
                               + QByteArray("END:X-A\n").repeated(Ics::MaxNesting - 2)))
            << QStringList{"20250101|Deep"};
        // The semicolon and colon stand inside quotes and so belong to the value. If they were
        // taken as separators, the count would go past the bound and the file would be refused.
        QTest::newRow("as many parameters as allowed")
            << calendar(vevent(start + "SUMMARY" + QByteArray(";X-A=\"a;b:c\"").repeated(Ics::MaxParameters) + ":Params\n"))
            << QStringList{"20250101|Params"};
        // "SUMMARY:Long" is 12 bytes, so the unfolded line has exactly MaxLineBytes. The breaks
        // and spaces of the folds must not count. The record keeps 40 characters, the four of
        // "Long" and 36 more.
        QTest::newRow("a line as long as allowed, folded")
            << calendar(vevent(start + fold("SUMMARY:Long" + QByteArray(Ics::MaxLineBytes - 12, 'y')) + "\n"))
            << QStringList{"20250101|Long" + QString(36, u'y')};
        // With COUNT=1 each rule gives the start and nothing else. However many rules repeat it,
        // the event has one record for that day.
        QTest::newRow("as many rules as allowed")
            << calendar(vevent(start + "SUMMARY:Rules\n" + QByteArray("RRULE:FREQ=YEARLY;COUNT=1\n").repeated(Ics::MaxRules)))
            << QStringList{"20250101|Rules"};
        // Here the carriage return alone ends a line, so the fold is a return followed by a space.
        // The second space is text, which gives "Old Mac".
        QTest::newRow("lines end with CR only")
            << QByteArray("BEGIN:VCALENDAR\rVERSION:2.0\rBEGIN:VEVENT\rUID:a\rDTSTART;VALUE=DATE:20250101\rSUMMARY:Old\r  Mac\r"
                          "END:VEVENT\rEND:VCALENDAR\r")
            << QStringList{"20250101|Old Mac"};
        // libical would count below zero and lose the second calendar.
        QTest::newRow("an END that closes nothing")
            << calendar(vevent(start + "SUMMARY:One\n")) + "END:VCALENDAR\n"
                   + calendar(vevent("UID:b\nDTSTART;VALUE=DATE:20250102\nSUMMARY:Two\n"))
            << QStringList{"20250101|One", "20250102|Two"};
    }

    void atTheBounds()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        EventStore store;
        const Ics::ImportResult r = importText(text, store, options(d(2025, 1, 1), d(2025, 12, 31)));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(keys(r.records.all()), expected);
    }

    void largeFileRefusedUnread()
    {
        const QString path = TestSupport::scratchFile(QStringLiteral("ics"), QStringLiteral("huge.ics"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file begins as a calendar should, so that its size is the one thing left to refuse
        // it for.
        f.write("BEGIN:VCALENDAR\n");
        QVERIFY(f.resize(200LL * 1024 * 1024)); // sparse: nothing is really written
        f.close();
        Ics::Calendar cal;
        QString error;
        // The one test here that goes through Ics::ReadFile; the others hand their text to Parse.
        // The message is expected to name the file.
        QVERIFY(!Ics::ReadFile(path, cal, &error));
        QVERIFY2(error.contains(QStringLiteral("huge.ics is too large")), qPrintable(error));
        QFile::remove(path);
    }

    void tooManyRecordsRefused()
    {
        // Two daily events over 1600..3999 would add about 1.75 million records.
        const QByteArray text =
            calendar(vevent("UID:a\nDTSTART;VALUE=DATE:16000101\nRRULE:FREQ=DAILY\nSUMMARY:One\n")
                     + vevent("UID:b\nDTSTART;VALUE=DATE:16000101\nRRULE:FREQ=DAILY\nSUMMARY:Two\n"));
        EventStore store;
        // One daily event over the whole calendar gives 876,582 records and would fit. Only the
        // two together pass the limit, so it has to be counted over the file and not for each
        // event.
        const Ics::ImportResult r = importText(text, store, options(d(1600, 1, 1), d(3999, 12, 31)));
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(QStringLiteral("more than 1,000,000 events")), qPrintable(r.error));
    }

    void importTwiceAddsNothing()
    {
        const QByteArray text = calendar(kBerlin + vevent("UID:d\nDTSTART;TZID=Europe/Berlin:20250323T073000\n"
                                                         "RRULE:FREQ=WEEKLY;COUNT=10\nSUMMARY:Drill\n")
                                         + vevent("UID:x\nDTSTART;VALUE=DATE:20250101\nSUMMARY:New year\n"));
        EventStore store;
        const Ics::ImportOptions o = options(d(2025, 1, 1), d(2025, 12, 31));
        const Ics::ImportResult first = importText(text, store, o);
        QVERIFY(first.ok);
        // Ten weekly drills and the one day in January.
        QCOMPARE(Ics::Apply(store, first), 11);
        // The store now holds the first import. All eleven are found there again, among them the
        // timed ones, whose message carries the converted time.
        const Ics::ImportResult second = importText(text, store, o);
        QVERIFY(second.ok);
        QCOMPARE(second.records.size(), size_t(0));
        QCOMPARE(second.duplicates, 11);
    }

    // As many equal records as the file has events for them, less those the
    // store holds; every record left out counts as already there, and a
    // second import adds nothing.
    void equalRecordsCounted_data()
    {
        // Rows for equalRecordsCounted(): the number of equal records in the store beforehand,
        // then what is added and what counts as already there. The last two add up to the number
        // of events read, as each event here has one day.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("inStore");
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("already");
        QTest::addColumn<QString>("summary");
        // The UID is the same in each copy, so however often it is repeated it is one event and
        // calls for one record.
        const QByteArray one = vevent("UID:same\nDTSTART;VALUE=DATE:20250103\nSUMMARY:Dup\n");
        // The store is empty, and still 2,999 count as already there: a copy within the file is
        // reported in the same way as a record found in the store.
        QTest::newRow("3,000 copies of one event") << one.repeated(3000) << 0 << 1 << 2999
                                                   << "3000 events read: 1 added, 2999 already there.";
        QTest::newRow("copies, the store has it") << one.repeated(3) << 1 << 0 << 3
                                                  << "3 events read: 0 added, 3 already there.";
        // Three UIDs with the same day and text are three events, and each of them has a right to
        // its own record.
        QByteArray three;
        for (int i = 0; i < 3; ++i)
            three += vevent("UID:e" + QByteArray::number(i) + "\nDTSTART;VALUE=DATE:20250103\nSUMMARY:Dup\n");
        QTest::newRow("three events, store has none") << three << 0 << 3 << 0 << "3 events read: 3 added, 0 already there.";
        QTest::newRow("three events, store has two") << three << 2 << 1 << 2 << "3 events read: 1 added, 2 already there.";
        // The store has more than the file asks for. The difference must not go below zero, and
        // the surplus record is not touched.
        QTest::newRow("three events, store has four") << three << 4 << 0 << 3 << "3 events read: 0 added, 3 already there.";
        // Six events are read, but they are three UIDs given twice. Three records are wanted and
        // one is there, so two are added; the one there and the three copies make four.
        QTest::newRow("three events and copies, store has one") << three + three << 1 << 2 << 4
                                                                << "6 events read: 2 added, 4 already there.";
    }

    void equalRecordsCounted()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, inStore);
        QFETCH(int, added);
        QFETCH(int, already);
        QFETCH(QString, summary);
        EventStore store;
        for (int i = 0; i < inStore; ++i)
            store.insertRecord(d(2025, 1, 3), QStringLiteral("Dup"), QStringLiteral("1"));
        // A record on the same day with another text must not be taken for one of the equal ones.
        store.insertRecord(d(2025, 1, 3), QStringLiteral("Other"), QStringLiteral("1"));
        const Ics::ImportOptions o = options(d(2025, 1, 1), d(2025, 12, 31));
        const Ics::ImportResult r = importText(calendar(body), store, o);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(int(r.records.size()), added);
        QCOMPARE(r.duplicates, already);
        QCOMPARE(Ics::SummaryText(r), summary);
        Ics::Apply(store, r);
        const Ics::ImportResult again = importText(calendar(body), store, o);
        QVERIFY(again.ok);
        QCOMPARE(int(again.records.size()), 0);
        // After Apply the store holds what the file calls for, so each event that was added or
        // already there the first time is now already there.
        QCOMPARE(again.duplicates, added + already);
    }

    void cancelKeepsNothing()
    {
        QByteArray body;
        // The days run from 11 to 30 March, so i + 10 always has two digits and the date is well
        // formed.
        for (int i = 1; i <= 20; ++i)
            body += vevent("UID:" + QByteArray::number(i) + "\nDTSTART;VALUE=DATE:202503" + QByteArray::number(i + 10)
                          + "\nSUMMARY:E\n");
        EventStore store;
        Ics::ImportOptions o = options(d(2025, 1, 1), d(2025, 12, 31));
        int calls = 0;
        // The callback gets how many events are done and how many there are, and answers false to
        // stop. It refuses once 10 of 20 are done.
        o.progress = [&calls](int done, int total) {
            ++calls;
            return !(done == 10 && total == 20);
        };
        const Ics::ImportResult r = importText(calendar(body), store, o);
        QVERIFY(r.cancelled);
        QVERIFY(!r.ok);
        // Calls begin with 0 done, so the one with 10 is the eleventh. No further call may come
        // after the refusal.
        QCOMPARE(calls, 11);
        QCOMPARE(Ics::Apply(store, r), 0);
        QVERIFY(store.records().empty());
    }

    void exportThenImportGivesTheRecords()
    {
        // The calendar's first and last days too (libical's own date check
        // stops at 3000), texts that iCalendar escapes, an empty message.
        std::vector<EventRecord> records = {
            {d(1600, 1, 1), QStringLiteral("First day"), QStringLiteral("1"), std::nullopt},
            {d(2025, 1, 1), QStringLiteral("New year"), QStringLiteral("1"), std::nullopt},
            {d(2025, 1, 1), QStringLiteral("Created: team.cds"), QStringLiteral("~"), false},
            {d(2025, 2, 14), QStringLiteral("Caf\u00e9 \u20ac 40 characters exactly........."), QStringLiteral("5"), true},
            {d(2025, 2, 14), QStringLiteral("Second"), QStringLiteral("A"), false},
            {d(2025, 12, 31), QStringLiteral("Last"), QStringLiteral("9"), std::nullopt},
            {d(2025, 12, 31), QStringLiteral("a,b;c\\d \"q\" \\n"), QStringLiteral("1"), std::nullopt},
            {d(2025, 12, 31), QString(), QStringLiteral("1"), std::nullopt},
            {d(3500, 7, 1), QStringLiteral("Far"), QStringLiteral("2"), std::nullopt},
            {d(3999, 12, 31), QStringLiteral("Last day"), QStringLiteral("1"), std::nullopt},
        };
        // The time stamp written into the events comes from the clock, so a fixed clock is what
        // makes it possible to expect DTSTAMP:20250601T120000Z.
        Clock::setFixed(QDateTime(QDate(2025, 6, 1), QTime(12, 0), QTimeZone::utc()));
        int written = 0;
        const QByteArray text = Ics::ExportText(records, QStringLiteral("Team"), Clock::now(), &written);
        // Done before the first check: a failed check leaves the function at once, and the clock
        // would stay fixed for the tests that follow.
        Clock::reset();
        // Ten records go in; the one with the priority "~" is not written.
        QCOMPARE(written, 9);
        QVERIFY(text.contains("DTSTAMP:20250601T120000Z\r\n"));
        // The suite's one product identifier, with its version.
        QVERIFY(text.contains("PRODID:-//Bramholt//Tarnwick " TK_SUITE_VERSION "//EN\r\n"));
        QVERIFY(!text.contains("Created:"));
        QVERIFY(!text.contains(":\r\n")); // no property without a value
        QVERIFY(text.contains("PRIORITY:5\r\n"));
        // DTEND is the first day after the event. For the last day of the calendar that is 1
        // January 4000, which has to be written although no record can have that date.
        QVERIFY(text.contains("DTSTART;VALUE=DATE:35000701\r\nDTEND;VALUE=DATE:35000702\r\n"));
        QVERIFY(text.contains("DTSTART;VALUE=DATE:39991231\r\nDTEND;VALUE=DATE:40000101\r\n"));
        QCOMPARE(libicalProblems(text), 0);

        EventStore empty;
        const Ics::ImportResult r = importText(text, empty, options(d(1600, 1, 1), d(3999, 12, 31)));
        QVERIFY2(r.ok, qPrintable(r.error));
        records.erase(records.begin() + 2); // the marker stays home
        // With the marker erased, the record without a message has moved from index 7 to 6. Its
        // text is the one thing that does not come back as it was.
        records[6].msg = QStringLiteral("(no text)"); // a message-less record shows a text
        // Compares the records themselves, without keys(), so their order counts as well. The list
        // above is in the order the store would have.
        QCOMPARE(r.records.all(), records);
    }

    // With no --from and --to, an export covers this year and an import
    // this year and next, by the clock, at both ends of the year.
    void defaultRangesFollowTheClock_data()
    {
        // Rows for defaultRangesFollowTheClock(). Both moments lie in 2027, so the same days are
        // expected; a range worked out a day off, or in another time zone, would slip into 2026 or
        // 2028.
        QTest::addColumn<QDateTime>("now");
        QTest::newRow("new year's first second") << QDateTime(QDate(2027, 1, 1), QTime(0, 0));
        QTest::newRow("new year's eve, last second") << QDateTime(QDate(2027, 12, 31), QTime(23, 59, 59));
    }

    void defaultRangesFollowTheClock()
    {
        QFETCH(QDateTime, now);
        QTemporaryDir tmp;
        const QString dir = tmp.path();
        // The days come in pairs on either side of each edge: the start of 2027, its end, and the
        // end of 2028. The outermost two must appear in neither result.
        const QList<QDate> days = {QDate(2026, 12, 31), QDate(2027, 1, 1),  QDate(2027, 12, 31),
                                   QDate(2028, 1, 1),   QDate(2028, 12, 31), QDate(2029, 1, 1)};
        std::vector<EventRecord> records;
        QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
        for (const QDate &day : days) {
            // The text of a record is its own date, so a mismatch shows at once which day it came
            // from.
            records.push_back({QDateToStDate(day), day.toString(Qt::ISODate), QStringLiteral("1"), std::nullopt});
            ics += "BEGIN:VEVENT\r\nUID:" + day.toString(Qt::ISODate).toLatin1() + "\r\nDTSTART;VALUE=DATE:"
                   + day.toString(QStringLiteral("yyyyMMdd")).toLatin1() + "\r\nSUMMARY:x\r\nEND:VEVENT\r\n";
        }
        ics += "END:VCALENDAR\r\n";
        QString error;
        QVERIFY2(EventFile::write(dir + QStringLiteral("/e.cds"), records, EvtRptName, &error), qPrintable(error));
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/in.ics"), ics));

        // The data folder points into the temporary folder, so the commands do not work with the
        // settings or events of the user who runs the tests.
        const Core::DataFolderCandidates candidates{dir + QStringLiteral("/data"), QString(), QString()};
        Clock::setFixed(now);
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        // The file names are relative and are expected to be resolved against the folder passed as
        // the second argument, as out.ics and new.cds are read from there below.
        const int exported = RunIcsCommand({QStringLiteral("--export-ics"), QStringLiteral("out.ics"),
                                            QStringLiteral("--events"), QStringLiteral("e.cds")},
                                           dir, {}, candidates, out, err);
        // new.cds does not exist yet, so the import has to create it.
        const int imported = RunIcsCommand({QStringLiteral("--import-ics"), QStringLiteral("in.ics"),
                                            QStringLiteral("--events"), QStringLiteral("new.cds")},
                                           dir, {}, candidates, out, err);
        // Both commands have run, so the clock is released before a failing check can leave the
        // function.
        Clock::reset();
        QCOMPARE(exported, 0);
        QCOMPARE(imported, 0);
        static const QRegularExpression start(QStringLiteral("DTSTART;VALUE=DATE:(\\d{8})\r\n"));
        QStringList starts;
        for (const QRegularExpressionMatch &m : start.globalMatch(QString::fromUtf8(
                 TestSupport::readFile(dir + QStringLiteral("/out.ics")))))
            starts << m.captured(1);
        // The export takes in this year alone: of the six days, the two of 2027.
        QCOMPARE(starts, (QStringList{"20270101", "20271231"}));
        std::vector<EventRecord> got;
        QVERIFY2(EventFile::read(dir + QStringLiteral("/new.cds"), got, &error), qPrintable(error));
        QStringList importedDays;
        for (const EventRecord &r : got) {
            // Records with the priority "~" are passed over; it is the mark the export leaves out
            // too, and they do not come from the imported file.
            if (r.pri != QLatin1String("~"))
                importedDays << StDateToQDate(r.date).toString(Qt::ISODate);
        }
        // The import reaches a year further than the export, so both edges of 2028 are in, and 31
        // December 2026 and 1 January 2029 are not.
        QCOMPARE(importedDays, (QStringList{"2027-01-01", "2027-12-31", "2028-01-01", "2028-12-31"}));
    }

    // Written a piece at a time: a destination that refuses a piece ends
    // the export with false, and the pieces make the same text as the whole.
    void exportStreams()
    {
        std::vector<EventRecord> records;
        // Dividing by 10 puts ten records on each day, so 3,000 records cover 300 days and stay in
        // date order.
        for (int i = 0; i < 3000; ++i)
            records.push_back({d(2025, 1, 1) + i / 10, QStringLiteral("Event %1").arg(i), QStringLiteral("1"),
                               std::nullopt});
        // One stamp for both exports, or the comparison of the joined pieces with the whole text
        // could fail by the second in which each was made.
        const QDateTime stamp(QDate(2025, 6, 1), QTime(12, 0), QTimeZone::utc());
        QList<QByteArray> pieces;
        int written = 0;
        QVERIFY(Ics::WriteCalendar(records, QStringLiteral("Team"), stamp,
                                   [&pieces](const QByteArray &piece) {
                                       pieces << piece;
                                       return true;
                                   },
                                   &written));
        QCOMPARE(written, 3000);
        // More than two pieces prove that the callback is called along the way and not once at the
        // end.
        QVERIFY(pieces.size() > 2);
        qsizetype largest = 0;
        for (const QByteArray &piece : pieces)
            largest = std::max(largest, piece.size());
        QVERIFY(largest < 128 * 1024); // not the whole calendar at once
        QCOMPARE(pieces.join(), Ics::ExportText(records, QStringLiteral("Team"), stamp));
        QCOMPARE(libicalProblems(pieces.join()), 0);
        int calls = 0;
        // The callback accepts the first piece and refuses the second: calls is 1 and then 2, and
        // 2 < 2 is false. The next check sees that no third piece is offered.
        QVERIFY(!Ics::WriteCalendar(records, QString(), stamp, [&calls](const QByteArray &) { return ++calls < 2; }));
        QCOMPARE(calls, 2);
    }

    // The calendar's name and a priority are TEXT like the summary: their
    // commas and semicolons are escaped, and the import reads them back as
    // they were.
    void exportEscapesNameAndPriority()
    {
        // Holds a comma and a semicolon, the two characters that separate values in iCalendar.
        // PRIORITY takes a number, so a priority like this is expected in a property of its own.
        const std::vector<EventRecord> records = {
            {d(2025, 3, 1), QStringLiteral("Drill"), QStringLiteral("a,b;c"), std::nullopt}};
        const QDateTime stamp(QDate(2025, 6, 1), QTime(12, 0), QTimeZone::utc());
        const QByteArray text = Ics::ExportText(records, QStringLiteral("Wache 7, Nord; alt"), stamp);
        // The check includes the line breaks on both sides, so it covers the whole line: nothing
        // may follow the escaped name, and the colon before it stays as it is.
        QVERIFY(text.contains("\r\nX-WR-CALNAME:Wache 7\\, Nord\\; alt\r\n"));
        QVERIFY(text.contains("\r\nX-TARNWICK-PRI:a\\,b\\;c\r\n"));
        QCOMPARE(libicalProblems(text), 0);
        Ics::Calendar cal;
        QString error;
        QVERIFY2(Ics::Parse(text, cal, &error), qPrintable(error));
        QCOMPARE(Ics::Describe(cal).calendarName, QStringLiteral("Wache 7, Nord; alt"));
        const EventStore empty;
        const Ics::ImportResult r = importText(text, empty, options(d(2025, 1, 1), d(2025, 12, 31)));
        const std::vector<EventRecord> back = r.records.all();
        QCOMPARE(back.size(), size_t(1));
        // The options offer "1", so this also shows that the priority in the file goes before the
        // default one.
        QCOMPARE(back[0].pri, QStringLiteral("a,b;c"));
    }

    // Two equal records on one day leave as two events and come back as two;
    // into a store that holds one of them, one.
    void equalRecordsRoundTrip()
    {
        const EventRecord a{d(2025, 3, 1), QStringLiteral("Same"), QStringLiteral("1"), std::nullopt};
        const std::vector<EventRecord> three = {a, a, a};
        // Equal records need different UIDs in the file; with the same one, the import would take
        // them for copies of one event and return a single record.
        const QByteArray text = Ics::ExportText(three, QString(), QDateTime::currentDateTimeUtc());
        const Ics::ImportOptions o = options(d(2025, 1, 1), d(2025, 12, 31));
        EventStore empty;
        const Ics::ImportResult all = importText(text, empty, o);
        QVERIFY2(all.ok, qPrintable(all.error));
        QCOMPARE(all.records.all(), three);
        EventStore holdsOne;
        holdsOne.insertRecord(a.date, a.msg, a.pri);
        const Ics::ImportResult rest = importText(text, holdsOne, o);
        // Of the three events one is matched by the record in the store, and the other two are
        // new.
        QCOMPARE(rest.records.all(), (std::vector<EventRecord>{a, a}));
        QCOMPARE(Ics::SummaryText(rest), QStringLiteral("3 events read: 2 added, 1 already there."));
    }

    void uidsStable()
    {
        const EventRecord a{d(2025, 3, 1), QStringLiteral("Same"), QStringLiteral("1"), std::nullopt};
        // The second argument is the record's position among equal ones. The same record at the
        // same position must have the same UID each time, or a second export of the same events
        // would look like new ones to another calendar program.
        QCOMPARE(Ics::RecordUid(a, 0), Ics::RecordUid(a, 0));
        QVERIFY(Ics::RecordUid(a, 0) != Ics::RecordUid(a, 1));
        EventRecord b = a;
        b.pri = QStringLiteral("2");
        // A change of priority alone makes another UID, although day and text are the same.
        QVERIFY(Ics::RecordUid(a, 0) != Ics::RecordUid(b, 0));
        // Two equal records get the two positions, in both exports.
        const std::vector<EventRecord> twice = {a, a};
        // The stamp is the present time, while the UIDs looked for are worked out without one, so
        // they must not depend on when the export was made.
        const QByteArray one = Ics::ExportText(twice, QString(), QDateTime::currentDateTimeUtc());
        QVERIFY(one.contains(("UID:" + Ics::RecordUid(a, 0)).toUtf8()));
        QVERIFY(one.contains(("UID:" + Ics::RecordUid(a, 1)).toUtf8()));
    }
};

TK_TEST_CLASS(IcsTests)
#include "tst_ics.moc"
