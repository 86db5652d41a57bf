/*
 * Draws the monthly and annual printouts on a PrintCanvas. PrintDocument walks the pages, and
 * DrawPage sets aside a strip for the duty legend and hands the rest to the monthly or annual
 * layout. That layout draws an optional title band and then month blocks, each made of a header,
 * day cells and a frame. A block takes its proportions from the rectangle it is given, so the same
 * code serves one month or twelve on a page. The band must come before the blocks: it leaves the
 * width of an image reaching below it in the context, and the next month header uses that up.
 */
#include "printing/Printouts.h"

#include "core/DutyMarks.h"
#include "core/MonthGrid.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>

using namespace Core;

namespace Tarnwick {

namespace {

// Drops the fraction, toward zero: 9.8 becomes 9 and -9.8 becomes -9.
int Trunc(double v) { return static_cast<int>(v); }

// Font names, styles and colours of the printed month: the maximized
// window's fonts when maximized or autoscaled, else the normal ones.
struct MonthFonts {
    CanvasFont header, dow, day, msg;
    int headerPt, dowPt, dayPt, msgPt; // point sizes for unscaled printing
};

// The height is left to the caller, who sizes each text from its own box. Style bits other than
// bold and italic are masked out.
CanvasFont fontOf(const QString &name, const QString &style, const QString &color)
{
    CanvasFont f;
    f.name = name;
    f.style = TextToFontStyle(style) & (FontStyleBold | FontStyleItalic);
    f.color = PrintColor(TextToFontColor(color));
    return f;
}

MonthFonts monthFonts(const PrintContext &ctx)
{
    const Settings &s = *ctx.S;
    MonthFonts m;
    const bool useMax = ctx.maximized || s.Autoscale;
    if (useMax) {
        m.header = fontOf(s.MaxHFontName, s.MaxHFontStyle, s.MaxHFontColor);
        m.dow = fontOf(s.MaxDFontName, s.MaxDFontStyle, s.MaxDFontColor);
        m.day = fontOf(s.MaxCFontName, s.MaxCFontStyle, s.MaxCFontColor);
        m.msg = fontOf(s.MaxMFontName, s.MaxMFontStyle, s.MaxMFontColor);
    } else {
        m.header = fontOf(s.HdrFontName, s.HdrFontStyle, s.HdrFontColor);
        m.dow = fontOf(s.DOWFontName, s.DOWFontStyle, s.DOWFontColor);
        m.day = fontOf(s.CalFontName, s.CalFontStyle, s.CalFontColor);
        m.msg = fontOf(s.MsgFontName, s.MsgFontStyle, s.MsgFontColor);
    }
    // Sizes are chosen apart from the faces. An autoscaled window that is not maximized prints in
    // the maximized fonts but at the autoscaled sizes from the context; when both hold, the
    // maximized sizes win.
    if (ctx.maximized) {
        m.headerPt = s.MaxHFontSize;
        m.dowPt = s.MaxDFontSize;
        m.dayPt = s.MaxCFontSize;
        m.msgPt = s.MaxMFontSize;
    } else if (s.Autoscale) {
        m.headerPt = ctx.autoHSize;
        m.dowPt = ctx.autoDSize;
        m.dayPt = ctx.autoCSize;
        m.msgPt = ctx.autoMSize;
    } else {
        m.headerPt = s.HdrFontSize;
        m.dowPt = s.DOWFontSize;
        m.dayPt = s.CalFontSize;
        m.msgPt = s.MsgFontSize;
    }
    return m;
}

// With 72 points to the inch, 12 points at 600 pixels per inch give -100. The result is negative,
// so callers that need a distance from it take std::abs.
int unscaledHeight(int points, int ppi) { return -points * ppi / 72; }

// A printed size that keeps the proportion the font has on the screen's grid.
int screenScaledHeight(const PrintContext &ctx, int points, int printedGridHeight)
{
    // Unlike unscaledHeight the result is positive. 12 points at 96 pixels per inch are 16 pixels
    // on screen; a 480 pixel screen grid printed 4800 high makes them 160. With no screen height
    // known the two grids cancel out and the 16 pixels stay. The 1 below keeps the division
    // defined when both heights are 0, and the product is formed in 64 bits so that it cannot
    // overflow an int.
    const int grid = ctx.screenGridHeight > 0 ? ctx.screenGridHeight : printedGridHeight;
    const long long onScreen = static_cast<long long>(ctx.screenPixelsPerInch) * points / 72;
    return static_cast<int>(onScreen * printedGridHeight / (grid > 0 ? grid : 1));
}

// A filled rectangle in `color` (the canvas fills with its background).
void fillRect(PrintCanvas &canvas, const QRect &r, const QColor &color)
{
    if (r.isEmpty())
        return;
    const QColor background = canvas.background();
    canvas.setBackground(color);
    // The outline gets the fill colour, otherwise the edge would show the previous pen. Only the
    // background is put back afterwards, so code that draws lines next must set its own pen.
    canvas.setPen(color, 1);
    canvas.rectangle(r.adjusted(0, 0, -1, -1));
    canvas.setBackground(background);
}

// The member's duty mark of a printed day (or of a legend sample): the
// frame as four strips, the day-off square with its letter in `letterFont`.
// Leaves the canvas's font changed.
void drawDutyMark(PrintCanvas &canvas, const DutyMarkShape &shape, CanvasFont letterFont)
{
    if (shape.frame > 0) {
        const QRect &r = shape.inner;
        const int f = shape.frame;
        // The side strips lie between the top and bottom ones, so no pixel is filled twice: a 40
        // by 30 rectangle with a frame of 3 gets two strips of 40 by 3 and two of 3 by 24. QRect's
        // bottom() and right() are the last pixels inside, hence the + 1.
        fillRect(canvas, QRect(r.left(), r.top(), r.width(), f), shape.ink);
        fillRect(canvas, QRect(r.left(), r.bottom() - f + 1, r.width(), f), shape.ink);
        fillRect(canvas, QRect(r.left(), r.top() + f, f, r.height() - 2 * f), shape.ink);
        fillRect(canvas, QRect(r.right() - f + 1, r.top() + f, f, r.height() - 2 * f), shape.ink);
    }
    fillRect(canvas, shape.corner, shape.ink);
    if (!shape.letterBox.isEmpty()) {
        // As large as the square takes it: paper has room for a letter that reads at arm's length.
        letterFont.height = -std::max(1, shape.letterBox.height() * 3 / 5);
        letterFont.style |= FontStyleBold;
        letterFont.color = shape.knockout;
        canvas.setFont(letterFont);
        const QString letter(shape.letter);
        // Measured only after setFont, because the centring below needs the extent in the letter's
        // own bold font.
        const QSize extent = canvas.textExtent(letter);
        canvas.textOut(shape.letterBox.left() + (shape.letterBox.width() - extent.width()) / 2,
                       shape.letterBox.top() + (shape.letterBox.height() - extent.height()) / 2, letter, false);
    }
}

// Printed day cells on the canvas: each text in its font, set only when the
// face changes (a day number's font carries the platoon's colour).
class PaperCells : public DayCellSurface {
public:
    enum Face { Day, Event };
    PaperCells(PrintCanvas &canvas, const CanvasFont &day, const CanvasFont &event)
        : m_canvas(canvas), m_day(day), m_event(event)
    {
    }
    // The cell layout measures through this and out() prints through the same use(), so widths and
    // printed text come from the same font. Measuring may therefore change the canvas's font.
    int width(Face face, const QString &text)
    {
        use(face);
        return m_canvas.textWidth(text);
    }
    void beginCell(const QRect &, const DayCellPlan &cell) override
    {
        // Set even if the face is Day already: the colour may differ from the last cell's, and
        // use() compares only faces and would miss that.
        m_day.color = cell.dayText.color;
        m_canvas.setFont(m_day);
        m_face = Day;
    }
    void dutyMark(const DutyMarkShape &shape) override
    {
        // drawDutyMark changes the canvas's font behind m_face. Putting the day font back brings
        // the two into step again; without it the day number could print in the mark's letter
        // font.
        drawDutyMark(m_canvas, shape, m_event);
        m_canvas.setFont(m_day);
        m_face = Day;
    }
    void dayNumber(const CellText &text) override { out(Day, text); }
    void eventLine(const CellText &text) override { out(Event, text); }

private:
    void use(Face face)
    {
        if (face != m_face)
            m_canvas.setFont(face == Day ? m_day : m_event);
        m_face = face;
    }
    void out(Face face, const CellText &text)
    {
        use(face);
        m_canvas.textOut(text.pos.x(), text.pos.y(), text.text, false);
    }

