/*
 * Turns a member's duty plan into a report of hours and trades, and that report into texts, bar
 * lengths and printed pages. MakeHoursReport() collects the figures; the title and row functions
 * give the screen and the printer the same columns in the same order. HoursBarScale() must be
 * called on all rows first, and its result passed to MakeHoursBar() for each row, or the bars
 * cannot be compared. Printing runs through HoursPages, which moves one vertical position down the
 * page. HoursPageCount() runs the same drawing on a recording canvas, so count and pages come from
 * one layout.
 */
#include "printing/HoursReport.h"

#include "core/FormatSettings.h"
#include "printing/Canvas.h"
#include "printing/RecordingCanvas.h"

#include <algorithm>

using namespace Core;

namespace Tarnwick {

// The order is shared with HoursRowTexts() and the printed column widths, and the columns from
// HoursDays on are aligned as numbers. A new column has to be added in all of these places.
QStringList HoursColumnTitles()
{
    return {QStringLiteral("Start"),      QStringLiteral("End"),       QStringLiteral("Days"),
            QStringLiteral("Scheduled"),  QStringLiteral("On duty"),   QStringLiteral("7(k) hours"),
            QStringLiteral("Threshold"),  QStringLiteral("Over")};
}

QStringList HoursRowTexts(const PeriodHours &row)
{
    return {StDateToText(row.start), StDateToText(row.end), QString::number(row.days), TenthsText(row.scheduled),
            TenthsText(row.onDuty),  TenthsText(row.flsa),  TenthsText(row.threshold), TenthsText(row.over)};
}

QStringList BalanceColumnTitles()
{
    return {QStringLiteral("Colleague"), QStringLiteral("You worked for them"), QStringLiteral("They worked for you"),
            QStringLiteral("Who owes whom")};
}

// The sign tells the direction: above zero the colleague owes the member, below zero the member
// owes, and the amount is negated so that no minus is printed. A balance of -120 tenths reads as
// 12 hours owed by the member.
QString OwedText(const TradeBalance &row)
{
    const Tenths owed = row.owedToMember();
    const QString name = row.colleague.isEmpty() ? QStringLiteral("(no name)") : row.colleague;
    if (owed > 0)
        return QStringLiteral("%1 owes you %2 h").arg(name, TenthsText(owed));
    if (owed < 0)
        return QStringLiteral("You owe %1 %2 h").arg(name, TenthsText(-owed));
    return QStringLiteral("Even");
}

// "none" needs both values to be zero; hours without a counted shift are still written out. One
// shift takes the singular, zero or several the plural.
QString ShiftsText(int shifts, Tenths hours)
{
    if (shifts == 0 && hours == 0)
        return QStringLiteral("none");
    return QStringLiteral("%1 %2, %3 h")
        .arg(shifts)
        .arg(shifts == 1 ? QStringLiteral("shift") : QStringLiteral("shifts"), TenthsText(hours));
}

QStringList BalanceRowTexts(const TradeBalance &row)
{
    return {row.colleague.isEmpty() ? QStringLiteral("(no name)") : row.colleague,
            ShiftsText(row.shiftsWorkedFor, row.hoursWorkedFor), ShiftsText(row.shiftsWorkedBy, row.hoursWorkedBy),
            OwedText(row)};
}

// The whole calendar year of the given day, or of today when the day is BadDate.
HoursRange DefaultHoursRange(StDate day)
{
    if (day == BadDate)
        day = TodayStDate();
    const int year = StDateToDMY(day).year;
    return {DMYToStDate(1, 1, year, 0), DMYToStDate(31, 12, year, 0)};
}

// Returns an empty string for a usable range, otherwise the text to show. BadDate is tested before
// any arithmetic, so the marker is never counted as a day.
QString HoursRangeProblem(StDate from, StDate to)
{
    if (from == BadDate || to == BadDate || from > to)
        return QStringLiteral("Give two dates (%1) from 1600 to 3999, the first not after the second.")
            .arg(FormatSettings().shortDateFormat);
    // Counted in days: a date a hundred years on may lie past the calendar's end.
    if (qint64(to) - from > qint64(MaxHoursRangeYears) * 36525 / 100)
        return QStringLiteral("Give a range of at most %1 years.").arg(MaxHoursRangeYears);
    return {};
}

HoursReport MakeHoursReport(const MemberDuty &duty, StDate from, StDate to)
{
    HoursReport r;
    const MemberPlan &plan = duty.plan();
    r.member = plan.name;
    r.platoon = plan.platoon;
    r.shiftTenths = plan.shiftTenths;
    r.periodDays = plan.periodDays;
    r.from = from;
    r.to = to;
    // The plan's details and the range are already filled in, so an empty report can still be
    // given a subtitle. Rows and balance stay empty for an empty plan or a refused range.
    if (duty.isEmpty() || !HoursRangeProblem(from, to).isEmpty())
        return r;
    r.rows = duty.hours(from, to);
    // The trades of the periods shown, whole as the table shows them: the
    // balance under the table adds up what the table covers.
    r.balance = duty.periodBalance(from, to);
    return r;
}

QString HoursReportSubtitle(const HoursReport &report)
{
    QStringList parts;
    if (!report.member.trimmed().isEmpty())
        parts << report.member.trimmed();
    if (!report.platoon.isNull())
        parts << QStringLiteral("platoon %1").arg(report.platoon);
    parts << QStringLiteral("%1 h shifts").arg(TenthsText(report.shiftTenths));
    parts << QStringLiteral("%1-day work periods").arg(report.periodDays);
    // With rows, the dates are those of the first and last whole period, which can reach beyond
    // the range asked for; without rows, the range itself is named.
    if (!report.rows.isEmpty())
        parts << QStringLiteral("work periods from %1 to %2")
                     .arg(StDateToText(report.rows.first().start), StDateToText(report.rows.last().end));
    else
        parts << QStringLiteral("%1 to %2").arg(StDateToText(report.from), StDateToText(report.to));
    return parts.join(QStringLiteral(", "));
}

// The longest value among hours and thresholds sets the scale for all bars. With 2400 and 2120
// tenths it is 2400 + 120 + 1 = 2521. The added 1 keeps it above zero even for no rows or all
// zeros, as MakeHoursBar() needs.
Tenths HoursBarScale(const QList<PeriodHours> &rows)
{
    Tenths scale = 0;
    for (const PeriodHours &r : rows)
        scale = std::max({scale, r.flsa, r.threshold});
    // A little room past the longest bar, so a threshold line at the end stays visible.
    return scale + scale / 20 + 1;
}

// Converts tenths into pixel offsets from the bar's start. At scale 2521 and width 600, 2400
// tenths end at 571 and a threshold of 2120 falls at 504, so the part over runs from 504 to 571. A
// scale or width of zero or less gives the default bar.
HoursBar MakeHoursBar(const PeriodHours &row, Tenths scale, int width)
{
    HoursBar bar;
    if (scale <= 0 || width <= 0)
        return bar;
    const auto at = [&](Tenths t) {
        const Tenths clamped = std::clamp<Tenths>(t, 0, scale);
        return static_cast<int>(clamped * width / scale);
    };
    bar.end = at(row.flsa);
    bar.threshold = at(row.threshold);
    if (row.flsa > row.threshold) {
        bar.overFrom = bar.threshold;
        // A small excess can round to the same pixel as the threshold: 2121 against 2120 tenths
        // gives 504 for both. The end is then moved to 505, so that hours over the threshold stay
        // visible.
        bar.overTo = std::max(bar.end, bar.threshold + 1);
    }
    return bar;
}

namespace {

// Sizes of the printed report in points, turned into device pixels.
constexpr int TitlePoints = 14;
constexpr int TextPoints = 9;
constexpr int HeaderPoints = 8;
// A row is its text's height and half as much again.
constexpr int RowPercent = 150;

// Column widths in per mille of the page's width; the bar takes the rest.
constexpr int HoursColumnPerMille[HoursColumnCount] = {130, 130, 50, 85, 80, 85, 85, 60};
// These add up to 1000, so the last column ends at the right margin. The hours widths above add up
// to 705 and leave 295 for the bar.
constexpr int BalanceColumnPerMille[] = {250, 220, 220, 310};

// Draws one report on one canvas. m_y is the top of the next line: each section draws there, moves
// it down by what it used, and asks room() before a block that might not fit.
class HoursPages {
public:
    HoursPages(const HoursReport &report, const PrinterGeometry &g, const Settings &s, PrintCanvas &canvas)
        : m_report(report), m_canvas(canvas), m_dpi(g.DpiY > 0 ? g.DpiY : 600)
    {
        m_rect = ComputePrintRect(g, s);
        // Depends on m_dpi, which is already set. At 600 dpi, 9 points are 75 pixels and a row is
        // 112.
        m_rowHeight = px(TextPoints) * RowPercent / 100;
    }

