// Cell dates, layout arithmetic and the drawing decisions of a day cell.
#include "TestSupport.h"
#include "core/MonthGrid.h"
#include "events/EventRecord.h"

#include <QTest>

using namespace Core;

using namespace Tarnwick;

namespace {
// Checks the month page's calculations as plain functions, with nothing painted on screen: the
// date in each cell, sizes and positions of the parts, font sizes, and what a day cell draws. The
// drawing tests share one path: inputs() fills a DayCellInputs, the test changes the fields it is
// about, plan() works out the cell's rectangle and calls PlanDayCell, and the returned DayCellPlan
// is compared with values worked out by hand. Fonts and the duty schedule are replaced by small
// lambdas, so results do not depend on installed fonts. The tests share only constants and
// helpers, so they can run in any order.
const QColor Red(0xFF, 0, 0), White(0xFF, 0xFF, 0xFF), Blue(0, 0, 0xFF), Silver(0xC0, 0xC0, 0xC0),
    Gray(0x80, 0x80, 0x80), Black(0, 0, 0), GridGreen(0, 0x80, 0);

// Day first, unlike QDate, which takes the year first: D(12, 8, 2020) is 12 August 2020.
StDate D(int d, int m, int y) { return DMYToStDate(d, m, y, 0); }

// A fixture with simple text metrics: 10 px per day-number character, 6 px per
// message character; line heights 14 and 10. Cells are 60 x 50.
DayCellInputs inputs(StDate current)
{
    // The switches not set here (highlight, leading days, grid, messages, centring) keep the
    // defaults of DayCellInputs. Several tests lean on them: gridLineAndDayText expects a green
    // frame, and events expects drawn messages, without switching either on.
    DayCellInputs in;
    in.current = current;
    in.startDate = D(1, 1, 2000);
    // The duty changes exactly at startDate: 31 December 1999 gives Z, 1 January 2000 already
    // gives A.
    in.platoonOnDuty = [](StDate d) { return d < DMYToStDate(1, 1, 2000, 0) ? QChar('Z') : QChar('A'); };
    // The first colour is the day number's ink on an ordinary day and the background of the
    // highlighted day; the second is the ink on that highlight. So A shows Red on White normally
    // and White on Red when highlighted.
    in.platoonColors = [](QChar c) {
        return c == QLatin1Char('A') ? std::pair{Red, White} : std::pair{Silver, White};
    };
    in.bkGr = White;
    in.ldTr = Silver;
    in.gridColor = GridGreen;
    in.msgColor = Black;
    in.colWidth = 60;
    in.rowHeight = 50;
    in.skoshi = 2;
    in.dayWidth = [](const QString &s) { return 10 * int(s.size()); };
    in.dayHeight = 14;
    in.msgWidth = [](const QString &s) { return 6 * int(s.size()); };
    in.msgHeight = 10;
    return in;
}

// The list is empty by default, so tests about colours or the day number need no events.
DayCellPlan plan(const DayCellInputs &in, int col, int row, const QList<TKListRec> &list = {})
{
    // The rectangle follows the sizes in the inputs, so a test must change colWidth or rowHeight
    // before calling. With 60 x 50 cells, column 3, row 2 starts at (180, 100).
    const QRect cell(col * in.colWidth, row * in.rowHeight, in.colWidth, in.rowHeight);
    // Capturing by reference is enough, even for a list written directly in the call, because such
    // a temporary lives until the full expression with the plan() call ends. The keys have the
    // form of the records' dates, such as 20200812.
    return PlanDayCell(col, row, cell, in, [&](const QString &key) { return MessagesOfDay(list, key); });
}
} // namespace

