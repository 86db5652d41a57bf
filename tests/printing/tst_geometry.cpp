// Printer geometry, page-setup margins, the title band's height, font fitting
// and the Percent key, on values and the recording canvas.
#include "PrintFixture.h"
#include "TestSupport.h"
#include "printing/Geometry.h"

#include <QTest>

using namespace Core;

using namespace Tarnwick;

// Checks the printing arithmetic on plain numbers, then on pages drawn to a canvas that records
// text and fonts instead of printing. Most slots come in pairs: the _data function fills a table,
// and the slot of the same name runs once per row and fetches its columns by name. The two
// declarations here let the margin and load-result types travel as such columns. Page sizes go
// through MakePrinterGeometry and then ComputePrintRect, and the title band test passes that same
// rectangle on to DrawMonthlyPage, so numbers and drawing are checked together.
Q_DECLARE_METATYPE(Tarnwick::PageMargins)
Q_DECLARE_METATYPE(Tarnwick::LoadDefaultsResult)

class GeometryTests : public QObject {
    Q_OBJECT
private slots:
    void resetMargins_data()
    {
        QTest::addColumn<LoadDefaultsResult>("result");
        QTest::addColumn<PageMargins>("defaults");
        QTest::addColumn<PageMargins>("minimums");
        QTest::addColumn<PageMargins>("expected");
        QTest::addColumn<bool>("message");
        QTest::newRow("one inch halved above 0.25 minimum")
            << LoadDefaultsResult::Loaded << PageMargins{1000, 1000, 1000, 1000} << PageMargins{250, 250, 250, 250}
            << PageMargins{500, 500, 500, 500} << false;
        // Half of 1000 is 500, under the left minimum of 600, so that side becomes 600 + 2 = 602.
        // The other three sides stay at 500: each side is decided on its own.
        QTest::newRow("0.6 inch minimum on the left: minimum plus Skoshi")
            << LoadDefaultsResult::Loaded << PageMargins{1000, 1000, 1000, 1000} << PageMargins{600, 250, 250, 250}
            << PageMargins{602, 500, 500, 500} << false;
        // Only a half below the minimum is raised; with 500 against 500 the extra 2 is not added.
        QTest::newRow("half equal to the minimum stays")
            << LoadDefaultsResult::Loaded << PageMargins{1000, 1000, 1000, 1000} << PageMargins{500, 0, 0, 0}
            << PageMargins{500, 500, 500, 500} << false;
        // Integer halves: 999 gives 499, 1001 gives 500, 3 gives 1 and 1 gives 0. A zero minimum
        // lets even the 0 stand.
        QTest::newRow("odd margins halve toward zero")
            << LoadDefaultsResult::Loaded << PageMargins{999, 1001, 3, 1} << PageMargins{0, 0, 0, 0}
            << PageMargins{499, 500, 1, 0} << false;
        // The expected values are the starting margins that resetMargins() passes in, different on
        // each side so that a mix-up of sides would show.
        QTest::newRow("failed load changes nothing")
            << LoadDefaultsResult::Failed << PageMargins{1000, 1000, 1000, 1000} << PageMargins{0, 0, 0, 0}
            << PageMargins{700, 710, 720, 730} << false;
        QTest::newRow("error gives one inch and the message")
            << LoadDefaultsResult::Error << PageMargins{1000, 1000, 1000, 1000} << PageMargins{0, 0, 0, 0}
            << PageMargins{1000, 1000, 1000, 1000} << true;
    }
    void resetMargins()
    {
        QFETCH(LoadDefaultsResult, result);
        QFETCH(PageMargins, defaults);
        QFETCH(PageMargins, minimums);
        QFETCH(PageMargins, expected);
        QFETCH(bool, message);
        // Starts as the opposite of the expected answer, so the call has to write the flag in both
        // cases, false as well as true.
        bool shown = !message;
        const PageMargins got = ResetPageSetupMargins(PageMargins{700, 710, 720, 730},
                                                      PrinterPageDefaults{result, defaults, minimums}, 2, &shown);
        QCOMPARE(got, expected);
        QCOMPARE(shown, message);
    }

