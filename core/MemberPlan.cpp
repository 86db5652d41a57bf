/*
 * Works out one member's shifts, Kelly days, trades and hours from a plan laid over the platoon
 * rotation, and reads, checks and writes that plan as JSON. Text from a file passes size and
 * nesting limits, the JSON parser, PlanReader and then CheckMemberPlan, each able to refuse it.
 * MemberDuty prepares counts and sorted lists in its constructor, which its day queries look up;
 * CheckMemberPlan builds one to ask which days are shift or Kelly days. Hours are whole tenths,
 * with -1 for hours not given, and unknown fields are kept for the next save.
 */
#include "core/MemberPlan.h"

#include "core/SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace Core {

namespace {

// The table serves both directions, writing and reading. Its words are what plan files hold:
// change one and files saved with the old word are refused. A kind without a row would be written
// as an empty text, which the reader does not accept.
struct KindName {
    ChangeKind kind;
    const char *text;
};
constexpr KindName KindNames[] = {
    {ChangeKind::TradeWorked, "trade-worked"}, {ChangeKind::TradeOff, "trade-off"},
    {ChangeKind::Leave, "leave"},              {ChangeKind::Overtime, "overtime"},
    {ChangeKind::Holdover, "holdover"},        {ChangeKind::KellyMoved, "kelly-moved"},
};
// The same arrangement for the kinds of leave, with the same tie to the files already saved.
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
    // C++ division cuts towards zero, so a quotient with a remainder and unlike signs is one too
    // high: -10 / 28 is 0 and becomes -1, while -28 / 28 is exact and stays -1. The divisor must
    // not be 0.
    const qint64 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
// For a positive divisor the result lies in 0 to b - 1: floorMod(-10, 28) is 18, where the %
// operator would give -10.
qint64 floorMod(qint64 a, qint64 b) { return a - floorDiv(a, b) * b; }

// Plan and rotation may write a platoon in different case, so "a" in the plan finds "A" in the
// rotation.
bool sameLetter(QChar a, QChar b) { return a.toUpper() == b.toUpper(); }

// The hours a change stands for: a trade without its own hours is one shift.
Tenths changeTenths(const DutyChange &c, Tenths shift) { return c.hours < 0 ? shift : c.hours; }

} // namespace

// A kind that is not in the table gives an empty text.
QString ChangeKindText(ChangeKind kind)
{
    for (const KindName &k : KindNames)
        if (k.kind == kind)
            return QString::fromLatin1(k.text);
    return {};
}

// The match is exact, case included. When nothing matches, `kind` keeps the value it had.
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

// As with the kinds of change, the match is exact and a failed one leaves `kind` untouched.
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
    // whole cycles times the shifts per cycle, plus the count in the part
    // cycle; a day in 3999 costs what one next to the start does. 'X' (nobody
    // on duty) and 'Z' (before the start) never stand for a platoon.
    m_rotationLength = m_plan.isEmpty() ? 0 : m_schedule.effectiveRotationLength();
    const QChar platoon = m_plan.platoon;
    const bool isPlatoon = !platoon.isNull() && !sameLetter(platoon, QLatin1Char('X'))
                           && !sameLetter(platoon, QLatin1Char('Z'));
    // One entry more than the rotation has days, so that entry i + 1 minus entry i tells whether
    // position i is a shift. For the rotation A B A C and platoon A the entries become 0, 1, 1, 2,
    // 2, and the last one, 2, is the shifts per cycle.
    m_shiftsBefore.assign(size_t(m_rotationLength) + 1, 0);
    for (int i = 0; i < m_rotationLength; ++i) {
        const bool match = isPlatoon && sameLetter(m_schedule.ShiftRotation[i], platoon);
        m_shiftsBefore[size_t(i) + 1] = m_shiftsBefore[size_t(i)] + (match ? 1 : 0);
    }
    // Zero comes from an empty plan, an empty rotation or a platoon that is not in it.
    // isShiftDay() then answers false before it would divide by m_rotationLength.
    m_shiftsPerCycle = m_rotationLength > 0 ? m_shiftsBefore[size_t(m_rotationLength)] : 0;

    // The Kelly rule counts from a shift day of the platoon; a rule that
    // does not, or counts no shifts, gives no Kelly days (the plan's check
    // says why).
    m_kellyRule = m_plan.hasKelly && m_plan.kellyEvery >= 1 && isShiftDay(m_plan.kellyFirst);
    // shiftOrdinal() divides by the rotation length and needs a day on or after the schedule's
    // start. The rule holds only if isShiftDay() accepted the first Kelly day, which proves both.
    // The counts above must be filled before that question is asked.
    if (m_kellyRule)
        m_kellyBase = shiftOrdinal(m_plan.kellyFirst);

    // The sorted list holds dates with indexes into the plan's changes, not copies, so the indexes
    // are good only as long as the plan's list keeps its order.
    m_byDate.reserve(m_plan.changes.size());
    for (qsizetype i = 0; i < m_plan.changes.size(); ++i) {
        const DutyChange &c = m_plan.changes[i];
        m_byDate.push_back({c.date, int(i)});
        // A moved Kelly day touches two dates, the one it leaves and the one it goes to, and each
        // gets its own list, as kellyDay() asks about them separately.
        if (c.kind == ChangeKind::KellyMoved) {
            m_movedAway.push_back(c.from);
            m_movedTo.push_back(c.date);
        }
    }
    // The sort is stable so that changes of the same date stay in the plan's order; day() lets the
    // last leave of a date decide the kind of leave.
    std::stable_sort(m_byDate.begin(), m_byDate.end(),
                     [](const DatedChange &a, const DatedChange &b) { return a.date < b.date; });
    // Both lists are searched by halves in kellyDay(), which works only on sorted lists.
    std::sort(m_movedAway.begin(), m_movedAway.end());
    std::sort(m_movedTo.begin(), m_movedTo.end());
}

// A day is a shift day when the running count rises across its position in the cycle. In the
// rotation A B A C with platoon A, the day 6 days after the start is at position 2, where the
// count goes from 1 to 2: a shift. Days before the schedule's start are never shifts.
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
    // For A B A C and platoon A, the day at offset 6 has one whole cycle with 2 shifts behind it
    // and 1 more in the part cycle, so its ordinal is 3: the shifts at offsets 0, 2 and 4. The
    // count starts at 0 and has no guard of its own, so callers ask isShiftDay() first.
    return (offset / m_rotationLength) * m_shiftsPerCycle + m_shiftsBefore[size_t(offset % m_rotationLength)];
}

// Tells what the rule alone gives, with no regard to moved days. Shifts are counted, not calendar
// days: with every 3rd shift and a first Kelly day of ordinal 4, the ordinals 1, 4 and 7 are Kelly
// days. The floor remainder lets the rule reach back before its first day.
bool MemberDuty::kellyByRule(StDate day) const
{
    if (!m_kellyRule || !isShiftDay(day))
        return false;
    return floorMod(shiftOrdinal(day) - m_kellyBase, m_plan.kellyEvery) == 0;
}