    PrintCanvas &m_canvas;
    CanvasFont m_day, m_event;
    // Must match the canvas from the start, since width() may be called before the first cell.
    // DrawDayCells sees to that by fitting the day font on the canvas just before it makes this
    // object.
    Face m_face = Day;
};

} // namespace

// A quarter of a point: 600 pixels per inch give 600 / 288 = 2 pixels. The lower bound keeps lines
// from vanishing at coarse resolutions.
int PrintLineWidth(const PrintCanvas &canvas) { return std::max(1, canvas.fontPixelsPerInch() / 288); }

CanvasFont PrintFont(const QString &name, const QString &style, const QString &color)
{
    return fontOf(name, style, color);
}

QImage PrintImage(PrintContext &ctx, const QString &file)
{
    if (file.isEmpty())
        return {};
    // Failures are cached as well: a null image is stored under the name, so a missing or
    // unreadable file is tried once per job and not again for every page.
    auto it = ctx.images.constFind(file);
    if (it != ctx.images.constEnd())
        return *it;
    QImage image;
    if (QFileInfo(file).isFile()) {
        QImageReader reader(file);
        // Applies the orientation stored in the file, so a photo taken upright is not printed on
        // its side.
        reader.setAutoTransform(true);
        image = reader.read();
    }
    ctx.images.insert(file, image);
    return image;
}

// ------------------------------------------------------------- title band

void DrawTitleBand(PrintCanvas &canvas, PrintContext &ctx, int left, int right, int top, int titleBottom,
                   const QString &title, const QString &imageFile, bool scaleFlag, int imageBottomLimit,
                   int imageWidthLimit)
{
    const Settings &s = *ctx.S;
    // Cleared first, so that a width left by an earlier page cannot narrow this page's header. It
    // is set again below only for an image that ends under the band.
    ctx.titleImageOverhang = 0;
    int w = 0;
    const QImage image = PrintImage(ctx, imageFile);
    if (!image.isNull() && image.height() > 0) {
        int bottom;
        if (scaleFlag) {
            bottom = titleBottom - s.Skoshi;
            // The width follows the height, which keeps the proportions: in a band of 210 with a
            // Skoshi of 10, a 300 by 100 image becomes 600 wide and 200 high.
            w = Trunc(static_cast<double>(image.width()) * (titleBottom - top - s.Skoshi) / image.height());
        } else {
            // About twice the band's height, reaching into the first month header.
            bottom = 2 * titleBottom - top - (ctx.landscape ? 4 : 6) * s.Skoshi;
            // On an annual page the first header is far lower than the band:
            // the image stops at its bottom instead of covering day numbers.
            bottom = std::min(bottom, std::max(imageBottomLimit, titleBottom));
            // With top 100, titleBottom 300 and a Skoshi of 5 in portrait, bottom is 600 - 100 -
            // 30 = 470 unless the limit is lower. The image is then 370 high in a band of 200, and
            // a 400 by 200 picture comes out 740 wide.
            w = Trunc(static_cast<double>(image.width()) * (bottom - top) / image.height());
            // A wide image is narrowed the same way, keeping its proportions.
            if (w > imageWidthLimit && image.width() > 0) {
                w = std::max(imageWidthLimit, 0);
                bottom = top + Trunc(static_cast<double>(image.height()) * w / image.width());
            }
            // Narrowing may have pulled the image back into the band. It then takes no room from
            // the month header, which keeps its full width.
            ctx.titleImageOverhang = bottom > titleBottom ? w : 0;
        }
        canvas.stretchImage(QRect(QPoint(left, top), QPoint(left + w, bottom)), image);
    }

    CanvasFont font = fontOf(s.TtlFontName, s.TtlFontStyle, s.TtlFontColor);
    const int band = titleBottom - top;
    font.height = s.ScalePrnFont ? PercentOf(band, s.FitPercent) : unscaledHeight(s.TtlFontSize, canvas.fontPixelsPerInch());
    canvas.setFont(font);
    // The cap holds for both kinds of size, so a large fixed title font is also brought down to
    // the band.
    const int cap = PercentOf(band, s.CapPercent);
    if (canvas.textHeight(title) > cap)
        canvas.setFontHeight(cap);

    // A scaled image counts twice, once for each side, so that the title can be centred on the
    // whole width without running into it. With a width of 4000 and an image of 600 that leaves
    // 2800. Otherwise the title is centred in the 3400 to the right of the image.
    const int available = scaleFlag ? right - left - 2 * w : right - left - w;
    ShrinkFontToFit(canvas, title, static_cast<int>(static_cast<long long>(available) * s.FitPercent / 100),
                    FitVariant::Below);
    const QSize extent = canvas.textExtent(title);
    const int x = scaleFlag ? left + (right - left) / 2 - extent.width() / 2
                            : left + w + available / 2 - extent.width() / 2;
    const int y = top + band / 2 - extent.height() / 2;
    canvas.textOut(x, y, title, true);
}

// ------------------------------------------------------------- month block

void DrawMonthBlock(PrintCanvas &canvas, PrintContext &ctx, int left, int right, int top, int bottom,
                    StDate month, bool grid, bool prnYear, bool prnDOW, bool showMsgs, bool mark,
                    const QString &imageFile, bool scaleFlag)
{
    // A seventh for the header leaves six sevenths for six week rows, so a block of 1400 has a
    // header and rows of 200 each. DrawMonthlyPage and DrawAnnualPage repeat this division to
    // limit the title's image; all three must change together.
    const int hdrBottom = top + (bottom - top) / 7;
    DrawMonthHeader(canvas, ctx, left, right, top, hdrBottom, month, prnYear, prnDOW, imageFile, scaleFlag);
    DrawDayCells(canvas, ctx, left, right, hdrBottom, bottom, month, showMsgs, mark);
    // The lines come after the cells so that they lie on top of what the cells have drawn.
    if (grid)
        DrawFrameAndGrid(canvas, ctx, left, right, hdrBottom, bottom);
    else
        DrawFrame(canvas, ctx, left, right, hdrBottom, bottom);
}

void DrawMonthHeader(PrintCanvas &canvas, PrintContext &ctx, int left, int right, int top, int hdrBottom,
                     StDate month, bool prnYear, bool prnDOW, const QString &imageFile, bool scaleFlag)
{
    const Settings &s = *ctx.S;
    const CapturedFormatSettings &fs = ctx.fs ? *ctx.fs : FormatSettings();
    const MonthFonts fonts = monthFonts(ctx);
    const int hdrH = hdrBottom - top;
    const int ppi = canvas.fontPixelsPerInch();

    // 1. Image: the title's image may already reach into this header.
    int w = 0;
    // Taking the width also clears it, so on an annual page only the first month makes room for
    // the title's image. The header's own image is not drawn in that case.
    if (ctx.titleImageOverhang >= 1) {
        w = ctx.titleImageOverhang;
        ctx.titleImageOverhang = 0;
    } else {
        const QImage image = PrintImage(ctx, imageFile);
        if (!image.isNull() && image.height() > 0) {
            // With day names the image stops a Skoshi above their row; without them it may fill
            // the header's height.
            const int imgBottom = prnDOW ? hdrBottom - Trunc(hdrH * DayNameShare) - s.Skoshi : hdrBottom;
            w = Trunc(static_cast<double>(image.width()) * (imgBottom - top) / image.height());
            canvas.stretchImage(QRect(QPoint(left, top), QPoint(left + w, imgBottom)), image);
        }
    }

    // 2.-4. Month name font, fitted to the widest name of the year.
    const int available = scaleFlag ? right - left - 2 * w : right - left - w;
    const int colW = (right - left) / 7;
    const DMY d = StDateToDMY(month);
    CanvasFont font = fonts.header;
    if (s.ScalePrnFont) {
        font.height = Trunc(hdrH * MonthNameShare);
        canvas.setFont(font);
        // Sizing by the widest name instead of the month's own gives May and September the same
        // height wherever they have the same room. Names are compared by measured width, as the
        // number of letters says little in a proportional font.
        QString widest;
        int widestWidth = -1;
        for (const QString &name : fs.longMonthNames) {
            const int width = canvas.textWidth(name);
            if (width > widestWidth) {
                widest = name;
                widestWidth = width;
            }
        }
        // The year belongs to the text that is printed, so it has to be part of the text that is
        // fitted.
        if (prnYear)
            widest += QLatin1Char(' ') + QString::number(d.year);
        const int limit = PercentOf(available, s.FitPercent);
        if (canvas.textWidth(widest) > limit)
            ShrinkFontToFit(canvas, widest, limit, FitVariant::Below);
    } else {
        font.height = unscaledHeight(fonts.headerPt, ppi);
        canvas.setFont(font);
    }

    // 5.-6. Month name, then the day names.
    QString text = fs.longMonthNames.value(d.month - 1);
    if (prnYear)
        text += QLatin1Char(' ') + QString::number(d.year);
    const QSize extent = canvas.textExtent(text);
    const int x = left + w + available / 2 - extent.width() / 2;
    // Without day names the month name is centred in the full header height. With them it starts
    // at the top edge, which leaves the lower part to the day names.
    if (!prnDOW) {
        canvas.textOut(x, top + hdrH / 2 - extent.height() / 2, text, true);
        return;
    }
    canvas.textOut(x, top, text, true);

    CanvasFont dow = fonts.dow;
    dow.height = s.ScalePrnFont ? Trunc(hdrH * DayNameShare) : unscaledHeight(fonts.dowPt, ppi);
    canvas.setFont(dow);
    const bool monthly = ctx.job.PrintFormat == PrintMonthly;
    // Long names need the wide columns of a landscape monthly page. Annual months and jobs that
    // force short names do without, and so do jobs that scale the printed fonts while the window
    // autoscales.
    const bool longNames = monthly && ctx.landscape && s.LongDOWNames && !ctx.shortDayNamesOnly &&
                           !(s.ScalePrnFont && s.Autoscale);
    const QStringList &names = longNames ? fs.longDayNames : fs.shortDayNames;
    // std::abs because the height is positive when scaled and negative when given in points. The
    // row starts one font height above the header's bottom, and the unscaled monthly font is
    // lifted a little more: 20 pixels with a Skoshi of 5.
    int y = hdrBottom - std::abs(dow.height);
    if (monthly && !s.ScalePrnFont)
        y -= 4 * s.Skoshi;
    for (int i = 0; i < 7; ++i) {
        const QString label = names.value(i);
        // Centres the label in its column: with columns of 100, a label 60 wide in column 2 starts
        // at left + 200 + 20.
        const int lx = left + i * colW + (colW - canvas.textWidth(label)) / 2;
        canvas.textOut(lx, y, label, true);
    }
}

void DrawDayCells(PrintCanvas &canvas, PrintContext &ctx, int left, int right, int cellTop, int bottom,
                  StDate month, bool showMsgs, bool mark)
{
    const Settings &s = *ctx.S;
    const MonthFonts fonts = monthFonts(ctx);
    const int ppi = canvas.fontPixelsPerInch();
    // Whole-pixel cells can leave up to six pixels at the right and five at the bottom uncovered.
    // DrawFrameAndGrid divides the same way, which keeps its lines on the cell edges; rounding in
    // only one of the two places would make them drift apart.
    const int colW = (right - left) / 7;
    const int rowH = (bottom - cellTop) / 6;

    // Day-number font, fitted in height and width.
    CanvasFont dayFont = fonts.day;
    dayFont.height = s.ScalePrnFont ? screenScaledHeight(ctx, fonts.dayPt, bottom - cellTop)
                                    : unscaledHeight(fonts.dayPt, ppi);
    // The sample text is fitted in height first and in width second. Both steps only make the font
    // smaller, so the second cannot undo the first.
    canvas.setFont(dayFont);
    const int heightLimit = PercentOf(rowH, s.FitPercent);
    if (canvas.textHeight(QStringLiteral("69")) > heightLimit)
        ShrinkFontToFit(canvas, QStringLiteral("69"), heightLimit, FitVariant::AtMost, FitExtent::Height);
    // The sample must be as long as the text in the cells: a platoon letter after the number makes
    // it three characters.
    const QString widthSample = s.DateAndPlt ? QStringLiteral("69A") : QStringLiteral("69");
    const int widthLimit = PercentOf(colW, s.FitPercent);
    if (canvas.textWidth(widthSample) > widthLimit)
        ShrinkFontToFit(canvas, widthSample, widthLimit, FitVariant::AtMost);
    // The shrinking was done on the canvas's font, not on this variable, so the fitted font is
    // read back before it goes to the cells.
    dayFont = canvas.font();
    int dH = canvas.textHeight(QStringLiteral("69"));

    CanvasFont msgFont = fonts.msg;
    msgFont.height = s.ScalePrnFont ? screenScaledHeight(ctx, fonts.msgPt, bottom - cellTop)
                                    : unscaledHeight(fonts.msgPt, ppi);
    // The unscaled height is negative, while the row layout needs a positive line height.
    const int mH = std::abs(msgFont.height);

    // The month's own days only; paper has no cell background, so an event
    // colour is never swapped for one that shows on it.
    PaperCells cells(canvas, dayFont, msgFont);
    DayCellInputs in;
    in.current = month;
    // The same epoch is passed when the message callback below turns a day, month and year back
    // into a date.
    in.epoch = 0;
    in.platoonOnDuty = [&ctx](StDate day) { return ctx.schedule->PlatoonOnDuty(day); };
    in.platoonColors = [&s](QChar platoon) {
        const QColor c = PlatoonPrintColor(s, platoon);
        // Both entries are the same colour, so it makes no difference which of the two the cell
        // layout picks.
        return std::pair{c, c};
    };
    in.bkGr = QColor();
    in.msgColor = msgFont.color;
    in.hiliteCurrent = false;
    in.centerDate = ctx.centerForPrint;
    // Calling an empty std::function throws, so messages are switched off when the context has no
    // source for them.
    in.showMsgs = showMsgs && bool(ctx.messagesOf);
    in.wrapEvents = s.PrnWrapEvents;
    in.asterisk = s.Asterisk;
    in.ellipsis = s.Ellipsis;
    in.dayWidth = [&cells](const QString &text) { return cells.width(PaperCells::Day, text); };
    in.dayHeight = dH;
    in.msgWidth = [&cells](const QString &text) { return cells.width(PaperCells::Event, text); };
    in.msgHeight = mH;
    in.dutyMarkOf = ctx.dutyMarkOf;
    DayCellRules rules;
    rules.otherMonthDays = false;
    rules.platoonLetter = s.DateAndPlt;
    // Counts the characters of the day text and goes with the width sample above: three for a
    // number with its letter, two for the number alone.
    rules.dayTextWidth = s.DateAndPlt ? 3 : 2;
    rules.dayIndent = QPoint(colW / 32, 0);
    rules.linePrefix = QStringLiteral("  ");
    rules.trimMessages = false;
    rules.wholeMargin = s.Skoshi;
    rules.cutMargin = s.Skoshi;
    rules.asteriskRow = DayCellRules::AsteriskRow::DayLineThird;
    PaintDayCells(
        cells, in, rules,
        [&](int col, int row) { return QRect(left + col * colW, cellTop + row * rowH, colW, rowH); },
        [&ctx](const DMY &d) { return ctx.messagesOf(DMYToStDate(d.day, d.month, d.year, 0)); });

    // With the platoon letter already in each day cell a legend would add nothing, and colour
    // platoons have no letters to list. The legend returns the height its letters ended up with,
    // and the brand mark is sized by it, so the legend has to be drawn first.
    if (ctx.job.PrnPltLegend && !s.DateAndPlt) {
        if (ctx.schedule->LetterSet != PlatoonLetterSet::ColorPlatoons)
            dH = DrawPlatoonLegend(canvas, ctx, right, bottom, colW, rowH, dH);
    }
    if (mark)
        DrawBrandMark(canvas, ctx, right, bottom, colW, rowH, dH);
}

void DrawFrame(PrintCanvas &canvas, const PrintContext &ctx, int left, int right, int top, int bottom)
{
    canvas.setPen(PrintColor(ctx.S->PrnFrameColor), PrintLineWidth(canvas));
    canvas.moveTo(left, top);
    canvas.lineTo(right, top);
    canvas.lineTo(right, bottom);
    canvas.lineTo(left, bottom);
    canvas.lineTo(left, top);
}

void DrawFrameAndGrid(PrintCanvas &canvas, const PrintContext &ctx, int left, int right, int top, int bottom)
{
    DrawFrame(canvas, ctx, left, right, top, bottom);
    canvas.setPen(PrintColor(ctx.S->PrnGridColor), PrintLineWidth(canvas));
    const int colW = (right - left) / 7;
    const int rowH = (bottom - top) / 6;
    // Seven columns need six inner lines and six rows need five; the outer edges belong to the
    // frame, which has its own colour.
    for (int i = 1; i <= 6; ++i) {
        canvas.moveTo(left + colW * i, top);
        canvas.lineTo(left + colW * i, bottom);
    }
    for (int i = 1; i <= 5; ++i) {
        canvas.moveTo(left, top + rowH * i);
        canvas.lineTo(right, top + rowH * i);
    }
}

int DrawPlatoonLegend(PrintCanvas &canvas, PrintContext &ctx, int right, int bottom, int colW, int rowH,
                      int dayHeight)
{
    const Settings &s = *ctx.S;
    const bool digits = ctx.schedule->LetterSet == PlatoonLetterSet::NumberPlatoons;
    const QString all = digits ? QStringLiteral("123456") : QStringLiteral("ABCDEF");
    const int n = ctx.schedule->NumberOfPlatoons;
    // Four platoons give ABCD or 1234. The string is measured and fitted as a whole so that it
    // stays within one column, and its width also centres the legend.
    const QString sample = (n >= 2 && n <= 6) ? all.left(n) : QString();
    CanvasFont font = monthFonts(ctx).day;
    font.height = dayHeight;
    canvas.setFont(font);
    const int limit = PercentOf(colW, s.FitPercent);
    if (!sample.isEmpty() && canvas.textWidth(sample) > limit)
        ShrinkFontToFit(canvas, sample, limit, FitVariant::Below);
    const int h = canvas.textHeight(digits ? QStringLiteral("1") : QStringLiteral("A"));
    // Centred in the last cell of the grid. That cell is free in every month: 31 days starting in
    // the seventh column end in cell 6 + 31 = 37 of 42.
    const int y = bottom - rowH / 2 - h / 2;
    int x = right - colW / 2 - canvas.textWidth(sample) / 2;
    for (int k = 0; k < qMin(n, 6); ++k) {
        const QString ch = all.mid(k, 1);
        // Each letter is printed on its own because it carries its platoon's colour; x moves on by
        // the letter's width.
        canvas.setFontColor(PlatoonPrintColor(s, ch.at(0)));
        canvas.textOut(x, y, ch, false);
        x += canvas.textWidth(ch);
    }
    return h;
}

void DrawBrandMark(PrintCanvas &canvas, PrintContext &ctx, int right, int bottom, int colW, int rowH,
                   int dayHeight)
{
    const Settings &s = *ctx.S;
    const QString text = QString::fromUtf16(BrandMarkText);
    CanvasFont font = monthFonts(ctx).day;
    font.style = 0;
    font.color = QColor(128, 128, 128);
    font.height = std::abs(dayHeight);
    canvas.setFont(font);
    const int limit = PercentOf(colW, s.FitPercent);
    if (canvas.textWidth(text) > limit)
        ShrinkFontToFit(canvas, text, limit, FitVariant::Below);
    int x = right - colW / 2 - canvas.textWidth(text) / 2;
    // Leaves the last cell to the legend and takes the one to its left, cell 41 of 42, which no
    // day reaches either.
    if (ctx.job.PrnPltLegend)
        x -= colW;
    const int y = bottom - rowH / 2 - std::abs(canvas.textHeight(QStringLiteral("Wg"))) / 2;
    canvas.textOut(x, y, text, false);
}

// ------------------------------------------------------------------ pages

int MonthlyPageCount(const PrintJobSettings &job)
{
    // Counting in months carries the range across a year's end: November 2023 to February 2024 is
    // 24290 - 24287 = 3, so 4 pages. A range that ends in its first month, or before it, still
    // gives one page.
    const int months = (job.ToYear * 12 + job.ToMonth) - (job.FromYear * 12 + job.FromMonth);
    return months > 0 ? months + 1 : 1;
}

StDate MonthlyPageMonth(const PrintJobSettings &job, int page)
{
    // Pages count on from the first of the month, a day that every later month has, so no step
    // needs its day cut to a shorter month.
    const StDate first = DMYToStDate(1, job.FromMonth, job.FromYear, 0);
    return page == 0 ? first : IncDateTrunc(first, page, 0);
}

void DrawMonthlyPage(PrintCanvas &canvas, PrintContext &ctx, const PrintRect &r, int page)
{
    const Settings &s = *ctx.S;
    const PrintJobSettings &job = ctx.job;
    const StDate m = MonthlyPageMonth(job, page);
    // The monthly image is drawn once: in the title band if there is a title, which is why the
    // block then gets no image name, or else in the month's header. The limit passed to the band
    // is the bottom of that header.
    if (!job.Title.isEmpty()) {
        DrawTitleBand(canvas, ctx, r.Left, r.Right, r.Top, r.TitleBottom, job.Title, s.Monthly, s.ScaleMonthly,
                      r.TitleBottom + (r.Bottom - r.TitleBottom) / 7);
        DrawMonthBlock(canvas, ctx, r.Left, r.Right, r.TitleBottom, r.Bottom, m, ctx.gridForPrint, job.PrnYear,
                       job.PrnDOW, s.ShowMsgs, ctx.brandMark, QString(), false);
    } else {
        // No band runs here to clear the width, and a stale one would keep the header from drawing
        // its own image.
        ctx.titleImageOverhang = 0;
        DrawMonthBlock(canvas, ctx, r.Left, r.Right, r.Top, r.Bottom, m, ctx.gridForPrint, job.PrnYear, job.PrnDOW,
                       s.ShowMsgs, ctx.brandMark, s.Monthly, s.ScaleMonthly);
    }
}

AnnualShape AnnualPageShape(int width, int height, bool semiAnnual)
{
    // The longer side gets more months. An area of 4800 by 6000 holds 3 columns of 4 rows, or 2 of
    // 3 for half a year; a square counts as upright.
    if (semiAnnual)
        return height < width ? AnnualShape{3, 2} : AnnualShape{2, 3};
    return height < width ? AnnualShape{4, 3} : AnnualShape{3, 4};
}

void DrawAnnualPage(PrintCanvas &canvas, PrintContext &ctx, const PrintRect &r)
{
    const Settings &s = *ctx.S;
    const PrintJobSettings &job = ctx.job;
    // The shape is chosen from the area left below the title, not from the whole page.
    const int top = job.Title.isEmpty() ? r.Top : r.TitleBottom;
    const AnnualShape shape = AnnualPageShape(r.Right - r.Left, r.Bottom - top, job.SemiAnnual);
    // The extra gutter makes up for the one taken off after the last column. A width of 3000 with
    // a gutter of 60 and 3 columns gives cw = 1020: months are 960 wide and the last ends at 3060
    // - 60 = 3000. Rows work the same way.
    const int cw = (r.Right + s.Gutter - r.Left) / shape.columns;
    const int ch = (r.Bottom + s.Gutter - top) / shape.rows;
    // Without a title no band clears the width, so a leftover from an earlier page would narrow
    // the first month's header.
    ctx.titleImageOverhang = 0;
    if (!job.Title.isEmpty()) {
        // The image shares the first month's header: it stays above that
        // header's day names and leaves the month's name half the width.
        const int hdrH = (ch - s.Gutter) / 7;
        const int imageBottom = job.PrnDOW ? top + hdrH - Trunc(hdrH * DayNameShare) - s.Skoshi : top + hdrH;
        DrawTitleBand(canvas, ctx, r.Left, r.Right, r.Top, r.TitleBottom, job.Title, s.Annual, s.ScaleAnnual,
                      imageBottom, (cw - s.Gutter) / 2);
    }
    const StDate first = DMYToStDate(1, job.FromMonth, job.FromYear, 0);
    const int last = shape.months() - 1;
    for (int i = 0; i <= last; ++i) {
        const int row = i / shape.columns;
        const int col = i % shape.columns;
        const StDate m = i == 0 ? first : IncDateTrunc(first, i, 0);
        // The blocks get no image name, so the annual image appears only together with a title.
        // The brand mark is printed once, in the last month.
        DrawMonthBlock(canvas, ctx, r.Left + col * cw, r.Left + (col + 1) * cw - s.Gutter, top + row * ch,
                       top + (row + 1) * ch - s.Gutter, m, ctx.gridForPrint, job.PrnYear, job.PrnDOW, s.ShowMsgs,
                       ctx.brandMark && i == last, QString(), false);
    }
}

int PageCount(const PrintContext &ctx)
{
    return ctx.job.PrintFormat == PrintAnnual ? 1 : MonthlyPageCount(ctx.job);
}

int DutyLegendHeight(const PrintContext &ctx, const PrintRect &r)
{
    // A height of 0 tells DrawPage to leave out the legend and give the months the whole page.
    if (!ctx.dutyMarkOf)
        return 0;
    // A fortieth of the page: 0.25 inch on Letter, text of about 7 points.
    return std::max(12, (r.Bottom - r.Top) / 40);
}

void DrawDutyLegend(PrintCanvas &canvas, PrintContext &ctx, int left, int right, int top, int height)
{
    const Settings &s = *ctx.S;
    CanvasFont font = monthFonts(ctx).msg;
    font.color = Qt::black;
    font.height = -std::max(4, height * 2 / 5);
    canvas.setFont(font);
    const int gap = canvas.textWidth(QStringLiteral("  "));
    int x = left;
    const auto text = [&](const QString &t) {
        // The font is set for every text because drawDutyMark, called between two texts, leaves
        // the font of its letter on the canvas.
        canvas.setFont(font);
        const QSize extent = canvas.textExtent(t);
        canvas.textOut(x, top + (height - extent.height()) / 2, t, false);
        x += extent.width();
    };
    text(QStringLiteral("My duty:"));
    for (const DutyLegendEntry &entry : DutyLegend()) {
        x += gap;
        // The sample is a square as high as the strip, outlined in the grid's colour so that the
        // mark is seen as it sits in a day cell. The pen is set for each one, since drawing a mark
        // changes it.
        const QRect sample(x, top, height, height);
        canvas.setPen(PrintColor(s.PrnGridColor), PrintLineWidth(canvas));
        canvas.moveTo(sample.left(), sample.top());
        canvas.lineTo(sample.right(), sample.top());
        canvas.lineTo(sample.right(), sample.bottom());
        canvas.lineTo(sample.left(), sample.bottom());
        canvas.lineTo(sample.left(), sample.top());
        CanvasFont letter = font;
        drawDutyMark(canvas, DutyMarkGeometry(sample, entry.mark, QColor(), canvas.textHeight(QStringLiteral("K"))), letter);
        x += height + gap / 2;
        text(entry.text);
        if (x > right)
            break;
    }
}

void DrawPage(PrintCanvas &canvas, PrintContext &ctx, const PrintRect &r, int page)
{
    // The legend goes under the months, which give it the room.
    PrintRect months = r;
    // On a page 6000 high running from 0 the legend takes 150 and the gap 37: the months end at
    // 5813, and the legend fills 5850 to 6000. The months are laid out in the shortened rectangle,
    // so their rows and any fonts scaled to it shrink with it.
    const int legend = DutyLegendHeight(ctx, r);
    if (legend > 0) {
        const int gap = legend / 4;
        months.Bottom = r.Bottom - legend - gap;
        DrawDutyLegend(canvas, ctx, r.Left, r.Right, months.Bottom + gap, legend);
    }
    if (ctx.job.PrintFormat == PrintAnnual)
        DrawAnnualPage(canvas, ctx, months);
    else
        DrawMonthlyPage(canvas, ctx, months, page);
}

QString DocumentTitle(int format)
{
    return QString::fromLatin1(format == PrintAnnual ? AnnualDocumentTitle : MonthlyDocumentTitle);
}

bool PrintDocument(PrintCanvas &canvas, PrintContext &ctx, const PrintRect &r, const PrintProgress &progress)
{
    const int pages = PageCount(ctx);
    canvas.beginDocument(DocumentTitle(ctx.job.PrintFormat));
    bool completed = true;
    for (int page = 0; page < pages; ++page) {
        // Asked before each page is drawn. A stop leaves the loop but still reaches endDocument,
        // so every document begun is also ended; only the result tells the caller that pages are
        // absent.
        if (progress && !progress(page, pages)) {
            completed = false;
            break;
        }
        // Called between pages only, and also ahead of pages that pageWanted then turns down, so
        // the canvas's page count keeps step with the loop.
        if (page > 0)
            canvas.newPage();
        if (canvas.pageWanted())
            DrawPage(canvas, ctx, r, page);
    }
    canvas.endDocument();
    return completed;
}

} // namespace Tarnwick
