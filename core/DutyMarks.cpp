/*
 * Turns a member's day into a compact mark for the month grid and into a sentence for a person,
 * and explains the marks in a legend. Mark and sentence are worked out separately from the same
 * MemberDay, so a new kind of duty or absence has to be added to both. The letters K, L and T
 * recur in both legends and must stay in step.
 */
#include "core/DutyMarks.h"

#include <QStringList>

namespace Core {

DutyMark DutyMarkOfDay(const MemberDay &day)
{
    DutyMark mark;
    mark.works = day.works();
    // One letter fits, so the order decides: Kelly day before leave, and T for what remains.
    if (day.scheduledOff())
        mark.offLetter = day.kelly ? QLatin1Char('K') : day.leave ? QLatin1Char('L') : QLatin1Char('T');
    return mark;
}

std::function<DutyMark(StDate)> DutyMarksOf(const MemberDuty &duty)
{
    if (duty.isEmpty())
        return {};
    // The closure holds the plan's address, so each call reads the plan as it is then.
    const MemberDuty *d = &duty;
    return [d](StDate day) { return DutyMarkOfDay(d->day(day)); };
}

QList<DutyLegendEntry> DutyLegend()
{
    const auto off = [](char letter) {
        DutyMark m;
        m.offLetter = QLatin1Char(letter);
        return m;
    };
    return {{DutyMark{true, QChar()}, QStringLiteral("on duty")},
            {off('K'), QStringLiteral("Kelly day")},
            {off('L'), QStringLiteral("leave")},
            {off('T'), QStringLiteral("traded off")}};
}

QString DutyLegendText()
{
    return QStringLiteral("My duty: bold frame = on duty; corner K = Kelly day, L = leave, T = traded off");
}

QString DutyDayText(const MemberDay &day)
{
    QStringList on, off;
    const bool ownShift = day.scheduled && !day.kelly && !day.leave;
    // A partly traded shift appears on both sides: 120 tenths left and 120 traded give "own shift
    // 12 h" and "traded off 12 h".
    const bool partOff = ownShift && day.tradedOff && day.tradeOffLeftTenths > 0;
    if (ownShift && !day.tradedOff)
        on << QStringLiteral("own shift");
    else if (partOff)
        on << QStringLiteral("own shift %1 h").arg(TenthsText(day.tradeOffLeftTenths));
    if (day.tradeWorked)
        on << QStringLiteral("trade worked %1 h").arg(TenthsText(day.tradeWorkedTenths));
    if (day.overtimeTenths > 0)
        on << QStringLiteral("overtime %1 h").arg(TenthsText(day.overtimeTenths));
    if (day.holdoverTenths > 0)
        on << QStringLiteral("holdover %1 h").arg(TenthsText(day.holdoverTenths));
    if (day.kelly)
        off << QStringLiteral("Kelly day");
    if (day.leave)
        off << QStringLiteral("leave (%1)").arg(LeaveKindText(day.leaveKind));
    // partOff implies tradedOff, so it is tested first.
    if (partOff)
        off << QStringLiteral("traded off %1 h").arg(TenthsText(day.tradeOffTenths));
    else if (day.tradedOff)
        off << QStringLiteral("traded off");
    QStringList parts;
    if (!on.isEmpty())
        parts << QStringLiteral("On duty: ") + on.join(QStringLiteral(", "));
    if (!off.isEmpty())
        parts << QStringLiteral("Off: ") + off.join(QStringLiteral(", "));
    return parts.join(QStringLiteral("; "));
}

} // namespace Core
