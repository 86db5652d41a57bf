#pragma once
// Paints the annual view's twelve months on any paint device: header bands,
// frames and grid lines, day numbers in their platoons' colours and the
// weekday labels of the sixth row.
#include "annual/YearLayout.h"
#include "core/MonthGrid.h"
#include "core/Schedule.h"
#include "core/Settings.h"

#include <QFont>

#include <functional>

class QPainter;
class QPaintDevice;

namespace Annual {
using namespace Core;

struct YearPaintInputs {
    const Settings *settings = nullptr;
    const ShiftSchedule *schedule = nullptr;
    bool maximized = false; // the main window's state picks the calendar font
    // The member's own duty of a day; empty: no marks (no plan, or turned off).
    std::function<DutyMark(StDate)> dutyMarkOf;
};

// Everything drawn for one start month on a client area of the grid's size.
void PaintYear(QPainter &painter, const YearGrid &grid, StDate start, const YearPaintInputs &in);

// The day numbers' font, fitted to a cell on "69", or "69A" when days carry
// their platoon letters; *height gets the fitted line height.
QString DayNumberSample(bool dateAndPlt);
QFont DayNumberFont(const YearGrid &grid, const Settings &s, bool maximized, QPaintDevice *device,
                    int *height = nullptr);

// The colour of a day number for the platoon on duty; nothing for a letter
// without a colour, which keeps the colour last used.
std::optional<QColor> DayNumberColor(const Settings &s, QChar platoon);

} // namespace Annual
