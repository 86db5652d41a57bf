#include "events/EventStore.h"

#include "core/FormatSettings.h"
#include "events/EventFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <deque>
#include <limits>
#include <numeric>
#include <unordered_map>

using namespace Core;

namespace Tarnwick {

namespace {

bool keyLess(const EventRecord &a, const EventRecord &b)
{
    return KeyPartsLess(a.date, a.pri, b.date, b.pri);
}

EventRecord fitted(EventRecord r)
{
    r.msg = EventFile::cutToWidth(r.msg, EventMsgWidth);
    r.pri = EventFile::cutToWidth(r.pri, EventPriWidth);
    return r;
}

// Bits needed to hold the values 0..n-1.
int bitsFor(quint64 n)
{
    int bits = 0;
    while (bits < 64 && (quint64(1) << bits) < n)
        ++bits;
    return bits;
}

// The store's order of these records as the position each place takes its
// record from; empty when they are in order already. Each record becomes one
// 64-bit key (day, rank of its priority among the file's priorities, its
// place), so the sort compares integers and ties keep the order they came
// in, as the stable sort by keyLess does.
std::vector<quint32> packedOrder(const std::vector<EventRecord> &records)
{
    const size_t n = records.size();
    if (n < 2 || std::is_sorted(records.begin(), records.end(), keyLess))
        return {};
    StDate lo = records.front().date, hi = lo;
    // Priorities of no or one character (all that a file's field holds) by
    // code; longer ones, from the program's own records only, by text.
    constexpr quint32 NoRank = ~quint32(0);
    std::vector<quint32> rankOfCode(0x10001, NoRank);
    QHash<QString, quint32> rankOfText;
    for (const EventRecord &r : records) {
        lo = std::min(lo, r.date);
        hi = std::max(hi, r.date);
        if (r.pri.size() <= 1)
            rankOfCode[r.pri.isEmpty() ? 0 : r.pri.front().unicode() + 1u] = 0;
        else
            rankOfText.insert(r.pri, 0);
    }
    std::vector<QString> distinct;
    for (quint32 code = 0; code < rankOfCode.size(); ++code)
        if (rankOfCode[code] != NoRank)
            distinct.push_back(code == 0 ? QString() : QString(QChar(char16_t(code - 1))));
    for (auto it = rankOfText.cbegin(); it != rankOfText.cend(); ++it)
        distinct.push_back(it.key());
    std::sort(distinct.begin(), distinct.end(),
              [](const QString &a, const QString &b) { return KeyPartsLess(0, a, 0, b); });
    for (quint32 rank = 0; rank < distinct.size(); ++rank) {
        const QString &pri = distinct[rank];
        if (pri.size() <= 1)
            rankOfCode[pri.isEmpty() ? 0 : pri.front().unicode() + 1u] = rank;
        else
            rankOfText[pri] = rank;
    }
    const int placeBits = bitsFor(n), rankBits = bitsFor(distinct.size());
    const int dayBits = bitsFor(quint64(qint64(hi) - qint64(lo)) + 1);
    std::vector<quint32> order(n);
    if (placeBits + rankBits + dayBits > 64 || n > std::numeric_limits<quint32>::max()) {
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&records](quint32 a, quint32 b) { return keyLess(records[a], records[b]); });
        return order;
    }
    const auto keyOf = [&](const EventRecord &r) {
        const quint64 rank = r.pri.size() <= 1 ? rankOfCode[r.pri.isEmpty() ? 0 : r.pri.front().unicode() + 1u]
                                               : rankOfText.value(r.pri);
        return (quint64(qint64(r.date) - qint64(lo)) << rankBits) | rank;
    };
    // Days and priorities of a file usually make far fewer keys than there
    // are records: counted, each record goes straight to its place in two
    // passes, in the order it came.
    if (const quint64 buckets = quint64(1) << (dayBits + rankBits); buckets <= std::max<quint64>(4 * n, 1 << 16)) {
        std::vector<quint32> start(buckets + 1, 0);
        std::vector<quint32> keyAt(n);
        for (size_t i = 0; i < n; ++i)
            ++start[(keyAt[i] = quint32(keyOf(records[i]))) + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        for (size_t i = 0; i < n; ++i)
            order[start[keyAt[i]]++] = quint32(i);
        return order;
    }
    std::vector<quint64> keys(n);
    for (size_t i = 0; i < n; ++i)
        keys[i] = (keyOf(records[i]) << placeBits) | quint64(i);
    std::sort(keys.begin(), keys.end());
    const quint64 placeMask = placeBits == 64 ? ~quint64(0) : (quint64(1) << placeBits) - 1;
    for (size_t i = 0; i < n; ++i)
        order[i] = quint32(keys[i] & placeMask);
    return order;
}

// Puts values[i] where order says, in place: each cycle of the order is
// followed once, so no second copy of the values is held.
template<typename T>
void permuteInPlace(std::vector<T> &values, std::vector<quint32> order)
{
    for (size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start)
            continue;
        T held = std::move(values[start]);
        size_t at = start;
        while (order[at] != start) {
            const size_t from = order[at];
            values[at] = std::move(values[from]);
            order[at] = quint32(at);
            at = from;
        }
        values[at] = std::move(held);
        order[at] = quint32(at);
    }
}

