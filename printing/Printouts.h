#pragma once
// Monthly and annual printouts: the title band, the printed month block and
// the page layouts. Every function draws on a PrintCanvas in device pixels.
#include "printing/Canvas.h"
#include "printing/PrintJob.h"

#include <functional>
#include <limits>

namespace Tarnwick {
using namespace Core;

// Shares of the month block's header (the top seventh of the block).
inline constexpr double MonthNameShare = 0.75;
inline constexpr double DayNameShare = 0.25;
inline constexpr char16_t BrandMarkText[] = u" Tarnwick\u00AE  ";

// A font of the settings: name, style text and colour text as printed.
CanvasFont PrintFont(const QString &name, const QString &style, const QString &color);

// An unscaled image reaches into the first month header below the band;
// imageBottomLimit (that header's bottom) keeps it out of the day cells and
// imageWidthLimit keeps room for the header's month name.
void DrawTitleBand(PrintCanvas &canvas, PrintContext &ctx, int left, int right, int top, int titleBottom,
                   const QString &title, const QString &imageFile, bool scaleFlag,
                   int imageBottomLimit = std::numeric_limits<int>::max(),
                   int imageWidthLimit = std::numeric_limits<int>::max());

void DrawMonthBlock(PrintCanvas &canvas, PrintContext &ctx, int left, int right, int top, int bottom,
                    StDate month, bool grid, bool prnYear, bool prnDOW, bool showMsgs, bool mark,
                    const QString &imageFile, bool scaleFlag);
void DrawMonthHeader(PrintCanvas &canvas, PrintContext &ctx, int left, int right, int top, int hdrBottom,
                     StDate month, bool prnYear, bool prnDOW, const QString &imageFile, bool scaleFlag);
void DrawDayCells(PrintCanvas &canvas, PrintContext &ctx, int left, int right, int cellTop, int bottom,
                  StDate month, bool showMsgs, bool mark);
// Frame and grid lines at least a quarter point wide: one dot of a fine
// printer or a PDF is too thin to see.
int PrintLineWidth(const PrintCanvas &canvas);
void DrawFrame(PrintCanvas &canvas, const PrintContext &ctx, int left, int right, int top, int bottom);
void DrawFrameAndGrid(PrintCanvas &canvas, const PrintContext &ctx, int left, int right, int top, int bottom);
// In the last cell; returns the height of "A" (or "1") in the legend font.
int DrawPlatoonLegend(PrintCanvas &canvas, PrintContext &ctx, int right, int bottom, int colW, int rowH,
                      int dayHeight);
void DrawBrandMark(PrintCanvas &canvas, PrintContext &ctx, int right, int bottom, int colW, int rowH,
                   int dayHeight);
// The member's duty legend under a page's months: its height for the page's
// rectangle (0 when the job prints no duty marks), and the line itself.
int DutyLegendHeight(const PrintContext &ctx, const PrintRect &r);
void DrawDutyLegend(PrintCanvas &canvas, PrintContext &ctx, int left, int right, int top, int height);

// ---- pages ---------------------------------------------------------------
// Monthly: one page per month from FromMonth/FromYear to ToMonth/ToYear; a
// range that ends before it starts prints the first month only.
int MonthlyPageCount(const PrintJobSettings &job);
StDate MonthlyPageMonth(const PrintJobSettings &job, int page);
void DrawMonthlyPage(PrintCanvas &canvas, PrintContext &ctx, const PrintRect &r, int page);

// Columns and rows of the annual page for its drawing area.
struct AnnualShape {
    int columns = 0, rows = 0;
    int months() const { return columns * rows; }
    friend bool operator==(const AnnualShape &, const AnnualShape &) = default;
};
AnnualShape AnnualPageShape(int width, int height, bool semiAnnual);
void DrawAnnualPage(PrintCanvas &canvas, PrintContext &ctx, const PrintRect &r);

// A whole document of the Monthly or Annual format, begun and ended on the
// canvas. progress(done, total) is called before every page; returning
// false stops the job (the document is still ended). False when stopped.
using PrintProgress = std::function<bool(int done, int total)>;
int PageCount(const PrintContext &ctx);
void DrawPage(PrintCanvas &canvas, PrintContext &ctx, const PrintRect &r, int page);
QString DocumentTitle(int format);
bool PrintDocument(PrintCanvas &canvas, PrintContext &ctx, const PrintRect &r, const PrintProgress &progress = {});

} // namespace Tarnwick
