// The annual window's layout, fitting, captions and paging, as plain
// functions with literal expectations.
#include "TestSupport.h"
#include "annual/YearLayout.h"

#include <QTest>

using namespace Core;

using namespace Annual;

namespace {
StDate d(int y, int m, int day) { return DMYToStDate(day, m, y, 0); }
} // namespace

class YearLayoutTests : public QObject {
    Q_OBJECT

private slots:
    void shape_data()
    {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("wm");
        QTest::addColumn<int>("h");
        QTest::newRow("wider than high") << QSize(1910, 1046) << 4 << 3 << 472 << 343;
        QTest::newRow("square") << QSize(900, 900) << 3 << 4 << 294 << 220;
        QTest::newRow("higher than wide") << QSize(800, 1200) << 3 << 4 << 261 << 295;
    }
    void shape()
    {
        QFETCH(QSize, client);
        const YearGrid g = YearGridFor(client.width(), client.height());
        QTEST(g.columns, "columns");
        QTEST(g.rows, "rows");
        QTEST(g.wm, "wm");
        QTEST(g.h, "h");
    }

    void boxes()
    {
        const YearGrid g = YearGridFor(1910, 1046); // Wm 472, H 343
        const MonthBox first = MonthBoxAt(g, 0);
        QCOMPARE(first.header.topLeft(), QPoint(4, 4));
        QCOMPARE(first.header.bottom(), 4 + 57);
        QCOMPARE(first.days.top(), 4 + 57);
        QCOMPARE(first.days.bottom(), 4 + 343);
        QCOMPARE(first.days.right(), 4 + 472);
        QCOMPARE(first.cellWidth, 67);
        QCOMPARE(first.cellHeight, 47);
        // Month 6 (the seventh): column 2, row 1.
        const MonthBox seventh = MonthBoxAt(g, 6);
        QCOMPARE(seventh.header.topLeft(), QPoint(956, 351));
        QCOMPARE(CellCentre(first, 0), QPoint(4 + 33, 61 + 47 / 2));
        QCOMPARE(CellCentre(first, 41), QPoint(4 + 67 * 6 + 33, 61 + 47 * 5 + 23));
    }

    // A month starting on a Saturday with 31 days fills cells 6..36.
    void saturdayMonthCells()
    {
        const StDate first = d(2024, 6, 1);
        QCOMPARE(DayOfWeekOf(first), 6);
        QCOMPARE(DayInCell(5, 6, 30), 0);
        QCOMPARE(DayInCell(6, 6, 31), 1);
        QCOMPARE(DayInCell(35, 6, 31), 30);
        QCOMPARE(DayInCell(36, 6, 31), 31);
        QCOMPARE(DayInCell(37, 6, 31), 0);
        QCOMPARE(DayInCell(41, 6, 31), 0);
    }

    void captions()
    {
        QCOMPARE(YearCaption(d(2024, 1, 1), QStringLiteral("January")),
                 QStringLiteral("Tarnwick Annual Calendar for 2024"));
        QCOMPARE(YearCaption(d(2024, 3, 15), QStringLiteral("March")),
                 QStringLiteral("Tarnwick Annual Calendar beginning March 2024"));
    }

    void paging_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("months");
        QTest::addColumn<int>("years");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("Page Up at January 1700") << QDate(1700, 1, 1) << 0 << -1 << QDate(1700, 1, 1);
        QTest::newRow("left at January 1700") << QDate(1700, 1, 1) << -1 << 0 << QDate(1700, 1, 1);
        QTest::newRow("wheel down at December 2999") << QDate(2999, 12, 1) << 1 << 0 << QDate(3000, 1, 1);
        QTest::newRow("wheel down from 15 December 2999") << QDate(2999, 12, 15) << 1 << 0 << QDate(3000, 1, 1);
        QTest::newRow("Page Down at 2999") << QDate(2999, 6, 1) << 0 << 1 << QDate(3000, 1, 1);
        QTest::newRow("a month from 31 January") << QDate(2024, 1, 31) << 1 << 0 << QDate(2024, 2, 29);
        QTest::newRow("a year from 29 February") << QDate(2024, 2, 29) << 0 << 1 << QDate(2025, 2, 28);
    }
    void paging()
    {
        QFETCH(QDate, start);
        QFETCH(int, months);
        QFETCH(int, years);
        QFETCH(QDate, expected);
        QCOMPARE(StDateToQDate(StepStart(QDateToStDate(start), months, years)), expected);
    }

    // Fitting with a stand-in font whose "69" is 0.6 x height wide and as
    // high as its height.
    void fitting()
    {
        const YearGrid wide = YearGridFor(1910, 1046); // Wm 472: limit (67 * 90) / 100 = 60
        auto sizeOf69 = [](int h) { return QSize(h * 6 / 10, h); };
        // Cell height 47 x 90 % = 42; band 57 is not exceeded; width 25 fits.
        QCOMPARE(FitDayNumberHeight(wide, 47, 90, sizeOf69), 42);
        const YearGrid narrow = YearGridFor(400, 1046); // portrait: Wm 128, H 256; limit 16
        // Cell height 71 -> 63 is higher than the band (42): 42 x 90 % = 37;
        // "69" is then 22 wide, lowered until narrower than 16: 15 at height 26.
        QCOMPARE(FitDayNumberHeight(narrow, 71, 90, sizeOf69), 26);
        // Weekday labels: 75 % of the day height; in landscape lowered until the
        // widest name fits, in portrait left alone.
        auto widest = [](int h) { return h * 3; };
        QCOMPARE(FitWeekdayLabelHeight(wide, 42, 90, widest), 19); // 31 -> below 60: 19 * 3 = 57
        QCOMPARE(FitWeekdayLabelHeight(narrow, 42, 90, widest), 31);
    }
};

TK_TEST_CLASS(YearLayoutTests)
#include "tst_yearlayout.moc"
