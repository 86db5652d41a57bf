// The month library: cell dates of both week starts and leading rules, the
// duty of every cell, cutting long texts, and measuring on devices of
// different resolution.
#include "TestSupport.h"
#include "core/MonthGrid.h"
#include "core/MonthPaint.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace Core;

namespace {
StDate D(int d, int m, int y) { return DMYToStDate(d, m, y, 0); }
QDate toQDate(const DMY &d) { return QDate(d.year, d.month, d.day); }
} // namespace

class MonthLibraryTests : public QObject {
    Q_OBJECT
private slots:
    void cellDates_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        QTest::addColumn<bool>("monday");
        QTest::addColumn<bool>("atLeastOne");
        QTest::addColumn<QDate>("firstCell");
        QTest::addColumn<QDate>("lastCell");
        // February 2015 begins on a Sunday, June 2020 on a Monday, January 2021 on a Friday.
        QTest::newRow("Sunday first, day 1 in column 0")
            << 2 << 2015 << false << false << QDate(2015, 2, 1) << QDate(2015, 3, 14);
        QTest::newRow("Sunday first, a leading week")
            << 2 << 2015 << false << true << QDate(2015, 1, 25) << QDate(2015, 3, 7);
        QTest::newRow("Monday first, Sunday the 1st is in the last column")
            << 2 << 2015 << true << false << QDate(2015, 1, 26) << QDate(2015, 3, 8);
        QTest::newRow("Monday first, June 2020 begins the page")
            << 6 << 2020 << true << false << QDate(2020, 6, 1) << QDate(2020, 7, 12);
        QTest::newRow("Monday first, June 2020 with a leading week")
            << 6 << 2020 << true << true << QDate(2020, 5, 25) << QDate(2020, 7, 5);
        QTest::newRow("January across the year end")
            << 1 << 2021 << false << false << QDate(2020, 12, 27) << QDate(2021, 2, 6);
        QTest::newRow("December across the year end")
            << 12 << 2021 << false << false << QDate(2021, 11, 28) << QDate(2022, 1, 8);
    }
    void cellDates()
    {
        QFETCH(int, month);
        QFETCH(int, year);
        QFETCH(bool, monday);
        QFETCH(bool, atLeastOne);
        QFETCH(QDate, firstCell);
        QFETCH(QDate, lastCell);
        const WeekStart ws = monday ? WeekStart::Monday : WeekStart::Sunday;
        const LeadingRule rule = atLeastOne ? LeadingRule::AtLeastOneLeadingDay : LeadingRule::FirstDayInFirstRow;
        QCOMPARE(toQDate(MonthCellDate(0, 0, month, year, ws, rule).date), firstCell);
        QCOMPARE(toQDate(MonthCellDate(6, 5, month, year, ws, rule).date), lastCell);
        // Every cell is the day after the one before it, and says which month it belongs to.
        for (int k = 0; k < 42; ++k) {
            const MonthCell c = MonthCellDate(k % 7, k / 7, month, year, ws, rule);
            const QDate date = toQDate(c.date);
            QCOMPARE(date, firstCell.addDays(k));
            const CellMonth expected = date < QDate(year, month, 1)                     ? CellMonth::Previous
                                       : date.month() == month && date.year() == year ? CellMonth::Shown
                                                                                      : CellMonth::Next;
            QCOMPARE(c.month, expected);
            QCOMPARE(MonthCellOf(QDateToStDate(date), month, year, ws, rule), QPoint(k % 7, k / 7));
        }
        QCOMPARE(MonthCellOf(QDateToStDate(firstCell.addDays(-1)), month, year, ws, rule), QPoint(-1, -1));
        QCOMPARE(MonthCellOf(QDateToStDate(lastCell.addDays(1)), month, year, ws, rule), QPoint(-1, -1));
    }

    // The duty of every cell: rotation "ABC" from 1 January 2020, nothing before.
    void dutiesOfAPage()
    {
        ShiftSchedule s;
        s.NumberOfPlatoons = 3;
        s.DaysInRotation = 3;
        s.ShiftRotation = QStringLiteral("ABC");
        s.StartDate = D(1, 1, 2020);
        const auto duties = MonthDuties(s, 1, 2020, WeekStart::Sunday, LeadingRule::FirstDayInFirstRow);
        // 1 January 2020 is a Wednesday: three cells of December come first.
        QString first10;
        for (int k = 0; k < 10; ++k)
            first10 += duties[k];
        QCOMPARE(first10, QStringLiteral("ZZZABCABCA"));
        QCOMPARE(duties[41], QLatin1Char('C')); // 8 February 2020: 38 days after the start, 38 mod 3 = 2
    }

    // The one day-number formatter, in the forms the four month views use:
    // the grid and the preview pad to two, paper pads a number with its
    // platoon letter to three, the annual window leaves it unpadded.
    void dayNumberText_data()
    {
        QTest::addColumn<int>("day");
        QTest::addColumn<QChar>("platoon");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("7 padded") << 7 << QChar() << 2 << QStringLiteral(" 7");
        QTest::newRow("17 padded") << 17 << QChar() << 2 << QStringLiteral("17");
        QTest::newRow("7 with B to three") << 7 << QChar(u'B') << 3 << QStringLiteral(" 7B");
        QTest::newRow("17 with B to three") << 17 << QChar(u'B') << 3 << QStringLiteral("17B");
        QTest::newRow("5 with A unpadded") << 5 << QChar(u'A') << 0 << QStringLiteral("5A");
        QTest::newRow("15 with B unpadded") << 15 << QChar(u'B') << 0 << QStringLiteral("15B");
        QTest::newRow("31 unpadded") << 31 << QChar() << 0 << QStringLiteral("31");
    }
    void dayNumberText()
    {
        QFETCH(int, day);
        QFETCH(QChar, platoon);
        QFETCH(int, width);
        QFETCH(QString, expected);
        QCOMPARE(DayNumberText(day, platoon, width), expected);
    }

    // A cut keeps the most characters that fit with the ellipsis: measured as
    // one text (rounded once), the same answer as measuring every cut.
    void keptCharacters_data()
    {
        QTest::addColumn<int>("colWidth");
        QTest::addColumn<int>("kept");
        // 5.4 px a character, the ellipsis 3 x 5.4; skoshi 2 on both sides.
        QTest::newRow("room for five and the ellipsis") << 4 + 43 << 5;  // 8 x 5.4 = 43.2 rounds to 43
        QTest::newRow("one pixel less: four") << 4 + 42 << 4;
        QTest::newRow("not even the ellipsis") << 4 + 16 << 0;           // 16.2 rounds to 16: fits
        QTest::newRow("the ellipsis alone") << 4 + 17 << 0;
        QTest::newRow("at most one fewer than the whole") << 400 << 9;
    }
    void keptCharacters()
    {
        QFETCH(int, colWidth);
        QFETCH(int, kept);
        DayCellInputs in;
        in.skoshi = 2;
        in.ellipsis = QStringLiteral("...");
        in.msgWidth = [](const QString &s) { return qRound(5.4 * s.size()); };
        const QString line = QStringLiteral(" Overtime!");
        QCOMPARE(KeptCharacters(line, colWidth - 4, in), kept);
        in.msgPrefixWidth = [](const QString &, int length, const QString &suffix) {
            return qRound(5.4 * length + 5.4 * suffix.size());
        };
        QCOMPARE(KeptCharacters(line, colWidth - 4, in), kept);
    }

    // Measures are those of the device drawn on: a printer-like 300 dpi
    // image gets texts about three times as wide as a 96 dpi one, also when
    // the same font was measured for the screen first.
    void faceLineHeights_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        // Every face on the machine, and a name the machine lacks (it falls
        // back to another face, as the settings' default names do here).
        QStringList families = QFontDatabase::families();
        families << QStringLiteral("No Such Face Sans");
        for (const QString &family : families)
            for (bool bold : {false, true})
                for (bool italic : {false, true})
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2%3").arg(family, bold ? QStringLiteral("bold") : QStringLiteral("regular"), italic ? QStringLiteral(" italic") : QString())))
                        << family << bold << italic;
    }
    void faceLineHeights()
    {
        QFETCH(QString, family);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFont face(family);
        face.setBold(bold);
        face.setItalic(italic);
        FaceLineHeights heights(face);
        // The first size asked for is the one loaded; the rest are scaled
        // from it, larger and smaller, and must come out as the font system's.
        for (int px : {40, 1, 2, 7, 11, 12, 13, 27, 28, 39, 41, 64, 99, 150, 400}) {
            QFont f(face);
            f.setPixelSize(px);
            QCOMPARE(heights(px), QFontMetrics(f).height());
        }
    }

    void measuresFollowTheDevice()
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(10);
        QImage screen(10, 10, QImage::Format_RGB32), printer(10, 10, QImage::Format_RGB32);
        screen.setDotsPerMeterX(3780); // 96 dpi
        screen.setDotsPerMeterY(3780);
        printer.setDotsPerMeterX(11811); // 300 dpi
        printer.setDotsPerMeterY(11811);
        const QString text = QStringLiteral(" Training at the tower");
        DayCellInputs onScreen, onPaper;
        SetMeasuresFromFonts(onScreen, {font, font}, &screen);
        SetMeasuresFromFonts(onPaper, {font, font}, &printer);
        const int w96 = onScreen.msgWidth(text), w300 = onPaper.msgWidth(text);
        QVERIFY2(w96 > 50, qPrintable(QString::number(w96)));
        QVERIFY2(w300 > w96 * 28 / 10 && w300 < w96 * 34 / 10, qPrintable(QStringLiteral("%1 %2").arg(w96).arg(w300)));
        QVERIFY(onPaper.msgHeight > onScreen.msgHeight * 28 / 10);
        // The prefix widths agree with the whole.
        QCOMPARE(onPaper.msgPrefixWidth(text, int(text.size()), QString()), w300);
        QVERIFY(onPaper.msgPrefixWidth(text, 5, QString()) < w300);
    }

    // The one day-cell painter by each view's rules, on a plain measure:
    // day texts 10 px a character and 14 high, event texts 6 px and 10 high,
    // cells 60 x 50. August 2020 begins on a Saturday (cell 6).
    void rulesOfEachView_data()
    {
        QTest::addColumn<int>("view"); // 0 grid, 1 paper, 2 annual window
        QTest::addColumn<int>("cell");
        QTest::addColumn<bool>("centred");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<QString>("dayText");
        QTest::addColumn<QPoint>("dayPos");
        QTest::addColumn<QStringList>("lines"); // "x,y:text"
        const QStringList none;
        // The grid: leading days drawn, number 2 x Skoshi in, lines Skoshi in,
        // trimmed, after one blank. A line fits with Skoshi + 1 to spare
        // (" Engine": 42 + 3 <= 60); a cut keeps 2 x Skoshi free: 6 characters
        // and "..." are 54 of the 56 left.
        QTest::newRow("grid: leading day") << 0 << 0 << false << none << true << QStringLiteral("26")
                                           << QPoint(4, 2) << none;
        QTest::newRow("grid: events") << 0 << 6 << false << QStringList{QStringLiteral(" Engine  "),
                                                                         QStringLiteral("1234567890")}
                                      << true << QStringLiteral(" 1") << QPoint(364, 2)
                                      << QStringList{QStringLiteral("362,14: Engine"), QStringLiteral("362,24: 12345...")};
        // Four lines do not fit: 14 + 3 x 10 + 10 >= 50; the asterisk "* "
        // (12 wide) Skoshi inside the right edge, at the middle of the day line.
        QTest::newRow("grid: asterisk") << 0 << 6 << false
                                        << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                                       QStringLiteral("d")}
                                        << true << QStringLiteral(" 1") << QPoint(364, 2)
                                        << QStringList{QStringLiteral("362,14: a"), QStringLiteral("362,24: b"),
                                                       QStringLiteral("362,34: c"), QStringLiteral("406,2:*")};
        // Paper: leading days left out; the number with its platoon letter padded
        // to three, colW / 32 in; lines untrimmed after two blanks at the left
        // edge; a whole line has Skoshi to spare (10 x 6 + 2 > 60: cut to 6
        // characters and "...", 54 of the 58 left).
        QTest::newRow("paper: leading day") << 1 << 0 << false << none << false << QString() << QPoint() << none;
        QTest::newRow("paper: events") << 1 << 6 << false << QStringList{QStringLiteral(" a "), QStringLiteral("12345678")}
                                       << true << QStringLiteral(" 1A") << QPoint(361, 0)
                                       << QStringList{QStringLiteral("360,14:   a "), QStringLiteral("360,24:  1234...")};
        // The asterisk at the right edge, a third of the way down the day line.
        QTest::newRow("paper: asterisk") << 1 << 6 << false
                                         << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                                        QStringLiteral("d")}
                                         << true << QStringLiteral(" 1A") << QPoint(361, 0)
                                         << QStringList{QStringLiteral("360,14:  a"), QStringLiteral("360,24:  b"),
                                                        QStringLiteral("360,34:  c"), QStringLiteral("408,4:*")};
        QTest::newRow("paper: centred") << 1 << 6 << true << QStringList{QStringLiteral("a")} << true
                                        << QStringLiteral(" 1A") << QPoint(360 + 30 - 15, 25 - 7) << none;
        // The annual window: "1A" unpadded, placed by the centred "69A" box.
        QTest::newRow("annual: centred on the sample") << 2 << 6 << true << none << true << QStringLiteral("1A")
                                                       << QPoint(360 + 30 - 15, 25 - 7) << none;
        QTest::newRow("annual: trailing day") << 2 << 41 << true << none << false << QString() << QPoint() << none;
    }
    void rulesOfEachView()
    {
        QFETCH(int, view);
        QFETCH(int, cell);
        QFETCH(bool, centred);
        QFETCH(QStringList, events);
        QFETCH(bool, drawn);
        QFETCH(QString, dayText);
        QFETCH(QPoint, dayPos);
        QFETCH(QStringList, lines);
        DayCellInputs in;
        in.current = D(15, 8, 2020);
        in.startDate = D(1, 1, 2020);
        in.platoonOnDuty = [](StDate) { return QLatin1Char('A'); };
        in.platoonColors = [](QChar) { return std::pair{QColor(Qt::red), QColor(Qt::white)}; };
        in.centerDate = centred;
        in.dayWidth = [](const QString &s) { return 10 * int(s.size()); };
        in.dayHeight = 14;
        in.msgWidth = [](const QString &s) { return 6 * int(s.size()); };
        in.msgHeight = 10;
        DayCellRules rules;
        if (view == 0) {
            rules = ScreenDayCellRules(2);
        } else if (view == 1) {
            rules.otherMonthDays = false;
            rules.platoonLetter = true;
            rules.dayTextWidth = 3;
            rules.dayIndent = QPoint(60 / 32, 0);
            rules.linePrefix = QStringLiteral("  ");
            rules.trimMessages = false;
            rules.wholeMargin = 2;
            rules.cutMargin = 2;
            rules.asteriskRow = DayCellRules::AsteriskRow::DayLineThird;
        } else {
            rules.otherMonthDays = false;
            rules.platoonLetter = true;
            rules.dayTextWidth = 0;
            rules.centringSample = QStringLiteral("69A");
        }
        const QRect rect(cell % 7 * 60, cell / 7 * 50, 60, 50);
        const DayCellPlan plan = PlanDayCell(cell % 7, cell / 7, rect, in, rules, [&](const DMY &d) {
            return d.day == 1 && d.month == 8 ? events : QStringList();
        });
        QCOMPARE(plan.dayText.text, dayText);
        QCOMPARE(plan.date.day != 0, drawn);
        if (!drawn)
            return;
        QCOMPARE(plan.dayText.pos, dayPos);
        QStringList got;
        for (const CellText &t : plan.events)
            got << QStringLiteral("%1,%2:%3").arg(t.pos.x()).arg(t.pos.y()).arg(t.text);
        QCOMPARE(got, lines);
    }

    // The grid's cells at the edges of their room, on the plain measure
    // (day line 14 high, event lines 10 high and 6 px a character, Skoshi 2):
    // a line shows only when its bottom lies above the cell's bottom, a
    // whole line only when its width and Skoshi + 1 fit, a cut one keeps
    // what fits with the ellipsis in the width less twice Skoshi. Each
    // boundary is met exactly and missed by one pixel either way.
    void cellBoundaries_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("asterisk");
        const QStringList four = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
        const QStringList three = four.mid(0, 3);
        const QStringList abc = {QStringLiteral(" a"), QStringLiteral(" b"), QStringLiteral(" c")};
        // Four lines end at 14 + 4 x 10 = 54.
        QTest::newRow("four lines, one pixel short") << 60 << 53 << four << abc << true;
        QTest::newRow("four lines exactly fill") << 60 << 54 << four << abc << true;
        QTest::newRow("four lines, one pixel to spare") << 60 << 55 << four << (abc + QStringList{QStringLiteral(" d")}) << false;
        // Three lines end at 44: the last becomes the asterisk until there is room.
        QTest::newRow("three lines exactly fill") << 60 << 44 << three << abc.mid(0, 2) << true;
        QTest::newRow("three lines, one pixel to spare") << 60 << 45 << three << abc << false;
        QTest::newRow("one line exactly fills") << 60 << 24 << QStringList{QStringLiteral("a")} << QStringList() << true;
        QTest::newRow("one line, one pixel to spare") << 60 << 25 << QStringList{QStringLiteral("a")}
                                                      << QStringList{QStringLiteral(" a")} << false;
        // " 12345678" is 54 wide: whole with 3 to spare, from 57 on.
        const QStringList eight = {QStringLiteral("12345678")};
        QTest::newRow("width and margin, one pixel short") << 56 << 50 << eight << QStringList{QStringLiteral(" 1234...")} << false;
        QTest::newRow("width and margin exactly fill") << 57 << 50 << eight << QStringList{QStringLiteral(" 12345678")} << false;
        QTest::newRow("width and margin, one pixel to spare") << 58 << 50 << eight << QStringList{QStringLiteral(" 12345678")} << false;
        // Cut: " 1234..." is 48 wide and fits the 52 - 4 left; one pixel less keeps one character fewer.
        QTest::newRow("cut exactly fills") << 52 << 50 << eight << QStringList{QStringLiteral(" 1234...")} << false;
        QTest::newRow("cut, one pixel short") << 51 << 50 << eight << QStringList{QStringLiteral(" 123...")} << false;
        QTest::newRow("cut, one pixel to spare") << 53 << 50 << eight << QStringList{QStringLiteral(" 1234...")} << false;
        // The ellipsis alone, 18 wide, needs 22.
        QTest::newRow("ellipsis alone exactly fits") << 22 << 50 << eight << QStringList{QStringLiteral("...")} << false;
    }
    void cellBoundaries()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QStringList, events);
        QFETCH(QStringList, lines);
        QFETCH(bool, asterisk);
        DayCellInputs in;
        in.current = D(15, 8, 2020);
        in.startDate = D(1, 1, 2020);
        in.platoonOnDuty = [](StDate) { return QLatin1Char('A'); };
        in.platoonColors = [](QChar) { return std::pair{QColor(Qt::red), QColor(Qt::white)}; };
        in.centerDate = false;
        in.skoshi = 2;
        in.dayWidth = [](const QString &s) { return 10 * int(s.size()); };
        in.dayHeight = 14;
        in.msgWidth = [](const QString &s) { return 6 * int(s.size()); };
        in.msgHeight = 10;
        // 10 August 2020: cell 15, column 1 of row 2.
        const QRect rect(width, 2 * height, width, height);
        for (const bool prefixMeasure : {false, true}) {
            if (prefixMeasure)
                in.msgPrefixWidth = [](const QString &, int length, const QString &suffix) {
                    return 6 * (length + int(suffix.size()));
                };
            const DayCellPlan plan = PlanDayCell(1, 2, rect, in, ScreenDayCellRules(2), [&](const DMY &d) {
                return d.day == 10 && d.month == 8 ? events : QStringList();
            });
            QCOMPARE(plan.date.day, 10);
            QStringList got;
            for (qsizetype i = 0; i < plan.events.size() - (plan.asterisk ? 1 : 0); ++i) {
                const CellText &t = plan.events[i];
                got << t.text;
                QCOMPARE(t.pos, QPoint(width + 2, 2 * height + 14 + 10 * int(i)));
            }
            QCOMPARE(got, lines);
            QCOMPARE(plan.asterisk, asterisk);
            if (asterisk) // "* " 12 wide, Skoshi inside the right edge, mid day line
                QCOMPARE(plan.events.last().pos, QPoint(2 * width - 12 - 2, 2 * height + 7 - 5));
        }
    }

    // Every cell of the grid has its whole one-pixel frame in the grid
    // colour on all four sides (the background's colour without the grid),
    // whatever its size, its texts and the highlighted day.
    void everyCellHasItsFrame_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("grid");
        QTest::newRow("60 x 50") << 60 << 50 << true;
        QTest::newRow("odd sizes 33 x 21") << 33 << 21 << true;
        QTest::newRow("3 x 3") << 3 << 3 << true;
        QTest::newRow("2 x 2: all frame") << 2 << 2 << true;
        QTest::newRow("2 x 5: all frame") << 2 << 5 << true;
        QTest::newRow("5 x 2: all frame") << 5 << 2 << true;
        QTest::newRow("1 x 1") << 1 << 1 << true;
        QTest::newRow("no grid") << 60 << 50 << false;
    }
    void everyCellHasItsFrame()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, grid);
        const QColor blue(0, 0, 255), white(255, 255, 255);
        QImage page(7 * width + 5, 6 * height + 4, QImage::Format_ARGB32_Premultiplied);
        page.fill(Qt::black);
        DayCellInputs in;
        in.current = D(12, 8, 2020);
        in.startDate = D(1, 1, 2000);
        in.platoonOnDuty = [](StDate) { return QLatin1Char('A'); };
        in.platoonColors = [](QChar) { return std::pair{QColor(Qt::red), QColor(Qt::black)}; };
        in.gridColor = blue;
        in.bkGr = white;
        in.showGrid = grid;
        in.centerDate = false;
        in.colWidth = width;
        in.rowHeight = height;
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        const MonthPaintFonts fonts{font, font};
        SetMeasuresFromFonts(in, fonts, &page);
        QPainter p(&page);
        PaintMonth(p, page.rect(), in, fonts, [](const QString &key) {
            if (key == QLatin1String("20200812") || key == QLatin1String("20200801") || key == QLatin1String("20200905"))
                return QStringList{QStringLiteral("WWWWWWWWWWWWWWWWWWWW"), QStringLiteral("Engine check"),
                                   QStringLiteral("Drill"), QStringLiteral("Station party"), QStringLiteral("x")};
            return QStringList{};
        });
        p.end();
        const QColor frame = grid ? blue : white;
        for (int row = 0; row < 6; ++row) {
            for (int col = 0; col < 7; ++col) {
                const int l = col * width, t = row * height, r = l + width - 1, b = t + height - 1;
                const QString where = QStringLiteral("cell %1,%2").arg(col).arg(row);
                for (int x = l; x <= r; ++x) {
                    QVERIFY2(page.pixelColor(x, t) == frame, qPrintable(where + QStringLiteral(" top x %1").arg(x)));
                    QVERIFY2(page.pixelColor(x, b) == frame, qPrintable(where + QStringLiteral(" bottom x %1").arg(x)));
                }
                for (int y = t; y <= b; ++y) {
                    QVERIFY2(page.pixelColor(l, y) == frame, qPrintable(where + QStringLiteral(" left y %1").arg(y)));
                    QVERIFY2(page.pixelColor(r, y) == frame, qPrintable(where + QStringLiteral(" right y %1").arg(y)));
                }
                // Inside the frame the grid colour never shows.
                for (int y = t + 1; y < b; ++y)
                    for (int x = l + 1; x < r; ++x)
                        QVERIFY2(page.pixelColor(x, y) != blue, qPrintable(where + QStringLiteral(" inside")));
            }
        }
    }

    // A month painted on a 300 dpi image: the highlighted day fills its cell.
    void paintsOnAnyDevice()
    {
        QImage page(720, 630, QImage::Format_ARGB32_Premultiplied);
        page.setDotsPerMeterX(11811);
        page.setDotsPerMeterY(11811);
        page.fill(Qt::black);
        DayCellInputs in;
        in.current = D(12, 8, 2020);
        in.startDate = D(1, 1, 2000);
        in.platoonOnDuty = [](StDate) { return QLatin1Char('A'); };
        in.platoonColors = [](QChar) { return std::pair{QColor(Qt::red), QColor(Qt::white)}; };
        in.colWidth = 100;
        in.rowHeight = 100;
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(6);
        const MonthPaintFonts fonts{font, font};
        SetMeasuresFromFonts(in, fonts, &page);
        QPainter p(&page);
        PaintMonth(p, page.rect(), in, fonts, [](const QString &key) {
            return key == QLatin1String("20200812") ? QStringList{QStringLiteral("Engine check")} : QStringList{};
        });
        p.end();
        // 12 August 2020 is the Wednesday of the third row; its bottom right stays red.
        QCOMPARE(page.pixelColor(3 * 100 + 95, 2 * 100 + 95), QColor(Qt::red));
        QCOMPARE(page.pixelColor(4 * 100 + 95, 2 * 100 + 95), QColor(Qt::white));
        // The strips beyond the 7 x 6 cells get the background.
        QCOMPARE(page.pixelColor(710, 300), QColor(Qt::white));
        QCOMPARE(page.pixelColor(300, 620), QColor(Qt::white));
    }
};

TK_TEST_CLASS(MonthLibraryTests)
#include "tst_monthlibrary.moc"
