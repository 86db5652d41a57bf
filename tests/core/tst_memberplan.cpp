#include "TestSupport.h"
#include "core/MemberPlan.h"

#include <QTest>

using namespace Core;

namespace {

StDate D(int y, int m, int d) { return QDateToStDate(QDate(y, m, d)); }

ShiftSchedule rotation(const char *letters, StDate start)
{
    ShiftSchedule s;
    s.ShiftRotation = QString::fromLatin1(letters);
    s.DaysInRotation = int(s.ShiftRotation.size());
    s.NumberOfPlatoons = 3;
    s.StartDate = start;
    return s;
}

DutyChange change(StDate date, ChangeKind kind, Tenths hours = -1, const QString &with = {})
{
    DutyChange c;
    c.date = date;
    c.kind = kind;
    c.hours = hours;
    c.with = with;
    return c;
}
DutyChange leave(StDate date, LeaveKind kind)
{
    DutyChange c = change(date, ChangeKind::Leave);
    c.leave = kind;
    return c;
}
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
    MemberPlan p;
    p.platoon = QLatin1Char('c'); // either case names the platoon
    p.shiftTenths = 240;
    p.periodDays = 28;
    p.periodStart = D(2027, 3, 1);
    p.hasKelly = true;
    p.kellyEvery = 9;
    p.kellyFirst = D(2027, 3, 11);
    using K = ChangeKind;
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

struct Row {
    StDate start, end;
    int days;
    Tenths scheduled, onDuty, flsa, threshold, over;
};

void compareRows(const QList<PeriodHours> &got, const QList<Row> &expected)
{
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

} // namespace

class MemberPlanTests : public QObject {
    Q_OBJECT

private slots:
    void thresholds_data()
    {
        QTest::addColumn<int>("days");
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
    void thresholds()
    {
        QFETCH(int, days);
        QFETCH(qint64, tenths);
        QCOMPARE(MemberDuty::thresholdTenths(days), tenths);
    }

    void days2448()
    {
        const MemberDuty duty(plan2448(), rotation("ABC", D(2026, 12, 2)));
        // The platoon's days, and no other.
        QVERIFY(duty.day(D(2027, 1, 2)).scheduled);
        QVERIFY(!duty.day(D(2027, 1, 3)).scheduled);
        QVERIFY(!duty.day(D(2026, 11, 30)).scheduled); // before the schedule starts
        // Kelly days by the rule, forwards and backwards from 8 January:
        // 8 Jan (0), 29 Jan (7), 19 Feb (14); 18 Dec 2026 (-7).
        QVERIFY(duty.kellyByRule(D(2027, 1, 8)));
        QVERIFY(duty.kellyByRule(D(2027, 1, 29)));
        QVERIFY(duty.kellyByRule(D(2027, 2, 19)));
        QVERIFY(duty.kellyByRule(D(2026, 12, 18)));
        QVERIFY(!duty.kellyByRule(D(2027, 1, 26)));
        QVERIFY(!duty.kellyByRule(D(2027, 1, 9))); // not a shift day
        // The Kelly day moved from 29 to 26 January.
        QVERIFY(duty.day(D(2027, 1, 26)).kelly);
        QVERIFY(!duty.day(D(2027, 1, 29)).kelly);
        QVERIFY(duty.day(D(2027, 1, 29)).works());

        const MemberDay tradeWorked = duty.day(D(2027, 1, 24));
        QVERIFY(!tradeWorked.scheduled);
        QVERIFY(tradeWorked.tradeWorked);
        QCOMPARE(tradeWorked.tradeWorkedTenths, Tenths(240)); // a shift's length by default
        QVERIFY(tradeWorked.works());
        QVERIFY(!tradeWorked.scheduledOff());

        const MemberDay partOff = duty.day(D(2027, 1, 14));
        QVERIFY(partOff.tradedOff);
        QCOMPARE(partOff.tradeOffTenths, Tenths(120));
        QVERIFY(partOff.scheduledOff());

        const MemberDay extra = duty.day(D(2027, 1, 20));
        QCOMPARE(extra.overtimeTenths, Tenths(120));
        QCOMPARE(extra.holdoverTenths, Tenths(25));
        QVERIFY(extra.works());

        const MemberDay kellyLeave = duty.day(D(2027, 2, 19));
        QVERIFY(kellyLeave.kelly);
        QVERIFY(kellyLeave.leave);
        QVERIFY(kellyLeave.scheduledOff());
        QVERIFY(!kellyLeave.works());
        QCOMPARE(duty.day(D(2027, 2, 10)).leaveKind, LeaveKind::Sick);

        const MemberDay overtimeOff = duty.day(D(2027, 2, 5));
        QVERIFY(!overtimeOff.scheduled);
        QVERIFY(overtimeOff.works());
    }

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
        compareRows(duty.hours(D(2027, 1, 1), D(2027, 2, 23)), expected);
        // Whole periods of any range that touches them.
        compareRows(duty.hours(D(2027, 1, 27), D(2027, 1, 28)), expected);
        compareRows(duty.hours(D(2027, 1, 10), D(2027, 1, 10)), {expected[0]});

        // 5-31 December 2026, before the period start: B shifts 6, 9, 12,
        // 15, 18K, 21, 24, 27, 30 = 9 → 216; Kelly 18 Dec (7 shifts before
        // 8 Jan) → 8 × 24 = 192 on duty and for FLSA.
        compareRows(duty.hours(D(2026, 12, 31), D(2026, 12, 31)),
                    {{D(2026, 12, 5), D(2026, 12, 31), 27, 2160, 1920, 1920, 2040, 0}});
        QVERIFY(duty.hours(D(2027, 2, 1), D(2027, 1, 1)).isEmpty());
    }

