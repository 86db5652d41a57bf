#pragma once
// A crew member's own duty over the platoon rotation: trades, leave, Kelly
// days, overtime and holdovers, and the hours per work period they add up to.
// Kept in the member's own file (member.json in the data folder): the
// schedule file is shared by the crew, the plan is personal.
//
// Hours are kept in tenths of an hour so that sums are exact.
#include "core/DayNumbers.h"
#include "core/Schedule.h"

#include <QByteArray>
#include <QChar>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace Core {

using Tenths = qint64; // hours × 10

inline constexpr int MemberPlanVersion = 1;
inline constexpr int MinWorkPeriodDays = 7;
inline constexpr int MaxWorkPeriodDays = 28;
inline constexpr Tenths MaxChangeTenths = 10 * 24 * 7; // a week: more is not one change's hours
// The hours of one shift day: the rotation gives each day its platoon, so a
// 48-hour shift is two days of 24, never one day of 48 (which would count
// every hour twice).
inline constexpr Tenths MaxShiftTenths = 10 * 24;
inline constexpr qint64 MaxMemberFileBytes = 4 * 1024 * 1024;
inline constexpr int MaxMemberChanges = 100000;
inline constexpr char MemberPlanFileName[] = "member.json";

enum class ChangeKind { TradeWorked, TradeOff, Leave, Overtime, Holdover, KellyMoved };
enum class LeaveKind { Vacation, Sick, Personal, Other };

// The file's texts: "trade-worked", "trade-off", "leave", "overtime",
// "holdover", "kelly-moved"; "vacation", "sick", "personal", "other".
QString ChangeKindText(ChangeKind kind);
bool ChangeKindFromText(const QString &text, ChangeKind &kind);
QString LeaveKindText(LeaveKind kind);
bool LeaveKindFromText(const QString &text, LeaveKind &kind);

struct DutyChange {
    StDate date = BadDate;
    ChangeKind kind = ChangeKind::Overtime;
    QString with;             // trades: the colleague
    Tenths hours = -1;        // -1: not given (a trade then counts the shift length)
    LeaveKind leave = LeaveKind::Vacation;
    QString note;
    StDate from = BadDate;    // kelly-moved: the Kelly day it moves away from
    QJsonObject unknown;      // fields this version does not know, written back as read
};

struct MemberPlan {
    QString name;
    QChar platoon;            // one of the schedule's letters
    Tenths shiftTenths = 240; // the hours of one shift day
    int periodDays = 28;
    StDate periodStart = BadDate;
    bool hasKelly = false;
    int kellyEvery = 0;       // every Nth scheduled shift of the platoon
    StDate kellyFirst = BadDate;
    QList<DutyChange> changes; // in the file's order
    QJsonObject unknown;       // top-level fields this version does not know
    QJsonObject unknownWorkPeriod, unknownKelly;

    // A plan nobody made: the calendar shows nothing of it.
    bool isEmpty() const { return platoon.isNull(); }
};

// ---- the file --------------------------------------------------------------------
struct MemberPlanRead {
    bool ok = false;
    MemberPlan plan; // also when only the checks refused it (ok false): for a window to show it for mending
    QString error; // what is wrong, for a person: "line 3: ..." or "the platoon Q ..."
};
// Parses and checks the file's bytes (at most MaxMemberFileBytes, nesting
// bounded); a plan that does not fit the schedule is refused with a message.
MemberPlanRead ParseMemberPlan(const QByteArray &bytes, const ShiftSchedule &schedule);
// The file's bytes: version 1, unknown fields kept, dates YYYY-MM-DD, hours
// with one decimal only where they have one.
QByteArray SerializeMemberPlan(const MemberPlan &plan);
// Reads a file: a missing file is an empty plan and ok.
MemberPlanRead ReadMemberPlanFile(const QString &path, const ShiftSchedule &schedule);
// Safe save (temporary file beside it, rename, folder synced); a read-only
// file is never written. Empty error: written.
QString WriteMemberPlanFile(const QString &path, const MemberPlan &plan);

// Every problem of a plan against the schedule, one line each, empty when
// the plan is sound: platoon not in the schedule, dates outside 1600..3999,
// work period outside 7..28 days, hours negative or absurd, the Kelly day
// not a shift day, a change on a day it does not fit (a trade off, leave or
// Kelly move onto a day the member is not scheduled; a trade worked on a
// day the member is; two changes on one day that do not go together).
QStringList CheckMemberPlan(const MemberPlan &plan, const ShiftSchedule &schedule);