    void draw()
    {
        m_canvas.beginDocument(QString::fromLatin1(HoursDocumentTitle));
        m_y = m_rect.Top;
        title();
        hoursTable();
        balanceTable();
        key();
        m_canvas.endDocument();
    }

private:
    // A point is 1/72 inch: at 600 dpi 14 points give 116 pixels, rounded down. The vertical
    // resolution also serves for the horizontal gaps.
    int px(int points) const { return points * m_dpi / 72; }
    int width() const { return m_rect.Right - m_rect.Left; }
    // Left edge of a column, summed from the margin, so neighbouring columns share an edge and
    // rounding does not add up. An index one past the last gives the right edge: for the hours
    // table, that is where the bar begins.
    int columnX(const int *perMille, int column) const
    {
        int sum = 0;
        for (int i = 0; i < column; ++i)
            sum += perMille[i];
        return m_rect.Left + static_cast<int>(static_cast<long long>(width()) * sum / 1000);
    }

    void setFont(int points, bool bold, QColor color = Qt::black)
    {
        CanvasFont f;
        f.name = QStringLiteral("Arial");
        f.style = bold ? FontStyleBold : 0;
        f.color = color;
        f.height = -px(points);
        m_canvas.setFont(f);
    }

    // A new page when `height` more does not fit below the current line.
    bool room(int height)
    {
        if (m_y + height <= m_rect.Bottom)
            return false;
        // The true result tells the caller that it is at the top of a new page and has to repeat
        // its table header. A block taller than a page still causes just one break.
        m_canvas.newPage();
        m_y = m_rect.Top;
        return true;
    }

