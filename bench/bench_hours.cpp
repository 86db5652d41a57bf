// Reports > Hours... over ten years of 27-day work periods with 2,000
// changes (trades both ways with seven colleagues, overtime, holdovers):
// the report's numbers alone (hours per period and the trade balance), a
// new range typed into the window until its table and bars are filled, and
// the printed pages laid out on the recording canvas.
#include "calendar/Main.h"
#include "calendar/Program.h"
#include "printing/Hours.h"
#include "printing/HoursReport.h"
#include "printing/RecordingCanvas.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>

#include <benchmark/benchmark.h>

using namespace Core;
using namespace Tarnwick;

namespace {

StDate D(int y, int m, int d) { return QDateToStDate(QDate(y, m, d)); }

const QByteArray Schedule = "[Shift Schedule]\nNumberOfPlatoons=3\nDaysInRotation=3\nShiftRotation=ABC\n"
                            "StartDate=1/1/2027\n";
const StDate From = D(2027, 1, 1), To = D(2036, 12, 31);

// Platoon B of A, B, C from 1 January 2027: days 1, 4, 7, ... after it.
bool onDuty(StDate day) { return (day - From) % 3 == 1; }

MemberPlan tenYears()
{
    MemberPlan p;
    p.name = QStringLiteral("Member");
    p.platoon = QLatin1Char('B');
    p.shiftTenths = 240;
    p.periodDays = 27;
    p.periodStart = From;
    // 2,000 days of the 3,652 carry one change each.
    int n = 0;
    for (StDate day = From; day <= To && n < 2000; ++day) {
        if ((day - From) % 9 == 8)
            continue;
        DutyChange c;
        c.date = day;
        const QString colleague = QStringLiteral("Colleague %1").arg(n % 7 + 1);
        if (onDuty(day)) {
            c.kind = n % 2 ? ChangeKind::TradeOff : ChangeKind::Holdover;
            c.with = c.kind == ChangeKind::TradeOff ? colleague : QString();
            c.hours = c.kind == ChangeKind::Holdover ? 15 : -1;
        } else {
            c.kind = n % 2 ? ChangeKind::TradeWorked : ChangeKind::Overtime;
            c.with = c.kind == ChangeKind::TradeWorked ? colleague : QString();
            c.hours = c.kind == ChangeKind::Overtime ? 120 : -1;
        }
        p.changes << c;
        ++n;
    }
    return p;
}

ShiftSchedule abc()
{
    ShiftSchedule s;
    s.ShiftRotation = QStringLiteral("ABC");
    s.DaysInRotation = 3;
    s.NumberOfPlatoons = 3;
    s.StartDate = From;
    return s;
}

void BM_HoursReportNumbers(benchmark::State &state)
{
    const MemberDuty duty(tenYears(), abc());
    for (auto _ : state) {
        const HoursReport report = MakeHoursReport(duty, From, To);
        benchmark::DoNotOptimize(report.rows.size());
    }
}
BENCHMARK(BM_HoursReportNumbers)->Unit(benchmark::kMillisecond);

void BM_HoursWindowNewRange(benchmark::State &state)
{
    QTemporaryDir dir;
    StartupOptions o;
    o.CmdScheduleFile = dir.filePath(QStringLiteral("Tarnwick.ini"));
    QFile ini(o.CmdScheduleFile);
    if (!ini.open(QIODevice::WriteOnly) || ini.write(Schedule) != Schedule.size()) {
        state.SkipWithError("cannot write the schedule file");
        return;
    }
    ini.close();
    o.CmdEventFile = dir.filePath(QStringLiteral("Crew.cds"));
    o.CmdDateText = QStringLiteral("1/12/2027");
    TarnwickProgram program(o, QStringLiteral("/opt/tk/Tarnwick"), StandardDataFolderCandidates());
    program.open(D(2027, 1, 12));
    program.main().show();
    if (!program.document().setMemberPlan(tenYears()).ok) {
        state.SkipWithError("the plan was not taken");
        return;
    }
    program.main().MReportsHours->trigger();
    THoursForm *w = program.hours();
    w->eFrom->setText(QStringLiteral("1/1/2027"));
    QCoreApplication::processEvents();
    bool longer = true;
    for (auto _ : state) {
        // Typed, then left: the window reads the range and fills its tables.
        w->eTo->setText(longer ? QStringLiteral("12/31/2036") : QStringLiteral("12/1/2036"));
        emit w->eTo->editingFinished();
        longer = !longer;
        benchmark::DoNotOptimize(w->tblHours->rowCount());
    }
    state.counters["rows"] = w->tblHours->rowCount();
    (void)program.end();
}
BENCHMARK(BM_HoursWindowNewRange)->Unit(benchmark::kMillisecond);

void BM_HoursPagesLaidOut(benchmark::State &state)
{
    const HoursReport report = MakeHoursReport(MemberDuty(tenYears(), abc()), From, To);
    const PrinterGeometry g = MakePrinterGeometry(600, 600, 5100, 6600, 5100, 6600, {500, 500, 500, 500}, false);
    const Settings settings;
    int pages = 0;
    for (auto _ : state) {
        RecordingCanvas canvas(600);
        PrintHoursPages(report, g, settings, canvas);
        pages = canvas.pageCount();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_HoursPagesLaidOut)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Offscreen, with throw-away data folders: the window searches for its
    // data folder and must not create one in the user's home.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
