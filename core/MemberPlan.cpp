#include "core/MemberPlan.h"

// First cut: the declarations link; the arithmetic and the file follow.
namespace Core {

QString ChangeKindText(ChangeKind) { return {}; }
bool ChangeKindFromText(const QString &, ChangeKind &) { return false; }
QString LeaveKindText(LeaveKind) { return {}; }
bool LeaveKindFromText(const QString &, LeaveKind &) { return false; }
MemberPlanRead ParseMemberPlan(const QByteArray &, const ShiftSchedule &) { return {}; }
QByteArray SerializeMemberPlan(const MemberPlan &) { return {}; }
MemberPlanRead ReadMemberPlanFile(const QString &, const ShiftSchedule &) { return {}; }
QString WriteMemberPlanFile(const QString &, const MemberPlan &) { return QStringLiteral("not written"); }
QStringList CheckMemberPlan(const MemberPlan &, const ShiftSchedule &) { return {}; }

MemberDuty::MemberDuty(const MemberPlan &plan, const ShiftSchedule &schedule) : m_plan(plan), m_schedule(schedule) {}
MemberDay MemberDuty::day(StDate) const { return {}; }
bool MemberDuty::kellyByRule(StDate) const { return false; }
Tenths MemberDuty::thresholdTenths(int) { return 0; }
QList<PeriodHours> MemberDuty::hours(StDate, StDate) const { return {}; }
QList<TradeBalance> MemberDuty::balance(StDate, StDate) const { return {}; }
QString TenthsText(Tenths) { return {}; }
QByteArray HoursCsv(const QList<PeriodHours> &) { return {}; }
QStringList BalanceLines(const QList<TradeBalance> &) { return {}; }

} // namespace Core
