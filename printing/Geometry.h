#pragma once
// Printer geometry and the arithmetic every printed format shares: page-setup
// margins, the drawing rectangle, the title band's height, fitting a font to
// a space and the colour a platoon prints in. Plain functions on values.
#include "core/Colors.h"
#include "core/Settings.h"

#include <QColor>
#include <QString>

namespace Tarnwick {
using namespace Core;

class PrintCanvas;

// Page-setup margins in thousandths of an inch.
struct PageMargins {
    int left = 1000, top = 1000, right = 1000, bottom = 1000;
    friend bool operator==(const PageMargins &, const PageMargins &) = default;
};
// The page-setup dialog's design values: one inch on every side.
inline constexpr PageMargins DesignPageMargins{1000, 1000, 1000, 1000};

// What loading the printer's default page settings gave.
enum class LoadDefaultsResult { Loaded, Failed, Error };
struct PrinterPageDefaults {
    LoadDefaultsResult result = LoadDefaultsResult::Loaded;
    PageMargins margins;  // the printer's default margins
    PageMargins minimums{0, 0, 0, 0}; // the printer's minimum margins
};

inline constexpr const char *FailedToReadMarginsMessage = "Failed to read printer margins";
inline constexpr const char *NoPrinterMessage = "Unable to access default printer";

// Page-setup margins after loading the printer's defaults: halved, and at
// least each side's minimum (plus skoshi, in thousandths). A failed load
// changes nothing; an error gives one inch on every side and *showError.
PageMargins ResetPageSetupMargins(const PageMargins &current, const PrinterPageDefaults &defaults, int skoshi,
                                  bool *showError = nullptr);

// The printer's resolution, page and margins in device pixels.
struct PrinterGeometry {
    int DpiX = 0, DpiY = 0;
    int PhysWidth = 0, PhysHeight = 0;
    int PrintableWidth = 0, PrintableHeight = 0;
    int OffsetX = 0, OffsetY = 0;
    int MarginLeftPx = 0, MarginRightPx = 0, MarginTopPx = 0, MarginBottomPx = 0;
    int EdgeLeft = 0, EdgeRight = 0, EdgeTop = 0, EdgeBottom = 0;
    bool landscape = false;
    friend bool operator==(const PrinterGeometry &, const PrinterGeometry &) = default;
};

// The derived fields from the device values and the page-setup margins.
PrinterGeometry MakePrinterGeometry(int dpiX, int dpiY, int physWidth, int physHeight, int printableWidth,
                                    int printableHeight, const PageMargins &margins, bool landscape);

// The area a job draws in (printer canvas coordinates) and its title band.
struct PrintRect {
    int Left = 0, Right = 0, Top = 0, Bottom = 0;
    int TitleBottom = 0;
    friend bool operator==(const PrintRect &, const PrintRect &) = default;
};

// Title band height: TitleHeight when not 0, else the drawing height divided
// by the portrait or landscape fraction.
int TitleBandHeight(int top, int bottom, bool landscape, const Settings &s);
// The drawing rectangle of Monthly, Annual and Organizer pages.
PrintRect ComputePrintRect(const PrinterGeometry &g, const Settings &s);

// Font fitting: the largest font height below the current one at which the
// sample's width (or height) is at most the limit, or below it, as lowering
// it one pixel at a time would find it, found by halving (a few dozen
// measurements for any font). A sample that fits already keeps its font.
// The font ends with a positive (cell) height; it never goes below 1.
enum class FitExtent { Width, Height };
enum class FitVariant { AtMost, Below };
int ShrinkFontToFit(PrintCanvas &canvas, const QString &sample, int limit, FitVariant variant,
                    FitExtent extent = FitExtent::Width);

// Trunc(value * percent / 100) in integers.
inline constexpr int PercentOf(int value, int percent)
{
    return static_cast<int>(static_cast<long long>(value) * percent / 100);
}

// The colour a day prints in for the platoon letter on duty: the letter's
// first colour; a mid grey for 'Z' (before the start date) and letters
// without colours.
inline constexpr ColorValue DaysWithoutPlatoonColor = 0x808080;
ColorValue PlatoonPrintColorValue(const Settings &s, QChar letter);
QColor PlatoonPrintColor(const Settings &s, QChar letter);

// A colour setting as drawn on paper (system colours resolved, None white).
QColor PrintColor(ColorValue value);

} // namespace Tarnwick