// The rule's answer after the moves. Only a shift day can be a Kelly day, so a move to a day off
// has no effect here.
bool MemberDuty::kellyDay(StDate day) const
{
    if (!isShiftDay(day))
        return false;
    // A moved Kelly day: its rule day becomes a normal shift, the day it
    // moved to the Kelly day.
    const bool away = std::binary_search(m_movedAway.begin(), m_movedAway.end(), day);
    // Being moved to wins over being moved away: a date in both lists is a Kelly day.
    const bool to = std::binary_search(m_movedTo.begin(), m_movedTo.end(), day);
    return (kellyByRule(day) && !away) || to;
}

// Gathers the rotation, the Kelly days and all changes of one date. The flags do not exclude each
// other: a day can be scheduled, on leave and carry overtime, and the caller decides which of them
// counts.
MemberDay MemberDuty::day(StDate day) const
{
    MemberDay d;
    d.scheduled = isShiftDay(day);
    d.kelly = kellyDay(day);
    // The comparison looks at dates only, so the index 0 in the searched value plays no part. A
    // date without changes gives an empty range and skips the loop.
    const auto range = std::equal_range(m_byDate.begin(), m_byDate.end(), DatedChange{day, 0},
                                        [](const DatedChange &a, const DatedChange &b) { return a.date < b.date; });
    const Tenths shift = m_plan.shiftTenths;
    for (auto it = range.first; it != range.second; ++it) {
        const DutyChange &c = m_plan.changes[it->index];
        switch (c.kind) {
        case ChangeKind::TradeWorked:
            d.tradeWorked = true;
            // Several trades of one date add up, and a trade without hours counts as one whole
            // shift.
            d.tradeWorkedTenths += changeTenths(c, shift);
            break;
        case ChangeKind::TradeOff:
            d.tradedOff = true;
            d.tradeOffTenths += changeTenths(c, shift);
            break;
        case ChangeKind::Leave:
            d.leave = true;
            // With more than one leave on a date, the last in the plan's order gives the kind.
            d.leaveKind = c.leave;
            break;
        case ChangeKind::Overtime:
            // Hours not given are -1 and must not take a tenth off the sum, so they count as 0
            // here; unlike a trade, overtime has no shift length to fall back on.
            d.overtimeTenths += std::max<Tenths>(0, c.hours);
            break;
        case ChangeKind::Holdover:
            d.holdoverTenths += std::max<Tenths>(0, c.hours);
            break;
        case ChangeKind::KellyMoved:
            break; // in the Kelly lists above
        }
    }
    // What the member still works of a shift that is partly traded off: 240 tenths less 120 traded
    // leaves 120. Trades that add up to more than the shift leave 0, not a negative rest.
    if (d.tradedOff)
        d.tradeOffLeftTenths = std::max<Tenths>(0, shift - d.tradeOffTenths);
    return d;
}

Tenths MemberDuty::thresholdTenths(int days)
{
    // 212 hours in 28 days, in proportion, to the nearest whole hour: 212 × days
    // / 28 = 53 × days / 7, whose fraction (a seventh) is never a half.
    if (days <= 0)
        return 0;
    // Adding 7 before dividing by 14 does the rounding in whole numbers. For 28 days it is 2975 /
    // 14 = 212 hours, returned as 2120 tenths; for 24 days 2551 / 14 = 182 hours, returned as
    // 1820.
    return ((qint64(53) * days * 2 + 7) / 14) * 10;
}

// Gives one row for each work period that the range touches, and each row covers its whole period,
// even where the range begins or ends inside it. An unusable range or period rule gives an empty
// list, not an error.
QList<PeriodHours> MemberDuty::hours(StDate from, StDate to) const
{
    QList<PeriodHours> rows;
    // The bounds on the period's length matter for more than sense: a length of 0 would divide by
    // zero in floorDiv() and keep the loop below from advancing.
    if (m_plan.isEmpty() || from == BadDate || to == BadDate || from > to || m_plan.periodStart == BadDate
        || m_plan.periodDays < MinWorkPeriodDays || m_plan.periodDays > MaxWorkPeriodDays)
        return rows;
    // The calendar's days only: a range beyond them would take no end of time.
    from = std::max(from, MinStDate);
    to = std::min(to, MaxStDate);
    // The range can turn out empty only now, when it lay wholly before or after the supported
    // days.
    if (from > to)
        return rows;
    const int length = m_plan.periodDays;
    const Tenths shift = m_plan.shiftTenths;
    // Work periods start every `length` days from the plan's start, backwards too.
    qint64 start = m_plan.periodStart + floorDiv(qint64(from) - m_plan.periodStart, length) * length;
    // With a plan start of day 100, a length of 28 and a range from day 90, floorDiv(-10, 28) is
    // -1 and the first period starts on day 72 and ends on day 99. The counter is 64 bits wide and
    // becomes a StDate only inside the row.
    for (; start <= to; start += length) {
        PeriodHours row;
        row.start = StDate(start);
        row.end = StDate(start + length - 1);
        row.days = length;
        qint64 shifts = 0, kellys = 0, leaves = 0;
        Tenths onDuty = 0, extra = 0;
        // Every day of the period is looked at, also those outside the asked range, because the
        // threshold is that of a full period. Days before the schedule's start add no shifts.
        for (StDate d = row.start; d <= row.end; ++d) {
            const MemberDay md = day(d);
            if (md.scheduled) {
                ++shifts;
                if (md.kelly) {
                    // The order of these tests decides what a day counts as: Kelly before leave
                    // before a traded shift. Each scheduled day falls into one branch only, so
                    // kellys and leaves can be taken from shifts below without taking a day off
                    // twice.
                    ++kellys; // a Kelly day on leave too counts once, as the Kelly day
                } else if (md.leave) {
                    ++leaves;
                } else {
                    // A colleague working part of the shift takes only those hours.
                    onDuty += md.tradedOff ? std::max<Tenths>(0, shift - md.tradeOffTenths) : shift;
                }
            }
            // Trades worked, overtime and holdover are added outside the scheduled branch, since
            // they can fall on a day off. Trades worked go into the on-duty hours only, not into
            // `extra`, which feeds the overtime sum too.
            onDuty += md.tradeWorkedTenths;
            extra += md.overtimeTenths + md.holdoverTenths;
        }
        // Every shift the rotation gives the member, before Kelly days, leave and trades.
        row.scheduled = shifts * shift;
        row.onDuty = onDuty + extra;
        // For overtime a shift traded off still counts for the member, and a
        // trade worked for the colleague whose shift it was.
        row.flsa = (shifts - kellys - leaves) * shift + extra;
        row.threshold = thresholdTenths(length);
        // Ten shifts of 24 hours in 28 days with one Kelly day count 9 × 240 = 2160 tenths against
        // a threshold of 2120, so 40 tenths, or 4 hours, are over. A period below the threshold
        // shows 0.
        row.over = std::max<Tenths>(0, row.flsa - row.threshold);
        rows.append(row);
    }
    return rows;
}