// Qt Test runs each private slot as a test and takes the rows of a data-driven one from the slot
// of the same name ending in _data.
class MonthGridTests : public QObject {
    Q_OBJECT
private slots:
    void cellDate_data()
    {
        // The column names and types must match the QFETCH lines of cellDate(), and each row must
        // give its values in this order.
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::addColumn<QDate>("expected");
        // February 2015 has 28 days and starts on a Sunday, so it fills exactly rows 0 to 3. Rows
        // 4 and 5 are all March, ending 41 days after the 1st, on 14 March.
        QTest::newRow("Feb 2015 starts Sunday") << 2 << 2015 << 0 << 0 << QDate(2015, 2, 1);
        QTest::newRow("Feb 2015 row 0 ends 7th") << 2 << 2015 << 6 << 0 << QDate(2015, 2, 7);
        QTest::newRow("Feb 2015 28th") << 2 << 2015 << 6 << 3 << QDate(2015, 2, 28);
        QTest::newRow("Feb 2015 row 4 is March") << 2 << 2015 << 0 << 4 << QDate(2015, 3, 1);
        QTest::newRow("Feb 2015 last cell") << 2 << 2015 << 6 << 5 << QDate(2015, 3, 14);
        QTest::newRow("Aug 2020 leading 26 Jul") << 8 << 2020 << 0 << 0 << QDate(2020, 7, 26);
        QTest::newRow("Aug 2020 1st on Saturday") << 8 << 2020 << 6 << 0 << QDate(2020, 8, 1);
        // 1 August 2020 is a Saturday, column 6, so the page starts six days earlier on 26 July.
        // Column 1, row 5 is cell 5 * 7 + 1 = 36, and 36 days after 26 July is 31 August.
        QTest::newRow("Aug 2020 31st in row 5") << 8 << 2020 << 1 << 5 << QDate(2020, 8, 31);
        QTest::newRow("Aug 2020 trailing 1 Sep") << 8 << 2020 << 2 << 5 << QDate(2020, 9, 1);
        QTest::newRow("Aug 2020 last cell 5 Sep") << 8 << 2020 << 6 << 5 << QDate(2020, 9, 5);
        QTest::newRow("Dec wraps to January") << 12 << 2021 << 6 << 5 << QDate(2022, 1, 8);
        QTest::newRow("Jan leads with December") << 1 << 2022 << 0 << 0 << QDate(2021, 12, 26);
        QTest::newRow("Mar 2024 leads with leap Feb") << 3 << 2024 << 4 << 0 << QDate(2024, 2, 29);
        QTest::newRow("Jan 1700") << 1 << 1700 << 0 << 0 << QDate(1699, 12, 27);
    }
    void cellDate()
    {
        QFETCH(int, month);
        QFETCH(int, year);
        QFETCH(int, col);
        QFETCH(int, row);
        QFETCH(QDate, expected);
        const DMY d = CellDate(col, row, month, year);
        // Comparing as QDate checks against Qt's own calendar; an impossible day, month or year
        // makes an invalid QDate and fails here.
        QCOMPARE(QDate(d.year, d.month, d.day), expected);
        // The way back from date to cell needs to know which month is shown, since a date can be
        // on two pages: 1 September 2020 is in row 5 of August and row 0 of September. The 15th
        // merely stands for the month.
        QCOMPARE(CellOfDate(QDateToStDate(expected), DMYToStDate(15, month, year, 0)), QPoint(col, row));
    }

    // Every page is 42 consecutive days beginning on a Sunday and holding the
    // whole month.
    void cellDatePagesAreConsecutive()
    {
        // Includes century years without a leap day (1700, 1900, 2100), one with it (2000), and
        // ordinary leap years (2020, 2024).
        for (int year : {1700, 1899, 1900, 2000, 2015, 2020, 2024, 2100, 2999}) {
            for (int month = 1; month <= 12; ++month) {
                const DMY first = CellDate(0, 0, month, year);
                const StDate start = DMYToStDate(first.day, first.month, first.year, 0);
                QCOMPARE(DayOfWeekOf(start), 0);
                for (int i = 0; i < 42; ++i) {
                    const DMY d = CellDate(i % 7, i / 7, month, year);
                    // An StDate counts days, so adding i must give the date of the i-th cell
                    // across month and year ends. A skipped or repeated day fails at its own cell.
                    QCOMPARE(DMYToStDate(d.day, d.month, d.year, 0), start + i);
                }
                const DMY last = StDateToDMY(start + 41);
                // A last cell outside the month passes at once; one still inside it must hold the
                // month's final day, or the page would cut days off.
                QVERIFY(last.month != month || last.year != year || last.day == DaysInMonth(month, year, 0));
            }
        }
    }