// The main store's records come from the reader in its order, laid out
// as they stand; the scratch store keeps the file's.
bool readFor(EventStore::Kind kind, const QString &path, std::vector<EventRecord> &records, QString *error,
             EventFile::ReadNotes &notes)
{
    return kind == EventStore::Kind::Events ? EventFile::readInIndexOrder(path, records, error, &notes)
                                            : EventFile::read(path, records, error, &notes);
}

struct DateOnlyLess {
    bool operator()(const EventRecord &r, StDate d) const { return r.date < d; }
    bool operator()(StDate d, const EventRecord &r) const { return d < r.date; }
};

} // namespace

EventStore::EventStore(Kind kind, QObject *parent) : QObject(parent), m_kind(kind) {}

EventStore::~EventStore() = default;

QString EventStore::fieldName(int pos) const
{
    switch (pos) {
    case EvtDatePos:
        return QLatin1String(EvtDateName);
    case EvtMsgPos:
        return QLatin1String(EvtMsgName);
    case EvtPriPos:
        return QLatin1String(EvtPriName);
    case EvtRptPos:
        return QLatin1String(m_kind == Kind::Scratch ? EvtRptScratchName : EvtRptName);
    default:
        return QString();
    }
}

int EventStore::fieldIndex(const QString &name)
{
    const char *names[EventFieldCount] = {EvtDateName, EvtMsgName, EvtPriName, EvtRptName};
    for (int i = 0; i < EventFieldCount; ++i)
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ---- file and life cycle ------------------------------------------------------

bool EventStore::open(QString *error)
{
    std::vector<EventRecord> records;
    EventFile::ReadNotes notes;
    if (!readFor(m_kind, m_fileName, records, error, notes))
        return false;
    loaded(std::move(records), notes, m_fileName);
    return true;
}

bool EventStore::openFile(const QString &path, QString *error)
{
    std::vector<EventRecord> records;
    EventFile::ReadNotes notes;
    if (!readFor(m_kind, path, records, error, notes))
        return false;
    m_fileName = path;
    loaded(std::move(records), notes, path);
    return true;
}

void EventStore::loaded(std::vector<EventRecord> &&records, const EventFile::ReadNotes &notes, const QString &path)
{
    m_extras = notes.extras;
    m_seenBytes = notes.bytes;
    m_seenStamp = notes.stamp;
    storeFrom(std::move(records), true);
    m_active = true;
    // Dates read as meant differ from what the file holds: the file must be
    // written, by Save as by any other write (never over a read-only file).
    m_modified = notes.repairedDates > 0 && !EventFile::isReadOnly(path);
    m_recordsAsSeen = notes.repairedDates == 0;
}

void EventStore::createEmpty()
{
    m_extras = {};
    // Nothing of the file was seen: whatever it holds when written is taken in.
    m_seenBytes.clear();
    m_seenStamp = {};
    m_recordsAsSeen = false;
    storeFrom({});
    m_active = true;
    m_modified = false;
}

bool EventStore::close(QString *error)
{
    if (!m_active)
        return true;
    if (!m_fileName.isEmpty() && (m_modified || !QFileInfo::exists(m_fileName))) {
        if (!writeOwnFile(error))
            return false;
    }
    storeFrom({});
    m_seenBytes.clear();
    m_seenStamp = {};
    m_recordsAsSeen = false;
    m_extras = {};
    m_active = false;
    m_modified = false;
    return true;
}

bool EventStore::saveToFile(const QString &path, QString *error) const
{
    const QByteArray rpt = fieldName(EvtRptPos).toLatin1();
    return EventFile::write(path, m_records, rpt.constData(), error, &m_extras);
}

void EventStore::storeFrom(std::vector<EventRecord> &&records, bool inOrder)
{
    m_records = std::move(records);
    m_ids.resize(m_records.size());
    for (EventBookmark &id : m_ids)
        id = m_nextId++;
    if (m_kind == Kind::Events && !inOrder)
        sortAll();
    ++m_revision;
    ++m_generation;
    placeAt(-1);
}

// Stable, so records equal in date and priority keep the order they came in.
void EventStore::sortAll()
{
    // Files this program wrote are in order already (packedOrder is empty).
    std::vector<quint32> order = packedOrder(m_records);
    if (order.empty())
        return;
    permuteInPlace(m_ids, order);
    permuteInPlace(m_records, std::move(order));
}

// ---- changes ------------------------------------------------------------------

void EventStore::markChanged()
{
    m_modified = true;
    m_recordsAsSeen = false;
    ++m_revision;
}

void EventStore::placeAt(int pos)
{
    m_placed = (pos >= 0 && pos < int(m_ids.size())) ? m_ids[size_t(pos)] : 0;
    m_placedRevision = m_revision;
}

void EventStore::emptyStore()
{
    m_records.clear();
    m_ids.clear();
    markChanged();
    ++m_generation;
    placeAt(-1);
}

int EventStore::insertPosition(const EventRecord &record) const
{
    if (m_kind == Kind::Scratch)
        return int(m_records.size());
    // After the records of equal key: a new record comes last in its group.
    return int(std::upper_bound(m_records.begin(), m_records.end(), record, keyLess) - m_records.begin());
}

EventBookmark EventStore::insertRecord(const EventRecord &record)
{
    const EventRecord r = fitted(record);
    const int pos = insertPosition(r);
    const EventBookmark id = m_nextId++;
    m_records.insert(m_records.begin() + pos, r);
    m_ids.insert(m_ids.begin() + pos, id);
    markChanged();
    placeAt(pos);
    return id;
}

EventBookmark EventStore::insertRecord(StDate date, const QString &msg, const QString &pri, std::optional<bool> rpt)
{
    return insertRecord(EventRecord{date, msg, pri, rpt});
}

void EventStore::insertRecords(const std::vector<EventRecord> &records)
{
    if (records.empty())
        return;
    const EventBookmark firstId = m_nextId;
    m_records.reserve(m_records.size() + records.size());
    m_ids.reserve(m_ids.size() + records.size());
    for (const EventRecord &r : records) {
        m_records.push_back(fitted(r));
        m_ids.push_back(m_nextId++);
    }
    if (m_kind == Kind::Events)
        sortAll();
    markChanged();
    placeAt(posOf(firstId));
}

void EventStore::mergeInRecords(const RecordBatch &batch)
{
    const size_t count = batch.size();
    if (m_kind != Kind::Events || count == 0) {
        std::vector<EventRecord> records;
        records.reserve(count);
        for (size_t n = 0; n < count; ++n)
            records.push_back(batch.record(n));
        insertRecords(records);
        return;
    }
    // The batch's own order, stable: equal keys keep the order given.
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    const auto batchLess = [&batch](int a, int b) {
        return KeyPartsLess(batch.date(size_t(a)), batch.pri(size_t(a)), batch.date(size_t(b)), batch.pri(size_t(b)));
    };
    if (!std::is_sorted(order.begin(), order.end(), batchLess))
        std::stable_sort(order.begin(), order.end(), batchLess);
    const EventBookmark firstId = m_nextId;
    m_nextId += count;
    // Filled from the back: a stored record goes after an added one only when
    // its key is greater, so on equal keys the stored records stay first, as a
    // stable sort of stored-then-added gives.
    size_t i = m_records.size(), j = count;
    m_records.resize(i + j);
    m_ids.resize(i + j);
    for (size_t k = i + j; j > 0;) {
        --k;
        const size_t from = size_t(order[j - 1]);
        if (i > 0 && KeyPartsLess(batch.date(from), batch.pri(from), m_records[i - 1].date, m_records[i - 1].pri)) {
            --i;
            m_records[k] = std::move(m_records[i]);
            m_ids[k] = m_ids[i];
        } else {
            --j;
            EventRecord add = batch.record(from);
            // Nearly always fitted already; the check spares a copy per record.
            if (add.msg.size() > EventMsgWidth || add.pri.size() > EventPriWidth)
                add = fitted(std::move(add));
            m_records[k] = std::move(add);
            m_ids[k] = firstId + EventBookmark(from);
        }
    }
    markChanged();
    placeAt(posOf(firstId));
}

bool EventStore::updateRecord(EventBookmark bookmark, const EventRecord &record)
{
    const int pos = posOf(bookmark);
    if (pos < 0)
        return false;
    const EventRecord r = fitted(record);
    if (r == m_records[pos])
        return true;
    m_records.erase(m_records.begin() + pos);
    m_ids.erase(m_ids.begin() + pos);
    const int to = insertPosition(r);
    m_records.insert(m_records.begin() + to, r);
    m_ids.insert(m_ids.begin() + to, bookmark);
    markChanged();
    placeAt(to);
    return true;
}

bool EventStore::deleteRecord(EventBookmark bookmark)
{
    return deleteRecords({bookmark}) == 1;
}

int EventStore::deleteRecords(const QList<EventBookmark> &bookmarks, EventBookmark around)
{
    const QSet<EventBookmark> gone(bookmarks.begin(), bookmarks.end());
    // The record placed last keeps its place through the delete, or the
    // record after it takes that place.
    const EventBookmark currentId = around ? around : m_placed;
    int kept = 0, newPos = -1;
    const int before = int(m_records.size());
    for (int i = 0; i < before; ++i) {
        if (gone.contains(m_ids[i])) {
            if (m_ids[i] == currentId)
                newPos = kept; // the record after it takes its place
            continue;
        }
        if (m_ids[i] == currentId)
            newPos = kept;
        if (kept != i) {
            m_records[kept] = std::move(m_records[i]);
            m_ids[kept] = m_ids[i];
        }
        ++kept;
    }
    const int removed = before - kept;
    if (removed == 0)
        return 0;
    m_records.resize(kept);
    m_ids.resize(kept);
    markChanged();
    if (newPos >= kept)
        newPos = kept - 1;
    placeAt(newPos);
    return removed;
}

// ---- positions ----------------------------------------------------------------

int EventStore::firstPosOf(StDate date) const
{
    if (m_kind == Kind::Scratch) {
        for (int i = 0; i < int(m_records.size()); ++i)
            if (m_records[i].date == date)
                return i;
        return -1;
    }
    const int pos = lowerBound(date);
    return pos < int(m_records.size()) && m_records[pos].date == date ? pos : -1;
}

int EventStore::lowerBound(StDate date) const
{
    if (m_kind == Kind::Scratch) {
        int pos = 0;
        while (pos < int(m_records.size()) && !(m_records[pos].date >= date))
            ++pos;
        return pos;
    }
    return int(std::lower_bound(m_records.begin(), m_records.end(), date, DateOnlyLess()) - m_records.begin());
}

void EventStore::placeNear(StDate date)
{
    const int at = lowerBound(date);
    placeAt(at < recordCount() ? at : recordCount() - 1);
}

int EventStore::posOf(EventBookmark bookmark) const
{
    if (bookmark == 0)
        return -1;
    const auto it = std::find(m_ids.begin(), m_ids.end(), bookmark);
    return it == m_ids.end() ? -1 : int(it - m_ids.begin());
}

const EventRecord *EventStore::record(EventBookmark bookmark) const
{
    const int pos = posOf(bookmark);
    return pos < 0 ? nullptr : &m_records[pos];
}

std::pair<int, int> EventStore::dateRange(StDate from, StDate to) const
{
    if (to < from)
        return {0, 0};
    const auto b = std::lower_bound(m_records.begin(), m_records.end(), from, DateOnlyLess());
    const auto e = std::upper_bound(b, m_records.end(), to, DateOnlyLess());
    return {int(b - m_records.begin()), int(e - m_records.begin())};
}

// ---- display updates ------------------------------------------------------------------------

void EventStore::disableControls() const { ++m_suspend; }

void EventStore::enableControls() const
{
    if (m_suspend == 0 || --m_suspend > 0)
        return;
    emit updatesResumed();
}

bool StartEventStore(EventStore &store, const QString &eventFile, StDate today, QString *error)
{
    if (QFileInfo::exists(eventFile)) {
        if (store.openFile(eventFile, error))
            return true;
        store.setFileName(QString());
        store.createEmpty();
        return false;
    }
    store.setFileName(eventFile);
    store.createEmpty();
    store.insertRecord(CreationMarker(eventFile, today));
    return store.writeOwnFile(error);
}

// ---- the month's event list, markers and merge ----------------------------------------------

std::pair<StDate, StDate> TkListRange(StDate currentDate)
{
    const DMY before = StDateToDMY(IncDateTrunc(currentDate, -1, 0));
    const DMY after = StDateToDMY(IncDateTrunc(currentDate, +1, 0));
    return {DMYToStDate(22, before.month, before.year, 0), DMYToStDate(14, after.month, after.year, 0)};
}

namespace {

inline char16_t folded(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// Compares Pri + Msg of two entries as one text each, only a..z folded, by
// code otherwise; no text is built.
int comparePriMsg(const QString &priA, const QString &msgA, const QString &priB, const QString &msgB)
{
    // Equal priority lengths (the usual case): the texts line up, so the
    // priorities and then the messages compare on their own.
    if (priA.size() == priB.size()) {
        const QChar *pa = priA.constData(), *pb = priB.constData();
        for (qsizetype i = 0; i < priA.size(); ++i) {
            const char16_t a = folded(pa[i].unicode()), b = folded(pb[i].unicode());
            if (a != b)
                return a < b ? -1 : 1;
        }
        const QChar *ma = msgA.constData(), *mb = msgB.constData();
        const qsizetype n = qMin(msgA.size(), msgB.size());
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t a = folded(ma[i].unicode()), b = folded(mb[i].unicode());
            if (a != b)
                return a < b ? -1 : 1;
        }
        return msgA.size() == msgB.size() ? 0 : (msgA.size() < msgB.size() ? -1 : 1);
    }
    const qsizetype lenA = priA.size() + msgA.size(), lenB = priB.size() + msgB.size();
    const qsizetype n = qMin(lenA, lenB);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t a = folded(i < priA.size() ? priA[i].unicode() : msgA[i - priA.size()].unicode());
        const char16_t b = folded(i < priB.size() ? priB[i].unicode() : msgB[i - priB.size()].unicode());
        if (a != b)
            return a < b ? -1 : 1;
    }
    return lenA == lenB ? 0 : (lenA < lenB ? -1 : 1);
}

// The first four characters of Pri + Msg, folded, as one number: ordered as
// the texts are (a shorter text pads with 0, the lowest code), so most
// comparisons of the sort are one integer comparison.
quint64 priMsgPrefix(const QString &pri, const QString &msg)
{
    quint64 k = 0;
    int n = 0;
    for (qsizetype i = 0; n < 4 && i < pri.size(); ++i, ++n)
        k = (k << 16) | folded(pri[i].unicode());
    for (qsizetype i = 0; n < 4 && i < msg.size(); ++i, ++n)
        k = (k << 16) | folded(msg[i].unicode());
    return n == 0 ? 0 : k << (16 * (4 - n));
}

// The YMD key without going through text formatting. Keys are kept for the
// whole run, one per day ever listed, so every month list shares them without
// allocating or counting references; the pool grows only with the number of
// distinct event dates shown. Held by the one user-interface thread.
QString ymdKey(StDate d)
{
    struct Pool {
        QHash<StDate, const QChar *> keys;
        std::deque<std::array<QChar, 8>> texts;
    };
    static Pool *const pool = new Pool; // never freed: keys outlive every list
    if (const auto it = pool->keys.constFind(d); it != pool->keys.constEnd())
        return QString::fromRawData(it.value(), 8);
    const DMY x = StDateToDMY(d);
    std::array<QChar, 8> &c = pool->texts.emplace_back();
    int y = x.year;
    for (int i = 3; i >= 0; --i, y /= 10)
        c[i] = QChar(u'0' + y % 10);
    c[4] = QChar(u'0' + x.month / 10);
    c[5] = QChar(u'0' + x.month % 10);
    c[6] = QChar(u'0' + x.day / 10);
    c[7] = QChar(u'0' + x.day % 10);
    pool->keys.insert(d, c.data());
    return QString::fromRawData(c.data(), 8);
}

} // namespace