// Goes through the plan's changes directly and needs no rotation. Both ends of the range are
// included, and changes other than trades or without a date are passed over.
QList<TradeBalance> MemberDuty::balance(StDate from, StDate to) const
{
    // One row per colleague, the name's case not telling two apart; the first
    // spelling met names the row.
    QList<TradeBalance> rows;
    // Holds positions in `rows`, not pointers, because appending a row may move the others in
    // memory. The positions are good only until the sort at the end.
    QHash<QString, qsizetype> rowOf;
    const Tenths shift = m_plan.shiftTenths;
    for (const DutyChange &c : m_plan.changes) {
        if (c.kind != ChangeKind::TradeWorked && c.kind != ChangeKind::TradeOff)
            continue;
        if (c.date == BadDate || c.date < from || c.date > to)
            continue;
        // Spaces around a name are dropped before names are compared, so " Lee" and "lee" share a
        // row. Trades without a name share one row too, with an empty colleague.
        const QString name = c.with.trimmed();
        const QString key = name.toCaseFolded();
        auto it = rowOf.find(key);
        if (it == rowOf.end()) {
            it = rowOf.insert(key, rows.size());
            TradeBalance b;
            b.colleague = name;
            rows.append(b);
        }
        // Taken only after a possible append, which could have left an earlier reference dangling.
        TradeBalance &b = rows[*it];
        if (c.kind == ChangeKind::TradeWorked) {
            ++b.shiftsWorkedFor;
            // Shifts and hours are kept apart: a trade of 12 hours counts as one shift and 120
            // tenths, and one without hours as one shift of the full length.
            b.hoursWorkedFor += changeTenths(c, shift);
        } else {
            ++b.shiftsWorkedBy;
            b.hoursWorkedBy += changeTenths(c, shift);
        }
    }
    // Names are ordered without regard to case; the second comparison settles names that are equal
    // that way, so the order does not depend on the order of the plan.
    std::sort(rows.begin(), rows.end(), [](const TradeBalance &a, const TradeBalance &b) {
        const int byFold = a.colleague.compare(b.colleague, Qt::CaseInsensitive);
        return byFold != 0 ? byFold < 0 : a.colleague < b.colleague;
    });
    return rows;
}

QString TenthsText(Tenths t)
{
    const bool negative = t < 0;
    // The sign is taken off in unsigned arithmetic, where even the lowest 64-bit value has its
    // counterpart; negating it as a signed number would overflow.
    const quint64 a = negative ? quint64(0) - quint64(t) : quint64(t);
    // The decimal appears only when it is not 0: 240 gives "24", 215 gives "21.5" and -5 gives
    // "-0.5". The point is the same in every locale, which the CSV and the JSON both need.
    QString text = QString::number(a / 10);
    if (a % 10 != 0)
        text += QLatin1Char('.') + QString::number(a % 10);
    return negative ? QLatin1Char('-') + text : text;
}

namespace {
// A whole period may begin before 1 January 1600 or end after 3999: its
// dates are still written.
QString isoDate(StDate d) { return QDate(1600, 1, 1).addDays(d).toString(Qt::ISODate); }
} // namespace

QByteArray HoursCsv(const QList<PeriodHours> &rows)
{
    // The header is written even when there are no rows. Its columns must stay in the order of the
    // cells below.
    QByteArray out = "period_start,period_end,days,scheduled_hours,on_duty_hours,flsa_hours,threshold_hours,over_hours\n";
    for (const PeriodHours &r : rows) {
        // The cells are dates, whole numbers and hours with a decimal point; none can hold a comma
        // or a quote, so nothing is quoted.
        const QStringList cells = {isoDate(r.start),
                                   isoDate(r.end),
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
    // One shift of 240 tenths reads "1 shift (24 h)", two of 360 tenths in all read "2 shifts (36
    // h)".
    return QStringLiteral("%1 %2 (%3 h)")
        .arg(shifts)
        .arg(shifts == 1 ? QStringLiteral("shift") : QStringLiteral("shifts"), TenthsText(hours));
}
} // namespace

// Writes one sentence for each colleague, in the order of the rows given. The sign of
// owedToMember() picks the wording, and the amount is always shown as a positive number.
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
        // All four texts go in with a single arg() call, so a colleague's name that happens to
        // contain "%2" is left as it is and not taken for a place to fill.
        lines.append(QStringLiteral("%1: worked for them %2, by them %3; %4")
                         .arg(name, shiftsText(b.shiftsWorkedFor, b.hoursWorkedFor),
                              shiftsText(b.shiftsWorkedBy, b.hoursWorkedBy), owes));
    }
    return lines;
}

// ---- the file --------------------------------------------------------------------

namespace {

// A plan is three levels deep; unknown fields may nest a little more, never
// as deep as a parser's own limit, which is where a hostile file goes.
constexpr int MaxMemberNesting = 64;
// So many lines of problems are enough for a person to start fixing.
constexpr int MaxCheckMessages = 20;
// Kelly rules give a day off every few shifts; beyond a year of shifts is no rule.
constexpr int MaxKellyEvery = 365;

int lineOfOffset(const QByteArray &bytes, qsizetype offset)
{
    // The offset may come from the JSON parser; clamped, it can never lead the count outside the
    // bytes. Lines count from 1, so an offset before the first line break gives 1.
    offset = std::clamp<qsizetype>(offset, 0, bytes.size());
    return int(std::count(bytes.constBegin(), bytes.constBegin() + offset, '\n')) + 1;
}

// The line where the nesting first goes too deep, or 0. Brackets inside
// strings do not count.
int tooDeepLine(const QByteArray &bytes)
{
    // A scan ahead of the real parser that follows only brackets and strings. It does not judge
    // the JSON: unbalanced brackets are left for the parser to report with its own message.
    int depth = 0;
    bool inString = false, escaped = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            // The character after a backslash is skipped whatever it is, so that in "a\"[" the
            // escaped quote does not end the string and the bracket stays text.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The depth is raised before it is compared: 64 open brackets pass, and the 65th gives
            // the line it stands on.
            if (++depth > MaxMemberNesting)
                return lineOfOffset(bytes, i);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return 0;
}

QString dateText(StDate d)
{
    // BadDate is no day that could be counted from 1600, so it gets words of its own; messages can
    // then name a change whose date is lacking.
    return d == BadDate ? QStringLiteral("(no date)") : isoDate(d);
}

// Reads the parts of one plan, the first problem ending it.
class PlanReader {
public:
    // Empty as long as nothing has failed. The caller reads it after readPlan() returns false.
    QString error;