    // The header is a seventh of the height, cut, and the rows share the rest: 330 / 7 gives 47,
    // and (330 - 47) / 6 gives 47. Columns are a seventh of the width. The arrows are placed from
    // the right edge with one pixel after each: 350 - 18 = 332 and 332 - 18 = 314.
    void layout_data()
    {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<int>("header");
        QTest::addColumn<QRect>("udMon");
        QTest::addColumn<QRect>("udYear");
        QTest::addColumn<int>("buttonHeight");
        QTest::addColumn<QSize>("cell");
        QTest::addColumn<int>("limit");
        // 350 x 330 client: header 47, grid 283 high (>= 180): 25-pixel controls.
        QTest::newRow("normal") << QSize(350, 330) << 47 << QRect(314, 1, 17, 25) << QRect(332, 1, 17, 25) << 25
                                << QSize(50, 47) << 0;
        // Narrow header: arrows header width div 14 wide.
        QTest::newRow("narrow") << QSize(210, 300) << 42 << QRect(178, 1, 15, 25) << QRect(194, 1, 15, 25) << 25
                                << QSize(30, 43) << 0;
        // Low grid (< 180): controls 0.66 x header height, cut.
        QTest::newRow("low") << QSize(300, 200) << 28 << QRect(264, 1, 17, 18) << QRect(282, 1, 17, 18) << 18
                             << QSize(42, 28) << 0;
        // Limit 0 means no limit: the header keeps its full seventh, 1040 / 7 = 148, where the
        // next row caps it at 50 and gives the rows (1040 - 50) / 6 = 165.
        QTest::newRow("full hd") << QSize(1920, 1040) << 148 << QRect(1884, 1, 17, 25) << QRect(1902, 1, 17, 25)
                                 << 25 << QSize(274, 148) << 0;
        // A header limit of 50 (the captions' need): the grid takes 990 pixels.
        QTest::newRow("full hd, header limited") << QSize(1920, 1040) << 50 << QRect(1884, 1, 17, 25)
                                                 << QRect(1902, 1, 17, 25) << 25 << QSize(274, 165) << 50;
        // A limit above a seventh changes nothing.
        QTest::newRow("normal, limit above") << QSize(350, 330) << 47 << QRect(314, 1, 17, 25) << QRect(332, 1, 17, 25)
                                             << 25 << QSize(50, 47) << 60;
    }
    void layout()
    {
        QFETCH(QSize, client);
        QFETCH(int, header);
        QFETCH(QRect, udMon);
        QFETCH(QRect, udYear);
        QFETCH(int, buttonHeight);
        QFETCH(QSize, cell);
        QFETCH(int, limit);
        const MonthLayout l = ComputeMonthLayout(client.width(), client.height(), limit);
        QCOMPARE(l.headerHeight, header);
        QCOMPARE(l.udMon, udMon);
        QCOMPARE(l.udYear, udYear);
        QCOMPARE(l.bToday.height(), buttonHeight);
        QCOMPARE(l.bAnnual.height(), buttonHeight);
        QCOMPARE(QSize(l.colWidth, l.rowHeight), cell);
    }

    void dayLabelsCentredOverColumns()
    {
        // 350 wide: w = 50, c = 25; a 10-pixel text starts 5 before each centre.
        const QList<int> lefts = DayLabelLefts(350, {10, 10, 10, 10, 10, 10, 20});
        // The last column's centre is 6 * 50 + 25 = 325, so its 20-pixel text starts at 315, not
        // 320.
        QCOMPARE(lefts, (QList<int>{20, 70, 120, 170, 220, 270, 315}));
        // 47 - 15 - 2 = 30: the label sits at the foot of the header with the margin below it.
        QCOMPARE(DayLabelTop(47, 15, 2), 30);
    }

