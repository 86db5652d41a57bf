// Repeat rules: which dates each rule gives, the duplicate rule through the
// store, and the window's small texts. Expected dates are literals.
#include "TestSupport.h"
#include "events/RepeatRules.h"
#include "events/EventView.h"

#include <QTest>

using namespace Core;

using namespace Tarnwick;
using namespace Tarnwick::Repeat;

namespace {

// Takes year, month, day, the order QDate uses, and passes them on in the day, month, year order
// that DMYToStDate is given.
StDate d(int y, int m, int day) { return DMYToStDate(day, m, y, 0); }

// Turns the rule results into QDates for comparison with the literals. Order and repeated entries
// are kept, so a list that is out of order or holds a date twice fails the comparison.
QList<QDate> asDates(const std::vector<StDate> &v)
{
    QList<QDate> out;
    for (StDate s : v)
        out << StDateToQDate(s);
    return out;
}

} // namespace

// Lets Tab be stored in a QVariant, which is how addColumn and QFETCH carry it. The macro has to
// stand outside the namespaces and before the first use of the column.
Q_DECLARE_METATYPE(Tarnwick::Repeat::Tab)

class RepeatTests : public QObject {
    Q_OBJECT

private slots:
    // One row per rule, with the values streamed in the order of the columns below. The rows give
    // no weekday or ordinal: these have to come from the From date. From itself is not expected
    // among the results, except for a last weekday with edited dates.
    void candidates_data()
    {
        QTest::addColumn<Tab>("tab");
        QTest::addColumn<bool>("dayOfWeek");
        QTest::addColumn<bool>("last");
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QList<QDate>>("expected");

        // Counting starts one step after From, so 1 March is absent, and To is inclusive, so the
        // 9th is present.
        QTest::newRow("daily every 2 days")
            << Tab::Daily << false << false << 2 << false << QDate(2024, 3, 1) << QDate(2024, 3, 9)
            << QList<QDate>{{2024, 3, 3}, {2024, 3, 5}, {2024, 3, 7}, {2024, 3, 9}};
        QTest::newRow("weekly from a Tuesday")
            << Tab::Weekly << false << false << 1 << false << QDate(2024, 4, 2) << QDate(2024, 4, 30)
            << QList<QDate>{{2024, 4, 9}, {2024, 4, 16}, {2024, 4, 23}, {2024, 4, 30}};
        // Steps of 21 days: 1 January, 22 January, 12 February. The next would be 4 March, past
        // the end.
        QTest::newRow("every 3 weeks")
            << Tab::Weekly << false << false << 3 << false << QDate(2024, 1, 1) << QDate(2024, 3, 1)
            << QList<QDate>{{2024, 1, 22}, {2024, 2, 12}};
        // Months without a 31st are skipped. The date is neither pulled back to the 30th nor
        // carried into the next month.
        QTest::newRow("monthly on the 31st")
            << Tab::Monthly << false << false << 1 << false << QDate(2024, 1, 31) << QDate(2024, 12, 31)
            << QList<QDate>{{2024, 3, 31}, {2024, 5, 31}, {2024, 7, 31}, {2024, 8, 31}, {2024, 10, 31}, {2024, 12, 31}};
        // 2025 to 2027 give nothing, as there is no fallback to 28 February or 1 March. The end on
        // 28 February 2029 would let such a fallback show in that year too.
        QTest::newRow("yearly on 29 February")
            << Tab::Yearly << false << false << 1 << false << QDate(2024, 2, 29) << QDate(2029, 2, 28)
            << QList<QDate>{{2028, 2, 29}};
        // 2100 is divisible by 100 but not by 400, so it has no 29 February and the gap is eight
        // years.
        QTest::newRow("yearly over a century year")
            << Tab::Yearly << false << false << 1 << false << QDate(2096, 2, 29) << QDate(2104, 3, 1)
            << QList<QDate>{{2104, 2, 29}};
        // A 2nd weekday always falls on the 8th to the 14th. The expected dates touch both ends:
        // 14 May and 8 October.
        QTest::newRow("2nd Tuesday monthly")
            << Tab::Monthly << true << false << 1 << false << QDate(2024, 4, 9) << QDate(2024, 12, 31)
            << QList<QDate>{{2024, 5, 14}, {2024, 6, 11}, {2024, 7, 9}, {2024, 8, 13},
                            {2024, 9, 10}, {2024, 10, 8}, {2024, 11, 12}, {2024, 12, 10}};
        // 29 February 2024 is the 5th Thursday; of the months to come only
        // May and August have a fifth Thursday.
        QTest::newRow("5th Thursday monthly")
            << Tab::Monthly << true << false << 1 << false << QDate(2024, 2, 29) << QDate(2024, 9, 30)
            << QList<QDate>{{2024, 5, 30}, {2024, 8, 29}};
        // The yearly form keeps the month as well as the ordinal, so the day moves between the 8th
        // and the 14th of April.
        QTest::newRow("2nd Tuesday of April yearly")
            << Tab::Yearly << true << false << 1 << false << QDate(2024, 4, 9) << QDate(2027, 12, 31)
            << QList<QDate>{{2025, 4, 8}, {2026, 4, 14}, {2027, 4, 13}};
        // The last Friday is sometimes the 5th (31 May, 30 August) and sometimes the 4th (28 June,
        // 26 July), so it cannot be handled as a fixed ordinal. With unedited dates the start, 26
        // April, is left out.
        QTest::newRow("last Friday, dates unedited")
            << Tab::Monthly << true << true << 1 << false << QDate(2024, 4, 26) << QDate(2024, 8, 31)
            << QList<QDate>{{2024, 5, 31}, {2024, 6, 28}, {2024, 7, 26}, {2024, 8, 30}};
        // With edited dates From may itself be a result, so 26 April appears. To is one day before
        // the last Friday of June, which therefore drops out.
        QTest::newRow("last Friday, a date box edited")
            << Tab::Monthly << true << true << 1 << true << QDate(2024, 4, 26) << QDate(2024, 6, 27)
            << QList<QDate>{{2024, 4, 26}, {2024, 5, 31}};
        QTest::newRow("last Friday of April yearly")
            << Tab::Yearly << true << true << 1 << false << QDate(2024, 4, 26) << QDate(2026, 12, 31)
            << QList<QDate>{{2025, 4, 25}, {2026, 4, 24}};
        // Sources on the last day of one ordinal week and the first of the
        // next: the 7th is still the 1st such weekday, the 8th the 2nd.
        QTest::newRow("1st Thursday monthly, from the 7th")
            << Tab::Monthly << true << false << 1 << false << QDate(2024, 3, 7) << QDate(2024, 7, 31)
            << QList<QDate>{{2024, 4, 4}, {2024, 5, 2}, {2024, 6, 6}, {2024, 7, 4}};
        QTest::newRow("2nd Friday monthly, from the 8th")
            << Tab::Monthly << true << false << 1 << false << QDate(2024, 3, 8) << QDate(2024, 7, 31)
            << QList<QDate>{{2024, 4, 12}, {2024, 5, 10}, {2024, 6, 14}, {2024, 7, 12}};
        // The ordinal is (day - 1) / 7 + 1: for the 14th, 13 / 7 + 1 = 2. Dividing the day itself
        // would give 14 / 7 + 1 = 3, one week too late.
        QTest::newRow("2nd Thursday monthly, from the 14th")
            << Tab::Monthly << true << false << 1 << false << QDate(2024, 3, 14) << QDate(2024, 7, 31)
            << QList<QDate>{{2024, 4, 11}, {2024, 5, 9}, {2024, 6, 13}, {2024, 7, 11}};
        QTest::newRow("3rd Thursday monthly, from the 21st")
            << Tab::Monthly << true << false << 1 << false << QDate(2024, 3, 21) << QDate(2024, 7, 31)
            << QList<QDate>{{2024, 4, 18}, {2024, 5, 16}, {2024, 6, 20}, {2024, 7, 18}};
        // The 4th Thursday is not the same as the last one: May gives the 23rd although the 30th
        // is a Thursday too.
        QTest::newRow("4th Thursday monthly, from the 28th")
            << Tab::Monthly << true << false << 1 << false << QDate(2024, 3, 28) << QDate(2024, 7, 31)
            << QList<QDate>{{2024, 4, 25}, {2024, 5, 23}, {2024, 6, 27}, {2024, 7, 25}};
        // The same week boundaries again through the yearly rule, which has to work out the
        // ordinal just as the monthly one does.
        QTest::newRow("1st Thursday of March yearly, from the 7th")
            << Tab::Yearly << true << false << 1 << false << QDate(2024, 3, 7) << QDate(2027, 12, 31)
            << QList<QDate>{{2025, 3, 6}, {2026, 3, 5}, {2027, 3, 4}};
        QTest::newRow("2nd Friday of March yearly, from the 8th")
            << Tab::Yearly << true << false << 1 << false << QDate(2024, 3, 8) << QDate(2027, 12, 31)
            << QList<QDate>{{2025, 3, 14}, {2026, 3, 13}, {2027, 3, 12}};
        QTest::newRow("4th Thursday of March yearly, from the 28th")
            << Tab::Yearly << true << false << 1 << false << QDate(2024, 3, 28) << QDate(2027, 12, 31)
            << QList<QDate>{{2025, 3, 27}, {2026, 3, 26}, {2027, 3, 25}};
        QTest::newRow("every 2 weeks")
            << Tab::Weekly << false << false << 2 << false << QDate(2024, 4, 2) << QDate(2024, 5, 14)
            << QList<QDate>{{2024, 4, 16}, {2024, 4, 30}, {2024, 5, 14}};
        // From = To = the last Friday of the month, dates edited: that day.
        QTest::newRow("last Friday, From equals To")
            << Tab::Monthly << true << true << 1 << true << QDate(2024, 4, 26) << QDate(2024, 4, 26)
            << QList<QDate>{{2024, 4, 26}};
        // Unedited dates leave out the start, and here the start is the whole range, so nothing
        // remains.
        QTest::newRow("last Friday, From equals To, unedited")
            << Tab::Monthly << true << true << 1 << false << QDate(2024, 4, 26) << QDate(2024, 4, 26)
            << QList<QDate>{};
        // Seven times these passes 2^31: no step may wrap to a short one.
        QTest::newRow("every 306783379 weeks, whole calendar")
            << Tab::Weekly << false << false << 306783379 << false << QDate(1600, 1, 1) << QDate(3999, 12, 31)
            << QList<QDate>{};
        // Seven times this is 4294967299, which is 2^32 + 3. Kept in 32 bits it would become a
        // step of 3 days and fill the year with dates.
        QTest::newRow("every 613566757 weeks")
            << Tab::Weekly << false << false << 613566757 << false << QDate(2024, 3, 1) << QDate(2025, 3, 1)
            << QList<QDate>{};
        QTest::newRow("every 2147483647 weeks")
            << Tab::Weekly << false << false << 2147483647 << false << QDate(1600, 1, 1) << QDate(3999, 12, 31)
            << QList<QDate>{};
        // No multiplication by seven here: the step is already the largest 32-bit int, so adding
        // it to the start date must not wrap back into the range.
        QTest::newRow("every 2147483647 days")
            << Tab::Daily << false << false << 2147483647 << false << QDate(1600, 1, 1) << QDate(3999, 12, 31)
            << QList<QDate>{};
        // The longest step that still fits: 876,581 days is 1600 to 3999 exactly.
        QTest::newRow("every 876581 days")
            << Tab::Daily << false << false << 876581 << false << QDate(1600, 1, 1) << QDate(3999, 12, 31)
            << QList<QDate>{{3999, 12, 31}};
        // A reversed range is not an error; it gives an empty list.
        QTest::newRow("end before start") << Tab::Daily << false << false << 1 << false << QDate(2024, 3, 9)
                                          << QDate(2024, 3, 1) << QList<QDate>{};
        // The series has to stop at the calendar's last day, with no further date after it.
        QTest::newRow("to 31 December 3999")
            << Tab::Daily << false << false << 1 << false << QDate(3999, 12, 29) << QDate(3999, 12, 31)
            << QList<QDate>{{3999, 12, 30}, {3999, 12, 31}};
    }
    void candidates()
    {
        QFETCH(Tab, tab);
        QFETCH(bool, dayOfWeek);
        QFETCH(bool, last);
        QFETCH(int, interval);
        QFETCH(bool, edited);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QList<QDate>, expected);
        const StDate s = QDateToStDate(from);
        // The From date is used twice: here to settle what the rule repeats, and below as the
        // point the series is counted from.
        const Rule rule = RuleFor(tab, dayOfWeek, last, interval, s, edited);
        QCOMPARE(asDates(CandidateDates(rule, s, QDateToStDate(to))), expected);
    }

    // The duplicate rule: same date and exactly the same message.
    void duplicatesSkipped()
    {
        EventStore store;
        const QString msg = QStringLiteral("Pay day");
        store.insertRecord(d(2024, 3, 1), msg, QStringLiteral("1"));
        store.insertRecord(d(2024, 3, 5), QStringLiteral("pay day"), QStringLiteral("1")); // case differs
        // Same text but a different third value, which the view reads back as pri. It still blocks
        // the 7th, so that value plays no part in the duplicate rule.
        store.insertRecord(d(2024, 3, 7), msg, QStringLiteral("2"));
        store.insertRecord(d(2024, 3, 20), msg, QStringLiteral("1")); // a later one blocks nothing earlier
        const Rule rule = RuleFor(Tab::Daily, false, false, 2, d(2024, 3, 1), false);

        // Every 2 days gives the 3rd, 5th, 7th and 9th. The 7th is dropped for its identical
        // message, while the 5th stays because "pay day" differs in case.
        const std::vector<StDate> dates = DatesToInsert(store, rule, d(2024, 3, 1), d(2024, 3, 9), msg);
        QCOMPARE(asDates(dates), (QList<QDate>{{2024, 3, 3}, {2024, 3, 5}, {2024, 3, 9}}));
        QCOMPARE(Insert(store, dates, msg, QStringLiteral("1")), 3);
        // Four records from the setup plus three inserted. The count also shows that DatesToInsert
        // added nothing itself.
        QCOMPARE(store.recordCount(), 7);
        EventView view(&store);
        // findKey must come before current(), which is then read at the record found. QVERIFY
        // leaves the test if the date is missing, so current() is not used without a match.
        QVERIFY(view.findKey(d(2024, 3, 3)));
        QCOMPARE(view.current()->msg, msg);
        QCOMPARE(view.current()->pri, QStringLiteral("1"));
        // Inserted repeats carry the rpt mark. The expected value is wrapped in std::optional
        // because QCOMPARE needs the same type on both sides.
        QCOMPARE(view.current()->rpt, std::optional<bool>(true));

        // Applying the same repeat again adds nothing.
        QVERIFY(DatesToInsert(store, rule, d(2024, 3, 1), d(2024, 3, 9), msg).empty());
    }

    void interval_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected"); // 0: refused
        QTest::newRow("3") << "3" << qint64(3);
        QTest::newRow("blanks") << " 4 " << qint64(4);
        QTest::newRow("not a number counts as 1") << "x" << qint64(1);
        QTest::newRow("empty counts as 1") << "" << qint64(1);
        QTest::newRow("0 refused") << "0" << qint64(0);
        QTest::newRow("negative refused") << "-2" << qint64(0);
        // Longer than the calendar (876,581 days from 1600 to 3999): taken
        // as 876,582, which gives no dates, never as 1 or as a wrapped number.
        QTest::newRow("past 32 bits") << "4294967297" << qint64(876582);
        // Too large even for a 64-bit conversion, yet still a number: it must not fall into the
        // "not a number counts as 1" case.
        QTest::newRow("past 64 bits") << "99999999999999999999999" << qint64(876582);
        // The sign still decides when the digits overflow: a huge negative is refused, not capped
        // like a huge positive.
        QTest::newRow("negative past 64 bits") << "-99999999999999999999999" << qint64(0);
        // The largest value passed on unchanged. As a daily step it still reaches one date, 31
        // December 3999 from 1 January 1600.
        QTest::newRow("the calendar's length") << "876581" << qint64(876581);
    }
    void interval()
    {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        // A refusal comes back as an empty optional, and value_or turns it into the 0 used in the
        // table.
        QCOMPARE(IntervalOf(text).value_or(0), expected);
    }

    void texts()
    {
        // One entry per day of the month, so day n is at index n - 1. The 11th, 12th and 13th take
        // "th", while the 21st, 22nd, 23rd and 31st follow their last digit.
        const QStringList suffixes{"st", "nd", "rd", "th", "th", "th", "th", "th", "th", "th", "th", "th", "th", "th",
                                   "th", "th", "th", "th", "th", "th", "st", "nd", "rd", "th", "th", "th", "th", "th",
                                   "th", "th", "st"};
        for (int day = 1; day <= 31; ++day)
            QCOMPARE(DaySuffix(day), suffixes[day - 1]);
        // Months and years are added with the day carried over, as everywhere in the calendar.
        QCOMPARE(StDateToQDate(DefaultEndDate(Tab::Daily, d(2024, 1, 31))), QDate(2024, 3, 2));
        // The default end is one month on for daily, one year for weekly and monthly, and five
        // years for yearly. Here 29 February 2025 does not exist, so the extra day carries over to
        // 1 March.
        QCOMPARE(StDateToQDate(DefaultEndDate(Tab::Weekly, d(2024, 2, 29))), QDate(2025, 3, 1));
        QCOMPARE(StDateToQDate(DefaultEndDate(Tab::Monthly, d(2024, 3, 5))), QDate(2025, 3, 5));
        QCOMPARE(StDateToQDate(DefaultEndDate(Tab::Yearly, d(2024, 3, 5))), QDate(2029, 3, 5));
    }
};

TK_TEST_CLASS(RepeatTests)
#include "tst_repeat.moc"
