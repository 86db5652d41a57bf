// The month block, the monthly page sequence and the annual page, checked on
// the recording canvas with positions computed here from the layout rules.
#include "PrintFixture.h"
#include "TestSupport.h"
#include "printing/Organizer.h"

#include <QDate>
#include <QImage>
#include <QSet>
#include <QTest>

using namespace Core;

using namespace Tarnwick;

namespace {

// The platoon of the fixture's ABC rotation from 1 January 2020, from the
// standard calendar.
QChar abcPlatoon(const QDate &d) { return QLatin1Char("ABC"[QDate(2020, 1, 1).daysTo(d) % 3]); }

QColor defaultColorOf(QChar platoon)
{
    switch (platoon.unicode()) {
    case 'A': return QColor(255, 0, 0);   // Red
    case 'B': return QColor(0, 0, 255);   // Blue
    default: return QColor(0, 255, 0);    // Lime
    }
}

// Day texts of a month block laid out on the plain measure: index of the
// cell each text starts in.
int cellIndexOf(const QPoint &pos, int left, int cellTop, int colW, int rowH)
{
    return (pos.y() - cellTop) / rowH * 7 + (pos.x() - left) / colW;
}

} // namespace

class PrintoutTests : public QObject {
    Q_OBJECT
private slots:
    // August 2020 starts on a Saturday and has 31 days. Block 7000 x 7000:
    // header 1000, cells 1000 x 1000; day font 24 pt = 200 px character
    // height, cell height 250, 125 per character.
    void saturdayMonthFillsCells6to36()
    {
        PrintFixture fx;
        fx.ctx.job.PrnPltLegend = true;
        RecordingCanvas canvas;
        DrawMonthBlock(canvas, fx.ctx, 0, 7000, 0, 7000, DMYToStDate(15, 8, 2020, 0), true, true, false, false,
                       true, QString(), false);
        QMap<int, CanvasOp> days;
        QList<CanvasOp> legend;
        CanvasOp mark;
        for (const CanvasOp &t : canvas.texts()) {
            bool isNumber = false;
            const int day = t.text.trimmed().toInt(&isNumber);
            if (isNumber && t.pos.y() >= 1000)
                days.insert(day, t);
            else if (t.text.size() == 1 && t.text.at(0).isLetter())
                legend << t;
            else if (t.text.contains(QStringLiteral("Tarnwick")))
                mark = t;
        }
        QCOMPARE(days.size(), 31);
        for (int day = 1; day <= 31; ++day) {
            const CanvasOp &t = days[day];
            QCOMPARE(cellIndexOf(t.pos, 0, 1000, 1000, 1000), day + 5);
            QCOMPARE(t.pos.x() % 1000, 1000 / 32); // left of the cell plus colW div 32
            QCOMPARE((t.pos.y() - 1000) % 1000, 0);
            QCOMPARE(t.text, day < 10 ? QStringLiteral(" %1").arg(day) : QString::number(day));
            QCOMPARE(t.font.color, defaultColorOf(abcPlatoon(QDate(2020, 8, day))));
        }
        // Legend "ABC" centred in cell 41: 375 wide, y = 7000 - 500 - 125.
        QCOMPARE(legend.size(), 3);
        const QList<QPoint> at = {{6313, 6375}, {6438, 6375}, {6563, 6375}};
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(legend[k].text, QString(QLatin1Char("ABC"[k])));
            QCOMPARE(legend[k].pos, at[k]);
            QCOMPARE(legend[k].font.color, defaultColorOf(QLatin1Char("ABC"[k])));
            QCOMPARE(cellIndexOf(legend[k].pos, 0, 1000, 1000, 1000), 41);
        }
        // Brand mark: 12 characters shrunk below 900 (cell 149, 74 each),
        // one cell left of the legend, grey.
        QCOMPARE(mark.text, QStringLiteral(" Tarnwick\u00AE  "));
        QCOMPARE(mark.font.height, 149);
        QCOMPARE(mark.pos, QPoint(7000 - 500 - 444 - 1000, 7000 - 500 - 74));
        QCOMPARE(mark.font.color, QColor(128, 128, 128));
        QCOMPARE(cellIndexOf(mark.pos, 0, 1000, 1000, 1000), 40);
    }

    void dayText_data()
    {
        QTest::addColumn<int>("day");
        QTest::addColumn<bool>("dateAndPlt");
        QTest::addColumn<QString>("expected");
        QTest::newRow("7 with platoon") << 7 << true << QStringLiteral(" 7B");
        QTest::newRow("17 with platoon") << 17 << true << QStringLiteral("17B");
        QTest::newRow("7 alone") << 7 << false << QStringLiteral(" 7");
        QTest::newRow("17 alone") << 17 << false << QStringLiteral("17");
    }
    // February 2020 on an AB rotation from 1 January 2020: the 7th and the
    // 17th are B days (37 and 47 days after the start).
    void dayText()
    {
        QFETCH(int, day);
        QFETCH(bool, dateAndPlt);
        QFETCH(QString, expected);
        PrintFixture fx;
        fx.schedule.NumberOfPlatoons = 2;
        fx.schedule.DaysInRotation = 2;
        fx.schedule.ShiftRotation = QStringLiteral("AB");
        fx.S.DateAndPlt = dateAndPlt;
        RecordingCanvas canvas;
        DrawDayCells(canvas, fx.ctx, 0, 7000, 1000, 7000, DMYToStDate(1, 2, 2020, 0), false, false);
        // 1 February 2020 is a Saturday: day d sits in cell d + 5.
        const int cell = day + 5;
        bool found = false;
        for (const CanvasOp &t : canvas.texts()) {
            if (t.pos == QPoint(cell % 7 * 1000 + 31, 1000 + cell / 7 * 1000)) {
                QCOMPARE(t.text, expected);
                found = true;
            }
        }
        QVERIFY(found);
    }

    // Block 4900 x 3150: header 450, cells 700 x 450. Day text cell height
    // 250; message font 10 pt = 83 px (cell 103, 51 per character). Lines at
    // offsets 250 and 333 fit (333 + 83 < 450), the third does not.
    void messagesAsteriskAndEllipsis()
    {
        PrintFixture fx;
        fx.S.PrnWrapEvents = false; // one line an event, as without wrapping
        const StDate aug10 = DMYToStDate(10, 8, 2020, 0);
        fx.messages[aug10] = {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3"), QStringLiteral("A4")};
        fx.messages[aug10 + 1] = {QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")};
        RecordingCanvas canvas;
        DrawMonthBlock(canvas, fx.ctx, 0, 4900, 0, 3150, aug10, true, true, false, true, false, QString(), false);
        QList<CanvasOp> msgs;
        for (const CanvasOp &t : canvas.texts())
            if (t.font.height == -83)
                msgs << t;
        // 10 August: cell 15 (column 1, row 2) at (700, 450 + 900).
        QCOMPARE(msgs.size(), 4);
        QCOMPARE(msgs[0].text, QStringLiteral("  A1"));
        QCOMPARE(msgs[0].pos, QPoint(700, 1350 + 250));
        QCOMPARE(msgs[1].text, QStringLiteral("  A2"));
        QCOMPARE(msgs[1].pos, QPoint(700, 1350 + 333));
        QCOMPARE(msgs[2].text, QStringLiteral("*"));
        QCOMPARE(msgs[2].pos, QPoint(1400 - 102, 1350 + 250 / 3));
        // 11 August: cut to the most characters that leave room for "..." and
        // Skoshi: (2 + 8 + 3) x 51 + 2 = 665 <= 700, one more is 716.
        QCOMPARE(msgs[3].text, QStringLiteral("  ABCDEFGH..."));
        QCOMPARE(msgs[3].pos, QPoint(1400, 1350 + 250));
        QVERIFY(msgs[3].rect.width() + fx.S.Skoshi <= 700);
    }

    // Printed day cells at the edges of their room (day line 250 high, event
    // lines 83 high and 51 per character after the two-blank prefix): a line
    // prints only when its bottom lies above the cell's bottom, a whole line
    // only when its width and Skoshi fit the cell, a cut one keeps what fits
    // with "..." in the width less Skoshi. Each boundary met exactly and
    // missed by one pixel either way, with two values of Skoshi.
    void dayCellBoundaries_data()
    {
        QTest::addColumn<int>("colW");
        QTest::addColumn<int>("rowH");
        QTest::addColumn<int>("skoshi");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("asterisk");
        const QStringList two = {QStringLiteral("A1"), QStringLiteral("A2")};
        const QStringList both = {QStringLiteral("  A1"), QStringLiteral("  A2")};
        // Two lines end at 250 + 2 x 83 = 416.
        QTest::newRow("two lines, one pixel short") << 700 << 415 << 2 << two << both.mid(0, 1) << true;
        QTest::newRow("two lines exactly fill") << 700 << 416 << 2 << two << both.mid(0, 1) << true;
        QTest::newRow("two lines, one pixel to spare") << 700 << 417 << 2 << two << both << false;
        QTest::newRow("one line exactly fills") << 700 << 333 << 2 << two.mid(0, 1) << QStringList() << true;
        QTest::newRow("one line, one pixel to spare") << 700 << 334 << 2 << two.mid(0, 1) << both.mid(0, 1) << false;
        // "  ABCDEFGH" is 510 wide.
        const QStringList eight = {QStringLiteral("ABCDEFGH")};
        const QStringList whole = {QStringLiteral("  ABCDEFGH")};
        QTest::newRow("width and Skoshi 2, one pixel short") << 511 << 450 << 2 << eight << QStringList{QStringLiteral("  ABCD...")} << false;
        QTest::newRow("width and Skoshi 2 exactly fill") << 512 << 450 << 2 << eight << whole << false;
        QTest::newRow("width and Skoshi 2, one pixel to spare") << 513 << 450 << 2 << eight << whole << false;
        QTest::newRow("width and Skoshi 10, one pixel short") << 519 << 450 << 10 << eight << QStringList{QStringLiteral("  ABCD...")} << false;
        QTest::newRow("width and Skoshi 10 exactly fill") << 520 << 450 << 10 << eight << whole << false;
        // "  ABCD..." is 459 wide.
        QTest::newRow("cut with Skoshi 2 exactly fits") << 461 << 450 << 2 << eight << QStringList{QStringLiteral("  ABCD...")} << false;
        QTest::newRow("cut with Skoshi 2, one pixel short") << 460 << 450 << 2 << eight << QStringList{QStringLiteral("  ABC...")} << false;
        QTest::newRow("cut with Skoshi 10 exactly fits") << 469 << 450 << 10 << eight << QStringList{QStringLiteral("  ABCD...")} << false;
        QTest::newRow("cut with Skoshi 10, one pixel short") << 468 << 450 << 10 << eight << QStringList{QStringLiteral("  ABC...")} << false;
    }
    void dayCellBoundaries()
    {
        QFETCH(int, colW);
        QFETCH(int, rowH);
        QFETCH(int, skoshi);
        QFETCH(QStringList, events);
        QFETCH(QStringList, lines);
        QFETCH(bool, asterisk);
        PrintFixture fx;
        fx.S.Skoshi = skoshi;
        fx.S.PrnWrapEvents = false; // the one-line cut's boundaries; wrapping has its own
        const StDate aug10 = DMYToStDate(10, 8, 2020, 0);
        fx.messages[aug10] = events;
        RecordingCanvas canvas;
        DrawDayCells(canvas, fx.ctx, 0, 7 * colW, 1000, 1000 + 6 * rowH, aug10, true, false);
        // 10 August: cell 15, column 1 of row 2.
        const QPoint cell(colW, 1000 + 2 * rowH);
        QStringList got;
        bool star = false;
        for (const CanvasOp &t : canvas.texts()) {
            if (t.font.height != -83)
                continue;
            if (t.text == QLatin1String("*")) {
                star = true;
                QCOMPARE(t.pos, QPoint(2 * colW - 102, cell.y() + 250 / 3));
                continue;
            }
            QCOMPARE(t.pos, cell + QPoint(0, 250 + 83 * int(got.size())));
            got << t.text;
        }
        QCOMPARE(got, lines);
        QCOMPARE(star, asterisk);
    }

    void centredDatesHaveNoMessages()
    {
        PrintFixture fx;
        fx.ctx.centerForPrint = true;
        const StDate aug10 = DMYToStDate(10, 8, 2020, 0);
        fx.messages[aug10] = {QStringLiteral("A1")};
        RecordingCanvas canvas;
        DrawDayCells(canvas, fx.ctx, 0, 7000, 1000, 7000, aug10, true, false);
        const QList<CanvasOp> texts = canvas.texts();
        QCOMPARE(texts.size(), 31);
        // "10": 250 wide, cell 250 high, centred in cell 15 (1000, 3000).
        QCOMPARE(texts[9].text, QStringLiteral("10"));
        QCOMPARE(texts[9].pos, QPoint(1000 + 500 - 125, 3000 + 500 - 125));
    }

    // Days before the start date have no platoon; their numbers print in
    // mid grey, never in the paper's white, so a month before the start is
    // still a readable calendar.
    void beforeStartDatePrintsInGrey()
    {
        PrintFixture fx;
        RecordingCanvas canvas;
        DrawDayCells(canvas, fx.ctx, 0, 7000, 1000, 7000, DMYToStDate(1, 12, 2019, 0), false, false);
        const QList<CanvasOp> texts = canvas.texts();
        QCOMPARE(texts.size(), 31);
        for (const CanvasOp &t : texts)
            QCOMPARE(t.font.color, QColor(0x80, 0x80, 0x80));
    }

    void monthlyPages_data()
    {
        QTest::addColumn<int>("fromMonth");
        QTest::addColumn<int>("fromYear");
        QTest::addColumn<int>("toMonth");
        QTest::addColumn<int>("toYear");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("November 2024 to February 2025")
            << 11 << 2024 << 2 << 2025
            << QStringList{"November 2024", "December 2024", "January 2025", "February 2025"};
        QTest::newRow("To before From") << 3 << 2025 << 11 << 2024 << QStringList{"March 2025"};
        QTest::newRow("same month") << 7 << 2023 << 7 << 2023 << QStringList{"July 2023"};
    }
    void monthlyPages()
    {
        QFETCH(int, fromMonth);
        QFETCH(int, fromYear);
        QFETCH(int, toMonth);
        QFETCH(int, toYear);
        QFETCH(QStringList, names);
        PrintFixture fx;
        fx.ctx.job = {};
        fx.ctx.job.FromMonth = fromMonth;
        fx.ctx.job.FromYear = fromYear;
        fx.ctx.job.ToMonth = toMonth;
        fx.ctx.job.ToYear = toYear;
        fx.ctx.job.PrnDOW = false;
        QCOMPARE(MonthlyPageCount(fx.ctx.job), names.size());
        RecordingCanvas canvas;
        QVERIFY(PrintDocument(canvas, fx.ctx, PrintRect{300, 4800, 300, 6300, 900}));
        QCOMPARE(canvas.pageCount(), names.size());
        QCOMPARE(canvas.ops().first().text, QStringLiteral("Tarnwick - Monthly"));
        QCOMPARE(canvas.ops().last().kind, CanvasOp::End);
        QStringList headers;
        for (const CanvasOp &t : canvas.texts())
            if (t.opaque)
                headers << QStringLiteral("%1:%2").arg(t.page).arg(t.text);
        QStringList expected;
        for (int i = 0; i < names.size(); ++i)
            expected << QStringLiteral("%1:%2").arg(i).arg(names[i]);
        QCOMPARE(headers, expected);
    }

    void progressStops()
    {
        PrintFixture fx;
        fx.ctx.job.FromMonth = 1;
        fx.ctx.job.FromYear = 2025;
        fx.ctx.job.ToMonth = 12;
        fx.ctx.job.ToYear = 2025;
        RecordingCanvas canvas;
        QList<int> seen;
        const bool done = PrintDocument(canvas, fx.ctx, PrintRect{0, 4900, 0, 6300, 0}, [&](int page, int total) {
            seen << page;
            return total == 12 && page < 3;
        });
        QVERIFY(!done);
        QCOMPARE(seen, (QList<int>{0, 1, 2, 3}));
        QCOMPARE(canvas.pageCount(), 3);
        QCOMPARE(canvas.ops().last().kind, CanvasOp::End);
    }

    void annualShapes_data()
    {
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<bool>("semi");
        QTest::addColumn<QList<int>>("lefts");
        QTest::addColumn<QList<int>>("tops");
        QTest::addColumn<int>("lastRight");
        QTest::addColumn<int>("lastBottom");
        // Portrait 4500 x 6000 from (300, 300); landscape 6000 x 4500; Gutter 20.
        // cw = (Right + 20 - Left) div columns, ch likewise; a block ends 20 short.
        QTest::newRow("portrait 3x4") << false << false << QList<int>{300, 1806, 3312}
                                      << QList<int>{300, 1805, 3310, 4815} << 300 + 3 * 1506 - 20
                                      << 300 + 4 * 1505 - 20;
        QTest::newRow("landscape 4x3") << true << false << QList<int>{300, 1805, 3310, 4815}
                                       << QList<int>{300, 1806, 3312} << 300 + 4 * 1505 - 20
                                       << 300 + 3 * 1506 - 20;
        QTest::newRow("semi-annual portrait 2x3") << false << true << QList<int>{300, 2560}
                                                  << QList<int>{300, 2306, 4312} << 300 + 2 * 2260 - 20
                                                  << 300 + 3 * 2006 - 20;
        QTest::newRow("semi-annual landscape 3x2") << true << true << QList<int>{300, 2306, 4312}
                                                   << QList<int>{300, 2560} << 300 + 3 * 2006 - 20
                                                   << 300 + 2 * 2260 - 20;
    }
    void annualShapes()
    {
        QFETCH(bool, landscape);
        QFETCH(bool, semi);
        QFETCH(QList<int>, lefts);
        QFETCH(QList<int>, tops);
        PrintFixture fx;
        fx.ctx.job.PrintFormat = PrintAnnual;
        fx.ctx.job.SemiAnnual = semi;
        fx.ctx.job.FromMonth = 3;
        fx.ctx.job.FromYear = 2025;
        fx.ctx.gridForPrint = false;
        fx.ctx.landscape = landscape;
        const PrintRect r = landscape ? PrintRect{300, 6300, 300, 4800, 300} : PrintRect{300, 4800, 300, 6300, 300};
        const AnnualShape shape = AnnualPageShape(r.Right - r.Left, r.Bottom - r.Top, semi);
        QCOMPARE(shape.columns, int(lefts.size()));
        QCOMPARE(shape.rows, int(tops.size()));
        RecordingCanvas canvas;
        QVERIFY(PrintDocument(canvas, fx.ctx, r));
        QCOMPARE(canvas.pageCount(), 1);
        QCOMPARE(canvas.ops().first().text, QStringLiteral("Tarnwick - Annual"));
        // Each block's frame starts at its cell area's top-left corner and
        // goes to its right edge first.
        QSet<int> xs;
        QList<QPoint> starts, rights;
        const QList<CanvasOp> &ops = canvas.ops();
        for (int i = 0; i + 1 < ops.size(); ++i) {
            if (ops[i].kind == CanvasOp::MoveTo) {
                starts << ops[i].pos;
                rights << ops[i + 1].pos;
                xs.insert(ops[i].pos.x());
            }
        }
        QCOMPARE(starts.size(), lefts.size() * tops.size());
        QCOMPARE(xs, QSet<int>(lefts.begin(), lefts.end()));
        QTEST(rights.last().x(), "lastRight");
        // The last block's frame closes at its bottom.
        int lastBottom = 0;
        for (const CanvasOp &o : ops)
            if (o.kind == CanvasOp::LineTo)
                lastBottom = qMax(lastBottom, o.pos.y());
        QTEST(lastBottom, "lastBottom");
        // Months in reading order from March 2025; the brand mark in the last only.
        QStringList names;
        int marks = 0;
        for (const CanvasOp &t : canvas.texts()) {
            if (t.opaque)
                names << t.text;
            if (t.text.contains(QStringLiteral("Tarnwick")))
                ++marks;
        }
        names.removeIf([](const QString &n) { return n.size() <= 3; }); // day names
        QCOMPARE(names.size(), lefts.size() * tops.size());
        QCOMPARE(names.first(), QStringLiteral("March 2025"));
        QCOMPARE(names.last(), semi ? QStringLiteral("August 2025") : QStringLiteral("February 2026"));
        QCOMPARE(marks, 1);
    }

    void titleImageOverhang_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("imageBottom");
        QTest::addColumn<int>("imageWidth");
        QTest::addColumn<QPoint>("firstName");
        // Band 300..900. Monthly: the image ends at 2 x 900 - 300 - 6 x 2 =
        // 1488, 50 x 1188 / 100 = 594 wide; header 900..1671 (771 high), name
        // "January" 875 wide centred in the 4500 - 594 right of the image.
        QTest::newRow("monthly") << int(PrintMonthly) << 1488 << 594
                                 << QPoint(300 + 594 + (4500 - 594) / 2 - 875 / 2, 900 + 771 / 2 - 125);
        // Annual: blocks 1486 x 1335, header 190 high: the image stops at
        // the header's bottom 1090, 50 x 790 / 100 = 395 wide.
        QTest::newRow("annual") << int(PrintAnnual) << 1090 << 395
                                << QPoint(300 + 395 + (1486 - 395) / 2 - 875 / 2, 900 + 190 / 2 - 125);
    }
    // An unscaled title image, about twice the band's height, reaches into
    // the first header; that header's name is centred right of it, the
    // others use their full width.
    void titleImageOverhang()
    {
        QFETCH(int, format);
        QFETCH(int, imageBottom);
        QFETCH(int, imageWidth);
        QFETCH(QPoint, firstName);
        const QString png = TestSupport::scratchFile(QStringLiteral("images"), QStringLiteral("tall.png"));
        QImage image(50, 100, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(png));
        PrintFixture fx;
        fx.S.Annual = fx.S.Monthly = png;
        fx.S.ScaleAnnual = fx.S.ScaleMonthly = false;
        fx.ctx.job.PrintFormat = format;
        fx.ctx.job.Title = QStringLiteral("T");
        fx.ctx.job.FromMonth = 1;
        fx.ctx.job.FromYear = 2025;
        fx.ctx.job.ToMonth = 1;
        fx.ctx.job.ToYear = 2025;
        fx.ctx.job.PrnYear = false;
        fx.ctx.job.PrnDOW = false;
        RecordingCanvas canvas;
        DrawPage(canvas, fx.ctx, PrintRect{300, 4800, 300, 6300, 900}, 0);
        QList<CanvasOp> images;
        for (const CanvasOp &o : canvas.ops())
            if (o.kind == CanvasOp::StretchImage)
                images << o;
        QCOMPARE(images.size(), 1);
        QCOMPARE(images[0].rect, QRect(QPoint(300, 300), QPoint(300 + imageWidth, imageBottom)));
        QCOMPARE(fx.ctx.titleImageOverhang, 0);
        QPoint january, february;
        for (const CanvasOp &t : canvas.texts()) {
            if (t.text == QLatin1String("January"))
                january = t.pos;
            if (t.text == QLatin1String("February"))
                february = t.pos;
        }
        QCOMPARE(january, firstName);
        if (format == PrintAnnual) // blocks 1506 apart, 1486 wide; "February" 1000 wide
            QCOMPARE(february, QPoint(1806 + 1486 / 2 - 1000 / 2, 900 + 190 / 2 - 125));
    }

    // A wide unscaled title image on a landscape annual page: it keeps its
    // proportions, stays within half the first block's width and above that
    // header's day names, and March's name keeps the size the other headers
    // have. Page 6000 x 3900 below the band: blocks 1485 x 1286, header 183.
    void wideAnnualImageLeavesHeaderReadable()
    {
        const QString png = TestSupport::scratchFile(QStringLiteral("images"), QStringLiteral("wide.png"));
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(png));
        PrintFixture fx;
        fx.S.ScalePrnFont = true;
        fx.S.Annual = png;
        fx.S.ScaleAnnual = false;
        fx.ctx.landscape = true;
        fx.ctx.job.PrintFormat = PrintAnnual;
        fx.ctx.job.Title = QStringLiteral("Station 12");
        fx.ctx.job.FromMonth = 3;
        fx.ctx.job.FromYear = 2025;
        fx.ctx.job.PrnYear = true;
        fx.ctx.job.PrnDOW = true;
        RecordingCanvas canvas;
        DrawPage(canvas, fx.ctx, PrintRect{300, 6300, 300, 4800, 900}, 0);
        QRect picture;
        for (const CanvasOp &o : canvas.ops())
            if (o.kind == CanvasOp::StretchImage)
                picture = o.rect;
        // Width cut to 1485 div 2 = 742, height 371 to keep 2 : 1.
        QCOMPARE(picture, QRect(QPoint(300, 300), QPoint(300 + 742, 300 + 371)));
        QSet<int> nameHeights;
        for (const CanvasOp &t : canvas.texts()) {
            if (t.text.endsWith(QStringLiteral(" 2025")) || t.text.endsWith(QStringLiteral(" 2026")))
                nameHeights.insert(t.font.height);
            if (t.pos.x() < 300 + 1485 && t.pos.y() >= 900 && t.pos.y() < 900 + 183) // first header
                QVERIFY2(!QRect(t.pos, t.rect.size()).intersects(picture), qPrintable(t.text));
        }
        QCOMPARE(nameHeights.size(), 1);
    }

    // Frame and grid lines are at least a quarter point wide: 1 pixel at
    // 300 pixels per inch, 2 at 600, 4 at 1200.
    void lineWidths_data()
    {
        QTest::addColumn<int>("ppi");
        QTest::addColumn<int>("width");
        QTest::newRow("300") << 300 << 1;
        QTest::newRow("600") << 600 << 2;
        QTest::newRow("1200") << 1200 << 4;
    }
    void lineWidths()
    {
        QFETCH(int, ppi);
        QFETCH(int, width);
        PrintFixture fx;
        fx.ctx.gridForPrint = true;
        RecordingCanvas month(ppi), organizer(ppi);
        DrawMonthBlock(month, fx.ctx, 0, 7000, 0, 7000, DMYToStDate(1, 3, 2025, 0), true, true, true, false, false,
                       QString(), false);
        DrawOrganizerPage(organizer, fx.ctx, 0, 4000, 0, 6000, DMYToStDate(4, 3, 2025, 0), true);
        for (const RecordingCanvas *c : {&month, &organizer}) {
            int lines = 0;
            for (const CanvasOp &o : c->ops())
                if (o.kind == CanvasOp::LineTo || o.kind == CanvasOp::Rectangle) {
                    QCOMPARE(o.penWidth, width);
                    ++lines;
                }
            QVERIFY(lines >= 11);
        }
    }

    // A scaled header fits the widest month name with the year, so every
    // month of a year gets one size.
    void headersShareOneSize()
    {
        PrintFixture fx;
        fx.S.ScalePrnFont = true;
        fx.ctx.job.PrintFormat = PrintAnnual;
        fx.ctx.job.FromMonth = 1;
        fx.ctx.job.FromYear = 2025;
        RecordingCanvas canvas;
        // Blocks (2020 div 3) - 20 = 653 wide, (6020 div 4) - 20 = 1485 high:
        // header 212, name cell height Trunc(212 x 0.75) = 159.
        DrawAnnualPage(canvas, fx.ctx, PrintRect{0, 2000, 0, 6000, 0});
        QSet<int> heights;
        for (const CanvasOp &t : canvas.texts())
            if (t.opaque && t.text.endsWith(QStringLiteral(" 2025")))
                heights.insert(t.font.height);
        QCOMPARE(heights.size(), 1);
        // "September 2025", 14 characters, below 90 % of 653 = 587: cell 83 (41 each).
        QCOMPARE(*heights.begin(), 83);
    }
};

TK_TEST_CLASS(PrintoutTests)
#include "tst_printouts.moc"
