// iCalendar import beside Debian's python3-icalendar, in one run:
//   (a) ours: a 10,000-event .ics (and one daily rule over 1600..3999) read
//       with libical, expanded and added to a store of 100,000 events;
//   (b) python3-icalendar only parsing the same file (Calendar.from_ical);
//   (c) python3-icalendar parsing it and dateutil expanding its rules over the
//       same range into (day, summary) pairs (bench/ics_expand_reference.py):
//       the same work as (a) short of the store.
// Peak memory of each run is reported as a counter (max RSS of the process
// for ours, the peak python itself read from /proc for python: a child's
// getrusage peak counts the pages it shared with this process before exec).
// Export writes a million events of a store to a file (as --export-ics
// does); its extra_MB counter is the peak memory the export added over the
// store it read (it runs first, so the process peak before it is the store's).
// ImportProcessBesideLibical runs the command line's import as a whole
// process beside libical in C (see there).
// StoreOnly is the floor under any import that stores a record per day: the
// records the daily rule gives, made one at a time as the store merges them
// in (as the import's Apply does), with no iCalendar read at all.
#include "events/IcsExport.h"
#include "events/IcsImport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>

#include <sys/resource.h>

using namespace Core;

using namespace Tarnwick;

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// 10,000 events over 2025..2026: all-day, timed and weekly ones, and (daily)
// one event repeating every day from 1600.
QString writeFile(bool daily)
{
    const QString path = folder().path() + (daily ? QStringLiteral("/daily.ics") : QStringLiteral("/events.ics"));
    if (QFile::exists(path))
        return path;
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n";
    if (daily) {
        text += "BEGIN:VEVENT\r\nUID:daily\r\nDTSTAMP:20250101T000000Z\r\nDTSTART;VALUE=DATE:16000101\r\n"
                "RRULE:FREQ=DAILY\r\nSUMMARY:Every day\r\nEND:VEVENT\r\n";
    } else {
        for (int i = 0; i < 10000; ++i) {
            const int month = 1 + i % 12, day = 1 + i % 28, year = 2025 + (i / 12) % 2;
            const QByteArray date = QByteArray::number(year) + QByteArray::number(month).rightJustified(2, '0')
                                    + QByteArray::number(day).rightJustified(2, '0');
            text += "BEGIN:VEVENT\r\nUID:ev" + QByteArray::number(i) + "@bench\r\nDTSTAMP:20250101T000000Z\r\n";
            if (i % 3 == 0)
                text += "DTSTART;VALUE=DATE:" + date + "\r\n";
            else
                text += "DTSTART:" + date + "T0" + QByteArray::number(i % 10) + "3000\r\n";
            if (i % 50 == 0)
                text += "RRULE:FREQ=WEEKLY;COUNT=8\r\n";
            text += "SUMMARY:Event number " + QByteArray::number(i) + "\r\nEND:VEVENT\r\n";
        }
    }
    text += "END:VCALENDAR\r\n";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

EventStore &bigStore()
{
    static EventStore store;
    if (store.records().empty()) {
        std::vector<EventRecord> records;
        for (int i = 0; i < 100000; ++i)
            records.push_back({DMYToStDate(1, 1, 2000, 0) + i % 20000, QStringLiteral("Store event %1").arg(i),
                               QStringLiteral("1"), std::nullopt});
        store.insertRecords(records);
    }
    return store;
}

long maxRssKb(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_maxrss;
}

void Ours(benchmark::State &state)
{
    const bool daily = state.range(0) != 0;
    const QString path = writeFile(daily);
    for (auto _ : state) {
        state.PauseTiming();
        EventStore store;
        store.insertRecords(bigStore().records());
        state.ResumeTiming();
        Ics::Calendar cal;
        QString error;
        if (!Ics::ReadFile(path, cal, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        Ics::ImportOptions o;
        o.from = DMYToStDate(1, 1, daily ? 1600 : 2025, 0);
        o.to = DMYToStDate(31, 12, daily ? 3999 : 2026, 0);
        o.priority = QStringLiteral("1");
        const Ics::ImportResult r = Ics::Collect(cal, store, o);
        if (!r.ok) {
            state.SkipWithError(qPrintable(r.error));
            return;
        }
        benchmark::DoNotOptimize(Ics::Apply(store, r));
        state.counters["records"] = double(r.records.size());
    }
    state.counters["maxrss_MB"] = double(maxRssKb(RUSAGE_SELF)) / 1024;
}

// The records the daily rule gives (one message, as the import makes them),
// made one at a time as the store merges them in, as Apply does.
class EveryDay final : public RecordBatch {
public:
    EveryDay(StDate first, StDate last) : m_first(first), m_count(size_t(last - first + 1)) {}
    size_t size() const override { return m_count; }
    StDate date(size_t i) const override { return m_first + StDate(i); }
    const QString &pri(size_t) const override { return m_pri; }
    EventRecord record(size_t i) const override { return {date(i), m_msg, m_pri, std::nullopt}; }

private:
    StDate m_first;
    size_t m_count;
    QString m_msg = QStringLiteral("Every day"), m_pri = QStringLiteral("1");
};

void StoreOnly(benchmark::State &state)
{
    const EveryDay batch(DMYToStDate(1, 1, 1600, 0), DMYToStDate(31, 12, 3999, 0));
    for (auto _ : state) {
        state.PauseTiming();
        EventStore store;
        store.insertRecords(bigStore().records());
        state.ResumeTiming();
        store.mergeInRecords(batch);
        benchmark::DoNotOptimize(store.records().data());
        state.counters["records"] = double(batch.size());
    }
    state.counters["maxrss_MB"] = double(maxRssKb(RUSAGE_SELF)) / 1024;
}

void Export(benchmark::State &state)
{
    std::vector<EventRecord> records;
    records.reserve(1000000);
    for (int i = 0; i < 1000000; ++i)
        records.push_back({DMYToStDate(1, 1, 2000, 0) + i / 40, QStringLiteral("Shift change at the east gate %1").arg(i % 1000),
                           QStringLiteral("1"), std::nullopt});
    const long before = maxRssKb(RUSAGE_SELF);
    const QString path = folder().path() + QStringLiteral("/export.ics");
    const QDateTime stamp = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        int written = 0;
        QString error;
        if (!Ics::ExportFile(records, path, QStringLiteral("Bench"), stamp, &written, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        state.counters["events"] = written;
    }
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024 * 1024);
    state.counters["extra_MB"] = double(maxRssKb(RUSAGE_SELF) - before) / 1024;
}

// Runs /usr/bin/python3 with args; its last output line is its own peak
// memory in kB, its first a count. False when it failed.
bool runPython(const QStringList &args, double *count, double *peakKb)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return false;
    const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
    *count = lines.first().trimmed().toDouble();
    *peakKb = std::max(*peakKb, lines.last().trimmed().toDouble());
    return true;
}

void PythonParseOnly(benchmark::State &state)
{
    const QString path = writeFile(state.range(0) != 0);
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import icalendar")});
    if (!probe.waitForFinished() || probe.exitCode() != 0) {
        state.SkipWithError("python3-icalendar is not installed (apt-get install python3-icalendar)");
        return;
    }
    const QStringList args = {
        QStringLiteral("-c"),
        QStringLiteral("import sys, icalendar; c = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read()); "
                       "print(len(c.walk('VEVENT'))); "
                       "print([l.split()[1] for l in open('/proc/self/status') if l.startswith('VmHWM:')][0])"),
        path};
    double peakKb = 0, events = 0;
    for (auto _ : state) {
        if (!runPython(args, &events, &peakKb)) {
            state.SkipWithError("python3-icalendar failed");
            return;
        }
    }
    state.counters["child_maxrss_MB"] = peakKb / 1024;
}

void PythonParseAndExpand(benchmark::State &state)
{
    const bool daily = state.range(0) != 0;
    const QString path = writeFile(daily);
    const QStringList args = {QStringLiteral(TK_SOURCE_DIR "/bench/ics_expand_reference.py"), path,
                              daily ? QStringLiteral("1600-01-01") : QStringLiteral("2025-01-01"),
                              daily ? QStringLiteral("3999-12-31") : QStringLiteral("2026-12-31")};
    double peakKb = 0, listed = 0;
    for (auto _ : state) {
        if (!runPython(args, &listed, &peakKb)) {
            state.SkipWithError("python3-icalendar or python3-dateutil failed (apt-get install python3-icalendar)");
            return;
        }
    }
    state.counters["records"] = listed;
    state.counters["child_maxrss_MB"] = peakKb / 1024;
}

// The command line's import as a user runs it, a whole process:
// `tarnwick --import-ics` of the 10,000 events into a file of 100,000 (read,
// backed up, merged, written safely, ended), beside libical in a small C
// program (bench/ical_expand_anchor.c) parsing and expanding the same file
// over the same range. Each round runs both, one after the other, so load
// on the machine falls on both alike; the counters are their medians and
// the ratio. The event file is put back between rounds (untimed).
double runProcess(const QString &program, const QStringList &args, const QProcessEnvironment &env, bool *ok)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    *ok = p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void ImportProcessBesideLibical(benchmark::State &state)
{
    const QString ics = writeFile(false);
    const QString original = folder().path() + QStringLiteral("/crew-original.cds");
    const QString events = folder().path() + QStringLiteral("/crew.cds");
    if (!QFile::exists(original) && !bigStore().saveToFile(original)) {
        state.SkipWithError("cannot write the event file");
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QDir().mkpath(folder().path() + QStringLiteral("/home"));
    env.insert(QStringLiteral("HOME"), folder().path() + QStringLiteral("/home"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    const QStringList ours = {QStringLiteral("--import-ics"), ics, QStringLiteral("--events"), events,
                              QStringLiteral("--from"), QStringLiteral("2025-01-01"), QStringLiteral("--to"),
                              QStringLiteral("2026-12-31")};
    const QStringList anchor = {ics, QStringLiteral("20250101"), QStringLiteral("20261231")};
    std::vector<double> oursMs, anchorMs;
    for (auto _ : state) {
        QFile::remove(events);
        QFile::copy(original, events);
        bool ok = false;
        anchorMs.push_back(runProcess(QStringLiteral(TK_ICAL_ANCHOR), anchor, env, &ok));
        if (!ok) {
            state.SkipWithError("the libical anchor failed");
            return;
        }
        oursMs.push_back(runProcess(QStringLiteral(TK_TARNWICK), ours, env, &ok));
        if (!ok) {
            state.SkipWithError("tarnwick --import-ics failed");
            return;
        }
        state.SetIterationTime(oursMs.back() / 1e3);
    }
    state.counters["ours_ms"] = median(oursMs);
    state.counters["libical_ms"] = median(anchorMs);
    state.counters["ratio"] = median(oursMs) / std::max(median(anchorMs), 1e-9);
}

} // namespace

BENCHMARK(ImportProcessBesideLibical)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
BENCHMARK(Export)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StoreOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PythonParseOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PythonParseAndExpand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
