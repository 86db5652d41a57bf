/*
 * Checks the duty arithmetic of a member's plan against results worked out by hand. Small builders
 * make a rotation and two sample plans. MemberDuty joins a plan to a schedule and answers for
 * single days, work periods and trade balances, and the tests compare those answers with fixed
 * numbers. The same plans then go through the text format, the rule checks and real files on disk,
 * where an edited or damaged copy must give a particular message. Hours are whole tenths
 * throughout, so 240 is 24 hours and sums stay exact.
 */
#include "TestSupport.h"
#include "DutyChanges.h"
#include "core/MemberPlan.h"
#include "core/SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <functional>
#include <limits>

using namespace Core;

namespace {

// Dates become StDate day numbers, which the tests step with ++ and compare with <= like integers.
StDate D(int y, int m, int d) { return QDateToStDate(QDate(y, m, d)); }

// Builds a schedule from one letter per day: "AABBCC" puts A on duty for the first two days from
// start, and the pattern repeats after six.
ShiftSchedule rotation(const char *letters, StDate start)
{
    ShiftSchedule s;
    s.ShiftRotation = QString::fromLatin1(letters);
    // The length must match the string, because it sets where the pattern starts again; it is
    // taken from the string so that a test cannot let the two disagree.
    s.DaysInRotation = int(s.ShiftRotation.size());
    s.NumberOfPlatoons = 3;
    s.StartDate = start;
    return s;
}

using DutyTest::change;
using DutyTest::leave;
// The change is filed under the day the Kelly day moves to, and from holds the day it leaves.
// Messages about a move therefore open with the target date, as in "2027-01-05 kelly-moved:
// 2027-01-11 is not a Kelly day by the rule."
DutyChange kellyMoved(StDate from, StDate to)
{
    DutyChange c = change(to, ChangeKind::KellyMoved);
    c.from = from;
    return c;
}

// 24/48: A, B, C a day each from 2 December 2026 (1 January 2027 is an A
// day). The member is on B: 3 Dec 2026 and every third day after it, so in
// January 2027 the 2nd, 5th, 8th, ..., in February the 1st, 4th, 7th, ...
// Work periods of 27 days counted from 28 January 2027 (so also backwards:
// 1-27 January, 5-31 December). Kelly every 7th shift from 8 January.
MemberPlan plan2448()
{
    // Several tests depend on the exact content of this plan. The hour totals, the balances,
    // "Change 15" and "100014 changes" in the checks all follow from its 14 changes, so adding or
    // removing one means reworking those numbers.
    MemberPlan p;
    p.name = QStringLiteral("Member");
    p.platoon = QLatin1Char('B');
    p.shiftTenths = 240;
    p.periodDays = 27;
    p.periodStart = D(2027, 1, 28);
    p.hasKelly = true;
    p.kellyEvery = 7;
    p.kellyFirst = D(2027, 1, 8);
    using K = ChangeKind;
    // The list is deliberately not in date order (24 January comes before 14 January), so the
    // results may not depend on sorted input. An hours value of -1 means that none were given,
    // which for a trade stands for one whole shift.
    p.changes = {
        change(D(2027, 1, 24), K::TradeWorked, -1, QStringLiteral("Colleague 1")),
        change(D(2027, 1, 14), K::TradeOff, 120, QStringLiteral("Colleague 2")),
        leave(D(2027, 1, 17), LeaveKind::Vacation),
        change(D(2027, 1, 20), K::Overtime, 120),
        change(D(2027, 1, 20), K::Holdover, 25),
        kellyMoved(D(2027, 1, 29), D(2027, 1, 26)),
        change(D(2027, 2, 1), K::TradeOff, -1, QStringLiteral("Colleague 1")),
        change(D(2027, 2, 3), K::TradeWorked, -1, QStringLiteral("colleague 2")),
        change(D(2027, 2, 4), K::Holdover, 15),
        change(D(2027, 2, 5), K::Overtime, 240),
        leave(D(2027, 2, 10), LeaveKind::Sick),
        change(D(2027, 2, 13), K::Overtime, 140),
        leave(D(2027, 2, 19), LeaveKind::Vacation),
        change(D(2027, 3, 2), K::TradeWorked, 100, QStringLiteral("alex")),
    };
    return p;
}

// 48/96: A A B B C C from 1 March 2027; the member is on C: 5-6, 11-12,
// 17-18, 23-24, 29-30 March, 4-5, 10-11, 16-17, 22-23, 28-29 April.
// Work periods of 28 days from 1 March. Kelly every 9th shift from 11 March.
MemberPlan plan4896()
{
    // The name stays empty, and the rule checks still accept the plan. It covers what the other
    // plan lacks: shifts of two days running, leave on both days of a pair, and a Kelly day moved
    // into a later work period.
    MemberPlan p;
    p.platoon = QLatin1Char('c'); // either case names the platoon
    p.shiftTenths = 240;
    p.periodDays = 28;
    p.periodStart = D(2027, 3, 1);
    p.hasKelly = true;
    p.kellyEvery = 9;
    p.kellyFirst = D(2027, 3, 11);
    using K = ChangeKind;
    // The trades off on 22 and 23 April are two changes and count as two shifts in the balance,
    // although they form one 48-hour tour.
    p.changes = {
        change(D(2027, 3, 6), K::Holdover, 35),
        change(D(2027, 3, 12), K::Overtime, 80),
        leave(D(2027, 3, 17), LeaveKind::Personal),
        leave(D(2027, 3, 18), LeaveKind::Personal),
        change(D(2027, 3, 20), K::TradeWorked, 120, QStringLiteral("Eli")),
        change(D(2027, 3, 24), K::TradeOff, -1, QStringLiteral("Dana")),
        kellyMoved(D(2027, 3, 11), D(2027, 3, 29)),
        change(D(2027, 4, 1), K::TradeWorked, -1, QStringLiteral("Dana")),
        change(D(2027, 4, 7), K::Overtime, 100),
        leave(D(2027, 4, 11), LeaveKind::Other),
        change(D(2027, 4, 16), K::TradeOff, -1, QStringLiteral("Eli")),
        change(D(2027, 4, 17), K::Holdover, 10),
        change(D(2027, 4, 22), K::TradeOff, -1, QStringLiteral("Dana")),
        change(D(2027, 4, 23), K::TradeOff, -1, QStringLiteral("Dana")),
        change(D(2027, 4, 24), K::Overtime, 400),
    };
    return p;
}

// One expected line of the hours table, in the same order as the fields of PeriodHours that
// compareRows looks at.
struct Row {
    // Both ends belong to the period: 1 to 27 January is 27 days.
    StDate start, end;
    int days;
    // The scheduled figure still includes Kelly and leave days. The last one is what the FLSA
    // hours exceed the threshold by and never drops below zero: 2075 against 2040 gives 35, while
    // 1585 against 2040 gives 0.
    Tenths scheduled, onDuty, flsa, threshold, over;
};

// Compares field by field, so that a failure names the value that differs. A failing QCOMPARE
// normally returns from this helper alone: the test is marked as failed, but its caller carries on
// with the next statement.
void compareRows(const QList<PeriodHours> &got, const QList<Row> &expected)
{
    // The sizes have to match first, since the loop indexes both lists with the same i.
    QCOMPARE(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        const PeriodHours &g = got[i];
        const Row &e = expected[i];
        const QString at = QStringLiteral("row %1").arg(i);
        QVERIFY2(g.start == e.start, qPrintable(at));
        QVERIFY2(g.end == e.end, qPrintable(at));
        QCOMPARE(g.days, e.days);
        QCOMPARE(g.scheduled, e.scheduled);
        QCOMPARE(g.onDuty, e.onDuty);
        QCOMPARE(g.flsa, e.flsa);
        QCOMPARE(g.threshold, e.threshold);
        QCOMPARE(g.over, e.over);
    }
}

// The schedule behind plan2448, for the tests that read or check plans rather than compute with
// them.
ShiftSchedule schedule2448() { return rotation("ABC", D(2026, 12, 2)); }

// The issue-style file, with fields this version does not know at every level.
const char CanonicalFile[] = "{\n"
"  \"version\": 1,\n"
"  \"name\": \"Member\",\n"
"  \"platoon\": \"B\",\n"
"  \"shiftHours\": 24,\n"
"  \"workPeriod\": { \"days\": 27, \"start\": \"2027-01-28\", \"zone\": \"Station 4\" },\n"
"  \"kelly\": { \"everyNthShift\": 7, \"first\": \"2027-01-08\", \"source\": { \"rule\": \"agreement\", \"year\": 2026 } },\n"
"  \"changes\": [\n"
"    { \"date\": \"2027-01-24\", \"kind\": \"trade-worked\", \"with\": \"Colleague 1\", \"approved\": true },\n"
"    { \"date\": \"2027-01-14\", \"kind\": \"trade-off\", \"with\": \"Colleague 2\", \"hours\": 12 },\n"
"    { \"date\": \"2027-01-17\", \"kind\": \"leave\", \"leave\": \"vacation\", \"note\": \"Lake \\\"week\\\"\" },\n"
"    { \"date\": \"2027-01-20\", \"kind\": \"overtime\", \"hours\": 12, \"note\": \"Brush fire\", \"from\": \"2027-01-01\" },\n"
"    { \"date\": \"2027-01-20\", \"kind\": \"holdover\", \"hours\": 2.5 },\n"
"    { \"date\": \"2027-01-26\", \"kind\": \"kelly-moved\", \"from\": \"2027-01-29\" }\n"
"  ],\n"
"  \"phone\": [1, 2, { \"x\": null }]\n"
"}\n";

} // namespace