    // The size is maxSize times outer / screen, cut to a whole number: 33 * 540 / 1080 = 16.5
    // gives 16. A screen of 0 must return maxSize, as there is nothing to divide by.
    void autoscale_data()
    {
        QTest::addColumn<int>("outer");
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("maxSize");
        QTest::addColumn<int>("expected");
        QTest::newRow("half of 33 is cut to 16") << 540 << 1080 << 33 << 16;
        QTest::newRow("full height") << 1080 << 1080 << 48 << 48;
        QTest::newRow("0.999 is cut, not rounded") << 1079 << 1080 << 12 << 11;
        QTest::newRow("no screen keeps the size") << 500 << 0 << 12 << 12;
    }
    void autoscale()
    {
        QFETCH(int, outer);
        QFETCH(int, screen);
        QFETCH(int, maxSize);
        QFETCH(int, expected);
        QCOMPARE(AutoscaledSize(outer, screen, maxSize), expected);
    }

    // The hint is an assumed ratio of line height to pixel size. It may change only how many sizes
    // are measured, so every hint here must lead to the same answers.
    void pixelSizeForCellHeight_data()
    {
        QTest::addColumn<double>("hint");
        QTest::newRow("no ratio known") << 0.0;
        QTest::newRow("the right ratio") << 1.17;
        QTest::newRow("a ratio far too small") << 0.5;
        QTest::newRow("a ratio far too large") << 3.0;
    }
    void pixelSizeForCellHeight()
    {
        QFETCH(double, hint);
        // A font whose line height is 1.17 x its pixel size, cut, plus 1.
        auto lineHeight = [](int px) { return px * 117 / 100 + 1; };
        for (int target : {2, 7, 32, 48, 120}) {
            int expected = 1; // the largest size that fits, by trying them all
            // Trying sizes up to the target is enough: this line height is always larger than the
            // pixel size, so no larger size could fit.
            for (int px = 1; px <= target; ++px)
                if (lineHeight(px) <= target)
                    expected = px;
            QCOMPARE(PixelSizeForCellHeight(target, lineHeight, hint), expected);
        }
        // The guess lands next to the answer: a few sizes are measured, not all.
        int measured = 0;
        // 120 / 1.17 is about 102.6, and 102 is the answer: its line height is 120, while 103
        // gives 121. A good hint therefore needs only a few calls.
        PixelSizeForCellHeight(120, [&](int px) { ++measured; return lineHeight(px); }, 1.17);
        QVERIFY2(measured <= 3, qPrintable(QString::number(measured)));
        // Even where nothing fits, the size returned is 1, not 0.
        QCOMPARE(PixelSizeForCellHeight(0, lineHeight), 1);
        QCOMPARE(MonthHeaderText(QStringLiteral("August"), 2020, true), QStringLiteral("August 2020"));
        QCOMPARE(MonthHeaderText(QStringLiteral("Aug"), 2020, false), QStringLiteral("Aug"));
    }

