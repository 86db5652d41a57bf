/*
 * Draws twelve month boxes, from the header bands to the weekday labels, on whatever device the
 * painter has. PaintYear first fits the fonts to one box, since the boxes are equal, then fills
 * the background and goes through the months. For the days it hands rules, colours and cell
 * rectangles to PaintDayCells, which draws through the YearCells surface. The painter's background
 * mode is shared state: numbers and labels rely on it being opaque, headers and duty letters on it
 * being transparent, so each change has to be undone or set anew.
 */
#include "annual/YearPaint.h"

#include "core/MonthGrid.h"
#include "core/MonthPaint.h"
#include "core/Colors.h"
#include "core/FormatSettings.h"

#include <QFontMetrics>
#include <QPainter>

using namespace Core;

namespace Annual {

namespace {

// A font of the given name and style whose line height is at most
// `cellHeight` pixels (heights are full character cells) on this device.
QFont fontFor(const QString &name, const QString &style, int cellHeight, QPaintDevice *device)
{
    QFont f(name);
    ApplyFontStyle(f, TextToFontStyle(style));
    // The size is found by measuring: the callback reports the line height of a trial pixel size
    // on this device. It works on a copy, so the font's name and style stay fixed while sizes are
    // tried.
    const int px = PixelSizeForCellHeight(cellHeight, [&](int size) {
        QFont probe = f;
        probe.setPixelSize(size);
        return QFontMetrics(probe, device).height();
    });
    f.setPixelSize(px);
    return f;
}

QColor colorOf(const QString &text) { return ColorValueToQColor(TextToFontColor(text)); }

// The annual window's day numbers: on the page's white, with their boxes
// painted opaque, each starting at the left of the centred sample's box.
class YearCells : public DayCellSurface {
public:
    // Both fonts are held by reference and must outlive this object. The box is twice the sample's
    // width, which leaves room for a text wider than the sample.
    YearCells(QPainter &painter, const QFont &font, const QSize &sampleBox, const QFont &letterFont)
        : m_painter(painter), m_font(font), m_box(sampleBox.width() * 2, sampleBox.height()), m_letterFont(letterFont)
    {
    }
    void beginCell(const QRect &rect, const DayCellPlan &) override
    {
        // The mark belongs to one cell. Without this reset, an unmarked day after a marked one
        // would also lose its opaque box.
        m_marked = false;
        m_cell = rect;
    }
    // Under the day number, which is then drawn without its opaque box.
    void dutyMark(const DutyMarkShape &shape) override
    {
        m_marked = true;
        PaintDutyFrameAndCorner(m_painter, shape);
        if (!shape.letterBox.isEmpty()) {
            // In opaque mode the letter would bring a white box of its own and cover part of the
            // coloured corner. The old mode is put back because dayNumber reads it.
            const Qt::BGMode mode = m_painter.backgroundMode();
            m_painter.setBackgroundMode(Qt::TransparentMode);
            m_painter.setFont(m_letterFont);
            m_painter.setPen(shape.knockout);
            m_painter.drawText(shape.letterBox, Qt::AlignCenter, QString(shape.letter));
            m_painter.setBackgroundMode(mode);
        }
    }
    void dayNumber(const CellText &text) override
    {
        m_painter.setFont(m_font);
        m_painter.setPen(text.color);
        const QRect box(text.pos, m_box);
        const Qt::BGMode mode = m_painter.backgroundMode();
        if (m_marked) {
            // The number's opaque box would cover the marks; beyond the cell
            // it still clears what it clears on a day without them.
            if (mode == Qt::OpaqueMode) {
                const QRect covered = m_painter.boundingRect(box, Qt::AlignLeft | Qt::AlignTop, text.text);
                m_painter.save();
                // The clip keeps just the part of the text's box that lies outside the cell: a box
                // 40 wide starting at the left edge of a cell 30 wide clears the last 10 pixels.
                // save() and restore() keep this clip from reaching later drawing.
                m_painter.setClipRegion(QRegion(covered).subtracted(QRegion(m_cell)));
                m_painter.fillRect(covered, m_painter.background());
                m_painter.restore();
            }
            m_painter.setBackgroundMode(Qt::TransparentMode);
        }
        m_painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, text.text);
        m_painter.setBackgroundMode(mode);
    }
    // Nothing to draw: showMsgs is off and PaintYear supplies an empty event list for each day.
    void eventLine(const CellText &) override {}

private:
    QPainter &m_painter;
    const QFont &m_font;
    QSize m_box;
    const QFont &m_letterFont;
    bool m_marked = false;
    QRect m_cell;
};

} // namespace

std::optional<QColor> DayNumberColor(const Settings &s, QChar platoon)
{
    // This letter has a fixed grey and is settled before the colour table is asked. For other
    // letters a negative index means no entry, and must not be used on the table.
    if (platoon == u'Z')
        return QColor(0x80, 0x80, 0x80);
    const int index = PlatoonColorIndex(platoon);
    if (index < 0)
        return std::nullopt;
    return ColorValueToQColor(PlatoonColorTableOf(s).pairs[index].Plt);
}

