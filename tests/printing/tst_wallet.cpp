// Wallet cards on the recording canvas: the card geometry at 600 dpi, the
// months of the fronts and backs, the weekday initials rule, the corner's
// legend or wallet text and the landscape title lines.
#include "PrintFixture.h"
#include "TestSupport.h"
#include "printing/Wallet.h"

#include <QDate>
#include <QRegularExpression>
#include <QTest>

using namespace Core;

using namespace Tarnwick;

namespace {

// Letter at 600 dpi with a 100-pixel unprintable border all round.
PrinterGeometry geometry600(bool landscape)
{
    const int w = landscape ? 6600 : 5100, h = landscape ? 5100 : 6600;
    return MakePrinterGeometry(600, 600, w, h, w - 200, h - 200, DesignPageMargins, landscape);
}

QStringList monthNames(const RecordingCanvas &canvas)
{
    static const QRegularExpression name(QStringLiteral("^[A-Z][a-z]+ \\d{4}$"));
    QStringList out;
    for (const CanvasOp &t : canvas.texts())
        if (name.match(t.text).hasMatch() && !out.contains(t.text))
            out << t.text;
    return out;
}

// Empty cells of the sixth row of a month (Sunday first, day 1 in the first row).
int emptySixthRowCells(int year, int month)
{
    const QDate first(year, month, 1);
    const int f = first.dayOfWeek() % 7;
    int n = 0;
    for (int i = 35; i < 42; ++i)
        if (i - f + 1 > first.daysInMonth())
            ++n;
    return n;
}

// Texts in the weekday-initials font (6 pt as a cell height: 50 pixels).
QList<CanvasOp> initials(const RecordingCanvas &canvas)
{
    QList<CanvasOp> out;
    for (const CanvasOp &t : canvas.texts())
        if (t.font.height == 50 && t.text.size() == 1)
            out << t;
    return out;
}

} // namespace

