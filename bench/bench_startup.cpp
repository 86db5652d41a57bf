// Start-up to the first painted window, timed as whole processes, side by
// side in the same run with an anchor: a bare Qt window with a menu bar and
// one line of text. Each round starts the anchor and the three programs in
// turn (offscreen, ending after their first paint), so load on the machine
// falls on all of them alike. Goals: tarnwick <= 1.2 x anchor, vendal and
// morvane <= 1.1 x anchor.
#include "core/DayNumbers.h"
#include "events/EventFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

struct Program {
    const char *name;
    QString path;
    QStringList arguments;
};

// A user's data folder: a schedule file shown in a large window and three
// years of events, three a day, each with its own text.
void makeHome(const QString &home)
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
            QString text;
            const int length = 5 + int(rng.bounded(36));
            while (text.size() < length)
                text += QChar(char16_t(rng.bounded(4) == 0 ? u' ' : u'a' + rng.bounded(26)));
            events.push_back({d, QStringLiteral("E") + text.trimmed(), QString::number(i + 1), std::nullopt});
        }
    QString error;
    EventFile::write(data + QStringLiteral("/tarnwick.cds"), events, EvtRptName, &error);
}

double runOnce(const Program &p, const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProgram(p.path);
    process.setArguments(p.arguments);
    QElapsedTimer timer;
    timer.start();
    process.start();
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

static void BM_StartupToFirstPaint(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString home = dir.path();
    makeHome(home);
    const QString data = home + QStringLiteral("/.local/share/Bramholt/Tarnwick6");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    env.insert(QStringLiteral("TK_QUIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
    const std::vector<Program> programs = {
        {"anchor", QStringLiteral(TK_ANCHOR_WINDOW), {}},
        {"tarnwick", QStringLiteral(TK_TARNWICK), {QStringLiteral("8/12/2020")}},
        {"vendal", QStringLiteral(TK_VENDAL), {data + QStringLiteral("/Tarnwick.ini")}},
        {"morvane", QStringLiteral(TK_MORVANE), {QStringLiteral("/I") + data + QStringLiteral("/Tarnwick.ini"),
                                                 QStringLiteral("/O") + home}},
    };
    // One start each before timing: the file system caches are warm for all.
    for (const Program &p : programs)
        runOnce(p, env);
    std::map<std::string, std::vector<double>> times;
    for (auto _ : state) {
        for (const Program &p : programs) {
            const double ms = runOnce(p, env);
            if (ms < 0) {
                state.SkipWithError((std::string(p.name) + " did not start and end cleanly").c_str());
                return;
            }
            times[p.name].push_back(ms);
        }
        state.SetIterationTime(times["tarnwick"].back() / 1000.0);
    }
    const double anchor = median(times["anchor"]);
    for (const Program &p : programs) {
        state.counters[std::string(p.name) + "_ms"] = median(times[p.name]);
        if (std::string(p.name) != "anchor")
            state.counters[std::string(p.name) + "_x"] = median(times[p.name]) / anchor;
    }
}
BENCHMARK(BM_StartupToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(25);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
