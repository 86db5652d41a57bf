#pragma once
// The member's own days as the month views mark them: which mark a day of
// the plan gets, what a mark means (the legend) and what a day holds (the
// tool tip). The views get the marks as per-day data (DayCellInputs::dutyMarkOf).
#include "core/MemberPlan.h"
#include "core/MonthGrid.h"

#include <QList>
#include <QString>

#include <functional>

namespace Core {

// A day at the station (own shift, trade worked, overtime, holdover) is
// framed; a scheduled day off gets its letter: K Kelly day, L leave, T traded off.
DutyMark DutyMarkOfDay(const MemberDay &day);

// The marks of a plan's days; an empty function for an empty plan, so that
// a view without a plan draws what it drew before. `duty` must outlive it.
std::function<DutyMark(StDate)> DutyMarksOf(const MemberDuty &duty);

// The legend: one sample mark and its meaning per entry, in drawing order.
struct DutyLegendEntry {
    DutyMark mark;
    QString text;
};
QList<DutyLegendEntry> DutyLegend();
// The legend as one line of text, for tool tips and where no marks can be drawn.
QString DutyLegendText();

// What the member's day holds, for a person: "On duty: own shift",
// "Off: Kelly day", "On duty: overtime 12 h"; empty for a day off the rotation
// with nothing in the plan.
QString DutyDayText(const MemberDay &day);

} // namespace Core