bool TkListLess(const TKListRec &a, const TKListRec &b)
{
    // Dates are fixed-width keys, so the date decides first.
    if (a.Date != b.Date) {
        const int c = comparePriMsg(a.Date, QString(), b.Date, QString());
        if (c != 0)
            return c < 0;
    }
    return comparePriMsg(a.Pri, a.Msg, b.Pri, b.Msg) < 0;
}

QList<TKListRec> UpdateTkList(const EventStore &store, StDate currentDate)
{
    QList<TKListRec> list;
    const auto [from, to] = TkListRange(currentDate);
    if (from == BadDate || to == BadDate)
        return list;
    const auto [b, e] = store.dateRange(from, to);
    const std::vector<EventRecord> &records = store.records();
    list.resize(e - b);
    TKListRec *out = list.data();
    // The range comes in date order, so each day's entries are sorted alone:
    // a handful of (prefix, position) pairs, by an insertion sort (stable, no
    // allocation), and then the entries are made once in their final order.
    std::vector<std::pair<quint64, int>> day;
    day.reserve(64);
    auto flushDay = [&] {
        if (day.empty())
            return;
        for (size_t i = 1; i < day.size(); ++i) {
            for (size_t j = i; j > 0; --j) {
                const auto &x = day[j], &y = day[j - 1];
                const EventRecord &rx = records[x.second], &ry = records[y.second];
                const bool less = x.first != y.first ? x.first < y.first
                                                     : comparePriMsg(rx.pri, rx.msg, ry.pri, ry.msg) < 0;
                if (!less)
                    break;
                std::swap(day[j], day[j - 1]);
            }
        }
        const QString key = ymdKey(records[day.front().second].date);
        for (const auto &[prefix, pos] : day) {
            const EventRecord &r = records[pos];
            *out++ = TKListRec{key, r.msg, r.pri, r.repeat()};
        }
        day.clear();
    };
    for (int i = b; i < e; ++i) {
        const EventRecord &r = records[i];
        if (!day.empty() && records[day.front().second].date != r.date)
            flushDay();
        day.emplace_back(priMsgPrefix(r.pri, r.msg), i);
    }
    flushDay();
    return list;
}

