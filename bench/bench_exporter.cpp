// Export speed: six platoons over every supported day (1 January 1600 to
// 31 December 3999), iCalendar and CSV, against
//   (a) a plain buffered write of the very same bytes (the floor set by the disk), and
//   (b) Debian's python3-icalendar writing the same events (bench/ical_reference.py).
// Targets: within 2x of (a), at least 20x faster than (b).
// Standard iCalendar files (stable UIDs, UTC stamps) against
//   (c) the plain iCalendar export of the same range: at most 1.3x its time
//       (BM_StandardOverPlain reports the ratio), and
//   (d) libical building and serialising the same events (BM_LibicalSerialise): slower.
#include "exporter/StandardICal.h"
#include "exporter/Writers.h"

#include <libical/ical.h>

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

using namespace Core;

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

constexpr const char *kTitle = "Station 9"; // the schedule title the UIDs are made from

QString fileFor(const QTemporaryDir &dir, char code, bool iCalendar)
{
    return dir.filePath(ExportFileName(QLatin1Char(code), true, iCalendar));
}

enum Kind { Csv = 0, PlainICal = 1, StandardICal = 2 };

int64_t exportAll(const QTemporaryDir &dir, Kind kind, benchmark::State &state)
{
    const ShiftSchedule s = sixPlatoons();
    int64_t bytes = 0;
    for (int i = 0; i < 6; ++i) {
        const QChar code = QLatin1Char(kCodes[i]);
        const QString path = fileFor(dir, kCodes[i], kind != Csv);
        const WriteResult r = kind == Csv    ? WriteCsvFile(s, code, true, path, MinStDate, MaxStDate)
            : kind == PlainICal ? WriteICalFile(s, code, true, path, MinStDate, MaxStDate)
                                : WriteStandardICalFile(s, code, true, QLatin1String(kTitle), path, MinStDate,
                                                        MaxStDate);
        if (!r.ok()) {
            state.SkipWithError(r.error.toLocal8Bit().constData());
            return 0;
        }
        bytes += QFileInfo(path).size();
    }
    return bytes;
}

const char *labelOf(Kind kind)
{
    return kind == Csv ? "csv, 6 platoons, 1600-3999"
        : kind == PlainICal ? "ics, 6 platoons, 1600-3999"
                            : "standard ics, 6 platoons, 1600-3999";
}

void BM_Export(benchmark::State &state)
{
    const Kind kind = static_cast<Kind>(state.range(0));
    QTemporaryDir dir;
    int64_t bytes = 0;
    for (auto _ : state)
        bytes += exportAll(dir, kind, state);
    state.SetBytesProcessed(bytes);
    state.SetLabel(labelOf(kind));
}

// Plain and standard exports taken turn about in the same run, so that the
// disk and the machine's load weigh on both alike; "ratio" is standard / plain.
void BM_StandardOverPlain(benchmark::State &state)
{
    QTemporaryDir dir;
    double plain = 0, standard = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        exportAll(dir, PlainICal, state);
        plain += t.nsecsElapsed() / 1e9;
        t.restart();
        exportAll(dir, StandardICal, state);
        const double seconds = t.nsecsElapsed() / 1e9;
        standard += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["plain_s"] = plain / state.iterations();
    state.counters["standard_s"] = standard / state.iterations();
    state.counters["ratio"] = standard / plain;
    state.SetLabel("target: ratio <= 1.3");
}

// The same standard events built as libical components and serialised by
// libical, one platoon's calendar at a time, written to a file.
void BM_LibicalSerialise(benchmark::State &state)
{
    const ShiftSchedule s = sixPlatoons();
    QTemporaryDir dir;
    const icaltimetype stamp = icaltime_from_timet_with_zone(1750000000, 0, icaltimezone_get_utc_timezone());
    int64_t events = 0;
    for (auto _ : state) {
        for (int i = 0; i < 6; ++i) {
            const QChar code = QLatin1Char(kCodes[i]);
            const QByteArray title = PlatoonTitle(code, true).toUtf8();
            icalcomponent *cal = icalcomponent_vanew(
                ICAL_VCALENDAR_COMPONENT, icalproperty_new_version("2.0"),
                icalproperty_new_prodid(StandardProductId().toUtf8().constData()),
                icalproperty_new_calscale("GREGORIAN"), icalproperty_new_x(title.constData()), nullptr);
            icalproperty_set_x_name(icalcomponent_get_first_property(cal, ICAL_X_PROPERTY), "X-WR-CALNAME");
            icalproperty *refresh = icalproperty_new_refreshinterval(icaldurationtype_from_string("P1D"));
            icalcomponent_add_property(cal, refresh);
            icalproperty *ttl = icalproperty_new_x("P1D");
            icalproperty_set_x_name(ttl, "X-PUBLISHED-TTL");
            icalcomponent_add_property(cal, ttl);
            for (StDate d = MinStDate; d <= MaxStDate; ++d) {
                if (s.PlatoonOnDuty(d) != code)
                    continue;
                const DMY a = StDateToDMY(d);
                icaltimetype start = icaltime_null_date();
                start.year = a.year;
                start.month = a.month;
                start.day = a.day;
                icaltimetype end = start;
                icaltime_adjust(&end, 1, 0, 0, 0);
                icalcomponent *ev = icalcomponent_vanew(
                    ICAL_VEVENT_COMPONENT,
                    icalproperty_new_uid(DutyDayUid(QLatin1String(kTitle), code, d).toLatin1().constData()),
                    icalproperty_new_dtstamp(stamp), icalproperty_new_dtstart(start), icalproperty_new_dtend(end),
                    icalproperty_new_sequence(0), icalproperty_new_status(ICAL_STATUS_CONFIRMED),
                    icalproperty_new_summary(title.constData()), icalproperty_new_transp(ICAL_TRANSP_OPAQUE),
                    nullptr);
                icalcomponent_add_component(cal, ev);
                ++events;
            }
            char *text = icalcomponent_as_ical_string_r(cal);
            QFile out(fileFor(dir, kCodes[i], true));
            if (!out.open(QIODevice::WriteOnly) || out.write(text) < 0) {
                state.SkipWithError("cannot write a file");
                free(text);
                icalcomponent_free(cal);
                return;
            }
            free(text);
            icalcomponent_free(cal);
        }
    }
    state.counters["events"] = static_cast<double>(events) / state.iterations();
    state.SetLabel("standard ics by libical, 6 platoons, 1600-3999");
}

// The same bytes, made beforehand, written with stdio's buffered fwrite.
// Arg 2: also synced to disk before closing, as the exporter's atomic save does.
void BM_PlainWrite(benchmark::State &state)
{
    const bool iCalendar = state.range(0) == 1;
    const bool synced = state.range(1) == 1;
    QTemporaryDir source;
    exportAll(source, iCalendar ? PlainICal : Csv, state);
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

BENCHMARK(BM_Export)->Arg(PlainICal)->Arg(StandardICal)->Arg(Csv)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StandardOverPlain)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_LibicalSerialise)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainWrite)->Args({1, 0})->Args({0, 0})->Args({1, 1})->Args({0, 1})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PythonICalendar)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

BENCHMARK_MAIN();
