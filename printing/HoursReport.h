#pragma once
// Reports > Hours...: the member's hours per work period and the trade
// balance over a range, as the window shows them and as they print. The
// numbers are the plan's (MemberDuty::hours and balance); this part holds
// the range rules, the texts of the columns, the bar arithmetic the window
// and the paper share, and the printed pages.
#include "core/MemberPlan.h"
#include "core/Settings.h"
#include "printing/Geometry.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

namespace Tarnwick {
using namespace Core;

class PrintCanvas;

// A range longer than this (in days: 36,525) is refused: one row per work period, and a
// person reads a table of a few years, not of centuries.
inline constexpr int MaxHoursRangeYears = 100;

// The columns of the hours table, window and paper alike.
enum HoursColumn {
    HoursStart,
    HoursEnd,
    HoursDays,
    HoursScheduled,
    HoursOnDuty,
    HoursFlsa,
    HoursThreshold,
    HoursOver,
    HoursColumnCount
};
QStringList HoursColumnTitles();
// One row's texts: dates in the short date format, hours as TenthsText.
QStringList HoursRowTexts(const PeriodHours &row);

// The balance table's columns and one colleague's texts: the shifts and
// hours the member worked for them and they for the member ("2 shifts,
// 36 h", "none"), and who owes whom ("Colleague 1 owes you 24 h", "You owe
// ...", "Even").
QStringList BalanceColumnTitles();
QString ShiftsText(int shifts, Tenths hours);
QStringList BalanceRowTexts(const TradeBalance &row);
QString OwedText(const TradeBalance &row);

// The default range: the whole year of `day` (the work periods overlapping
// it are shown whole).
struct HoursRange {
    StDate from = BadDate, to = BadDate;
};
HoursRange DefaultHoursRange(StDate day);
// Empty when the range can be reported, else what is wrong with it.
QString HoursRangeProblem(StDate from, StDate to);

// What the window shows and the pages print.
struct HoursReport {
    QString member;   // the plan's name
    QChar platoon;
    Tenths shiftTenths = 0;
    int periodDays = 0;
    StDate from = BadDate, to = BadDate;
    QList<PeriodHours> rows;
    QList<TradeBalance> balance; // over the periods shown, whole
};
HoursReport MakeHoursReport(const MemberDuty &duty, StDate from, StDate to);
// "Member, platoon B, 24 h shifts, 27-day work periods, work periods from
// 12/5/2026 to 1/23/2028".
QString HoursReportSubtitle(const HoursReport &report);

// A bar of a period's 7(k) hours against its threshold, in a box `width`
// long: every bar of a report on one scale (the largest of the hours and
// thresholds), so the bars compare. Positions are offsets from the box's
// start; `over` spans [threshold, end) and is empty when the hours are at
// or under the threshold.
struct HoursBar {
    int end = 0;       // where the 7(k) hours end
    int threshold = 0; // where the threshold line stands
    int overFrom = 0, overTo = 0;
    bool isOver() const { return overTo > overFrom; }
};
Tenths HoursBarScale(const QList<PeriodHours> &rows);
HoursBar MakeHoursBar(const PeriodHours &row, Tenths scale, int width);

// The bars' colours: hours within the threshold, hours over it. Mid tones,
// readable on a light and a dark background; the threshold line is the
// text colour.
inline constexpr QRgb HoursBarRgb = 0x3f7fd4;
inline constexpr QRgb HoursOverRgb = 0xe0401a;

// The printed report: title, the table with a bar in each row, the trade
// balance and a key to the bars, on as many pages as it takes (the table's
// header again on each). Drawn in the page area the monthly pages use.
void PrintHoursPages(const HoursReport &report, const PrinterGeometry &geometry, const Settings &settings,
                     PrintCanvas &canvas);
// The pages PrintHoursPages draws.
int HoursPageCount(const HoursReport &report, const PrinterGeometry &geometry, const Settings &settings);
inline constexpr const char *HoursDocumentTitle = "Tarnwick - Hours";

} // namespace Tarnwick