EventRecord CreationMarker(const QString &eventFilePath, StDate today)
{
    return fitted({today, QStringLiteral("Created: ") + QFileInfo(eventFilePath).fileName(),
                   QLatin1String(MarkerPriority), false});
}

EventRecord MergeMarker(const QString &sourceFilePath, StDate today)
{
    return fitted({today, QStringLiteral("Merged: ") + QFileInfo(sourceFilePath).fileName(),
                   QLatin1String(MarkerPriority), false});
}

namespace {

bool sameKind(const DataPacket::FieldDescriptor &a, const DataPacket::FieldDescriptor &b)
{
    return a.type == b.type && a.size == b.size;
}

// Where each extra field of the source goes among the store's extra fields
// (-1: nowhere), adding the ones the store lacks to layout.
std::vector<int> mapExtras(EventFile::ExtraLayout &layout, const EventFile::ExtraLayout &source)
{
    std::vector<int> to;
    for (const DataPacket::FieldDescriptor &f : source.fields) {
        int found = -1;
        bool clash = false;
        for (int k = 0; k < int(layout.fields.size()); ++k) {
            if (QString::fromLatin1(layout.fields[k].name).compare(QString::fromLatin1(f.name), Qt::CaseInsensitive))
                continue;
            if (sameKind(layout.fields[k], f))
                found = k;
            else
                clash = true;
            break;
        }
        if (found < 0 && !clash) {
            found = int(layout.fields.size());
            layout.fields.append(f);
            layout.positions.append(EventFieldCount + found); // after the fields the file had
        }
        to.push_back(found);
    }
    return to;
}

// A record's values of the source's extra fields at the store's places for them.
ExtraValues movedExtras(const ExtraValues &extra, const std::vector<int> &to, int storeExtraCount)
{
    const QList<DataPacket::FieldValue> *values = extra.values();
    if (!values)
        return {};
    QList<DataPacket::FieldValue> moved(storeExtraCount, DataPacket::FieldValue::null());
    bool any = false;
    for (size_t j = 0; j < to.size() && qsizetype(j) < values->size(); ++j)
        if (to[j] >= 0) {
            moved[to[j]] = (*values)[qsizetype(j)];
            any = true;
        }
    return any ? ExtraValues(std::move(moved)) : ExtraValues();
}

} // namespace

