// Real pages: tarnwick --print writes a PDF without a display; poppler's
// pdftoppm, pdftotext and pdfinfo read it back. Cell positions are computed
// here from the page size: Letter at 600 dpi, half-inch margins.
#include "ProgramRun.h"
#include "TestSupport.h"
#include "events/EventFile.h"
#include "printing/PrintCommandLine.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <qplatformdefs.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Core;

using namespace Tarnwick;

namespace {

using namespace PrintTests;




// Runs the built program on small schedule files and judges the PDFs by their pixels, words, page
// counts and metadata. init() gives each test a fresh folder holding those files, which is also
// the working folder of tarnwick(), so tests name files relatively. render(), text() and info()
// then turn a PDF into an image, its words and its properties. Pixel tests work out where a day
// must lie in 600 dpi units, scale that to the rendered resolution and count pixels near the
// colour platoonColor() expects. Other tests cover exit codes, messages, devices and standard
// output.
int colorDistance(QRgb a, const QColor &b)
{
    return qAbs(qRed(a) - b.red()) + qAbs(qGreen(a) - b.green()) + qAbs(qBlue(a) - b.blue());
}

// Pixels of the rectangle (in image pixels) within a small distance of the colour.
int pixelsNear(const QImage &image, const QRect &rect, const QColor &color)
{
    int n = 0;
    // Clipping keeps QImage::pixel() inside the image. A rectangle wholly outside becomes empty,
    // with its bottom above its top, so the loops don't run and the count is 0.
    const QRect r = rect.intersected(image.rect());
    // The distance adds up three channel differences, from 0 to 765. Below 90 a pixel still counts
    // with slight blending: (255, 60, 20) is 80 from red. A half-blended edge such as (255, 128,
    // 128) is 256 away and is left out.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (colorDistance(image.pixel(x, y), color) < 90)
                ++n;
    return n;
}

// Any two of these differ by 510 in colorDistance(), far more than twice the limit of 90, so one
// pixel can't count for two platoons.
const QColor Red(255, 0, 0), Blue(0, 0, 255), Lime(0, 255, 0);

// Works out the expected colour without the program's own code, from the schedule in abc.ini:
// three platoons taking turns day by day from 1 January 2020. 1 August 2020 is 213 days later, and
// 213 % 3 = 0 gives Red. Use it for dates from that start on; before it the remainder turns
// negative and no longer matches the cases.
QColor platoonColor(const QDate &d)
{
    switch (QDate(2020, 1, 1).daysTo(d) % 3) {
    case 0: return Red;
    case 1: return Blue;
    default: return Lime;
    }
}

// ASCII text as UTF-16 after its byte-order mark, spelt byte by byte.
QByteArray asciiToUtf16(const QByteArray &ascii, bool littleEndian)
{
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    // Each character becomes two bytes, the zero byte last for little endian and first for big
    // endian: 'A' gives 41 00 or 00 41. The zero is added as a single char, because a "\0" string
    // literal would count as empty and add nothing. Characters outside ASCII don't fit this
    // scheme.
    for (const char c : ascii)
        out += littleEndian ? QByteArray(1, c) + '\0' : '\0' + QByteArray(1, c);
    return out;
}

// A schedule file with every number of the print and display settings at
// one end of 32 bits (or far beyond any percentage and font size), and
// texts of a million characters.
QByteArray hostileSchedule(bool high)
{
    const QByteArray extreme = high ? "2147483647" : "-2147483648";
    const QByteArray huge = high ? "100000" : "-100000";
    // The counts go to the extreme while the rotation text stays three letters long, so they
    // disagree with it as well. StartDate stays readable on purpose: a date that can't be read
    // ends the job with exit 1, as bad.ini shows, and nothing would be printed.
    QByteArray ini = "[Shift Schedule]\r\nNumberOfPlatoons=" + extreme + "\r\nDaysInRotation=" + extreme
                     + "\r\nShiftRotation=ABC\r\nStartDate=1/1/2020\r\n[Config]\r\nEpoch=" + extreme
                     + "\r\nCenterDate=0\r\nShowMsgs=1\r\nPrnPltLegend=1\r\n";
    for (const char *key : {"FormWidth", "FormHeight", "TtlPortFrac", "TtlLandFrac", "TitleHeight", "Gutter", "Skoshi",
                            "BusPortFrac", "BusLandFrac", "WalPortTop", "WalPortLeft", "WalLandTop", "WalLandLeft",
                            "BCOffset", "POffsetL", "POffsetT", "LOffsetL", "LOffsetT"})
        ini += key + QByteArray("=") + extreme + "\r\n";
    ini += "Percent=" + huge + "\r\nPercentS=" + huge + "\r\n";
    // Ten keys take this text, so the schedule file grows to about 10 MB. W is a wide letter,
    // which makes the text hard to fit anywhere.
    const QByteArray million(1000 * 1000, 'W');
    for (const char *key : {"Title", "WalTitle1", "WalTitle2", "WalTitle3", "WalTitle4", "WalTitle5", "WalTitle6",
                            "WalletStr", "Ellipsis", "Asterisk"})
        ini += key + QByteArray("=") + million + "\r\n";
    ini += "[Fonts]\r\n";
    for (const char *font : {"Ttl", "Hdr", "MaxH", "Cal", "MaxC", "Msg", "MaxM", "DOW", "MaxD", "Wal"})
        ini += font + QByteArray("FontSize=") + huge + "\r\n";
    return ini;
}

} // namespace

// QtTest runs the private slots as tests; the helpers above them are ordinary members and stay out
// of that. dir is set by init(), so the helpers work from there on, but not yet in the _data()
// functions, which run before it.
class PdfTests : public QObject {
    Q_OBJECT
    QString dir;

    Run tarnwick(const QStringList &args) { return runTool(QStringLiteral(TK_TARNWICK), args, dir); }

