// Duty lookup and date conversions: the work every drawn day and exported
// line does.
#include "core/DayNumbers.h"
#include "core/Schedule.h"
#include "core/Settings.h"

#include <QTemporaryFile>

#include <benchmark/benchmark.h>

using namespace Core;

// Times duty lookups and date conversions in tight loops, then the loading and saving of a whole
// schedule file. Setup stands before each state loop and so goes untimed, and results pass through
// DoNotOptimize so that the compiler cannot drop the work. The two file benchmarks share the text
// built by FullScheduleFile.
static void BM_DutyLookupCentury(benchmark::State &state)
{
    ShiftSchedule s;
    const StDate first = DMYToStDate(1, 1, 2000, 0);
    const StDate last = DMYToStDate(31, 12, 2099, 0);
    for (auto _ : state) {
        int count = 0;
        for (StDate d = first; d <= last; ++d)
            count += s.PlatoonOnDuty(d) == QLatin1Char('A');
        benchmark::DoNotOptimize(count);
    }
    // Both end days count: 2000 to 2099 has 25 leap years, so one pass is 36,525 lookups and the
    // reported rate is per day, not per century.
    state.SetItemsProcessed(state.iterations() * (last - first + 1));
}
BENCHMARK(BM_DutyLookupCentury);

static void BM_StDateToDMY(benchmark::State &state)
{
    StDate d = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(StDateToDMY(d));
        // Wraps to 0 after MaxStDate, so the input keeps changing without leaving the supported
        // range.
        d = d == MaxStDate ? 0 : d + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StDateToDMY);

static void BM_DMYToStDate(benchmark::State &state)
{
    int day = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DMYToStDate(day, 7, 2026, 0));
        // July has 31 days, so each day from 1 to 31 makes a real date.
        day = day == 31 ? 1 : day + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DMYToStDate);

static void BM_IncDateTrunc(benchmark::State &state)
{
    // The start is a 31st because the following month, February 2000, has only 29 days.
    StDate d = DMYToStDate(31, 1, 2000, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(IncDateTrunc(d, 1, 0));
}
BENCHMARK(BM_IncDateTrunc);

static void BM_IntlTextToStDate(benchmark::State &state)
{
    const CapturedFormatSettings fs = CapturedFormatSettings::fromLocale(QLocale::c());
    const QString text = QStringLiteral("12/30/1975");
    for (auto _ : state)
        benchmark::DoNotOptimize(IntlTextToStDate(text, fs, 1975));
}
BENCHMARK(BM_IntlTextToStDate);

// A full schedule file: every key of the table, Windows line endings and a
// few comments, as a long-used file looks.
static QByteArray FullScheduleFile()
{
    ProfileFile f;
    f.loadFromBytes("; schedule file\r\n");
    for (const SettingKey &k : SettingsTable())
        f.writeString(QString::fromLatin1(k.section), QString::fromLatin1(k.key), QString::fromUtf8(k.defaultText));
    return f.toBytes();
}

static void BM_LoadFullScheduleFile(benchmark::State &state)
{
    QTemporaryFile file;
    if (!file.open()) {
        state.SkipWithError("no temporary file");
        return;
    }
    file.write(FullScheduleFile());
    // LoadSettings opens the file by name, so bytes still held in this object's buffer must reach
    // the disk first.
    file.flush();
    Settings s;
    for (auto _ : state) {
        LoadSettings(file.fileName(), s, true);
        benchmark::DoNotOptimize(s.Transparency);
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_LoadFullScheduleFile);

static void BM_SaveSettingsIntoFullFile(benchmark::State &state)
{
    const QByteArray bytes = FullScheduleFile();
    Settings s;
    SaveWindowFacts facts;
    facts.width = 400;
    facts.height = 380;
    facts.alphaBlendOn = true;
    for (auto _ : state) {
        // Parsed afresh each time so that no save starts from the result of the last; the timing
        // therefore covers parsing and serialising too.
        ProfileFile f;
        f.loadFromBytes(bytes);
        SaveSettings(f, s, facts);
        benchmark::DoNotOptimize(f.toBytes());
    }
}
BENCHMARK(BM_SaveSettingsIntoFullFile);

BENCHMARK_MAIN();
