// Organizer pages on the recording canvas: the range widened to whole
// sheets, the blank back after an odd month end, mirrored margins, the day's
// messages inside the ruled area and the image rules. Positions are worked
// out here from the page measures with the canvas's plain text measure.
#include "PrintFixture.h"
#include "TestSupport.h"
#include "printing/Organizer.h"

#include <QDate>
#include <QImage>
#include <QTest>

using namespace Core;

using namespace Tarnwick;

namespace {

StDate day(int d, int m, int y) { return DMYToStDate(d, m, y, 0); }

QColor abcColor(const QDate &d)
{
    switch (QDate(2020, 1, 1).daysTo(d) % 3) {
    case 0: return QColor(255, 0, 0);
    case 1: return QColor(0, 0, 255);
    default: return QColor(0, 255, 0);
    }
}

// Letter at 600 dpi; margins in thousandths: left 1500, right 500, top and
// bottom 500; no unprintable border.
PrinterGeometry letterGeometry(bool landscape = false)
{
    const int w = landscape ? 6600 : 5100, h = landscape ? 5100 : 6600;
    return MakePrinterGeometry(600, 600, w, h, w, h, PageMargins{1500, 500, 500, 500}, landscape);
}

// The big day number of each page: the texts written in the day font of a
// page (3 x (H/16) high).
QStringList dayNumbers(const RecordingCanvas &canvas, int height)
{
    QStringList out;
    for (int page = 0; page < canvas.pageCount(); ++page) {
        QString found;
        for (const CanvasOp &t : canvas.texts(page))
            if (t.font.height == height)
                found = t.text;
        out << found;
    }
    return out;
}

} // namespace

