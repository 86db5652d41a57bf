// The member's working days as iCalendar: which days and summaries, and
// UIDs that depend on the plan alone, never on the order of its changes.
#include "DutyChanges.h"
#include "TestSupport.h"
#include "core/Startup.h"
#include "events/IcsCommandLine.h"
#include "events/MyDutyExport.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimeZone>
#include <QTest>

#include <algorithm>

using namespace Core;
using namespace Tarnwick;

namespace {

StDate D(int y, int m, int d) { return QDateToStDate(QDate(y, m, d)); }

// A, B, C a day each from 1 March 2027: B on the 2nd, 5th, 8th, 11th, 14th, ...
ShiftSchedule rotation()
{
    ShiftSchedule s;
    s.ShiftRotation = QStringLiteral("ABC");
    s.DaysInRotation = 3;
    s.NumberOfPlatoons = 3;
    s.StartDate = D(2027, 3, 1);
    return s;
}

using DutyTest::change;

// Kelly every 4th shift from 8 March (then 20 March); leave on the 11th; half
// of the 14th traded off; a trade worked on the 3rd (a C day) for 12 h, two
// overtimes and a holdover on the 5th.
MemberPlan plan()
{
    MemberPlan p;
    p.name = QStringLiteral("Member");
    p.platoon = QLatin1Char('b');
    p.shiftTenths = 240;
    p.periodDays = 28;
    p.periodStart = D(2027, 3, 1);
    p.hasKelly = true;
    p.kellyEvery = 4;
    p.kellyFirst = D(2027, 3, 8);
    using K = ChangeKind;
    DutyChange leave = change(D(2027, 3, 11), K::Leave);
    leave.leave = LeaveKind::Sick;
    p.changes = {
        change(D(2027, 3, 5), K::Overtime, 40, {}, QStringLiteral("Training")),
        change(D(2027, 3, 3), K::TradeWorked, 120, QStringLiteral("Colleague 1")),
        leave,
        change(D(2027, 3, 14), K::TradeOff, 120, QStringLiteral("Colleague 2")),
        change(D(2027, 3, 5), K::Holdover, 25),
        change(D(2027, 3, 5), K::Overtime, 80, {}, QStringLiteral("Brush fire")),
        change(D(2027, 3, 17), K::TradeOff, -1, QStringLiteral("Colleague 2")),
    };
    return p;
}

QStringList summaries(const QList<MyDuty::Item> &items)
{
    QStringList out;
    for (const MyDuty::Item &i : items)
        out << StDateToQDate(i.day).toString(Qt::ISODate) + QLatin1Char(' ') + i.summary;
    return out;
}

} // namespace

class MyDutyExportTests : public QObject {
    Q_OBJECT
private slots:
    // Worked out by hand: B days 2, 5, 8 (Kelly), 11 (leave), 14 (half traded
    // off), 17 (traded off), 20 (Kelly); the 3rd a trade worked; the 5th
    // overtime 4 + 8 h with both notes, in the order of their text, and a holdover.
    void workingDaysAndTheirSummaries()
    {
        const MemberDuty duty(plan(), rotation());
        QCOMPARE(summaries(MyDuty::WorkingDays(duty, D(2027, 3, 1), D(2027, 3, 21))),
                 (QStringList{"2027-03-02 Shift B", "2027-03-03 Trade for Colleague 1, 12 h", "2027-03-05 Shift B",
                              "2027-03-05 Overtime 12 h: Brush fire; Training", "2027-03-05 Holdover 2.5 h",
                              "2027-03-14 Shift B, 12 h"}));
        // The range is kept: a day before it or after it is not written.
        QCOMPARE(summaries(MyDuty::WorkingDays(duty, D(2027, 3, 3), D(2027, 3, 4))),
                 QStringList{"2027-03-03 Trade for Colleague 1, 12 h"});
        QVERIFY(MyDuty::WorkingDays(MemberDuty(), D(2027, 3, 1), D(2027, 3, 31)).isEmpty());
    }