// Lets a whole MemberPlan travel as a test data column, as checks_data and QFETCH need. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(Core::MemberPlan)

class MemberPlanTests : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the function with the _data suffix first and then calls its partner once for
    // each row.
    void thresholds_data()
    {
        QTest::addColumn<int>("days");
        // The threshold is rounded to a whole hour before it becomes tenths: 8 days give 60.57
        // hours, so 61 hours, so 610 and not 606. An exact half cannot occur, since 212 × days /
        // 28 is 53 × days / 7.
        QTest::addColumn<qint64>("tenths");
        // 212 × days / 28 to the nearest hour.
        QTest::newRow("7") << 7 << qint64(530);
        QTest::newRow("8: 60.57") << 8 << qint64(610);
        QTest::newRow("10: 75.71") << 10 << qint64(760);
        QTest::newRow("14") << 14 << qint64(1060);
        QTest::newRow("15: 113.57") << 15 << qint64(1140);
        QTest::newRow("21") << 21 << qint64(1590);
        QTest::newRow("24: 181.71") << 24 << qint64(1820);
        QTest::newRow("27: 204.43") << 27 << qint64(2040);
        QTest::newRow("28") << 28 << qint64(2120);
    }
    // The function is static and needs nothing but the length of the period, so no plan or
    // schedule is built here.
    void thresholds()
    {
        QFETCH(int, days);
        QFETCH(qint64, tenths);
        QCOMPARE(MemberDuty::thresholdTenths(days), tenths);
    }

    // Asks about single days chosen so that each shows a different mix of rotation, Kelly rule and
    // changes.
    void days2448()
    {
        const MemberDuty duty(plan2448(), rotation("ABC", D(2026, 12, 2)));
        // The platoon's days, and no other.
        QVERIFY(duty.day(D(2027, 1, 2)).scheduled);
        // 1 January is an A day, so the 2nd is B and the 3rd is C.
        QVERIFY(!duty.day(D(2027, 1, 3)).scheduled);
        // Counting back in threes from 3 December does reach 30 November, so the pattern alone
        // would call this a B day. The start of the schedule has to cut it off.
        QVERIFY(!duty.day(D(2026, 11, 30)).scheduled); // before the schedule starts
        // Kelly days by the rule, forwards and backwards from 8 January:
        // 8 Jan (0), 29 Jan (7), 19 Feb (14); 18 Dec 2026 (-7).
        QVERIFY(duty.kellyByRule(D(2027, 1, 8)));
        QVERIFY(duty.kellyByRule(D(2027, 1, 29)));
        QVERIFY(duty.kellyByRule(D(2027, 2, 19)));
        QVERIFY(duty.kellyByRule(D(2026, 12, 18)));
        // 26 January is a shift day, the sixth after 8 January, and the plan moves a Kelly day
        // onto it. kellyByRule still says no, because it answers for the bare rule and ignores the
        // changes.
        QVERIFY(!duty.kellyByRule(D(2027, 1, 26)));
        QVERIFY(!duty.kellyByRule(D(2027, 1, 9))); // not a shift day
        // The Kelly day moved from 29 to 26 January.
        QVERIFY(duty.day(D(2027, 1, 26)).kelly);
        // The rule still names 29 January, but the move has taken the Kelly day away. day() and
        // kellyDay() both answer with the moves applied and have to agree.
        QVERIFY(!duty.day(D(2027, 1, 29)).kelly);
        QVERIFY(duty.kellyDay(D(2027, 1, 26)));
        QVERIFY(!duty.kellyDay(D(2027, 1, 29)));
        QVERIFY(duty.kellyDay(D(2027, 1, 8)));
        // shiftDay follows the rotation alone. 29 January is a shift day with or without its Kelly
        // day, and 24 January is not one even though the member works it through a trade.
        QVERIFY(duty.shiftDay(D(2027, 1, 29)));
        QVERIFY(!duty.shiftDay(D(2027, 1, 24)));
        // With the Kelly day gone, the 29th is an ordinary working shift again.
        QVERIFY(duty.day(D(2027, 1, 29)).works());

        // 24 January belongs to platoon C, so the member is there purely because of the trade.
        const MemberDay tradeWorked = duty.day(D(2027, 1, 24));
        QVERIFY(!tradeWorked.scheduled);
        QVERIFY(tradeWorked.tradeWorked);
        QCOMPARE(tradeWorked.tradeWorkedTenths, Tenths(240)); // a shift's length by default
        QVERIFY(tradeWorked.works());
        // scheduledOff means being off on a day the rotation assigns to the member, so it stays
        // false on a day that was never the member's.
        QVERIFY(!tradeWorked.scheduledOff());

        // The trade covers 120 of the shift's 240 tenths.
        const MemberDay partOff = duty.day(D(2027, 1, 14));
        QVERIFY(partOff.tradedOff);
        QCOMPARE(partOff.tradeOffTenths, Tenths(120));
        // On a partly traded day scheduledOff and works are both true, so neither may be used as
        // the opposite of the other.
        QVERIFY(partOff.scheduledOff());
        // Half of it traded off: the member is at the station for the other
        // half, as the hours and the exported calendar count it.
        QCOMPARE(partOff.tradeOffLeftTenths, Tenths(120));
        QVERIFY(partOff.works());
        // This trade gives no hours, so it takes the full 240 tenths and leaves nothing to work.
        const MemberDay wholeOff = duty.day(D(2027, 2, 1));
        QVERIFY(wholeOff.tradedOff);
        QCOMPARE(wholeOff.tradeOffLeftTenths, Tenths(0));
        QVERIFY(!wholeOff.works());

        // Two changes share this date. Overtime and holdover keep separate totals, and the
        // ordinary shift of that day is worked as well.
        const MemberDay extra = duty.day(D(2027, 1, 20));
        QCOMPARE(extra.overtimeTenths, Tenths(120));
        QCOMPARE(extra.holdoverTenths, Tenths(25));
        QVERIFY(extra.works());

        // 19 February is a Kelly day by the rule and also has vacation entered. Both flags remain
        // set, so the code that adds up hours has to take care not to deduct the day twice.
        const MemberDay kellyLeave = duty.day(D(2027, 2, 19));
        QVERIFY(kellyLeave.kelly);
        QVERIFY(kellyLeave.leave);
        QVERIFY(kellyLeave.scheduledOff());
        QVERIFY(!kellyLeave.works());
        QCOMPARE(duty.day(D(2027, 2, 10)).leaveKind, LeaveKind::Sick);

        // Overtime on a day off is enough to make the day count as worked, without any shift or
        // trade.
        const MemberDay overtimeOff = duty.day(D(2027, 2, 5));
        QVERIFY(!overtimeOff.scheduled);
        QVERIFY(overtimeOff.works());
    }

    // Trades move the hours on duty but leave the FLSA hours alone. In the first period 24 hours
    // worked for a colleague and 12 given away put on-duty time at 170.5 against 158.5 for FLSA, a
    // difference of exactly 12.
    void hours2448()
    {
        const MemberDuty duty(plan2448(), rotation("ABC", D(2026, 12, 2)));
        // 1-27 January: B shifts 2, 5, 8K, 11, 14, 17, 20, 23, 26 = 9 → 216 h.
        //   Kelly: 8 (rule), 26 (moved from 29 Jan) = 2; leave: 17 = 1.
        //   Worked own shifts: 2, 5, 11, 14, 20, 23 = 6; 14 traded off for
        //   12 h → 5 × 24 + 12 = 132; + trade worked 24 Jan 24 = 156;
        //   + overtime 12 + holdover 2.5 (20 Jan) = 170.5 on duty.
        //   FLSA: (9 - 2 - 1) × 24 + 14.5 = 158.5; threshold 204; over 0.
        // 28 Jan - 23 Feb: shifts 29 Jan (Kelly moved away), 1, 4, 7, 10,
        //   13, 16, 19, 22 Feb = 9 → 216 h. Kelly: 19 Feb (also vacation:
        //   counted once) = 1; leave: 10 Feb = 1. Worked own shifts: 29, 1,
        //   4, 7, 13, 16, 22 = 7; 1 Feb traded off → 6 × 24 = 144; + trade
        //   worked 3 Feb 24 = 168; + holdover 1.5 (4 Feb) + overtime 24
        //   (5 Feb, a day off) + overtime 14 (13 Feb) = 39.5 → 207.5 on duty.
        //   FLSA: 7 × 24 + 39.5 = 207.5; threshold 204; over 3.5.
        const QList<Row> expected = {
            {D(2027, 1, 1), D(2027, 1, 27), 27, 2160, 1705, 1585, 2040, 0},
            {D(2027, 1, 28), D(2027, 2, 23), 27, 2160, 2075, 2075, 2040, 35},
        };
        // The range runs from the first day of one period to the last day of the next, so nothing
        // has to be widened.
        compareRows(duty.hours(D(2027, 1, 1), D(2027, 2, 23)), expected);
        // The CSV divides the tenths by ten and drops a zero decimal: 2160 becomes 216 and 1705
        // becomes 170.5. Dates are written in ISO form, and the last row also ends with a line
        // feed.
        QCOMPARE(HoursCsv(duty.hours(D(2027, 1, 1), D(2027, 2, 23))),
                 QByteArray("period_start,period_end,days,scheduled_hours,on_duty_hours,flsa_hours,threshold_hours,"
                            "over_hours\n"
                            "2027-01-01,2027-01-27,27,216,170.5,158.5,204,0\n"
                            "2027-01-28,2027-02-23,27,216,207.5,207.5,204,3.5\n"));
        // Whole periods of any range that touches them.
        compareRows(duty.hours(D(2027, 1, 27), D(2027, 1, 28)), expected);
        // A range of one day in the middle of a period still yields the whole period with its full
        // totals, not a share of them.
        compareRows(duty.hours(D(2027, 1, 10), D(2027, 1, 10)), {expected[0]});

        // 5-31 December 2026, before the period start: B shifts 6, 9, 12,
        // 15, 18K, 21, 24, 27, 30 = 9 → 216; Kelly 18 Dec (7 shifts before
        // 8 Jan) → 8 × 24 = 192 on duty and for FLSA.
        compareRows(duty.hours(D(2026, 12, 31), D(2026, 12, 31)),
                    {{D(2026, 12, 5), D(2026, 12, 31), 27, 2160, 1920, 1920, 2040, 0}});
        // Periods reaching back before the schedule's start (2 December
        // 2026): no shifts before it. 8 Nov - 4 Dec: the one B shift of 3
        // Dec (shift 0; the Kelly days are shifts 5, 12, 19, ...: not it);
        // 12 Oct - 7 Nov: nothing scheduled, nothing worked.
        compareRows(duty.hours(D(2026, 11, 1), D(2026, 11, 8)),
                    {{D(2026, 10, 12), D(2026, 11, 7), 27, 0, 0, 0, 2040, 0},
                     {D(2026, 11, 8), D(2026, 12, 4), 27, 240, 240, 240, 2040, 0}});
        // A range that ends before it starts gives no rows; the ends are not swapped.
        QVERIFY(duty.hours(D(2027, 2, 1), D(2027, 1, 1)).isEmpty());
        // An invalid start date also gives an empty list rather than a period counted from a
        // meaningless day number.
        QVERIFY(duty.hours(BadDate, D(2027, 1, 1)).isEmpty());

        // The ends of the calendar: whole periods still, their dates written,
        // and a range beyond the last day stops there.
        const QList<PeriodHours> last = duty.hours(MaxStDate, std::numeric_limits<StDate>::max());
        // The end of this range is the largest value the type can hold. Stepping past it would
        // overflow, so the range has to be cut to MaxStDate before any loop over periods, which
        // leaves one row.
        QCOMPARE(last.size(), 1);
        // The last period is not shortened: it has to contain the final day and may run beyond it.
        QVERIFY(last[0].start <= MaxStDate && last[0].end >= MaxStDate);
        // The same at the other end, this time through the CSV, because a period around the first
        // day can begin before the years a plan may name.
        const QList<QByteArray> first = HoursCsv(duty.hours(MinStDate, MinStDate)).split('\n');
        QCOMPARE(first.size(), 3); // header, one row, nothing after the last line end
        const QDate firstStart = QDate::fromString(QString::fromLatin1(first[1].left(10)), Qt::ISODate);
        // The first ten characters are the start date. It has to parse as a real date even if it
        // falls in 1599, a year that the plan reader itself refuses.
        QVERIFY2(firstStart.isValid() && firstStart <= QDate(1600, 1, 1), first[1].constData());
    }

    // The two-day shifts show the same rule for trades on a larger scale. In the second period 72
    // hours traded off and 24 worked for others leave 171 on duty against 219 for FLSA, 48 apart,
    // and the 7 hours over the threshold come from the FLSA figure.
    void hours4896()
    {
        const MemberDuty duty(plan4896(), rotation("AABBCC", D(2027, 3, 1)));
        QVERIFY(duty.day(D(2027, 3, 5)).scheduled);
        QVERIFY(duty.day(D(2027, 3, 6)).scheduled);
        // Two C days run together and then the pattern returns to A, so the 7th is off.
        QVERIFY(!duty.day(D(2027, 3, 7)).scheduled);
        // Kelly by rule: 11 Mar (0), 5 Apr (9), 4 May (18); 11 Mar moved to 29 Mar.
        QVERIFY(duty.kellyByRule(D(2027, 4, 5)));
        // The rule counts single shift days, not two-day tours: 11 March is 0, 12 March is 1, 17
        // March is 2, and so on to 5 April as 9 and 4 May as 18.
        QVERIFY(duty.kellyByRule(D(2027, 5, 4)));
        QVERIFY(!duty.day(D(2027, 3, 11)).kelly);
        // 29 March is shift 6 by that count, so the move alone makes it a Kelly day. It lies in
        // the next work period, which is why the first period has no Kelly day at all.
        QVERIFY(duty.day(D(2027, 3, 29)).kelly);

        // 1-28 March: C shifts 5, 6, 11, 12, 17, 18, 23, 24 = 8 → 192 h.
        //   Kelly: none (11 Mar moved to 29 Mar); leave: 17, 18 = 2.
        //   Worked own shifts: 5, 6, 11, 12, 23, 24 = 6; 24 traded off →
        //   5 × 24 = 120; + trade worked 20 Mar 12 = 132; + holdover 3.5
        //   (6 Mar) + overtime 8 (12 Mar) = 11.5 → 143.5 on duty.
        //   FLSA: 6 × 24 + 11.5 = 155.5; threshold 212; over 0.
        // 29 March - 25 April: shifts 29, 30, 4, 5, 10, 11, 16, 17, 22, 23
        //   = 10 → 240 h. Kelly: 29 Mar (moved), 5 Apr = 2; leave: 11 Apr = 1.
        //   Worked own shifts: 30, 4, 10, 16, 17, 22, 23 = 7; traded off
        //   16, 22, 23 → 4 × 24 = 96; + trade worked 1 Apr 24 = 120;
        //   + overtime 10 (7 Apr) + holdover 1 (17 Apr) + overtime 40
        //   (24 Apr) = 51 → 171 on duty.
        //   FLSA: 7 × 24 + 51 = 219; threshold 212; over 7.
        compareRows(duty.hours(D(2027, 3, 1), D(2027, 4, 25)),
                    {{D(2027, 3, 1), D(2027, 3, 28), 28, 1920, 1435, 1555, 2120, 0},
                     {D(2027, 3, 29), D(2027, 4, 25), 28, 2400, 1710, 2190, 2120, 70}});
    }

    // Trades are added up per colleague from the member's side: hours worked for them count for
    // the member, hours worked by them count against.
    void balances()
    {
        const MemberDuty duty(plan2448(), rotation("ABC", D(2026, 12, 2)));
        // Up to 31 January: Colleague 1 worked for (24 Jan, 24 h);
        // Colleague 2 worked by (14 Jan, 12 h).
        QList<TradeBalance> january = duty.balance(D(2027, 1, 1), D(2027, 1, 31));
        // Unlike hours, the range is taken exactly as given. Widening it to whole work periods
        // would reach 23 February and bring in the trades of 1 and 3 February, and both balances
        // would change.
        QCOMPARE(january.size(), 2);
        QCOMPARE(january[0].colleague, QStringLiteral("Colleague 1"));
        // A trade counts as one shift whatever its length; the 12-hour trade with Colleague 2
        // below is one shift too.
        QCOMPARE(january[0].shiftsWorkedFor, 1);
        QCOMPARE(january[0].hoursWorkedFor, Tenths(240));
        QCOMPARE(january[0].shiftsWorkedBy, 0);
        QCOMPARE(january[1].colleague, QStringLiteral("Colleague 2"));
        QCOMPARE(january[1].shiftsWorkedBy, 1);
        QCOMPARE(january[1].hoursWorkedBy, Tenths(120));
        QCOMPARE(BalanceLines(january),
                 QStringList({QStringLiteral("Colleague 1: worked for them 1 shift (24 h), by them 0 shifts (0 h); "
                                             "Colleague 1 owes you 24 h"),
                              QStringLiteral("Colleague 2: worked for them 0 shifts (0 h), by them 1 shift (12 h); "
                                             "you owe Colleague 2 12 h")}));

        // To March: Colleague 1 even (24 for, 24 by); "colleague 2" is the
        // same colleague: 24 for (3 Feb) against 12 by; alex sorts first
        // whatever the case.
        const QList<TradeBalance> all = duty.balance(D(2027, 1, 1), D(2027, 3, 31));
        // Five trades fall in this range, but two spellings of one name are merged, which leaves
        // three colleagues.
        QCOMPARE(all.size(), 3);
        QCOMPARE(all[0].colleague, QStringLiteral("alex"));
        // The 10 hours worked on 2 March, with nothing in return, so a positive result is owed to
        // the member.
        QCOMPARE(all[0].owedToMember(), Tenths(100));
        QCOMPARE(all[1].owedToMember(), Tenths(0));
        QCOMPARE(all[2].shiftsWorkedFor, 1);
        QCOMPARE(all[2].shiftsWorkedBy, 1);
        // 240 tenths worked for them less 120 worked by them.
        QCOMPARE(all[2].owedToMember(), Tenths(120));
        // A balance of zero gets its own wording instead of someone owing 0 hours.
        QVERIFY(BalanceLines(all)[1].endsWith(QStringLiteral("; even")));

        // 48/96 to April: Dana 24 for, 72 by (3 shifts); Eli 12 for, 24 by.
        const QList<TradeBalance> other =
            MemberDuty(plan4896(), rotation("AABBCC", D(2027, 3, 1))).balance(D(2027, 3, 1), D(2027, 4, 30));
        QCOMPARE(other.size(), 2);
        QCOMPARE(other[0].colleague, QStringLiteral("Dana"));
        QCOMPARE(other[0].shiftsWorkedBy, 3);
        // A negative result is what the member owes: 240 for Dana on 1 April less three shifts of
        // 240 on 24 March and 22 and 23 April gives -480.
        QCOMPARE(other[0].owedToMember(), Tenths(-480));
        QCOMPARE(other[1].owedToMember(), Tenths(-120));
    }

    // The Kelly rule by arithmetic agrees with counting the platoon's shifts
    // day by day, however far from its first day.
    void kellyFarAway_data()
    {
        QTest::addColumn<QString>("rotationText");
        QTest::addColumn<int>("every");
        QTest::newRow("ABC every 7") << "ABC" << 7;
        QTest::newRow("AABBCC every 9") << "AABBCC" << 9;
        // B has eight days in this 24-day pattern, with gaps of 2, 5 and 7 days between them.
        // Dividing the days passed by a fixed gap would go wrong here, so the shifts within a
        // rotation really have to be counted.
        QTest::newRow("uneven rotation every 10") << "ACABABABCBCACACABABCBCBC" << 10;
    }
    void kellyFarAway()
    {
        QFETCH(QString, rotationText);
        QFETCH(int, every);
        // A start in 1975 leaves about fifty years of shifts before the first Kelly day, enough to
        // test the count backwards through many rotations.
        const ShiftSchedule s = rotation(rotationText.toLatin1().constData(), D(1975, 12, 30));
        MemberPlan p;
        p.platoon = QLatin1Char('B');
        p.periodStart = D(2027, 1, 1);
        p.hasKelly = true;
        p.kellyEvery = every;
        StDate first = D(2027, 1, 1);
        // The first Kelly day has to be a shift day of the platoon, so this steps forward to the
        // next B day. It ends because each of the three patterns contains a B.
        while (s.PlatoonOnDuty(first) != QLatin1Char('B'))
            ++first;
        p.kellyFirst = first;
        const MemberDuty duty(p, s);
        // Walk from the first Kelly day both ways, counting B days.
        int forward = 0, checked = 0;
        // Walks some 720,000 days to the end of the calendar. The count has to include every B day
        // on the way, but answers are compared only within about 400 days of either end, which
        // spares the slow middle.
        for (StDate d = first; d <= MaxStDate; ++d) {
            if (s.PlatoonOnDuty(d) != QLatin1Char('B')) {
                // A day of another platoon can never be a Kelly day, whatever the arithmetic says.
                if (d > MaxStDate - 400 || d < first + 400)
                    QVERIFY(!duty.kellyByRule(d));
                continue;
            }
            // Tested before the count goes up, so the first Kelly day itself is number 0 and the
            // next one is number every.
            const bool expected = forward % every == 0;
            ++forward;
            if (d > MaxStDate - 400 || d < first + 400) {
                QCOMPARE(duty.kellyByRule(d), expected);
                ++checked;
            }
        }
        int backward = 0;
        for (StDate d = first - 1; d >= s.StartDate; --d) {
            if (s.PlatoonOnDuty(d) != QLatin1Char('B'))
                continue;
            // Here the count goes up before the comparison: the nearest B day before the first
            // Kelly day is 1, because 0 was already used by that day itself.
            ++backward;
            if (d < s.StartDate + 400 || d > first - 400) {
                QCOMPARE(duty.kellyByRule(d), backward % every == 0);
                ++checked;
            }
        }
        // Guards the test itself: if the conditions above left out nearly everything, it would
        // otherwise pass without having compared much.
        QVERIFY(checked > 100);
    }

    // Takes a plan from text to memory and back. Fields the reader does not know have to survive
    // at the level where they stood, so saving a file does not lose what something else put there.
    void fileRoundTrip()
    {
        const MemberPlanRead read = ParseMemberPlan(QByteArray(CanonicalFile), schedule2448());
        QVERIFY2(read.ok, qPrintable(read.error));
        const MemberPlan &p = read.plan;
        QCOMPARE(p.name, QStringLiteral("Member"));
        QCOMPARE(p.platoon, QLatin1Char('B'));
        QCOMPARE(p.shiftTenths, Tenths(240));
        QCOMPARE(p.periodDays, 27);
        QCOMPARE(p.periodStart, D(2027, 1, 28));
        QVERIFY(p.hasKelly);
        QCOMPARE(p.kellyEvery, 7);
        QCOMPARE(p.kellyFirst, D(2027, 1, 8));
        QCOMPARE(p.changes.size(), 6);
        QCOMPARE(p.changes[0].kind, ChangeKind::TradeWorked);
        QCOMPARE(p.changes[0].hours, Tenths(-1)); // not given: one shift
        QCOMPARE(p.changes[1].hours, Tenths(120));
        QCOMPARE(p.changes[2].leave, LeaveKind::Vacation);
        QCOMPARE(p.changes[2].note, QStringLiteral("Lake \"week\""));
        // 2.5 hours in the file are 25 tenths in memory.
        QCOMPARE(p.changes[4].hours, Tenths(25));
        QCOMPARE(p.changes[5].from, D(2027, 1, 29));
        // A change, the work period, the Kelly rule and the plan itself each keep their own set of
        // unknown fields; the checks below look into all four.
        QCOMPARE(p.changes[0].unknown.value(QLatin1String("approved")).toBool(), true);
        // A known field on a kind it does not belong to is kept as read.
        QCOMPARE(p.changes[3].unknown.value(QLatin1String("from")).toString(), QStringLiteral("2027-01-01"));
        // The day a change moves from means nothing for overtime, so the typed field stays unset
        // even though the file gives a valid date.
        QCOMPARE(p.changes[3].from, BadDate);
        QCOMPARE(p.unknownWorkPeriod.value(QLatin1String("zone")).toString(), QStringLiteral("Station 4"));
        QCOMPARE(p.unknownKelly.value(QLatin1String("source")).toObject().value(QLatin1String("year")).toInt(), 2026);
        QCOMPARE(p.unknown.value(QLatin1String("phone")).toArray().size(), 3);

        // Written back: the known fields in their order, unknown ones after
        // them (by name), changes in the file's order.
        const QByteArray written = SerializeMemberPlan(p);
        // The result is not compared with the input itself, because unknown objects and lists are
        // written compactly: the spaces inside "source" and "phone" disappear, while the layout of
        // the known fields stays the same.
        QCOMPARE(written, QByteArray("{\n"
"  \"version\": 1,\n"
"  \"name\": \"Member\",\n"
"  \"platoon\": \"B\",\n"
"  \"shiftHours\": 24,\n"
"  \"workPeriod\": { \"days\": 27, \"start\": \"2027-01-28\", \"zone\": \"Station 4\" },\n"
"  \"kelly\": { \"everyNthShift\": 7, \"first\": \"2027-01-08\", \"source\": {\"rule\":\"agreement\",\"year\":2026} },\n"
"  \"changes\": [\n"
"    { \"date\": \"2027-01-24\", \"kind\": \"trade-worked\", \"with\": \"Colleague 1\", \"approved\": true },\n"
"    { \"date\": \"2027-01-14\", \"kind\": \"trade-off\", \"with\": \"Colleague 2\", \"hours\": 12 },\n"
"    { \"date\": \"2027-01-17\", \"kind\": \"leave\", \"leave\": \"vacation\", \"note\": \"Lake \\\"week\\\"\" },\n"
"    { \"date\": \"2027-01-20\", \"kind\": \"overtime\", \"hours\": 12, \"note\": \"Brush fire\", \"from\": \"2027-01-01\" },\n"
"    { \"date\": \"2027-01-20\", \"kind\": \"holdover\", \"hours\": 2.5 },\n"
"    { \"date\": \"2027-01-26\", \"kind\": \"kelly-moved\", \"from\": \"2027-01-29\" }\n"
"  ],\n"
"  \"phone\": [1,2,{\"x\":null}]\n"
"}\n"));
        const MemberPlanRead again = ParseMemberPlan(written, schedule2448());
        QVERIFY2(again.ok, qPrintable(again.error));
        // The second pass must change nothing, so saving a plan again and again does not keep
        // altering the file.
        QCOMPARE(SerializeMemberPlan(again.plan), written);

        // The hand-worked plan survives the file whole: its hours are the same.
        const MemberPlanRead month = ParseMemberPlan(SerializeMemberPlan(plan2448()), schedule2448());
        QVERIFY2(month.ok, qPrintable(month.error));
        // The range touches four work periods and so includes the trade of 2 March, which the
        // hand-worked table leaves out.
        const QList<PeriodHours> before = MemberDuty(plan2448(), schedule2448()).hours(D(2027, 1, 1), D(2027, 3, 31));
        const QList<PeriodHours> after = MemberDuty(month.plan, schedule2448()).hours(D(2027, 1, 1), D(2027, 3, 31));
        QCOMPARE(HoursCsv(after), HoursCsv(before));

        // A plan nobody made reads back as one.
        const MemberPlanRead empty = ParseMemberPlan(SerializeMemberPlan(MemberPlan()), schedule2448());
        QVERIFY2(empty.ok, qPrintable(empty.error));
        // A plan without a platoon is sound as long as it is otherwise empty; with changes in it,
        // the checks refuse it.
        QVERIFY(empty.plan.isEmpty());
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // A sound beginning for the rows about changes, so that the change put into it is the one
        // thing wrong. It has no Kelly rule.
        const QByteArray head = "{ \"version\": 1, \"platoon\": \"B\", \"workPeriod\": { \"days\": 27, \"start\": \"2027-01-28\" }, ";
        const auto withChange = [&](const char *change) { return head + "\"changes\": [ " + change + " ] }"; };
        // Syntax errors are reported by line, counted from 1: the value is missing after "platoon"
        // on the third line.
        QTest::newRow("broken, line 3") << QByteArray("{ \"version\": 1,\n  \"name\": \"x\",\n  \"platoon\": }\n")
                                        << "line 3: ";
        QTest::newRow("cut short") << QByteArray("{ \"version\": 1,\n\n  \"changes\": [") << "line 3: ";
        QTest::newRow("empty") << QByteArray() << "line 1: ";
        // One byte over the limit. Blanks alone would be a syntax error too, so the message shows
        // that the size is looked at first.
        QTest::newRow("huge") << QByteArray(MaxMemberFileBytes + 1, ' ') << "larger than 4 MB";
        // Depth has its own limit and message. Text this deep could exhaust the stack of a reader
        // that calls itself for each level.
        QTest::newRow("300,000 deep") << QByteArray(300000, '[') << "line 1: nested more than 64 levels";
        QTest::newRow("deep on line 2") << "{\n" + QByteArray(100, '[') << "line 2: nested";
        QTest::newRow("not an object") << QByteArray("[1]") << "does not hold a plan";
        QTest::newRow("no version") << QByteArray("{ \"platoon\": \"B\" }") << "has no version";
        // A newer version is refused outright instead of having its new fields kept as unknown
        // ones.
        QTest::newRow("version 2") << QByteArray("{ \"version\": 2, \"platoon\": \"B\", \"future\": [] }")
                                   << "version 2; this program reads version 1 only";
        QTest::newRow("version as text") << QByteArray("{ \"version\": \"1\" }") << "version must be a whole number";
        QTest::newRow("two letters") << QByteArray("{ \"version\": 1, \"platoon\": \"AB\" }") << "must be one letter";
        QTest::newRow("period days 3.5") << QByteArray("{ \"version\": 1, \"workPeriod\": { \"days\": 3.5 } }")
                                         << "work period's days must be a whole number";
        // The number is far beyond any int, so its range has to be checked before the conversion,
        // which C++ leaves undefined for such a value. The message quotes it as read.
        QTest::newRow("period days 1e308") << QByteArray("{ \"version\": 1, \"workPeriod\": { \"days\": 1e308 } }")
                                           << "The work period's days (1e+308) is far out of range.";
        QTest::newRow("version -1e300") << QByteArray("{ \"version\": -1e300 }") << "The version (-1e+300) is far out of range.";
        QTest::newRow("shift hours text") << QByteArray("{ \"version\": 1, \"shiftHours\": \"24\" }")
                                          << "shift hours must be a number";
        // 2.55 hours would be 25.5 tenths, which a whole number cannot hold, so it is refused
        // rather than rounded. The message numbers changes from 1 and adds the date where there is
        // one.
        QTest::newRow("two decimals") << withChange("{ \"date\": \"2027-02-04\", \"kind\": \"holdover\", \"hours\": 2.55 }")
                                      << "Change 1 (2027-02-04): the hours have more than one decimal (2.55)";
        // In memory -1 marks hours that were not given. A file must leave the field out instead;
        // writing -1 is an error, not a way to ask for a whole shift.
        QTest::newRow("negative hours") << withChange("{ \"date\": \"2027-02-04\", \"kind\": \"holdover\", \"hours\": -1 }")
                                        << "hours must not be negative";
        // Month and day need both digits, though a lenient date parser would accept this one.
        QTest::newRow("month without zero") << withChange("{ \"date\": \"2027-2-04\", \"kind\": \"holdover\", \"hours\": 1 }")
                                            << "\"2027-2-04\" is not a date (YYYY-MM-DD)";
        QTest::newRow("30 February") << withChange("{ \"date\": \"2027-02-30\", \"kind\": \"holdover\", \"hours\": 1 }")
                                     << "\"2027-02-30\" is not a date";
        // A real calendar date, so the message differs from the one for a malformed date: it names
        // the range of years instead.
        QTest::newRow("1599") << withChange("{ \"date\": \"1599-12-31\", \"kind\": \"holdover\", \"hours\": 1 }")
                              << "1599-12-31 is outside the years 1600 to 3999";
        QTest::newRow("4000") << QByteArray("{ \"version\": 1, \"workPeriod\": { \"start\": \"4000-01-01\" } }")
                              << "4000-01-01 is outside the years 1600 to 3999";
        QTest::newRow("unknown kind") << withChange("{ \"date\": \"2027-02-04\", \"kind\": \"swap\" }")
                                      << "the kind \"swap\" is not one of";
        // Without a date the change can be named by its position alone.
        QTest::newRow("no date") << withChange("{ \"kind\": \"overtime\", \"hours\": 1 }") << "Change 1 has no date";
        QTest::newRow("leave kind") << withChange("{ \"date\": \"2027-02-01\", \"kind\": \"leave\", \"leave\": \"holiday\" }")
                                    << "leave must be one of vacation, sick, personal, other";
        QTest::newRow("leave without kind") << withChange("{ \"date\": \"2027-02-01\", \"kind\": \"leave\" }")
                                            << "leave needs its kind";
        QTest::newRow("move without from") << withChange("{ \"date\": \"2027-02-01\", \"kind\": \"kelly-moved\" }")
                                           << "needs the day it moves from";
        QTest::newRow("change not an object") << withChange("3") << "Change 1 must be an object";
        QTest::newRow("changes not a list") << QByteArray("{ \"version\": 1, \"changes\": {} }") << "must be a list";
        QTest::newRow("with a number") << withChange("{ \"date\": \"2027-01-24\", \"kind\": \"trade-worked\", \"with\": 7 }")
                                       << "with must be text";
        // Sound JSON that does not fit the schedule.
        QTest::newRow("platoon Q") << QByteArray("{ \"version\": 1, \"platoon\": \"Q\", \"workPeriod\": { \"start\": \"2027-01-01\" } }")
                                   << "The platoon Q is not one of the schedule's platoons (A, B, C).";
        // The reader knows the schedule as well, so a file with sound syntax can still fail: 3
        // January is a C day, and a shift the member does not have cannot be traded away.
        QTest::newRow("trade off a day off")
            << withChange("{ \"date\": \"2027-01-03\", \"kind\": \"trade-off\", \"with\": \"Colleague 3\" }")
            << "2027-01-03 trade-off with Colleague 3: the member is not scheduled that day (platoon C is on duty).";
    }
    // The expected text is a part of the message, which leaves room for file details and further
    // problems around it.
    void badFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const MemberPlanRead read = ParseMemberPlan(bytes, schedule2448());
        QVERIFY(!read.ok);
        QVERIFY2(read.error.contains(message), qPrintable(read.error));
    }

    // The check for nesting depth has to know where texts begin and end, or an ordinary name or
    // note could be refused.
    void bracketsInTextAreNotNesting()
    {
        // The name holds 1000 opening brackets, far over the limit of 64, then an escaped quote
        // and a brace. The escaped quote must not end the text, or the brace after it would count
        // as nesting.
        const QByteArray bytes = "{ \"version\": 1, \"platoon\": \"B\", \"workPeriod\": { \"start\": \"2027-01-01\" }, \"name\": \""
                                 + QByteArray(1000, '[') + "\\\"{\" }";
        const MemberPlanRead read = ParseMemberPlan(bytes, schedule2448());
        QVERIFY2(read.ok, qPrintable(read.error));
        // 1000 brackets, one quote and one brace; the backslash belongs to the file's escaping and
        // not to the name.
        QCOMPARE(read.plan.name.size(), 1002);
    }

    void checks_data()
    {
        QTest::addColumn<MemberPlan>("plan");
        QTest::addColumn<QString>("message"); // empty: the plan is sound
        using K = ChangeKind;
        // Each row starts from a fresh copy of the sound plan and spoils one thing, so the message
        // can be traced to that edit.
        const auto edited = [](const std::function<void(MemberPlan &)> &edit) {
            MemberPlan p = plan2448();
            edit(p);
            return p;
        };
        // The extra change goes to the end of the list and is therefore number 15.
        const auto adding = [&](const DutyChange &c) { return edited([c](MemberPlan &p) { p.changes.append(c); }); };
        // The starting point itself has to pass, or the rows built on it would prove nothing.
        QTest::newRow("the hand-worked plan") << plan2448() << QString();
        QTest::newRow("platoon D") << edited([](MemberPlan &p) { p.platoon = QLatin1Char('D'); })
                                   << "The platoon D is not one of the schedule's platoons (A, B, C).";
        QTest::newRow("platoon X") << edited([](MemberPlan &p) { p.platoon = QLatin1Char('x'); })
                                   << "The platoon x is not one of";
        QTest::newRow("lower-case b") << edited([](MemberPlan &p) { p.platoon = QLatin1Char('b'); }) << QString();
        QTest::newRow("no platoon, changes") << edited([](MemberPlan &p) { p.platoon = QChar(); })
                                             << "The plan names no platoon.";
        QTest::newRow("shift 0") << edited([](MemberPlan &p) { p.shiftTenths = 0; })
                                 << "A shift of 0 hours is not possible: give the hours of one shift day, more than 0 "
                                    "and at most 24 (a 48-hour shift is two days of 24).";
        QTest::newRow("shift 48.5") << edited([](MemberPlan &p) { p.shiftTenths = 485; }) << "A shift of 48.5 hours";
        // One day of the rotation holds 24 hours; a 48-hour shift is two such days.
        QTest::newRow("shift 48") << edited([](MemberPlan &p) { p.shiftTenths = 480; })
                                  << "A shift of 48 hours is not possible: give the hours of one shift day, more than 0 "
                                     "and at most 24";
        // One tenth above the limit is refused, and the next row shows that exactly 24 hours is
        // accepted.
        QTest::newRow("shift 24.1") << edited([](MemberPlan &p) { p.shiftTenths = 241; }) << "A shift of 24.1 hours";
        QTest::newRow("shift 24") << edited([](MemberPlan &p) { p.shiftTenths = 240; }) << QString();
        QTest::newRow("shift 12.5") << edited([](MemberPlan &p) { p.shiftTenths = 125; }) << QString();
        QTest::newRow("period 6") << edited([](MemberPlan &p) { p.periodDays = 6; })
                                  << "A work period of 6 days is not possible: give 7 to 28 days.";
        QTest::newRow("period 29") << edited([](MemberPlan &p) { p.periodDays = 29; }) << "A work period of 29 days";
        QTest::newRow("period 7") << edited([](MemberPlan &p) { p.periodDays = 7; }) << QString();
        QTest::newRow("no period start") << edited([](MemberPlan &p) { p.periodStart = BadDate; })
                                         << "The work period has no start date.";
        // The day after the last one allowed, 1 January 4000. It is a usable day number, so it
        // takes a range check to catch it.
        QTest::newRow("period start 4000") << edited([](MemberPlan &p) { p.periodStart = MaxStDate + 1; })
                                           << "outside the years 1600 to 3999";
        QTest::newRow("Kelly every shift") << edited([](MemberPlan &p) { p.kellyEvery = 1; })
                                           << "The Kelly rule must count 2 to 365 shifts, not 1.";
        QTest::newRow("Kelly every 1000") << edited([](MemberPlan &p) { p.kellyEvery = 1000; })
                                          << "The Kelly rule must count 2 to 365 shifts, not 1000.";
        // 9 January is a C day. The rule counts shifts from its first day, so that day has to be a
        // shift itself.
        QTest::newRow("Kelly first a day off") << edited([](MemberPlan &p) { p.kellyFirst = D(2027, 1, 9); })
                                               << "The first Kelly day, 2027-01-09, is not a shift day of platoon B.";
        QTest::newRow("trade off a day off") << adding(change(D(2027, 1, 3), K::TradeOff, -1, QStringLiteral("Colleague 3")))
                                             << "2027-01-03 trade-off with Colleague 3: the member is not scheduled "
                                                "that day (platoon C is on duty).";
        // The schedule starts on 2 December 2026: no platoon "Z" before it.
        QTest::newRow("leave before the schedule starts")
            << adding(leave(D(2026, 11, 30), LeaveKind::Sick))
            << "2026-11-30 leave: the member is not scheduled that day (the schedule starts on 2026-12-02).";
        // The day it leaves, 19 February, is a valid Kelly day by the rule; the target is what
        // fails here.
        QTest::newRow("a Kelly day moved to before the schedule starts")
            << adding(kellyMoved(D(2027, 2, 19), D(2026, 12, 1)))
            << "2026-12-01 kelly-moved: the member is not scheduled that day (the schedule starts on 2026-12-02).";
        QTest::newRow("leave on a day off") << adding(leave(D(2027, 1, 4), LeaveKind::Sick))
                                            << "2027-01-04 leave: the member is not scheduled that day (platoon A";
        QTest::newRow("trade worked on a shift")
            << adding(change(D(2027, 1, 5), K::TradeWorked, -1, QStringLiteral("Colleague 3")))
            << "2027-01-05 trade-worked with Colleague 3: the member is scheduled that day";
        // A Kelly day is still a scheduled day, so working for a colleague on it is refused just
        // as on an ordinary shift.
        QTest::newRow("trade worked on a Kelly day")
            << adding(change(D(2027, 1, 8), K::TradeWorked, -1, QStringLiteral("Colleague 3")))
            << "2027-01-08 trade-worked with Colleague 3: the member is scheduled that day";
        QTest::newRow("trade without a name") << adding(change(D(2027, 1, 5), K::TradeOff, -1, QStringLiteral("  ")))
                                              << "2027-01-05 trade-off: a trade needs the colleague's name.";
        QTest::newRow("trade off a Kelly day") << adding(change(D(2027, 1, 8), K::TradeOff, -1, QStringLiteral("C")))
                                               << "2027-01-08 trade-off with C: that day is the member's Kelly day";
        QTest::newRow("trade off the moved Kelly day")
            << adding(change(D(2027, 1, 26), K::TradeOff, -1, QStringLiteral("C")))
            << "2027-01-26 trade-off with C: that day is the member's Kelly day";
        // The counterpart of the row above: once its Kelly day has moved to the 26th, the 29th is
        // a normal shift and can be traded.
        QTest::newRow("trade off the day a Kelly day left")
            << adding(change(D(2027, 1, 29), K::TradeOff, -1, QStringLiteral("C"))) << QString();
        QTest::newRow("trade off more than the shift")
            << adding(change(D(2027, 1, 5), K::TradeOff, 250, QStringLiteral("C")))
            << "2027-01-05 trade-off with C: 25 hours are more than the shift's 24.";
        // Zero is not the same as hours left out: left out means the whole shift, while 0 would be
        // a trade of nothing.
        QTest::newRow("trade off of 0 hours") << adding(change(D(2027, 1, 5), K::TradeOff, 0, QStringLiteral("C")))
                                              << "2027-01-05 trade-off with C: a trade of 0 hours is no trade";
        QTest::newRow("trade worked of 0 hours")
            << adding(change(D(2027, 1, 6), K::TradeWorked, 0, QStringLiteral("C")))
            << "2027-01-06 trade-worked with C: a trade of 0 hours is no trade";
        QTest::newRow("trade of a tenth") << adding(change(D(2027, 1, 6), K::TradeWorked, 1, QStringLiteral("C")))
                                          << QString();
        // Allowed, because the Kelly day and the leave are simply counted as one day off.
        QTest::newRow("leave on a Kelly day") << adding(leave(D(2027, 1, 8), LeaveKind::Vacation)) << QString();
        QTest::newRow("move from a shift") << adding(kellyMoved(D(2027, 1, 11), D(2027, 1, 5)))
                                           << "2027-01-05 kelly-moved: 2027-01-11 is not a Kelly day by the rule.";
        QTest::newRow("move to a day off") << adding(kellyMoved(D(2027, 2, 19), D(2027, 2, 20)))
                                           << "2027-02-20 kelly-moved: the member is not scheduled that day";
        // 19 February could move, but 8 January is a Kelly day by the rule, and two on one date
        // would lose one of them.
        QTest::newRow("move to a Kelly day") << adding(kellyMoved(D(2027, 2, 19), D(2027, 1, 8)))
                                             << "2027-01-08 kelly-moved: that day is a Kelly day already.";
        // The plan already moves 29 January to the 26th. A second move would turn one Kelly day
        // into two, so the message also names the change it collides with.
        QTest::newRow("moved twice") << adding(kellyMoved(D(2027, 1, 29), D(2027, 1, 23)))
                                     << "the Kelly day 2027-01-29 is moved twice (also by the change on 2027-01-26)";
        // The plan keeps its move while the rule is switched off, which leaves the move nothing to
        // refer to.
        QTest::newRow("move without a rule") << edited([](MemberPlan &p) { p.hasKelly = false; })
                                             << "2027-01-26 kelly-moved: the plan has no Kelly rule to move a day of.";
        QTest::newRow("leave and trade off") << adding(change(D(2027, 1, 17), K::TradeOff, -1, QStringLiteral("C")))
                                             << "2027-01-17: leave and trade-off on one day do not go together.";
        QTest::newRow("two trades worked") << adding(change(D(2027, 1, 24), K::TradeWorked, -1, QStringLiteral("D")))
                                           << "2027-01-24: two trade-worked changes on one day do not go together.";
        QTest::newRow("leave on the moved Kelly day") << adding(leave(D(2027, 1, 26), LeaveKind::Other))
                                                      << "2027-01-26: kelly-moved and leave on one day";
        // Overtime and holdover add hours instead of saying what becomes of the shift, so they may
        // share a date with a trade or leave.
        QTest::newRow("overtime beside a trade worked") << adding(change(D(2027, 1, 24), K::Overtime, 30)) << QString();
        QTest::newRow("holdover beside leave") << adding(change(D(2027, 1, 17), K::Holdover, 10)) << QString();
        // For a trade, missing hours mean one shift; overtime has no such natural length, so they
        // must be given.
        QTest::newRow("overtime without hours") << adding(change(D(2027, 1, 6), K::Overtime))
                                                << "2027-01-06 overtime: give the hours worked.";
        QTest::newRow("negative hours") << adding(change(D(2027, 1, 6), K::Overtime, -20))
                                        << "2027-01-06 overtime: the hours are negative.";
        // The limit is 168 hours, a full week. The ten extra tenths make 169, and the next row
        // shows that exactly a week passes.
        QTest::newRow("a week and an hour") << adding(change(D(2027, 1, 6), K::Overtime, MaxChangeTenths + 10))
                                            << "2027-01-06 overtime: 169 hours are more than one change can hold (168).";
        QTest::newRow("a week") << adding(change(D(2027, 1, 6), K::Overtime, MaxChangeTenths)) << QString();
        QTest::newRow("no date") << adding(change(BadDate, K::Overtime, 10))
                                 << "Change 15 (overtime) has no date within the years 1600 to 3999.";
        // The 14 changes of the plan plus 100000 more. The message gives the full count.
        QTest::newRow("too many changes") << edited([](MemberPlan &p) {
            for (int i = 0; i < MaxMemberChanges; ++i)
                p.changes.append(change(D(2027, 1, 6), ChangeKind::Overtime, 10));
        }) << "The plan has 100014 changes; at most 100000 are kept.";
        // The same day holds 30 overtime entries without hours. The list stops after 20 problems
        // and one closing line counts the other 10, so it stays readable for a badly broken plan.
        QTest::newRow("30 problems") << edited([](MemberPlan &p) {
            for (int i = 0; i < 30; ++i)
                p.changes.append(change(D(2027, 1, 6), ChangeKind::Overtime));
        }) << "... and 10 more.";
        QTest::newRow("the 48/96 plan") << plan4896() << QString();
    }
    void checks()
    {
        QFETCH(MemberPlan, plan);
        QFETCH(QString, message);
        // Platoon C with a Kelly day every 9th shift picks out the 48/96 plan, the one row that
        // needs its own rotation; the others are checked against 24/48.
        const ShiftSchedule s = plan.platoon.toUpper() == u'C' && plan.kellyEvery == 9 ? rotation("AABBCC", D(2027, 3, 1))
                                                                                        : schedule2448();
        const QStringList problems = CheckMemberPlan(plan, s);
        if (message.isEmpty()) {
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
            // An empty message has to stop here, since any text contains the empty string and the
            // comparison below would prove nothing.
            return;
        }
        QVERIFY2(!problems.isEmpty(), "no problem found");
        QVERIFY2(problems.join(u'\n').contains(message), qPrintable(problems.join(u'\n')));
        // At most 20 problems and the line that counts the rest.
        QVERIFY(problems.size() <= 21);
    }

    // The steps share one path and build on each other, so their order matters: each needs the
    // file as the step before left it.
    void files()
    {
        const QString path = TestSupport::scratchFile(QStringLiteral("memberplan"), QStringLiteral("member.json"));
        // No file yet: an empty plan, and that is fine.
        MemberPlanRead read = ReadMemberPlanFile(path, schedule2448());
        QVERIFY(read.ok);
        QVERIFY(read.plan.isEmpty());

        // An empty string means that the save succeeded; anything else is the message for the
        // user.
        QCOMPARE(WriteMemberPlanFile(path, plan2448()), QString());
        QCOMPARE(TestSupport::readFile(path), SerializeMemberPlan(plan2448()));
        read = ReadMemberPlanFile(path, schedule2448());
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.plan.changes.size(), plan2448().changes.size());
        // Saving goes through a temporary file beside the target, and none may be left behind.
        // Hidden files are included so that a leftover cannot be missed.
        QVERIFY(QDir(QFileInfo(path).path()).entryList({QStringLiteral("*.saving-*")}, QDir::Files | QDir::Hidden).isEmpty());

        // A read-only file is left as it is.
        const QByteArray before = TestSupport::readFile(path);
        // Takes away write permission. A save that replaces files by renaming could still succeed,
        // since that depends on the folder's permissions, so the writer has to look at the file
        // itself.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
        const QString error = WriteMemberPlanFile(path, plan4896());
        QVERIFY2(error.contains(QStringLiteral("is read-only; the plan was not saved")), qPrintable(error));
        QCOMPARE(TestSupport::readFile(path), before);
        // Made writable again for the writes that follow on the same path.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));

        // Too big to be a plan: refused before it is read.
        QVERIFY(TestSupport::writeFile(path, QByteArray(MaxMemberFileBytes + 1, ' ')));
        read = ReadMemberPlanFile(path, schedule2448());
        QVERIFY(!read.ok);
        QVERIFY2(read.error.contains(QStringLiteral("larger than 4 MB")), qPrintable(read.error));

        // A save that fails before its rename says so and leaves the old file.
        QCOMPARE(WriteMemberPlanFile(path, plan2448()), QString());
        const QByteArray saved = TestSupport::readFile(path);
        // The hook returns false, which makes the save fail after its data is ready but before it
        // replaces the old file.
        SafeSave::setBeforeRenameHook([](const QString &) { return false; });
        const QString failed = WriteMemberPlanFile(path, plan4896());
        // The hook is shared state, so it is removed before the results are looked at: a failing
        // check leaves the function at once and would let the hook break later saves.
        SafeSave::setBeforeRenameHook({});
        QVERIFY2(failed.startsWith(QStringLiteral("Cannot write")), qPrintable(failed));
        QCOMPARE(TestSupport::readFile(path), saved);

        // A plan that does not fit the schedule is refused, and still shown.
        QVERIFY(TestSupport::writeFile(path, SerializeMemberPlan(plan2448())));
        // A two-day rotation in which 2 December is A, so B has the days an odd number after it.
        // 24 January is 53 days on, which makes a trade to work that day impossible.
        read = ReadMemberPlanFile(path, rotation("AB", D(2026, 12, 2)));
        QVERIFY(!read.ok);
        // A B on every second day: 24 January is one of them.
        QVERIFY2(read.error.contains(QStringLiteral("2027-01-24 trade-worked with Colleague 1: the member is scheduled")),
                 qPrintable(read.error));
        // A refused plan is still filled in, so a caller must look at ok and not at whether the
        // plan has content.
        QCOMPARE(read.plan.changes.size(), plan2448().changes.size());

        // A folder is neither read nor written.
        const QString folder = TestSupport::scratchFile(QStringLiteral("memberplan"), QStringLiteral("folder.json"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(!ReadMemberPlanFile(folder, schedule2448()).ok);
        QVERIFY(WriteMemberPlanFile(folder, plan2448()).contains(QStringLiteral("is a folder")));
        // An empty path is an error with a message of its own, not a save that quietly does
        // nothing.
        QVERIFY(!WriteMemberPlanFile(QString(), plan2448()).isEmpty());
    }

    // Texts and values are converted in both directions, because the file format and the messages
    // use these exact words.
    void texts()
    {
        QCOMPARE(TenthsText(240), QStringLiteral("24"));
        QCOMPARE(TenthsText(25), QStringLiteral("2.5"));
        QCOMPARE(TenthsText(0), QStringLiteral("0"));
        // Less than an hour keeps its leading zero.
        QCOMPARE(TenthsText(5), QStringLiteral("0.5"));
        // The sign belongs to the whole number and must appear once: dividing -35 by ten leaves a
        // negative remainder as well, which could put a second minus after the point.
        QCOMPARE(TenthsText(-35), QStringLiteral("-3.5"));
        QCOMPARE(HoursCsv({{D(2027, 1, 28), D(2027, 2, 23), 27, 2160, 2075, 2075, 2040, 35}}),
                 QByteArray("period_start,period_end,days,scheduled_hours,on_duty_hours,flsa_hours,threshold_hours,"
                            "over_hours\n2027-01-28,2027-02-23,27,216,207.5,207.5,204,3.5\n"));
        const QStringList kinds = {"trade-worked", "trade-off", "leave", "overtime", "holdover", "kelly-moved"};
        for (const QString &text : kinds) {
            // Not initialised on purpose of the interface: a successful call has to set it, and
            // converting it back to text shows whether it did.
            ChangeKind k;
            QVERIFY(ChangeKindFromText(text, k));
            QCOMPARE(ChangeKindText(k), text);
        }
        ChangeKind k;
        // The words are matched by exact case, unlike platoon letters and colleagues' names.
        QVERIFY(!ChangeKindFromText(QStringLiteral("Overtime"), k));
        const QStringList leaves = {"vacation", "sick", "personal", "other"};
        for (const QString &text : leaves) {
            LeaveKind l;
            QVERIFY(LeaveKindFromText(text, l));
            QCOMPARE(LeaveKindText(l), text);
        }
        LeaveKind l;
        // Empty text is not taken for one of the leave kinds, so leave without a kind can be
        // reported.
        QVERIFY(!LeaveKindFromText(QString(), l));
    }

    void emptyPlanHasNoDays()
    {
        // Built without a plan or schedule. There is no rotation to look into and no period length
        // to divide by, so the queries have to return early with nothing.
        const MemberDuty duty;
        QVERIFY(duty.isEmpty());
        QVERIFY(!duty.day(D(2027, 1, 2)).scheduled);
        QVERIFY(duty.hours(D(2027, 1, 1), D(2027, 12, 31)).isEmpty());
        QVERIFY(duty.balance(D(2027, 1, 1), D(2027, 12, 31)).isEmpty());
    }
};

// The class has Q_OBJECT but is defined in a .cpp file, so the code that moc generates for it is
// included below, after the full definition.
TK_TEST_CLASS(MemberPlanTests)
#include "tst_memberplan.moc"
