// The month preview's arithmetic: cell dates, month and year steps, keys,
// the duty of a day and the colours of a cell.
#include "TestSupport.h"
#include "editor/PreviewMath.h"

#include <QTest>

using namespace Core;

using namespace Vendal;

// Makes CellMonth usable as a column of the cellColours table, since Qt Test keeps table values
// through the meta-type system. The macro specialises a template in the global namespace, so it
// has to stay outside the unnamed one below.
Q_DECLARE_METATYPE(CellMonth)

namespace {
// One cell of the 42-cell page: its real date, and whether that date belongs to the viewed month
// or to the neighbour before or after it.
struct PreviewCell {
    QDate date;
    CellMonth month = CellMonth::Shown;
};

// The date the preview's painter gives the cell (col, row) of the page of `view`.
PreviewCell PreviewCellDate(const QDate &view, int col, int row, bool mondayFirst)
{
    PreviewOptions o;
    o.WeekStartsOnMonday = mondayFirst;
    // Only the date and the in-month flag of the plan are read back, so the one-letter rotation,
    // its start date and the colours merely complete the inputs and don't affect the result.
    DayCellInputs in = PreviewCellInputs(view, QStringLiteral("A"), 1, QDate(1700, 1, 1), BuiltInEditorColors(), o);
    // Fixed text metrics, 10 per character and 14 high, keep the plan independent of the fonts on
    // the machine running the test.
    in.dayWidth = [](const QString &s) { return 10 * int(s.size()); };
    in.dayHeight = 14;
    const DayCellPlan p = PlanDayCell(col, row, QRect(0, 0, 35, 31), in, PreviewCellRules(o),
                                      [](const DMY &) { return QStringList(); });
    const QDate date(p.date.year, p.date.month, p.date.day);
    if (p.inMonth)
        return {date, CellMonth::Shown};
    // Compares whole dates, not month numbers, so the turn of the year sorts correctly: on the
    // page of January 2025, 29 December 2024 is before 1 January and counts as Previous although
    // 12 is greater than 1.
    return {date, date < QDate(view.year(), view.month(), 1) ? CellMonth::Previous : CellMonth::Next};
}

// The 42 cells of a month as "d" for shown days, "<d" / ">d" for neighbours,
// row by row separated by "|".
QString gridText(const QDate &view, bool mondayFirst)
{
    // Separators go in front of each row and cell except the first, so the text has no trailing
    // blank or bar and can be compared with a literal exactly.
    QString out;
    for (int r = 0; r < PreviewRows; ++r) {
        if (r)
            out += QLatin1Char('|');
        for (int c = 0; c < PreviewColumns; ++c) {
            const PreviewCell cell = PreviewCellDate(view, c, r, mondayFirst);
            if (c)
                out += QLatin1Char(' ');
            if (cell.month == CellMonth::Previous)
                out += QLatin1Char('<');
            if (cell.month == CellMonth::Next)
                out += QLatin1Char('>');
            out += QString::number(cell.date.day());
        }
    }
    return out;
}
} // namespace