    void cellColours_data()
    {
        QTest::addColumn<QDate>("current");
        QTest::addColumn<bool>("hilite");
        QTest::addColumn<bool>("showLeading");
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("text");
        // 12 August 2020 is in row 2, column 3.
        QTest::newRow("highlighted current day") << QDate(2020, 8, 12) << true << true << QPoint(3, 2) << Red << White;
        QTest::newRow("current day, highlight off") << QDate(2020, 8, 12) << false << true << QPoint(3, 2) << White << Red;
        QTest::newRow("ordinary day") << QDate(2020, 8, 12) << true << true << QPoint(4, 2) << White << Red;
        QTest::newRow("leading day") << QDate(2020, 8, 12) << true << true << QPoint(0, 0) << White << Silver;
        QTest::newRow("trailing day") << QDate(2020, 8, 12) << true << true << QPoint(6, 5) << White << Silver;
        // A hidden day is shown by ink equal to the background; the plan still has its day text.
        QTest::newRow("leading hidden") << QDate(2020, 8, 12) << true << false << QPoint(0, 0) << White << White;
        // Current date on the start date: neighbours invisible even with ShowLeading.
        QTest::newRow("leading before start") << QDate(2000, 1, 1) << true << true << QPoint(0, 0) << White << White;
        // 1 January 2000 is a Saturday, so column 5 of row 0 is 31 December 1999. With the current
        // date past the start date, this neighbour is visible again.
        QTest::newRow("leading after start") << QDate(2000, 1, 5) << true << true << QPoint(5, 0) << White << Silver;
        QTest::newRow("highlighted start day") << QDate(2000, 1, 1) << true << true << QPoint(6, 0) << Red << White;
    }
    void cellColours()
    {
        QFETCH(QDate, current);
        QFETCH(bool, hilite);
        QFETCH(bool, showLeading);
        QFETCH(QPoint, cell);
        QFETCH(QColor, background);
        QFETCH(QColor, text);
        DayCellInputs in = inputs(QDateToStDate(current));
        in.hiliteCurrent = hilite;
        in.showLeading = showLeading;
        const DayCellPlan p = plan(in, cell.x(), cell.y());
        QCOMPARE(p.background, background);
        QCOMPARE(p.dayText.color, text);
    }

    // One-digit days get a leading space, so every number is two characters wide. With the grid
    // off, the frame takes the cell's background colour.
    void gridLineAndDayText()
    {
        DayCellInputs in = inputs(D(12, 8, 2020));
        DayCellPlan p = plan(in, 6, 0); // 1 August
        QCOMPARE(p.frame, GridGreen);
        QCOMPARE(p.dayText.text, QStringLiteral(" 1"));
        QCOMPARE(p.dayText.pos, QPoint(360 + 4, 2));
        in.showGrid = false;
        p = plan(in, 0, 1); // 2 August
        QCOMPARE(p.frame, White);
        QCOMPARE(p.dayText.text, QStringLiteral(" 2"));
        QCOMPARE(plan(in, 1, 2).dayText.text, QStringLiteral("10"));
    }

    void centredModeDrawsNoEvents()
    {
        DayCellInputs in = inputs(D(12, 8, 2020));
        in.centerDate = true;
        // The event is on the very day drawn, so an empty result can come only from the centring.
        const QList<TKListRec> list{{"20200812", "Training", "1", false}};
        const DayCellPlan p = plan(in, 3, 2, list);
        // x = 180 + 60/2 - 20/2, y = 100 + 50/2 - 14/2
        QCOMPARE(p.dayText.pos, QPoint(200, 118));
        QVERIFY(p.events.isEmpty());
    }

    void events_data()
    {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("drawn");
        QTest::addColumn<bool>("asterisk");
        // Cell 60 x 50; day line 14; message lines 10: entries at y 14, 24, 34;
        // a fourth would reach 44 + 10 >= 50 and gives the asterisk.
        QTest::newRow("one") << QStringList{"  Drill  "} << QStringList{" Drill"} << false;
        QTest::newRow("three fit") << QStringList{"a", "b", "c"} << QStringList{" a", " b", " c"} << false;
        // The asterisk is itself the last entry in the plan's events, so five messages give three
        // texts and the mark, four entries in all.
        QTest::newRow("more than fit") << QStringList{"a", "b", "c", "d", "e"} << QStringList{" a", " b", " c", "*"}
                                       << true;
        // " Overtimes" is 10 x 6 = 60, + 2 is not below 60: cut until
        // 4 + 6 x (len + 3) <= 60, i.e. 6 characters: " Overt...".
        QTest::newRow("too wide gets ellipsis") << QStringList{"Overtimes"} << QStringList{" Overt..."} << false;
        QTest::newRow("just fits") << QStringList{"Overtim"} << QStringList{" Overtim"} << false;
    }
    void events()
    {
        QFETCH(QStringList, messages);
        QFETCH(QStringList, drawn);
        QFETCH(bool, asterisk);
        // Events on the days before and after show that only the cell's own date is picked.
        QList<TKListRec> list{{"20200811", "other day", "1", false}};
        for (const QString &m : messages)
            list << TKListRec{"20200812", m, "1", false};
        list << TKListRec{"20200813", "next day", "1", false};
        DayCellInputs in = inputs(D(1, 8, 2020));
        const DayCellPlan p = plan(in, 3, 2, list);
        QStringList texts;
        for (const CellText &t : p.events)
            texts << t.text;
        QCOMPARE(texts, drawn);
        QCOMPARE(p.asterisk, asterisk);
        // The asterisk is left out here because it does not stand in the column of message lines.
        for (int i = 0; i < p.events.size() - (asterisk ? 1 : 0); ++i)
            QCOMPARE(p.events[i].pos, QPoint(180 + 2, 100 + 14 + 10 * i));
        if (asterisk) // on the day number's line at the right edge: 240 - 12 - 2, 100 + 7 - 5
            QCOMPARE(p.events.last().pos, QPoint(226, 102));
    }