QString MergeLosesFields(const EventStore &store, const EventFile::ExtraLayout &sourceExtras)
{
    EventFile::ExtraLayout layout = store.extraFields();
    const std::vector<int> to = mapExtras(layout, sourceExtras);
    EventFile::ExtraLayout lost;
    for (size_t j = 0; j < to.size(); ++j)
        if (to[j] < 0)
            lost.fields.append(sourceExtras.fields[qsizetype(j)]);
    return lost.names();
}

int MergeEvents(EventStore &store, const std::vector<EventRecord> &source, const QString &sourceFilePath,
                StDate today, const EventFile::ExtraLayout &sourceExtras)
{
    EventStore::SuspendedUpdates quiet(store);
    EventFile::ExtraLayout layout = store.extraFields();
    const std::vector<int> to = mapExtras(layout, sourceExtras);
    const int storeExtraCount = int(layout.fields.size());
    store.setExtraFields(layout);
    store.insertRecord(MergeMarker(sourceFilePath, today));
    const std::vector<EventRecord> &records = store.records();
    // Records taken by this merge count as present for the ones after them.
    QSet<std::pair<StDate, QString>> added;
    std::vector<EventRecord> toAdd;
    for (const EventRecord &src : source) {
        const EventRecord r = fitted(src);
        const auto [b, e] = store.dateRange(r.date, r.date);
        bool duplicate = false;
        for (int i = b; i < e && !duplicate; ++i)
            duplicate = records[i].msg == r.msg;
        if (duplicate || added.contains({r.date, r.msg}))
            continue;
        added.insert({r.date, r.msg});
        toAdd.push_back(r);
        // The values move to the store's places for those fields.
        toAdd.back().extra = movedExtras(src.extra, to, storeExtraCount);
    }
    store.insertRecords(toAdd);
    return int(toAdd.size());
}