// Most tests here are table-driven: Qt Test calls the slot ending in _data first to fill the rows,
// then the slot of the same name once for each row. Column names and types in the two must agree,
// because QFETCH looks a value up by name and checks its type.
class PreviewMathTests : public QObject {
    Q_OBJECT

private slots:
    // Pins the layout rule that a month never starts in the top left cell. 1 June 2025 is a
    // Sunday, so a Sunday-first page gives its whole first row to 25 to 31 May; 1 September 2025
    // is a Monday and needs only 31 August before it. The views fall on first, middle and last
    // days of their months, as the day of the view must not change the page.
    void cellDates_data()
    {
        QTest::addColumn<QDate>("view");
        QTest::addColumn<bool>("mondayFirst");
        QTest::addColumn<QString>("grid");
        QTest::newRow("June 2025 begins on a Sunday: second row")
            << QDate(2025, 6, 15) << false
            << "<25 <26 <27 <28 <29 <30 <31|1 2 3 4 5 6 7|8 9 10 11 12 13 14|15 16 17 18 19 20 21|"
               "22 23 24 25 26 27 28|29 30 >1 >2 >3 >4 >5";
        QTest::newRow("September 2025 begins on a Monday")
            << QDate(2025, 9, 1) << false
            << "<31 1 2 3 4 5 6|7 8 9 10 11 12 13|14 15 16 17 18 19 20|21 22 23 24 25 26 27|"
               "28 29 30 >1 >2 >3 >4|>5 >6 >7 >8 >9 >10 >11";
        QTest::newRow("February 2026: 28 days from a Sunday")
            << QDate(2026, 2, 28) << false
            << "<25 <26 <27 <28 <29 <30 <31|1 2 3 4 5 6 7|8 9 10 11 12 13 14|15 16 17 18 19 20 21|"
               "22 23 24 25 26 27 28|>1 >2 >3 >4 >5 >6 >7";
        QTest::newRow("January wraps to December of the year before")
            << QDate(2025, 1, 10) << false
            << "<29 <30 <31 1 2 3 4|5 6 7 8 9 10 11|12 13 14 15 16 17 18|19 20 21 22 23 24 25|"
               "26 27 28 29 30 31 >1|>2 >3 >4 >5 >6 >7 >8";
        QTest::newRow("Monday-first: June 2025 begins in column 6")
            << QDate(2025, 6, 1) << true
            << "<26 <27 <28 <29 <30 <31 1|2 3 4 5 6 7 8|9 10 11 12 13 14 15|16 17 18 19 20 21 22|"
               "23 24 25 26 27 28 29|30 >1 >2 >3 >4 >5 >6";
        QTest::newRow("Monday-first: September 2025 begins in the second row")
            << QDate(2025, 9, 30) << true
            << "<25 <26 <27 <28 <29 <30 <31|1 2 3 4 5 6 7|8 9 10 11 12 13 14|15 16 17 18 19 20 21|"
               "22 23 24 25 26 27 28|29 30 >1 >2 >3 >4 >5";
    }
    void cellDates()
    {
        QFETCH(QDate, view);
        QFETCH(bool, mondayFirst);
        QFETCH(QString, grid);
        QCOMPARE(gridText(view, mondayFirst), grid);
    }

    // Complements the handwritten grids with properties that hold for every page, so a mistake in
    // a month nobody wrote out still shows up.
    void cellDatesAreConsecutive()
    {
        // Every month of a leap and a plain year, both week layouts: the 42
        // cells are consecutive days and hold the whole month.
        for (bool mondayFirst : {false, true}) {
            // 1700 and 3000 are the years at which the keys test expects dates to be clamped.
            // Their outer pages still need neighbours from outside that range: January 1700 begins
            // with days of December 1699.
            for (int year : {2024, 2025, 1700, 3000}) {
                for (int month = 1; month <= 12; ++month) {
                    const QDate view(year, month, 1);
                    // Starts out invalid so that the first cell has nothing to be compared with.
                    // It is declared outside the row loop, so the step from the last column to the
                    // next row's first is checked too.
                    QDate previous;
                    int shown = 0;
                    for (int r = 0; r < PreviewRows; ++r) {
                        for (int c = 0; c < PreviewColumns; ++c) {
                            const PreviewCell cell = PreviewCellDate(view, c, r, mondayFirst);
                            if (previous.isValid())
                                QCOMPARE(previous.daysTo(cell.date), 1);
                            previous = cell.date;
                            // The comparison adds 1 for a day of the viewed month and 0 for a
                            // neighbour.
                            shown += cell.month == CellMonth::Shown;
                        }
                    }
                    QCOMPARE(shown, view.daysInMonth());
                    // At least one leading day is required, and a month starting in column 0 gets
                    // seven. Even then 7 + 31 = 38 days fit into the 42 cells.
                    QVERIFY(PreviewCellDate(view, 0, 0, mondayFirst).month == CellMonth::Previous);
                    // Numbered as QDate::dayOfWeek does it, where Monday is 1 and Sunday is 7.
                    const int weekdayOfColumn0 = mondayFirst ? 1 : 7;
                    QCOMPARE(PreviewCellDate(view, 0, 0, mondayFirst).date.dayOfWeek(), weekdayOfColumn0);
                }
            }
        }
    }

