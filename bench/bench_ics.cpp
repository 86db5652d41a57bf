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
// Hostile are the worst files the size limit lets in, one per resource a
// file can spend (see its table): each must end, accepted or refused, within
// 2 s; "accepted" says which way it ended.
// ImportProcessBesideLibical runs the command line's import as a whole
// process beside libical in C (see there).
// StoreOnly is the floor under any import that stores a record per day: the
// records the daily rule gives, made one at a time as the store merges them
// in (as the import's Apply does), with no iCalendar read at all.
#include "events/IcsExport.h"
// ZonedAndWithinDays: zoned times and a rule within a day over 1,400 years.
#include "events/IcsImport.h"
#include "events/IcsLines.h"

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
#include <iterator>

#include <sys/resource.h>

using namespace Core;

using namespace Tarnwick;

namespace {

// Measures reading an .ics file, expanding it and adding it to a large event store, beside a
// Python process that only parses the same file. Both benchmarks get their input from writeFile,
// which keeps it in one temporary folder shared by the whole run. Argument 0 picks the file of
// many events and 1 the single daily rule. Peak memory is read after each loop.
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
    // The library may call a benchmark function several times, and both sides ask for the same
    // file, so it is made once per run.
    if (QFile::exists(path))
        return path;
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n";
    if (daily) {
        text += "BEGIN:VEVENT\r\nUID:daily\r\nDTSTAMP:20250101T000000Z\r\nDTSTART;VALUE=DATE:16000101\r\n"
                "RRULE:FREQ=DAILY\r\nSUMMARY:Every day\r\nEND:VEVENT\r\n";
    } else {
        for (int i = 0; i < 10000; ++i) {
            // Days stop at 28, so each is valid in any month. For i = 13 this gives month 2, day
            // 14 and year 2026, written as 20260214.
            const int month = 1 + i % 12, day = 1 + i % 28, year = 2025 + (i / 12) % 2;
            const QByteArray date = QByteArray::number(year) + QByteArray::number(month).rightJustified(2, '0')
                                    + QByteArray::number(day).rightJustified(2, '0');
            text += "BEGIN:VEVENT\r\nUID:ev" + QByteArray::number(i) + "@bench\r\nDTSTAMP:20250101T000000Z\r\n";
            // A third of the events are all-day. The rest start at half past an hour from 0 to 9,
            // one digit after the fixed 0: i = 7 gives T073000.
            if (i % 3 == 0)
                text += "DTSTART;VALUE=DATE:" + date + "\r\n";
            else
                text += "DTSTART:" + date + "T0" + QByteArray::number(i % 10) + "3000\r\n";
            // 200 events repeat, each with 8 occurrences counting the first, so the last falls 49
            // days after the start.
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
    // Filled on the first call only. The 100,000 records cover 20,000 consecutive days from 1
    // January 2000, five on each, so the imported years 2025 and 2026 already hold events.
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
    // Linux gives this in kilobytes as a high-water mark that never falls, so a later run also
    // shows an earlier, larger peak. For children it is the largest single child already waited
    // for, not a sum.
    return u.ru_maxrss;
}

void Ours(benchmark::State &state)
{
    const bool daily = state.range(0) != 0;
    const QString path = writeFile(daily);
    for (auto _ : state) {
        state.PauseTiming();
        // Apply changes the store, so each iteration gets a fresh copy, filled while the clock is
        // stopped.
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
        // The daily rule has neither COUNT nor UNTIL, so this range is what bounds it: 1600 to
        // 3999 is six 400-year cycles of 146,097 days, or 876,582 dates.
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

// The worst files: each fills the size limit (or a bound) with one thing.
struct HostileFile {
    const char *name;
    QByteArray (*make)();
};

const QByteArray kHead = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n";
const QByteArray kEvent = "BEGIN:VEVENT\r\nUID:u\r\nDTSTART;VALUE=DATE:20270105\r\nSUMMARY:S\r\n";
const QByteArray kTail = "END:VEVENT\r\nEND:VCALENDAR\r\n";

// Repeats piece as often as fits the size limit between head and tail.
QByteArray filled(const QByteArray &head, const QByteArray &piece, const QByteArray &tail, qint64 limit = Ics::MaxFileBytes)
{
    const qint64 n = (limit - head.size() - tail.size()) / piece.size();
    return head + piece.repeated(qsizetype(n)) + tail;
}

QByteArray folded(const QByteArray &line)
{
    QByteArray out = line.left(75);
    for (qsizetype at = 75; at < line.size(); at += 74)
        out += "\r\n " + line.mid(at, 74);
    return out + "\r\n";
}

const HostileFile kHostile[] = {
    {"nested 300,000 deep",
     [] { return kHead + kEvent + QByteArray("BEGIN:X-A\r\n").repeated(300000) + QByteArray("END:X-A\r\n").repeated(300000) + kTail; }},
    {"nested 10 deep to 200,000 components",
     [] {
         const int depth = Ics::MaxNesting - 2;
         const QByteArray piece = QByteArray("BEGIN:X-A\r\nX-P:v\r\n").repeated(depth) + QByteArray("END:X-A\r\n").repeated(depth);
         return kHead + kEvent + piece.repeated((Ics::MaxComponents - 2) / depth) + kTail;
     }},
    {"300,000 parameters", [] { return kHead + kEvent + "X-P" + QByteArray(";A=b").repeated(300000) + ":v\r\n" + kTail; }},
    {"250,000 parameters, 1 MB line",
     [] { return kHead + kEvent + "X-P" + QByteArray(";A=b").repeated(250000) + ":v\r\n" + kTail; }},
    {"30 time zone parameters on every line",
     [] { return filled(kHead + kEvent, "DTSTART" + QByteArray(";TZID=a:b").repeated(Ics::MaxParameters) + ":20270105T100000\r\n", kTail); }},
    {"30 parameters on every line",
     [] { return filled(kHead + kEvent, "X-P" + QByteArray(";A=b").repeated(Ics::MaxParameters) + ":v\r\n", kTail); }},
    {"one 14 MB line", [] { return kHead + kEvent + "DESCRIPTION:" + QByteArray(14 << 20, 'x') + "\r\n" + kTail; }},
    {"1 MB lines, folded",
     [] { return filled(kHead + kEvent, folded("DESCRIPTION:" + QByteArray(Ics::MaxLineBytes - 12, 'x')), kTail); }},
    {"1,000,000 properties",
     [] { return kHead + kEvent + QByteArray("X-A:b\r\n").repeated(Ics::MaxProperties - 10) + kTail; }},
    {"properties to the size limit", [] { return filled(kHead + kEvent, "X-A:b\r\n", kTail); }},
    {"200,000 events, each a day",
     [] {
         QByteArray text = kHead;
         for (int i = 0; text.size() < Ics::MaxFileBytes - 200 && i < Ics::MaxComponents - 1; ++i)
             text += "BEGIN:VEVENT\r\nUID:" + QByteArray::number(i) + "\r\nDTSTART;VALUE=DATE:2027"
                     + QByteArray::number(1 + i % 12).rightJustified(2, '0') + QByteArray::number(1 + i % 28).rightJustified(2, '0')
                     + "\r\nSUMMARY:E" + QByteArray::number(i) + "\r\nEND:VEVENT\r\n";
         return text + "END:VCALENDAR\r\n";
     }},
    // Without a UID an event is known by its whole text.
    {"events without UID to the size limit",
     [] {
         QByteArray text = kHead;
         for (int i = 0; text.size() < Ics::MaxFileBytes - 200 && i < Ics::MaxComponents - 1; ++i)
             text += "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:2027" + QByteArray::number(1 + i % 12).rightJustified(2, '0')
                     + QByteArray::number(1 + i % 28).rightJustified(2, '0') + "\r\nSUMMARY:E" + QByteArray::number(i)
                     + "\r\nDESCRIPTION:" + QByteArray(20, 'd') + "\r\nEND:VEVENT\r\n";
         return text + "END:VCALENDAR\r\n";
     }},
    {"200,000 components, none an event",
     [] { return kHead + kEvent + "END:VEVENT\r\n" + QByteArray("BEGIN:X-A\r\nEND:X-A\r\n").repeated(Ics::MaxComponents - 2) + "END:VCALENDAR\r\n"; }},
    {"rules of every part, to 50,000 parts",
     [] {
         const QByteArray rule = "RRULE:FREQ=YEARLY;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12;BYDAY=MO,TU,WE,TH,FR,SA,SU;"
                                 "BYMONTHDAY=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31;"
                                 "BYSETPOS=1,2,3,-1\r\n";
         QByteArray text = kHead;
         const int perEvent = 10, parts = 1 + int(rule.count(',') + rule.count(';'));
         for (int i = 0; i < Ics::MaxRuleParts / parts / perEvent; ++i)
             text += "BEGIN:VEVENT\r\nUID:" + QByteArray::number(i) + "\r\nDTSTART;VALUE=DATE:20270105\r\nSUMMARY:R"
                     + QByteArray::number(i) + "\r\n" + rule.repeated(perEvent) + "END:VEVENT\r\n";
         return text + "END:VCALENDAR\r\n";
     }},
    // Cheap rules that libical's iterator must follow (a day list), past the
    // records one import may add.
    {"10,000 twice-weekly rules, 2 million days",
     [] {
         QByteArray text = kHead;
         for (int i = 0; i < 10000; ++i)
             text += "BEGIN:VEVENT\r\nUID:" + QByteArray::number(i) + "\r\nDTSTART;VALUE=DATE:20270104\r\nSUMMARY:W"
                     + QByteArray::number(i) + "\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,TH\r\nEND:VEVENT\r\n";
         return text + "END:VCALENDAR\r\n";
     }},
    {"one rule with 300,000 parts",
     [] { return kHead + kEvent + "RRULE:FREQ=DAILY;BYMONTHDAY=" + QByteArray("1,").repeated(300000) + "2\r\n" + kTail; }},
    {"left-out dates to the size limit",
     [] { return filled(kHead + kEvent + "RRULE:FREQ=DAILY\r\n", "EXDATE;VALUE=DATE:20270106\r\n", kTail); }},
    {"extra dates to the size limit",
     [] { return filled(kHead + kEvent, "RDATE;VALUE=DATE:20270106,20270107,20270108,20271231\r\n", kTail); }},
    {"1,000,000 extra dates",
     [] {
         return kHead + kEvent + ("RDATE;VALUE=DATE:" + QByteArray("20270106,").repeated(99999) + "20271231\r\n").repeated(9)
                + "RDATE;VALUE=DATE:" + QByteArray("20270106,").repeated(99980) + "20271231\r\n" + kTail;
     }},
    {"real events to the size limit",
     [] {
         QByteArray text = kHead;
         for (int i = 0; text.size() < Ics::MaxFileBytes - 1000; ++i)
             text += "BEGIN:VEVENT\r\nUID:" + QByteArray::number(i) + "-4f1c2a9e@example.org\r\nDTSTAMP:20261201T101500Z\r\n"
                     "DTSTART:2027" + QByteArray::number(1 + i % 12).rightJustified(2, '0')
                     + QByteArray::number(1 + i % 28).rightJustified(2, '0') + "T0" + QByteArray::number(i % 10) + "3000Z\r\n"
                     "DTEND:20280101T000000Z\r\nSUMMARY:Meeting number " + QByteArray::number(i) + "\r\n"
                     + (i % 7 == 0 ? "RRULE:FREQ=WEEKLY;COUNT=20\r\n" : "")
                     + "ATTENDEE;CN=Someone;ROLE=REQ-PARTICIPANT;PARTSTAT=ACCEPTED:mailto:someone@example.org\r\n"
                       "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\n";
         return text + "END:VCALENDAR\r\n";
     }},
};

void Hostile(benchmark::State &state)
{
    const HostileFile &kind = kHostile[state.range(0)];
    const QString path = folder().path() + QStringLiteral("/hostile%1.ics").arg(state.range(0));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(kind.make());
    }
    bool accepted = false;
    QString why;
    for (auto _ : state) {
        EventStore store;
        Ics::Calendar cal;
        QString error;
        accepted = false;
        if (Ics::ReadFile(path, cal, &error)) {
            Ics::ImportOptions o;
            o.from = DMYToStDate(1, 1, 2027, 0);
            o.to = DMYToStDate(31, 12, 2028, 0);
            o.priority = QStringLiteral("1");
            const Ics::ImportResult r = Ics::Collect(cal, store, o);
            accepted = r.ok;
            error = r.error;
            benchmark::DoNotOptimize(Ics::Apply(store, r));
        }
        why = error;
    }
    // What it ended with, shortened.
    state.SetLabel(std::string(kind.name) + (why.isEmpty() ? "" : ": " + why.left(70).toStdString()));
    state.counters["accepted"] = accepted ? 1 : 0;
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1 << 20);
    state.counters["maxrss_MB"] = double(maxRssKb(RUSAGE_SELF)) / 1024;
    QFile::remove(path);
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

// Times that need a zone's rules far ahead: a work-day rule at 07:30 in
// Berlin from 1600, shown in New York over 2600..3999, and an event every
// five minutes from 1600 (one record a day) over the same years: together
// just under the records one import may add.
void ZonedAndWithinDays(benchmark::State &state)
{
    const QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n"
                            "BEGIN:VEVENT\r\nUID:z\r\nDTSTART;TZID=Europe/Berlin:16000103T073000\r\n"
                            "RRULE:FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR\r\nSUMMARY:Work\r\nEND:VEVENT\r\n"
                            "BEGIN:VEVENT\r\nUID:m\r\nDTSTART:16000101T000000Z\r\n"
                            "RRULE:FREQ=MINUTELY;INTERVAL=5\r\nSUMMARY:Poll\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    for (auto _ : state) {
        Ics::Calendar cal;
        QString error;
        if (!Ics::Parse(text, cal, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        Ics::ImportOptions o;
        o.from = DMYToStDate(1, 1, 2600, 0);
        o.to = DMYToStDate(31, 12, 3999, 0);
        o.priority = QStringLiteral("1");
        o.userZone = QTimeZone("America/New_York");
        EventStore store;
        const Ics::ImportResult r = Ics::Collect(cal, store, o);
        if (!r.ok) {
            state.SkipWithError(qPrintable(r.error));
            return;
        }
        state.counters["records"] = double(r.records.size());
    }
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
BENCHMARK(Hostile)->DenseRange(0, int(std::size(kHostile)) - 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(StoreOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PythonParseOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PythonParseAndExpand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ZonedAndWithinDays)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    // Written out in place of BENCHMARK_MAIN so that the Qt application object exists while the
    // benchmarks run.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