    // A text in a cell of `cellWidth`: left, or right-aligned for numbers;
    // a text too wide is set smaller, never cut (a digit lost is a wrong number).
    void cell(int x, int cellWidth, const QString &text, bool right)
    {
        const int pad = px(2);
        const int limit = cellWidth - 2 * pad;
        // Shrinking changes the canvas font, so it is put back at the end; otherwise one long text
        // would make the cells after it smaller too.
        const CanvasFont saved = m_canvas.font();
        if (m_canvas.textWidth(text) > limit)
            ShrinkFontToFit(m_canvas, text, limit, FitVariant::AtMost);
        const QSize extent = m_canvas.textExtent(text);
        const int y = m_y + (m_rowHeight - extent.height()) / 2;
        m_canvas.textOut(right ? x + cellWidth - pad - extent.width() : x + pad, y, text, false);
        m_canvas.setFont(saved);
    }

    void rule(int y, int width = 1)
    {
        m_canvas.setPen(Qt::black, width);
        m_canvas.moveTo(m_rect.Left, y);
        m_canvas.lineTo(m_rect.Right, y);
    }

    void title()
    {
        setFont(TitlePoints, true);
        m_canvas.textOut(m_rect.Left, m_y, QStringLiteral("Hours per work period"), false);
        // A line and a quarter for the title, plus a gap of 4 points. The title is drawn once, so
        // following pages begin with their table.
        m_y += px(TitlePoints) * 5 / 4 + px(4);
        setFont(TextPoints, false);
        m_canvas.textOut(m_rect.Left, m_y, HoursReportSubtitle(m_report), false);
        m_y += m_rowHeight + px(6);
    }

    void hoursHeader()
    {
        setFont(HeaderPoints, true);
        const QStringList titles = HoursColumnTitles();
        for (int c = 0; c < HoursColumnCount; ++c) {
            // The width is the distance to the next column's edge, so header cells and row cells
            // line up exactly.
            const int x = columnX(HoursColumnPerMille, c);
            cell(x, columnX(HoursColumnPerMille, c + 1) - x, titles[c], c >= HoursDays);
        }
        const int barX = columnX(HoursColumnPerMille, HoursColumnCount);
        cell(barX, m_rect.Right - barX, QStringLiteral("7(k) hours against the threshold"), false);
        m_y += m_rowHeight;
        rule(m_y);
    }

    void hoursTable()
    {
        if (m_report.rows.isEmpty()) {
            setFont(TextPoints, false);
            cell(m_rect.Left, width(), QStringLiteral("No work period in this range."), false);
            m_y += m_rowHeight;
            return;
        }
        // Header and at least two rows have to fit, so the header is not left alone at the foot of
        // a page.
        room(3 * m_rowHeight);
        hoursHeader();
        const Tenths scale = HoursBarScale(m_report.rows);
        const int barX = columnX(HoursColumnPerMille, HoursColumnCount) + px(4);
        const int barWidth = m_rect.Right - barX - px(2);
        for (const PeriodHours &row : m_report.rows) {
            if (room(m_rowHeight))
                hoursHeader();
            // Set again for each row, because a repeated header leaves the bold header font on the
            // canvas.
            setFont(TextPoints, false);
            const QStringList texts = HoursRowTexts(row);
            for (int c = 0; c < HoursColumnCount; ++c) {
                const int x = columnX(HoursColumnPerMille, c);
                cell(x, columnX(HoursColumnPerMille, c + 1) - x, texts[c], c >= HoursDays);
            }
            bar(row, scale, barX, barWidth);
            m_y += m_rowHeight;
        }
        rule(m_y);
        m_y += m_rowHeight / 2;
    }