    // A day the target month lacks becomes that month's last day, so 31 January plus one month
    // gives 28 February, or the 29th in 2024. Negative and large counts carry into the year:
    // December 2025 plus 13 months is January 2027.
    void monthYearSteps_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<int>("months");
        QTest::addColumn<int>("years");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("31 January + 1 month") << QDate(2025, 1, 31) << 1 << 0 << QDate(2025, 2, 28);
        QTest::newRow("31 January 2024 + 1 month") << QDate(2024, 1, 31) << 1 << 0 << QDate(2024, 2, 29);
        QTest::newRow("29 February + 10 years") << QDate(2024, 2, 29) << 0 << 10 << QDate(2034, 2, 28);
        // The 28th is expected although 2028 has a 29 February. QDate::addYears would keep the
        // 29th here, so it can't simply replace this arithmetic.
        QTest::newRow("29 February + 4 years stays on the 28th") << QDate(2024, 2, 29) << 0 << 4 << QDate(2028, 2, 28);
        QTest::newRow("December + 1 month") << QDate(2025, 12, 15) << 1 << 0 << QDate(2026, 1, 15);
        QTest::newRow("January - 1 month") << QDate(2025, 1, 15) << -1 << 0 << QDate(2024, 12, 15);
        QTest::newRow("31 March - 1 month") << QDate(2025, 3, 31) << -1 << 0 << QDate(2025, 2, 28);
        QTest::newRow("one year back") << QDate(2025, 6, 30) << 0 << -1 << QDate(2024, 6, 30);
        QTest::newRow("13 months forward") << QDate(2025, 12, 31) << 13 << 0 << QDate(2027, 1, 31);
    }
    void monthYearSteps()
    {
        QFETCH(QDate, from);
        QFETCH(int, months);
        QFETCH(int, years);
        QFETCH(QDate, expected);
        QCOMPARE(AddMonthsYears(from, months, years), expected);
    }

    // Page Up and Page Down move a month, with one of Shift, Ctrl or Alt a year, and with
    // Shift+Ctrl ten years. The reverse flag swaps the direction, whatever the size of the step.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("expected");
        // Held as plain int to match the modifiers column, so that combinations such as shift |
        // ctrl stay int as well; keys() turns them back into Qt flags.
        const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier,
                  alt = Qt::AltModifier;
        const QDate d(2025, 6, 15);
        QTest::newRow("Page Up: month back") << int(Qt::Key_PageUp) << none << false << d << QDate(2025, 5, 15);
        QTest::newRow("Page Down: month on") << int(Qt::Key_PageDown) << none << false << d << QDate(2025, 7, 15);
        QTest::newRow("Shift+Page Up: year back") << int(Qt::Key_PageUp) << shift << false << d << QDate(2024, 6, 15);
        QTest::newRow("Ctrl+Page Down: year on") << int(Qt::Key_PageDown) << ctrl << false << d << QDate(2026, 6, 15);
        QTest::newRow("Alt+Page Down: year on") << int(Qt::Key_PageDown) << alt << false << d << QDate(2026, 6, 15);
        QTest::newRow("Shift+Ctrl+Page Up: ten years back")
            << int(Qt::Key_PageUp) << (shift | ctrl) << false << d << QDate(2015, 6, 15);
        QTest::newRow("Shift+Ctrl+Page Down from 29 February")
            << int(Qt::Key_PageDown) << (shift | ctrl) << false << QDate(2024, 2, 29) << QDate(2034, 2, 28);
        // Shift+Alt is not a second way to ten years: it moves a single month, like Page Up alone.
        QTest::newRow("Shift+Alt+Page Up: month back")
            << int(Qt::Key_PageUp) << (shift | alt) << false << d << QDate(2025, 5, 15);
        QTest::newRow("reversed Page Up: month on") << int(Qt::Key_PageUp) << none << true << d << QDate(2025, 7, 15);
        QTest::newRow("reversed Ctrl+Page Down: year back")
            << int(Qt::Key_PageDown) << ctrl << true << d << QDate(2024, 6, 15);
        QTest::newRow("Home: today") << int(Qt::Key_Home) << none << false << d << QDate(2030, 3, 4);
        QTest::newRow("T: today") << int(Qt::Key_T) << none << false << d << QDate(2030, 3, 4);
        QTest::newRow("Alt+F5: today") << int(Qt::Key_F5) << alt << false << d << QDate(2030, 3, 4);
        // Rows that expect their own starting date show that a key without a meaning leaves the
        // view where it is.
        QTest::newRow("F5 alone: nothing") << int(Qt::Key_F5) << none << false << d << d;
        QTest::newRow("arrow: nothing") << int(Qt::Key_Left) << none << false << d << d;
        // One month back would be 15 December 1699, so the result is the first allowed day, not
        // the same day in an allowed month. At the other end 2995 + 10 = 3005 becomes 31 December
        // 3000.
        QTest::newRow("Page Up on 15 January 1700 clamps")
            << int(Qt::Key_PageUp) << none << false << QDate(1700, 1, 15) << QDate(1700, 1, 1);
        QTest::newRow("ten years past 3000 clamps")
            << int(Qt::Key_PageDown) << (shift | ctrl) << false << QDate(2995, 5, 5) << QDate(3000, 12, 31);
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, reverse);
        QFETCH(QDate, from);
        QFETCH(QDate, expected);
        const ViewStep step = PreviewKeyStep(key, Qt::KeyboardModifiers(modifiers), reverse);
        // Today is passed in as a fixed date, distinct from every starting date, so the Home, T
        // and Alt+F5 rows don't depend on the clock.
        QCOMPARE(ApplyViewStep(from, step, QDate(2030, 3, 4)), expected);
    }

    void helpKeysOpenHelp()
    {
        // Looks at the kind of step directly, as the keys table compares only the resulting dates.
        QCOMPARE(PreviewKeyStep(Qt::Key_F1, Qt::NoModifier, false).kind, ViewStep::Help);
        QCOMPARE(PreviewKeyStep(Qt::Key_Help, Qt::NoModifier, false).kind, ViewStep::Help);
    }

    // The step goes a month forward when exactly one of the two flags is set, and back when they
    // are equal. Starting on the 31st also takes the shortening to 28 February through this path.
    void upDown()
    {
        const QDate d(2025, 1, 31);
        QCOMPARE(ApplyViewStep(d, UpDownStep(true, false), d), QDate(2025, 2, 28));
        QCOMPARE(ApplyViewStep(d, UpDownStep(false, false), d), QDate(2024, 12, 31));
        QCOMPARE(ApplyViewStep(d, UpDownStep(true, true), d), QDate(2024, 12, 31));
        QCOMPARE(ApplyViewStep(d, UpDownStep(false, true), d), QDate(2025, 2, 28));
    }

    void duty_data()
    {
        QTest::addColumn<QString>("rotation");
        QTest::addColumn<int>("days");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("duty"); // "" for no character
        // duty() writes the same start date out again for the lookup, so the two must be changed
        // together.
        const QDate start(2025, 3, 1);
        // A day before the schedule starts yields the code Z instead of counting backwards through
        // the rotation.
        QTest::newRow("before the start") << "ABC" << 3 << start.addDays(-1) << "Z";
        QTest::newRow("start day") << "ABC" << 3 << start << "A";
        // Four days after the start is position 4 mod 3 = 1, hence B.
        QTest::newRow("next rotation") << "ABC" << 3 << start.addDays(4) << "B";
        QTest::newRow("lower case kept") << "abc" << 3 << start.addDays(2) << "c";
        // The number of days sets the cycle, not the text: 3 mod 3 = 0 gives A again, and the D is
        // never reached.
        QTest::newRow("rotation longer than its days") << "ABCD" << 3 << start.addDays(3) << "A";
        // Position 5 mod 4 = 1 lies inside the two letters. In the next row 6 mod 4 = 2 lies past
        // their end, and wrapping round the text gives A.
        QTest::newRow("rotation shorter: inside") << "AB" << 4 << start.addDays(5) << "B";
        // Outside the data model the preview agrees with the calendar's lookup.
        QTest::newRow("rotation shorter: cycles its text") << "AB" << 4 << start.addDays(6) << "A";
        // With no text and zero days there is nothing to divide by or index, and the lookup has to
        // answer X.
        QTest::newRow("empty rotation") << "" << 0 << start.addDays(6) << "X";
        // A negative length is expected to act like its absolute value: one day after the start is
        // still B.
        QTest::newRow("negative days") << "ABC" << -3 << start.addDays(1) << "B";
    }
    void duty()
    {
        QFETCH(QString, rotation);
        QFETCH(int, days);
        QFETCH(QDate, day);
        QFETCH(QString, duty);
        const QChar c = PreviewDuty(rotation, days, QDate(2025, 3, 1), day);
        // A null QChar has to be mapped by hand, because QString(QChar()) is a string of one null
        // character and would not equal an empty one.
        QCOMPARE(c.isNull() ? QString() : QString(c), duty);
    }

    // A cell takes the highlight only when its date is the view's own date, which is why the plain
    // rows use 10 June against a view of 15 June. Highlighting swaps the text and background
    // colours.
    void cellColours_data()
    {
        QTest::addColumn<QDate>("cellDate");
        QTest::addColumn<CellMonth>("month");
        QTest::addColumn<QDate>("view");
        QTest::addColumn<QString>("duty");
        QTest::addColumn<bool>("hilite");
        QTest::addColumn<bool>("leading");
        QTest::addColumn<uint>("background");
        QTest::addColumn<uint>("text");
        // BkGr white, LdTr silver, A red on white inverse.
        const uint white = 0xFFFFFF, silver = 0xC0C0C0, red = 0x0000FF;
        const QDate view(2025, 6, 15);
        const auto shown = CellMonth::Shown;
        QTest::newRow("platoon day") << QDate(2025, 6, 10) << shown << view << "A" << true << true << white << red;
        QTest::newRow("highlighted platoon day") << view << shown << view << "A" << true << true << red << white;
        QTest::newRow("highlight off") << view << shown << view << "A" << false << true << white << red;
        QTest::newRow("before the start") << QDate(2025, 6, 10) << shown << view << "Z" << true << true << white << silver;
        QTest::newRow("highlighted before the start") << view << shown << view << "Z" << true << true << silver << white;
        // The duty lookup keeps a lower-case letter as it is, but the colours match capitals only,
        // so the day is drawn in the LdTr colour like one without a platoon.
        QTest::newRow("lower-case code has no platoon") << QDate(2025, 6, 10) << shown << view << "a" << true << true
                                                        << white << silver;
        QTest::newRow("no character") << QDate(2025, 6, 10) << shown << view << "" << true << true << white << silver;
        QTest::newRow("leading day shown") << QDate(2025, 5, 31) << CellMonth::Previous << view << "A" << true << true
                                           << white << silver;
        // A hidden day is still planned, with its text in the background colour.
        QTest::newRow("leading day hidden by option") << QDate(2025, 5, 31) << CellMonth::Previous << view << "A"
                                                      << true << false << white << white;
        QTest::newRow("trailing day, view on the start date") << QDate(2025, 4, 1) << CellMonth::Next
                                                              << QDate(2025, 3, 1) << "A" << true << true << white << white;
    }
    void cellColours()
    {
        QFETCH(QDate, cellDate);
        QFETCH(CellMonth, month);
        QFETCH(QDate, view);
        QFETCH(QString, duty);
        QFETCH(bool, hilite);
        QFETCH(bool, leading);
        QFETCH(uint, background);
        QFETCH(uint, text);
        EditorColors colors = BuiltInEditorColors();
        // Position 1 of the letter set is platoon A. The pair is Plt then Inv, red and white, with
        // red in the lowest byte.
        colors.at(PlatoonLetterSet::LetterPlatoons, 1) = {0x0000FF, 0xFFFFFF};
        PreviewOptions o;
        o.HiliteCurrent = hilite;
        o.ShowLeading = leading;
        // The page's cell of the date, drawn by the painter of every month view.
        DayCellInputs in = PreviewCellInputs(view, QStringLiteral("A"), 1, QDate(2025, 3, 1), colors, o);
        // An empty string has no first character to index, so the "no character" row passes a null
        // QChar instead.
        const QChar code = duty.isEmpty() ? QChar() : duty[0];
        // Replaces the lookup that PreviewCellInputs set up, so the row's code decides the duty on
        // whatever date the cell has. It must be assigned before PlanDayCell runs.
        in.platoonOnDuty = [code](StDate) { return code; };
        in.dayWidth = [](const QString &s) { return 10 * int(s.size()); };
        in.dayHeight = 14;
        // Goes from date to column and row, the reverse of what the plan does. Week start and
        // leading rule must match the page's layout, or the cell would hold another date: 10 June
        // 2025 is column 2, row 2, counted from 0.
        const QPoint at = MonthCellOf(QDateToStDate(cellDate), view.month(), view.year(), WeekStart::Sunday,
                                      LeadingRule::AtLeastOneLeadingDay);
        QVERIFY(at.x() >= 0);
        const DayCellPlan plan = PlanDayCell(at.x(), at.y(), QRect(0, 0, 35, 31), in, PreviewCellRules(o),
                                             [](const DMY &) { return QStringList(); });
        // Confirms that the cell found lies in or out of the month as the row says. Previous and
        // Next are not told apart here.
        QCOMPARE(plan.inMonth, month == CellMonth::Shown);
        QCOMPARE(plan.background, ColorValueToQColor(background));
        QCOMPARE(plan.dayText.color, ColorValueToQColor(text));
        // Centred in the 35 x 31 cell: every day text here is two characters, 20 wide.
        QCOMPARE(plan.dayText.pos, QPoint(17 - 10, 15 - 7));
    }

    void headerText()
    {
        // A named locale keeps the month names English on any machine.
        const CapturedFormatSettings us = CapturedFormatSettings::fromLocale(QLocale(QStringLiteral("en_US")));
        const QDate d(2025, 9, 1);
        // The first flag chooses the full or the short month name, the second whether the year
        // follows.
        QCOMPARE(PreviewHeaderText(d, true, true, us), QStringLiteral("September 2025"));
        QCOMPARE(PreviewHeaderText(d, false, true, us), QStringLiteral("Sep 2025"));
        QCOMPARE(PreviewHeaderText(d, true, false, us), QStringLiteral("September"));
    }

    void drawingArithmetic()
    {
        // Each cell is one pixel smaller than an even split into 7 columns and 6 rows: 253 / 7
        // gives 36 and 200 / 6 gives 33, while 35 and 32 are expected.
        QCOMPARE(PreviewCellSize(QSize(253, 200)), QSize(35, 32));
    }
};

TK_TEST_CLASS(PreviewMathTests)
#include "tst_preview.moc"
