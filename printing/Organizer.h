#pragma once
// The organizer: one page per day, odd days on the fronts of the sheets and
// even days on the backs, so a two-sided printer makes a day planner. The
// range and page arithmetic are plain functions; the pages draw through the
// canvas like every other printout.
#include "printing/Canvas.h"
#include "printing/Printouts.h"

namespace Tarnwick {
using namespace Core;

inline constexpr const char *OrganizerDocumentTitle = "Tarnwick - Organizer";
inline constexpr const char *ResetOrganizerDatesMessage = "Please reset from/to dates";
inline constexpr const char *OrganizerImageTooLargeMessage = "Non-scaled image too large to fit!";
inline constexpr const char *InvalidOrganizerDatesMessage =
    "The Organizer's From or To date is not a valid date: there is nothing to print.\r"
    "Please reset from/to dates in Print Options";

// The range widened to whole sheets: an even first day starts a day earlier,
// an odd last day ends a day later. A range that still runs backwards is
// replaced by the whole month of its last day and `reset` is set.
struct OrganizerRange {
    StDate from = BadDate, to = BadDate;
    bool reset = false;
    friend bool operator==(const OrganizerRange &, const OrganizerRange &) = default;
};
OrganizerRange WidenOrganizerRange(StDate from, StDate to);

// Why the organizer would print nothing from the job's range, said before
// any print dialog or preview opens: dates left invalid by "Close anyway",
// or a range that still runs backwards once widened (replaced in the job by
// the whole month of its last day, as printing it would). Empty when the
// range prints.
QString OrganizerRangeProblem(PrintJobSettings &job);

// Pages of a widened range: one per day, plus a blank back after an odd last
// day of a month that is not the last day printed.
int OrganizerPageCount(StDate from, StDate to);
bool OrganizerBlankAfter(StDate day, StDate to);

// The page rectangle of a day: the drawing rectangle, with left and right
// margins traded on even days when the pages are printed two-sided.
PrintRect OrganizerPageRect(const PrinterGeometry &g, const Settings &s, StDate day);

// Where the parts of a page go for its layout (landscape, front, back).
struct OrganizerLayout {
    int dayX = 0;                    // centre of the day number
    int calendarLeft = 0, calendarRight = 0;
    int bandLeft = 0, bandRight = 0; // month-name band
    int weekdayX = 0;                // centre of the weekday name
};
OrganizerLayout OrganizerPageLayout(int left, int right, bool landscape, bool front, int skoshi);

void DrawOrganizerPage(PrintCanvas &canvas, PrintContext &ctx, int left, int right, int top, int bottom, StDate day,
                       bool frontFlag);

// The organizer document from ctx.job.OrganizerFrom to OrganizerTo (widened
// and stored back into ctx.job). Pages are drawn one after the other and not
// kept. False when nothing was printed because of the dates, or when
// progress stopped the job.
bool PrintOrganizerPages(PrintCanvas &canvas, PrintContext &ctx, const PrinterGeometry &g,
                         const PrintProgress &progress = {});

} // namespace Tarnwick
