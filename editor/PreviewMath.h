#pragma once
// Arithmetic of the editor's month preview: which date each of the 7 x 6
// cells shows, the month and year steps, the keys and arrows that move the
// view date, the duty of a day and the colours a cell is drawn in.
#include "core/Colors.h"
#include "core/FormatSettings.h"
#include "core/MonthGrid.h"
#include "editor/EditorRules.h"

#include <QChar>
#include <QDate>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace Vendal {
using namespace Core;

inline constexpr int PreviewColumns = MonthColumns;
inline constexpr int PreviewRows = MonthRows;

// The view date and the start dates a file may hold stay in this range.
QDate PreviewMinDate(); // 1 January 1700
QDate PreviewMaxDate(); // 31 December 3000
QDate ClampViewDate(const QDate &date);

// Months then years added to a date; 29 February is taken as 28 February
// first, and a day past the end of the resulting month becomes its last day.
QDate AddMonthsYears(const QDate &date, int months, int years);


// The platoon code on duty, by the same lookup as the calendar: 'Z' before
// the start date, else the character of the rotation at (day - start) mod
// days. A days value outside 1..length of the rotation cycles through the
// whole rotation text; an empty rotation gives 'X' (no platoon).
QChar PreviewDuty(const QString &rotation, int daysInRotation, const QDate &startDate, const QDate &day);

struct PreviewOptions {
    bool HiliteCurrent = true;
    bool ShowYear = true;
    bool ShowLeading = true;
    bool FullMonthName = true;
    bool ReverseUpDown = false;
    bool ReversePageUpPageDown = false;
    bool WeekStartsOnMonday = false;
    friend bool operator==(const PreviewOptions &, const PreviewOptions &) = default;
};

// The preview's page for the month views' day-cell painter (measures and
// cell sizes are the widget's): the view date highlighted as inverse on
// platoon colour, days in their platoon colour, a code without colours in
// lead/trail, neighbouring months' days in lead/trail once the view is past
// the start date (or hidden, background on background). Day numbers are
// centred; there are no events.
DayCellInputs PreviewCellInputs(const QDate &viewDate, const QString &rotation, int daysInRotation,
                                const QDate &startDate, const EditorColors &colors, const PreviewOptions &options);
// The preview's page: every month has at least one day of the month before
// it in the first row (a month that begins in the first column starts in the
// second row); Sunday-first weeks put Sunday in column 0, Monday-first weeks
// Monday.
DayCellRules PreviewCellRules(const PreviewOptions &options);

// "June 2025", "Jun 2025", "June"... in the captured locale's names.
QString PreviewHeaderText(const QDate &viewDate, bool fullMonthName, bool showYear,
                          const CapturedFormatSettings &fs);

// Column width and row height of a grid of this size (lines between cells
// take one pixel).
QSize PreviewCellSize(const QSize &gridSize);

// What a key or arrow does to the view date.
struct ViewStep {
    enum Kind { None, Shift, Today, Help } kind = None;
    int months = 0;
    int years = 0;
    friend bool operator==(const ViewStep &, const ViewStep &) = default;
};
ViewStep PreviewKeyStep(int key, Qt::KeyboardModifiers modifiers, bool reversePageUpPageDown);
ViewStep UpDownStep(bool upArrow, bool reverseUpDown);

// The view date after a step, clamped to the preview's range.
QDate ApplyViewStep(const QDate &viewDate, const ViewStep &step, const QDate &today);

} // namespace Vendal