    void bar(const PeriodHours &row, Tenths scale, int x, int barWidth)
    {
        const HoursBar b = MakeHoursBar(row, scale, barWidth);
        // A fifth of the row is left free above and below: in a row of 112 pixels the bar runs
        // from 22 to 90.
        const int top = m_y + m_rowHeight / 5, bottom = m_y + m_rowHeight - m_rowHeight / 5;
        const QColor within = QColor::fromRgb(HoursBarRgb), over = QColor::fromRgb(HoursOverRgb);
        const int withinEnd = b.isOver() ? b.overFrom : b.end;
        // A bar of no length is skipped; its right corner would otherwise lie to the left of its
        // left one.
        if (withinEnd > 0) {
            m_canvas.setPen(within);
            m_canvas.setBackground(within);
            // A QRect made from two corners includes both, so the end, which is one past the last
            // pixel, is reduced by 1.
            m_canvas.rectangle(QRect(QPoint(x, top), QPoint(x + withinEnd - 1, bottom)));
        }
        if (b.isOver()) {
            m_canvas.setPen(over);
            m_canvas.setBackground(over);
            m_canvas.rectangle(QRect(QPoint(x + b.overFrom, top), QPoint(x + b.overTo - 1, bottom)));
        }
        // Put back to white so that the texts drawn next do not take the bar's colour as their
        // background.
        m_canvas.setBackground(Qt::white);
        // The threshold: a line across the bar, a little taller than it.
        m_canvas.setPen(Qt::black, std::max(1, px(1)));
        m_canvas.moveTo(x + b.threshold, m_y + m_rowHeight / 10);
        m_canvas.lineTo(x + b.threshold, m_y + m_rowHeight - m_rowHeight / 10);
    }

    void balanceHeader()
    {
        setFont(HeaderPoints, true);
        const QStringList titles = BalanceColumnTitles();
        for (int c = 0; c < titles.size(); ++c) {
            const int x = columnX(BalanceColumnPerMille, c);
            cell(x, columnX(BalanceColumnPerMille, c + 1) - x, titles[c], false);
        }
        m_y += m_rowHeight;
        rule(m_y);
    }

    void balanceTable()
    {
        // The half-row gap, the heading, the column titles and the first row together need a
        // little over three and a half rows, so four keep them on one page.
        room(4 * m_rowHeight);
        m_y += m_rowHeight / 2;
        setFont(TextPoints + 2, true);
        m_canvas.textOut(m_rect.Left, m_y, QStringLiteral("Trade balance"), false);
        m_y += m_rowHeight + px(2);
        if (m_report.balance.isEmpty()) {
            setFont(TextPoints, false);
            cell(m_rect.Left, width(), QStringLiteral("No trades in this range."), false);
            m_y += m_rowHeight;
            return;
        }
        balanceHeader();
        for (const TradeBalance &row : m_report.balance) {
            // The same pattern as in hoursTable(): a break brings the header back, and the row
            // font is set after it.
            if (room(m_rowHeight))
                balanceHeader();
            setFont(TextPoints, false);
            const QStringList texts = BalanceRowTexts(row);
            for (int c = 0; c < texts.size(); ++c) {
                const int x = columnX(BalanceColumnPerMille, c);
                cell(x, columnX(BalanceColumnPerMille, c + 1) - x, texts[c], false);
            }
            m_y += m_rowHeight;
        }
        rule(m_y);
    }

    void key()
    {
        // Without rows no bars were drawn, so there is nothing to explain.
        if (m_report.rows.isEmpty())
            return;
        room(2 * m_rowHeight);
        m_y += m_rowHeight / 2;
        setFont(HeaderPoints, false);
        // One cell over the full width: cell() reduces the font if needed to keep the sentence on
        // a single line.
        cell(m_rect.Left, width(),
             QStringLiteral("Bars: hours for overtime under FLSA 7(k); the line is the threshold (212 h per 28 days, "
                            "prorated); red: hours over it."),
             false);
        m_y += m_rowHeight;
    }

    const HoursReport &m_report;
    PrintCanvas &m_canvas;
    int m_dpi;
    PrintRect m_rect;
    int m_rowHeight = 0;
    int m_y = 0;
};

} // namespace

void PrintHoursPages(const HoursReport &report, const PrinterGeometry &geometry, const Settings &settings,
                     PrintCanvas &canvas)
{
    HoursPages(report, geometry, settings, canvas).draw();
}

// Draws the complete report on a canvas that records it and reads the number of pages from there.
// The resolution falls back to 600 as in HoursPages, so both measure alike, and the result is at
// least 1.
int HoursPageCount(const HoursReport &report, const PrinterGeometry &geometry, const Settings &settings)
{
    // Pages break by row heights alone, never by a text's width: the plain
    // measure counts them as the printer does.
    RecordingCanvas counter(geometry.DpiY > 0 ? geometry.DpiY : 600);
    PrintHoursPages(report, geometry, settings, counter);
    return std::max(1, counter.pageCount());
}

} // namespace Tarnwick
