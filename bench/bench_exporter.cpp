// Export speed: six platoons over every supported day (1 January 1600 to
// 31 December 3999), iCalendar and CSV, against
//   (a) a plain buffered write of the very same bytes (the floor set by the disk), and
//   (b) Debian's python3-icalendar writing the same events (bench/ical_reference.py).
// Targets: within 2x of (a), at least 20x faster than (b).
#include "exporter/Writers.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Morvane;

namespace {

const char kCodes[] = "ABCDEF";

ShiftSchedule sixPlatoons()
{
    ShiftSchedule s;
    s.NumberOfPlatoons = 6;
    s.ShiftRotation = QStringLiteral("AABBCCDDEEFF");
    s.DaysInRotation = 12;
    s.StartDate = MinStDate;
    return s;
}

QString fileFor(const QTemporaryDir &dir, char code, bool iCalendar)
{
    return dir.filePath(ExportFileName(QLatin1Char(code), true, iCalendar));
}

int64_t exportAll(const QTemporaryDir &dir, bool iCalendar, benchmark::State &state)
{
    const ShiftSchedule s = sixPlatoons();
    int64_t bytes = 0;
    for (int i = 0; i < 6; ++i) {
        const QString path = fileFor(dir, kCodes[i], iCalendar);
        const WriteResult r = iCalendar ? WriteICalFile(s, QLatin1Char(kCodes[i]), true, path, MinStDate, MaxStDate)
                                        : WriteCsvFile(s, QLatin1Char(kCodes[i]), true, path, MinStDate, MaxStDate);
        if (!r.ok()) {
            state.SkipWithError(r.error.toLocal8Bit().constData());
            return 0;
        }
        bytes += QFileInfo(path).size();
    }
    return bytes;
}

void BM_Export(benchmark::State &state)
{
    const bool iCalendar = state.range(0) == 1;
    QTemporaryDir dir;
    int64_t bytes = 0;
    for (auto _ : state)
        bytes += exportAll(dir, iCalendar, state);
    state.SetBytesProcessed(bytes);
    state.SetLabel(iCalendar ? "ics, 6 platoons, 1600-3999" : "csv, 6 platoons, 1600-3999");
}

// The same bytes, made beforehand, written with stdio's buffered fwrite.
// Arg 2: also synced to disk before closing, as the exporter's atomic save does.
void BM_PlainWrite(benchmark::State &state)
{
    const bool iCalendar = state.range(0) == 1;
    const bool synced = state.range(1) == 1;
    QTemporaryDir source;
    exportAll(source, iCalendar, state);
    std::vector<QByteArray> contents;
    for (int i = 0; i < 6; ++i) {
        QFile f(fileFor(source, kCodes[i], iCalendar));
        if (!f.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot read the exported files");
            return;
        }
        contents.push_back(f.readAll());
    }
    QTemporaryDir dir;
    int64_t bytes = 0;
    constexpr size_t kChunk = 1 << 16;
    for (auto _ : state) {
        for (int i = 0; i < 6; ++i) {
            std::FILE *out = std::fopen(QFile::encodeName(fileFor(dir, kCodes[i], iCalendar)).constData(), "wb");
            if (!out) {
                state.SkipWithError("cannot create a file");
                return;
            }
            const QByteArray &c = contents[i];
            for (qsizetype at = 0; at < c.size(); at += kChunk)
                std::fwrite(c.constData() + at, 1, std::min<size_t>(kChunk, c.size() - at), out);
            if (synced) {
                std::fflush(out);
                fsync(fileno(out));
            }
            std::fclose(out);
            bytes += c.size();
        }
    }
    state.SetBytesProcessed(bytes);
    state.SetLabel(std::string(iCalendar ? "ics bytes" : "csv bytes") + (synced ? ", synced" : ""));
}

// One run of the reference script over the same range and rotation.
void BM_PythonICalendar(benchmark::State &state)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    const QString script = QStringLiteral(TK_SOURCE_DIR "/bench/ical_reference.py");
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import icalendar")});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0) {
        state.SkipWithError("python3-icalendar is not installed (apt-get install python3-icalendar)");
        return;
    }
    QTemporaryDir dir;
    for (auto _ : state) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(python, {script, dir.path(), QStringLiteral("AABBCCDDEEFF"), QStringLiteral("1600-01-01"),
                         QStringLiteral("1600-01-01"), QStringLiteral("3999-12-31")});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            state.SkipWithError(p.readAllStandardError().constData());
            return;
        }
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        state.counters["events"] = p.readAllStandardOutput().trimmed().toDouble();
    }
    state.SetLabel("ics, 6 platoons, 1600-3999");
}

} // namespace

BENCHMARK(BM_Export)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainWrite)->Args({1, 0})->Args({0, 0})->Args({1, 1})->Args({0, 1})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PythonICalendar)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

BENCHMARK_MAIN();
