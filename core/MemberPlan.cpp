#include "core/MemberPlan.h"

#include <QHash>

#include <algorithm>

namespace Core {

namespace {

struct KindName {
    ChangeKind kind;
    const char *text;
};
constexpr KindName KindNames[] = {
    {ChangeKind::TradeWorked, "trade-worked"}, {ChangeKind::TradeOff, "trade-off"},
    {ChangeKind::Leave, "leave"},              {ChangeKind::Overtime, "overtime"},
    {ChangeKind::Holdover, "holdover"},        {ChangeKind::KellyMoved, "kelly-moved"},
};
struct LeaveName {
    LeaveKind kind;
    const char *text;
};
constexpr LeaveName LeaveNames[] = {
    {LeaveKind::Vacation, "vacation"},
    {LeaveKind::Sick, "sick"},
    {LeaveKind::Personal, "personal"},
    {LeaveKind::Other, "other"},
};

// Division and remainder rounding towards minus infinity: work periods and
// Kelly days repeat backwards from their first day too.
qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
qint64 floorMod(qint64 a, qint64 b) { return a - floorDiv(a, b) * b; }

bool sameLetter(QChar a, QChar b) { return a.toUpper() == b.toUpper(); }

// The hours a change stands for: a trade without its own hours is one shift.
Tenths changeTenths(const DutyChange &c, Tenths shift) { return c.hours < 0 ? shift : c.hours; }

} // namespace

QString ChangeKindText(ChangeKind kind)
{
    for (const KindName &k : KindNames)
        if (k.kind == kind)
            return QString::fromLatin1(k.text);
    return {};
}

bool ChangeKindFromText(const QString &text, ChangeKind &kind)
{
    for (const KindName &k : KindNames) {
        if (text == QLatin1String(k.text)) {
            kind = k.kind;
            return true;
        }
    }
    return false;
}

QString LeaveKindText(LeaveKind kind)
{
    for (const LeaveName &k : LeaveNames)
        if (k.kind == kind)
            return QString::fromLatin1(k.text);
    return {};
}

bool LeaveKindFromText(const QString &text, LeaveKind &kind)
{
    for (const LeaveName &k : LeaveNames) {
        if (text == QLatin1String(k.text)) {
            kind = k.kind;
            return true;
        }
    }
    return false;
}

// ---- the member's days ------------------------------------------------------------

MemberDuty::MemberDuty(const MemberPlan &plan, const ShiftSchedule &schedule) : m_plan(plan), m_schedule(schedule)
{
    // The platoon's shift days within one rotation cycle, counted up to each
    // position, so that the shift days before any day come from arithmetic:
    // whole cycles times the shifts per cycle, plus the count in the part cycle.
    // 'X' and 'Z' never stand for a platoon.
    m_rotationLength = m_plan.isEmpty() ? 0 : m_schedule.effectiveRotationLength();
    const QChar platoon = m_plan.platoon;
    const bool isPlatoon = !platoon.isNull() && !sameLetter(platoon, QLatin1Char('X'))
                           && !sameLetter(platoon, QLatin1Char('Z'));
    m_shiftsBefore.assign(size_t(m_rotationLength) + 1, 0);
    for (int i = 0; i < m_rotationLength; ++i) {
        const bool match = isPlatoon && sameLetter(m_schedule.ShiftRotation[i], platoon);
        m_shiftsBefore[size_t(i) + 1] = m_shiftsBefore[size_t(i)] + (match ? 1 : 0);
    }
    m_shiftsPerCycle = m_rotationLength > 0 ? m_shiftsBefore[size_t(m_rotationLength)] : 0;

    // The Kelly rule counts from a shift day of the platoon; a rule that
    // does not (or counts less than every second shift) gives no Kelly days,
    // and the plan's check says why.
    m_kellyRule = m_plan.hasKelly && m_plan.kellyEvery >= 1 && isShiftDay(m_plan.kellyFirst);
    if (m_kellyRule)
        m_kellyBase = shiftOrdinal(m_plan.kellyFirst);

    m_byDate.reserve(m_plan.changes.size());
    for (qsizetype i = 0; i < m_plan.changes.size(); ++i) {
        const DutyChange &c = m_plan.changes[i];
        m_byDate.push_back({c.date, int(i)});
        if (c.kind == ChangeKind::KellyMoved) {
            m_movedAway.push_back(c.from);
            m_movedTo.push_back(c.date);
        }
    }
    std::stable_sort(m_byDate.begin(), m_byDate.end(),
                     [](const DatedChange &a, const DatedChange &b) { return a.date < b.date; });
    std::sort(m_movedAway.begin(), m_movedAway.end());
    std::sort(m_movedTo.begin(), m_movedTo.end());
}

bool MemberDuty::isShiftDay(StDate day) const
{
    if (m_shiftsPerCycle == 0 || day == BadDate || day < m_schedule.StartDate)
        return false;
    const qint64 offset = qint64(day) - m_schedule.StartDate;
    const qint64 position = offset % m_rotationLength;
    return m_shiftsBefore[size_t(position) + 1] != m_shiftsBefore[size_t(position)];
}

qint64 MemberDuty::shiftOrdinal(StDate day) const
{
    // Shift days of the platoon from the schedule's start up to, not
    // including, `day` (on or after the start).
    const qint64 offset = qint64(day) - m_schedule.StartDate;
    return (offset / m_rotationLength) * m_shiftsPerCycle + m_shiftsBefore[size_t(offset % m_rotationLength)];
}

bool MemberDuty::kellyByRule(StDate day) const
{
    if (!m_kellyRule || !isShiftDay(day))
        return false;
    return floorMod(shiftOrdinal(day) - m_kellyBase, m_plan.kellyEvery) == 0;
}

MemberDay MemberDuty::day(StDate day) const
{
    MemberDay d;
    d.scheduled = isShiftDay(day);
    if (d.scheduled) {
        // A moved Kelly day: its rule day becomes a normal shift, the day it
        // moved to the Kelly day.
        const bool away = std::binary_search(m_movedAway.begin(), m_movedAway.end(), day);
        const bool to = std::binary_search(m_movedTo.begin(), m_movedTo.end(), day);
        d.kelly = (kellyByRule(day) && !away) || to;
    }
    const auto range = std::equal_range(m_byDate.begin(), m_byDate.end(), DatedChange{day, 0},
                                        [](const DatedChange &a, const DatedChange &b) { return a.date < b.date; });
    const Tenths shift = m_plan.shiftTenths;
    for (auto it = range.first; it != range.second; ++it) {
        const DutyChange &c = m_plan.changes[it->index];
        switch (c.kind) {
        case ChangeKind::TradeWorked:
            d.tradeWorked = true;
            d.tradeWorkedTenths += changeTenths(c, shift);
            break;
        case ChangeKind::TradeOff:
            d.tradedOff = true;
            d.tradeOffTenths += changeTenths(c, shift);
            break;
        case ChangeKind::Leave:
            d.leave = true;
            d.leaveKind = c.leave;
            break;
        case ChangeKind::Overtime:
            d.overtimeTenths += std::max<Tenths>(0, c.hours);
            break;
        case ChangeKind::Holdover:
            d.holdoverTenths += std::max<Tenths>(0, c.hours);
            break;
        case ChangeKind::KellyMoved:
            break; // in the Kelly lists above
        }
    }
    return d;
}

Tenths MemberDuty::thresholdTenths(int days)
{
    // 212 hours in 28 days, in proportion, to the nearest whole hour: 212 × days
    // / 28 = 53 × days / 7, whose fraction (a seventh) is never a half.
    if (days <= 0)
        return 0;
    return ((qint64(53) * days * 2 + 7) / 14) * 10;
}

QList<PeriodHours> MemberDuty::hours(StDate from, StDate to) const
{
    QList<PeriodHours> rows;
    if (m_plan.isEmpty() || from == BadDate || to == BadDate || from > to || m_plan.periodStart == BadDate
        || m_plan.periodDays < MinWorkPeriodDays || m_plan.periodDays > MaxWorkPeriodDays)
        return rows;
    const int length = m_plan.periodDays;
    const Tenths shift = m_plan.shiftTenths;
    // Work periods start every `length` days from the plan's start, backwards too.
    qint64 start = m_plan.periodStart + floorDiv(qint64(from) - m_plan.periodStart, length) * length;
    for (; start <= to; start += length) {
        PeriodHours row;
        row.start = StDate(start);
        row.end = StDate(start + length - 1);
        row.days = length;
        qint64 shifts = 0, kellys = 0, leaves = 0;
        Tenths onDuty = 0, extra = 0;
        for (StDate d = row.start; d <= row.end; ++d) {
            const MemberDay md = day(d);
            if (md.scheduled) {
                ++shifts;
                if (md.kelly) {
                    ++kellys; // a Kelly day on leave too counts once, as the Kelly day
                } else if (md.leave) {
                    ++leaves;
                } else {
                    // A colleague working part of the shift takes only those hours.
                    onDuty += md.tradedOff ? std::max<Tenths>(0, shift - md.tradeOffTenths) : shift;
                }
            }
            onDuty += md.tradeWorkedTenths;
            extra += md.overtimeTenths + md.holdoverTenths;
        }
        row.scheduled = shifts * shift;
        row.onDuty = onDuty + extra;
        // For overtime a shift traded off still counts for the member, and a
        // trade worked for the colleague whose shift it was.
        row.flsa = (shifts - kellys - leaves) * shift + extra;
        row.threshold = thresholdTenths(length);
        row.over = std::max<Tenths>(0, row.flsa - row.threshold);
        rows.append(row);
    }
    return rows;
}

QList<TradeBalance> MemberDuty::balance(StDate from, StDate to) const
{
    // One row per colleague, the name's case not telling two apart; the first
    // spelling met names the row.
    QList<TradeBalance> rows;
    QHash<QString, qsizetype> rowOf;
    const Tenths shift = m_plan.shiftTenths;
    for (const DutyChange &c : m_plan.changes) {
        if (c.kind != ChangeKind::TradeWorked && c.kind != ChangeKind::TradeOff)
            continue;
        if (c.date == BadDate || c.date < from || c.date > to)
            continue;
        const QString name = c.with.trimmed();
        const QString key = name.toCaseFolded();
        auto it = rowOf.find(key);
        if (it == rowOf.end()) {
            it = rowOf.insert(key, rows.size());
            TradeBalance b;
            b.colleague = name;
            rows.append(b);
        }
        TradeBalance &b = rows[*it];
        if (c.kind == ChangeKind::TradeWorked) {
            ++b.shiftsWorkedFor;
            b.hoursWorkedFor += changeTenths(c, shift);
        } else {
            ++b.shiftsWorkedBy;
            b.hoursWorkedBy += changeTenths(c, shift);
        }
    }
    std::sort(rows.begin(), rows.end(), [](const TradeBalance &a, const TradeBalance &b) {
        const int byFold = a.colleague.compare(b.colleague, Qt::CaseInsensitive);
        return byFold != 0 ? byFold < 0 : a.colleague < b.colleague;
    });
    return rows;
}

QString TenthsText(Tenths t)
{
    const bool negative = t < 0;
    const quint64 a = negative ? quint64(0) - quint64(t) : quint64(t);
    QString text = QString::number(a / 10);
    if (a % 10 != 0)
        text += QLatin1Char('.') + QString::number(a % 10);
    return negative ? QLatin1Char('-') + text : text;
}

QByteArray HoursCsv(const QList<PeriodHours> &rows)
{
    QByteArray out = "period_start,period_end,days,scheduled_hours,on_duty_hours,flsa_hours,threshold_hours,over_hours\n";
    for (const PeriodHours &r : rows) {
        const QStringList cells = {StDateToQDate(r.start).toString(Qt::ISODate),
                                   StDateToQDate(r.end).toString(Qt::ISODate),
                                   QString::number(r.days),
                                   TenthsText(r.scheduled),
                                   TenthsText(r.onDuty),
                                   TenthsText(r.flsa),
                                   TenthsText(r.threshold),
                                   TenthsText(r.over)};
        out += cells.join(QLatin1Char(',')).toUtf8();
        out += '\n';
    }
    return out;
}

namespace {
QString shiftsText(int shifts, Tenths hours)
{
    return QStringLiteral("%1 %2 (%3 h)")
        .arg(shifts)
        .arg(shifts == 1 ? QStringLiteral("shift") : QStringLiteral("shifts"), TenthsText(hours));
}
} // namespace

QStringList BalanceLines(const QList<TradeBalance> &rows)
{
    QStringList lines;
    for (const TradeBalance &b : rows) {
        const QString name = b.colleague.isEmpty() ? QStringLiteral("(no name)") : b.colleague;
        const Tenths owed = b.owedToMember();
        QString owes;
        if (owed > 0)
            owes = QStringLiteral("%1 owes you %2 h").arg(name, TenthsText(owed));
        else if (owed < 0)
            owes = QStringLiteral("you owe %1 %2 h").arg(name, TenthsText(-owed));
        else
            owes = QStringLiteral("even");
        lines.append(QStringLiteral("%1: worked for them %2, by them %3; %4")
                         .arg(name, shiftsText(b.shiftsWorkedFor, b.hoursWorkedFor),
                              shiftsText(b.shiftsWorkedBy, b.hoursWorkedBy), owes));
    }
    return lines;
}

// ---- the file --------------------------------------------------------------------

MemberPlanRead ParseMemberPlan(const QByteArray &, const ShiftSchedule &) { return {}; }
QByteArray SerializeMemberPlan(const MemberPlan &) { return {}; }
MemberPlanRead ReadMemberPlanFile(const QString &, const ShiftSchedule &) { return {}; }
QString WriteMemberPlanFile(const QString &, const MemberPlan &) { return QStringLiteral("not written"); }
QStringList CheckMemberPlan(const MemberPlan &, const ShiftSchedule &) { return {}; }

} // namespace Core