// ---- the file on disk, changed by another program ------------------------------

namespace {

struct RecordHash {
    size_t operator()(const EventRecord &r) const
    {
        return qHashMulti(0, r.date, r.msg, r.pri, r.rpt.value_or(false), r.rpt.has_value(), r.fileDays.value_or(0));
    }
};

// How many times a record stands in what the store saw, what it holds and
// what the file holds now.
struct Counts {
    int seen = 0, ours = 0, theirs = 0;
};

// A record added on one side that stands in for a record that side removed:
// the same day, else the same text (a record moved to another day).
bool replaces(const EventRecord &added, const EventRecord &removed)
{
    return added.date == removed.date || added.msg == removed.msg;
}

QString counted(int n, const char *one, const char *many)
{
    return QString::number(n) + u' ' + QLatin1String(n == 1 ? one : many);
}

} // namespace

QString DiskChanges::text(const QString &path) const
{
    QStringList parts;
    if (added)
        parts << counted(added, "event added", "events added");
    if (changed)
        parts << counted(changed, "changed", "changed");
    if (removed)
        parts << counted(removed, "removed", "removed");
    if (bothChanged)
        parts << counted(bothChanged, "changed in both places (the version chosen is kept)",
                         "changed in both places (the versions chosen are kept)");
    return QStringLiteral("Another program changed the event file \"%1\" since it was read here. Its changes are "
                          "kept: %2.")
        .arg(QFileInfo(path).fileName(), parts.join(QStringLiteral(", ")));
}

bool EventStore::fileChangedOnDisk(bool compareContents) const
{
    if (m_fileName.isEmpty())
        return false;
    const FileStamp now = FileStamp::attributesOf(m_fileName);
    if (!now.exists || !m_seenStamp.exists)
        return now.exists != m_seenStamp.exists;
    // Equal attributes can hide a change of the same size within the
    // clock's resolution: only the contents tell for sure.
    if (!compareContents)
        return m_seenStamp.attributesDiffer(now);
    return !EventFile::fileHolds(m_fileName, m_seenBytes);
}

