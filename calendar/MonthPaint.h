#pragma once
// Paints a month page of day cells with a QPainter: the grid widget draws on
// the screen with it and the benchmark on an image. Decisions are PlanDayCell's.
#include "calendar/MonthGrid.h"
#include "events/EventRecord.h"

#include <QFont>
#include <QList>

class QPainter;

struct MonthPaintFonts {
    QFont day; // day numbers
    QFont msg; // events
};

// Fills in the measuring functions and heights of `in` from the fonts.
void SetMeasuresFromFonts(DayCellInputs &in, const MonthPaintFonts &fonts);

// Paints the 7 x 6 cells into `area` (cell sizes from in.colWidth and
// in.rowHeight; what is left at the right and bottom edge gets the background).
void PaintMonth(QPainter &painter, const QRect &area, const DayCellInputs &in,
                const MonthPaintFonts &fonts, const QList<TKListRec> &events);
