#pragma once
// Wallet calendars: business-card sized six-month calendars, ten to a sheet,
// the following six months on the back. The card geometry is plain
// arithmetic; the cards draw through the canvas.
#include "printing/Canvas.h"
#include "printing/Printouts.h"

#include <array>

namespace Tarnwick {
using namespace Core;

inline constexpr const char *WalletDocumentTitle = "Tarnwick - Wallet";
inline constexpr const char *WalletOtherSidePrompt = "Click \"Ok\" to print other side";
inline constexpr int WalletCards = 10;

// Where the cards of a sheet go and how a card is divided, in printer pixels.
struct WalletGeometry {
    int x0 = 0, y0 = 0;          // sheet origin
    int cw = 0, ch = 0;          // card size
    int uw = 0, uh = 0;          // usable part of a card
    int tb = 0;                  // title band (0 without WalTitle1)
    int mx = 0, my = 0;          // half margins inside a card
    int columns = 0, rows = 0;   // months on a card
    int colW = 0, rowH = 0;      // one month's cell
    std::array<QPoint, WalletCards> cards; // top-left corners: first five, then the second five
};
WalletGeometry ComputeWalletGeometry(const PrinterGeometry &g, const Settings &s, bool landscape, bool hasTitle);

void DrawWalletCard(PrintCanvas &canvas, PrintContext &ctx, const WalletGeometry &wg, int x, int y,
                    StDate firstMonth);
void DrawWalletMonth(PrintCanvas &canvas, PrintContext &ctx, int left, int right, int top, int bottom, StDate month,
                     bool dayInitials, bool prnYear);
void DrawWalletMonthName(PrintCanvas &canvas, PrintContext &ctx, int left, int right, int top, int bandBottom,
                         StDate month, bool prnYear);
void DrawWalletDays(PrintCanvas &canvas, PrintContext &ctx, int left, int right, int top, int bottom, StDate month,
                    bool dayInitials);
// The platoon legend in the empty end of the sixth row of the month whose
// box (as DrawWalletMonth gets it) is given, so that it covers no day.
void DrawWalletLegend(PrintCanvas &canvas, PrintContext &ctx, int left, int right, int top, int bottom,
                      StDate month);
void DrawWalletTitleLines(PrintCanvas &canvas, PrintContext &ctx, int left, int right, int top, int bottom);

// The ten cards of one side.
void DrawWalletSheet(PrintCanvas &canvas, PrintContext &ctx, const WalletGeometry &wg, StDate firstMonth);

// Fronts from the first month of ctx.job in one document on `front`, the
// prompt, then the backs six months later in a second document on `back`
// (the same canvas for a printer). False when the backs were cancelled.
bool PrintWalletSheets(PrintCanvas &front, PrintCanvas &back, PrintContext &ctx, const PrinterGeometry &g);

} // namespace Tarnwick
