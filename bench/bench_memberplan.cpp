// The member's hours report: ten years of a 24/48 rotation with 2,000
// changes (trades both ways, leave, overtime, holdovers, moved Kelly days),
// from the plan to the table, the balance and the CSV. Goal: well under 50 ms.
#include "core/MemberPlan.h"

#include <benchmark/benchmark.h>

using namespace Core;

namespace {

StDate D(int y, int m, int d) { return QDateToStDate(QDate(y, m, d)); }

ShiftSchedule rotationABC()
{
    ShiftSchedule s;
    s.NumberOfPlatoons = 3;
    s.DaysInRotation = 3;
    s.ShiftRotation = QStringLiteral("ABC");
    s.StartDate = D(2026, 12, 2);
    return s;
}

// A plan a busy member keeps for ten years: on the B platoon, a Kelly day
// every 7th shift, and 200 changes a year spread over the shifts and days off.
MemberPlan busyPlan(const ShiftSchedule &s, int periodDays)
{
    MemberPlan p;
    p.name = QStringLiteral("Member");
    p.platoon = QLatin1Char('B');
    p.periodDays = periodDays;
    p.periodStart = D(2027, 1, 1);
    p.hasKelly = true;
    p.kellyEvery = 7;
    StDate first = D(2027, 1, 1);
    while (s.PlatoonOnDuty(first) != QLatin1Char('B'))
        ++first;
    p.kellyFirst = first;
    const MemberDuty rule(p, s);
    const QStringList colleagues = {QStringLiteral("Avery"), QStringLiteral("Blake"), QStringLiteral("Casey"),
                                    QStringLiteral("Drew"), QStringLiteral("Emery"), QStringLiteral("Finley")};
    int shift = 0, off = 0, n = 0;
    for (StDate d = first; p.changes.size() < 2000; ++d, ++n) {
        DutyChange c;
        c.date = d;
        if (rule.shiftDay(d)) {
            if (rule.kellyByRule(d)) {
                if (shift % 5 == 0) { // every fifth Kelly day is moved to the next shift
                    c.kind = ChangeKind::KellyMoved;
                    c.from = d;
                    c.date = d + 3;
                    p.changes.append(c);
                    d += 3;
                }
                continue;
            }
            switch (shift++ % 6) {
            case 0:
                c.kind = ChangeKind::TradeOff;
                c.with = colleagues[n % colleagues.size()];
                break;
            case 1:
                c.kind = ChangeKind::Leave;
                c.leave = LeaveKind(n % 4);
                break;
            case 2:
                c.kind = ChangeKind::Holdover;
                c.hours = 10 + n % 30;
                break;
            case 3:
                c.kind = ChangeKind::Overtime;
                c.hours = 40 + n % 80;
                c.note = QStringLiteral("Call-back");
                break;
            case 4:
                c.kind = ChangeKind::Holdover;
                c.hours = 5;
                break;
            default: // part of a shift
                c.kind = ChangeKind::TradeOff;
                c.with = colleagues[(n / 3) % colleagues.size()];
                c.hours = 120;
                break;
            }
        } else {
            if (off++ % 2 != 0)
                continue;
            c.kind = off % 4 == 1 ? ChangeKind::TradeWorked : ChangeKind::Overtime;
            if (c.kind == ChangeKind::TradeWorked)
                c.with = colleagues[(n / 2) % colleagues.size()];
            else
                c.hours = 80;
        }
        p.changes.append(c);
    }
    return p;
}

void hoursReport(benchmark::State &state, int periodDays)
{
    const ShiftSchedule s = rotationABC();
    const MemberPlan plan = busyPlan(s, periodDays);
    const QStringList problems = CheckMemberPlan(plan, s);
    if (!problems.isEmpty()) {
        state.SkipWithError(problems.first().toUtf8().constData());
        return;
    }
    const StDate from = D(2027, 1, 1), to = D(2036, 12, 31);
    if (plan.changes.last().date > to) {
        state.SkipWithError("the changes do not fit in ten years");
        return;
    }
    for (auto _ : state) {
        // What the report window and the command line do: lay the plan over
        // the schedule, then the table, the balance, the CSV.
        const MemberDuty duty(plan, s);
        const QList<PeriodHours> rows = duty.hours(from, to);
        const QList<TradeBalance> balance = duty.balance(from, to);
        benchmark::DoNotOptimize(HoursCsv(rows));
        benchmark::DoNotOptimize(BalanceLines(balance));
    }
    state.counters["changes"] = double(plan.changes.size());
}

void BM_MemberHoursTenYears7(benchmark::State &state) { hoursReport(state, 7); }
void BM_MemberHoursTenYears28(benchmark::State &state) { hoursReport(state, 28); }

// A year of days as the month grid and the annual window ask for them: as
// cheap in 3999 as next to the plan's first Kelly day (the rotation's
// arithmetic, no walk from there).
void dayLookups(benchmark::State &state, int year)
{
    const ShiftSchedule s = rotationABC();
    const MemberDuty duty(busyPlan(s, 14), s);
    const StDate first = D(year, 1, 1), last = D(year, 12, 31);
    for (auto _ : state) {
        int working = 0;
        for (StDate d = first; d <= last; ++d)
            working += duty.day(d).works() ? 1 : 0;
        benchmark::DoNotOptimize(working);
    }
    state.SetItemsProcessed(state.iterations() * (last - first + 1));
}
void BM_MemberDaysYear2030(benchmark::State &state) { dayLookups(state, 2030); }
void BM_MemberDaysYear3999(benchmark::State &state) { dayLookups(state, 3999); }

// Reading the same plan's file, checks included.
void BM_MemberPlanParse2000(benchmark::State &state)
{
    const ShiftSchedule s = rotationABC();
    const QByteArray bytes = SerializeMemberPlan(busyPlan(s, 14));
    for (auto _ : state) {
        const MemberPlanRead read = ParseMemberPlan(bytes, s);
        if (!read.ok) {
            state.SkipWithError(read.error.toUtf8().constData());
            return;
        }
        benchmark::DoNotOptimize(read.plan.changes.size());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace

BENCHMARK(BM_MemberHoursTenYears7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemberHoursTenYears28)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemberDaysYear2030)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemberDaysYear3999)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemberPlanParse2000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