    bool fail(const QString &message)
    {
        // Only the first message is kept. The result is always false, so a reader can report and
        // give up in one return statement.
        if (error.isEmpty())
            error = message;
        return false;
    }

    // JSON has one kind of number, so 28 and 28.0 are both taken and 28.5 is refused. `out` is
    // written only on success, as in the other read functions.
    bool readInt(const QJsonValue &v, const QString &what, int &out)
    {
        const double d = v.toDouble();
        if (!v.isDouble() || !std::isfinite(d) || d != std::floor(d))
            return fail(QStringLiteral("%1 must be a whole number.").arg(what));
        // A whole number still, but none that any field could hold.
        if (d < -1e9 || d > 1e9)
            return fail(QStringLiteral("%1 (%2) is far out of range.").arg(what, QString::number(d, 'g', 12)));
        // The limit of 1e9 above keeps the value within an int, so the conversion cannot overflow.
        out = int(d);
        return true;
    }

    // A missing or null value means an empty text and is no error; a number or a list is one.
    bool readText(const QJsonValue &v, const QString &what, QString &out)
    {
        if (v.isNull() || v.isUndefined()) {
            out.clear();
            return true;
        }
        if (!v.isString())
            return fail(QStringLiteral("%1 must be text.").arg(what));
        out = v.toString();
        return true;
    }

    // Hours as a number with at most one decimal, never negative (-1
    // tenths stands for hours not given).
    bool readHours(const QJsonValue &v, const QString &what, Tenths &out)
    {
        const double d = v.toDouble();
        if (!v.isDouble() || !std::isfinite(d))
            return fail(QStringLiteral("%1 must be a number of hours.").arg(what));
        if (d < 0)
            return fail(QStringLiteral("%1 must not be negative.").arg(what));
        if (d > 1e9)
            return fail(QStringLiteral("%1 are beyond any number of hours.").arg(what));
        // A fraction such as 8.3 has no exact binary form, so the tenths are compared with the
        // nearest whole number within a small tolerance. 21.5 becomes 215; 12.25 gives 122.5
        // tenths, half a tenth away from whole, and is refused.
        const double tenths = d * 10;
        const qint64 rounded = qRound64(tenths);
        if (std::fabs(tenths - double(rounded)) > 1e-6)
            return fail(QStringLiteral("%1 have more than one decimal (%2).").arg(what, QString::number(d, 'g', 12)));
        out = rounded;
        return true;
    }

    bool readDate(const QJsonValue &v, const QString &what, StDate &out)
    {
        if (!v.isString())
            return fail(QStringLiteral("%1 must be a date (YYYY-MM-DD).").arg(what));
        const QString text = v.toString();
        static constexpr char Pattern[] = "dddd-dd-dd";
        // The length is settled first, and the loop stops at the first character that does not
        // fit, so text[i] is never read past the end. Only plain digits 0 to 9 are accepted.
        bool shaped = text.size() == 10;
        for (qsizetype i = 0; shaped && i < 10; ++i)
            shaped = Pattern[i] == 'd' ? (text[i] >= u'0' && text[i] <= u'9') : text[i] == u'-';
        const QDate date = shaped ? QDate::fromString(text, Qt::ISODate) : QDate();
        // The right shape is not enough: "2027-02-30" has it, yet is no date. The text comes from
        // the file and is cut to 40 characters to keep the message short.
        if (!date.isValid())
            return fail(QStringLiteral("%1 \"%2\" is not a date (YYYY-MM-DD).").arg(what, text.left(40)));
        // A real date can still lie outside the supported days; the conversion then gives BadDate,
        // which is refused with a message of its own.
        out = QDateToStDate(date);
        if (out == BadDate)
            return fail(QStringLiteral("%1 %2 is outside the years 1600 to 3999.").arg(what, text));
        return true;
    }

    bool readObject(const QJsonValue &v, const QString &what, QJsonObject &out)
    {
        if (!v.isObject())
            return fail(QStringLiteral("%1 must be an object ({ ... }).").arg(what));
        out = v.toObject();
        return true;
    }

    // Reads one entry of the list, and `number`, counted from 1, names it in messages. Date and
    // kind are taken before the other fields; whether the entry fits the schedule is left to
    // CheckMemberPlan().
    bool readChange(const QJsonValue &v, int number, DutyChange &c)
    {
        const QString name = QStringLiteral("Change %1").arg(number);
        QJsonObject o;
        if (!readObject(v, name, o))
            return false;
        if (!o.contains(QLatin1String("date")))
            return fail(QStringLiteral("%1 has no date.").arg(name));
        if (!readDate(o.value(QLatin1String("date")), QStringLiteral("%1's date").arg(name), c.date))
            return false;
        // From here on the messages carry the date as well as the number, which is easier to find
        // in a long file.
        const QString at = QStringLiteral("Change %1 (%2)").arg(number).arg(dateText(c.date));
        // The kind must be known before the loop, because it decides whether "leave" and "from"
        // belong to this entry. The loop meets the keys in sorted order, so "from" would come
        // before "kind".
        const QJsonValue kind = o.value(QLatin1String("kind"));
        if (!kind.isString() || !ChangeKindFromText(kind.toString(), c.kind))
            return fail(QStringLiteral("%1: the kind \"%2\" is not one of trade-worked, trade-off, leave, overtime, "
                                       "holdover, kelly-moved.")
                            .arg(at, kind.isString() ? kind.toString().left(40) : QString()));
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QString key = it.key();
            const QJsonValue value = it.value();
            if (key == QLatin1String("date") || key == QLatin1String("kind"))
                continue;
            if (key == QLatin1String("with")) {
                if (!readText(value, QStringLiteral("%1: with").arg(at), c.with))
                    return false;
            } else if (key == QLatin1String("note")) {
                if (!readText(value, QStringLiteral("%1: the note").arg(at), c.note))
                    return false;
            } else if (key == QLatin1String("hours")) {
                // A null counts as hours not given and leaves the field alone. A number that is
                // given is checked and stored as tenths.
                if (!value.isNull() && !readHours(value, QStringLiteral("%1: the hours").arg(at), c.hours))
                    return false;
            } else if (key == QLatin1String("leave") && c.kind == ChangeKind::Leave) {
                if (!value.isString() || !LeaveKindFromText(value.toString(), c.leave))
                    return fail(QStringLiteral("%1: the leave must be one of vacation, sick, personal, other.").arg(at));
            } else if (key == QLatin1String("from") && c.kind == ChangeKind::KellyMoved) {
                if (!readDate(value, QStringLiteral("%1: the Kelly day it moves from").arg(at), c.from))
                    return false;
            } else {
                // Unknown here, or known to another kind: kept as read.
                c.unknown.insert(key, value);
            }
        }
        // The loop sees only fields that are there, so the ones a kind cannot do without are asked
        // for afterwards. Without this a leave would silently keep the default kind.
        if (c.kind == ChangeKind::Leave && !o.contains(QLatin1String("leave")))
            return fail(QStringLiteral("%1: leave needs its kind (vacation, sick, personal or other).").arg(at));
        if (c.kind == ChangeKind::KellyMoved && !o.contains(QLatin1String("from")))
            return fail(QStringLiteral("%1: a moved Kelly day needs the day it moves from (\"from\").").arg(at));
        return true;
    }

