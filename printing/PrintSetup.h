#pragma once
// The one way a print job is set up, for the File menu's print commands and
// for `tarnwick --print` alike: its context from the calendar document and
// the window's state, the per-format answers, and the pages of its format.
#include "events/CalendarDocument.h"
#include "printing/Geometry.h"
#include "printing/PrintJob.h"
#include "printing/Printouts.h"

#include <QLocale>
#include <QPageSize>

#include <functional>

namespace Tarnwick {
using namespace Core;

// What the main window is like when printing starts; the command line
// stands in the window it would open.
struct PrintWindowFacts {
    bool maximized = false;
    int screenPixelsPerInch = 96;
    int screenGridHeight = 0; // the month grid's height on screen
    bool landscape = false;   // the printer's orientation
};

// Device pixels per inch of every printed page, on a printer and in a PDF
// file alike: texts are measured at one resolution, so they are cut alike.
inline constexpr int PrintDotsPerInch = 600;

// The paper of a job that names none: the printer's (an invalid size when
// there is no printer), else the locale's: Letter in the United States,
// Canada and the other countries where it is the usual sheet, A4 elsewhere.
QPageSize DefaultPaper(const QPageSize &printerPaper, const QLocale &locale);

// The print context of the document's print options and events.
PrintContext MakePrintContext(const CalendarDocument &doc, const PrintWindowFacts &window);

// The per-job centre and grid flags of the job's format. What the settings
// leave open goes to `ask` (a yes/no question); without it the answer is no.
// False when no format is chosen.
bool AnswerFormatQuestions(PrintContext &ctx, const std::function<bool(const QString &question)> &ask);

// Two-sided jobs: the wallet cards and the foldable calendar.
bool TwoSidedJob(const PrintJobSettings &job);

// The pages of the job's format on `first` (and `second` for the other side
// of a two-sided job); false when stopped or when nothing was printed. The
// organizer's range in ctx.job is widened (or reset) as printed.
bool PrintFormatPages(PrintContext &ctx, const PrinterGeometry &geometry, PrintCanvas &first, PrintCanvas &second,
                      const PrintProgress &progress = {});

} // namespace Tarnwick
