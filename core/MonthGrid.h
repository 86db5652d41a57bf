#pragma once
// The month library's arithmetic, free of widgets: which date a cell shows,
// the duty of each cell, where the header controls and labels go, and what
// one day cell looks like. Tarnwick's grid, Vendal's preview, printed month
// blocks and the annual window paint what these functions decide.
#include "core/DayNumbers.h"
#include "core/Schedule.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace Core {

inline constexpr int MonthColumns = 7;
inline constexpr int MonthRows = 6;

enum class WeekStart { Sunday, Monday };
// Where a month page begins when day 1 falls in the first column: on day 1
// (Tarnwick's grid and printouts), or a row later, so that every page shows
// at least one day of the month before (Vendal's preview).
enum class LeadingRule { FirstDayInFirstRow, AtLeastOneLeadingDay };
enum class CellMonth { Previous, Shown, Next };

struct MonthCell {
    DMY date;
    CellMonth month = CellMonth::Shown;
    friend bool operator==(const MonthCell &, const MonthCell &) = default;
};

// The column (0..6) of day 1 of a month.
int FirstDayColumn(int month, int year, WeekStart weekStart);
// The date shown in a cell (col 0..6, row 0..5) of a month page. Leading days
// come from the previous month, trailing days from the next one, across year ends.
MonthCell MonthCellDate(int col, int row, int month, int year, WeekStart weekStart, LeadingRule rule);
// The cell (col, row) that holds `day` on the page of month/year; (-1, -1)
// when the day is not on it.
QPoint MonthCellOf(StDate day, int month, int year, WeekStart weekStart, LeadingRule rule);
// The platoon on duty in every cell of a page, row by row.
std::array<QChar, MonthColumns * MonthRows> MonthDuties(const ShiftSchedule &schedule, int month, int year,
                                                        WeekStart weekStart, LeadingRule rule);

// Tarnwick's month page: Sunday first, day 1 in the first row.
inline DMY CellDate(int col, int row, int month, int year)
{
    return MonthCellDate(col, row, month, year, WeekStart::Sunday, LeadingRule::FirstDayInFirstRow).date;
}
inline DMY CellDate(int col, int row, StDate current)
{
    const DMY d = StDateToDMY(current);
    return CellDate(col, row, d.month, d.year);
}
// The cell (col, row) that holds `day` in the month of `current`; (-1, -1)
// when the day is not on this month's page.
inline QPoint CellOfDate(StDate day, StDate current)
{
    const DMY c = StDateToDMY(current);
    return MonthCellOf(day, c.month, c.year, WeekStart::Sunday, LeadingRule::FirstDayInFirstRow);
}

// The window's three looks: a setting with two variants uses the Max one
// while maximized; "autoscaled" is the normal window with Autoscale on.
enum class WindowLook { Normal, Autoscaled, Maximized };

// Geometry of the header controls and grid cells for one window size.
struct MonthLayout {
    int headerHeight = 0;
    QRect bToday, bAnnual, udMon, udYear;
    int colWidth = 0;
    int rowHeight = 0;
};

// clientWidth/clientHeight: the window's client area (below the menu bar).
// The header takes clientHeight div 7, the grid the rest. A headerLimit above
// 0 caps the header: a large window then gives the room its fixed-size
// captions do not use to the grid, not to a blank band under the title.
MonthLayout ComputeMonthLayout(int clientWidth, int clientHeight, int headerLimit = 0);

// The header's least height that shows a title `titleHeight` high at its top
// and the day names `dayNamesHeight` high (0: hidden) `skoshi` above its
// bottom, with the few pixels of room the usual window size has.
int MonthHeaderLimit(int titleHeight, int dayNamesHeight, int skoshi);

// Left edge of each of the seven day-of-week labels, centred over its column.
QList<int> DayLabelLefts(int headerWidth, const QList<int> &textWidths);
// Top edge of the labels: header height - height of "W" - Skoshi.
inline int DayLabelTop(int headerHeight, int heightOfW, int skoshi) { return headerHeight - heightOfW - skoshi; }

// The header's caption: month name (long or short) and, when showYear, a blank
// and the year.
QString MonthHeaderText(const QString &monthName, int year, bool showYear);

// Autoscaled font size: outer window height / screen height x the maximized
// size, fraction cut off.
int AutoscaledSize(int outerHeight, int screenHeight, int maxSize);

// Font sizes are full character-cell heights: a size of n points makes the
// font's line height n points. Returns the largest pixel size whose line
// height (given by lineHeightOf) does not exceed the target, at least 1.
// `heightPerPixel` (line height / pixel size of the same face, when known)
// lets the search start next to the answer: every measurement loads the
// font at another size. Any value gives the same answer, only sooner or later.
int PixelSizeForCellHeight(int targetPixels, const std::function<int(int pixelSize)> &lineHeightOf,
                           double heightPerPixel = 0);