    bool readPlan(const QJsonObject &root, MemberPlan &p)
    {
        // The version is settled before any other field is looked at, so a file of another version
        // is refused for that reason and not for some field whose form differs.
        const QJsonValue version = root.value(QLatin1String("version"));
        if (version.isUndefined())
            return fail(QStringLiteral("The file has no version; this program reads version %1.").arg(MemberPlanVersion));
        int v = 0;
        if (!readInt(version, QStringLiteral("The version"), v))
            return false;
        if (v != MemberPlanVersion)
            return fail(QStringLiteral("The file is version %1; this program reads version %2 only.")
                            .arg(v)
                            .arg(MemberPlanVersion));
        for (auto it = root.begin(); it != root.end(); ++it) {
            const QString key = it.key();
            const QJsonValue value = it.value();
            if (key == QLatin1String("version")) {
                continue;
            } else if (key == QLatin1String("name")) {
                if (!readText(value, QStringLiteral("The name"), p.name))
                    return false;
            } else if (key == QLatin1String("platoon")) {
                QString letter;
                if (!readText(value, QStringLiteral("The platoon"), letter))
                    return false;
                // A missing, null or empty platoon gives a null letter; more than one character is
                // refused instead of being cut to the first.
                if (letter.size() > 1)
                    return fail(QStringLiteral("The platoon \"%1\" must be one letter.").arg(letter.left(40)));
                p.platoon = letter.isEmpty() ? QChar() : letter[0];
            } else if (key == QLatin1String("shiftHours")) {
                if (!readHours(value, QStringLiteral("The shift hours"), p.shiftTenths))
                    return false;
            } else if (key == QLatin1String("workPeriod")) {
                QJsonObject o;
                if (!readObject(value, QStringLiteral("The work period"), o))
                    return false;
                // Fields that are absent keep the defaults of MemberPlan. Whether days and start
                // make sense together is not asked here but in CheckMemberPlan().
                for (auto w = o.begin(); w != o.end(); ++w) {
                    if (w.key() == QLatin1String("days")) {
                        if (!readInt(w.value(), QStringLiteral("The work period's days"), p.periodDays))
                            return false;
                    } else if (w.key() == QLatin1String("start")) {
                        if (!readDate(w.value(), QStringLiteral("The work period's start"), p.periodStart))
                            return false;
                    } else {
                        p.unknownWorkPeriod.insert(w.key(), w.value());
                    }
                }
            } else if (key == QLatin1String("kelly")) {
                // A null stands for no Kelly rule, the same as leaving the field out.
                if (value.isNull())
                    continue;
                QJsonObject o;
                if (!readObject(value, QStringLiteral("The Kelly rule"), o))
                    return false;
                // Set by the object being there, even an empty one; CheckMemberPlan() then tells
                // which parts of the rule are lacking or out of range.
                p.hasKelly = true;
                for (auto k = o.begin(); k != o.end(); ++k) {
                    if (k.key() == QLatin1String("everyNthShift")) {
                        if (!readInt(k.value(), QStringLiteral("The Kelly rule's everyNthShift"), p.kellyEvery))
                            return false;
                    } else if (k.key() == QLatin1String("first")) {
                        if (!readDate(k.value(), QStringLiteral("The first Kelly day"), p.kellyFirst))
                            return false;
                    } else {
                        p.unknownKelly.insert(k.key(), k.value());
                    }
                }
            } else if (key == QLatin1String("changes")) {
                if (!value.isArray())
                    return fail(QStringLiteral("The changes must be a list ([ ... ])."));
                const QJsonArray changes = value.toArray();
                // The count is checked before memory is reserved and before any entry is read, so
                // an overlong list costs no more than parsing it did.
                if (changes.size() > MaxMemberChanges)
                    return fail(QStringLiteral("The file has %1 changes; at most %2 are read.")
                                    .arg(changes.size())
                                    .arg(MaxMemberChanges));
                p.changes.reserve(changes.size());
                for (qsizetype i = 0; i < changes.size(); ++i) {
                    DutyChange c;
                    if (!readChange(changes.at(i), int(i) + 1, c))
                        return false;
                    p.changes.append(c);
                }
            } else {
                // Kept as read, and written back by SerializeMemberPlan() after the known fields.
                p.unknown.insert(key, value);
            }
        }
        return true;
    }
};

