#include "printing/Geometry.h"

#include "printing/Canvas.h"

#include <cstdlib>
#include <limits>

using namespace Core;

namespace Tarnwick {

PageMargins ResetPageSetupMargins(const PageMargins &current, const PrinterPageDefaults &defaults, int skoshi,
                                  bool *showError)
{
    if (showError)
        *showError = false;
    switch (defaults.result) {
    case LoadDefaultsResult::Failed:
        return current;
    case LoadDefaultsResult::Error:
        if (showError)
            *showError = true;
        return DesignPageMargins;
    case LoadDefaultsResult::Loaded:
        break;
    }
    // A half equal to the minimum is kept; skoshi is added only when the minimum takes over. With
    // margin 1000 and skoshi 20, a minimum of 250 gives 500, and a minimum of 600 gives 620.
    const auto side = [skoshi](int margin, int minimum) {
        const int half = margin / 2;
        return half < minimum ? minimum + skoshi : half;
    };
    return {side(defaults.margins.left, defaults.minimums.left), side(defaults.margins.top, defaults.minimums.top),
            side(defaults.margins.right, defaults.minimums.right),
            side(defaults.margins.bottom, defaults.minimums.bottom)};
}

PrinterGeometry MakePrinterGeometry(int dpiX, int dpiY, int physWidth, int physHeight, int printableWidth,
                                    int printableHeight, const PageMargins &margins, bool landscape)
{
    PrinterGeometry g;
    g.DpiX = dpiX;
    g.DpiY = dpiY;
    g.PhysWidth = physWidth;
    g.PhysHeight = physHeight;
    g.PrintableWidth = printableWidth;
    g.PrintableHeight = printableHeight;
    // Half the difference on each side: the unprintable border is taken to be the same left and
    // right, top and bottom.
    g.OffsetX = (physWidth - printableWidth) / 2;
    g.OffsetY = (physHeight - printableHeight) / 2;
    // Thousandths times dpi is worked out in 64 bits so a large margin cannot overflow; 500 at 600
    // dpi gives 300 pixels.
    g.MarginLeftPx = static_cast<int>(static_cast<long long>(margins.left) * dpiX / 1000);
    g.MarginRightPx = static_cast<int>(static_cast<long long>(margins.right) * dpiX / 1000);
    g.MarginTopPx = static_cast<int>(static_cast<long long>(margins.top) * dpiY / 1000);
    g.MarginBottomPx = static_cast<int>(static_cast<long long>(margins.bottom) * dpiY / 1000);
    g.EdgeLeft = g.MarginLeftPx;
    g.EdgeRight = physWidth - g.MarginRightPx;
    g.EdgeTop = g.MarginTopPx;
    g.EdgeBottom = physHeight - g.MarginBottomPx;
    g.landscape = landscape;
    return g;
}

int TitleBandHeight(int top, int bottom, bool landscape, const Settings &s)
{
    if (s.TitleHeight != 0)
        return s.TitleHeight;
    const int frac = landscape ? s.TtlLandFrac : s.TtlPortFrac;
    // A fraction of 0 in a hand-edited file would divide by zero: no band then.
    return frac > 0 ? (bottom - top) / frac : 0;
}

PrintRect ComputePrintRect(const PrinterGeometry &g, const Settings &s)
{
    const int offL = g.landscape ? s.LOffsetL : s.POffsetL;
    const int offT = g.landscape ? s.LOffsetT : s.POffsetT;
    PrintRect r;
    // Edges are measured from the sheet's corner, the canvas from the printable area's, so the
    // border is subtracted. Width 5100, border 100 and margins 300 give Left 200 and Right 4700.
    // The user offset moves both sides alike and keeps the size.
    r.Left = g.EdgeLeft - g.OffsetX + offL;
    r.Right = g.EdgeRight - g.OffsetX + offL;
    r.Top = g.EdgeTop - g.OffsetY + offT;
    r.Bottom = g.EdgeBottom - g.OffsetY + offT;
    r.TitleBottom = r.Top + TitleBandHeight(r.Top, r.Bottom, g.landscape, s);
    return r;
}

int ShrinkFontToFit(PrintCanvas &canvas, const QString &sample, int limit, FitVariant variant, FitExtent extent)
{
    const auto fitsAt = [&](int height) {
        canvas.setFontHeight(height);
        const QSize size = canvas.textExtent(sample);
        const int value = extent == FitExtent::Width ? size.width() : size.height();
        return variant == FitVariant::AtMost ? value <= limit : value < limit;
    };
    const QSize size = canvas.textExtent(sample);
    if ((extent == FitExtent::Width ? size.width() : size.height()) <= limit)
        return canvas.font().height;
    const int font = canvas.font().height;
    const int start = font == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : std::abs(font);
    if (start <= 1) {
        if (font < 0)
            canvas.setFontHeight(start);
        return start;
    }
    // The largest height below the start that fits (1 when none does), as
    // lowering it one pixel at a time would find it, since texts grow with
    // their font: steps twice as long each time from the start down until
    // one fits, then halving the gap between it and the last that did not.
    // A few dozen measurements, not one per pixel of a page-sized font.
    int fits = 1;     // fits, or the floor
    int tooBig = start; // does not fit
    for (qint64 step = 1;; step *= 2) {
        const int height = step < start - 1 ? int(start - step) : 1;
        if (height == 1)
            break;
        if (fitsAt(height)) {
            fits = height;
            break;
        }
        tooBig = height;
    }
    while (tooBig - fits > 1) {
        const int mid = fits + (tooBig - fits) / 2;
        if (fitsAt(mid))
            fits = mid;
        else
            tooBig = mid;
    }
    canvas.setFontHeight(fits);
    return fits;
}

ColorValue PlatoonPrintColorValue(const Settings &s, QChar letter)
{
    switch (letter.unicode()) {
    case '1': return s._1Plt;
    case '2': return s._2Plt;
    case '3': return s._3Plt;
    case '4': return s._4Plt;
    case '5': return s._5Plt;
    case '6': return s._6Plt;
    case 'A': return s.APlt;
    case 'B': return s.BPlt;
    case 'C': return s.CPlt;
    case 'D': return s.DPlt;
    case 'E': return s.EPlt;
    case 'F': return s.FPlt;
    case 'G': return s.GPlt;
    case 'K': return s.KPlt;
    case 'L': return s.LPlt;
    case 'P': return s.PPlt;
    case 'R': return s.RPlt;
    case 'X': return s.XPlt;
    case 'Y': return s.YPlt;
    // Days before the start date (and letters without colours) print in
    // the grey the annual window shows them in; the background colour would
    // leave paper with no number at all.
    default: return DaysWithoutPlatoonColor;
    }
}

QColor PrintColor(ColorValue value)
{
    // Tested before the conversion, so that no colour comes out as bare paper.
    if (value == ColorNone)
        return Qt::white;
    return ColorValueToQColor(value);
}

QColor PlatoonPrintColor(const Settings &s, QChar letter) { return PrintColor(PlatoonPrintColorValue(s, letter)); }

} // namespace Tarnwick
