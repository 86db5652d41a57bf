// Start-up to the first painted window, timed as whole processes, side by
// side in the same run with an anchor: a bare Qt window with a menu bar and
// one line of text. Each round starts the anchor and the three programs in
// turn (offscreen, ending after their first paint), so load on the machine
// falls on all of them alike; wall-clock and processor times are reported,
// and the time from start to the first painted window (`_painted_`), which
// leaves out the program's end.
// Goals: tarnwick <= 1.2 x anchor, vendal and morvane <= 1.1 x anchor.
// The calendar starts twice per round: with a heavy user's events (three a
// day, every day) and with a more usual number (eight a month).
#include "core/DayNumbers.h"
#include "events/EventFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <map>
#include <vector>

#include <benchmark/benchmark.h>

using namespace Core;

using namespace Tarnwick;

namespace {

struct Program {
    const char *name;
    QString path;
    QStringList arguments;
    const QProcessEnvironment *env;
};

enum class EventLoad { ThreeADay, EightAMonth };

// A user's data folder: a schedule file shown in a large window and three
// years of events, each with its own text.
void makeHome(const QString &home, EventLoad load = EventLoad::ThreeADay)
{
    const QString data = home + QStringLiteral("/.local/share/Bramholt/Tarnwick6");
    QDir().mkpath(data);
    QDir().mkpath(home + QStringLiteral("/.config"));
    QFile ini(data + QStringLiteral("/Tarnwick.ini"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[Shift Schedule]\r\nNumberOfPlatoons=3\r\nDaysInRotation=24\r\n"
                  "ShiftRotation=ACABABABCBCACACABABCBCBC\r\nStartDate=1/1/2020\r\n"
                  "[Config]\r\nFormWidth=1000\r\nFormHeight=760\r\nCenterDate=0\r\n");
    ini.close();
    QRandomGenerator rng(7);
    std::vector<EventRecord> events;
    for (StDate d = DMYToStDate(1, 1, 2019, 0); d <= DMYToStDate(31, 12, 2021, 0); ++d)
        for (int i = 0; i < 3; ++i) {
            if (load == EventLoad::EightAMonth && (i > 0 || rng.bounded(30) >= 8))
                continue;
            QString text;
            const int length = 5 + int(rng.bounded(36));
            while (text.size() < length)
                text += QChar(char16_t(rng.bounded(4) == 0 ? u' ' : u'a' + rng.bounded(26)));
            events.push_back({d, QStringLiteral("E") + text.trimmed(), QString::number(i + 1), std::nullopt});
        }
    QString error;
    EventFile::write(data + QStringLiteral("/tarnwick.cds"), events, EvtRptName, &error);
}

struct Run {
    double wallMs = -1;    // from start to exit
    double cpuMs = -1;     // user and system time of the process
    double paintedMs = -1; // from start to the first painted window
};

double monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The moment the program reported in its standard error (see
// gui/FirstPaintReport.h), or -1.
double reportedPaint(const QByteArray &errors)
{
    const QByteArray tag = "first-paint-ms ";
    for (const QByteArray &line : errors.split('\n'))
        if (line.startsWith(tag)) {
            bool ok = false;
            const double ms = line.mid(tag.size()).trimmed().toDouble(&ok);
            return ok ? ms : -1;
        }
    return -1;
}

// Starts the program and waits for it; the processor time comes from the
// child's own accounting, which other work on the machine does not inflate.
Run runOnce(const Program &p, const QProcessEnvironment &env)
{
    std::vector<QByteArray> argStore{p.path.toLocal8Bit()};
    for (const QString &a : p.arguments)
        argStore.push_back(a.toLocal8Bit());
    std::vector<QByteArray> envStore;
    for (const QString &e : env.toStringList())
        envStore.push_back(e.toLocal8Bit());
    std::vector<char *> argv, envp;
    for (QByteArray &a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (QByteArray &e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // Standard error comes back through a pipe: the paint report is in it.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    const double started = monotonicMs();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]); // the child holds the write end; reading ends when it exits
    QByteArray errors;
    if (spawned == 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                errors.append(buffer, n);
    }
    close(pipeFds[0]);
    if (spawned != 0)
        return {};
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    Run r;
    r.wallMs = monotonicMs() - started;
    const double painted = reportedPaint(errors);
    if (painted >= started)
        r.paintedMs = painted - started;
    r.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return r;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

static void BM_StartupToFirstPaint(benchmark::State &state)
{
    QTemporaryDir dir, usualDir;
    const QString home = dir.path(), usualHome = usualDir.path();
    makeHome(home);
    makeHome(usualHome, EventLoad::EightAMonth);
    const QString data = home + QStringLiteral("/.local/share/Bramholt/Tarnwick6");
    auto environment = [](const QString &home) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
        env.insert(QStringLiteral("TK_QUIT_AFTER_FIRST_PAINT"), QStringLiteral("report"));
        return env;
    };
    const QProcessEnvironment env = environment(home), usualEnv = environment(usualHome);
    const std::vector<Program> programs = {
        {"anchor", QStringLiteral(TK_ANCHOR_WINDOW), {}, &env},
        {"tarnwick", QStringLiteral(TK_TARNWICK), {QStringLiteral("8/12/2020")}, &env},
        {"tarnwick_usual", QStringLiteral(TK_TARNWICK), {QStringLiteral("8/12/2020")}, &usualEnv},
        {"vendal", QStringLiteral(TK_VENDAL), {data + QStringLiteral("/Tarnwick.ini")}, &env},
        {"morvane", QStringLiteral(TK_MORVANE), {QStringLiteral("/I") + data + QStringLiteral("/Tarnwick.ini"),
                                                 QStringLiteral("/O") + home}, &env},
    };
    // One start each before timing: the file system caches are warm for all.
    for (const Program &p : programs)
        runOnce(p, *p.env);
    std::map<std::string, std::vector<double>> wall, cpu, painted;
    for (auto _ : state) {
        for (const Program &p : programs) {
            const Run r = runOnce(p, *p.env);
            if (r.wallMs < 0 || r.paintedMs < 0) {
                state.SkipWithError((std::string(p.name) + " did not start, paint and end cleanly").c_str());
                return;
            }
            wall[p.name].push_back(r.wallMs);
            cpu[p.name].push_back(r.cpuMs);
            painted[p.name].push_back(r.paintedMs);
        }
        state.SetIterationTime(wall["tarnwick"].back() / 1000.0);
    }
    // Medians; _x is the ratio to the anchor (wall clock, processor time,
    // start to painted window).
    const double anchorWall = median(wall["anchor"]), anchorCpu = median(cpu["anchor"]),
                 anchorPainted = median(painted["anchor"]);
    for (const Program &p : programs) {
        const std::string n = p.name;
        state.counters[n + "_ms"] = median(wall[n]);
        state.counters[n + "_cpu_ms"] = median(cpu[n]);
        state.counters[n + "_painted_ms"] = median(painted[n]);
        if (n != "anchor") {
            state.counters[n + "_x"] = median(wall[n]) / anchorWall;
            state.counters[n + "_cpu_x"] = median(cpu[n]) / anchorCpu;
            state.counters[n + "_painted_x"] = median(painted[n]) / anchorPainted;
        }
    }
}
BENCHMARK(BM_StartupToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(25);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // --make-home DIR [--eight-a-month] writes the user's folder the rounds
    // use, for profiling one program by hand (HOME and XDG_*_HOME pointing
    // into DIR).
    if ((argc == 3 || argc == 4) && QByteArray(argv[1]) == "--make-home") {
        const bool usual = argc == 4 && QByteArray(argv[3]) == "--eight-a-month";
        makeHome(QString::fromLocal8Bit(argv[2]), usual ? EventLoad::EightAMonth : EventLoad::ThreeADay);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