bool EventStore::takeInDiskChanges(QString *error)
{
    if (m_fileName.isEmpty() || m_kind != Kind::Events)
        return true;
    const FileStamp now = FileStamp::attributesOf(m_fileName);
    if (!now.exists) { // removed since (or never made): written anew with what is here
        m_seenBytes.clear();
        m_seenStamp = {};
        return true;
    }
    if (m_seenStamp.exists && EventFile::fileHolds(m_fileName, m_seenBytes))
        return true;
    QByteArray bytes;
    if (!EventFile::readBytes(m_fileName, bytes, error))
        return false;
    if (m_seenStamp.exists && bytes == m_seenBytes)
        return true;
    std::vector<EventRecord> theirs;
    EventFile::ReadNotes notes;
    QString reason;
    if (!EventFile::fromBytes(bytes, theirs, &reason, &notes)) {
        if (error)
            *error = QStringLiteral("Another program changed the event file \"%1\" since it was read here, and it "
                                    "cannot be read now (%2). It was not written, so that nothing in it is lost; "
                                    "use Save As to keep the events shown here.")
                         .arg(QDir::toNativeSeparators(m_fileName), reason);
        return false;
    }
    takeIn(std::move(theirs), notes.extras);
    m_seenBytes = bytes;
    m_seenStamp = now;
    return true;
}

