#pragma once
// What one print job draws from: the settings, the schedule, the print
// options, the window's state at the time of printing and the events. The
// layouts read nothing else.
#include "core/FormatSettings.h"
#include "core/MonthGrid.h"
#include "core/PrintJobSettings.h"
#include "core/Schedule.h"
#include "core/Settings.h"
#include "printing/Geometry.h"

#include <QHash>
#include <QImage>
#include <QStringList>

#include <functional>

namespace Tarnwick {
using namespace Core;

inline constexpr const char *MonthlyDocumentTitle = "Tarnwick - Monthly";
inline constexpr const char *AnnualDocumentTitle = "Tarnwick - Annual";

struct PrintContext {
    const Settings *S = nullptr;
    const ShiftSchedule *schedule = nullptr;
    const CapturedFormatSettings *fs = nullptr; // month and day names
    PrintJobSettings job;

    // The main window when printing starts.
    bool maximized = false;
    int autoHSize = 0, autoDSize = 0, autoCSize = 0, autoMSize = 0; // autoscaled sizes
    int screenPixelsPerInch = 96;
    int screenGridHeight = 0; // the month grid's height on screen; scales printed day numbers
    bool landscape = false;   // the printer's orientation

    // Per-job flags (answers of the print command) and the /X switch.
    bool centerForPrint = false;
    bool gridForPrint = true;
    bool brandMark = true;

    // The messages of a day, in the event store's order.
    std::function<QStringList(StDate)> messagesOf;
    // The member's own duty of a day, when the job prints it (the "My duty"
    // option and a plan); empty: the months print as without a plan.
    std::function<DutyMark(StDate)> dutyMarkOf;

    // Width of an image drawn by the title band that reaches into the first
    // month header below it; that header takes it and sets it back to 0.
    int titleImageOverhang = 0;
    // Images read once per job; a null image for a file that cannot be read.
    QHash<QString, QImage> images;

    // Monthly pages print short day names even in landscape (the foldable
    // calendar's narrow panels); the LongDOWNames setting itself stays.
    bool shortDayNamesOnly = false;

    // Messages of a job (an information box in the window), and the prompt
    // between the two sides of a two-sided job: true goes on (OK), false
    // cancels. Without them nothing is shown and the job goes on.
    std::function<void(const QString &)> notify;
    std::function<bool(const QString &)> askOkCancel;
    void tell(const QString &text) const
    {
        if (notify)
            notify(text);
    }
    bool ask(const QString &text) const { return askOkCancel ? askOkCancel(text) : true; }
};

// The image of a print-image setting: null when the name is empty, the file
// is missing or no image reader understands it.
QImage PrintImage(PrintContext &ctx, const QString &file);

} // namespace Tarnwick