    // Renders one page, counted from 1, and returns it as RGB32 so that pixels can be read without
    // regard to the PNG's own format. A null image means that pdftoppm failed, so callers check
    // isNull() first. The image is in memory on return, and the next call may reuse the same file
    // name.
    QImage render(const QString &pdf, int page, int dpi)
    {
        const QString prefix = dir + QStringLiteral("/page");
        // Without this, a run that wrote nothing could leave the page of an earlier call to be
        // read as the new one. With -singlefile pdftoppm adds no page number, so the name is
        // exactly the prefix plus .png.
        QFile::remove(prefix + QStringLiteral(".png"));
        const Run r = runTool(QStringLiteral("pdftoppm"),
                              {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                               QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"),
                               QStringLiteral("-singlefile"), pdf, prefix},
                              dir);
        if (r.code != 0)
            return {};
        return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    }
    // The "-" sends the words to standard output. They come in reading order without the page's
    // layout, so tests look for words and count them rather than rely on where they stand.
    QString text(const QString &pdf)
    {
        return runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, dir).out;
    }
    // Gives pdfinfo's lines, such as the title, "Pages:" and "Page size:". Tests match them with
    // \s+ because the values are padded into a column.
    QString info(const QString &pdf) { return runTool(QStringLiteral("pdfinfo"), {pdf}, dir).out; }