// Fitting, measuring and centring all take their sample from here, so the font is fitted to the
// same text that later places the numbers.
QString DayNumberSample(bool dateAndPlt) { return dateAndPlt ? QStringLiteral("69A") : QStringLiteral("69"); }

QFont DayNumberFont(const YearGrid &grid, const Settings &s, bool maximized, QPaintDevice *device, int *height)
{
    const QString calName = maximized ? s.MaxCFontName : s.CalFontName;
    const QString calStyle = maximized ? s.MaxCFontStyle : s.CalFontStyle;
    auto calFont = [&](int h) { return fontFor(calName, calStyle, h, device); };
    // The widest text a day can have: with its platoon letter when DateAndPlt is on.
    const QString sample = DayNumberSample(s.DateAndPlt);
    // Box 0 stands for all twelve, as they share one size. The callback measures the sample at
    // each height tried, in the very font that is returned for the final height.
    const int dayHeight = FitDayNumberHeight(grid, MonthBoxAt(grid, 0).cellHeight, s.FitPercent, [&](int h) {
        const QFontMetrics fm(calFont(h), device);
        return QSize(fm.horizontalAdvance(sample), fm.height());
    });
    if (height)
        *height = dayHeight;
    return calFont(dayHeight);
}

// The settings pointer is followed without a check, and the schedule pointer as soon as a day is
// looked up, so the caller must set both.
void PaintYear(QPainter &painter, const YearGrid &grid, StDate start, const YearPaintInputs &in)
{
    const Settings &s = *in.settings;
    const CapturedFormatSettings &fmt = FormatSettings();
    QPaintDevice *device = painter.device();
    const QColor frame = ColorValueToQColor(s.FrameColor);
    const QColor gridColor = ColorValueToQColor(s.GridColor);
    const QColor background = Qt::white;
    const bool showDow = in.maximized ? s.ShowDOWMax : s.ShowDOW;

    // Every box has the same size, so the fitted fonts are found once.
    const int band = grid.h / 6;
    // With boxes 350 high the band is 350 / 6 = 58, which gives a header font of 38 for long month
    // names and 43 for short ones.
    const QFont header = fontFor(s.HdrFontName, s.HdrFontStyle, HeaderFontHeight(band, s.FullMonthName), device);
    const QColor headerColor = colorOf(s.HdrFontColor);
    int dayHeight = 0;
    // Has to come before the weekday labels, whose height is derived from dayHeight.
    const QFont dayFont = DayNumberFont(grid, s, in.maximized, device, &dayHeight);
    const QFontMetrics dayMetrics(dayFont, device);
    const QSize box69(dayMetrics.horizontalAdvance(DayNumberSample(s.DateAndPlt)), dayMetrics.height());

    QFont dowFont;
    QStringList dowLabels;
    if (showDow) {
        auto dowAt = [&](int h) { return fontFor(s.DOWFontName, s.DOWFontStyle, h, device); };
        const int dowHeight = FitWeekdayLabelHeight(grid, dayHeight, s.FitPercent, [&](int h) {
            const QFontMetrics fm(dowAt(h), device);
            int widest = 0;
            for (const QString &name : fmt.shortDayNames)
                widest = qMax(widest, fm.horizontalAdvance(name));
            return widest;
        });
        dowFont = dowAt(dowHeight);
        // The fit above measures the full short names; in portrait, where boxes are narrower in
        // proportion, just the first letter is drawn.
        for (const QString &name : fmt.shortDayNames)
            dowLabels << (grid.landscape() ? name : name.left(1));
    }
    const QColor dowColor = colorOf(s.DOWFontColor);

    painter.fillRect(QRect(0, 0, device->width(), device->height()), background);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(background);

    // Only the month's own days; a letter without a colour keeps the colour
    // last used, from one month to the next.
    QColor dayColor = Qt::black;
    DayCellInputs cellIn;
    cellIn.epoch = 0;
    cellIn.platoonOnDuty = [&in](StDate day) { return in.schedule->PlatoonOnDuty(day); };
    // The callback changes dayColor as it goes, so the variable lives outside the month loop and
    // the order of the months matters. Both colours of the pair are the same here.
    cellIn.platoonColors = [&dayColor, &s](QChar platoon) {
        if (const std::optional<QColor> c = DayNumberColor(s, platoon))
            dayColor = *c;
        return std::pair{dayColor, dayColor};
    };
    cellIn.hiliteCurrent = false;
    cellIn.centerDate = true;
    cellIn.showMsgs = false;
    DayCellRules rules;
    rules.otherMonthDays = false;
    rules.platoonLetter = s.DateAndPlt;
    rules.dayTextWidth = s.DateAndPlt ? 0 : 2;
    rules.centringSample = DayNumberSample(s.DateAndPlt);
    // Every number is placed by the sample, measured above.
    cellIn.dayWidth = [&](const QString &text) {
        // The sample's width is already known from box69; other texts are measured in the same
        // font, so the two answers agree.
        return text == rules.centringSample ? box69.width() : dayMetrics.horizontalAdvance(text);
    };
    cellIn.dayHeight = box69.height();
    // The day number fills the cell: the day-off square takes its corner, a
    // quarter of the cell, with a letter only where one can be read.
    rules.dutyCornerShare = 4;
    QFont letterFont;
    if (in.dutyMarkOf) {
        cellIn.dutyMarkOf = in.dutyMarkOf;
        const MonthBox first = MonthBoxAt(grid, 0);
        // The smaller side of the cell decides: 58 gives (58 - 2) / 4 - 2 = 12 and a letter is
        // drawn. A side of 46 gives 9, the least accepted; 45 gives 8, and msgHeight is left as it
        // was.
        const int target = (std::min(first.cellWidth, first.cellHeight) - 2) / 4 - 2;
        if (target >= 9) {
            letterFont = fontFor(s.CalFontName, QStringLiteral("BOLD"), target, device);
            cellIn.msgHeight = QFontMetrics(letterFont, device).height();
        }
    }
    // Built after the letter font is settled; it keeps references to both fonts, which live until
    // the end of this function.
    YearCells cells(painter, dayFont, box69, letterFont);

    for (int i = 0; i < 12; ++i) {
        // Counted from start each time, not from the month before. The result may fall on any day
        // of its month, since start can be the current date.
        const StDate monthDate = IncDateTrunc(start, i, 0);
        const DMY md = StDateToDMY(monthDate);
        const MonthBox mb = MonthBoxAt(grid, i);

        painter.setPen(QPen(frame, 1));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so it is
        // shrunk by one to stay inside the band.
        painter.drawRect(mb.header.adjusted(0, 0, -1, -1));
        painter.setFont(header);
        painter.setPen(headerColor);
        const QString name = s.FullMonthName ? fmt.longMonthNames.value(md.month - 1) : fmt.shortMonthNames.value(md.month - 1);
        painter.setBackgroundMode(Qt::TransparentMode);
        // Each header carries its own year because the twelve months can span two: from March
        // 2024, the last two boxes read 2025.
        painter.drawText(mb.header, Qt::AlignCenter, name + u' ' + QString::number(md.year));

        painter.setPen(QPen(frame, 1));
        painter.drawRect(mb.days.adjusted(0, 0, -1, -1));
        painter.setPen(QPen(gridColor, 1));
        const int areaHeight = mb.days.height() - 1;
        for (int k = 1; k <= 6; ++k) {
            const int x = mb.days.left() + mb.cellWidth * k;
            painter.drawLine(x, mb.days.top(), x, mb.days.bottom());
        }
        for (int k = 1; k <= 5; ++k) {
            const int y = mb.days.top() + (areaHeight / 6) * k;
            painter.drawLine(mb.days.left(), y, mb.days.right(), y);
        }

        // The header needed transparent text; the day numbers and weekday labels below expect the
        // opaque mode again.
        painter.setBackgroundMode(Qt::OpaqueMode);
        cellIn.current = monthDate;
        PaintDayCells(
            cells, cellIn, rules,
            [&mb](int col, int row) {
                return QRect(mb.days.left() + mb.cellWidth * col, mb.days.top() + mb.cellHeight * row, mb.cellWidth,
                             mb.cellHeight);
            },
            [](const DMY &) { return QStringList(); });

        // The weekday labels go in the sixth row's empty cells.
        const int firstWeekday = DayOfWeekOf(monthDate - (md.day - 1));
        const int length = DaysInMonth(md.month, md.year, 0);
        for (int cell = 35; cell < 42 && showDow; ++cell) {
            const QPoint centre = CellCentre(mb, cell);
            // A label must not cover a date. In March 2024 day 31 lies in cell 5 + 30 = 35, so
            // Sunday goes without a label and cells 36 to 41 get theirs.
            if (DayInCell(cell, firstWeekday, length) == 0) {
                painter.setFont(dowFont);
                painter.setPen(dowColor);
                const QString label = dowLabels.value(cell % 7);
                const QFontMetrics fm(dowFont, device);
                const QSize size(fm.horizontalAdvance(label), fm.height());
                // Centred by hand on the cell's middle, with a rectangle just as large as the
                // text.
                painter.drawText(QRect(QPoint(centre.x() - size.width() / 2, centre.y() - size.height() / 2), size),
                                 Qt::AlignLeft | Qt::AlignTop, label);
            }
        }
    }
    painter.setBackgroundMode(Qt::TransparentMode);
}

} // namespace Annual