    void hours4896()
    {
        const MemberDuty duty(plan4896(), rotation("AABBCC", D(2027, 3, 1)));
        QVERIFY(duty.day(D(2027, 3, 5)).scheduled);
        QVERIFY(duty.day(D(2027, 3, 6)).scheduled);
        QVERIFY(!duty.day(D(2027, 3, 7)).scheduled);
        // Kelly by rule: 11 Mar (0), 5 Apr (9), 4 May (18); 11 Mar moved to 29 Mar.
        QVERIFY(duty.kellyByRule(D(2027, 4, 5)));
        QVERIFY(duty.kellyByRule(D(2027, 5, 4)));
        QVERIFY(!duty.day(D(2027, 3, 11)).kelly);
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

    void balances()
    {
        const MemberDuty duty(plan2448(), rotation("ABC", D(2026, 12, 2)));
        // Up to 31 January: Colleague 1 worked for (24 Jan, 24 h);
        // Colleague 2 worked by (14 Jan, 12 h).
        QList<TradeBalance> january = duty.balance(D(2027, 1, 1), D(2027, 1, 31));
        QCOMPARE(january.size(), 2);
        QCOMPARE(january[0].colleague, QStringLiteral("Colleague 1"));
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
        QCOMPARE(all.size(), 3);
        QCOMPARE(all[0].colleague, QStringLiteral("alex"));
        QCOMPARE(all[0].owedToMember(), Tenths(100));
        QCOMPARE(all[1].owedToMember(), Tenths(0));
        QCOMPARE(all[2].shiftsWorkedFor, 1);
        QCOMPARE(all[2].shiftsWorkedBy, 1);
        QCOMPARE(all[2].owedToMember(), Tenths(120));
        QVERIFY(BalanceLines(all)[1].endsWith(QStringLiteral("; even")));

        // 48/96 to April: Dana 24 for, 72 by (3 shifts); Eli 12 for, 24 by.
        const QList<TradeBalance> other =
            MemberDuty(plan4896(), rotation("AABBCC", D(2027, 3, 1))).balance(D(2027, 3, 1), D(2027, 4, 30));
        QCOMPARE(other.size(), 2);
        QCOMPARE(other[0].colleague, QStringLiteral("Dana"));
        QCOMPARE(other[0].shiftsWorkedBy, 3);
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
        QTest::newRow("uneven rotation every 10") << "ACABABABCBCACACABABCBCBC" << 10;
    }
    void kellyFarAway()
    {
        QFETCH(QString, rotationText);
        QFETCH(int, every);
        const ShiftSchedule s = rotation(rotationText.toLatin1().constData(), D(1975, 12, 30));
        MemberPlan p;
        p.platoon = QLatin1Char('B');
        p.periodStart = D(2027, 1, 1);
        p.hasKelly = true;
        p.kellyEvery = every;
        StDate first = D(2027, 1, 1);
        while (s.PlatoonOnDuty(first) != QLatin1Char('B'))
            ++first;
        p.kellyFirst = first;
        const MemberDuty duty(p, s);
        // Walk from the first Kelly day both ways, counting B days.
        int forward = 0, checked = 0;
        for (StDate d = first; d <= MaxStDate; ++d) {
            if (s.PlatoonOnDuty(d) != QLatin1Char('B')) {
                if (d > MaxStDate - 400 || d < first + 400)
                    QVERIFY(!duty.kellyByRule(d));
                continue;
            }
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
            ++backward;
            if (d < s.StartDate + 400 || d > first - 400) {
                QCOMPARE(duty.kellyByRule(d), backward % every == 0);
                ++checked;
            }
        }
        QVERIFY(checked > 100);
    }

    void texts()
    {
        QCOMPARE(TenthsText(240), QStringLiteral("24"));
        QCOMPARE(TenthsText(25), QStringLiteral("2.5"));
        QCOMPARE(TenthsText(0), QStringLiteral("0"));
        QCOMPARE(TenthsText(5), QStringLiteral("0.5"));
        QCOMPARE(TenthsText(-35), QStringLiteral("-3.5"));
        QCOMPARE(HoursCsv({{D(2027, 1, 28), D(2027, 2, 23), 27, 2160, 2075, 2075, 2040, 35}}),
                 QByteArray("period_start,period_end,days,scheduled_hours,on_duty_hours,flsa_hours,threshold_hours,"
                            "over_hours\n2027-01-28,2027-02-23,27,216,207.5,207.5,204,3.5\n"));
        const QStringList kinds = {"trade-worked", "trade-off", "leave", "overtime", "holdover", "kelly-moved"};
        for (const QString &text : kinds) {
            ChangeKind k;
            QVERIFY(ChangeKindFromText(text, k));
            QCOMPARE(ChangeKindText(k), text);
        }
        ChangeKind k;
        QVERIFY(!ChangeKindFromText(QStringLiteral("Overtime"), k));
        const QStringList leaves = {"vacation", "sick", "personal", "other"};
        for (const QString &text : leaves) {
            LeaveKind l;
            QVERIFY(LeaveKindFromText(text, l));
            QCOMPARE(LeaveKindText(l), text);
        }
        LeaveKind l;
        QVERIFY(!LeaveKindFromText(QString(), l));
    }

    void emptyPlanHasNoDays()
    {
        const MemberDuty duty;
        QVERIFY(duty.isEmpty());
        QVERIFY(!duty.day(D(2027, 1, 2)).scheduled);
        QVERIFY(duty.hours(D(2027, 1, 1), D(2027, 12, 31)).isEmpty());
        QVERIFY(duty.balance(D(2027, 1, 1), D(2027, 12, 31)).isEmpty());
    }
};

TK_TEST_CLASS(MemberPlanTests)
#include "tst_memberplan.moc"
