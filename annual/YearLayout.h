#pragma once
// The annual window's arithmetic, free of widgets: twelve month boxes laid out
// 4 x 3 or 3 x 4 by the window's shape, the day cells inside a box, the fitted
// font heights, the caption and the paging steps.
#include "core/DayNumbers.h"

#include <QRect>
#include <QString>
#include <functional>

namespace Annual {
using namespace Core;

inline constexpr StDate MinStart = 36525;  // 1 January 1700
inline constexpr StDate MaxStart = 511340; // 1 January 3000

struct YearGrid {
    int columns = 4;
    int rows = 3;
    int wm = 0; // month box width
    int h = 0;  // month box height
    bool landscape() const { return columns == 4; }
};

// Landscape (4 columns, 3 rows) when the client area is wider than high.
YearGrid YearGridFor(int clientWidth, int clientHeight);

struct MonthBox {
    QRect header;   // the band with the month name: H div 6 high
    QRect days;     // the day area below it
    int cellWidth = 0;
    int cellHeight = 0;
};

// Box of month i (0..11): x1 = col * (Wm + 4) + 4, y1 = row * (H + 4) + 4.
// Rects span x1..x2 and y1..y2 inclusive of their first pixel, as drawn.
MonthBox MonthBoxAt(const YearGrid &grid, int i);

// Centre of cell 0..41 (row cell div 7, column cell mod 7) of a box.
QPoint CellCentre(const MonthBox &box, int cell);

// The day of the month in a cell for a month whose 1st falls on weekday
// firstWeekday (0 = Sunday); 0 when the cell holds no day of the month.
int DayInCell(int cell, int firstWeekday, int daysInMonth);

// Header font height: 66 % of the band with long month names, 75 % with short.
inline int HeaderFontHeight(int bandHeight, bool longNames) { return bandHeight * (longNames ? 66 : 75) / 100; }

// The day-number height: the cell height x FitPercent, then lowered until
// "69" (measured by sizeOf69 at a height) fits the band and the cell width.
int FitDayNumberHeight(const YearGrid &grid, int cellHeight, int fitPercent,
                       const std::function<QSize(int height)> &sizeOf69);

// The weekday label height: 75 % of the day height; in landscape lowered
// until the widest short day name is narrower than the limit.
int FitWeekdayLabelHeight(const YearGrid &grid, int dayHeight, int fitPercent,
                          const std::function<int(int height)> &widestNameWidth);

// "Tarnwick Annual Calendar for 2024" or "... beginning March 2024".
QString YearCaption(StDate start, const QString &longMonthName);

inline StDate ClampStart(StDate d) { return d < MinStart ? MinStart : d > MaxStart ? MaxStart : d; }
// A paging step of months and years, clamped.
inline StDate StepStart(StDate start, int months, int years) { return ClampStart(IncDateTrunc(start, months, years)); }

} // namespace Annual
