/*
 * Works out the annual window's geometry and font heights in whole pixels, without drawing.
 * YearGridFor picks the grid, MonthBoxAt places a box in it and CellCentre a cell in that box, so
 * each relies on the result before it. The fitting functions measure text through the caller's
 * callback, which keeps fonts out of the arithmetic.
 */
#include "annual/YearLayout.h"

#include <QLocale>

using namespace Core;

namespace Annual {

YearGrid YearGridFor(int clientWidth, int clientHeight)
{
    YearGrid g;
    if (clientHeight < clientWidth) {
        g.columns = 4;
        g.rows = 3;
    } else {
        g.columns = 3;
        g.rows = 4;
    }
    // One gap of 4 precedes each column and one more closes the row: 1000 x 700 gives (1000 - 20)
    // / 4 = 245 and (700 - 16) / 3 = 228.
    g.wm = (clientWidth - 4 * g.columns - 4) / g.columns;
    g.h = (clientHeight - 4 * g.rows - 4) / g.rows;
    return g;
}

MonthBox MonthBoxAt(const YearGrid &grid, int i)
{
    const int col = i % grid.columns;
    const int row = i / grid.columns;
    const int x1 = col * (grid.wm + 4) + 4;
    const int x2 = x1 + grid.wm;
    const int y1 = row * (grid.h + 4) + 4;
    const int band = grid.h / 6;
    MonthBox box;
    box.header = QRect(QPoint(x1, y1), QPoint(x2, y1 + band));
    box.days = QRect(QPoint(x1, y1 + band), QPoint(x2, y1 + grid.h));
    box.cellWidth = (x2 - x1) / 7;
    box.cellHeight = (grid.h - band) / 6;
    return box;
}

QPoint CellCentre(const MonthBox &box, int cell)
{
    const int row = cell / 7;
    const int col = cell % 7;
    return {box.days.left() + box.cellWidth * col + box.cellWidth / 2,
            box.days.top() + box.cellHeight * row + box.cellHeight / 2};
}

int DayInCell(int cell, int firstWeekday, int daysInMonth)
{
    // With the 1st on weekday 3 and 31 days, cell 3 gives 1, cell 33 gives 31 and cell 34 gives
    // 32, which is returned as 0.
    const int d = cell - firstWeekday + 1;
    return (d >= 1 && d <= daysInMonth) ? d : 0;
}

int FitDayNumberHeight(const YearGrid &grid, int cellHeight, int fitPercent,
                       const std::function<QSize(int height)> &sizeOf69)
{
    int height = cellHeight * fitPercent / 100;
    if (sizeOf69(height).height() > grid.h / 6)
        height = (grid.h / 6) * fitPercent / 100;
    const int limit = (grid.wm / 7) * fitPercent / 100;
    // A width equal to the limit is accepted, but once lowering starts it goes on until the width
    // is below the limit or the height is 1.
    if (sizeOf69(height).width() > limit) {
        while (height > 1 && sizeOf69(height).width() >= limit)
            --height;
    }
    return qMax(height, 1);
}

int FitWeekdayLabelHeight(const YearGrid &grid, int dayHeight, int fitPercent,
                          const std::function<int(int height)> &widestNameWidth)
{
    int height = dayHeight * 75 / 100;
    // Portrait labels are cut to one letter by PaintYear, so their width needs no fitting.
    if (!grid.landscape())
        return qMax(height, 1);
    const int limit = (grid.wm / 7) * fitPercent / 100;
    if (widestNameWidth(height) > limit) {
        while (height > 1 && widestNameWidth(height) >= limit)
            --height;
    }
    return qMax(height, 1);
}

QString YearCaption(StDate start, const QString &longMonthName)
{
    const DMY d = StDateToDMY(start);
    if (d.month == 1)
        return QStringLiteral("Tarnwick Annual Calendar for %1").arg(d.year);
    return QStringLiteral("Tarnwick Annual Calendar beginning %1 %2").arg(longMonthName).arg(d.year);
}

} // namespace Annual