// ---- the member's days ------------------------------------------------------------
struct MemberDay {
    bool scheduled = false;   // the member's platoon is on duty
    bool kelly = false;       // a scheduled shift that is a Kelly day (after moves)
    bool leave = false;
    LeaveKind leaveKind = LeaveKind::Vacation;
    bool tradedOff = false;   // a colleague works the member's shift
    Tenths tradeOffTenths = 0;
    Tenths tradeOffLeftTenths = 0; // traded off in part: the hours of the shift the member still works
    bool tradeWorked = false; // the member works a colleague's shift
    Tenths tradeWorkedTenths = 0;
    Tenths overtimeTenths = 0;
    Tenths holdoverTenths = 0;

    // At the station: an own shift not given away (or given away in part
    // only), a trade worked, overtime or holdover.
    bool works() const
    {
        return (scheduled && !kelly && !leave && (!tradedOff || tradeOffLeftTenths > 0)) || tradeWorked
               || overtimeTenths > 0 || holdoverTenths > 0;
    }
    // A scheduled day the member is off: Kelly, leave or traded off.
    bool scheduledOff() const { return scheduled && (kelly || leave || tradedOff); }
};

struct PeriodHours {
    StDate start = BadDate, end = BadDate; // end: the period's last day
    int days = 0;
    Tenths scheduled = 0, onDuty = 0, flsa = 0, threshold = 0, over = 0;
};

struct TradeBalance {
    QString colleague;
    int shiftsWorkedFor = 0;  // the member worked for the colleague (trade-worked)
    Tenths hoursWorkedFor = 0;
    int shiftsWorkedBy = 0;   // the colleague worked for the member (trade-off)
    Tenths hoursWorkedBy = 0;
    // > 0: the colleague owes the member these hours; < 0: the member owes.
    Tenths owedToMember() const { return hoursWorkedFor - hoursWorkedBy; }
};

// The plan laid over the schedule. Cheap to ask day by day; made again when
// the plan or the schedule changes.
class MemberDuty {
public:
    MemberDuty() = default;
    MemberDuty(const MemberPlan &plan, const ShiftSchedule &schedule);

    bool isEmpty() const { return m_plan.isEmpty(); }
    const MemberPlan &plan() const { return m_plan; }

    MemberDay day(StDate day) const;
    // Is the day the member's Kelly day by the rule alone (before moves)?
    bool kellyByRule(StDate day) const;
    // day(d).scheduled and day(d).kelly without looking at the day's other
    // changes (cheap however many changes a day holds).
    bool shiftDay(StDate day) const { return isShiftDay(day); }
    bool kellyDay(StDate day) const;

    // The 7(k) threshold of a work period of `days` days (fire protection):
    // the nearest whole hour of 212 × days / 28.
    static Tenths thresholdTenths(int days);
    // One row per work period that overlaps [from, to], whole periods.
    QList<PeriodHours> hours(StDate from, StDate to) const;
    // Trades per colleague over [from, to], by name.
    QList<TradeBalance> balance(StDate from, StDate to) const;
    // The trades of the whole work periods that overlap [from, to], as the
    // hours table shows them: what the report's balance adds up. `first`
    // and `last`, when given, get the days it covers.
    QList<TradeBalance> periodBalance(StDate from, StDate to, StDate *first = nullptr, StDate *last = nullptr) const;

private:
    MemberPlan m_plan;
    ShiftSchedule m_schedule;
    // ... (the implementation adds what it needs: change index by day, the
    // platoon's shift days per rotation, moved Kelly days)
    struct DatedChange {
        StDate date;
        int index; // into m_plan.changes
    };
    bool isShiftDay(StDate day) const;
    qint64 shiftOrdinal(StDate day) const; // the platoon's shift days from the start before `day`
    int m_rotationLength = 0;
    qint64 m_shiftsPerCycle = 0;
    std::vector<qint64> m_shiftsBefore; // per rotation position: the platoon's shifts before it
    bool m_kellyRule = false;
    qint64 m_kellyBase = 0;              // shiftOrdinal(kellyFirst)
    std::vector<DatedChange> m_byDate;   // the changes by date, file order within a day
    std::vector<StDate> m_movedAway, m_movedTo; // kelly-moved: from, date (sorted)
};

// "24", "2.5": hours with one decimal only where they have one.
QString TenthsText(Tenths t);
// The hours table as CSV: header
// period_start,period_end,days,scheduled_hours,on_duty_hours,flsa_hours,threshold_hours,over_hours
// then one row per period, dates YYYY-MM-DD, lines ending "\n".
QByteArray HoursCsv(const QList<PeriodHours> &rows);
// The trade balance as lines for a person ("Colleague 1: worked for them 1 shift (24 h), ...").
QStringList BalanceLines(const QList<TradeBalance> &rows);

// What the member's reports and exports say while there is no plan.
inline constexpr const char *NoDutyPlanMessage = "No duty plan yet: make one with Settings > My Duty...";

} // namespace Core
