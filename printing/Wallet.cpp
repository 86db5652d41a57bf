/*
 * Prints wallet calendars: a sheet of ten equal cards with six months on each, and a second sheet
 * for the backs with the following six. PrintWalletSheets computes the geometry once and uses it
 * for both sides; each card then draws its title, its months and, last, what goes in the corner.
 * All sizes are whole device pixels, divided down from card to month to day cell. The canvas's
 * current font is shared state: measurements depend on it, so the title, month and legend
 * functions set their font first, then measure, shrink and draw.
 */
#include "printing/Wallet.h"

#include "core/DayNumbers.h"
#include "core/MonthGrid.h"

#include <algorithm>
#include <cstdlib>

using namespace Core;

namespace Tarnwick {

namespace {

// Drops the fraction toward zero, so 5.0 * 100 / 32 = 15.625 becomes 15.
int Trunc(double v) { return static_cast<int>(v); }

// 3.5 inches: the long side of a card.
constexpr int LongSide(int dpi) { return 3 * dpi + dpi / 2; }

// Leaves the height open; each caller sets it before handing the font to the canvas.
CanvasFont walFont(const Settings &s) { return PrintFont(s.WalFontName, s.WalFontStyle, s.WalFontColor); }

// A point size as a cell height at the canvas's resolution.
int cellPoints(int points, int ppi) { return points * ppi / 72; }

} // namespace

// Works out card corners and the inner layout for one sheet. Margins are measured from the paper
// edge, so the printer's offset is subtracted to get canvas coordinates. At 600 dpi a portrait
// card is 2100 by 1200 pixels, and its left margin is 450 pixels before the offset and the user's
// shift.
WalletGeometry ComputeWalletGeometry(const PrinterGeometry &g, const Settings &s, bool landscape, bool hasTitle)
{
    WalletGeometry w;
    if (!landscape) {
        w.x0 = (3 * g.DpiX) / 4 - g.OffsetX + s.WalPortLeft;
        w.y0 = g.DpiY / 2 - g.OffsetY + s.WalPortTop;
        w.cw = LongSide(g.DpiX);
        w.ch = 2 * g.DpiY;
        w.uw = PercentOf(w.cw, s.CapPercent);
        w.uh = PercentOf(w.ch, s.PercentS);
        // The title band is a fraction of the usable height. Without a title, or with a fraction
        // of zero or less, it is 0, which also avoids dividing by zero.
        w.tb = hasTitle && s.BusPortFrac > 0 ? w.uh / s.BusPortFrac : 0;
        w.columns = 3;
        w.rows = 2;
        for (int i = 0; i < 5; ++i) {
            // Cards 0..4 run down the left column and 5..9 down the right. BCOffset widens only
            // the step between the five rows; the two columns touch.
            const QPoint first(w.x0, w.y0 + i * (2 * g.DpiY + s.BCOffset));
            w.cards[i] = first;
            w.cards[i + 5] = QPoint(first.x() + LongSide(g.DpiX), first.y());
        }
    } else {
        w.x0 = g.DpiX / 2 - g.OffsetX + s.WalLandLeft;
        w.y0 = (3 * g.DpiY) / 4 - g.OffsetY + s.WalLandTop;
        w.cw = 2 * g.DpiY;
        w.ch = LongSide(g.DpiX);
        w.uw = PercentOf(w.cw, s.PercentS);
        w.uh = PercentOf(w.ch, s.CapPercent);
        w.tb = hasTitle && s.BusLandFrac > 0 ? w.uh / s.BusLandFrac : 0;
        w.columns = 2;
        w.rows = 3;
        for (int i = 0; i < 5; ++i) {
            // In landscape the five cards run across and the second set lies below, so BCOffset
            // now acts sideways.
            const QPoint first(w.x0 + i * (2 * g.DpiX + s.BCOffset), w.y0);
            w.cards[i] = first;
            w.cards[i + 5] = QPoint(first.x(), w.y0 + LongSide(g.DpiX));
        }
    }
    // The usable area is centred in the card. With cw = 2100 and uw = 1890, mx is 105 and, with
    // three columns, colW is 630. Division remainders stay unused at the right and bottom.
    w.mx = (w.cw - w.uw) / 2;
    w.my = (w.ch - w.uh) / 2;
    w.colW = w.uw / w.columns;
    w.rowH = (w.uh - w.tb) / w.rows;
    return w;
}

void DrawWalletCard(PrintCanvas &canvas, PrintContext &ctx, const WalletGeometry &wg, int x, int y,
                    StDate firstMonth)
{
    const Settings &s = *ctx.S;
    const PrintJobSettings &job = ctx.job;
    const int x1 = x + wg.mx;
    // The months start below the title band; with no title tb is 0 and they start at the top of
    // the usable area.
    const int y1 = y + wg.my + wg.tb;
    const int titleRight = x1 + wg.columns * wg.colW;

    // Title: a band with the wallet image in portrait, the title lines in landscape.
    if (!job.WalTitle1.isEmpty()) {
        if (!ctx.landscape) {
            // An unscaled image may reach into the first month's name, not its days.
            DrawTitleBand(canvas, ctx, x1, titleRight, y + wg.my, y1, job.WalTitle1, s.Wallet, s.ScaleWallet,
                          y1 + Trunc(5.0 * wg.rowH / 32));
            // Cleared once the band is drawn, so an overhang does not carry over to later drawing.
            ctx.titleImageOverhang = 0;
        } else {
            DrawWalletTitleLines(canvas, ctx, x1, titleRight, y + wg.my, y1);
        }
    }

    for (int k = 0; k < 6; ++k) {
        // Months fill row by row: k = 4 lands in row 1, column 1 of the portrait layout, and in
        // row 2, column 0 of the landscape one.
        const int row = k / wg.columns;
        const int col = k % wg.columns;
        // The sixth month gives up its day initials when the platoon legend is on, because both
        // use the bottom row of cells.
        const bool initials = (job.PrnDOW && k < 5) || !job.PrnPltLegend;
        // Two pixels are kept free on each side, so neighbouring months stay four pixels apart.
        DrawWalletMonth(canvas, ctx, x1 + col * wg.colW + 2, x1 + (col + 1) * wg.colW - 2, y1 + row * wg.rowH,
                        y1 + (row + 1) * wg.rowH, k == 0 ? firstMonth : IncDateTrunc(firstMonth, k, 0), initials,
                        job.PrnYear);
    }

    // The corner: platoon legend, or the wallet text when days carry their letters.
    const int ax = x + wg.uw;
    // The legend is needed only when days do not carry their own letters. ColorPlatoons has no
    // letters to list, so the corner then stays empty.
    if (job.PrnPltLegend && !s.DateAndPlt) {
        if (ctx.schedule->LetterSet == PlatoonLetterSet::ColorPlatoons)
            return;
        const int row = 5 / wg.columns;
        const int col = 5 % wg.columns;
        // Gets the rectangle and date of the sixth month, from which it finds the cells that month
        // leaves free.
        DrawWalletLegend(canvas, ctx, x1 + col * wg.colW + 2, x1 + (col + 1) * wg.colW - 2, y1 + row * wg.rowH,
                         y1 + (row + 1) * wg.rowH, IncDateTrunc(firstMonth, 5, 0));
    } else if (s.DateAndPlt) {
        canvas.setFontColor(PrintColor(s.PrnFrameColor));
        const QSize size = canvas.textExtent(s.WalletStr);
        canvas.textOut(ax - size.width(), y + wg.uh - size.height() / 2, s.WalletStr, false);
    }
}

// Fits the platoon letters or digits into the free end of the month's bottom row, each in its
// platoon's colour. The font is bounded by the row height first and then by the run's width.
void DrawWalletLegend(PrintCanvas &canvas, PrintContext &ctx, int left, int right, int top, int bottom,
                      StDate month)
{
    const Settings &s = *ctx.S;
    // The sixth row of the last month's days, from its first empty cell on:
    // at least cells 37..41, since no month reaches past cell 36.
    const int dayTop = top + Trunc(5.0 * (bottom - top) / 32);
    const int colW = (right - left) / 7;
    const int rowH = (bottom - dayTop) / 6;
    const DMY md = StDateToDMY(month);
    // With Sunday as 0, this is the index of the first cell after the last day. A 31-day month
    // starting on Saturday gives 6 + 31 = 37, so the run starts at column 2 and keeps five
    // columns. A month ending earlier than the sixth row gets the whole row.
    const int used = DayOfWeekOf(month) + DaysInMonth(md.month, md.year, 0);
    const int firstEmpty = std::max(5 * MonthColumns, used);
    const int runLeft = left + (firstEmpty % MonthColumns) * colW;
    const int runRight = left + MonthColumns * colW;
    const int rowTop = dayTop + 5 * rowH;

    const bool digits = ctx.schedule->LetterSet == PlatoonLetterSet::NumberPlatoons;
    const QString chars = digits ? QStringLiteral("123456") : QStringLiteral("ABCDEF");
    // The clamp keeps k within the six characters of chars.
    const int n = std::clamp(ctx.schedule->NumberOfPlatoons, 2, 6);
    CanvasFont font = walFont(s);
    font.height = cellPoints(s.WalFontSize, canvas.fontPixelsPerInch());
    canvas.setFont(font);
    // Letters a letter and a half apart; the row's height and the run's width bound them.
    const auto legendWidth = [&] {
        // Measures with the font current at the time of the call, so it must be called again after
        // each change of height. With a = 10 and four platoons the width is 3 * 15 + 10 = 55.
        const int a = canvas.textWidth(QStringLiteral("A"));
        return (n - 1) * (a + a / 2) + a;
    };
    if (canvas.textHeight(QStringLiteral("A")) > rowH)
        canvas.setFontHeight(rowH);
    const int limit = PercentOf(runRight - runLeft, s.FitPercent);
    // Moves the height one unit toward zero whatever its sign, so 12 becomes 11 and -12 becomes
    // -11. Stopping at a size of 1 ends the loop even if the legend still does not fit.
    while (legendWidth() > limit && std::abs(canvas.font().height) > 1)
        canvas.setFontHeight(canvas.font().height - (canvas.font().height > 0 ? 1 : -1));
    // Measured again, as the font may have shrunk since the last measurement.
    const int a = canvas.textWidth(QStringLiteral("A"));
    const int step = a + a / 2;
    const int h = canvas.textHeight(QStringLiteral("A"));
    const int x0 = runLeft + (runRight - runLeft) / 2 - legendWidth() / 2;
    const int y0 = rowTop + rowH / 2 - h / 2;
    for (int k = 0; k < n; ++k) {
        canvas.setFontColor(PlatoonPrintColor(s, chars.at(k)));
        canvas.textOut(x0 + k * step, y0, chars.mid(k, 1), false);
    }
}

// Splits a month into name band and day area, then frames it. With a height of 320 the name gets
// the top 50 pixels and the frame starts at 40. The frame is drawn last because names and day
// numbers are opaque texts, whose background could cover lines already there.
void DrawWalletMonth(PrintCanvas &canvas, PrintContext &ctx, int left, int right, int top, int bottom, StDate month,
                     bool dayInitials, bool prnYear)
{
    const Settings &s = *ctx.S;
    const int hb = Trunc(5.0 * (bottom - top) / 32);
    DrawWalletMonthName(canvas, ctx, left, right, top, top + hb, month, prnYear);
    // The days stay inside the frame, whose bottom line is two Skoshi up:
    // rows down to the month's bottom put the last row's numbers on it.
    DrawWalletDays(canvas, ctx, left, right, top + hb, bottom - 2 * s.Skoshi, month, dayInitials);
    // The frame starts above the day area, inside the name's band.
    const int frameTop = top + (bottom - top) / 8;
    if (s.PrnWalletGrid)
        DrawFrameAndGrid(canvas, ctx, left, right, frameTop, bottom - 2 * s.Skoshi);
    else
        DrawFrame(canvas, ctx, left, right, frameTop, bottom - 2 * s.Skoshi);
}

// Draws the month name centred in its band. The font is sized for the widest month name rather
// than the one printed, so all months of a card get the same size.
void DrawWalletMonthName(PrintCanvas &canvas, PrintContext &ctx, int left, int right, int top, int bandBottom,
                         StDate month, bool prnYear)
{
    const Settings &s = *ctx.S;
    const CapturedFormatSettings &fs = ctx.fs ? *ctx.fs : FormatSettings();
    CanvasFont font = (ctx.maximized || s.Autoscale) ? PrintFont(s.MaxHFontName, s.MaxHFontStyle, s.MaxHFontColor)
                                                    : walFont(s);
    const int b = bandBottom - top;
    // Scaled, the height is a positive cell height taken from the band. Otherwise it is a negative
    // character height from the point size: 6 points at 600 pixels per inch give -50.
    font.height = s.ScalePrnFont ? PercentOf(b, s.PercentS) : -s.WalFontSize * canvas.fontPixelsPerInch() / 72;
    canvas.setFont(font);

    const DMY d = StDateToDMY(month);
    const QString year = prnYear ? QLatin1Char(' ') + QString::number(d.year) : QString();
    QString reference;
    // Starts below zero so that the first name is taken even if it measures 0 wide.
    int referenceWidth = -1;
    for (const QString &name : fs.longMonthNames) {
        const int width = canvas.textWidth(name + year);
        if (width > referenceWidth) {
            reference = name + year;
            referenceWidth = width;
        }
    }
    // Height is capped before width is tested, since a lower font is also narrower and may already
    // fit.
    const int cap = PercentOf(b, s.CapPercent);
    if (canvas.textHeight(reference) > cap)
        canvas.setFontHeight(cap);
    // Shrinking starts only when the full width is exceeded, but then aims at CapPercent of it,
    // which leaves some room at the sides.
    if (canvas.textWidth(reference) > right - left)
        ShrinkFontToFit(canvas, reference, PercentOf(right - left, s.CapPercent), FitVariant::Below);

    // The name list counts from 0. value() gives an empty string for an absent entry, so only the
    // year would be printed.
    const QString text = fs.longMonthNames.value(d.month - 1) + year;
    const QSize size = canvas.textExtent(text);
    canvas.textOut(left + (right - left) / 2 - size.width() / 2, top + b / 2 - size.height() / 2, text, true);
}

// Draws the 42 cells of a month: day numbers centred in their cells and, if asked for, weekday
// initials in the free cells of the bottom row.
void DrawWalletDays(PrintCanvas &canvas, PrintContext &ctx, int left, int right, int top, int bottom, StDate month,
                    bool dayInitials)
{
    const Settings &s = *ctx.S;
    const CapturedFormatSettings &fs = ctx.fs ? *ctx.fs : FormatSettings();
    const int colW = (right - left) / 7;
    const int rowH = (bottom - top) / 6;
    const DMY md = StDateToDMY(month);
    // Week start and leading rule must match those given to MonthCellDate below, because duties[i]
    // and cell i have to mean the same day.
    const auto duties = MonthDuties(*ctx.schedule, md.month, md.year, WeekStart::Sunday, LeadingRule::FirstDayInFirstRow);
    const int ppi = canvas.fontPixelsPerInch();

    CanvasFont dayFont = walFont(s);
    dayFont.height = cellPoints(s.WalFontSize, ppi);
    canvas.setFont(dayFont);
    const int h0 = canvas.textHeight(QStringLiteral("69"));
    // A wide two-digit sample stands for all days, so they share one size; the letter is added
    // when days print one.
    const QString sample = s.DateAndPlt ? QStringLiteral("69A") : QStringLiteral("69");
    const int widthLimit = PercentOf(colW, s.FitPercent);
    if (canvas.textWidth(sample) > widthLimit)
        ShrinkFontToFit(canvas, sample, widthLimit, FitVariant::AtMost);
    if (rowH < std::abs(h0))
        canvas.setFontHeight(rowH);
    // The final height is measured once and serves to centre every number vertically. As a
    // positive height it is also a cell height when the font is set again for each day.
    const int dH = std::abs(canvas.textHeight(QStringLiteral("69")));
    dayFont = canvas.font();
    dayFont.height = dH;

    CanvasFont initialsFont = PrintFont(s.DOWFontName, s.DOWFontStyle, s.DOWFontColor);
    initialsFont.height = cellPoints(6, ppi);

    for (int i = 0; i < MonthColumns * MonthRows; ++i) {
        // Cells run row by row, so i = 16 is row 2, column 2.
        const int row = i / MonthColumns;
        const int col = i % MonthColumns;
        const int cx = left + col * colW + colW / 2;
        const int cy = top + row * rowH + rowH / 2;
        const MonthCell cell = MonthCellDate(col, row, md.month, md.year, WeekStart::Sunday,
                                             LeadingRule::FirstDayInFirstRow);
        // Cells outside the shown month get no number.
        if (cell.month == CellMonth::Shown) {
            // "7B" with the platoon, " 7" without.
            const QString text = DayNumberText(cell.date.day, s.DateAndPlt ? duties[i] : QChar());
            // The colour changes with the day's duty, so the font is set anew for each day.
            dayFont.color = PlatoonPrintColor(s, duties[i]);
            canvas.setFont(dayFont);
            canvas.textOut(cx - canvas.textWidth(text) / 2, cy - dH / 2, text, true);
        } else if (dayInitials && i >= 35) {
            // Only cells left free in the bottom row get an initial. If the month ends in cell 36,
            // columns 0 and 1 hold its last days and the initials start at column 2.
            canvas.setFont(initialsFont);
            const QString initial = fs.shortDayNames.value(col).left(1);
            const QSize size = canvas.textExtent(initial);
            canvas.textOut(cx - size.width() / 2, cy - size.height() / 2, initial, false);
        }
    }
}

// Stacks up to six centred title lines in the band, with equal gaps above, between and below them.
// The first line has its own font and the others share a second one.
void DrawWalletTitleLines(PrintCanvas &canvas, PrintContext &ctx, int left, int right, int top, int bottom)
{
    const Settings &s = *ctx.S;
    const PrintJobSettings &job = ctx.job;
    const QString all[6] = {job.WalTitle1.trimmed(), job.WalTitle2.trimmed(), job.WalTitle3.trimmed(),
                            job.WalTitle4.trimmed(), job.WalTitle5.trimmed(), job.WalTitle6.trimmed()};
    int n = 0;
    for (int k = 0; k < 6; ++k)
        if (!all[k].isEmpty())
            n = k + 1;
    if (n == 0)
        return;
    // The early return above keeps n from being zero in the divisions that follow.
    const int b = bottom - top;
    // Kept as a fraction so rounding comes only at the end: 100 pixels for three lines with a
    // CapPercent of 80 give a cap of 26.
    const double p = static_cast<double>(b) / n;
    const bool big = ctx.maximized || s.Autoscale;
    const int ppi = canvas.fontPixelsPerInch();
    const int cap = Trunc(p * s.CapPercent / 100);
    const int widthLimit = PercentOf(right - left, s.PercentS);
    const int cx = left + (right - left) / 2;
    // The same cap in height and fit in width for every line.
    const auto fit = [&](const QString &line) {
        // Only ever lowers the font, and the following lines reuse it without a reset, so a line
        // that had to shrink keeps later ones small as well.
        if (canvas.textHeight(line) > cap)
            canvas.setFontHeight(cap);
        if (canvas.textWidth(line) > widthLimit)
            ShrinkFontToFit(canvas, line, widthLimit, FitVariant::AtMost);
    };

    CanvasFont first = big ? PrintFont(s.TtlFontName, s.TtlFontStyle, s.TtlFontColor) : walFont(s);
    first.height = big ? b / n : -s.WalFontSize * ppi / 72;
    canvas.setFont(first);
    fit(all[0]);
    const int h1 = canvas.textHeight(all[0]);
    // Shares the height left over among n + 1 gaps. With b = 100, n = 3 and h1 = 20 there are 40
    // pixels over, so g is 10. When too little is left the gap is 0.
    const int g = (n + 1 < b - n * h1) ? (b - n * h1) / (n + 1) : 0;
    canvas.textOut(cx - canvas.textWidth(all[0]) / 2, top + g, all[0], true);

    CanvasFont rest = big ? PrintFont(s.MaxHFontName, s.MaxHFontStyle, s.MaxHFontColor) : walFont(s);
    rest.height = big ? Trunc(p * s.PercentS / 100) : cellPoints(s.WalFontSize, ppi);
    canvas.setFont(rest);
    for (int k = 2; k <= n; ++k) {
        const QString &line = all[k - 1];
        fit(line);
        if (line.isEmpty())
            continue; // an empty line keeps its slot
        const QSize size = canvas.textExtent(line);
        // Line k has k gaps and k - 1 lines above it. With g = 10 and a height of 20, the second
        // line starts 40 below the top.
        canvas.textOut(cx - size.width() / 2, top + g * k + size.height() * (k - 1), line, true);
    }
}

void DrawWalletSheet(PrintCanvas &canvas, PrintContext &ctx, const WalletGeometry &wg, StDate firstMonth)
{
    // All ten cards show the same six months; only their corners differ.
    for (const QPoint &card : wg.cards)
        DrawWalletCard(canvas, ctx, wg, card.x(), card.y(), firstMonth);
}

// Prints the fronts, waits for the answer to the prompt, then prints the backs. The front document
// is ended before the question, so a refusal returns false with the first side already sent.
bool PrintWalletSheets(PrintCanvas &front, PrintCanvas &back, PrintContext &ctx, const PrinterGeometry &g)
{
    const WalletGeometry wg = ComputeWalletGeometry(g, *ctx.S, ctx.landscape, !ctx.job.WalTitle1.isEmpty());
    StDate first = DMYToStDate(1, ctx.job.FromMonth, ctx.job.FromYear, 0);
    front.beginDocument(QString::fromLatin1(WalletDocumentTitle));
    DrawWalletSheet(front, ctx, wg, first);
    front.endDocument();
    if (!ctx.ask(QString::fromLatin1(WalletOtherSidePrompt)))
        return false;
    // The backs continue where the fronts stop: a front starting in October 2024 runs to March
    // 2025, and its back starts in April 2025.
    first = IncDateTrunc(first, 6, 0);
    back.beginDocument(QString::fromLatin1(WalletDocumentTitle));
    DrawWalletSheet(back, ctx, wg, first);
    back.endDocument();
    return true;
}

} // namespace Tarnwick