    // Device values to the drawing rectangle: margins in thousandths of an
    // inch truncated to pixels, the unprintable border taken off, offsets added.
    void printRect_data()
    {
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<PageMargins>("margins");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        // Letter at 600 dpi with a 0.25 inch border (150 px), half-inch margins: 300 px.
        QTest::newRow("portrait") << false << 600 << PageMargins{500, 500, 500, 500} << 150 + 7 << 4650 + 7
                                  << 150 - 3 << 6150 - 3;
        // Left is 300 - 150 + 11 = 161 and bottom is 6600 - 300 - 150 + 13 = 6163. The landscape
        // pair of offsets is used and the portrait pair ignored.
        QTest::newRow("landscape") << true << 600 << PageMargins{500, 500, 500, 500} << 150 + 11 << 4650 + 11
                                   << 150 + 13 << 6150 + 13;
        // 333/1000 inch at 300 dpi is 99.9 px: truncated to 99.
        QTest::newRow("truncated margins") << false << 300 << PageMargins{333, 333, 333, 333} << 99 - 75 + 7
                                           << 2550 - 99 - 75 + 7 << 99 - 75 - 3 << 3300 - 99 - 75 - 3;
    }
    void printRect()
    {
        QFETCH(bool, landscape);
        QFETCH(int, dpi);
        QFETCH(PageMargins, margins);
        Settings s;
        // Four different offsets, one of them negative, so a swapped side, orientation or sign
        // changes the result.
        s.POffsetL = 7;
        s.POffsetT = -3;
        s.LOffsetL = 11;
        s.LOffsetT = 13;
        // Letter portrait sizes for both: only the offsets differ by orientation here.
        const int w = dpi * 85 / 10, h = dpi * 11, border = dpi / 4;
        const PrinterGeometry g = MakePrinterGeometry(dpi, dpi, w, h, w - 2 * border, h - 2 * border, margins, landscape);
        // The border is not an argument; it has to come out of the full and printable widths, at
        // 600 dpi (5100 - 4800) / 2 = 150.
        QCOMPARE(g.OffsetX, border);
        const PrintRect r = ComputePrintRect(g, s);
        QTEST(r.Left, "left");
        QTEST(r.Right, "right");
        QTEST(r.Top, "top");
        QTEST(r.Bottom, "bottom");
    }

    void titleBand_data()
    {
        QTest::addColumn<int>("titleHeight");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("expected");
        // A TitleHeight of 0 means the band is a fraction of the drawing area: 3000 / 10 = 300
        // here, 3000 / 8 = 375 in landscape.
        QTest::newRow("portrait fraction 10 of 3000") << 0 << false << 300;
        QTest::newRow("landscape fraction 8 of 3000") << 0 << true << 375;
        // A height other than 0 is taken as it is, and neither fraction matters.
        QTest::newRow("TitleHeight 250 portrait") << 250 << false << 250;
        QTest::newRow("TitleHeight 250 landscape") << 250 << true << 250;
    }
    // A page whose drawing area is 3000 pixels high; the first month header
    // starts where the band ends.
    void titleBand()
    {
        QFETCH(int, titleHeight);
        QFETCH(bool, landscape);
        QFETCH(int, expected);
        PrintFixture fx;
        fx.S.TitleHeight = titleHeight;
        fx.S.TtlPortFrac = 10;
        fx.S.TtlLandFrac = 8;
        // Printable and full size are equal, so there is no border. Half an inch at 600 dpi is 300
        // pixels, and 3600 - 2 × 300 leaves the 3000 that the expected bands are worked out from.
        const PrinterGeometry g =
            MakePrinterGeometry(600, 600, 4000, 3600, 4000, 3600, PageMargins{500, 500, 500, 500}, landscape);
        const PrintRect r = ComputePrintRect(g, fx.S);
        QCOMPARE(r.Bottom - r.Top, 3000);
        QCOMPARE(r.TitleBottom - r.Top, expected);

        fx.ctx.job.Title = QStringLiteral("Station 7");
        fx.ctx.job.FromMonth = 8;
        fx.ctx.job.FromYear = 2020;
        fx.ctx.job.PrnDOW = true;
        fx.ctx.job.PrnYear = true;
        fx.ctx.landscape = landscape;
        RecordingCanvas canvas;
        DrawMonthlyPage(canvas, fx.ctx, r, 0);
        const QList<CanvasOp> texts = canvas.texts();
        // Must come before texts[0], which may not be read from an empty list.
        QVERIFY(!texts.isEmpty());
        QCOMPARE(texts[0].text, QStringLiteral("Station 7"));
        QVERIFY(texts[0].opaque);
        bool found = false;
        for (const CanvasOp &t : texts) {
            if (t.text == QLatin1String("August 2020")) {
                // 300 is the top margin in pixels, so in the landscape fraction row the name sits
                // at 300 + 375 = 675.
                QCOMPARE(t.pos.y(), 300 + expected); // PrnDOW: the name sits at the header's top
                found = true;
            }
        }
        // Without this the loop would pass when no header was drawn at all.
        QVERIFY(found);
    }

