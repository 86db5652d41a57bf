// The event store at the size of years of crew notes: loading and saving its
// file against moving the same bytes raw, the month's event list against a
// walk over every record, and merging a colleague's file.
#include "events/EventAccess.h"
#include "events/EventFile.h"
#include "events/EventStore.h"
#include "events/EventView.h"
#include "events/RepeatRules.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <malloc.h>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <random>

using namespace Core;

using namespace Tarnwick;

namespace {

std::vector<EventRecord> makeEvents(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    const StDate first = DMYToStDate(1, 1, 1995, 0);
    std::uniform_int_distribution<int> days(0, 365 * 30);
    std::uniform_int_distribution<int> len(5, 40);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<int> pri(0, 3);
    std::vector<EventRecord> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString msg(len(rng), Qt::Uninitialized);
        for (QChar &c : msg)
            c = QChar(letter(rng));
        const int p = pri(rng);
        out.push_back({first + days(rng), msg, p == 0 ? QString() : QString::number(p),
                       p == 3 ? std::optional<bool>(true) : std::nullopt});
    }
    return out;
}

struct Files {
    QTemporaryDir dir;
    QString events;
    QByteArray bytes;
    Files()
    {
        events = dir.filePath(QStringLiteral("crew.cds"));
        EventStore s;
        s.createEmpty();
        s.insertRecords(makeEvents(100000, 1));
        s.saveToFile(events);
        QFile f(events);
        f.open(QIODevice::ReadOnly);
        bytes = f.readAll();
    }
};

Files &files()
{
    static Files f;
    return f;
}

} // namespace

static void BM_LoadEventFile100k(benchmark::State &state)
{
    EventStore s;
    for (auto _ : state) {
        const bool ok = s.openFile(files().events);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["records"] = s.recordCount();
}
BENCHMARK(BM_LoadEventFile100k)->Unit(benchmark::kMillisecond);

// The same records written in the store's order and shuffled (a file of
// another tool or an older build): opening the shuffled one is measured
// beside the one in order, at 100,000 and 1,000,000 records.
struct OrderFiles {
    QTemporaryDir dir;
    QString inOrder, shuffled;
    explicit OrderFiles(int count)
    {
        std::vector<EventRecord> records = makeEvents(count, 7);
        std::stable_sort(records.begin(), records.end(), [](const EventRecord &a, const EventRecord &b) {
            return a.date != b.date ? a.date < b.date : a.pri < b.pri;
        });
        inOrder = dir.filePath(QStringLiteral("in-order.cds"));
        EventFile::write(inOrder, records, EvtRptName, nullptr);
        std::shuffle(records.begin(), records.end(), std::mt19937(11));
        shuffled = dir.filePath(QStringLiteral("shuffled.cds"));
        EventFile::write(shuffled, records, EvtRptName, nullptr);
    }
};

OrderFiles &orderFiles(int count)
{
    static std::map<int, std::unique_ptr<OrderFiles>> made;
    auto &f = made[count];
    if (!f)
        f = std::make_unique<OrderFiles>(count);
    return *f;
}

// Opening into a fresh store each time; the store is freed untimed.
static void openEach(benchmark::State &state, bool shuffled)
{
    const OrderFiles &f = orderFiles(int(state.range(0)));
    const QString &path = shuffled ? f.shuffled : f.inOrder;
    for (auto _ : state) {
        auto s = std::make_unique<EventStore>();
        const bool ok = s->openFile(path);
        benchmark::DoNotOptimize(ok);
        state.PauseTiming();
        s.reset();
        // As in a new process, no freed memory waits to be put together.
        malloc_trim(0);
        state.ResumeTiming();
    }
}
static void BM_OpenRecordsInOrder(benchmark::State &state) { openEach(state, false); }
static void BM_OpenRecordsShuffled(benchmark::State &state) { openEach(state, true); }
BENCHMARK(BM_OpenRecordsInOrder)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRecordsShuffled)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

