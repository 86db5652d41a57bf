/*
 * Splits a page into two panels and prints them as two documents of three pages, with a question
 * in between. PrintFoldedCalendar computes the panels once and uses them for both sides. The
 * offset tables alone decide which month lands where; together their six pairs name each offset
 * from 0 to 11 once.
 */
#include "printing/Folded.h"

#include "core/DayNumbers.h"

using namespace Core;

namespace Tarnwick {

FoldedPanels ComputeFoldedPanels(const PrintRect &r, bool landscape, const Settings &s, bool hasTitle)
{
    // The gap at the fold is Left on each side of the fold line.
    FoldedPanels p;
    const int frac = s.TtlLandFrac > 0 ? s.TtlLandFrac : 0;
    if (landscape) {
        // With Left 100 and Right 1100, half is 500: the panels span 100 to 500 and 700 to 1100,
        // leaving 100 on each side of the fold at 600.
        const int half = (r.Right - r.Left) / 2;
        p.a = QRect(QPoint(r.Left, r.Top), QPoint(half, r.Bottom));
        p.b = QRect(QPoint(r.Left + r.Right - half, r.Top), QPoint(r.Right, r.Bottom));
        p.titleHeight = hasTitle && frac ? (r.Bottom - r.Top) / frac : 0;
    } else {
        const int h = (r.Bottom - r.Top) / 2;
        p.a = QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Top + h - r.Left));
        p.b = QRect(QPoint(r.Left, r.Left + r.Bottom - h), QPoint(r.Right, r.Bottom));
        // Half the landscape divisor's share, as a panel has about half the height; a zero frac
        // gives no band and is never divided by.
        p.titleHeight = hasTitle && frac ? (r.Bottom - r.Top) / (2 * frac) : 0;
    }
    return p;
}

FoldedSide FoldedFirstSide(bool straightThru)
{
    // Page by page, {5, 6} then backs {7, 4} and {1, 10} backs {11, 0}; the other order needs the
    // stack to come back reversed.
    if (straightThru)
        return {{{5, 6}, {3, 8}, {1, 10}}};
    return {{{1, 10}, {3, 8}, {5, 6}}};
}

FoldedSide FoldedSecondSide() { return {{{7, 4}, {9, 2}, {11, 0}}}; }

namespace {

void drawPanel(PrintCanvas &canvas, PrintContext &ctx, const QRect &panel, int t, StDate month)
{
    const Settings &s = *ctx.S;
    const PrintJobSettings &job = ctx.job;
    const int left = panel.left(), right = panel.right(), top = panel.top(), bottom = panel.bottom();
    if (!job.Title.isEmpty()) {
        DrawTitleBand(canvas, ctx, left, right, top, top + t, job.Title, s.Monthly, s.ScaleMonthly,
                      top + t + (bottom - top - t) / 7);
        DrawMonthBlock(canvas, ctx, left, right, top + t, bottom, month, ctx.gridForPrint, job.PrnYear, job.PrnDOW,
                       s.ShowMsgs, ctx.brandMark, QString(), false);
    } else {
        // Without a title band, no overhang left in the shared context may carry into this panel.
        ctx.titleImageOverhang = 0;
        DrawMonthBlock(canvas, ctx, left, right, top, bottom, month, ctx.gridForPrint, job.PrnYear, job.PrnDOW,
                       s.ShowMsgs, ctx.brandMark, s.Monthly, s.ScaleMonthly);
    }
}

void drawSide(PrintCanvas &canvas, PrintContext &ctx, const FoldedPanels &panels, const FoldedSide &side,
              StDate firstMonth)
{
    canvas.beginDocument(QString::fromLatin1(FoldedDocumentTitle));
    for (int page = 0; page < 3; ++page) {
        if (page > 0)
            canvas.newPage();
        const auto [a, b] = side[page];
        drawPanel(canvas, ctx, panels.a, panels.titleHeight, IncDateTrunc(firstMonth, a, 0));
        drawPanel(canvas, ctx, panels.b, panels.titleHeight, IncDateTrunc(firstMonth, b, 0));
    }
    canvas.endDocument();
}

} // namespace

bool PrintFoldedCalendar(PrintCanvas &first, PrintCanvas &second, PrintContext &ctx, const PrintRect &r,
                         StDate firstMonth)
{
    // Long day names do not fit the narrow landscape panels.
    const bool shortNames = ctx.shortDayNamesOnly;
    ctx.shortDayNamesOnly = shortNames || ctx.landscape;
    const FoldedPanels panels = ComputeFoldedPanels(r, ctx.landscape, *ctx.S, !ctx.job.Title.isEmpty());
    const bool straight = ctx.job.StraightThru;
    drawSide(first, ctx, panels, FoldedFirstSide(straight), firstMonth);
    // Asked after the first document has ended; on a refusal the second canvas is never touched.
    const bool goOn = ctx.ask(QString::fromLatin1(straight ? FoldedStraightPrompt : FoldedReversePrompt));
    if (goOn)
        drawSide(second, ctx, panels, FoldedSecondSide(), firstMonth);
    // Restored on either answer, because the caller's context outlives this job.
    ctx.shortDayNamesOnly = shortNames;
    return goOn;
}

} // namespace Tarnwick