QByteArray jsonString(const QString &text)
{
    // The text is put in a list of one so that Qt does the quoting and escaping; then the two
    // brackets are cut off. `Lee` becomes `["Lee"]` and comes out as `"Lee"`.
    QByteArray a = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

QByteArray jsonValue(const QJsonValue &v)
{
    // Objects and lists can be documents by themselves; other values take the way through a list
    // of one, as in jsonString().
    if (v.isObject())
        return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
    if (v.isArray())
        return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
    QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

// One object on one line, the known fields first in their order, then the
// unknown ones (sorted) that the known ones do not already name.
class LineObject {
public:
    // Puts the field down without looking for an earlier one of the same name, so each known key
    // is to be added once, and before addUnknown() is called.
    void add(const char *key, const QByteArray &value)
    {
        m_keys.insert(QString::fromLatin1(key));
        m_parts.append(jsonString(QString::fromLatin1(key)) + ": " + value);
    }
    void addUnknown(const QJsonObject &unknown)
    {
        // A kept field can have become a known one: "leave" is unknown to a trade, but once the
        // change is made a leave the proper field is written. The known value then wins, and the
        // object does not get the same key twice.
        for (auto it = unknown.begin(); it != unknown.end(); ++it) {
            if (m_keys.contains(it.key()))
                continue;
            m_keys.insert(it.key());
            m_parts.append(jsonString(it.key()) + ": " + jsonValue(it.value()));
        }
    }
    // Used for objects that stand on one line. The outermost object takes parts() instead and puts
    // each on its own line.
    QByteArray line() const { return m_parts.isEmpty() ? QByteArray("{}") : "{ " + m_parts.join(", ") + " }"; }
    const QList<QByteArray> &parts() const { return m_parts; }

private:
    QSet<QString> m_keys; // a file may bring many unknown fields
    QList<QByteArray> m_parts;
};

// To be called only for a day that inDays() accepts; the callers ask first and leave the field out
// otherwise.
QByteArray dateJson(StDate d) { return jsonString(StDateToQDate(d).toString(Qt::ISODate)); }
bool inDays(StDate d) { return d >= MinStDate && d <= MaxStDate; }

} // namespace

// The steps run from cheap to costly, and each relies on the ones before it. `ok` is set only when
// all have passed; on failure `error` has the reason, in several lines if the check found several
// problems.
MemberPlanRead ParseMemberPlan(const QByteArray &bytes, const ShiftSchedule &schedule)
{
    MemberPlanRead r;
    if (bytes.size() > MaxMemberFileBytes) {
        r.error = QStringLiteral("The file is larger than %1 MB; it was not read.").arg(MaxMemberFileBytes / (1024 * 1024));
        return r;
    }
    // Has to come before fromJson(), so that a deeply nested file gets a message with this limit
    // and its line instead of the parser's own.
    if (const int line = tooDeepLine(bytes)) {
        r.error = QStringLiteral("line %1: nested more than %2 levels deep.").arg(line).arg(MaxMemberNesting);
        return r;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        r.error = QStringLiteral("line %1: %2.").arg(lineOfOffset(bytes, parseError.offset)).arg(parseError.errorString());
        return r;
    }
    if (!doc.isObject()) {
        r.error = QStringLiteral("The file does not hold a plan ({ ... }).");
        return r;
    }
    PlanReader reader;
    MemberPlan plan;
    // When reading fails, the half-filled plan is not handed out: r.plan keeps its default, unlike
    // after a failed check, where the whole plan is given.
    if (!reader.readPlan(doc.object(), plan)) {
        r.error = reader.error;
        return r;
    }
    // A plan that does not fit the schedule is refused, and kept in `plan`
    // so that a window can show it for mending.
    r.plan = plan;
    const QStringList problems = CheckMemberPlan(plan, schedule);
    if (!problems.isEmpty()) {
        r.error = problems.join(QLatin1Char('\n'));
        return r;
    }
    r.ok = true;
    return r;
}

// Produces the text that ParseMemberPlan() reads, in a fixed order and with one change to a line,
// so that an edit of one change alters few lines of the file. The plan is written as it is,
// without being checked.
QByteArray SerializeMemberPlan(const MemberPlan &plan)
{
    LineObject top;
    top.add("version", QByteArray::number(MemberPlanVersion));
    top.add("name", jsonString(plan.name));
    if (!plan.platoon.isNull())
        top.add("platoon", jsonString(QString(plan.platoon)));
    // Written as a bare number, not as text: 240 tenths give 24 and 215 give 21.5, and readHours()
    // turns them back into the same tenths.
    top.add("shiftHours", TenthsText(plan.shiftTenths).toLatin1());
    LineObject period;
    period.add("days", QByteArray::number(plan.periodDays));
    // A start outside the supported days is left out, since readDate() would refuse it and with it
    // the whole file.
    if (inDays(plan.periodStart))
        period.add("start", dateJson(plan.periodStart));
    period.addUnknown(plan.unknownWorkPeriod);
    top.add("workPeriod", period.line());
    // Without a rule the key is not written at all, which reads back as no rule.
    if (plan.hasKelly) {
        LineObject kelly;
        kelly.add("everyNthShift", QByteArray::number(plan.kellyEvery));
        if (inDays(plan.kellyFirst))
            kelly.add("first", dateJson(plan.kellyFirst));
        kelly.addUnknown(plan.unknownKelly);
        top.add("kelly", kelly.line());
    }
    QByteArray changes = "[";
    for (qsizetype i = 0; i < plan.changes.size(); ++i) {
        const DutyChange &c = plan.changes[i];
        LineObject o;
        // A change without a usable date is still written, so its other fields are not lost, but
        // the reader will refuse the file until it has one.
        if (inDays(c.date))
            o.add("date", dateJson(c.date));
        o.add("kind", jsonString(ChangeKindText(c.kind)));
        if (!c.with.isEmpty())
            o.add("with", jsonString(c.with));
        if (c.kind == ChangeKind::Leave)
            o.add("leave", jsonString(LeaveKindText(c.leave)));
        if (c.kind == ChangeKind::KellyMoved && inDays(c.from))
            o.add("from", dateJson(c.from));
        // -1 means not given, and readHours() takes no negative number, so the field is left out.
        // An overtime of 45 tenths gives a line such as { "date": "2027-01-08", "kind":
        // "overtime", "hours": 4.5 }.
        if (c.hours != -1)
            o.add("hours", TenthsText(c.hours).toLatin1());
        if (!c.note.isEmpty())
            o.add("note", jsonString(c.note));
        // Last on purpose: the known fields must be in place before the kept ones are compared
        // with them.
        o.addUnknown(c.unknown);
        // The comma goes before every change but the first, so none is left hanging after the
        // last. An empty list stays on one line as [].
        changes += (i == 0 ? "\n    " : ",\n    ") + o.line();
    }
    changes += plan.changes.isEmpty() ? "]" : "\n  ]";
    top.add("changes", changes);
    top.addUnknown(plan.unknown);
    QByteArray out = "{\n";
    const QList<QByteArray> &parts = top.parts();
    for (qsizetype i = 0; i < parts.size(); ++i)
        out += "  " + parts[i] + (i + 1 < parts.size() ? ",\n" : "\n");
    out += "}\n";
    return out;
}

// Three outcomes are possible: a missing file gives ok with an empty plan, a good file gives ok
// with its plan, and anything else leaves ok false with a message for the user. A plan that only
// fails the check is still in the result.
MemberPlanRead ReadMemberPlanFile(const QString &path, const ShiftSchedule &schedule)
{
    MemberPlanRead r;
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!info.exists()) {
        // No plan made yet: nothing of it is shown.
        r.ok = true;
        return r;
    }
    // A folder or a pipe is not waited on.
    if (!info.isFile()) {
        r.error = QStringLiteral("\"%1\" is not a file.").arg(shown);
        return r;
    }
    // Asked before the file is opened, so that an oversized one is turned away without reading any
    // of it.
    if (info.size() > MaxMemberFileBytes) {
        r.error = QStringLiteral("\"%1\" is larger than %2 MB; it was not read.")
                      .arg(shown)
                      .arg(MaxMemberFileBytes / (1024 * 1024));
        return r;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        r.error = QStringLiteral("Cannot read \"%1\": %2").arg(shown, file.errorString());
        return r;
    }
    // Read at most one byte past the limit: a file that grew since is refused too.
    const QByteArray bytes = file.read(MaxMemberFileBytes + 1);
    // read() can return the part it got before it failed. Without this question that part would be
    // parsed, and the user told of a JSON mistake the file does not have.
    if (file.error() != QFileDevice::NoError) {
        r.error = QStringLiteral("Cannot read \"%1\": %2").arg(shown, file.errorString());
        return r;
    }
    return ParseMemberPlan(bytes, schedule);
}