private slots:
    // A failure here makes QtTest skip the rest of the class, so a missing tool is reported once
    // with its remedy instead of as a puzzling failure in each test.
    void initTestCase()
    {
        for (const char *tool : {"pdftoppm", "pdftotext", "pdfinfo"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                     "poppler-utils is missing: run ./test.sh, which installs it");
    }

    void init()
    {
        // QtTest calls init() before every data row too, and the rows of one test share the folder
        // named after the function. Emptying it keeps one row's PDF from being taken for the next
        // row's result, which the checks that a file does not exist depend on.
        dir = TestSupport::scratchDir() + QStringLiteral("/pdf-") + QString::fromLatin1(QTest::currentTestFunction());
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir));
        const QByteArray abc = "[Shift Schedule]\r\nNumberOfPlatoons=3\r\nDaysInRotation=3\r\n"
                               "ShiftRotation=ABC\r\nStartDate=1/1/2020\r\n"
                               "[Config]\r\nPrnPltLegend=1\r\nCenterDate=0\r\nShowMsgs=1\r\n";
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/abc.ini"), abc));
        // The same as Windows Notepad saves it as "Unicode" and as "Unicode big endian".
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/abc-utf16le.ini"), asciiToUtf16(abc, true)));
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/abc-utf16be.ini"), asciiToUtf16(abc, false)));
        // The length is given because the text holds a zero byte: built from the literal alone,
        // the array would end after "[Shift". The 18 bytes are 15 up to the end of "Schedule",
        // then the bracket, CR and LF.
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/binary.ini"), QByteArray("[Shift\0Schedule]\r\n", 18)));
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/bad.ini"), "[Shift Schedule]\r\nStartDate=someday\r\n"));
    }

    // August 2020, portrait Letter, no title: drawing area 300..4800 x 300..6300, header
    // 857 high, cells 642 x 857. Every day number in its platoon's colour,
    // and no other platoon's colour in its cell.
    // The built-in rotation would colour other days: a schedule file in
    // UTF-16 is read as the text it holds.
    void monthlyColoursAtCells_data()
    {
        // The rows hold the same schedule in three encodings, so one set of expected colours
        // serves them all.
        QTest::addColumn<QString>("schedule");
        QTest::newRow("ascii") << QStringLiteral("abc.ini");
        QTest::newRow("utf-16 le") << QStringLiteral("abc-utf16le.ini");
        QTest::newRow("utf-16 be") << QStringLiteral("abc-utf16be.ini");
    }
    void monthlyColoursAtCells()
    {
        QFETCH(QString, schedule);
        const QString pdf = dir + QStringLiteral("/aug.pdf");
        // The date lies in the middle of the month, yet the whole of August must come out, as the
        // loop over 31 days checks. The empty --title leaves out the title band; with one, the
        // cells would start lower than the positions used below.
        const Run r = tarnwick({QStringLiteral("--print"), QStringLiteral("monthly"), QStringLiteral("--pdf"), pdf,
                                QStringLiteral("--ini"), schedule, QStringLiteral("--from"),
                                QStringLiteral("2020-08-15"), QStringLiteral("--title"), QString()});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Standard error may carry messages of other origin, so it need not be empty; what must
        // not appear is a line of the program's own, marked by its name.
        QVERIFY(r.err.isEmpty() || !r.err.contains(QStringLiteral("tarnwick:")));
        const int dpi = 100;
        const QImage page = render(pdf, 1, dpi);
        QVERIFY(!page.isNull());
        QCOMPARE(page.size(), QSize(850, 1100));
        // Turns 600 dpi units into pixels, rounding down: the margin of 300 becomes 50 and a cell
        // width of 642 becomes 107.
        const auto px = [dpi](int device) { return device * dpi / 600; };
        for (int day = 1; day <= 31; ++day) {
            // Cells are numbered row by row from 0, with Sunday in column 0. The 1st is cell 6,
            // the last column of the first row, with its corner at x = 300 + 6 x 642 = 4152 and y
            // = 1157. The 31st is cell 36, column 1 of row 5.
            const int cell = day + 5; // 1 August 2020 is a Saturday
            const int x0 = 300 + cell % 7 * 642, y0 = 1157 + cell / 7 * 857;
            // Two pixels are taken off each side so that grid lines, rounding and the neighbour's
            // blended edges stay out. The check for other colours allows not a single pixel, so
            // the margin matters.
            const QRect inside(QPoint(px(x0) + 2, px(y0) + 2), QPoint(px(x0 + 642) - 2, px(y0 + 857) - 2));
            const QColor expected = platoonColor(QDate(2020, 8, day));
            QVERIFY2(pixelsNear(page, inside, expected) > 40, qPrintable(QStringLiteral("day %1").arg(day)));
            for (const QColor &other : {Red, Blue, Lime})
                if (other != expected)
                    QVERIFY2(pixelsNear(page, inside, other) == 0, qPrintable(QStringLiteral("day %1").arg(day)));
        }
        // Cells before the 1st and after the 31st hold no platoon colour,
        // except the legend in the last cell.
        for (int cell : {0, 5, 37, 39}) {
            // Cells 0 and 5 come before the 1st in cell 6; 37 and 39 come after the 31st in cell
            // 36. Cell 41 is left to the legend check.
            const int x0 = 300 + cell % 7 * 642, y0 = 1157 + cell / 7 * 857;
            const QRect inside(QPoint(px(x0) + 2, px(y0) + 2), QPoint(px(x0 + 642) - 2, px(y0 + 857) - 2));
            for (const QColor &c : {Red, Blue, Lime})
                QCOMPARE(pixelsNear(page, inside, c), 0);
        }
        // Cell 41 is column 6 of row 5. Its far corner is the frame itself, 4800 and 6300, since
        // whole cells fall a little short of it: 300 + 7 x 642 = 4794 and 1157 + 6 x 857 = 6299.
        const QRect legend(QPoint(px(300 + 6 * 642) + 2, px(1157 + 5 * 857) + 2), QPoint(px(4800) - 2, px(6300) - 2));
        for (const QColor &c : {Red, Blue, Lime})
            QVERIFY(pixelsNear(page, legend, c) > 10);

        const QString words = text(pdf);
        QVERIFY2(words.contains(QStringLiteral("August 2020")), qPrintable(words));
        QVERIFY(words.contains(QStringLiteral("Tarnwick\u00AE")));
        QVERIFY(info(pdf).contains(QStringLiteral("Tarnwick - Monthly")));
    }

    // Every number of the schedule file at an end of 32 bits, titles of a
    // million characters: each format prints its page (one page took
    // minutes, and the arithmetic overflowed; the sanitizer build stops at
    // any overflow, so this ends with exit 0 only when none happens).
    void hostileSettingsStillPrint_data()
    {
        // Five formats at both ends of the range make ten rows, named like "monthly, high".
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("high");
        for (const char *format : {"monthly", "annual", "organizer", "wallet", "folded"})
            for (const bool high : {true, false})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(format),
                                                                      high ? QStringLiteral("high") : QStringLiteral("low"))))
                    << QString::fromLatin1(format) << high;
    }
    void hostileSettingsStillPrint()
    {
        QFETCH(QString, format);
        QFETCH(bool, high);
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/hostile.ini"), hostileSchedule(high)));
        const QString cds = dir + QStringLiteral("/hostile.cds");
        std::vector<EventRecord> records;
        // Twelve wide messages on each of three days, 36 records in all, so that the pages have
        // far more text to fit than room for it.
        for (int day = 1; day <= 3; ++day)
            for (int i = 0; i < 12; ++i) {
                EventRecord e;
                e.date = DMYToStDate(day, 3, 2025, 0);
                e.msg = QString(40, QLatin1Char('M'));
                e.pri = QStringLiteral("1");
                records.push_back(e);
            }
        QString error;
        QVERIFY2(EventFile::write(cds, records, EvtRptName, &error), qPrintable(error));
        const QString pdf = dir + QStringLiteral("/hostile.pdf");
        QStringList args = {QStringLiteral("--print"), format, QStringLiteral("--pdf"), pdf, QStringLiteral("--ini"),
                            QStringLiteral("hostile.ini"), QStringLiteral("--events"), cds, QStringLiteral("--from")};
        // The organizer takes days where the other formats take a month. Naming 1 March as both
        // ends keeps the job to a single sheet, the 1st and the 2nd, after the range is widened.
        args << (format == QLatin1String("organizer") ? QStringLiteral("2025-03-01") : QStringLiteral("2025-03"));
        if (format == QLatin1String("organizer"))
            args << QStringLiteral("--to") << QStringLiteral("2025-03-01");
        const Run r = tarnwick(args);
        // Cut to 4000 characters so that a message repeating one of the huge texts can't flood the
        // test log.
        QVERIFY2(r.code == 0, qPrintable(r.err.left(4000)));
        // A first digit from 1 to 9 rules out a document of no pages without fixing how many there
        // are.
        QVERIFY2(info(pdf).contains(QRegularExpression(QStringLiteral("Pages:\\s+[1-9]"))), qPrintable(info(pdf)));
    }

    // Every printed day cell has all four of its lines: the block's frame
    // and the grid between, on the page at 600 dpi (the lines are a quarter
    // point wide). Cells follow from the page: half-inch margins, the title
    // band a tenth of the height, the month header a seventh of the rest.
    void everyPrintedCellHasItsFourLines_data()
    {
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<bool>("title");
        QTest::newRow("portrait") << false << false;
        QTest::newRow("portrait with a title") << false << true;
        QTest::newRow("landscape") << true << false;
        QTest::newRow("landscape with a title") << true << true;
    }
    void everyPrintedCellHasItsFourLines()
    {
        QFETCH(bool, landscape);
        QFETCH(bool, title);
        const QString pdf = dir + QStringLiteral("/lines.pdf");
        QStringList args = {QStringLiteral("--print"), QStringLiteral("monthly"), QStringLiteral("--pdf"), pdf,
                            QStringLiteral("--ini"), QStringLiteral("abc.ini"), QStringLiteral("--from"),
                            QStringLiteral("2020-08"), QStringLiteral("--title"),
                            title ? QStringLiteral("Engine 4") : QString()};
        if (landscape)
            args << QStringLiteral("--landscape");
        const Run r = tarnwick(args);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Calls pdftoppm directly instead of render(), because this needs grey levels at 600 dpi:
        // one pixel is then one device unit, and the positions below need no scaling or rounding.
        const Run png = runTool(QStringLiteral("pdftoppm"),
                                {QStringLiteral("-r"), QStringLiteral("600"), QStringLiteral("-gray"), QStringLiteral("-png"),
                                 QStringLiteral("-singlefile"), pdf, dir + QStringLiteral("/lines")},
                                dir);
        QCOMPARE(png.code, 0);
        // A page at 600 dpi is more than the reader takes by default.
        const int limit = QImageReader::allocationLimit();
        // The limit is in megabytes. A Letter page of 5100 x 6600 pixels at four bytes each takes
        // about 128.4 MB, just over Qt 6's default of 128.
        QImageReader::setAllocationLimit(512);
        const QImage page = QImage(dir + QStringLiteral("/lines.png")).convertToFormat(QImage::Format_Grayscale8);
        // The limit holds for the whole process, so it goes back before the next check: a failing
        // QVERIFY returns from the function at once and would leave the raised value to later
        // tests.
        QImageReader::setAllocationLimit(limit);
        QVERIFY(!page.isNull());
        const int width = landscape ? 6600 : 5100, height = landscape ? 5100 : 6600;
        QCOMPARE(page.size(), QSize(width, height));
        // In portrait without a title, top is 300, cellTop 300 + 6000 / 7 = 1157, colW 642 and
        // rowH 857. With a title the band takes 600, so top is 900, cellTop 900 + 5400 / 7 = 1671
        // and rowH 771.
        const int left = 300, right = width - 300, bottom = height - 300;
        const int top = 300 + (title ? (bottom - 300) / 10 : 0);
        const int cellTop = top + (bottom - top) / 7;
        const int colW = (right - left) / 7, rowH = (bottom - cellTop) / 6;
        // Integer division leaves a remainder, so the last line is taken from the frame and not
        // from the column width: seven columns of 642 end at 4794, six units short of 4800, beyond
        // the 3 pixels that crossesX() looks either way. The row positions follow the same rule.
        const auto lineX = [&](int col) { return col == 7 ? right : left + col * colW; };
        const auto lineY = [&](int row) { return row == 6 ? bottom : cellTop + row * rowH; };
        // A line passes a point when a dark pixel lies within 3 pixels across it.
        const auto dark = [&](int x, int y) { return page.constScanLine(y)[x] < 110; };
        // Steps sideways and so finds an upright line near x. crossesY() is its counterpart,
        // stepping up and down to find a level one. Using the wrong one would run along a line
        // instead of across it.
        const auto crossesX = [&](int x, int y) {
            for (int d = -3; d <= 3; ++d)
                if (dark(x + d, y))
                    return true;
            return false;
        };
        const auto crossesY = [&](int x, int y) {
            for (int d = -3; d <= 3; ++d)
                if (dark(x, y + d))
                    return true;
            return false;
        };
        for (int row = 0; row < 6; ++row) {
            for (int col = 0; col < 7; ++col) {
                const int l = lineX(col), rgt = lineX(col + 1), t = lineY(row), b = lineY(row + 1);
                const QString where = QStringLiteral("cell %1,%2").arg(col).arg(row);
                // Samples each side at nine points, from one tenth to nine tenths of its length,
                // so a line that is broken or stops early is noticed. The corners are left out
                // because the line crossing there would count as a hit for a side that is missing.
                for (int k = 1; k <= 9; ++k) {
                    const int x = l + (rgt - l) * k / 10, y = t + (b - t) * k / 10;
                    QVERIFY2(crossesY(x, t), qPrintable(where + QStringLiteral(" top")));
                    QVERIFY2(crossesY(x, b), qPrintable(where + QStringLiteral(" bottom")));
                    QVERIFY2(crossesX(l, y), qPrintable(where + QStringLiteral(" left")));
                    QVERIFY2(crossesX(rgt, y), qPrintable(where + QStringLiteral(" right")));
                }
                // And no line through its middle.
                QVERIFY2(!crossesX((l + rgt) / 2, b - (b - t) / 8), qPrintable(where + QStringLiteral(" middle")));
            }
        }
    }

    // A year of pages; the event file is read and left exactly as it was.
    void yearWithEvents()
    {
        const QString cds = dir + QStringLiteral("/crew.cds");
        std::vector<EventRecord> records;
        EventRecord drill;
        drill.date = DMYToStDate(12, 3, 2021, 0);
        drill.msg = QStringLiteral("Pumper drill");
        drill.pri = QStringLiteral("1");
        records.push_back(drill);
        EventRecord party;
        party.date = DMYToStDate(24, 12, 2021, 0);
        party.msg = QStringLiteral("Station party");
        party.pri = QStringLiteral("2");
        records.push_back(party);
        QString error;
        QVERIFY2(EventFile::write(cds, records, EvtRptName, &error), qPrintable(error));
        // Taken after the test's own write and before the program runs. Comparing the time as well
        // as the bytes also catches a file rewritten with the same content.
        const QByteArray before = TestSupport::readFile(cds);
        const QDateTime modified = QFileInfo(cds).lastModified();

        const QString pdf = dir + QStringLiteral("/year.pdf");
        const Run r = tarnwick({QStringLiteral("--print"), QStringLiteral("monthly"), QStringLiteral("--pdf"), pdf,
                                QStringLiteral("--ini"), QStringLiteral("abc.ini"), QStringLiteral("--events"), cds,
                                QStringLiteral("--from"), QStringLiteral("2021-01"), QStringLiteral("--to"),
                                QStringLiteral("2021-12"), QStringLiteral("--title"), QStringLiteral("Engine 4"),
                                QStringLiteral("--paper"), QStringLiteral("a4"), QStringLiteral("--landscape")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(TestSupport::readFile(cds), before);
        QCOMPARE(QFileInfo(cds).lastModified(), modified);
        const QString pages = info(pdf);
        // The line end in the pattern makes the number complete, so that 120 pages would not pass
        // for 12.
        QVERIFY2(pages.contains(QRegularExpression(QStringLiteral("Pages:\\s+12\\n"))), qPrintable(pages));
        // A4 is 595 x 842 points; landscape swaps the two.
        QVERIFY(pages.contains(QRegularExpression(QStringLiteral("Page size:\\s+842 x 595"))));
        const QString words = text(pdf);
        // One title on each of the twelve pages: a lower count means a page lost its title, a
        // higher one that it was printed twice somewhere.
        QCOMPARE(words.count(QStringLiteral("Engine 4")), 12);
        for (const QString &month : {QStringLiteral("January 2021"), QStringLiteral("June 2021"),
                                     QStringLiteral("December 2021")})
            QVERIFY2(words.contains(month), qPrintable(month));
        QVERIFY(words.contains(QStringLiteral("Pumper drill")));
        QVERIFY(words.contains(QStringLiteral("Station party")));
        // Landscape monthly pages name the days in full.
        QVERIFY(words.contains(QStringLiteral("Wednesday")));
    }

    void annualPage()
    {
        const QString pdf = dir + QStringLiteral("/annual.pdf");
        // Starting in July shows that the year runs twelve months from --from instead of from
        // January, so it must reach June 2022 and stop before July 2022.
        const Run r = tarnwick({QStringLiteral("--print"), QStringLiteral("annual"), QStringLiteral("--pdf"), pdf,
                                QStringLiteral("--ini"), QStringLiteral("abc.ini"), QStringLiteral("--from"),
                                QStringLiteral("2021-07"), QStringLiteral("--title"), QString()});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(info(pdf).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
        QVERIFY(info(pdf).contains(QStringLiteral("Tarnwick - Annual")));
        const QString words = text(pdf);
        for (const QString &month : {QStringLiteral("July 2021"), QStringLiteral("December 2021"),
                                     QStringLiteral("January 2022"), QStringLiteral("June 2022")})
            QVERIFY2(words.contains(month), qPrintable(month));
        QVERIFY(!words.contains(QStringLiteral("July 2022")));
        // Portrait, no title: 3 x 4 blocks; July's cells at block (0, 0). Blocks are
        // (4520 div 3) - 20 = 1486 wide and (6020 div 4) - 20 = 1485 high, the
        // header 212, cells 212 x 212; 1 July 2021 is a Thursday (cell 4).
        const int dpi = 150;
        const QImage page = render(pdf, 1, dpi);
        QVERIFY(!page.isNull());
        const auto px = [dpi](int device) { return device * dpi / 600; };
        for (int day : {1, 2, 3, 10, 31}) {
            // The 1st falls in cell 4, so its corner is at x = 300 + 4 x 212 = 1148 and y = 512.
            // The 31st is cell 34, column 6 of row 4. A cell is 53 pixels wide at 150 dpi, which
            // is why the inset and the number of pixels asked for are smaller than on the monthly
            // page.
            const int cell = day + 3;
            const int x0 = 300 + cell % 7 * 212, y0 = 300 + 212 + cell / 7 * 212;
            const QRect inside(QPoint(px(x0) + 1, px(y0) + 1), QPoint(px(x0 + 212) - 1, px(y0 + 212) - 1));
            QVERIFY2(pixelsNear(page, inside, platoonColor(QDate(2021, 7, day))) > 5,
                     qPrintable(QStringLiteral("day %1").arg(day)));
        }
    }

    // Exit code 2 goes with a command line that is itself wrong: an impossible date, an unknown
    // format or paper, or no --pdf. Code 1 goes with a well-formed command whose job fails, on a
    // file, a folder or a reversed range. Messages are matched as parts of standard error, so each
    // row names just the piece that identifies its cause.
    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const QString out = QStringLiteral("out.pdf");
        // The folder init() makes for this test, as the program sees it.
        const QString dir = QDir(TestSupport::scratchDir()).canonicalPath() + QStringLiteral("/pdf-failures");
        QTest::newRow("missing schedule") << QStringList{"--print", "monthly", "--pdf", out, "--ini", "nope.ini"} << 1
                                          << QStringLiteral("does not exist");
        QTest::newRow("bad start date") << QStringList{"--print", "monthly", "--pdf", out, "--ini", "bad.ini"} << 1
                                        << QStringLiteral("Unable to recognize StartDate");
        QTest::newRow("schedule file that is not text")
            << QStringList{"--print", "monthly", "--pdf", out, "--ini", "binary.ini"} << 1
            << QStringLiteral("%1/binary.ini\" is not a text file").arg(dir);
        QTest::newRow("missing event file")
            << QStringList{"--print", "annual", "--pdf", out, "--ini", "abc.ini", "--events", "none.cds"} << 1
            << QStringLiteral("does not exist");
        // The file exists and can be read but holds a schedule, so the row expects the message to
        // name the file at fault.
        QTest::newRow("event file that is not one")
            << QStringList{"--print", "annual", "--pdf", out, "--ini", "abc.ini", "--events", "abc.ini"} << 1
            << QStringLiteral("abc.ini");
        QTest::newRow("month 13") << QStringList{"--print", "monthly", "--pdf", out, "--from", "2020-13"} << 2
                                  << QStringLiteral("--from");
        // The text has the right shape and each number is possible by itself; the date as a whole
        // is not. The message must name the option it came from, here --to.
        QTest::newRow("31 February") << QStringList{"--print", "monthly", "--pdf", out, "--to", "2021-02-31"} << 2
                                     << QStringLiteral("--to");
        QTest::newRow("unknown format") << QStringList{"--print", "weekly", "--pdf", out} << 2
                                        << QStringLiteral("monthly, annual, organizer, wallet or folded");
        QTest::newRow("organizer dates backwards")
            << QStringList{"--print", "organizer", "--pdf", out, "--ini", "abc.ini", "--from", "2025-06-20", "--to",
                           "2025-06-10"}
            << 1 << QStringLiteral("Please reset from/to dates");
        QTest::newRow("no output") << QStringList{"--print", "monthly"} << 2 << QStringLiteral("--pdf");
        QTest::newRow("folder that does not exist")
            << QStringList{"--print", "monthly", "--pdf", "no/such/folder/out.pdf", "--ini", "abc.ini"} << 1
            << QStringLiteral("cannot write %1/no/such/folder/out.pdf: the folder %1/no/such/folder does not exist").arg(dir);
        QTest::newRow("output is a folder") << QStringList{"--print", "monthly", "--pdf", ".", "--ini", "abc.ini"} << 1
                                            << QStringLiteral("cannot write %1: it is a folder, not a file").arg(dir);
        QTest::newRow("schedule file is a folder")
            << QStringList{"--print", "monthly", "--pdf", out, "--ini", "."} << 1
            << QStringLiteral("the schedule file %1 is a folder, not a file").arg(dir);
        QTest::newRow("event file is a folder")
            << QStringList{"--print", "annual", "--pdf", out, "--ini", "abc.ini", "--events", "."} << 1
            << QStringLiteral("the event file %1 is a folder, not a file").arg(dir);
        // A file in a folder where no file can be made (the kernel's own).
        if (QFileInfo(QStringLiteral("/proc/version")).isFile())
            QTest::newRow("output in a folder that takes no new file")
                << QStringList{"--print", "monthly", "--pdf", "/proc/version", "--ini", "abc.ini"} << 1
                << QStringLiteral("cannot write /proc/version: no new file can be made in its folder /proc");
        QTest::newRow("bad paper") << QStringList{"--print", "monthly", "--pdf", out, "--paper", "legal"} << 2
                                   << QStringLiteral("--paper");
    }
    // Organizer, 4-7 March 2025: six pages 3..8 March; the day number in its
    // platoon's colour at the front's and the back's place (Letter, drawing
    // area 300..4800 x 300..6300: centres at 300 + 3 x 1125 and 300 + 1125, y 1050).
    void organizerPages()
    {
        const QString pdf = dir + QStringLiteral("/org.pdf");
        const Run r = tarnwick({QStringLiteral("--print"), QStringLiteral("organizer"), QStringLiteral("--pdf"), pdf,
                                QStringLiteral("--ini"), QStringLiteral("abc.ini"), QStringLiteral("--from"),
                                QStringLiteral("2025-03-04"), QStringLiteral("--to"), QStringLiteral("2025-03-07")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QString meta = info(pdf);
        QVERIFY2(meta.contains(QRegularExpression(QStringLiteral("Pages:\\s+6\\n"))), qPrintable(meta));
        QVERIFY(meta.contains(QStringLiteral("Tarnwick - Organizer")));
        const QString words = text(pdf);
        // February and April are expected beside March because the pages also show the
        // neighbouring months. Monday the 3rd and Saturday the 8th lie outside the requested days,
        // so finding them shows that the range was widened.
        for (const char *w : {"Monday", "Tuesday", "Saturday", "March 2025", "February 2025", "April 2025",
                              "www.bramholt.example"})
            QVERIFY2(words.contains(QString::fromLatin1(w)), w);
        const int dpi = 100;
        const auto px = [dpi](int device) { return device * dpi / 600; };
        for (int page : {1, 2}) {
            const QImage image = render(pdf, page, dpi);
            QVERIFY(!image.isNull());
            // Page 1 is the 3rd, a front with its number centred at 300 + 3 x 1125 = 3675; page 2
            // is the 4th, a back with the centre at 1425. The rectangle reaches 500 units to the
            // sides and 360 up and down from there, so a number on the wrong half of the page is
            // missed and the check fails.
            const int cx = page == 1 ? 300 + 3 * 1125 : 300 + 1125;
            const QRect number(QPoint(px(cx - 500), px(1050 - 360)), QPoint(px(cx + 500), px(1050 + 360)));
            const QColor colour = platoonColor(QDate(2025, 3, 2 + page));
            QVERIFY2(pixelsNear(image, number, colour) > 300, qPrintable(QStringLiteral("page %1").arg(page)));
        }
    }

    // Wallet: the fronts in FILE, the backs in FILE-back; ten cards inside
    // the sheet's fixed margins (3/4 inch at the sides, 1/2 inch top and
    // bottom), each with every platoon's colour.
    void walletSheets()
    {
        const QString pdf = dir + QStringLiteral("/cards.pdf");
        const Run r = tarnwick({QStringLiteral("--print"), QStringLiteral("wallet"), QStringLiteral("--pdf"), pdf,
                                QStringLiteral("--ini"), QStringLiteral("abc.ini"), QStringLiteral("--from"),
                                QStringLiteral("2025-03")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The name of the second file is the first one's with "-back" put before the suffix.
        const QString back = dir + QStringLiteral("/cards-back.pdf");
        QVERIFY(QFileInfo::exists(back));
        QVERIFY(info(pdf).contains(QStringLiteral("Tarnwick - Wallet")));
        QVERIFY(info(back).contains(QStringLiteral("Tarnwick - Wallet")));
        const QString front = text(pdf), rear = text(back);
        // The twelve months from --from are split between the sides, March to August in front and
        // September to February behind. The checks for months that must be absent would notice
        // both halves landing on one side.
        QVERIFY(front.contains(QStringLiteral("March")) && front.contains(QStringLiteral("August")));
        QVERIFY(!front.contains(QStringLiteral("September")));
        QVERIFY(rear.contains(QStringLiteral("September")) && rear.contains(QStringLiteral("February")));
        QVERIFY(!rear.contains(QStringLiteral("March")));

        const QImage sheet = render(pdf, 1, 100);
        QCOMPARE(sheet.size(), QSize(850, 1100));
        // At 100 dpi the margins are 75 and 50 pixels, which leaves 700 x 1000 for the cards: two
        // columns of 350 and five rows of 200.
        const QRect cards(QPoint(75, 50), QPoint(775, 1050));
        int outside = 0;
        // Counts whatever is not nearly white beyond the card area, with two pixels of tolerance
        // for lines drawn on its edge and their blending. One stray mark in the margins is enough
        // to fail.
        for (int y = 0; y < sheet.height(); ++y)
            for (int x = 0; x < sheet.width(); ++x)
                if (!cards.adjusted(-2, -2, 2, 2).contains(x, y) && qGray(sheet.pixel(x, y)) < 250)
                    ++outside;
        QCOMPARE(outside, 0);
        for (int i = 0; i < 10; ++i) {
            // Cards are numbered down the first column and then down the second: card 7 is column
            // 1, row 2, with its corner at (425, 450).
            const QRect card(QPoint(75 + (i / 5) * 350, 50 + (i % 5) * 200), QSize(350, 200));
            for (const QColor &c : {Red, Blue, Lime})
                QVERIFY2(pixelsNear(sheet, card.adjusted(2, 2, -2, -2), c) > 50,
                         qPrintable(QStringLiteral("card %1").arg(i)));
        }
    }

    // The booklet: three pages a side, February/November first, December/January last.
    void foldedBooklet()
    {
        const QString pdf = dir + QStringLiteral("/booklet.pdf");
        const Run r = tarnwick({QStringLiteral("--print"), QStringLiteral("folded"), QStringLiteral("--pdf"), pdf,
                                QStringLiteral("--ini"), QStringLiteral("abc.ini"), QStringLiteral("--from"),
                                QStringLiteral("2025-01"), QStringLiteral("--landscape")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QString back = dir + QStringLiteral("/booklet-back.pdf");
        for (const QString &f : {pdf, back}) {
            const QString meta = info(f);
            QVERIFY2(meta.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))), qPrintable(meta));
            QVERIFY(meta.contains(QStringLiteral("Tarnwick - Folded")));
        }
        // Calls pdftotext directly because text() reads the whole file, while the months matter
        // page by page here: -f and -l limit it to one page.
        const QString first = runTool(QStringLiteral("pdftotext"),
                                      {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                       QStringLiteral("1"), pdf, QStringLiteral("-")},
                                      dir).out;
        QVERIFY(first.contains(QStringLiteral("February")) && first.contains(QStringLiteral("November")));
        // Page 3 of the back file, the last of the booklet's six sides, must carry the pair that
        // ends the order.
        const QString last = runTool(QStringLiteral("pdftotext"),
                                     {QStringLiteral("-f"), QStringLiteral("3"), QStringLiteral("-l"),
                                      QStringLiteral("3"), back, QStringLiteral("-")},
                                     dir).out;
        QVERIFY(last.contains(QStringLiteral("December")) && last.contains(QStringLiteral("January")));
    }

    // What the command reports of each file is what the file holds.
    void reportedPages_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("front");
        QTest::addColumn<int>("back"); // 0: no back file
        // The args start with the format, because reportedPages() puts --print right before them
        // and appends the output and schedule options.
        QTest::newRow("monthly, three months") << QStringList{"monthly", "--from", "2025-01", "--to", "2025-03"} << 3 << 0;
        QTest::newRow("annual") << QStringList{"annual", "--from", "2025-01"} << 1 << 0;
        // Tuesday 4 .. Friday 7 March widened to whole sheets: Sunday 2 .. Saturday 8, a blank back after.
        QTest::newRow("organizer") << QStringList{"organizer", "--from", "2025-03-04", "--to", "2025-03-07"} << 6 << 0;
        QTest::newRow("wallet") << QStringList{"wallet", "--from", "2025-03"} << 1 << 1;
        QTest::newRow("folded") << QStringList{"folded", "--from", "2025-01", "--landscape"} << 3 << 3;
    }
    void reportedPages()
    {
        QFETCH(QStringList, args);
        QFETCH(int, front);
        QFETCH(int, back);
        const QString pdf = dir + QStringLiteral("/job.pdf");
        const QString backPdf = dir + QStringLiteral("/job-back.pdf");
        const Run r = tarnwick(QStringList{QStringLiteral("--print")} + args +
                               QStringList{QStringLiteral("--pdf"), pdf, QStringLiteral("--ini"), QStringLiteral("abc.ini")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The report is one line for each file written, with its full path, the front first. It is
        // compared with the entire standard output, so any further line there fails the test.
        QString expected = QStringLiteral("%1: %2 page(s)\n").arg(pdf).arg(front);
        if (back > 0)
            expected += QStringLiteral("%1: %2 page(s)\n").arg(backPdf).arg(back);
        QCOMPARE(r.out, expected);
        // Returns -1 when pdfinfo gives no page count, a value that no row expects, so an
        // unreadable PDF can't pass.
        const auto pages = [this](const QString &file) {
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info(file));
            return m.hasMatch() ? m.captured(1).toInt() : -1;
        };
        QCOMPARE(pages(pdf), front);
        if (back > 0)
            QCOMPARE(pages(backPdf), back);
        else
            QVERIFY(!QFileInfo::exists(backPdf));
    }

    // Every failure says why on stderr, exits non-zero and leaves no PDF.
    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        const Run r = tarnwick(args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/out.pdf")));
        // For the row with a folder that does not exist: the program has to report it, not create
        // it.
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/no")));
    }

    // A device is written in place and stays a device; a write error on it
    // ends the job with the system's reason and exit 1. Run as root, the
    // devices are made in the test's folder, so that a program that renamed
    // a file over them could not touch the system's own.
    void outputToDevice_data()
    {
        // The minor number goes with the device name, for use where the test makes the device
        // itself. A %1 in a message stands for the path, which is known only once the test runs,
        // and an empty message marks the row that must succeed.
        QTest::addColumn<QString>("device");
        QTest::addColumn<unsigned>("minor");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // Linux's full device accepts being opened but refuses each write for lack of space, so
        // the error turns up while the PDF is being written and not before.
        QTest::newRow("full") << "full" << 7u << "monthly" << 1 << "cannot write %1: No space left on device";
        QTest::newRow("full, two-sided") << "full" << 7u << "folded" << 1
                                         << "cannot write %1: two-sided printouts need a plain file";
        QTest::newRow("null") << "null" << 3u << "monthly" << 0 << QString();
    }
    void outputToDevice()
    {
        QFETCH(QString, device);
        QFETCH(unsigned, minor);
        QFETCH(QString, format);
        QFETCH(int, code);
        QFETCH(QString, message);
        QString path = QStringLiteral("/dev/") + device;
        // An ordinary user can use the system's device directly. For root, a device of the same
        // kind is made in the test's folder with major number 1 and the row's minor.
        if (geteuid() == 0) {
            path = dir + QLatin1Char('/') + device;
            const QByteArray native = QFile::encodeName(path);
            // On a file system mounted with nodev, mknod() can succeed although the node can't be
            // opened afterwards. Both steps are therefore tried before the program runs, and the
            // row is skipped if either fails.
            QFile probe(path);
            if (mknod(native.constData(), S_IFCHR | 0666, makedev(1, minor)) != 0 || !probe.open(QIODevice::WriteOnly))
                QSKIP("Cannot make a device in the test folder (mounted nodev?); not trying the system's devices as root");
        }
        const Run r = tarnwick({QStringLiteral("--print"), format, QStringLiteral("--pdf"), path,
                                QStringLiteral("--ini"), QStringLiteral("abc.ini")});
        QCOMPARE(r.code, code);
        if (message.isEmpty())
            QCOMPARE(r.out, path + QStringLiteral(": 1 page(s)\n"));
        else
            QVERIFY2(r.err.contains(message.arg(path)), qPrintable(r.err));
        // Looks at the path again after the run: a program that writes a temporary file and
        // renames it over the target would have left a regular file here.
        QT_STATBUF st;
        QVERIFY(QT_STAT(QFile::encodeName(path).constData(), &st) == 0);
        QVERIFY2(S_ISCHR(st.st_mode), "the device was replaced by a file");
        QVERIFY(!QFileInfo::exists(BackSideFileName(path)));
    }

    // A PDF sent to standard output (a pipe here) is the whole of it: the
    // page count goes to standard error instead of into the PDF's bytes.
    void pdfToStandardOutput()
    {
        // Uses QProcess itself because the output has to stay raw bytes; runTool() hands it back
        // as text, and a PDF's binary parts would not survive the decoding.
        QProcess p;
        p.setProcessEnvironment(cleanEnvironment(dir));
        p.setWorkingDirectory(dir);
        p.start(QStringLiteral(TK_TARNWICK), {QStringLiteral("--print"), QStringLiteral("monthly"), QStringLiteral("--pdf"),
                                              QStringLiteral("/dev/stdout"), QStringLiteral("--ini"), QStringLiteral("abc.ini")});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        const QByteArray pdf = p.readAllStandardOutput();
        QVERIFY2(pdf.startsWith("%PDF-"), pdf.left(40).constData());
        QVERIFY(!pdf.contains("page(s)"));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // Other messages may come first on standard error, but the page count has to be a whole
        // line at the end. Hence the leading line break in the first form, and the exact match
        // when nothing precedes it.
        QVERIFY2(err.endsWith(QStringLiteral("\n/dev/stdout: 1 page(s)\n")) || err == QStringLiteral("/dev/stdout: 1 page(s)\n"),
                 qPrintable(err));
        // The right first bytes don't prove that the file is complete, so the captured bytes are
        // saved and pdfinfo has to find its one page in them.
        const QString copy = dir + QStringLiteral("/piped.pdf");
        QVERIFY(TestSupport::writeFile(copy, pdf));
        QVERIFY2(info(copy).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info(copy)));
    }

    // A failed job keeps the PDF that was there.
    void failureKeepsOldPdf()
    {
        const QString pdf = dir + QStringLiteral("/keep.pdf");
        // The content need not be a PDF: three known bytes are enough to show that the target was
        // neither emptied nor replaced. bad.ini makes the job fail over its StartDate.
        QVERIFY(TestSupport::writeFile(pdf, "old"));
        const Run r = tarnwick({QStringLiteral("--print"), QStringLiteral("monthly"), QStringLiteral("--pdf"), pdf,
                                QStringLiteral("--ini"), QStringLiteral("bad.ini")});
        QCOMPARE(r.code, 1);
        QCOMPARE(TestSupport::readFile(pdf), QByteArray("old"));
    }

    // Start Maximized without a screen: the saved window's size is used, the
    // job succeeds and stderr says which size that was.
    void maximizedWithoutScreenSaysTheSize()
    {
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/max.ini"),
                                       "[Shift Schedule]\r\nNumberOfPlatoons=3\r\nDaysInRotation=3\r\n"
                                       "ShiftRotation=ABC\r\nStartDate=1/1/2020\r\n"
                                       "[Config]\r\nStartMaximized=1\r\nFormWidth=900\r\nFormHeight=700\r\n"));
        const QString pdf = dir + QStringLiteral("/max.pdf");
        const Run r = tarnwick({QStringLiteral("--print"), QStringLiteral("monthly"), QStringLiteral("--pdf"), pdf,
                                QStringLiteral("--ini"), QStringLiteral("max.ini"), QStringLiteral("--from"),
                                QStringLiteral("2025-03")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(QFileInfo(pdf).size() > 0);
        // Just the telling parts are matched, so the sentence around them may change. The size
        // must be the 900 x 700 saved in max.ini, not some built-in one.
        QVERIFY2(r.err.contains(QStringLiteral("no screen")) && r.err.contains(QStringLiteral("900 x 700")),
                 qPrintable(r.err));
        // Without Start Maximized there is nothing to say.
        const Run plain = tarnwick({QStringLiteral("--print"), QStringLiteral("monthly"), QStringLiteral("--pdf"), pdf,
                                    QStringLiteral("--ini"), QStringLiteral("abc.ini"), QStringLiteral("--from"),
                                    QStringLiteral("2025-03")});
        QCOMPARE(plain.code, 0);
        QVERIFY2(!plain.err.contains(QStringLiteral("no screen")), qPrintable(plain.err));
    }

    void helpListsPrint()
    {
        // Checks fragments of the help, so its wording can change around them. The usage line
        // itself is matched exactly and has to be kept in step when a format is added.
        const Run r = tarnwick({QStringLiteral("--help")});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.contains(QStringLiteral("--print monthly|annual|organizer|wallet|folded --pdf FILE")));
        QVERIFY(r.out.contains(QStringLiteral("-back")));
        QVERIFY(r.out.contains(QStringLiteral("--landscape")));
        // How events come to print readably.
        QVERIFY(r.out.contains(QStringLiteral("Center Date off")));
        QVERIFY(r.out.contains(QStringLiteral("Save Settings")));
        // The iCalendar jobs of the same command line.
        QVERIFY(r.out.contains(QStringLiteral("tarnwick --import-ics FILE")));
        QVERIFY(r.out.contains(QStringLiteral("tarnwick --export-ics FILE")));
    }
};

TK_TEST_CLASS(PdfTests)
#include "tst_pdf.moc"