class WalletTests : public QObject {
    Q_OBJECT
private slots:
    // 600 dpi portrait: 2100 x 1200 cards, second column 2100 to the right,
    // rows 1200 + BCOffset apart, the sheet origin at (450 - OffsetX, 300 - OffsetY) plus the offsets.
    void portraitGeometry()
    {
        Settings s;
        s.WalPortLeft = 10;
        s.WalPortTop = 20;
        s.BCOffset = 30;
        s.WalLandLeft = s.WalLandTop = 999; // not used in portrait
        const WalletGeometry w = ComputeWalletGeometry(geometry600(false), s, false, true);
        QCOMPARE(w.x0, 450 - 100 + 10);
        QCOMPARE(w.y0, 300 - 100 + 20);
        QCOMPARE(w.cw, 2100);
        QCOMPARE(w.ch, 1200);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(w.cards[i], QPoint(360, 220 + i * 1230));
            QCOMPARE(w.cards[i + 5], QPoint(360 + 2100, 220 + i * 1230));
        }
        QCOMPARE(w.uw, 2016); // 96 %
        QCOMPARE(w.uh, 1104); // 92 %
        QCOMPARE(w.tb, 1104 / 8);
        QCOMPARE(w.mx, 42);
        QCOMPARE(w.my, 48);
        QCOMPARE(w.colW, 672);
        QCOMPARE(w.rowH, (1104 - 138) / 2);
        QCOMPARE(ComputeWalletGeometry(geometry600(false), s, false, false).tb, 0);
    }

    void landscapeGeometry()
    {
        Settings s;
        s.WalLandLeft = -5;
        s.WalLandTop = 7;
        const WalletGeometry w = ComputeWalletGeometry(geometry600(true), s, true, true);
        QCOMPARE(w.x0, 300 - 100 - 5);
        QCOMPARE(w.y0, 450 - 100 + 7);
        QCOMPARE(w.cw, 1200);
        QCOMPARE(w.ch, 2100);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(w.cards[i], QPoint(195 + i * 1200, 357));
            QCOMPARE(w.cards[i + 5], QPoint(195 + i * 1200, 357 + 2100));
        }
        QCOMPARE(w.uw, 1104);
        QCOMPARE(w.uh, 2016);
        QCOMPARE(w.tb, 2016 / 6);
        QCOMPARE(w.columns, 2);
        QCOMPARE(w.rows, 3);
        // Every card inside the 11 x 8.5 inch sheet with the fixed margins.
        for (const QPoint &c : w.cards) {
            QVERIFY(c.x() + 100 >= 300 - 5 && c.x() + 100 + w.cw <= 6600 - 300 - 5);
            QVERIFY(c.y() + 100 + w.ch <= 5100 - 450 + 7);
        }
    }

    // Where each month sits on a card, in reading order: 3 columns x 2 rows
    // in portrait, 2 x 3 in landscape. A card at (1000, 2000) without title
    // at 600 dpi; centres and name bands worked out by hand from the card
    // geometry (portrait: x1 = 1042, y1 = 2048, columns 672, rows 552, months
    // 2 pixels in from their column; landscape: x1 = 1048, y1 = 2042,
    // columns 552, rows 672). The name band is 5/32 of the row.
    void monthPositionsOnCard_data()
    {
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QList<QPoint>>("places"); // (centre x, band top) of months 0..5
        QTest::addColumn<int>("band");
        QTest::newRow("portrait") << false
                                  << QList<QPoint>{{1378, 2048}, {2050, 2048}, {2722, 2048},
                                                   {1378, 2600}, {2050, 2600}, {2722, 2600}}
                                  << 86;
        QTest::newRow("landscape") << true
                                   << QList<QPoint>{{1324, 2042}, {1876, 2042}, {1324, 2714},
                                                    {1876, 2714}, {1324, 3386}, {1876, 3386}}
                                   << 105;
    }
    void monthPositionsOnCard()
    {
        QFETCH(bool, landscape);
        QFETCH(QList<QPoint>, places);
        QFETCH(int, band);
        PrintFixture fx;
        fx.ctx.landscape = landscape;
        fx.ctx.job.PrnYear = true;
        const WalletGeometry wg = ComputeWalletGeometry(geometry600(landscape), fx.S, landscape, false);
        RecordingCanvas canvas;
        canvas.beginDocument(QStringLiteral("card"));
        DrawWalletCard(canvas, fx.ctx, wg, 1000, 2000, DMYToStDate(1, 3, 2025, 0));
        canvas.endDocument();
        const QStringList months = {"March 2025", "April 2025", "May 2025", "June 2025", "July 2025", "August 2025"};
        for (int k = 0; k < 6; ++k) {
            const CanvasOp *name = nullptr;
            for (const CanvasOp &t : canvas.ops())
                if (t.kind == CanvasOp::Text && t.text == months[k])
                    name = &t;
            QVERIFY2(name, qPrintable(months[k]));
            const int centre = name->pos.x() + name->rect.width() / 2;
            QVERIFY2(qAbs(centre - places[k].x()) <= 1,
                     qPrintable(QStringLiteral("%1 centred at %2").arg(months[k]).arg(centre)));
            QVERIFY2(name->pos.y() >= places[k].y() && name->pos.y() + name->rect.height() <= places[k].y() + band,
                     qPrintable(QStringLiteral("%1 at y %2..%3").arg(months[k]).arg(name->pos.y())
                                    .arg(name->pos.y() + name->rect.height())));
        }
    }

    // March 2025: fronts March .. August 2025, backs September 2025 .. February
    // 2026, in two documents with the prompt between them.
    void frontsAndBacks()
    {
        PrintFixture fx;
        fx.ctx.job.FromMonth = 3;
        fx.ctx.job.FromYear = 2025;
        fx.ctx.job.PrnYear = true;
        QStringList asked;
        fx.ctx.askOkCancel = [&asked](const QString &t) {
            asked << t;
            return true;
        };
        RecordingCanvas front, back;
        QVERIFY(PrintWalletSheets(front, back, fx.ctx, geometry600(false)));
        QCOMPARE(asked, QStringList{QStringLiteral("Click \"Ok\" to print other side")});
        QCOMPARE(monthNames(front), (QStringList{"March 2025", "April 2025", "May 2025", "June 2025", "July 2025",
                                                 "August 2025"}));
        QCOMPARE(monthNames(back), (QStringList{"September 2025", "October 2025", "November 2025", "December 2025",
                                                "January 2026", "February 2026"}));
        for (const RecordingCanvas *c : {&front, &back}) {
            QCOMPARE(c->pageCount(), 1);
            QCOMPARE(c->ops().first().text, QStringLiteral("Tarnwick - Wallet"));
            int marches = 0;
            for (const CanvasOp &t : c->texts())
                if (t.text == monthNames(*c).first())
                    ++marches;
            QCOMPARE(marches, 10); // ten cards
        }
    }

    void cancelLeavesBacksUnprinted()
    {
        PrintFixture fx;
        fx.ctx.job.FromMonth = 3;
        fx.ctx.job.FromYear = 2025;
        fx.ctx.askOkCancel = [](const QString &) { return false; };
        RecordingCanvas front, back;
        QVERIFY(!PrintWalletSheets(front, back, fx.ctx, geometry600(false)));
        QVERIFY(!front.ops().isEmpty());
        QVERIFY(back.ops().isEmpty());
    }

    // Weekday initials in the empty sixth-row cells: with the legend on only
    // the first five months when PrnDOW is on, none with it off; with the
    // legend off every month, whatever PrnDOW says.
    void weekdayInitials_data()
    {
        QTest::addColumn<bool>("legend");
        QTest::addColumn<bool>("dow");
        QTest::addColumn<int>("monthsWithInitials");
        QTest::newRow("legend, DOW") << true << true << 5;
        QTest::newRow("legend, no DOW") << true << false << 0;
        QTest::newRow("no legend, DOW") << false << true << 6;
        QTest::newRow("no legend, no DOW") << false << false << 6;
    }
    void weekdayInitials()
    {
        QFETCH(bool, legend);
        QFETCH(bool, dow);
        QFETCH(int, monthsWithInitials);
        PrintFixture fx;
        fx.ctx.job.PrnPltLegend = legend;
        fx.ctx.job.PrnDOW = dow;
        const StDate march = DMYToStDate(1, 3, 2025, 0);
        const WalletGeometry wg = ComputeWalletGeometry(geometry600(false), fx.S, false, false);
        RecordingCanvas canvas;
        DrawWalletCard(canvas, fx.ctx, wg, 0, 0, march);
        int expected = 0;
        for (int k = 0; k < monthsWithInitials; ++k)
            expected += emptySixthRowCells(2025, 3 + k);
        const QList<CanvasOp> found = initials(canvas);
        QCOMPARE(found.size(), expected);
        // The letters are those of their columns: March 2025 ends on Monday
        // the 31st in cell 36, so its sixth row shows T W T F S.
        if (monthsWithInitials > 0) {
            QStringList march6;
            for (int i = 0; i < qMin(5, int(found.size())); ++i)
                march6 << found[i].text;
            QCOMPARE(march6, (QStringList{"T", "W", "T", "F", "S"}));
        }
    }

    // With DateAndPlt on, no legend: the wallet text stands at the card's
    // lower right, its right end at x + uw.
    void dateAndPltPrintsWalletText()
    {
        PrintFixture fx;
        fx.S.DateAndPlt = true;
        fx.S.WalletStr = QStringLiteral("Engine 4");
        fx.ctx.job.PrnPltLegend = true;
        const WalletGeometry wg = ComputeWalletGeometry(geometry600(false), fx.S, false, false);
        RecordingCanvas canvas;
        DrawWalletCard(canvas, fx.ctx, wg, 1000, 2000, DMYToStDate(1, 3, 2025, 0));
        QList<CanvasOp> words;
        for (const CanvasOp &t : canvas.texts()) {
            if (t.text == QStringLiteral("Engine 4"))
                words << t;
            QVERIFY2(!(t.text.size() == 1 && t.text.at(0).isUpper() && t.font.height != 50),
                     qPrintable(t.text)); // no legend letters
        }
        QCOMPARE(words.size(), 1);
        QCOMPARE(words.first().pos.x() + words.first().rect.width(), 1000 + 2016);
        QCOMPARE(words.first().pos.y(), 2000 + 1104 - words.first().rect.height() / 2);
        // Days carry their platoon letters without a leading blank: "1A".
        bool firstDay = false;
        for (const CanvasOp &t : canvas.texts())
            if (t.text == QStringLiteral("1B")) // 1 March 2025 is a B day in the ABC rotation
                firstDay = true;
        QVERIFY(firstDay);
    }

    // Every day of a month in its cell's order: " 7" alone, "7B" with the
    // platoon on duty (letters or numbers), blank-padded to two only alone.
    void dayTexts_data()
    {
        QTest::addColumn<QString>("rotation");
        QTest::addColumn<bool>("dateAndPlt");
        QTest::newRow("letters alone") << QStringLiteral("ABC") << false;
        QTest::newRow("letters with platoon") << QStringLiteral("ABC") << true;
        QTest::newRow("numbers alone") << QStringLiteral("1213") << false;
        QTest::newRow("numbers with platoon") << QStringLiteral("1213") << true;
    }
    void dayTexts()
    {
        QFETCH(QString, rotation);
        QFETCH(bool, dateAndPlt);
        PrintFixture fx;
        fx.schedule.NumberOfPlatoons = 3;
        fx.schedule.DaysInRotation = rotation.size();
        fx.schedule.ShiftRotation = rotation;
        fx.schedule.LetterSet = rotation.at(0).isDigit() ? PlatoonLetterSet::NumberPlatoons
                                                        : PlatoonLetterSet::LetterPlatoons;
        fx.S.DateAndPlt = dateAndPlt;
        RecordingCanvas canvas;
        DrawWalletDays(canvas, fx.ctx, 0, 2100, 0, 1200, DMYToStDate(1, 3, 2025, 0), false);
        QStringList expected;
        const QDate start(2020, 1, 1); // the fixture's start date
        for (QDate d(2025, 3, 1); d.month() == 3; d = d.addDays(1)) {
            const QChar platoon = rotation.at(int(start.daysTo(d) % rotation.size()));
            expected << (dateAndPlt ? QString::number(d.day()) + platoon : QString::asprintf("%2d", d.day()));
        }
        QStringList drawn;
        for (const CanvasOp &t : canvas.texts())
            drawn << t.text;
        QCOMPARE(drawn, expected);
    }

    // The legend stands in the empty end of the last month's sixth row: for
    // every month shape (each weekday start with 28..31 days, among them a
    // Saturday-start 31-day March 2025 and a Sunday-start February 2026) no
    // legend letter's box overlaps a day number's box on the card, and the
    // letters stay inside the card and readable.
    void legendClearOfDays_data()
    {
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QString>("rotation");
        QTest::newRow("portrait, three letters") << false << QStringLiteral("ABC");
        QTest::newRow("portrait, six letters") << false << QStringLiteral("ABCDEF");
        QTest::newRow("portrait, six numbers") << false << QStringLiteral("123456");
        QTest::newRow("landscape, three letters") << true << QStringLiteral("ABC");
        QTest::newRow("landscape, six letters") << true << QStringLiteral("ABCDEF");
    }
    void legendClearOfDays()
    {
        QFETCH(bool, landscape);
        QFETCH(QString, rotation);
        PrintFixture fx;
        fx.schedule.NumberOfPlatoons = rotation.size();
        fx.schedule.DaysInRotation = rotation.size();
        fx.schedule.ShiftRotation = rotation;
        fx.schedule.LetterSet = rotation.at(0).isDigit() ? PlatoonLetterSet::NumberPlatoons
                                                        : PlatoonLetterSet::LetterPlatoons;
        fx.ctx.landscape = landscape;
        fx.ctx.job.PrnPltLegend = true;
        fx.ctx.job.PrnDOW = false; // no weekday initials: single characters are legend letters
        const WalletGeometry wg = ComputeWalletGeometry(geometry600(landscape), fx.S, landscape, false);
        static const QRegularExpression dayText(QStringLiteral("^ ?\\d{1,2}$"));
        bool saturday31 = false, sundayFebruary = false;
        for (int m = 0; m < 84; ++m) {
            const QDate last = QDate(2024, 1, 1).addMonths(m);
            saturday31 |= last.dayOfWeek() == 6 && last.daysInMonth() == 31;
            sundayFebruary |= last.month() == 2 && last.dayOfWeek() == 7;
            const QDate first = last.addMonths(-5);
            RecordingCanvas canvas;
            DrawWalletCard(canvas, fx.ctx, wg, 0, 0, DMYToStDate(1, first.month(), first.year(), 0));
            QList<QRect> days, legend;
            for (const CanvasOp &t : canvas.texts()) {
                const QRect box(t.pos, t.rect.size());
                if (t.text.size() == 1 && rotation.contains(t.text))
                    legend << box;
                else if (dayText.match(t.text).hasMatch())
                    days << box;
            }
            const QString where = last.toString(QStringLiteral("MMMM yyyy"));
            QCOMPARE(legend.size(), rotation.size());
            QVERIFY2(days.size() >= 6 * 28, qPrintable(where));
            for (const QRect &l : legend) {
                QVERIFY2(QRect(0, 0, wg.cw, wg.ch).contains(l), qPrintable(where));
                QVERIFY2(l.height() >= 40, qPrintable(where)); // 8 pt would be 66; not shrunk to nothing
                for (const QRect &d : days)
                    QVERIFY2(!l.intersects(d), qPrintable(where + QStringLiteral(": legend over a day")));
            }
        }
        QVERIFY(saturday31 && sundayFebruary);
    }

    // Landscape title lines 1 and 3 with 2 empty: three slots, the middle blank.
    // Band 336 high, pitch 112; first line 66 pt pixels (82 cell), gap (336 - 3 x 82) / 4 = 22.
    void landscapeTitleLines()
    {
        PrintFixture fx;
        fx.ctx.landscape = true;
        fx.ctx.job.WalTitle1 = QStringLiteral(" Station 12 ");
        fx.ctx.job.WalTitle3 = QStringLiteral("Engine 4");
        const WalletGeometry wg = ComputeWalletGeometry(geometry600(true), fx.S, true, true);
        QCOMPARE(wg.tb, 336);
        RecordingCanvas canvas;
        DrawWalletCard(canvas, fx.ctx, wg, 0, 0, DMYToStDate(1, 3, 2025, 0));
        QList<CanvasOp> titles;
        for (const CanvasOp &t : canvas.texts())
            if (t.pos.y() < 42 + 336)
                titles << t;
        QCOMPARE(titles.size(), 2);
        QCOMPARE(titles[0].text, QStringLiteral("Station 12"));
        QCOMPARE(titles[0].pos.y(), 42 + 22);
        QCOMPARE(titles[1].text, QStringLiteral("Engine 4"));
        QCOMPARE(titles[1].pos.y(), 42 + 3 * 22 + 2 * 66);
        const int cx = 48 + (2 * 552) / 2; // centre of the two month columns from x + mx
        QCOMPARE(titles[0].pos.x() + titles[0].rect.width() / 2, cx);
    }

    // An empty first title suppresses the band, even with a second line set.
    void emptyFirstTitleNoBand()
    {
        PrintFixture fx;
        fx.ctx.job.WalTitle1.clear();
        fx.ctx.job.WalTitle2 = QStringLiteral("Engine 4");
        for (bool landscape : {false, true}) {
            fx.ctx.landscape = landscape;
            const WalletGeometry wg =
                ComputeWalletGeometry(geometry600(landscape), fx.S, landscape, !fx.ctx.job.WalTitle1.isEmpty());
            QCOMPARE(wg.tb, 0);
            RecordingCanvas canvas;
            DrawWalletCard(canvas, fx.ctx, wg, 0, 0, DMYToStDate(1, 3, 2025, 0));
            for (const CanvasOp &t : canvas.texts())
                QVERIFY(t.text != QStringLiteral("Engine 4"));
            // The first month's name starts at the card's usable top.
            QVERIFY(canvas.texts().first().pos.y() >= wg.my);
            QVERIFY(canvas.texts().first().pos.y() < wg.my + wg.rowH / 6);
        }
    }
};

TK_TEST_CLASS(WalletTests)
#include "tst_wallet.moc"
