#pragma once
// The foldable calendar: twelve months on both sides of three sheets, two
// month panels a side, so that the sheets folded and nested read in order.
#include "printing/Canvas.h"
#include "printing/Printouts.h"

#include <array>
#include <utility>

namespace Tarnwick {
using namespace Core;

inline constexpr const char *FoldedDocumentTitle = "Tarnwick - Folded";
inline constexpr const char *FoldedStraightPrompt =
    "Pick up sheets from output tray\rRotate stack towards body\rPlace stack in input tray\rClick \"OK\" to continue";
inline constexpr const char *FoldedReversePrompt =
    "Pick up sheets from output tray\rDo not rotate stack!\rPlace stack in input tray\rClick \"OK\" to continue";

// The two panels of a page side and the title band's height in each.
struct FoldedPanels {
    QRect a, b; // left/top and right/bottom edges as the layout computes them
    int titleHeight = 0;
};
FoldedPanels ComputeFoldedPanels(const PrintRect &r, bool landscape, const Settings &s, bool hasTitle);

// Month offsets (panel A, panel B) of the three pages of each side.
using FoldedSide = std::array<std::pair<int, int>, 3>;
FoldedSide FoldedFirstSide(bool straightThru);
FoldedSide FoldedSecondSide();

// The first side on `first`, the paper prompt, the second side on `second`.
// Landscape panels print short day names. False when cancelled at the prompt.
bool PrintFoldedCalendar(PrintCanvas &first, PrintCanvas &second, PrintContext &ctx, const PrintRect &r,
                         StDate firstMonth);

} // namespace Tarnwick
