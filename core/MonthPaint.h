#pragma once
// Paints Tarnwick's month page of day cells with a QPainter on any paint
// device: the grid widget on the screen, the benchmark on an image.
// Decisions are PaintDayCell's; texts are measured for the device they are
// drawn on.
#include "core/MonthGrid.h"

#include <QFont>
#include <QRawFont>
#include <QStringList>

#include <functional>

class QPainter;
class QPaintDevice;

namespace Core {

struct MonthPaintFonts {
    QFont day; // day numbers
    QFont msg; // events
};

// The messages of a day (its YMD key), in the order they are drawn.
using DayMessages = std::function<QStringList(const QString &ymdKey)>;

// A duty mark's frame and day-off square, filled on a screen or a page (the
// letter is the surface's: it writes it in its own font).
void PaintDutyFrameAndCorner(QPainter &painter, const DutyMarkShape &shape);

// The legend of the duty marks on a screen: a strip of one line, each mark
// drawn small in a framed sample as a cell shows it, with its meaning beside
// it, the texts in `font`, ink black or white as the marks take it on
// `background`. The strip's height for `font`, and the width its line needs
// (with or without the lead "My duty:"), so that a window shows it only
// where it fits whole.
int DutyLegendStripHeight(const QFont &font);
int DutyLegendStripWidth(const QFont &font, bool lead);
void PaintDutyLegendStrip(QPainter &painter, const QRect &strip, const QFont &font, const QColor &background,
                          const QColor &gridColor, bool lead);

// Fills in the measuring functions and heights of `in` from the fonts as they
// come out on `device`. Measures are kept, by font and device, from one paint
// to the next: every text is laid out once.
void SetMeasuresFromFonts(DayCellInputs &in, const MonthPaintFonts &fonts, const QPaintDevice *device);

// Paints the 7 x 6 cells into `area` (cell sizes from in.colWidth and
// in.rowHeight; what is left at the right and bottom edge gets the background).
void PaintMonth(QPainter &painter, const QRect &area, const DayCellInputs &in, const MonthPaintFonts &fonts,
                const DayMessages &messagesOfDay);

// Line heights of one face (family, weight, style) at any pixel size, as
// QFontMetrics gives them on the screen. The first size asked for is loaded
// as a font; every other size is a scaled copy of it, which skips the font
// system's set-up for a new size (a fifth of a millisecond each). Searching
// for the size that fills a cell then costs about one font load.
class FaceLineHeights {
public:
    explicit FaceLineHeights(const QFont &face) : m_face(face) {}
    int operator()(int pixelSize);

private:
    QFont m_face;
    QRawFont m_loaded; // invalid until a size has been loaded
};

// Drops every kept text layout (tests and font changes that want a cold start).
void ClearMonthPaintCaches();

} // namespace Core
