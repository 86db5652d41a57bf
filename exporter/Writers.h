#pragma once
// The export files: one iCalendar (.ics) or comma-separated (.csv) file per
// platoon with one all-day event for every duty day of a range. No windows
// here; the export run and the tests call these directly.
#include "core/DayNumbers.h"
#include "core/Schedule.h"

#include <QChar>
#include <QString>
#include <QTime>

#include <functional>

namespace Morvane {
using namespace Core;

// "Black", "Blue", "Red", "Green", "Yellow", "Purple" for K L R G Y P; empty otherwise.
QString ColorPlatoonName(QChar code);
bool IsColorPlatoonCode(QChar code);
bool IsLetterOrDigitPlatoonCode(QChar code); // A-F, 1-6

// The name of a platoon inside its file: "A-Plt" (Pre) or "Plt-A" (Post) for
// letters and digits, the colour name under both schemes, empty otherwise.
QString PlatoonTitle(QChar code, bool pltPrefix);

// The platoon's file name: "A-Platoon.ics", "Platoon-A.csv", "Green-Plt.ics",
// "Plt-Green.csv" ... Colours use the short word on purpose; empty for codes
// outside the three letter sets.
QString ExportFileName(QChar code, bool pltPrefix, bool iCalendar);

// YYYYMMDD; empty for a day number outside 1600..3999.
QString StDateToICalDate(StDate d);
// HHMMSS, milliseconds dropped.
QString TimeToICalTime(const QTime &time);
// MM/DD/YYYY; empty for a day number outside 1600..3999.
QString StDateToMDYString(StDate d);

struct WriteResult {
    enum class Status { Written, Failed, Cancelled };
    Status status = Status::Written;
    QString error; // Failed: the file and the system's reason

    bool ok() const { return status == Status::Written; }
};

// Asked every so often while a file is written, with the day reached; false
// cancels. The export run uses it for its progress display.
using WriteProgress = std::function<bool(StDate day)>;

// Writes one platoon's file at filePath (replacing any file of that name) with
// every day from first to last, both inclusive, on which the schedule gives
// exactly `code`. The file appears complete or not at all: it is written under
// a temporary name and renamed at the end, so a failure or a cancel leaves any
// earlier file of that name as it was. Days outside 1600..3999 are skipped.
WriteResult WriteICalFile(const ShiftSchedule &schedule, QChar code, bool pltPrefix, const QString &filePath,
                          StDate first, StDate last, const WriteProgress &progress = {});
// The same days as standard iCalendar for calendar apps (StandardICal.h): a
// product identifier, a stable UID per event made from scheduleTitle (the
// `Title` setting), the platoon and the day, the DTSTAMP in UTC, no empty
// properties, and a daily refresh hint for subscribers.
WriteResult WriteStandardICalFile(const ShiftSchedule &schedule, QChar code, bool pltPrefix,
                                  const QString &scheduleTitle, const QString &filePath, StDate first, StDate last,
                                  const WriteProgress &progress = {});
WriteResult WriteCsvFile(const ShiftSchedule &schedule, QChar code, bool pltPrefix, const QString &filePath,
                         StDate first, StDate last, const WriteProgress &progress = {});

} // namespace Morvane
