/*
 * Turns a from/to pair of dates into day pages and draws them on a canvas. One shared function
 * widens the dates, and both the check before printing and the print run call it, so the two agree
 * on which ranges are refused. The page count and the page loop share one test for blank backs,
 * which keeps the total given to progress in step with the pages started. The parity of the day of
 * the month decides whether a page is a front or a back.
 */
#include "printing/Organizer.h"

#include "core/DayNumbers.h"

#include <cstdlib>

using namespace Core;

namespace Tarnwick {

namespace {

bool oddDay(StDate d) { return StDateToDMY(d).day % 2 == 1; }
bool lastDayOfMonth(StDate d) { return StDateToDMY(d + 1).day == 1; }

} // namespace

OrganizerRange WidenOrganizerRange(StDate from, StDate to)
{
    OrganizerRange r{from, to, false};
    if (from == BadDate || to == BadDate) {
        // Dates kept after "Close anyway": nothing sensible to widen.
        r.reset = true;
        return r;
    }
    // An even day is at least the 2nd, so the step back stays in the month. 2 to 5 March becomes 1
    // to 6 March.
    if (!oddDay(from))
        r.from = IncDate(from, -1, 0, 0);
    if (oddDay(to))
        r.to = IncDate(to, 1, 0, 0);
    // Widening can mend a slightly reversed pair: 6 to 5 March becomes 5 to 6 and passes. 10 to 5
    // March becomes 9 to 6, still backwards, and is replaced by the whole of March.
    if (r.from > r.to) {
        const DMY t = StDateToDMY(r.to);
        r.from = DMYToStDate(1, t.month, t.year, 0);
        r.to = DMYToStDate(DaysInMonth(t.month, t.year, 0), t.month, t.year, 0);
        r.reset = true;
    }
    return r;
}

QString OrganizerRangeProblem(PrintJobSettings &job)
{
    // Tested before widening, because that sets reset for a bad date too and the two cases need
    // different messages.
    if (job.OrganizerFrom == BadDate || job.OrganizerTo == BadDate)
        return QString::fromLatin1(InvalidOrganizerDatesMessage);
    const OrganizerRange range = WidenOrganizerRange(job.OrganizerFrom, job.OrganizerTo);
    // The widened dates are dropped here and the job stays as it was; PrintOrganizerPages widens
    // them again when it runs.
    if (!range.reset)
        return {};
    job.OrganizerFrom = range.from;
    job.OrganizerTo = range.to;
    return QString::fromLatin1(ResetOrganizerDatesMessage);
}

// An odd last day takes a front and so does the 1st that follows, so the back between them must
// stay empty: after 31 January, but not after 30 April, which is a back itself.
bool OrganizerBlankAfter(StDate day, StDate to) { return day < to && oddDay(day) && lastDayOfMonth(day); }

int OrganizerPageCount(StDate from, StDate to)
{
    int pages = 0;
    // 31 January to 2 February gives 2 + 1 + 1 = 4 pages. A range that runs backwards counts 0.
    for (StDate d = from; d <= to; ++d)
        pages += OrganizerBlankAfter(d, to) ? 2 : 1;
    return pages;
}

PrintRect OrganizerPageRect(const PrinterGeometry &g, const Settings &s, StDate day)
{
    PrintRect r = ComputePrintRect(g, s);
    if (s.PrintTwoSided && !oddDay(day)) {
        // The back of a sheet: the binding margin is on the other side.
        const int offL = g.landscape ? s.LOffsetL : s.POffsetL;
        // OffsetX comes off both sides, and the user's shift is added to both, so the width does
        // not depend on either. With PhysWidth 2550, margins of 300 left and 150 right, OffsetX 50
        // and no shift, the page runs from 100 to 2200.
        r.Left = g.MarginRightPx - g.OffsetX + offL;
        r.Right = g.PhysWidth - g.MarginLeftPx - g.OffsetX + offL;
    }
    return r;
}

// The values follow the field order of OrganizerLayout, so reordering that struct would misplace
// the parts without an error. For a width of 800 from 0, a front has its calendar at 0 to 400 and
// the day number at 600; a back has the day number at 200 and its calendar from 400. Landscape
// ignores front.
OrganizerLayout OrganizerPageLayout(int left, int right, bool landscape, bool front, int skoshi)
{
    const int w = right - left;
    if (landscape)
        return {left + 7 * (w / 8), left, left + w / 4, right - w / 4, right, right - w / 8};
    if (front)
        return {left + 3 * (w / 4), left, left + w / 2, right - w / 2, right - skoshi, left + 3 * (w / 4)};
    return {left + w / 4, right - w / 2, right - skoshi, left, left + w / 2, left + w / 4};
}

void DrawOrganizerPage(PrintCanvas &canvas, PrintContext &ctx, int left, int right, int top, int bottom, StDate day,
                       bool frontFlag)
{
    // ctx.S and ctx.schedule are used without a test, so the caller must set them; ctx.fs and
    // ctx.messagesOf may be empty.
    const Settings &s = *ctx.S;
    const PrintJobSettings &job = ctx.job;
    const CapturedFormatSettings &fs = ctx.fs ? *ctx.fs : FormatSettings();
    const int W = right - left, H = bottom - top;
    const OrganizerLayout lay = OrganizerPageLayout(left, right, ctx.landscape, frontFlag, s.Skoshi);
    const DMY d = StDateToDMY(day);
    const int penWidth = PrintLineWidth(canvas);

    // 1. Page frame, as the window shows its grid.
    if (ctx.maximized ? s.ShowGridMax : s.ShowGrid) {
        canvas.setPen(PrintColor(s.PrnFrameColor), penWidth);
        canvas.rectangle(QRect(QPoint(left, top), QPoint(right, bottom)));
    }

    // 2. The day number, large, in the colour of the platoon on duty.
    CanvasFont dayFont = PrintFont(s.CalFontName, s.CalFontStyle, s.CalFontColor);
    dayFont.color = PlatoonPrintColor(s, ctx.schedule->PlatoonOnDuty(day));
    dayFont.height = 3 * (H / 16);
    canvas.setFont(dayFont);
    const QString number = QString::number(d.day);
    const QSize numberSize = canvas.textExtent(number);
    canvas.textOut(lay.dayX - numberSize.width() / 2, top + H / 8 - numberSize.height() / 2, number, true);

    // 3. Month name centred in its band.
    ctx.titleImageOverhang = 0;
    DrawMonthHeader(canvas, ctx, lay.bandLeft, lay.bandRight, top + s.Skoshi, top + H / 16, day, false, false,
                    QString(), false);

    // 4. Weekday name in the month name's font, fitted to the widest name.
    QString widest;
    // No font is set here: the names are measured in the one DrawMonthHeader left on the canvas,
    // so this step must follow it directly. Fitting the widest name keeps the size independent of
    // the weekday shown.
    int widestWidth = -1;
    for (const QString &name : fs.longDayNames) {
        const int width = canvas.textWidth(name);
        if (width > widestWidth) {
            widest = name;
            widestWidth = width;
        }
    }
    const int weekdayLimit = PercentOf(W / 2, s.FitPercent);
    if (widestWidth > weekdayLimit)
        ShrinkFontToFit(canvas, widest, weekdayLimit, FitVariant::Below);
    const QString weekday = fs.longDayNames.value(DayOfWeekOf(day));
    const QSize weekdaySize = canvas.textExtent(weekday);
    canvas.textOut(lay.weekdayX - weekdaySize.width() / 2, top + H / 4 - weekdaySize.height(), weekday, false);

    // 5. The month's calendar.
    DrawMonthBlock(canvas, ctx, lay.calendarLeft, lay.calendarRight, top + 2 * s.Skoshi, top + H / 4, day,
                   ctx.gridForPrint, job.PrnYear, job.PrnDOW, s.ShowMsgs, ctx.brandMark, QString(), false);

    // 6. The months before and after, dates centred.
    const bool center = ctx.centerForPrint;
    ctx.centerForPrint = true;
    const int nw = ctx.landscape ? W / 6 : W / 4;
    const int nTop = bottom - (ctx.landscape ? H / 5 : H / 6);
    // Month steps that stay in the month (31 March: February and April, not
    // 3 March and 1 May).
    DrawMonthBlock(canvas, ctx, left, left + nw, nTop, bottom - s.Skoshi, IncDateTrunc(day, -1, 0), ctx.gridForPrint,
                   job.PrnYear, job.PrnDOW, false, false, QString(), false);
    DrawMonthBlock(canvas, ctx, right - nw, right - s.Skoshi, nTop, bottom - s.Skoshi, IncDateTrunc(day, 1, 0),
                   ctx.gridForPrint, job.PrnYear, job.PrnDOW, false, false, QString(), false);
    ctx.centerForPrint = center;

    // 7. Eleven note lines.
    const int m = top + H / 4;
    const int a = bottom - H / 6;
    // Eleven lines need twelve gaps. With top 0 and H 1200, m is 300, a is 1000 and sp is 58, so
    // the lines run from 358 to 938.
    const int sp = (a - m) / 12;
    canvas.setPen(PrintColor(s.PrnGridColor), penWidth);
    for (int i = 1; i <= 11; ++i) {
        canvas.moveTo(left, m + i * sp);
        canvas.lineTo(right, m + i * sp);
    }

    // 8. The day's messages on the note lines, never below the ruled area.
    if (s.ShowMsgs && ctx.messagesOf && sp > 0) {
        CanvasFont msgFont = PrintFont(s.MsgFontName, s.MsgFontStyle, s.MsgFontColor);
        msgFont.height = PercentOf(sp, 75);
        canvas.setFont(msgFont);
        // Centres the text in the gap under the first line. With the numbers above it starts near
        // 366, and the tenth message is the last one drawn.
        int y = m + sp + sp / 2 - msgFont.height / 2;
        for (const QString &msg : ctx.messagesOf(day)) {
            QString line = QLatin1Char(' ') + msg.trimmed();
            while (!line.isEmpty() && canvas.textWidth(line) > W)
                line.chop(1);
            canvas.textOut(left + penWidth + s.Skoshi, y, line, false);
            y += sp;
            if (y > a - sp)
                break;
        }
    }

    // 9. Footer: the maker's web address.
    CanvasFont footer = PrintFont(s.TtlFontName, s.TtlFontStyle, QString());
    footer.color = Qt::black;
    footer.height = 11 * canvas.fontPixelsPerInch() / 72;
    canvas.setFont(footer);
    const QString address = MakerWebAddress();
    const int footerLimit = static_cast<int>(static_cast<long long>(W) * s.FitPercent / 300);
    if (canvas.textWidth(address) > footerLimit)
        ShrinkFontToFit(canvas, address, footerLimit, FitVariant::AtMost);
    const QSize footerSize = canvas.textExtent(address);
    const int fh = footerSize.height();
    canvas.textOut(left + W / 2 - footerSize.width() / 2, bottom - fh - s.Skoshi, address, false);

    // 10. The organizer image.
    const QImage image = PrintImage(ctx, s.Organizer);
    if (image.isNull() || image.height() <= 0)
        return;
    const int cx = left + W / 2;
    if (s.ScaleOrganizer) {
        if (ctx.landscape) {
            const int iw = static_cast<int>(static_cast<double>(image.width()) * (H / 4) / image.height());
            canvas.stretchImage(QRect(QPoint(cx - iw / 2, top + penWidth), QPoint(cx + iw / 2, top + H / 4)), image);
        } else {
            // The image fills the strip between the ruled area and the footer: with H 1200 and fh
            // 40 it is 160 high, and a 400 by 200 image becomes 320 wide.
            const int iw = static_cast<int>(static_cast<double>(H / 6 - fh) * image.width() / image.height());
            canvas.stretchImage(QRect(QPoint(cx - iw / 2, bottom - H / 6), QPoint(cx + iw / 2, bottom - fh)), image);
        }
        return;
    }
    if (image.width() >= W / 2 || image.height() >= H / 2) {
        ctx.tell(QString::fromLatin1(OrganizerImageTooLargeMessage));
        return;
    }
    const int y = ctx.landscape ? top + s.Skoshi : bottom - fh - image.height();
    canvas.drawImage(QPoint(cx - image.width() / 2, y), image);
}

bool PrintOrganizerPages(PrintCanvas &canvas, PrintContext &ctx, const PrinterGeometry &g,
                         const PrintProgress &progress)
{
    const OrganizerRange range = WidenOrganizerRange(ctx.job.OrganizerFrom, ctx.job.OrganizerTo);
    if (range.from == BadDate || range.to == BadDate)
        return false; // dates left invalid by "Close anyway": nothing to print
    // Stored before the refusal below, so the job then holds the whole month and can be printed on
    // the next try.
    ctx.job.OrganizerFrom = range.from;
    ctx.job.OrganizerTo = range.to;
    if (range.reset) {
        ctx.tell(QString::fromLatin1(ResetOrganizerDatesMessage));
        return false;
    }
    const int pages = OrganizerPageCount(range.from, range.to);
    canvas.beginDocument(QString::fromLatin1(OrganizerDocumentTitle));
    int done = 0;
    bool completed = true;
    for (StDate d = range.from; d <= range.to; ++d) {
        // A stop leaves the loop but still reaches endDocument, so a document that was begun is
        // also ended.
        if (progress && !progress(done, pages)) {
            completed = false;
            break;
        }
        if (d > range.from)
            canvas.newPage();
        const bool odd = StDateToDMY(d).day % 2 == 1;
        const PrintRect r = OrganizerPageRect(g, *ctx.S, d);
        // An unwanted page skips only the drawing; newPage and the count still run, so page
        // numbers hold.
        if (canvas.pageWanted())
            DrawOrganizerPage(canvas, ctx, r.Left, r.Right, r.Top, r.Bottom, d, odd || ctx.landscape);
        ++done;
        if (OrganizerBlankAfter(d, range.to)) {
            canvas.newPage(); // the back of the month's last sheet stays blank
            ++done;
        }
    }
    canvas.endDocument();
    return completed;
}

} // namespace Tarnwick