inline int PointsToPixels(int points, int dpi) { return points * dpi / 72; }

// What a day cell shows of the member's own duty over the platoon colours:
// a day at the station gets a bold frame, a scheduled day off a filled
// corner square with its letter (K Kelly day, L leave, T traded off). Both
// can meet on one day (overtime on a day traded off).
struct DutyMark {
    bool works = false;
    QChar offLetter; // null: not a scheduled day off
    bool isNone() const { return !works && offLetter.isNull(); }
    friend bool operator==(const DutyMark &, const DutyMark &) = default;
};

// Where a duty mark goes in a cell and in which colours: ink is black or
// white, whichever stands out more from the cell's background (paper's
// missing background counts as white), the letter is knocked out of the
// square in the other one.
struct DutyMarkShape {
    QColor ink, knockout;
    int frame = 0;      // width of the frame just inside the grid line; 0: none
    QRect inner;        // the cell inside its grid line, where the frame lies
    QRect corner;       // the day-off square at the top right; empty: none
    QRect letterBox;    // where the letter is centred; empty: no room for it
    QChar letter;
};
// letterHeight: the line height of the font the surface writes the letter
// in (0: it writes none); frameLimit (above 0) keeps the frame off a day
// number that starts that close to the cell's edge; the day-off square is
// at least 1/cornerShare of the cell.
DutyMarkShape DutyMarkGeometry(const QRect &cell, const DutyMark &mark, const QColor &background, int letterHeight,
                               int frameLimit = 0, int cornerShare = 3);

// Everything a day cell needs beyond its own date.
struct DayCellInputs {
    StDate current = BadDate;        // CurrentDate
    StDate startDate = BadDate;      // the schedule's StartDate
    int epoch = 1975;
    std::function<QChar(StDate)> platoonOnDuty;
    std::function<std::pair<QColor, QColor>(QChar)> platoonColors; // (Plt, Inv)
    QColor bkGr = Qt::white;         // invalid on paper: cells there have no background
    QColor ldTr = QColor(0xC0, 0xC0, 0xC0);
    QColor gridColor = QColor(0xC0, 0xC0, 0xC0);
    QColor msgColor = Qt::black;     // the event font's colour for this look
    bool hiliteCurrent = true;
    bool showLeading = true;
    bool showGrid = true;            // the variant of the window's look
    bool centerDate = false;         // the variant of the window's look
    bool showMsgs = true;
    // A long event goes on over the next lines of the cell, broken between
    // words, and is cut only on the cell's last line; off, every event keeps
    // to one line.
    bool wrapEvents = false;
    int skoshi = 2;
    int colWidth = 0;                // PaintMonth's cells; PaintDayCell takes the cell's rectangle
    int rowHeight = 0;
    QString asterisk = QStringLiteral("*");
    QString ellipsis = QStringLiteral("...");
    // Text measurement in the day font and in the event font.
    std::function<int(const QString &)> dayWidth;
    int dayHeight = 0;
    std::function<int(const QString &)> msgWidth;
    int msgHeight = 0;
    // Optional: the width of the first `length` characters of a text as laid
    // out in the whole text, followed by `suffix`, so that a too long text is
    // cut with one measurement of it. Without it every tried cut is measured
    // on its own.
    std::function<int(const QString &text, int length, const QString &suffix)> msgPrefixWidth;
    // Optional: the member's own duty of a day of the shown month. Without
    // it (no plan, or the marks turned off) cells are drawn as they always were.
    std::function<DutyMark(StDate)> dutyMarkOf;
};

struct CellText {
    QString text;
    QPoint pos;  // top-left of the text line
    QColor color;
    // A text cut to fit: `kept` characters of `whole`, then the ellipsis.
    QString whole;
    int kept = -1;
    // A later line of a wrapped event: the `kept` characters of `whole` from
    // `from` on, placed after the width of whole's first `lead` characters
    // (the line prefix), with the ellipsis after them only when `cut`. So
    // every line of an event is drawn from the one layout of the whole.
    int from = 0;
    int lead = 0;
    bool cut = true;
    friend bool operator==(const CellText &, const CellText &) = default;
};

// How many leading characters of `line` stay when it is cut to `room`
// pixels with the ellipsis after them: the most that fit, at least one fewer
// than the whole, 0 when even the ellipsis alone does not fit. Measured in
// the event font of `in`, with one measurement of the line when it has
// msgPrefixWidth.
int KeptCharacters(const QString &line, int room, const DayCellInputs &in);

