// The member's plan file: any bytes are refused with a message or give a
// plan that fits the schedule; such a plan is written back in a form that
// reads back as itself, and its hours per work period are whole periods
// laid end to end with no negative hours.
//   input: one byte choosing the schedule, then the file.
#include "FuzzCheck.h"
#include "core/MemberPlan.h"

#include <algorithm>

using namespace Core;

namespace {

ShiftSchedule scheduleFor(uint8_t pick)
{
    ShiftSchedule s; // the built-in 24-day rotation from 1975
    if (pick % 3 == 1) {
        s.ShiftRotation = QStringLiteral("ABC");
        s.DaysInRotation = 3;
        s.StartDate = QDateToStDate(QDate(2026, 12, 2));
    } else if (pick % 3 == 2) {
        s.ShiftRotation = QStringLiteral("AABBCC");
        s.DaysInRotation = 6;
        s.StartDate = QDateToStDate(QDate(2027, 3, 1));
    }
    return s;
}

void checkHours(const MemberDuty &duty, StDate from, StDate to)
{
    const QList<PeriodHours> rows = duty.hours(from, to);
    const MemberPlan &p = duty.plan();
    FUZZ_CHECK(!rows.isEmpty(), "a sound plan has a work period on every day");
    FUZZ_CHECK(rows.first().start <= from && rows.last().end >= to, "the periods cover the range");
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const PeriodHours &r = rows[i];
        FUZZ_CHECK(r.days == p.periodDays && r.end == r.start + r.days - 1, "a row is one whole period");
        FUZZ_CHECK(i == 0 || r.start == rows[i - 1].end + 1, "the periods follow each other");
        FUZZ_CHECK(r.scheduled >= 0 && r.onDuty >= 0 && r.flsa >= 0 && r.over >= 0, "no negative hours");
        FUZZ_CHECK(r.over == std::max<Tenths>(0, r.flsa - r.threshold), "over is what lies above the threshold");
        FUZZ_CHECK(r.threshold == MemberDuty::thresholdTenths(r.days), "the threshold is the period's");
    }
    const QByteArray csv = HoursCsv(rows);
    FUZZ_CHECK(csv.count('\n') == rows.size() + 1, "one CSV line a period, after the header");
    for (const TradeBalance &b : duty.balance(from, to))
        FUZZ_CHECK(b.hoursWorkedFor >= 0 && b.hoursWorkedBy >= 0, "trade hours are not negative");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const ShiftSchedule schedule = scheduleFor(data[0]);
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const MemberPlanRead read = ParseMemberPlan(bytes, schedule);
    if (!read.ok) {
        FUZZ_CHECK(!read.error.isEmpty(), "a refused file says why");
        // A plan refused by its checks only is laid over the schedule
        // without harm (a window shows it for mending).
        const MemberDuty duty(read.plan, schedule);
        if (read.plan.periodStart != BadDate)
            duty.hours(read.plan.periodStart, std::min<StDate>(MaxStDate, read.plan.periodStart + 60));
        return 0;
    }
    FUZZ_CHECK(read.error.isEmpty(), "a file read has no error");
    FUZZ_CHECK(CheckMemberPlan(read.plan, schedule).isEmpty(), "a plan read fits the schedule");

    const QByteArray written = SerializeMemberPlan(read.plan);
    const MemberPlanRead again = ParseMemberPlan(written, schedule);
    FUZZ_CHECK(again.ok, "a plan written reads back");
    FUZZ_CHECK(SerializeMemberPlan(again.plan) == written, "a plan written reads back as itself");
    FUZZ_CHECK(again.plan.changes.size() == read.plan.changes.size(), "every change is written");

    if (read.plan.isEmpty())
        return 0;
    const MemberDuty duty(read.plan, schedule);
    const StDate start = read.plan.periodStart;
    checkHours(duty, std::max<StDate>(MinStDate, start - 40), std::min<StDate>(MaxStDate, start + 120));
    return 0;
}