// An empty result means the plan was saved; otherwise it is the message to show. The plan is not
// checked here, so one with problems is saved too.
QString WriteMemberPlanFile(const QString &path, const MemberPlan &plan)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (path.isEmpty())
        return QStringLiteral("No file name given for the plan.");
    const QFileInfo info(path);
    // These questions are only for a file that is already there; a new name goes straight on to
    // the writing.
    if (info.exists()) {
        if (info.isDir())
            return QStringLiteral("\"%1\" is a folder, not a plan file.").arg(shown);
        // Write bits are checked too: a privileged user passes the access
        // test even on a file marked read-only, which must still be left alone.
        const auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
        if (!info.isWritable() || !(info.permissions() & anyWrite))
            return QStringLiteral("\"%1\" is read-only; the plan was not saved.").arg(shown);
    }
    SafeSave file(path);
    if (!file.open())
        return QStringLiteral("Cannot write \"%1\": %2").arg(shown, file.errorString());
    if (!file.write(SerializeMemberPlan(plan)) || !file.commit()) {
        // The message is made before cancel(), so that it tells of the write or commit that failed
        // and not of the clearing up.
        const QString error = QStringLiteral("Cannot write \"%1\": %2").arg(shown, file.errorString());
        file.cancel();
        return error;
    }
    return {};
}