class OrganizerTests : public QObject {
    Q_OBJECT
private slots:
    void widening_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QDate>("widenedFrom");
        QTest::addColumn<QDate>("widenedTo");
        QTest::addColumn<bool>("reset");
        QTest::newRow("4-7 March") << QDate(2025, 3, 4) << QDate(2025, 3, 7) << QDate(2025, 3, 3) << QDate(2025, 3, 8)
                                   << false;
        QTest::newRow("odd to even stays") << QDate(2025, 3, 1) << QDate(2025, 3, 30) << QDate(2025, 3, 1)
                                           << QDate(2025, 3, 30) << false;
        QTest::newRow("31st runs into the next month")
            << QDate(2025, 3, 30) << QDate(2025, 3, 31) << QDate(2025, 3, 29) << QDate(2025, 4, 1) << false;
        QTest::newRow("one even day") << QDate(2024, 2, 2) << QDate(2024, 2, 2) << QDate(2024, 2, 1)
                                      << QDate(2024, 2, 2) << false;
        QTest::newRow("20 June to 10 June") << QDate(2025, 6, 20) << QDate(2025, 6, 10) << QDate(2025, 6, 1)
                                            << QDate(2025, 6, 30) << true;
        QTest::newRow("backwards across a year") << QDate(2025, 1, 5) << QDate(2024, 2, 3) << QDate(2024, 2, 1)
                                                 << QDate(2024, 2, 29) << true;
    }
    void widening()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QDate, widenedFrom);
        QFETCH(QDate, widenedTo);
        QFETCH(bool, reset);
        const OrganizerRange r = WidenOrganizerRange(day(from.day(), from.month(), from.year()),
                                                     day(to.day(), to.month(), to.year()));
        QCOMPARE(r.from, day(widenedFrom.day(), widenedFrom.month(), widenedFrom.year()));
        QCOMPARE(r.to, day(widenedTo.day(), widenedTo.month(), widenedTo.year()));
        QCOMPARE(r.reset, reset);
    }

    // 4-7 March prints 3..8 March, six pages in one document.
    void fourToSevenMarchIsSixPages()
    {
        PrintFixture fx;
        fx.ctx.job.PrintFormat = PrintOrganizer;
        fx.ctx.job.OrganizerFrom = day(4, 3, 2025);
        fx.ctx.job.OrganizerTo = day(7, 3, 2025);
        RecordingCanvas canvas;
        QVERIFY(PrintOrganizerPages(canvas, fx.ctx, letterGeometry()));
        QCOMPARE(canvas.pageCount(), 6);
        QCOMPARE(canvas.ops().first().kind, CanvasOp::Begin);
        QCOMPARE(canvas.ops().first().text, QStringLiteral("Tarnwick - Organizer"));
        QCOMPARE(canvas.ops().last().kind, CanvasOp::End);
        // Drawing height 6600 - 2 x 300 = 6000: day font 3 x 375.
        QCOMPARE(dayNumbers(canvas, 1125), (QStringList{"3", "4", "5", "6", "7", "8"}));
        QCOMPARE(fx.ctx.job.OrganizerFrom, day(3, 3, 2025));
        QCOMPARE(fx.ctx.job.OrganizerTo, day(8, 3, 2025));
        QCOMPARE(OrganizerPageCount(day(3, 3, 2025), day(8, 3, 2025)), 6);
    }

    // 29 March .. 2 April: the 31st (odd) gets a blank back, the 1st starts a front.
    void oddMonthEndLeavesBlankBack()
    {
        PrintFixture fx;
        fx.ctx.job.OrganizerFrom = day(30, 3, 2025);
        fx.ctx.job.OrganizerTo = day(2, 4, 2025);
        RecordingCanvas canvas;
        QVERIFY(PrintOrganizerPages(canvas, fx.ctx, letterGeometry()));
        QCOMPARE(canvas.pageCount(), 6);
        QCOMPARE(dayNumbers(canvas, 1125), (QStringList{"29", "30", "31", "", "1", "2"}));
        for (const CanvasOp &o : canvas.ops())
            QVERIFY(o.page != 3 || o.kind == CanvasOp::NewPage);
        QCOMPARE(OrganizerPageCount(day(29, 3, 2025), day(2, 4, 2025)), 6);
        // An even month end (30 April) needs no blank page.
        QCOMPARE(OrganizerPageCount(day(29, 4, 2025), day(2, 5, 2025)), 4);
    }

    // Page rectangles: odd days take the page-setup margins; even days trade
    // left and right with PrintTwoSided on, and keep them with it off.
    void mirroredMargins_data()
    {
        QTest::addColumn<bool>("twoSided");
        QTest::addColumn<int>("dayOfMonth");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("dayCentre"); // the day number's centre: front 3/4, back 1/4 of the width
        QTest::newRow("two-sided, odd") << true << 5 << 900 << 4800 << 900 + 3 * (3900 / 4);
        QTest::newRow("two-sided, even") << true << 6 << 300 << 4200 << 300 + 3900 / 4;
        QTest::newRow("one-sided, odd") << false << 5 << 900 << 4800 << 900 + 3 * (3900 / 4);
        QTest::newRow("one-sided, even") << false << 6 << 900 << 4800 << 900 + 3900 / 4;
    }
    void mirroredMargins()
    {
        QFETCH(bool, twoSided);
        QFETCH(int, dayOfMonth);
        QFETCH(int, left);
        QFETCH(int, right);
        QFETCH(int, dayCentre);
        PrintFixture fx;
        fx.S.PrintTwoSided = twoSided;
        fx.S.ShowGrid = true;
        fx.ctx.job.OrganizerFrom = fx.ctx.job.OrganizerTo = day(dayOfMonth, 3, 2025);
        const PrintRect r = OrganizerPageRect(letterGeometry(), fx.S, day(dayOfMonth, 3, 2025));
        QCOMPARE(r.Left, left);
        QCOMPARE(r.Right, right);
        QCOMPARE(r.Top, 300);
        QCOMPARE(r.Bottom, 6300);

        RecordingCanvas canvas;
        PrintOrganizerPages(canvas, fx.ctx, letterGeometry());
        const int page = dayOfMonth == 5 ? 0 : 1;
        QRect frame;
        for (const CanvasOp &o : canvas.ops())
            if (o.kind == CanvasOp::Rectangle && o.page == page && frame.isNull())
                frame = o.rect;
        QCOMPARE(frame, QRect(QPoint(left, 300), QPoint(right, 6300)));
        for (const CanvasOp &t : canvas.texts(page))
            if (t.font.height == 1125) {
                QCOMPARE(t.pos.x() + t.rect.width() / 2, dayCentre);
                QCOMPARE(t.pos.y(), 300 + 6000 / 8 - 1125 / 2);
                QCOMPARE(t.font.color, abcColor(QDate(2025, 3, dayOfMonth)));
            }
    }

    void landscapeLayout()
    {
        const OrganizerLayout l = OrganizerPageLayout(300, 6300, true, false, 2);
        QCOMPARE(l.dayX, 300 + 7 * 750);
        QCOMPARE(l.calendarLeft, 300);
        QCOMPARE(l.calendarRight, 300 + 1500);
        QCOMPARE(l.bandLeft, 6300 - 1500);
        QCOMPARE(l.bandRight, 6300);
        QCOMPARE(l.weekdayX, 6300 - 750);
    }

    // 20 June .. 10 June: the message, nothing printed, the month of the To date kept.
    void reversedRangeIsReset()
    {
        PrintFixture fx;
        QStringList told;
        fx.ctx.notify = [&told](const QString &t) { told << t; };
        fx.ctx.job.OrganizerFrom = day(20, 6, 2025);
        fx.ctx.job.OrganizerTo = day(10, 6, 2025);
        RecordingCanvas canvas;
        QVERIFY(!PrintOrganizerPages(canvas, fx.ctx, letterGeometry()));
        QCOMPARE(told, QStringList{QStringLiteral("Please reset from/to dates")});
        QVERIFY(canvas.ops().isEmpty());
        QCOMPARE(fx.ctx.job.OrganizerFrom, day(1, 6, 2025));
        QCOMPARE(fx.ctx.job.OrganizerTo, day(30, 6, 2025));
    }

    // Page 0..4800 x 0..6000: note area from 1500, area bottom 5000, spacing
    // 291, message font 218 high. Fifteen events: ten lines, the last ending
    // above the eleventh note line; nothing over the neighbour months.
    void fifteenEventsStopAboveRuledEnd()
    {
        PrintFixture fx;
        fx.S.ShowMsgs = true;
        const StDate d = day(5, 3, 2025);
        QStringList messages;
        for (int i = 1; i <= 15; ++i)
            messages << QStringLiteral("  Event %1 ").arg(i);
        fx.messages.insert(d, messages);
        RecordingCanvas canvas;
        DrawOrganizerPage(canvas, fx.ctx, 0, 4800, 0, 6000, d, true);
        QList<CanvasOp> lines;
        for (const CanvasOp &t : canvas.texts())
            if (t.text.startsWith(QStringLiteral(" Event")))
                lines << t;
        QCOMPARE(lines.size(), 10);
        for (int i = 0; i < lines.size(); ++i) {
            QCOMPARE(lines[i].text, QStringLiteral(" Event %1").arg(i + 1));
            QCOMPARE(lines[i].pos, QPoint(0 + 2 + 2, 1827 + i * 291)); // frame 2 wide at 600 dpi, Skoshi 2
            QCOMPARE(lines[i].font.height, 218);
        }
        QVERIFY(lines.last().pos.y() + 218 <= 1500 + 11 * 291);
        QVERIFY(lines.last().pos.y() + 218 <= 6000 - 6000 / 6);
        // The eleven note lines.
        int notes = 0;
        for (const CanvasOp &o : canvas.ops())
            if (o.kind == CanvasOp::LineTo && o.pos.x() == 4800 && (o.pos.y() - 1500) % 291 == 0 && o.pos.y() > 1500 &&
                o.pos.y() <= 1500 + 11 * 291)
                ++notes;
        QCOMPARE(notes, 11);
    }

    // A message wider than the page is cut to its width, without an ellipsis.
    void longMessageCutToPageWidth()
    {
        PrintFixture fx;
        fx.S.ShowMsgs = true;
        const StDate d = day(5, 3, 2025);
        fx.messages.insert(d, {QString(60, QLatin1Char('x'))});
        RecordingCanvas canvas;
        DrawOrganizerPage(canvas, fx.ctx, 0, 4800, 0, 6000, d, true);
        // 218 high: 109 per character; 4800 / 109 = 44 characters fit.
        bool found = false;
        for (const CanvasOp &t : canvas.texts())
            if (t.text.startsWith(QStringLiteral(" x"))) {
                QCOMPARE(t.text, QLatin1Char(' ') + QString(43, QLatin1Char('x')));
                found = true;
            }
        QVERIFY(found);
    }

    // Image rules: scaled above the footer between the neighbour months; an
    // unscaled image that is too large is reported on every page and left out.
    void imageRules_data()
    {
        QTest::addColumn<bool>("scale");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("target"); // null: no image
        QTest::addColumn<int>("reports");
        // Footer 11 pt = 91 high. Scaled, portrait: iw = (1000 - 91) x 200 / 100 = 1818.
        QTest::newRow("scaled") << true << QSize(200, 100)
                                << QRect(QPoint(2400 - 909, 5000), QPoint(2400 + 909, 6000 - 91)) << 0;
        QTest::newRow("unscaled fits") << false << QSize(400, 300) << QRect(QPoint(2200, 6000 - 91 - 300), QSize(400, 300))
                                       << 0;
        QTest::newRow("unscaled as wide as half the page") << false << QSize(2400, 10) << QRect() << 2;
        QTest::newRow("unscaled as high as half the page") << false << QSize(10, 3000) << QRect() << 2;
    }
    void imageRules()
    {
        QFETCH(bool, scale);
        QFETCH(QSize, size);
        QFETCH(QRect, target);
        QFETCH(int, reports);
        const QString file = TestSupport::scratchFile(QStringLiteral("organizer-image"), QStringLiteral("logo.png"));
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkRed);
        QVERIFY(image.save(file));
        PrintFixture fx;
        fx.S.Organizer = file;
        fx.S.ScaleOrganizer = scale;
        QStringList told;
        fx.ctx.notify = [&told](const QString &t) { told << t; };
        RecordingCanvas canvas;
        DrawOrganizerPage(canvas, fx.ctx, 0, 4800, 0, 6000, day(5, 3, 2025), true);
        DrawOrganizerPage(canvas, fx.ctx, 0, 4800, 0, 6000, day(6, 3, 2025), false);
        QList<QRect> drawn;
        for (const CanvasOp &o : canvas.ops())
            if (o.kind == CanvasOp::StretchImage || o.kind == CanvasOp::Image)
                drawn << o.rect;
        if (target.isNull()) {
            QVERIFY(drawn.isEmpty());
        } else {
            QCOMPARE(drawn.size(), 2);
            QCOMPARE(drawn.first(), target);
        }
        QCOMPARE(told.size(), reports);
        for (const QString &t : told)
            QCOMPARE(t, QStringLiteral("Non-scaled image too large to fit!"));
    }

    // A missing image file prints the page without image, silently.
    void missingImageIsSilent()
    {
        PrintFixture fx;
        fx.S.Organizer = QStringLiteral("/no/such/organizer.png");
        fx.S.ScaleOrganizer = false;
        QStringList told;
        fx.ctx.notify = [&told](const QString &t) { told << t; };
        RecordingCanvas canvas;
        DrawOrganizerPage(canvas, fx.ctx, 0, 4800, 0, 6000, day(5, 3, 2025), true);
        QVERIFY(told.isEmpty());
        QVERIFY(!canvas.texts().isEmpty());
    }

    // Progress can stop a long job; the document is still ended.
    void progressStops()
    {
        PrintFixture fx;
        fx.ctx.job.OrganizerFrom = day(1, 1, 2025);
        fx.ctx.job.OrganizerTo = day(31, 12, 2025);
        RecordingCanvas canvas;
        int calls = 0, total = 0;
        QVERIFY(!PrintOrganizerPages(canvas, fx.ctx, letterGeometry(), [&](int done, int pages) {
            total = pages;
            return ++calls <= 3 && done >= 0;
        }));
        // 1 January .. 1 January 2026 (365 + 1 days) plus seven odd month ends.
        QCOMPARE(total, 366 + 7);
        QCOMPARE(canvas.pageCount(), 3);
        QCOMPARE(canvas.ops().last().kind, CanvasOp::End);
    }
};

TK_TEST_CLASS(OrganizerTests)
#include "tst_organizer.moc"
