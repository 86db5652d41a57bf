// Every printed text inside its cell, measured with the real fonts at the
// resolutions printers print at: 300 dpi (a common print queue) and 600 dpi
// (the PDF command). The layouts run on the recording canvas; the texts are
// measured as the printer's canvas measures them.
#include "PrintFixture.h"
#include "TestSupport.h"
#include "printing/PainterCanvas.h"
#include "printing/Wallet.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTest>

#include <memory>

using namespace Core;

using namespace Tarnwick;

namespace {

// Measures as the printer canvas does on a device of the given resolution.
struct DeviceMeasure {
    QBuffer buffer;
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<PainterCanvas> canvas;
    explicit DeviceMeasure(int dpi)
    {
        buffer.open(QIODevice::WriteOnly);
        writer = std::make_unique<QPdfWriter>(&buffer);
        writer->setResolution(dpi);
        canvas = std::make_unique<PainterCanvas>(writer.get(), nullptr);
    }
    RecordingCanvas::Measurer measurer()
    {
        return [this](const CanvasFont &font, const QString &text) {
            canvas->setFont(font);
            return canvas->textExtent(text);
        };
    }
};

// Letter paper at dpi with the halved one-inch margins the page-setup
// dialog starts from on a printer without unprintable border.
PrinterGeometry letterAt(int dpi, bool landscape, int skoshi)
{
    const int w = (landscape ? 11 : 8) * dpi + (landscape ? 0 : dpi / 2);
    const int h = (landscape ? 8 : 11) * dpi + (landscape ? dpi / 2 : 0);
    const PageMargins m = ResetPageSetupMargins(DesignPageMargins, PrinterPageDefaults{}, skoshi);
    return MakePrinterGeometry(dpi, dpi, w, h, w, h, m, landscape);
}

QString describe(const CanvasOp &t)
{
    return QStringLiteral("\"%1\" at %2,%3 size %4x%5")
        .arg(t.text)
        .arg(t.pos.x())
        .arg(t.pos.y())
        .arg(t.rect.width())
        .arg(t.rect.height());
}

} // namespace