void EventStore::takeIn(std::vector<EventRecord> &&theirs, const EventFile::ExtraLayout &theirExtras)
{
    m_recordsAsSeen = false;
    // Fields beyond the four go where the store keeps them, as Merge does.
    if (!theirExtras.isEmpty() || !m_extras.isEmpty()) {
        EventFile::ExtraLayout layout = m_extras;
        const std::vector<int> to = mapExtras(layout, theirExtras);
        // The same fields in the same places: their values stand where they are.
        bool same = layout.fields.size() == m_extras.fields.size() && to.size() == size_t(layout.fields.size());
        for (size_t j = 0; same && j < to.size(); ++j)
            same = to[j] == int(j);
        if (!same) {
            m_extras = layout;
            for (EventRecord &r : theirs)
                r.extra = movedExtras(r.extra, to, int(layout.fields.size()));
        }
    }
    for (EventRecord &r : theirs)
        r = fitted(std::move(r));
    // What the store saw: the file as it last read or wrote it.
    std::vector<EventRecord> seen;
    if (!m_seenBytes.isEmpty()) {
        EventFile::ReadNotes seenNotes;
        if (EventFile::fromBytes(m_seenBytes, seen, nullptr, &seenNotes)) {
            if (seenNotes.extras.fields.size() != m_extras.fields.size())
                seen.clear(); // another layout: every record counts as new on both sides
            for (EventRecord &r : seen)
                r = fitted(std::move(r));
        }
    }

    std::unordered_map<EventRecord, Counts, RecordHash> counts;
    counts.reserve(m_records.size() + theirs.size());
    for (const EventRecord &r : seen)
        ++counts[r].seen;
    for (const EventRecord &r : m_records)
        ++counts[r].ours;
    for (const EventRecord &r : theirs)
        ++counts[r].theirs;

    // The count each record ends with: a side that left a record as it was
    // takes the other side's count; both added: the larger (the same import
    // twice gives one copy), both removed: the smaller.
    std::vector<std::pair<const EventRecord *, int>> result; // record, wanted - ours
    std::vector<const EventRecord *> goneBoth, oursNew, theirsNew, goneTheirs;
    for (const auto &[record, c] : counts) {
        const int dOurs = c.ours - c.seen, dTheirs = c.theirs - c.seen;
        int wanted;
        if (dOurs == 0)
            wanted = c.theirs;
        else if (dTheirs == 0)
            wanted = c.ours;
        else if (dOurs > 0 && dTheirs > 0)
            wanted = c.seen + std::max(dOurs, dTheirs);
        else if (dOurs < 0 && dTheirs < 0)
            wanted = c.seen + std::min(dOurs, dTheirs);
        else
            wanted = c.ours;
        if (wanted != c.ours)
            result.emplace_back(&record, wanted - c.ours);
        if (dOurs < 0 && dTheirs < 0)
            goneBoth.push_back(&record);
        if (dOurs > 0 && dTheirs <= 0)
            oursNew.push_back(&record);
        if (dTheirs > 0 && dOurs <= 0)
            theirsNew.push_back(&record);
        if (dTheirs < 0 && dOurs == 0)
            goneTheirs.push_back(&record);
    }

    // In file order, so that questions and pairings do not depend on hashing.
    const auto inOrder = [](const EventRecord *a, const EventRecord *b) {
        if (a->date != b->date || a->pri != b->pri)
            return keyLess(*a, *b);
        return a->msg < b->msg;
    };
    for (auto *list : {&goneBoth, &oursNew, &theirsNew, &goneTheirs})
        std::sort(list->begin(), list->end(), inOrder);
    std::sort(result.begin(), result.end(), [&](const auto &a, const auto &b) { return inOrder(a.first, b.first); });

    // A record both sides changed, each its own way: asked which stays.
    QSet<const EventRecord *> usedOurs, usedTheirs, dropped;
    auto pair = [](const EventRecord &removed, const std::vector<const EventRecord *> &added,
                   QSet<const EventRecord *> &used) -> const EventRecord * {
        // The same day first, then the same text on another day.
        const EventRecord *found = nullptr;
        for (const EventRecord *a : added) {
            if (used.contains(a) || !replaces(*a, removed))
                continue;
            if (a->date == removed.date) {
                found = a;
                break;
            }
            if (!found)
                found = a;
        }
        if (found)
            used.insert(found);
        return found;
    };
    DiskChanges report;
    for (const EventRecord *gone : goneBoth) {
        const EventRecord *ours = pair(*gone, oursNew, usedOurs);
        const EventRecord *other = pair(*gone, theirsNew, usedTheirs);
        if (!ours && other)
            ++report.changed; // removed here, changed there: their version stays
        if (!ours || !other)
            continue;
        ++report.bothChanged;
        if (!m_askBothChanged || m_askBothChanged(*ours, *other))
            dropped.insert(other);
        else
            dropped.insert(ours);
    }
    for (const EventRecord *gone : goneTheirs) {
        if (pair(*gone, theirsNew, usedTheirs))
            ++report.changed;
        else
            ++report.removed;
    }

    // Removals first, so that an added record is judged against what stays.
    std::unordered_map<EventRecord, int, RecordHash> toRemove;
    for (const auto &[record, delta] : result)
        if (delta < 0)
            toRemove[*record] += -delta;
    for (const EventRecord *r : dropped)
        if (std::find(oursNew.begin(), oursNew.end(), r) != oursNew.end())
            toRemove[*r] += 1; // the file's version was chosen over it
    // Taking in another program's changes places nothing: what was placed
    // before stays placed when it is still there.
    const EventBookmark keep = m_placed;
    const quint64 keepRevision = m_placedRevision;
    QList<EventBookmark> gone;
    if (!toRemove.empty()) {
        for (size_t i = 0; i < m_records.size(); ++i) {
            const auto it = toRemove.find(m_records[i]);
            if (it != toRemove.end() && it->second > 0) {
                --it->second;
                gone.append(m_ids[i]);
            }
        }
    }
    if (!gone.isEmpty())
        deleteRecords(gone);

    // Additions by the merge rule: not when the store holds the date and
    // text already (records added now count).
    QSet<std::pair<StDate, QString>> present;
    std::vector<EventRecord> toAdd;
    for (const auto &[record, delta] : result) {
        if (delta <= 0 || dropped.contains(record))
            continue;
        for (int n = 0; n < delta; ++n) {
            const auto [b, e] = dateRange(record->date, record->date);
            bool duplicate = present.contains({record->date, record->msg});
            for (int i = b; i < e && !duplicate; ++i)
                duplicate = m_records[i].msg == record->msg;
            if (duplicate)
                break;
            present.insert({record->date, record->msg});
            toAdd.push_back(*record);
            // A record that stands for a changed one is counted as changed.
            if (!usedTheirs.contains(record))
                ++report.added;
        }
    }
    if (!toAdd.empty())
        insertRecords(toAdd);
    if (posOf(keep) >= 0 || keep == 0) {
        m_placed = keep;
        m_placedRevision = keepRevision;
    }
    m_diskChanges.added += report.added;
    m_diskChanges.changed += report.changed;
    m_diskChanges.removed += report.removed;
    m_diskChanges.bothChanged += report.bothChanged;
}

bool EventStore::writeOwnFile(QString *error)
{
    if (m_fileName.isEmpty())
        return false;
    const QByteArray rpt = fieldName(EvtRptPos).toLatin1();
    // Another program may write between the look at the file and the
    // rename: the file is looked at again last, and a change found then is
    // taken in and the write made again.
    constexpr int Attempts = 5;
    for (int attempt = 1;; ++attempt) {
        if (!takeInDiskChanges(error))
            return false;
        bool raced = false;
        EventFile::WriteGuard guard;
        // The scratch store builds a new file that replaces the chosen one.
        if (m_kind == Kind::Events)
            guard.unchanged = [this] { return !fileChangedOnDisk(); };
        guard.raced = &raced;
        QByteArray bytes;
        guard.bytes = &bytes;
        FileStamp written;
        const bool ok = EventFile::write(m_fileName, m_records, rpt.constData(), error, &m_extras, &written, guard);
        if (written.exists) { // in place, even when its sync is in doubt
            m_seenBytes = bytes;
            m_seenStamp = written;
            m_recordsAsSeen = true;
        }
        if (ok || !raced || attempt == Attempts)
            return ok;
    }
}

} // namespace Tarnwick
