// A year of monthly pages as a user waits for it: the whole tarnwick process
// (start, schedule and event file, twelve pages at 600 dpi into a PDF) side
// by side with pcal writing the same twelve months with the same events as
// PostScript, turned into PDF by ps2pdf. Run bench/setup-print-bench.sh once
// to install the reference. Counters: the PDF's size in bytes.
#include "events/EventFile.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

using namespace Core;

extern char **environ;

using namespace Tarnwick;

namespace {

struct Fixture {
    QTemporaryDir dir;
    QString ini, cds, pcalFile;
    Fixture()
    {
        ini = dir.filePath(QStringLiteral("crew.ini"));
        cds = dir.filePath(QStringLiteral("crew.cds"));
        pcalFile = dir.filePath(QStringLiteral("crew.pcal"));
        QFile f(ini);
        if (f.open(QIODevice::WriteOnly))
            f.write("[Shift Schedule]\r\nNumberOfPlatoons=3\r\nDaysInRotation=24\r\n"
                    "ShiftRotation=ACABABABCBCACACABABCBCBC\r\nStartDate=1/1/2020\r\n"
                    "[Config]\r\nPrnPltLegend=1\r\nTitle=Station 12 - Engine 4\r\n");
        // A crew's year: training, inspections, birthdays and trades on
        // about two days a week, each with its own text.
        const char *kinds[] = {"Hose test", "Pump drill", "Hydrant check", "EMS refresher", "Shift trade with",
                               "Inspection", "Birthday of", "Ladder drill", "Station tour", "Truck service"};
        const char *names[] = {"Alvarez", "Brooks", "Chen", "Dubois", "Evans", "Fischer", "Garcia", "Haddad"};
        std::vector<EventRecord> records;
        QFile pf(pcalFile);
        pf.open(QIODevice::WriteOnly);
        QTextStream pcal(&pf);
        int n = 0;
        for (int day = 1; day <= 365; day += (n % 3 == 0 ? 2 : 5)) {
            const StDate date = DMYToStDate(1, 1, 2025, 0) + day - 1;
            for (int k = 0; k < 1 + (n % 2); ++k, ++n) {
                EventRecord r;
                r.date = date;
                r.msg = QStringLiteral("%1 %2 #%3").arg(QLatin1String(kinds[n % 10]), QLatin1String(names[n % 8])).arg(n);
                r.pri = QString::number(1 + k);
                records.push_back(r);
                const DMY d = StDateToDMY(date);
                pcal << d.month << '/' << d.day << '/' << d.year << ' ' << r.msg << '\n';
            }
        }
        EventFile::write(cds, records, EvtRptName, nullptr);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

qint64 runShell(const QString &command, const QString &pdf)
{
    QFile::remove(pdf);
    if (std::system(command.toLocal8Bit().constData()) != 0)
        return -1;
    return QFileInfo(pdf).size();
}

// Times `command` writing `pdf` once an iteration, the file's size as a counter.
void timeShell(benchmark::State &state, const QString &command, const QString &pdf, const char *failure)
{
    qint64 size = 0;
    for (auto _ : state) {
        size = runShell(command, pdf);
        if (size <= 0) {
            state.SkipWithError(failure);
            return;
        }
    }
    state.counters["pdf_bytes"] = static_cast<double>(size);
}

QString quoted(const QString &path) { return QLatin1Char('\'') + path + QLatin1Char('\''); }

void BM_TarnwickMonthlyYear(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString pdf = f.dir.filePath(QStringLiteral("tarnwick.pdf"));
    const QString command =
        QStringLiteral("env -u DISPLAY -u QT_QPA_PLATFORM %1 --print monthly --pdf %2 --ini %3 --events %4 "
                       "--from 2025-01 --to 2025-12 >/dev/null 2>&1")
            .arg(quoted(QStringLiteral(TK_TARNWICK)), quoted(pdf), quoted(f.ini), quoted(f.cds));
    timeShell(state, command, pdf, "tarnwick --print failed");
}
BENCHMARK(BM_TarnwickMonthlyYear)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Runs a program and waits for it; its own peak memory in kB, -1 on failure.
long runMeasured(const QStringList &args)
{
    std::vector<QByteArray> bytes;
    for (const QString &a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

// The organizer as a crew prints it: the whole process for a month (31
// days) and for a year (1 January .. 31 December 2025: 373 pages with the
// blank backs), with the year's events. Counters: pages per second, the
// PDF's size and the process's peak memory, which should not grow with the
// number of pages.
void BM_TarnwickOrganizer(benchmark::State &state)
{
    Fixture &f = fixture();
    const bool year = state.range(0) == 12;
    const QString pdf = f.dir.filePath(QStringLiteral("organizer.pdf"));
    const QStringList args = {QStringLiteral(TK_TARNWICK), QStringLiteral("--print"), QStringLiteral("organizer"),
                              QStringLiteral("--pdf"), pdf, QStringLiteral("--ini"), f.ini,
                              QStringLiteral("--events"), f.cds, QStringLiteral("--from"), QStringLiteral("2025-01-01"),
                              QStringLiteral("--to"), year ? QStringLiteral("2025-12-31") : QStringLiteral("2025-01-31")};
    qunsetenv("DISPLAY");
    qunsetenv("QT_QPA_PLATFORM");
    const int pages = year ? 366 + 7 : 32 + 1; // to an even day, a blank back after each odd month end
    long rss = 0;
    for (auto _ : state) {
        QFile::remove(pdf);
        rss = runMeasured(args);
        if (rss < 0) {
            state.SkipWithError("tarnwick --print organizer failed");
            return;
        }
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(pages) * state.iterations(),
                                                       benchmark::Counter::kIsRate);
    state.counters["pdf_bytes"] = static_cast<double>(QFileInfo(pdf).size());
    state.counters["peak_rss_kB"] = static_cast<double>(rss);
}
BENCHMARK(BM_TarnwickOrganizer)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// One page from a schedule file whose numbers sit at the top of 32 bits
// (title band, offsets, Skoshi, gutter), with percentages and font sizes of
// 100000 and a title of a million characters: what the reader clamps and
// the font fit halves down from. Arg: 0 monthly, 1 annual, 2 wallet.
void BM_TarnwickHostileSettingsPage(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString ini = f.dir.filePath(QStringLiteral("hostile.ini"));
    {
        QByteArray text = "[Shift Schedule]\r\nNumberOfPlatoons=3\r\nDaysInRotation=3\r\nShiftRotation=ABC\r\n"
                          "StartDate=1/1/2020\r\n[Config]\r\nCenterDate=0\r\nPercent=100000\r\nPercentS=100000\r\n";
        for (const char *key : {"TitleHeight", "Gutter", "Skoshi", "POffsetL", "POffsetT", "LOffsetL", "LOffsetT",
                                "WalPortTop", "WalPortLeft", "BCOffset", "FormWidth", "FormHeight"})
            text += key + QByteArray("=2147483647\r\n");
        text += "Title=" + QByteArray(1000 * 1000, 'W') + "\r\n[Fonts]\r\n";
        for (const char *font : {"Ttl", "Hdr", "MaxH", "Cal", "MaxC", "Msg", "MaxM", "DOW", "MaxD", "Wal"})
            text += font + QByteArray("FontSize=100000\r\n");
        QFile out(ini);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) {
            state.SkipWithError("cannot write the schedule file");
            return;
        }
    }
    static const char *const formats[] = {"monthly", "annual", "wallet"};
    const QString pdf = f.dir.filePath(QStringLiteral("hostile.pdf"));
    const QString command =
        QStringLiteral("env -u DISPLAY -u QT_QPA_PLATFORM %1 --print %2 --pdf %3 --ini %4 --events %5 "
                       "--from 2025-03 >/dev/null 2>&1")
            .arg(quoted(QStringLiteral(TK_TARNWICK)), QLatin1String(formats[state.range(0)]), quoted(pdf), quoted(ini),
                 quoted(f.cds));
    timeShell(state, command, pdf, "tarnwick --print failed");
}
BENCHMARK(BM_TarnwickHostileSettingsPage)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_PcalPs2pdfYear(benchmark::State &state)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pcal")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("ps2pdf")).isEmpty()) {
        state.SkipWithError("pcal or ps2pdf missing: run bench/setup-print-bench.sh");
        return;
    }
    Fixture &f = fixture();
    const QString pdf = f.dir.filePath(QStringLiteral("pcal.pdf"));
    const QString command = QStringLiteral("pcal -f %1 1 2025 12 2>/dev/null | ps2pdf - %2 >/dev/null 2>&1")
                                .arg(quoted(f.pcalFile), quoted(pdf));
    timeShell(state, command, pdf, "pcal | ps2pdf failed");
}
BENCHMARK(BM_PcalPs2pdfYear)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