    // Each character removed still leaves the text too wide, as "..." alone takes 18 of the 10
    // pixels. The shortening must end at the empty text and still give one entry.
    void ellipsisShorteningStopsAtEmptyText()
    {
        DayCellInputs in = inputs(D(12, 8, 2020));
        in.colWidth = 10; // not even the ellipsis fits
        const DayCellPlan p = plan(in, 3, 2, {{"20200812", "Overtime", "1", false}});
        QCOMPARE(p.events.size(), 1);
        QCOMPARE(p.events[0].text, QStringLiteral("..."));
    }

    void messageColourFallsBack_data()
    {
        QTest::addColumn<QColor>("msgColor");
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("own colour") << Blue << QPoint(4, 2) << Blue;
        // White ink would vanish on the White cell, so Gray replaces it; on the ordinary day any
        // other colour, like Blue above, is kept.
        QTest::newRow("same as background: gray") << White << QPoint(4, 2) << Gray;
        // On the highlight the event font's colour gives way to the highlight
        // text colour, here White on Red, 4 to 1: too faint for small text,
        // so Black (5.3 to 1) whatever the event font's colour.
        QTest::newRow("same as highlight: readable") << Red << QPoint(3, 2) << Black;
        QTest::newRow("white on highlight: readable") << White << QPoint(3, 2) << Black;
        QTest::newRow("blue on highlight: readable") << Blue << QPoint(3, 2) << Black;
    }
    void messageColourFallsBack()
    {
        QFETCH(QColor, msgColor);
        QFETCH(QPoint, cell);
        QFETCH(QColor, expected);
        DayCellInputs in = inputs(D(12, 8, 2020));
        in.msgColor = msgColor;
        // One event on the highlighted 12th and one on the plain 13th, so either cell of the table
        // has exactly one message to colour.
        const QList<TKListRec> list{{"20200812", "x", "1", false}, {"20200813", "x", "1", false}};
        const DayCellPlan p = plan(in, cell.x(), cell.y(), list);
        QCOMPARE(p.events.size(), 1);
        QCOMPARE(p.events[0].color, expected);
    }

    // Column 0, row 0 of January 2000 is 26 December 1999, the date of the event. Leading days and
    // messages are switched off one at a time, so each switch is seen to hide it alone.
    void eventsOfNeighbourMonths()
    {
        // Leading days show their events when ShowLeading is on, even while
        // their numbers are invisible before the start date.
        DayCellInputs in = inputs(D(1, 1, 2000));
        const QList<TKListRec> list{{"19991226", "Party", "1", false}};
        QCOMPARE(plan(in, 0, 0, list).events.size(), 1);
        in.showLeading = false;
        QVERIFY(plan(in, 0, 0, list).events.isEmpty());
        in.showLeading = true;
        in.showMsgs = false;
        QVERIFY(plan(in, 0, 0, list).events.isEmpty());
    }
};

// The moc include below is needed because this Q_OBJECT class is defined in a .cpp file; without
// it the class's meta-object code would be missing at link time.
TK_TEST_CLASS(MonthGridTests)
#include "tst_monthgrid.moc"
