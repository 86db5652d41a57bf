#include "core/MonthGrid.h"

#include <algorithm>
#include <map>

namespace {
int daysIn(int month, int year) { return DaysInMonth(month, year, 0); }
}

int FirstDayColumn(int month, int year, WeekStart weekStart)
{
    const int sundayFirst = DayOfWeekOf(DMYToStDate(1, month, year, 0)); // 0 = Sunday
    return weekStart == WeekStart::Sunday ? sundayFirst : (sundayFirst + 6) % 7;
}

namespace {
// Cells before day 1 on the page.
int leadingCells(int month, int year, WeekStart weekStart, LeadingRule rule)
{
    const int f = FirstDayColumn(month, year, weekStart);
    return f == 0 && rule == LeadingRule::AtLeastOneLeadingDay ? 7 : f;
}
} // namespace

MonthCell MonthCellDate(int col, int row, int month, int year, WeekStart weekStart, LeadingRule rule)
{
    const int lead = leadingCells(month, year, weekStart, rule);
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

MonthLayout ComputeMonthLayout(int clientWidth, int clientHeight)
{
    MonthLayout l;
    const int headerWidth = clientWidth;
    l.headerHeight = clientHeight / 7;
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
    int px = std::clamp(qRound(targetPixels / heightPerPixel), 1, targetPixels);
    while (px > 1 && height(px) > targetPixels)
        --px;
    while (px < targetPixels && height(px + 1) <= targetPixels)
        ++px;
    return px;
}

int KeptCharacters(const QString &line, const DayCellInputs &in)
{
    // Widths grow with the prefix, so the longest prefix that fits is found by
    // halving; an empty prefix leaves the ellipsis alone to mark the event.
    auto fits = [&](int k) {
        const int w = in.msgPrefixWidth ? in.msgPrefixWidth(line, k, in.ellipsis)
                                        : in.msgWidth(line.left(k) + in.ellipsis);
        return 2 * in.skoshi + w <= in.colWidth;
    };
    int lo = 0, hi = int(line.size()) - 1; // the answer lies in [lo, hi]
    if (hi <= 0)
        return 0;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

QString DayNumberText(int day, QChar platoon, int width)
{
    QString text = QString::number(day);
    if (!platoon.isNull())
        text += platoon;
    return text.rightJustified(width, QLatin1Char(' '));
}

DayCellPlan PlanDayCell(int col, int row, const QRect &cell, const DayCellInputs &in,
                        const std::function<QStringList(const QString &)> &messagesOfDay)
{
    DayCellPlan p;
    const DMY cur = StDateToDMY(in.current);
    p.date = CellDate(col, row, cur.month, cur.year);
    p.day = DMYToStDate(p.date.day, p.date.month, p.date.year, in.epoch);
    p.inMonth = p.date.month == cur.month && p.date.year == cur.year;

    const auto [plt, inv] = in.platoonColors(in.platoonOnDuty(p.day));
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

    p.dayText.text = DayNumberText(p.date.day);
    p.dayText.color = text;
    if (in.centerDate) {
        p.dayText.pos = QPoint(cell.left() + in.colWidth / 2 - in.dayWidth(p.dayText.text) / 2,
                               cell.top() + in.rowHeight / 2 - in.dayHeight / 2);
        return p;
    }
    p.dayText.pos = QPoint(cell.left() + 2 * in.skoshi, cell.top() + in.skoshi);
    if (!in.showMsgs || !(in.showLeading || p.inMonth))
        return p;

    const QColor msgColor = in.msgColor == p.background ? fallback : in.msgColor;
    const QStringList messages = messagesOfDay(DMYToYMDString(p.date.day, p.date.month, p.date.year, in.epoch));
    int y = in.dayHeight;
    const int h = in.msgHeight;
    for (const QString &msg : messages) {
        QString line = QLatin1Char(' ') + msg.trimmed();
        if (y + h >= in.rowHeight) {
            const int x = cell.right() + 1 - in.msgWidth(in.asterisk + QLatin1Char(' ')) - in.skoshi;
            p.events << CellText{in.asterisk, QPoint(x, cell.top() + in.dayHeight / 2 - h / 2), msgColor, {}, -1};
            p.asterisk = true;
            break;
        }
        const int width = in.msgPrefixWidth ? in.msgPrefixWidth(line, int(line.size()), QString()) : in.msgWidth(line);
        if (width + in.skoshi < in.colWidth) {
            p.events << CellText{line, QPoint(cell.left() + in.skoshi, cell.top() + y), msgColor, {}, -1};
        } else {
            const int kept = KeptCharacters(line, in);
            p.events << CellText{line.left(kept) + in.ellipsis, QPoint(cell.left() + in.skoshi, cell.top() + y),
                                 msgColor, line, kept};
        }
        y += h;
    }
    return p;
}
