#pragma once
// Paints a month page of day cells with a QPainter on any paint device: the
// grid widget on the screen, the benchmark on an image, printouts in printer
// pixels. Decisions are PlanDayCell's; texts are measured for the device
// they are drawn on.
#include "core/MonthGrid.h"

#include <QFont>
#include <QStringList>

#include <functional>

class QPainter;
class QPaintDevice;

struct MonthPaintFonts {
    QFont day; // day numbers
    QFont msg; // events
};

// The messages of a day (its YMD key), in the order they are drawn.
using DayMessages = std::function<QStringList(const QString &ymdKey)>;

// Fills in the measuring functions and heights of `in` from the fonts as they
// come out on `device`. Measures are kept, by font and device, from one paint
// to the next: every text is laid out once.
void SetMeasuresFromFonts(DayCellInputs &in, const MonthPaintFonts &fonts, const QPaintDevice *device);

// Paints the 7 x 6 cells into `area` (cell sizes from in.colWidth and
// in.rowHeight; what is left at the right and bottom edge gets the background).
void PaintMonth(QPainter &painter, const QRect &area, const DayCellInputs &in, const MonthPaintFonts &fonts,
                const DayMessages &messagesOfDay);

// Drops every kept text layout (tests and font changes that want a cold start).
void ClearMonthPaintCaches();