// What sets one month view's day cells apart from another's: the grid's,
// the editor preview's, the annual window's and paper's. The rest of a day
// cell is decided once, by PaintDayCell.
struct DayCellRules {
    WeekStart weekStart = WeekStart::Sunday;
    LeadingRule leading = LeadingRule::FirstDayInFirstRow;
    // Days of the months before and after: drawn in the lead/trail colour,
    // or left out, the cell empty (paper, the annual window).
    bool otherMonthDays = true;
    // The day number: with its platoon's letter after it, padded to this width.
    bool platoonLetter = false;
    int dayTextWidth = 2;
    // Where a day number that is not centred starts, from the cell's corner.
    QPoint dayIndent;
    // A centred day number: with a sample, the sample's box is centred and
    // every number starts at its left, so that one- and two-digit days line up.
    QString centringSample;
    // Event lines: the prefix and the message (trimmed when asked), lineLeft
    // in from the cell's left edge.
    QString linePrefix = QStringLiteral(" ");
    bool trimMessages = true;
    int lineLeft = 0;
    // A whole line is drawn when its width plus wholeMargin is at most the
    // cell's width, else it is cut so that it fits with cutMargin.
    int wholeMargin = 0;
    int cutMargin = 0;
    // A day with more events than lines gets the Asterisk: one blank and
    // asteriskMargin inside the cell's right edge, in the middle of the day
    // number's line or a third of the way down it.
    int asteriskMargin = 0;
    // The day-off square of the member's duty: at least 1/dutyCornerShare of
    // the cell (smaller where a centred day number fills the cell).
    int dutyCornerShare = 3;
    enum class AsteriskRow { DayLineMiddle, DayLineThird } asteriskRow = AsteriskRow::DayLineMiddle;
};

// Tarnwick's grid: Skoshi and twice Skoshi of room round the texts.
DayCellRules ScreenDayCellRules(int skoshi);

// What PaintDayCell decides for one cell.
struct DayCellPlan {
    DMY date;
    StDate day = BadDate;
    QChar platoon;
    bool inMonth = false;
    QColor background;
    QColor frame;       // one-pixel frame: grid colour or background
    CellText dayText;
    QList<CellText> events; // in the event font
    bool asterisk = false;  // the last entry of events is the Asterisk
    DutyMark duty;          // the member's own duty, when the inputs give it
};

// Where PaintDayCell draws: a painter on the screen or an image, a printed
// page, or a plan kept for tests. Texts come in drawing order.
class DayCellSurface {
public:
    virtual ~DayCellSurface() = default;
    // First in every cell that is drawn (not in one left empty): `cell` has
    // the date, platoon, background, frame and the day number's colour.
    virtual void beginCell(const QRect &rect, const DayCellPlan &cell) = 0;
    // Right after beginCell on a day with a duty mark, under the texts. A
    // surface that draws none (Vendal's preview) leaves it out.
    virtual void dutyMark(const DutyMarkShape &) {}
    virtual void dayNumber(const CellText &text) = 0;
    // A whole event line or a cut one (kept >= 0).
    virtual void eventLine(const CellText &text) = 0;
    // The Asterisk, drawn in the event font after the lines that fit.
    virtual void asterisk(const CellText &text) { eventLine(text); }
    virtual void endCell() {}
};

// The events of a day, in the order they are drawn.
using CellEvents = std::function<QStringList(const DMY &date)>;

// The one day-cell painter of every month view: the cell (col, row) of the
// month of in.current, drawn in `rect` by the caller's rules.
void PaintDayCell(DayCellSurface &surface, int col, int row, const QRect &rect, const DayCellInputs &in,
                  const DayCellRules &rules, const CellEvents &eventsOf);

// The day's messages, in list order, from any list whose entries have Date
// (a YMD key) and Msg.
template <typename List>
QStringList MessagesOfDay(const List &list, const QString &ymdKey)
{
    QStringList out;
    for (const auto &rec : list)
        if (rec.Date == ymdKey)
            out << rec.Msg;
    return out;
}

// Every cell of a page, row by row; `cellRect` places each.
void PaintDayCells(DayCellSurface &surface, const DayCellInputs &in, const DayCellRules &rules,
                   const std::function<QRect(int col, int row)> &cellRect, const CellEvents &eventsOf);

// Decides one cell of Tarnwick's grid: colours, grid line, day text and the
// events that fit. `messagesOfDay` gives the messages of a YMD key in list order.
DayCellPlan PlanDayCell(int col, int row, const QRect &cell, const DayCellInputs &in,
                        const std::function<QStringList(const QString &ymdKey)> &messagesOfDay);
// What PaintDayCell draws in one cell by any view's rules.
DayCellPlan PlanDayCell(int col, int row, const QRect &cell, const DayCellInputs &in, const DayCellRules &rules,
                        const CellEvents &eventsOf);

// A day number as every month view draws it: the platoon's letter after it
// when one is given (not a null QChar), and blanks in front up to `width`
// characters. The grid's " 7", paper's " 7B", the annual window's "7B".
QString DayNumberText(int day, QChar platoon = QChar(), int width = 2);

} // namespace Core