    // Plain measure: a cell height c makes every character c div 2 wide.
    void shrinkFontToFit_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("below");
        QTest::addColumn<int>("expected");
        // Two characters at cell 31 are 2 × 15 = 30 wide, which fits; at 32 they are 32 wide.
        QTest::newRow("at most: 30 fits exactly") << 40 << 30 << false << 31;
        // The width must be under 30, so cells 31 and 30, both 30 wide, fail and 29 gives 28.
        QTest::newRow("below: 30 is too wide") << 40 << 30 << true << 29;
        QTest::newRow("character height start turns into a cell height") << -32 << 30 << false << 31;
        // No shrinking is needed, so the font keeps its negative character height and is not
        // turned into a cell height.
        QTest::newRow("already fits: untouched") << -16 << 40 << true << -16;
        // Even cell 1, which is 0 wide, is not below 0. Nothing can fit, and the search still ends
        // at 1.
        QTest::newRow("never below one pixel") << 40 << 0 << true << 1;
        // A font from a hostile file: found by halving, not one pixel at a time.
        QTest::newRow("page-sized font, at most") << 2000000000 << 30 << false << 31;
        QTest::newRow("page-sized character height, below") << -1000000 << 30 << true << 29;
        QTest::newRow("one pixel too big") << 32 << 30 << false << 31;
        // Cell 33 is also 32 wide, so the answer lies two steps down. With the row above, this
        // covers starts right next to the result.
        QTest::newRow("two pixels too big") << 33 << 30 << false << 31;
        QTest::newRow("down to the floor") << 1000000 << 1 << true << 1;
    }
    void shrinkFontToFit()
    {
        QFETCH(int, start);
        QFETCH(int, limit);
        QFETCH(bool, below);
        QFETCH(int, expected);
        RecordingCanvas canvas;
        CanvasFont f;
        f.height = start;
        // The fit starts from the font set on the canvas, and leaves its result there as well as
        // returning it.
        canvas.setFont(f);
        const int result = ShrinkFontToFit(canvas, QStringLiteral("69"), limit, below ? FitVariant::Below : FitVariant::AtMost);
        QCOMPARE(canvas.font().height, expected);
        QCOMPARE(result, expected);
        // Each measurement lays the text out at another size.
        QVERIFY2(canvas.measureCount() <= 64, qPrintable(QString::number(canvas.measureCount())));
    }

    void heightFit()
    {
        RecordingCanvas canvas;
        CanvasFont f;
        f.height = 100;
        canvas.setFont(f);
        // Height is the cell height itself, hence 60. Fitting the width instead would stop at 61,
        // where two characters of 30 make 60.
        ShrinkFontToFit(canvas, QStringLiteral("69"), 60, FitVariant::AtMost, FitExtent::Height);
        QCOMPARE(canvas.font().height, 60);
    }

    // One Percent key feeds both the fit and the cap; the title band shows both.
    void percentKey_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<bool>("scaled");
        QTest::addColumn<int>("fit");
        QTest::addColumn<int>("cap");
        QTest::addColumn<int>("titleHeight");
        // Band 300: scaled height Trunc(300 x fit / 100); an unscaled 72-point
        // title (600 px, cell 750) is capped at Trunc(300 x cap / 100).
        QTest::newRow("Percent=80 scaled") << QByteArray("Percent=80\n") << true << 80 << 80 << 240;
        QTest::newRow("Percent=80 capped") << QByteArray("Percent=80\n") << false << 80 << 80 << 240;
        // Without the key the two percentages differ: the fit gives 300 × 90 / 100 = 270 and the
        // cap 300 × 96 / 100 = 288.
        QTest::newRow("no key scaled") << QByteArray() << true << 90 << 96 << 270;
        QTest::newRow("no key capped") << QByteArray() << false << 90 << 96 << 288;
    }
    void percentKey()
    {
        QFETCH(QByteArray, config);
        QFETCH(bool, scaled);
        const QString path = TestSupport::scratchFile(QStringLiteral("percent"), QStringLiteral("p.ini"));
        QVERIFY(TestSupport::writeFile(path, "[Config]\n" + config + "[Fonts]\nTtlFontSize=72\n"));
        PrintFixture fx;
        QVERIFY(LoadSettings(path, fx.S, true));
        QTEST(fx.S.FitPercent, "fit");
        QTEST(fx.S.CapPercent, "cap");
        // Set after LoadSettings, so that loading the file cannot replace the row's choice.
        fx.S.ScalePrnFont = scaled;
        RecordingCanvas canvas;
        // One letter in a band 6000 wide leaves only the height of 300 to limit the font.
        DrawTitleBand(canvas, fx.refresh(), 0, 6000, 0, 300, QStringLiteral("T"), QString(), true);
        const QList<CanvasOp> texts = canvas.texts();
        QCOMPARE(texts.size(), 1);
        QTEST(texts[0].font.height, "titleHeight");
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
TK_TEST_CLASS(GeometryTests)
#include "tst_geometry.moc"
