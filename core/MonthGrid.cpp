#include "core/MonthGrid.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace Core {

namespace {
int daysIn(int month, int year) { return DaysInMonth(month, year, 0); }

// Relative luminance of an sRGB colour and the contrast ratio of two, by the
// usual accessibility formulas: small text wants at least 4.5 to 1.
double luminance(const QColor &c)
{
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
constexpr double SmallTextContrast = 4.5;

// The largest k in [lo, hi] for which fits(k) holds, fits growing false
// once it turns false, found by halving; lo when none above it fits.
int lastFitting(int lo, int hi, const std::function<bool(int)> &fits)
{
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// Where the characters of a wrapped line that starts at `start` end at the
// most: the longest run whose width (`fits`) is in the room; the caller moves
// back to a blank.
int wrapEnd(int start, int size, const std::function<bool(int end)> &fits) { return lastFitting(start, size - 1, fits); }

// Event text on the highlighted day: the colour its number has there, unless
// that is too faint for small text (white on red is 4 to 1); then black or
// white, whichever stands out more.
QColor highlightedEventColor(const QColor &highlight, const QColor &inverse)
{
    if (contrast(inverse, highlight) >= SmallTextContrast)
        return inverse;
    const QColor black(Qt::black), white(Qt::white);
    return contrast(black, highlight) >= contrast(white, highlight) ? black : white;
}
} // namespace

DutyMarkShape DutyMarkGeometry(const QRect &cell, const DutyMark &mark, const QColor &background, int letterHeight,
                               int frameLimit, int cornerShare)
{
    DutyMarkShape shape;
    const QColor back = background.isValid() ? background : QColor(Qt::white);
    const QColor black(Qt::black), white(Qt::white);
    const bool dark = contrast(black, back) >= contrast(white, back);
    shape.ink = dark ? black : white;
    shape.knockout = dark ? white : black;
    shape.inner = cell.adjusted(1, 1, -1, -1);
    const int m = std::min(shape.inner.width(), shape.inner.height());
    if (m <= 0)
        return shape;
    // Twice the grid line at the least, so that it reads as a frame of its own.
    if (mark.works) {
        shape.frame = std::max(2, m / 16);
        if (frameLimit > 0)
            shape.frame = std::min(shape.frame, std::max(2, frameLimit));
        shape.frame = std::min(shape.frame, m / 4);
    }
    if (!mark.offLetter.isNull()) {
        // As high as the letter's line, a third of the cell at the least,
        // half of it at the most: the day number and events keep the rest.
        const int side = std::clamp(std::max(letterHeight > 0 ? letterHeight + 2 : 0, m / std::max(1, cornerShare)), std::min(4, m), std::max(m / 2, std::min(4, m)));
        shape.corner = QRect(shape.inner.right() - side + 1, shape.inner.top(), side, side);
        shape.letter = mark.offLetter;
        if (letterHeight > 0 && side * 4 >= letterHeight * 3)
            shape.letterBox = shape.corner;
    }
    return shape;
}

int FirstDayColumn(int month, int year, WeekStart weekStart)
{
    const int sundayFirst = DayOfWeekOf(DMYToStDate(1, month, year, 0)); // 0 = Sunday
    // Moves the Sunday-based number back one column: Monday goes from 1 to 0 and Sunday from 0 to
    // 6. Adding 6 instead of subtracting 1 avoids a negative remainder.
    return weekStart == WeekStart::Sunday ? sundayFirst : (sundayFirst + 6) % 7;
}

namespace {
// Cells before day 1 on the page.
int leadingCells(int month, int year, WeekStart weekStart, LeadingRule rule)
{
    // At most 7 cells lead, and 7 + 31 is 38, so a whole month fits the 42 cells under either
    // rule.
    const int f = FirstDayColumn(month, year, weekStart);
    return f == 0 && rule == LeadingRule::AtLeastOneLeadingDay ? 7 : f;
}
} // namespace

MonthCell MonthCellDate(int col, int row, int month, int year, WeekStart weekStart, LeadingRule rule)
{
    const int lead = leadingCells(month, year, weekStart, rule);
    // March 2021 began on a Monday, so with Sunday first lead is 1. Cell (0, 0) gives -1, which
    // becomes 28 - 1 + 1 = 28 February; cell (4, 4) gives 31, one past the month's last index,
    // which becomes 1 April.
    const int i = col + 7 * row - lead; // 0 is day 1
    if (i < 0) {
        const int pm = month == 1 ? 12 : month - 1;
        const int py = month == 1 ? year - 1 : year;
        return {{daysIn(pm, py) + i + 1, pm, py}, CellMonth::Previous};
    }
    const int days = daysIn(month, year);
    if (i < days)
        return {{i + 1, month, year}, CellMonth::Shown};
    return {month == 12 ? DMY{i - days + 1, 1, year + 1} : DMY{i - days + 1, month + 1, year}, CellMonth::Next};
}

QPoint MonthCellOf(StDate day, int month, int year, WeekStart weekStart, LeadingRule rule)
{
    const StDate first = DMYToStDate(1, month, year, 0);
    // The inverse of MonthCellDate: the bracket is the day number of the top left cell. Days of
    // the neighbouring months that fall on the page are found too.
    const int index = day - (first - leadingCells(month, year, weekStart, rule));
    if (index < 0 || index >= MonthColumns * MonthRows)
        return {-1, -1};
    return {index % 7, index / 7};
}

std::array<QChar, MonthColumns * MonthRows> MonthDuties(const ShiftSchedule &schedule, int month, int year,
                                                        WeekStart weekStart, LeadingRule rule)
{
    std::array<QChar, MonthColumns * MonthRows> out;
    const StDate first = DMYToStDate(1, month, year, 0) - leadingCells(month, year, weekStart, rule);
    for (int k = 0; k < MonthColumns * MonthRows; ++k)
        out[k] = schedule.PlatoonOnDuty(first + k);
    return out;
}

int MonthHeaderLimit(int titleHeight, int dayNamesHeight, int skoshi)
{
    constexpr int Room = 8;           // between the title and the day names, as at the usual size
    constexpr int ControlsHeight = 27; // the Today button and the arrows, with their frame
    const int names = dayNamesHeight > 0 ? dayNamesHeight + std::max(0, skoshi) : 0;
    return std::max(ControlsHeight, titleHeight + names + Room);
}

MonthLayout ComputeMonthLayout(int clientWidth, int clientHeight, int headerLimit)
{
    MonthLayout l;
    const int headerWidth = clientWidth;
    l.headerHeight = clientHeight / 7;
    if (headerLimit > 0)
        l.headerHeight = std::min(l.headerHeight, headerLimit);
    const int gridHeight = clientHeight - l.headerHeight;

    int udWidth = 17;
    int udYearLeft = headerWidth - 17 - 1;
    int udMonLeft = udYearLeft - 1 - 17;
    if (headerWidth < 240) {
        udWidth = headerWidth / 14;
        udYearLeft = headerWidth - udWidth - 1; // stays anchored to the right edge
        udMonLeft = udYearLeft - 2 - udWidth;
    }
    int controlHeight;
    if (gridHeight >= 180) {
        controlHeight = 25;
        udYearLeft = headerWidth - udWidth - 1;
        udMonLeft = udYearLeft - udWidth - 1;
    } else {
        controlHeight = static_cast<int>(l.headerHeight * 0.66);
    }
    l.udYear = QRect(udYearLeft, 1, udWidth, controlHeight);
    l.udMon = QRect(udMonLeft, 1, udWidth, controlHeight);
    l.bToday = QRect(1, 1, 25, controlHeight);
    l.bAnnual = QRect(1 + 25 + 1, 1, 25, controlHeight);
    l.colWidth = clientWidth / 7;
    l.rowHeight = gridHeight / 6;
    return l;
}

QList<int> DayLabelLefts(int headerWidth, const QList<int> &textWidths)
{
    const int w = headerWidth / 7;
    const int c = w / 2;
    QList<int> lefts;
    for (int k = 0; k < textWidths.size(); ++k)
        lefts << c + k * w - textWidths[k] / 2;
    return lefts;
}

QString MonthHeaderText(const QString &monthName, int year, bool showYear)
{
    return showYear ? monthName + QLatin1Char(' ') + QString::number(year) : monthName;
}

int AutoscaledSize(int outerHeight, int screenHeight, int maxSize)
{
    if (screenHeight <= 0)
        return maxSize;
    // Divides in double, since an integer division would give 0 for a window lower than the
    // screen. A height of 540 on 1080 with a maximum of 20 gives 10.
    return static_cast<int>(static_cast<double>(outerHeight) / screenHeight * maxSize);
}

int PixelSizeForCellHeight(int targetPixels, const std::function<int(int)> &lineHeightOf, double heightPerPixel)
{
    if (targetPixels <= 1)
        return 1;
    // Line heights grow with the pixel size, about in proportion to it. Start
    // from the proportional guess (most faces have about 1.17 pixels of line
    // per pixel of size) and step to the largest size that fits.
    std::map<int, int> measured;
    auto height = [&](int px) {
        auto it = measured.find(px);
        if (it == measured.end())
            it = measured.emplace(px, lineHeightOf(px)).first;
        return it->second;
    };
    if (heightPerPixel <= 0)
        heightPerPixel = 1.17;
    // With the default ratio a target of 20 starts at 17. The first loop steps down while the line
    // is too high, the second up while the next size still fits. Size 1 is returned even if its
    // line is higher than the target.
    int px = std::clamp(qRound(targetPixels / heightPerPixel), 1, targetPixels);
    while (px > 1 && height(px) > targetPixels)
        --px;
    while (px < targetPixels && height(px + 1) <= targetPixels)
        ++px;
    return px;
}

int KeptCharacters(const QString &line, int room, const DayCellInputs &in)
{
    // Widths grow with the prefix, so the longest prefix that fits is found by
    // halving; an empty prefix leaves the ellipsis alone to mark the event.
    auto fits = [&](int k) {
        const int w = in.msgPrefixWidth ? in.msgPrefixWidth(line, k, in.ellipsis)
                                        : in.msgWidth(line.left(k) + in.ellipsis);
        return w <= room;
    };
    const int hi = int(line.size()) - 1; // the answer lies in [0, hi]
    return hi <= 0 ? 0 : lastFitting(0, hi, fits);
}

QString DayNumberText(int day, QChar platoon, int width)
{
    QString text = QString::number(day);
    if (!platoon.isNull())
        text += platoon;
    return text.rightJustified(width, QLatin1Char(' '));
}

DayCellRules ScreenDayCellRules(int skoshi)
{
    DayCellRules r;
    r.dayIndent = QPoint(2 * skoshi, skoshi);
    r.lineLeft = skoshi;
    r.wholeMargin = skoshi + 1;
    r.cutMargin = 2 * skoshi;
    r.asteriskMargin = skoshi;
    return r;
}

void PaintDayCell(DayCellSurface &surface, int col, int row, const QRect &cell, const DayCellInputs &in,
                  const DayCellRules &rules, const CellEvents &eventsOf)
{
    DayCellPlan p;
    const DMY cur = StDateToDMY(in.current);
    const MonthCell mc = MonthCellDate(col, row, cur.month, cur.year, rules.weekStart, rules.leading);
    p.inMonth = mc.month == CellMonth::Shown;
    if (!p.inMonth && !rules.otherMonthDays)
        return;
    p.date = mc.date;
    p.day = DMYToStDate(p.date.day, p.date.month, p.date.year, in.epoch);
    p.platoon = in.platoonOnDuty(p.day);

    const auto [plt, inv] = in.platoonColors(p.platoon);
    QColor fallback(0x80, 0x80, 0x80);
    QColor text;
    if (p.day == in.current && in.hiliteCurrent) {
        p.background = plt;
        text = inv;
        fallback = inv;
    } else if (p.inMonth) {
        p.background = in.bkGr;
        text = plt;
    } else {
        p.background = in.bkGr;
        text = in.showLeading && in.current > in.startDate ? in.ldTr : in.bkGr;
    }
    p.frame = in.showGrid ? in.gridColor : in.bkGr;
    p.dayText.color = text;
    DutyMarkShape mark;
    if (in.dutyMarkOf && p.inMonth)
        p.duty = in.dutyMarkOf(p.day);
    surface.beginCell(cell, p);
    if (!p.duty.isNone()) {
        // The frame lies inside the grid line, clear of a day number that starts near the edge.
        const int room = rules.dayIndent.x() - 2;
        mark = DutyMarkGeometry(cell, p.duty, p.background, in.msgHeight, in.centerDate || room < 2 ? 0 : room,
                                rules.dutyCornerShare);
        surface.dutyMark(mark);
    }

    CellText &day = p.dayText;
    day.text = DayNumberText(p.date.day, rules.platoonLetter ? p.platoon : QChar(), rules.dayTextWidth);
    if (in.centerDate) {
        const int width = in.dayWidth(rules.centringSample.isEmpty() ? day.text : rules.centringSample);
        day.pos = QPoint(cell.left() + cell.width() / 2 - width / 2, cell.top() + cell.height() / 2 - in.dayHeight / 2);
        surface.dayNumber(day);
        surface.endCell();
        return;
    }
    day.pos = cell.topLeft() + rules.dayIndent;
    surface.dayNumber(day);
    if (!in.showMsgs || !(in.showLeading || p.inMonth)) {
        surface.endCell();
        return;
    }

    // On the highlighted day the events take the highlight's text colour,
    // never the event font's (black on blue is 2.4 to 1).
    const bool highlighted = p.day == in.current && in.hiliteCurrent;
    const QColor msgColor = highlighted ? highlightedEventColor(plt, inv)
                                        : in.msgColor == p.background ? fallback : in.msgColor;
    const QStringList messages = eventsOf(p.date);
    int y = in.dayHeight;
    const int h = in.msgHeight;
    const auto lineFits = [&](int top) { return top + h < cell.height(); };
    const auto widthOf = [&](const QString &line) {
        return in.msgPrefixWidth ? in.msgPrefixWidth(line, int(line.size()), QString()) : in.msgWidth(line);
    };
    const int fixed = int(rules.linePrefix.size());
    for (const QString &msg : messages) {
        if (!lineFits(y)) {
            // Left of a day-off square, which would hide it.
            const int x = cell.left() + cell.width() - in.msgWidth(in.asterisk + QLatin1Char(' ')) - rules.asteriskMargin -
                          mark.corner.width();
            const int top = rules.asteriskRow == DayCellRules::AsteriskRow::DayLineThird ? in.dayHeight / 3
                                                                                          : in.dayHeight / 2 - h / 2;
            surface.asterisk(CellText{in.asterisk, QPoint(x, cell.top() + top), msgColor, {}, -1});
            break;
        }
        const QString line = rules.linePrefix + (rules.trimMessages ? msg.trimmed() : msg);
        const int size = int(line.size());
        // The width of the prefix and line[from, to) followed by `suffix`, as
        // one line: a line's own start is a prefix of it; a later line of a
        // wrapped event is measured in the whole line's layout when there is
        // one, else as a text of its own.
        const auto span = [&](int from, int to, const QString &suffix) {
            if (from == fixed)
                return in.msgPrefixWidth ? in.msgPrefixWidth(line, to, suffix) : in.msgWidth(line.left(to) + suffix);
            if (in.msgPrefixWidth)
                return in.msgPrefixWidth(line, to, suffix) - in.msgPrefixWidth(line, from, QString()) +
                       in.msgPrefixWidth(line, fixed, QString());
            return in.msgWidth(rules.linePrefix + line.mid(from, to - from) + suffix);
        };
        const auto piece = [&](const QPoint &pos, int from, int kept, bool cut) {
            const QString text = rules.linePrefix + line.mid(from, kept) + (cut ? in.ellipsis : QString());
            surface.eventLine(CellText{text, pos, msgColor, line, kept, from, fixed, cut});
        };
        // Each line of the event: whole when it fits, broken between words
        // while a line below is free, cut with the ellipsis on the last one.
        for (int start = fixed;;) {
            const QPoint pos(cell.left() + rules.lineLeft, cell.top() + y);
            y += h;
            const int roomWhole = cell.width() - rules.wholeMargin, roomCut = cell.width() - rules.cutMargin;
            if ((start == fixed ? widthOf(line) : span(start, size, QString())) <= roomWhole) {
                if (start == fixed)
                    surface.eventLine(CellText{line, pos, msgColor, {}, -1});
                else
                    piece(pos, start, size - start, false);
                break;
            }
            if (!in.wrapEvents || !lineFits(y)) {
                if (start == fixed) {
                    const int kept = KeptCharacters(line, roomCut, in);
                    surface.eventLine(CellText{line.left(kept) + in.ellipsis, pos, msgColor, line, kept});
                } else {
                    // The most characters that leave room for the ellipsis, none when it alone fills the line.
                    const int end = span(start, start, in.ellipsis) > roomCut
                                        ? start
                                        : wrapEnd(start, size, [&](int e) { return span(start, e, in.ellipsis) <= roomCut; });
                    piece(pos, start, end - start, true);
                }
                break;
            }
            const int longest = wrapEnd(start, size, [&](int e) { return span(start, e, QString()) <= roomWhole; });
            // Back to the last blank in what fits (or the one just after it).
            int end = -1;
            for (int k = longest; k > start && end < 0; --k) {
                if (line.at(k) != QLatin1Char(' '))
                    continue;
                int e = k;
                while (e > start && line.at(e - 1) == QLatin1Char(' '))
                    --e;
                end = e > start ? e : 0;
            }
            if (end <= start)
                end = std::max(longest, start + 1); // one word wider than the line
            piece(pos, start, end - start, false);
            start = end;
            while (start < size && line.at(start) == QLatin1Char(' '))
                ++start;
            if (start >= size)
                break;
        }
    }
    surface.endCell();
}

void PaintDayCells(DayCellSurface &surface, const DayCellInputs &in, const DayCellRules &rules,
                   const std::function<QRect(int, int)> &cellRect, const CellEvents &eventsOf)
{
    for (int row = 0; row < MonthRows; ++row)
        for (int col = 0; col < MonthColumns; ++col)
            PaintDayCell(surface, col, row, cellRect(col, row), in, rules, eventsOf);
}

namespace {
// Keeps what the painter draws, for PlanDayCell.
class PlanSurface : public DayCellSurface {
public:
    explicit PlanSurface(DayCellPlan &plan) : m_plan(plan) {}
    // Replaces the whole plan, so it must come before the calls that add texts. A cell left empty
    // never gets here and keeps the defaults, with day at BadDate.
    void beginCell(const QRect &, const DayCellPlan &cell) override { m_plan = cell; }
    void dayNumber(const CellText &text) override { m_plan.dayText = text; }
    void eventLine(const CellText &text) override { m_plan.events << text; }
    // Overridden because the base version forwards to eventLine, which would record the text
    // without setting the flag.
    void asterisk(const CellText &text) override
    {
        m_plan.events << text;
        m_plan.asterisk = true;
    }

private:
    DayCellPlan &m_plan;
};
} // namespace

DayCellPlan PlanDayCell(int col, int row, const QRect &cell, const DayCellInputs &in, const DayCellRules &rules,
                        const CellEvents &eventsOf)
{
    DayCellPlan p;
    PlanSurface surface(p);
    PaintDayCell(surface, col, row, cell, in, rules, eventsOf);
    return p;
}

// Adapts a lookup by YMD key to one by date, with the grid's own rules. The lambda refers to the
// arguments directly, so it must not outlive this call.
DayCellPlan PlanDayCell(int col, int row, const QRect &cell, const DayCellInputs &in,
                        const std::function<QStringList(const QString &)> &messagesOfDay)
{
    return PlanDayCell(col, row, cell, in, ScreenDayCellRules(in.skoshi), [&](const DMY &d) {
        return messagesOfDay(DMYToYMDString(d.day, d.month, d.year, in.epoch));
    });
}

} // namespace Core