// Compares the plan with the schedule and collects all problems instead of stopping at the first,
// up to a limit. An empty list means the plan is fit for use. Neither the plan nor the schedule is
// changed.
QStringList CheckMemberPlan(const MemberPlan &plan, const ShiftSchedule &schedule)
{
    QStringList problems;
    qsizetype left = 0; // problems beyond the ones listed
    // All messages go through here. After the 20th they are only counted, and finish() adds one
    // line with the number left: 25 problems give 20 lines and "... and 5 more."
    const auto problem = [&](const QString &text) {
        if (problems.size() < MaxCheckMessages)
            problems.append(text);
        else
            ++left;
    };
    const auto finish = [&] {
        if (left > 0)
            problems.append(QStringLiteral("... and %1 more.").arg(left));
        return problems;
    };

    // A plan not yet begun is no problem. If it has changes or a Kelly rule but no platoon, that
    // is the only thing said, since nothing else can be judged without one.
    if (plan.isEmpty()) {
        if (!plan.changes.isEmpty() || plan.hasKelly)
            problem(QStringLiteral("The plan names no platoon."));
        return finish();
    }

    // The schedule's platoons: the letters of its rotation ('X' is a day nobody is on).
    QString letters;
    // Each letter is taken once and in upper case: the rotation A b A X C gives the platoons A, B
    // and C. They are sorted only for the message.
    const int length = schedule.effectiveRotationLength();
    for (int i = 0; i < length; ++i) {
        const QChar c = schedule.ShiftRotation[i].toUpper();
        if (c != u'X' && c != u'Z' && !letters.contains(c))
            letters += c;
    }
    std::sort(letters.begin(), letters.end());
    const QChar platoon = plan.platoon.toUpper();
    if (!letters.contains(platoon) || platoon == u'X' || platoon == u'Z') {
        QStringList shown;
        for (QChar c : letters)
            shown.append(QString(c));
        problem(letters.isEmpty()
                    ? QStringLiteral("The platoon %1 is not in the schedule, which has no platoons.").arg(plan.platoon)
                    : QStringLiteral("The platoon %1 is not one of the schedule's platoons (%2).")
                          .arg(plan.platoon)
                          .arg(shown.join(QStringLiteral(", "))));
    }
    // The upper bound is for one shift day, as the rotation counts days. A zero would also make
    // every trade of a whole shift worth nothing.
    if (plan.shiftTenths <= 0 || plan.shiftTenths > MaxShiftTenths)
        problem(QStringLiteral("A shift of %1 hours is not possible: give the hours of one shift day, more than 0 "
                               "and at most %2 (a 48-hour shift is two days of 24).")
                    .arg(TenthsText(plan.shiftTenths), TenthsText(MaxShiftTenths)));
    if (plan.periodDays < MinWorkPeriodDays || plan.periodDays > MaxWorkPeriodDays)
        problem(QStringLiteral("A work period of %1 days is not possible: give %2 to %3 days.")
                    .arg(plan.periodDays)
                    .arg(MinWorkPeriodDays)
                    .arg(MaxWorkPeriodDays));
    if (plan.periodStart == BadDate)
        problem(QStringLiteral("The work period has no start date."));
    else if (!inDays(plan.periodStart))
        problem(QStringLiteral("The work period's start is outside the years 1600 to 3999."));

    // Built from a plan that may still have faults; its constructor copes with them by giving no
    // shift days or no Kelly rule, so its answers can be used in all the checks below.
    const MemberDuty duty(plan, schedule);
    if (plan.hasKelly) {
        // Counting every single shift would turn them all into Kelly days, so the least is 2. This
        // is narrower than MemberDuty, which works with 1 as well.
        if (plan.kellyEvery < 2 || plan.kellyEvery > MaxKellyEvery)
            problem(QStringLiteral("The Kelly rule must count 2 to %1 shifts, not %2.")
                        .arg(MaxKellyEvery)
                        .arg(plan.kellyEvery));
        // Tested in this order because a day outside the calendar would otherwise also be reported
        // as no shift day, and the user would get two messages for one mistake.
        if (plan.kellyFirst == BadDate || !inDays(plan.kellyFirst))
            problem(QStringLiteral("The Kelly rule has no first day within the years 1600 to 3999."));
        else if (!duty.shiftDay(plan.kellyFirst))
            problem(QStringLiteral("The first Kelly day, %1, is not a shift day of platoon %2.")
                        .arg(dateText(plan.kellyFirst))
                        .arg(plan.platoon));
    }
    // The reader refuses such a list already; this is for a plan that was not read from a file.
    if (plan.changes.size() > MaxMemberChanges)
        problem(QStringLiteral("The plan has %1 changes; at most %2 are kept.")
                    .arg(plan.changes.size())
                    .arg(MaxMemberChanges));

    // The main change of each day: a day holds one of trade-worked,
    // trade-off, leave and kelly-moved; overtime and holdover go beside anything.
    QHash<StDate, qsizetype> mainOf;
    // For each Kelly day that is moved away, the index of the first change that moves it, so that
    // a second move can name the first one's date.
    QHash<StDate, qsizetype> movedFrom;
    for (qsizetype i = 0; i < plan.changes.size(); ++i) {
        const DutyChange &c = plan.changes[i];
        // "2027-01-08 trade-off with Colleague 1", made only for a problem.
        const auto label = [&c] {
            QString text = QStringLiteral("%1 %2").arg(dateText(c.date), ChangeKindText(c.kind));
            if (!c.with.trimmed().isEmpty())
                text += QStringLiteral(" with ") + c.with.trimmed();
            return text;
        };
        if (c.date == BadDate || !inDays(c.date)) {
            problem(QStringLiteral("Change %1 (%2) has no date within the years 1600 to 3999.")
                        .arg(i + 1)
                        .arg(ChangeKindText(c.kind)));
            // Without a date there is no day to judge, so the other checks are skipped for this
            // change and it does not enter the two tables.
            continue;
        }
        // -1 passes as hours not given; anything below it is a mistake. readHours() never yields
        // such a value, but a plan made in memory can.
        if (c.hours < -1)
            problem(QStringLiteral("%1: the hours are negative.").arg(label()));
        else if (c.hours > MaxChangeTenths)
            problem(QStringLiteral("%1: %2 hours are more than one change can hold (%3).")
                        .arg(label(), TenthsText(c.hours), TenthsText(MaxChangeTenths)));
        // Not day(): a day may hold any number of changes.
        struct {
            bool scheduled, kelly;
        } const day = {duty.shiftDay(c.date), duty.kellyDay(c.date)};
        // Why the member is not on that day: the platoon that is, or that
        // the rotation has not begun or leaves the day empty.
        const auto onDuty = [&] {
            const QChar p = schedule.PlatoonOnDuty(c.date);
            // The start is looked at before the letter, because a day ahead of it has no platoon
            // whose name would explain anything.
            if (c.date < schedule.StartDate)
                return QStringLiteral("the schedule starts on %1").arg(dateText(schedule.StartDate));
            if (p.toUpper() == u'X')
                return QStringLiteral("no platoon is on duty");
            return QStringLiteral("platoon %1 is on duty").arg(p);
        };
        const bool trade = c.kind == ChangeKind::TradeWorked || c.kind == ChangeKind::TradeOff;
        if (trade && c.with.trimmed().isEmpty())
            problem(QStringLiteral("%1: a trade needs the colleague's name.").arg(label()));
        // No hours means a whole shift; none at all is no trade.
        if (trade && c.hours == 0)
            problem(QStringLiteral("%1: a trade of 0 hours is no trade; give its hours, or none for the whole shift.")
                        .arg(label()));
        // Each kind has its own demands on the day: a trade worked needs a day off, a trade off
        // and a leave need a shift day, overtime and holdover can fall on any day.
        switch (c.kind) {
        case ChangeKind::TradeWorked:
            if (day.scheduled)
                problem(QStringLiteral("%1: the member is scheduled that day; a trade worked is a colleague's "
                                       "shift on a day the member is off.")
                            .arg(label()));
            break;
        case ChangeKind::TradeOff:
            // The three tests exclude each other, so a day gets the most basic reason only. The
            // last one concerns this change alone and lets -1 pass, which stands for the whole
            // shift.
            if (!day.scheduled)
                problem(QStringLiteral("%1: the member is not scheduled that day (%2).").arg(label(), onDuty()));
            else if (day.kelly)
                problem(QStringLiteral("%1: that day is the member's Kelly day; there is no shift to trade.").arg(label()));
            else if (c.hours > plan.shiftTenths)
                problem(QStringLiteral("%1: %2 hours are more than the shift's %3.")
                            .arg(label(), TenthsText(c.hours), TenthsText(plan.shiftTenths)));
            break;
        case ChangeKind::Leave:
            // Leave on a Kelly day is accepted; hours() counts such a day once, as the Kelly day.
            if (!day.scheduled)
                problem(QStringLiteral("%1: the member is not scheduled that day (%2).").arg(label(), onDuty()));
            break;
        case ChangeKind::Overtime:
        case ChangeKind::Holdover:
            // Here -1 is refused too: a trade without hours means a whole shift, but overtime and
            // holdover have no such length to assume.
            if (c.hours <= 0)
                problem(QStringLiteral("%1: give the hours worked.").arg(label()));
            break;
        case ChangeKind::KellyMoved:
            if (!plan.hasKelly) {
                problem(QStringLiteral("%1: the plan has no Kelly rule to move a day of.").arg(label()));
                // Leaves the switch only. The change still goes through the test below for two
                // main changes on one day.
                break;
            }
            // The second test asks the rule and not day.kelly: this very change is in the list of
            // days moved to, so kellyDay() would say yes and every move would be refused.
            if (!day.scheduled)
                problem(QStringLiteral("%1: the member is not scheduled that day (%2).").arg(label(), onDuty()));
            else if (duty.kellyByRule(c.date))
                problem(QStringLiteral("%1: that day is a Kelly day already.").arg(label()));
            // The chain ends in the insert, so only a move from a real rule day is remembered. A
            // second move of the same day is reported and does not replace the first.
            if (c.from == BadDate || !inDays(c.from))
                problem(QStringLiteral("%1: it names no Kelly day it moves from.").arg(label()));
            else if (!duty.kellyByRule(c.from))
                problem(QStringLiteral("%1: %2 is not a Kelly day by the rule.").arg(label(), dateText(c.from)));
            else if (movedFrom.contains(c.from))
                problem(QStringLiteral("%1: the Kelly day %2 is moved twice (also by the change on %3).")
                            .arg(label(), dateText(c.from), dateText(plan.changes[movedFrom.value(c.from)].date)));
            else
                movedFrom.insert(c.from, i);
            break;
        }
        // Overtime and holdover neither take the day's one place nor are held against the change
        // that has it, so a leave and an overtime on one date pass.
        if (c.kind != ChangeKind::Overtime && c.kind != ChangeKind::Holdover) {
            const auto seen = mainOf.constFind(c.date);
            // Later changes of a day are all compared with the first one, which keeps its place: a
            // leave followed by two trades off gives two messages, both naming the leave.
            const ChangeKind before = seen != mainOf.constEnd() ? plan.changes[*seen].kind : c.kind;
            if (seen != mainOf.constEnd() && before == c.kind)
                problem(QStringLiteral("%1: two %2 changes on one day do not go together.")
                            .arg(dateText(c.date), ChangeKindText(c.kind)));
            else if (seen != mainOf.constEnd())
                problem(QStringLiteral("%1: %2 and %3 on one day do not go together.")
                            .arg(dateText(c.date), ChangeKindText(before), ChangeKindText(c.kind)));
            else
                mainOf.insert(c.date, i);
        }
    }
    return finish();
}

// Gives the trade balance for the same days that hours() shows rows for, so the two tables agree:
// the range is widened to the start of the first period and the end of the last. With no rows it
// stays as given.
QList<TradeBalance> MemberDuty::periodBalance(StDate from, StDate to, StDate *first, StDate *last) const
{
    const QList<PeriodHours> rows = hours(from, to);
    if (!rows.isEmpty()) {
        from = rows.first().start;
        to = rows.last().end;
    }
    // The days really used are handed back for a caller that wants to show them; either pointer
    // may be null.
    if (first)
        *first = from;
    if (last)
        *last = to;
    return balance(from, to);
}

} // namespace Core