double medianOf(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double msSince(const std::chrono::steady_clock::time_point &start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Both opens side by side, one after the other in each round so that load
// on the machine falls on both alike: the medians and their ratio (the goal
// is at most 1.2).
static void BM_OpenShuffledBesideInOrder(benchmark::State &state)
{
    const OrderFiles &f = orderFiles(int(state.range(0)));
    std::vector<double> inOrderMs, shuffledMs;
    for (auto _ : state) {
        for (const bool shuffled : {false, true}) {
            const auto start = std::chrono::steady_clock::now();
            auto s = std::make_unique<EventStore>();
            const bool ok = s->openFile(shuffled ? f.shuffled : f.inOrder);
            benchmark::DoNotOptimize(ok);
            (shuffled ? shuffledMs : inOrderMs).push_back(msSince(start));
            s.reset();
            malloc_trim(0);
        }
        state.SetIterationTime((inOrderMs.back() + shuffledMs.back()) / 1e3);
    }
    state.counters["in_order_ms"] = medianOf(inOrderMs);
    state.counters["shuffled_ms"] = medianOf(shuffledMs);
    state.counters["ratio"] = medianOf(shuffledMs) / std::max(medianOf(inOrderMs), 1e-9);
}
BENCHMARK(BM_OpenShuffledBesideInOrder)->Arg(100000)->Iterations(41)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenShuffledBesideInOrder)->Arg(1000000)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

// The format alone: bytes in memory to event records.
static void BM_DecodeEventBytes100k(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<EventRecord> records;
        const bool ok = EventFile::fromBytes(files().bytes, records, nullptr);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_DecodeEventBytes100k)->Unit(benchmark::kMillisecond);

// The least any loader that keeps one text per message pays: the records
// vector and one text made from each message's bytes, then all freed.
static void BM_MessageTextsOnly100k(benchmark::State &state)
{
    std::vector<QByteArray> messages;
    {
        EventStore s;
        s.openFile(files().events);
        for (const EventRecord &r : s.records())
            messages.push_back(r.msg.toLatin1());
    }
    for (auto _ : state) {
        std::vector<EventRecord> records;
        records.reserve(messages.size());
        for (const QByteArray &m : messages)
            records.emplace_back().msg = QString::fromLatin1(m);
        benchmark::DoNotOptimize(records.data());
    }
}
BENCHMARK(BM_MessageTextsOnly100k)->Unit(benchmark::kMillisecond);

static void BM_RawReadSameBytes(benchmark::State &state)
{
    for (auto _ : state) {
        QFile f(files().events);
        f.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(f.readAll());
    }
}
BENCHMARK(BM_RawReadSameBytes)->Unit(benchmark::kMillisecond);

static void BM_SaveEventFile100k(benchmark::State &state)
{
    EventStore s;
    s.openFile(files().events);
    const QString out = files().dir.filePath(QStringLiteral("saved.cds"));
    for (auto _ : state) {
        const bool ok = s.saveToFile(out);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_SaveEventFile100k)->Unit(benchmark::kMillisecond);

// A save of the store's own file: the file is compared with what was read
// (its bytes, before the write and again before the rename), unchanged here.
static void BM_SaveOwnFile100k(benchmark::State &state)
{
    const QString own = files().dir.filePath(QStringLiteral("own.cds"));
    QFile::remove(own);
    QFile::copy(files().events, own);
    EventStore s;
    s.openFile(own);
    for (auto _ : state) {
        const bool ok = s.writeOwnFile();
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_SaveOwnFile100k)->Unit(benchmark::kMillisecond);

// The same when another program added one record since: its file is read
// and taken in three ways, then written.
static void BM_SaveOwnFileChangedOnDisk100k(benchmark::State &state)
{
    const QString own = files().dir.filePath(QStringLiteral("shared.cds"));
    QFile::remove(own);
    QFile::copy(files().events, own);
    EventStore s, other;
    s.openFile(own);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        other.openFile(own);
        other.insertRecord(DMYToStDate(1, 1, 2000, 0) + n++, QStringLiteral("from the other program"));
        other.close();
        state.ResumeTiming();
        const bool ok = s.writeOwnFile();
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_SaveOwnFileChangedOnDisk100k)->Unit(benchmark::kMillisecond);

// The format alone: event records to bytes in memory.
static void BM_EncodeEventBytes100k(benchmark::State &state)
{
    EventStore s;
    s.openFile(files().events);
    for (auto _ : state) {
        QByteArray bytes;
        const bool ok = EventFile::toBytes(s.records(), bytes);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_EncodeEventBytes100k)->Unit(benchmark::kMillisecond);

// The same bytes through the same atomic path (temporary file and rename).
static void BM_RawWriteSameBytes(benchmark::State &state)
{
    const QString out = files().dir.filePath(QStringLiteral("raw.cds"));
    for (auto _ : state) {
        QSaveFile f(out);
        f.open(QIODevice::WriteOnly);
        f.write(files().bytes);
        benchmark::DoNotOptimize(f.commit());
    }
}
BENCHMARK(BM_RawWriteSameBytes)->Unit(benchmark::kMillisecond);

// What an import or a save does to the file around its change: open it,
// write the day's backup, add an event, write the file (put back untimed).
static void BM_LoadBackupSave100k(benchmark::State &state)
{
    const QString path = files().dir.filePath(QStringLiteral("cycle.cds"));
    const StDate today = DMYToStDate(15, 3, 2025, 0);
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        QFile::copy(files().events, path);
        malloc_trim(0);
        state.ResumeTiming();
        auto s = std::make_unique<EventStore>();
        QString error;
        bool ok = s->openFile(path, &error) && SaveBackup(*s, path, today, &error);
        s->insertRecord(today, QStringLiteral("Added"), QStringLiteral("1"));
        ok = ok && s->writeOwnFile(&error);
        if (!ok) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadBackupSave100k)->Unit(benchmark::kMillisecond);

// Its anchor: the same bytes read once and written twice the safe way, as
// a careful cat would (a temporary file beside the target, written, synced,
// renamed over it, the folder synced).
static bool writeSafely(const QByteArray &path, const QByteArray &bytes)
{
    const QByteArray temp = path + ".tmp";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.constData(), path.constData()) == 0;
    const QByteArray folder = QFileInfo(QString::fromLocal8Bit(path)).absolutePath().toLocal8Bit();
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ok = ::fsync(dirFd) == 0 && ok;
        ::close(dirFd);
    }
    return ok;
}
static void BM_ReadOnceWriteTwiceSafely100k(benchmark::State &state)
{
    const QByteArray path = files().dir.filePath(QStringLiteral("cat.cds")).toLocal8Bit();
    const QByteArray backup = files().dir.filePath(QStringLiteral("cat-backup.cds")).toLocal8Bit();
    QFile::remove(QString::fromLocal8Bit(path));
    QFile::copy(files().events, QString::fromLocal8Bit(path));
    for (auto _ : state) {
        QByteArray bytes;
        {
            const int fd = ::open(path.constData(), O_RDONLY);
            struct stat st {};
            ::fstat(fd, &st);
            bytes.resize(st.st_size);
            const bool read = ::read(fd, bytes.data(), size_t(st.st_size)) == st.st_size;
            ::close(fd);
            if (!read) {
                state.SkipWithError("cannot read");
                return;
            }
        }
        if (!writeSafely(backup, bytes) || !writeSafely(path, bytes)) {
            state.SkipWithError("cannot write");
            return;
        }
    }
}
BENCHMARK(BM_ReadOnceWriteTwiceSafely100k)->Unit(benchmark::kMillisecond);

// Load + backup + save beside reading once and writing twice safely, in
// alternating rounds: the medians and their ratio (the goal is at most 2).
static void BM_LoadBackupSaveBesideReadOnceWriteTwice(benchmark::State &state)
{
    const QString path = files().dir.filePath(QStringLiteral("side.cds"));
    const QByteArray catPath = files().dir.filePath(QStringLiteral("side-cat.cds")).toLocal8Bit();
    const QByteArray catBackup = files().dir.filePath(QStringLiteral("side-cat-backup.cds")).toLocal8Bit();
    QFile::remove(QString::fromLocal8Bit(catPath));
    QFile::copy(files().events, QString::fromLocal8Bit(catPath));
    const StDate today = DMYToStDate(15, 3, 2025, 0);
    std::vector<double> oursMs, anchorMs;
    for (auto _ : state) {
        QFile::remove(path);
        QFile::copy(files().events, path);
        malloc_trim(0);
        auto start = std::chrono::steady_clock::now();
        {
            auto s = std::make_unique<EventStore>();
            QString error;
            bool ok = s->openFile(path, &error) && SaveBackup(*s, path, today, &error);
            s->insertRecord(today, QStringLiteral("Added"), QStringLiteral("1"));
            ok = ok && s->writeOwnFile(&error);
            oursMs.push_back(msSince(start));
            if (!ok) {
                state.SkipWithError(qPrintable(error));
                return;
            }
        }
        malloc_trim(0);
        start = std::chrono::steady_clock::now();
        {
            QByteArray bytes;
            const int fd = ::open(catPath.constData(), O_RDONLY);
            struct stat st {};
            ::fstat(fd, &st);
            bytes.resize(st.st_size);
            const bool read = ::read(fd, bytes.data(), size_t(st.st_size)) == st.st_size;
            ::close(fd);
            if (!read || !writeSafely(catBackup, bytes) || !writeSafely(catPath, bytes)) {
                state.SkipWithError("cannot read or write");
                return;
            }
        }
        anchorMs.push_back(msSince(start));
        state.SetIterationTime((oursMs.back() + anchorMs.back()) / 1e3);
    }
    state.counters["ours_ms"] = medianOf(oursMs);
    state.counters["anchor_ms"] = medianOf(anchorMs);
    state.counters["ratio"] = medianOf(oursMs) / std::max(medianOf(anchorMs), 1e-9);
}
BENCHMARK(BM_LoadBackupSaveBesideReadOnceWriteTwice)->Iterations(61)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_UpdateTkList100k(benchmark::State &state)
{
    EventStore s;
    s.openFile(files().events);
    const StDate current = DMYToStDate(15, 3, 2010, 0);
    qsizetype entries = 0;
    for (auto _ : state) {
        const QList<TKListRec> list = UpdateTkList(s, current);
        entries = list.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_UpdateTkList100k)->Unit(benchmark::kMicrosecond);

// What a list built by visiting every record would cost at the least.
static void BM_VisitEveryRecord100k(benchmark::State &state)
{
    EventStore store;
    store.openFile(files().events);
    EventView s(&store);
    for (auto _ : state) {
        int n = 0;
        for (s.first(); !s.atEnd(); s.next())
            n += s.fieldAsDate() > 0;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_VisitEveryRecord100k)->Unit(benchmark::kMicrosecond);

// The month list built the plain way: visit every record, make its YMD key
// and keep it when it falls between the range's keys.
static void BM_TkListByFullScan100k(benchmark::State &state)
{
    EventStore store;
    store.openFile(files().events);
    EventView s(&store);
    const auto [from, to] = TkListRange(DMYToStDate(15, 3, 2010, 0));
    const QString fromKey = StDateToYMDString(from), toKey = StDateToYMDString(to);
    for (auto _ : state) {
        QList<TKListRec> list;
        for (s.first(); !s.atEnd(); s.next()) {
            const QString key = StDateToYMDString(s.fieldAsDate());
            if (key >= fromKey && key <= toKey)
                list.append({key, s.fieldAsText(EvtMsgPos), s.fieldAsText(EvtPriPos), s.fieldAsBoolean()});
        }
        std::sort(list.begin(), list.end(), TkListLess);
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_TkListByFullScan100k)->Unit(benchmark::kMicrosecond);

// A store holding these records, made outside the timed part.
std::unique_ptr<EventStore> storeWith(const std::vector<EventRecord> &records)
{
    auto s = std::make_unique<EventStore>();
    s->createEmpty();
    s->insertRecords(records);
    return s;
}

static void BM_Merge10kInto10k(benchmark::State &state)
{
    const std::vector<EventRecord> base = makeEvents(10000, 2);
    std::vector<EventRecord> source = makeEvents(9000, 3);
    source.insert(source.end(), base.begin(), base.begin() + 1000); // some already present
    int added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto s = storeWith(base);
        state.ResumeTiming();
        added = MergeEvents(*s, source, QStringLiteral("other.cds"), DMYToStDate(1, 6, 2024, 0));
        benchmark::DoNotOptimize(added);
    }
    state.counters["added"] = added;
}
BENCHMARK(BM_Merge10kInto10k)->Unit(benchmark::kMillisecond);

// A daily repeat over every day the calendar knows (1600..3999) into a store
// of 100,000 events: the duplicate rule looks each date up in the date index.
// Anchor: inserting the same records without any look-up.
static void BM_RepeatDailyWholeRange(benchmark::State &state)
{
    const std::vector<EventRecord> base = makeEvents(100000, 3);
    const QString msg = QStringLiteral("Station drill and hose test");
    const Repeat::Rule rule = Repeat::RuleFor(Repeat::Tab::Daily, false, false, 1, MinStDate, false);
    qint64 added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto store = storeWith(base);
        state.ResumeTiming();
        const std::vector<StDate> dates = Repeat::DatesToInsert(*store, rule, MinStDate, MaxStDate, msg);
        added = Repeat::Insert(*store, dates, msg, QStringLiteral("1"));
        benchmark::DoNotOptimize(store->recordCount());
    }
    state.counters["added"] = double(added);
}
BENCHMARK(BM_RepeatDailyWholeRange)->Unit(benchmark::kMillisecond);

static void BM_InsertSameRecordsNoLookup(benchmark::State &state)
{
    const std::vector<EventRecord> base = makeEvents(100000, 3);
    std::vector<EventRecord> repeats;
    for (StDate d = MinStDate + 1; d <= MaxStDate; ++d)
        repeats.push_back({d, QStringLiteral("Station drill and hose test"), QStringLiteral("1"), true});
    for (auto _ : state) {
        state.PauseTiming();
        const auto store = storeWith(base);
        state.ResumeTiming();
        store->insertRecords(repeats);
        benchmark::DoNotOptimize(store->recordCount());
    }
}
BENCHMARK(BM_InsertSameRecordsNoLookup)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