class FitTests : public QObject {
    Q_OBJECT
private slots:
    // A long event on paper is cut to the most characters that still fit with
    // the ellipsis, as taking one character off at a time finds them: real
    // faces at printer resolutions, kerning pairs and narrow letters included.
    void eventCutKeepsTheMostThatFit_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("colW");
        for (int dpi : {300, 600})
            for (const char *family : {"DejaVu Sans", "DejaVu Serif", "Liberation Sans", "Nimbus Roman", "URW Gothic"})
                for (int eighths : {4, 7})
                    QTest::addRow("%d dpi %s %d/8 inch", dpi, family, eighths)
                        << dpi << QString::fromLatin1(family) << dpi * eighths / 8;
    }
    void eventCutKeepsTheMostThatFit()
    {
        QFETCH(int, dpi);
        QFETCH(QString, family);
        QFETCH(int, colW);
        const QStringList events = {
            QStringLiteral("AVAWAY Toyota WAVE LTA Tyre"),
            QStringLiteral("Overtime: Engine 4 & Ladder 12"),
            QStringLiteral("office affluent waffle shuffle"),
            QStringLiteral("iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii"),
            QStringLiteral("WWWWWWWWWWWWWWWWWWWW"),
            QStringLiteral("Training \u2013 hazmat refresher (Level II)"),
            QStringLiteral("P.T. test, F.Y.I. \"quoted\" words"),
            QStringLiteral("Yvonne\u2019s retirement party at 19:00"),
            QStringLiteral("Kick-off: Vestry, T.J.'s, AT&T"),
            QStringLiteral("  leading and trailing blanks   "),
        };
        DeviceMeasure device(dpi);
        PrintFixture fx;
        fx.S.MsgFontName = family;
        fx.S.PrnWrapEvents = false; // one line an event: the cut alone
        fx.ctx.job.PrnPltLegend = false;
        const StDate first = DMYToStDate(1, 8, 2020, 0); // a Saturday: day d in cell d + 5
        for (int i = 0; i < events.size(); ++i)
            fx.messages[first + i] = {events[i]};
        RecordingCanvas canvas(dpi, device.measurer());
        const int rowH = dpi;
        DrawDayCells(canvas, fx.ctx, 0, 7 * colW, 0, 6 * rowH, first, true, false);
        const int msgHeight = -fx.S.MsgFontSize * dpi / 72;
        const QString ellipsis = fx.S.Ellipsis;
        int seen = 0, cut = 0;
        for (const CanvasOp &t : canvas.texts()) {
            if (t.font.height != msgHeight || t.font.name != family)
                continue;
            const int day = t.pos.y() / rowH * 7 + t.pos.x() / colW - 5;
            QVERIFY(day >= 1 && day <= events.size());
            auto width = [&](const QString &text) {
                device.canvas->setFont(t.font);
                return device.canvas->textWidth(text);
            };
            QString line = QStringLiteral("  ") + events[day - 1];
            if (width(line) + fx.S.Skoshi > colW) {
                while (!line.isEmpty() && width(line + ellipsis) + fx.S.Skoshi > colW)
                    line.chop(1);
                line += ellipsis;
                ++cut;
            }
            QCOMPARE(t.text, line);
            ++seen;
        }
        QCOMPARE(seen, events.size());
        QVERIFY(cut >= 3);
    }

    // A monthly page with its fonts scaled to the page (as printed from the
    // window), messages in the cells: every text of the day area inside its
    // cell, every header text inside the header.
    void monthlyTextsInCells_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<bool>("centered");
        for (int dpi : {300, 600}) {
            for (bool landscape : {false, true}) {
                for (bool centered : {false, true})
                    QTest::addRow("%d dpi %s%s", dpi, landscape ? "landscape" : "portrait",
                                  centered ? " centred" : "")
                        << dpi << landscape << centered;
            }
        }
    }
    void monthlyTextsInCells()
    {
        QFETCH(int, dpi);
        QFETCH(bool, landscape);
        QFETCH(bool, centered);
        PrintFixture fx;
        fx.S.ScalePrnFont = true;
        fx.S.ShowMsgs = true;
        fx.ctx.landscape = landscape;
        fx.ctx.centerForPrint = centered;
        fx.ctx.screenPixelsPerInch = 96;
        fx.ctx.screenGridHeight = fx.S.FormHeight - fx.S.FormHeight / 7;
        fx.ctx.job.PrnPltLegend = true;
        fx.ctx.job.PrnYear = true;
        fx.ctx.job.PrnDOW = true;
        fx.ctx.job.FromMonth = fx.ctx.job.ToMonth = 8; // six rows: the 1st on a Saturday
        fx.ctx.job.FromYear = fx.ctx.job.ToYear = 2020;
        for (int d = 1; d <= 31; ++d)
            fx.messages.insert(DMYToStDate(d, 8, 2020, 0),
                               {QStringLiteral("Shift change at the main station"), QStringLiteral("Wg 69"),
                                QStringLiteral("Training"), QStringLiteral("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM")});
        DeviceMeasure measure(dpi);
        RecordingCanvas canvas(dpi, measure.measurer());
        const PrintRect r = ComputePrintRect(letterAt(dpi, landscape, fx.S.Skoshi), fx.S);
        canvas.beginDocument(QStringLiteral("m"));
        DrawMonthlyPage(canvas, fx.ctx, r, 0);
        canvas.endDocument();

        const int hdrBottom = r.Top + (r.Bottom - r.Top) / 7;
        const int colW = (r.Right - r.Left) / 7, rowH = (r.Bottom - hdrBottom) / 6;
        int cellTexts = 0;
        for (const CanvasOp &t : canvas.texts()) {
            const QRect box(t.pos, t.rect.size());
            if (t.pos.y() < hdrBottom) {
                QVERIFY2(box.left() >= r.Left && box.left() + box.width() <= r.Right && box.top() >= r.Top &&
                             box.top() + box.height() <= hdrBottom,
                         qPrintable(QStringLiteral("header text ") + describe(t)));
                continue;
            }
            const int col = (t.pos.x() - r.Left) / colW, row = (t.pos.y() - hdrBottom) / rowH;
            const QRect cell(r.Left + col * colW, hdrBottom + row * rowH, colW, rowH);
            QVERIFY2(box.left() >= cell.left() && box.left() + box.width() <= cell.left() + cell.width() &&
                         box.top() >= cell.top() && box.top() + box.height() <= cell.top() + cell.height(),
                     qPrintable(QStringLiteral("cell (%1, %2) text ").arg(col).arg(row) + describe(t)));
            ++cellTexts;
        }
        QVERIFY(cellTexts >= 31);
    }

    // A wallet month of a real card: every day number inside its cell and
    // off the month's frame (left, right and the bottom line two Skoshi
    // above the month's bottom, the day rows between them).
    void walletDaysInsideFrame_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<bool>("dateAndPlt");
        for (int dpi : {300, 600})
            for (bool landscape : {false, true})
                for (bool dateAndPlt : {false, true})
                    QTest::addRow("%d dpi %s%s", dpi, landscape ? "landscape" : "portrait",
                                  dateAndPlt ? " with platoon" : "")
                        << dpi << landscape << dateAndPlt;
    }
    void walletDaysInsideFrame()
    {
        QFETCH(int, dpi);
        QFETCH(bool, landscape);
        QFETCH(bool, dateAndPlt);
        PrintFixture fx;
        fx.S.DateAndPlt = dateAndPlt;
        fx.ctx.landscape = landscape;
        const WalletGeometry wg = ComputeWalletGeometry(letterAt(dpi, landscape, fx.S.Skoshi), fx.S, landscape, true);
        // The first month of a card at the origin, as DrawWalletCard places it.
        const int left = wg.mx + 2, right = wg.mx + wg.colW - 2;
        const int top = wg.my + wg.tb, bottom = top + wg.rowH;
        const int hb = 5 * (bottom - top) / 32;
        const int frameBottom = bottom - 2 * fx.S.Skoshi;
        const int colW = (right - left) / 7, rowH = (frameBottom - top - hb) / 6;
        DeviceMeasure measure(dpi);
        RecordingCanvas canvas(dpi, measure.measurer());
        canvas.beginDocument(QStringLiteral("w"));
        DrawWalletMonth(canvas, fx.ctx, left, right, top, bottom, DMYToStDate(1, 8, 2020, 0), false, false);
        canvas.endDocument();
        int days = 0;
        for (const CanvasOp &t : canvas.texts()) {
            if (t.pos.y() < top + hb)
                continue; // the month's name, written over the frame's top on purpose
            const int col = (t.pos.x() - left) / colW, row = (t.pos.y() - top - hb) / rowH;
            const QRect box(t.pos, t.rect.size());
            QVERIFY2(box.left() > left && box.left() + box.width() <= right &&
                         box.top() + box.height() <= frameBottom,
                     qPrintable(QStringLiteral("touches the frame: ") + describe(t)));
            QVERIFY2(box.left() >= left + col * colW && box.left() + box.width() <= left + (col + 1) * colW &&
                         box.top() >= top + hb + row * rowH && box.top() + box.height() <= top + hb + (row + 1) * rowH,
                     qPrintable(QStringLiteral("outside its cell: ") + describe(t)));
            ++days;
        }
        QCOMPARE(days, 31);
    }
};

TK_TEST_CLASS(FitTests)
#include "tst_fit.moc"
