/*
 * Checks how a shift schedule is built from rotation text and an optional start date, and which
 * platoon letter it gives for a date. The table-driven tests pair a _data slot, which fills the
 * rows, with a slot of the same name that Qt Test runs once per row. Most tests fill a fresh
 * ShiftSchedule through ApplyShiftSchedule and then ask it for letters, so no schedule carries
 * over between rows. The en_US format settings are shared, which makes typed dates month first.
 */
#include "TestSupport.h"
#include "core/Schedule.h"

#include <QTest>

using namespace Core;

class ScheduleTests : public QObject {
    Q_OBJECT
    CapturedFormatSettings us = CapturedFormatSettings::fromLocale(QLocale(QStringLiteral("en_US")));

private slots:
    void defaultRotation_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("platoon");
        QTest::newRow("day before start") << QDate(1975, 12, 29) << "Z";
        QTest::newRow("start day") << QDate(1975, 12, 30) << "A";
        QTest::newRow("second day") << QDate(1975, 12, 31) << "C";
        // The 24-letter rotation puts a date at (days since start) mod 24: 22 January is day 23,
        // the last letter, and 23 January is day 24, back at the first.
        QTest::newRow("24th day") << QDate(1976, 1, 22) << "C";
        QTest::newRow("rotation restarts") << QDate(1976, 1, 23) << "A";
        // 739252 days after the start: 30802 whole rotations and 4 days.
        QTest::newRow("far future") << QDate(3999, 12, 31) << "A";
    }
    void defaultRotation()
    {
        QFETCH(QDate, date);
        QFETCH(QString, platoon);
        ShiftSchedule s;
        // The empty start date text selects the built-in start, 30 December 1975, on which the
        // rows above depend.
        QVERIFY(ApplyShiftSchedule(s, 3, 24, QString::fromLatin1(DefaultShiftRotation), QString(), us, 1975));
        QCOMPARE(QString(s.PlatoonOnDuty(QDateToStDate(date))), platoon);
        // The day, month, year route must give the same letter as the StDate route, also before
        // the start.
        QCOMPARE(QString(s.PlatoonOnDutyDMY(date.day(), date.month(), date.year(), 1975)), platoon);
    }

    void invalidDateIsZ()
    {
        ShiftSchedule s;
        QCOMPARE(s.PlatoonOnDutyDMY(31, 2, 2021, 1975), QLatin1Char('Z'));
        QCOMPARE(s.PlatoonOnDuty(BadDate), QLatin1Char('Z'));
    }

    void startDateFromText()
    {
        ShiftSchedule s;
        // Month first, so this is 14 February; DMYToStDate below takes the day first.
        QVERIFY(ApplyShiftSchedule(s, 2, 2, QStringLiteral("ab"), QStringLiteral("2/14/2025"), us, 1975));
        const StDate start = DMYToStDate(14, 2, 2025, 0);
        QCOMPARE(s.StartDate, start);
        QCOMPARE(s.PlatoonOnDuty(start - 1), QLatin1Char('Z'));
        QCOMPARE(s.PlatoonOnDuty(start), QLatin1Char('a')); // as stored, no case change
        QCOMPARE(s.PlatoonOnDuty(start + 1), QLatin1Char('b'));
    }

    void badStartDateIsReported()
    {
        ShiftSchedule s;
        // Text that cannot be read as a date must make the call return false, unlike empty text,
        // which is accepted.
        QVERIFY(!ApplyShiftSchedule(s, 3, 24, QString::fromLatin1(DefaultShiftRotation), QStringLiteral("30.12.1975x"), us, 1975));
        QCOMPARE(UnrecognizedStartDateMessage(), QStringLiteral("Unable to recognize StartDate in .Ini file!\nShutting Down..."));
    }

    void letterSets_data()
    {
        QTest::addColumn<QString>("rotation");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("expected");
        // The enum values become int so that they fit plain int test columns.
        const int L = int(PlatoonLetterSet::LetterPlatoons), N = int(PlatoonLetterSet::NumberPlatoons),
                  C = int(PlatoonLetterSet::ColorPlatoons);
        QTest::newRow("XXB letters") << "XXBA" << N << L;
        QTest::newRow("X1 numbers") << "X12" << L << N;
        // Where the text decides nothing, the result must equal the set passed in; the deciding
        // rows start from a different set, so a mere pass-through would fail them.
        QTest::newRow("XXX keeps") << "XXXA" << C << C;
        QTest::newRow("lower-case colours") << "kl" << L << C;
        QTest::newRow("unknown keeps") << "Q12" << N << N;
        QTest::newRow("empty keeps") << "" << C << C;
    }
    void letterSets()
    {
        QFETCH(QString, rotation);
        QFETCH(int, before);
        QFETCH(int, expected);
        QCOMPARE(int(ClassifyRotation(rotation, PlatoonLetterSet(before))), expected);
    }

    // Schedules outside the data model never read past the rotation text.
    void outOfModelSchedules_data()
    {
        // The cycle is the shorter of days and text length, or the text length if days is zero or
        // negative. With 2 days "ABCD" repeats as ABAB; with 30 days "ABC" wraps after C.
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("rotation");
        QTest::addColumn<QString>("firstFour");
        QTest::newRow("longer text, extra never used") << 2 << "ABCD" << "ABAB";
        QTest::newRow("zero days cycles the text") << 0 << "ABC" << "ABCA";
        QTest::newRow("negative days cycles the text") << -5 << "AB" << "ABAB";
        QTest::newRow("days beyond the text") << 30 << "ABC" << "ABCA";
        // Without any letters each day from the start on gives X, distinct from the Z for dates
        // before it.
        QTest::newRow("empty rotation") << 24 << "" << "XXXX";
    }
    void outOfModelSchedules()
    {
        QFETCH(int, days);
        QFETCH(QString, rotation);
        QFETCH(QString, firstFour);
        ShiftSchedule s;
        QVERIFY(ApplyShiftSchedule(s, 3, days, rotation, QString(), us, 1975));
        QString got;
        // Four days are enough to show the wrap of the two-day and three-day cycles.
        for (int i = 0; i < 4; ++i)
            got += s.PlatoonOnDuty(s.StartDate + i);
        QCOMPARE(got, firstFour);
    }
};

TK_TEST_CLASS(ScheduleTests)
#include "tst_schedule.moc"