    // The same plan gives the same calendar, whatever the order of its
    // changes; each day and kind has a UID of its own.
    void uidsDependOnThePlanAlone()
    {
        const QDateTime stamp(QDate(2027, 2, 1), QTime(12, 0), Qt::UTC);
        const MemberPlan p = plan();
        const QByteArray text = MyDuty::CalendarText(MemberDuty(p, rotation()), D(2027, 3, 1), D(2027, 3, 31), stamp);
        MemberPlan shuffled = p;
        std::reverse(shuffled.changes.begin(), shuffled.changes.end());
        std::rotate(shuffled.changes.begin(), shuffled.changes.begin() + 3, shuffled.changes.end());
        QCOMPARE(MyDuty::CalendarText(MemberDuty(shuffled, rotation()), D(2027, 3, 1), D(2027, 3, 31), stamp), text);

        QSet<QByteArray> uids;
        int events = 0;
        for (const QByteArray &line : text.split('\n')) {
            if (line.startsWith("UID:"))
                uids.insert(line.trimmed());
            events += line.startsWith("BEGIN:VEVENT") ? 1 : 0;
        }
        QCOMPARE(uids.size(), events);
        // ed29d3ff: the first 8 hex digits of SHA-1("member\nB"), worked out by hand.
        QVERIFY(uids.contains("UID:my-duty-ed29d3ff-20270305-overtime@tarnwick.bramholt"));
        QVERIFY(uids.contains("UID:my-duty-ed29d3ff-20270305-shift@tarnwick.bramholt"));
        QVERIFY(text.contains("DTSTART;VALUE=DATE:20270305\r\nDTEND;VALUE=DATE:20270306\r\n"));
        QVERIFY(text.contains("X-WR-CALNAME:Member: duty\r\n"));
    }

    // Two members' exports in one shared calendar keep their own days: the
    // UIDs follow the name and platoon (not their spelling of spaces and
    // capitals), and the same member gets the same UIDs in every export.
    void uidsNameTheMember_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QChar>("platoon");
        QTest::addColumn<QString>("key"); // first 8 hex digits of SHA-1("name\nPLATOON")
        QTest::newRow("the member") << "Member" << QChar('b') << "ed29d3ff";
        QTest::newRow("spaces and capitals") << "  MEMBER " << QChar('B') << "ed29d3ff";
        QTest::newRow("a colleague") << "Colleague 1" << QChar('B') << "b8759e33";
        QTest::newRow("another platoon") << "Member" << QChar('C') << "d8896bb1";
    }
    void uidsNameTheMember()
    {
        QFETCH(QString, name);
        QFETCH(QChar, platoon);
        QFETCH(QString, key);
        MemberPlan p = plan();
        p.name = name;
        p.platoon = platoon;
        ShiftSchedule s = rotation();
        const QDateTime stamp(QDate(2027, 2, 1), QTime(12, 0), Qt::UTC);
        const QByteArray first = MyDuty::CalendarText(MemberDuty(p, s), D(2027, 3, 1), D(2027, 3, 31), stamp);
        const QByteArray again = MyDuty::CalendarText(MemberDuty(p, s), D(2027, 3, 1), D(2027, 3, 31), stamp);
        QCOMPARE(again, first);
        int uids = 0;
        for (const QByteArray &line : first.split('\n')) {
            if (line.startsWith("UID:")) {
                ++uids;
                QVERIFY2(line.startsWith("UID:my-duty-" + key.toLatin1() + "-202703"), line.constData());
            }
        }
        QVERIFY(uids > 0);
    }

    // tarnwick --export-ics --my-duty says what it wrote: the 5th holds a
    // shift, overtime and a holdover, three events on one working day.
    void theCommandCountsEventsAndDays()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString dir = tmp.path();
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/plan.json"), SerializeMemberPlan(plan())));
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/crew.ini"),
                                       "[Shift Schedule]\nNumberOfPlatoons=3\nDaysInRotation=3\nShiftRotation=ABC\n"
                                       "StartDate=3/1/2027\n"));
        const Core::DataFolderCandidates candidates{dir + QStringLiteral("/data"), QString(), QString()};
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        const int code = RunIcsCommand({QStringLiteral("--export-ics"), QStringLiteral("duty.ics"), QStringLiteral("--my-duty"),
                                        QStringLiteral("--member"), QStringLiteral("plan.json"), QStringLiteral("--ini"),
                                        QStringLiteral("crew.ini"), QStringLiteral("--from"), QStringLiteral("2027-03-01"),
                                        QStringLiteral("--to"), QStringLiteral("2027-03-21")},
                                       dir, {}, candidates, out, err);
        QVERIFY2(code == 0, qPrintable(errText));
        // 2nd, 3rd, 5th (three events), 14th: six events on four days.
        QVERIFY2(outText.endsWith(QLatin1String("duty.ics: 6 event(s) on 4 working day(s) written\n")), qPrintable(outText));
    }
};

TK_TEST_CLASS(MyDutyExportTests)
#include "tst_mydutyexport.moc"
