#include "events/EventFile.h"

#include "core/CodePage1252.h"
#include "core/DayNumbers.h"
#include "core/SafeSave.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/mman.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>

using namespace Core;

namespace Tarnwick {

ExtraValues::ExtraValues(QList<DataPacket::FieldValue> values)
    : m_values(std::make_shared<const QList<DataPacket::FieldValue>>(std::move(values)))
{
}

bool operator==(const ExtraValues &a, const ExtraValues &b)
{
    if (a.m_values == b.m_values)
        return true;
    if (!a.m_values || !b.m_values || a.m_values->size() != b.m_values->size())
        return false;
    for (qsizetype i = 0; i < a.m_values->size(); ++i) {
        const DataPacket::FieldValue &x = (*a.m_values)[i], &y = (*b.m_values)[i];
        if (x.state != y.state || (x.state == DataPacket::FieldState::Value && x.value != y.value))
            return false;
    }
    return true;
}

} // namespace Tarnwick

namespace Tarnwick::EventFile {

QString ExtraLayout::names() const
{
    QStringList out;
    for (const DataPacket::FieldDescriptor &f : fields)
        out << DataPacket::printableName(f.name);
    return out.join(QStringLiteral(", "));
}

QString cutToWidth(const QString &text, int width)
{
    int chars = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (chars == width)
            return text.left(i);
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++chars;
    }
    return text;
}

namespace {

DataPacket::FieldDescriptor stringField(const char *name, int width)
{
    DataPacket::FieldDescriptor f;
    f.name = name;
    f.size = 1; // one length byte: the widths are below 256
    f.type = DataPacket::TypeZString | DataPacket::VaryingFlag;
    f.properties.append(DataPacket::Property::uint16("WIDTH", quint16(width)));
    return f;
}

// Day numbers of the file (1 January 0001 = day 1) and of the calendar.
constexpr qint32 DaysAt1600 = qint32(DataPacket::civilToDays(1600, 1, 1));
static_assert(DaysAt1600 == 584023);
static_assert(DaysAt1600 + MaxStDate == 1460604); // 31 December 3999

// The day number to write for a record: its date, else what its file held,
// else nothing (an empty date).
std::optional<qint32> recordDays(const EventRecord &e)
{
    if (e.date >= MinStDate && e.date <= MaxStDate)
        return e.date + DaysAt1600;
    return e.fileDays;
}

// Day numbers from 2,305,449 to 3,182,030 were written by an earlier build
// that counted 1,721,426 days too many. No date of 1600..3999 has them, so
// they are read as the dates that were meant, and the next save writes those.
constexpr qint32 WrongCountOffset = 1721426;
static_assert(DaysAt1600 + WrongCountOffset == 2305449);
static_assert(DaysAt1600 + MaxStDate + WrongCountOffset == 3182030);

// A stored day number as the record's date; one the calendar cannot show is
// kept as it was. True when the number was one of the wrong count's.
bool setFileDate(EventRecord &e, qint32 days)
{
    qint64 st = qint64(days) - DaysAt1600;
    const bool repaired = st >= MinStDate + WrongCountOffset && st <= MaxStDate + WrongCountOffset;
    if (repaired)
        st -= WrongCountOffset;
    if (st >= MinStDate && st <= MaxStDate) {
        e.date = StDate(st);
        e.fileDays.reset();
    } else {
        e.date = BadDate;
        e.fileDays = days;
    }
    return repaired;
}

// For each field of a written file: 0..3 for the event fields, 4 + j for
// extra field j at the place it was read from.
std::vector<int> fieldOrder(const ExtraLayout *extras)
{
    const int extraCount = extras ? int(extras->fields.size()) : 0;
    const int total = EventFieldCount + extraCount;
    std::vector<int> order(size_t(total), -1);
    std::vector<int> misplaced;
    for (int j = 0; j < extraCount; ++j) {
        const int at = j < extras->positions.size() ? extras->positions[j] : -1;
        if (at >= 0 && at < total && order[size_t(at)] < 0)
            order[size_t(at)] = EventFieldCount + j;
        else
            misplaced.push_back(EventFieldCount + j);
    }
    int known = 0;
    for (int &slot : order)
        if (slot < 0)
            slot = known < EventFieldCount ? known++ : misplaced[size_t(known++ - EventFieldCount)];
    return order;
}

std::function<bool()> &beforeCommitHook()
{
    static std::function<bool()> hook;
    return hook;
}

QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

QString textOf(const DataPacket::FieldValue &v)
{
    if (v.state != DataPacket::FieldState::Value)
        return QString();
    if (v.value.typeId() == QMetaType::QString)
        return v.value.toString();
    return DecodeWindows1252(v.value.toByteArray());
}

} // namespace

DataPacket::Packet toPacket(const std::vector<EventRecord> &records, const char *rptName, const ExtraLayout *extras)
{
    using namespace DataPacket;
    FieldDescriptor date;
    date.name = EvtDateName;
    date.size = 4;
    date.type = TypeDate;
    FieldDescriptor rpt;
    rpt.name = rptName;
    rpt.size = 2;
    rpt.type = TypeBool;
    const FieldDescriptor known[EventFieldCount] = {date, stringField(EvtMsgName, EventMsgWidth),
                                                    stringField(EvtPriName, EventPriWidth), rpt};
    const std::vector<int> order = fieldOrder(extras);
    Packet p;
    for (int slot : order)
        p.fields.append(slot < EventFieldCount ? known[slot] : extras->fields[slot - EventFieldCount]);

    p.records.reserve(records.size());
    FieldValue values[EventFieldCount];
    for (const EventRecord &e : records) {
        Record r;
        r.fields.reserve(qsizetype(order.size()));
        const std::optional<qint32> days = recordDays(e);
        values[EvtDatePos] = days ? FieldValue::of(DataPacket::daysToDate(*days)) : FieldValue::null();
        const QString msg = cutToWidth(e.msg, EventMsgWidth);
        values[EvtMsgPos] = msg.isEmpty() ? FieldValue::null() : FieldValue::of(EncodeWindows1252(msg));
        const QString pri = cutToWidth(e.pri, EventPriWidth);
        values[EvtPriPos] = pri.isEmpty() ? FieldValue::null() : FieldValue::of(EncodeWindows1252(pri));
        values[EvtRptPos] = e.rpt ? FieldValue::of(*e.rpt) : FieldValue::null();
        // Records made here, or taken from a file without these fields, hold none.
        const QList<FieldValue> *extra = e.extra.values();
        for (int slot : order) {
            const int j = slot - EventFieldCount;
            r.fields.append(slot < EventFieldCount ? values[slot]
                            : (extra && j < extra->size()) ? (*extra)[j]
                                                           : FieldValue::null());
        }
        p.records.push_back(std::move(r));
    }
    return p;
}

namespace {

// Writes a text value of at most width characters: its one length byte,
// then its code page bytes. Returns the end of what it wrote.
char *putText(char *out, const QString &text, int width)
{
    char *lengthAt = out++;
    const QChar *c = text.constData();
    const qsizetype size = text.size();
    // Plain ASCII, the usual text, is copied narrowed in one pass; anything
    // else is written again below.
    const qsizetype n = qMin(size, qsizetype(width));
    const char16_t *u = reinterpret_cast<const char16_t *>(c);
    char16_t any = 0;
    for (qsizetype i = 0; i < n; ++i) {
        any |= u[i];
        out[i] = char(u[i]);
    }
    if (any < 0x80) {
        *lengthAt = char(n);
        return out + n;
    }
    int chars = 0;
    for (qsizetype i = 0; i < size && chars < width; ++i, ++chars) {
        char32_t code = c[i].unicode();
        // Most characters are their own byte; only the rest need the table.
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            *out++ = char(code);
            continue;
        }
        if (c[i].isHighSurrogate() && i + 1 < size && c[i + 1].isLowSurrogate()) {
            const QChar high = c[i];
            const QChar low = c[i + 1];
            code = QChar::surrogateToUcs4(high, low);
            ++i;
        }
        *out++ = EncodeWindows1252Char(code);
    }
    *lengthAt = char(chars);
    return out;
}

} // namespace

bool toBytes(const std::vector<EventRecord> &records, QByteArray &out, const char *rptName, const ExtraLayout *extras)
{
    // Fields of other kinds go through the general writer, which writes
    // them as the platform does.
    if (extras && !extras->isEmpty())
        return DataPacket::write(toPacket(records, rptName, extras), out);
    // The header as the general writer makes it, then the records encoded
    // directly: the same bytes as writing toPacket(records), without
    // building a value list for every record.
    QByteArray b;
    if (!DataPacket::write(toPacket({}, rptName), b))
        return false;
    const quint32 count = quint32(records.size());
    for (int i = 0; i < 4; ++i)
        b[14 + i] = char((count >> (8 * i)) & 0xFF);
    // Status, null bits, date, two texts with their lengths, Boolean.
    constexpr qsizetype MaxRecord = 1 + 1 + 4 + (1 + EventMsgWidth) + (1 + EventPriWidth) + 2;
    const qsizetype headerSize = b.size();
    b.resize(headerSize + qsizetype(records.size()) * MaxRecord);
    char *const start = b.data();
    char *p = start + headerSize;
    for (const EventRecord &e : records) {
        // As recordDays() has it, without an optional in the way (its parts,
        // stored apart and read back whole, stall each record).
        const bool inRange = e.date >= MinStDate && e.date <= MaxStDate;
        const bool hasDate = inRange || e.fileDays.has_value();
        const qint32 days = inRange ? e.date + DaysAt1600 : e.fileDays.value_or(0);
        *p++ = '\0';
        *p++ = char((hasDate ? 0 : 1) | (e.msg.isEmpty() ? 1 << 2 : 0) | (e.pri.isEmpty() ? 1 << 4 : 0)
                    | (e.rpt ? 0 : 1 << 6));
        if (hasDate) {
            for (int i = 0; i < 4; ++i)
                *p++ = char((quint32(days) >> (8 * i)) & 0xFF);
        }
        if (!e.msg.isEmpty())
            p = putText(p, e.msg, EventMsgWidth);
        if (!e.pri.isEmpty())
            p = putText(p, e.pri, EventPriWidth);
        if (e.rpt) {
            *p++ = char(*e.rpt ? 1 : 0);
            *p++ = '\0';
        }
    }
    b.truncate(p - start);
    out = std::move(b);
    return true;
}

namespace {

// Where the four event fields are in a packet, found by name ignoring case.
bool eventColumns(const DataPacket::Packet &packet, int (&at)[EventFieldCount], QString *reason)
{
    using namespace DataPacket;
    const char *names[EventFieldCount] = {EvtDateName, EvtMsgName, EvtPriName, EvtRptName};
    for (int i = 0; i < EventFieldCount; ++i) {
        at[i] = packet.fieldIndex(names[i], Qt::CaseInsensitive);
        if (at[i] < 0) {
            if (reason)
                *reason = QStringLiteral("it has no field \"%1\", so it is not an event file")
                              .arg(QLatin1String(names[i]));
            return false;
        }
    }
    auto wrongType = [&](int i, const char *what) {
        if (reason)
            *reason = QStringLiteral("its field \"%1\" is not %2, so it is not an event file")
                          .arg(QLatin1String(names[i]), QLatin1String(what));
        return false;
    };
    const quint16 dateType = packet.fields[at[0]].baseType();
    if (dateType != TypeDate && dateType != TypeTimestamp)
        return wrongType(0, "a date");
    for (int i : {1, 2}) {
        const quint16 t = packet.fields[at[i]].baseType();
        if (t != TypeZString && t != TypeUnicode)
            return wrongType(i, "text");
    }
    if (packet.fields[at[3]].baseType() != TypeBool)
        return wrongType(3, "a Boolean");

    return true;
}

} // namespace

bool fromPacket(const DataPacket::Packet &packet, std::vector<EventRecord> &out, QString *reason, ReadNotes *notes)
{
    using namespace DataPacket;
    int at[EventFieldCount];
    if (!eventColumns(packet, at, reason))
        return false;
    std::vector<QList<FieldValue>> rows;
    if (!currentRows(packet, rows, reason))
        return false;
    ExtraLayout extras;
    if (notes) {
        for (int i = 0; i < int(packet.fields.size()); ++i) {
            if (std::find(std::begin(at), std::end(at), i) != std::end(at))
                continue;
            extras.fields.append(packet.fields[i]);
            extras.positions.append(i);
        }
    }
    int repaired = 0;
    std::vector<EventRecord> records;
    records.reserve(rows.size());
    for (const QList<FieldValue> &row : rows) {
        EventRecord e;
        const FieldValue &d = row[at[0]];
        if (d.state == FieldState::Value) {
            const QDate date = d.value.typeId() == QMetaType::QDateTime ? d.value.toDateTime().date() : d.value.toDate();
            if (date.isValid() && setFileDate(e, dateToDays(date)))
                ++repaired;
        }
        if (!extras.isEmpty()) {
            QList<FieldValue> values;
            values.reserve(extras.positions.size());
            for (int i : std::as_const(extras.positions))
                values.append(row[i]);
            e.extra = ExtraValues(std::move(values));
        }
        e.msg = cutToWidth(textOf(row[at[1]]), EventMsgWidth);
        e.pri = cutToWidth(textOf(row[at[2]]), EventPriWidth);
        if (row[at[3]].state == FieldState::Value)
            e.rpt = row[at[3]].value.toBool();
        records.push_back(std::move(e));
    }
    out = std::move(records);
    if (notes) {
        notes->repairedDates = repaired;
        notes->extras = std::move(extras);
    }
    return true;
}

namespace {

enum class Direct { Done, Failed, NeedsChangeLog };

// The character of each byte, for one-character texts (priorities above
// all). Static storage: texts made over it need no allocation and their
// copies no reference counting.
const char16_t *byteChars()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        QByteArray all(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        const QString decoded = DecodeWindows1252(all);
        for (int b = 0; b < 256; ++b)
            t[b] = decoded[b].unicode();
        return t;
    }();
    return table.data();
}

QString oneCharText(quint8 byte)
{
    return QString::fromRawData(reinterpret_cast<const QChar *>(byteChars() + byte), 1);
}

// A single-byte text: bytes 0x80..0x9F are the only ones whose character is
// not the byte's own value, so texts without them take the fast Latin-1 path.
QString decodeText(const char *text, qsizetype len)
{
    if (len == 1)
        return oneCharText(quint8(text[0]));
    // Mostly plain ASCII: eight bytes at a time for a high bit, and only
    // then byte by byte for 0x80..0x9F.
    quint64 high = 0;
    qsizetype i = 0;
    for (; i + 8 <= len; i += 8) {
        quint64 word;
        std::memcpy(&word, text + i, 8);
        high |= word;
    }
    for (; i < len; ++i)
        high |= quint8(text[i]);
    if (high & 0x8080808080808080ull) {
        for (i = 0; i < len; ++i)
            if (quint8(quint8(text[i]) - 0x80) < 0x20)
                return DecodeWindows1252(QByteArray::fromRawData(text, len));
    }
    return QString::fromLatin1(text, len);
}

// Decodes the records straight into events, for the common file without a
// change log; a record that needs the log (deleted, replaced, unchanged
// fields) sends the caller to the general reader.
// One text field's value as the record holds it, cut to its width.
QString fieldText(const DataPacket::FieldDescriptor &f, const char *text, qsizetype len, int width)
{
    using namespace DataPacket;
    if (f.isVarying()) {
        if (f.baseType() == TypeUnicode) {
            QString wide(len / 2, Qt::Uninitialized);
            for (qsizetype c = 0; c < wide.size(); ++c)
                wide[c] = QChar(quint16(quint8(text[2 * c]) | (quint8(text[2 * c + 1]) << 8)));
            // A NUL ends the text, as the general reader has it.
            if (const qsizetype nul = wide.indexOf(QChar(0)); nul >= 0)
                wide.truncate(nul);
            return cutToWidth(wide, width);
        }
        return decodeText(text, qMin(len, qsizetype(width)));
    }
    const QByteArray fixed = QByteArray::fromRawData(text, len);
    if (f.baseType() == TypeUnicode) {
        QString wide;
        for (qsizetype c = 0; c + 1 < fixed.size(); c += 2) {
            const QChar ch(quint16(quint8(fixed[c]) | (quint8(fixed[c + 1]) << 8)));
            if (ch.isNull())
                break;
            wide.append(ch);
        }
        return cutToWidth(wide, width);
    }
    const qsizetype nul = fixed.indexOf('\0');
    return cutToWidth(DecodeWindows1252(nul < 0 ? fixed : fixed.left(nul)), width);
}

// Where a record's message lies in the bytes, for making it later.
struct TextAt {
    quint32 at = 0;
    quint32 len = 0;
    int field = -1; // none: the message is empty
};

// Memory about to be written from start to end is made ready a piece at a
// time ahead of the writes, in one call each, rather than page by page as
// it is first touched (a fault each); where the system cannot, it is
// touched as usual.
bool populate(uintptr_t from, uintptr_t to)
{
#ifdef MADV_POPULATE_WRITE
    return ::madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE) == 0;
#else
    Q_UNUSED(from);
    Q_UNUSED(to);
    return false;
#endif
}

class WriteAhead {
public:
    WriteAhead(const void *data, size_t size)
        : m_at(uintptr_t(data)), m_end(uintptr_t(data) + size)
    {
        static const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
        m_page = page;
        m_at = (m_at + m_page - 1) & ~(m_page - 1);
    }
    // All of it is about to be written.
    void all()
    {
        const uintptr_t to = m_end & ~(m_page - 1);
        if (to > m_at)
            populate(m_at, to);
        m_at = m_end;
    }
    // Bytes up to p are about to be written.
    void upTo(const void *p)
    {
        if (uintptr_t(p) >= m_at && m_at < m_end)
            advance();
    }

private:
    void advance()
    {
        constexpr uintptr_t Piece = uintptr_t(1) << 20;
        const uintptr_t to = std::min(m_at + Piece, m_end & ~(m_page - 1));
        // Not to be had here: left to the faults.
        m_at = to > m_at && populate(m_at, to) ? to : m_end;
    }

    uintptr_t m_at, m_end, m_page;
};

// Message texts made side by side in shared blocks rather than each in an
// allocation of its own: a million messages cost a few hundred allocations,
// and each text lies beside the next record's. Every text holds its block
// (a reference, as any shared text does), so a copy of it outlives the store
// and changing one copies it first; a block goes with its last text.
class TextBlocks {
public:
    // At most about this many characters will be made (texts and their
    // NULs): a small file's block is no larger than its texts.
    explicit TextBlocks(qsizetype expected) : m_expected(expected) {}
    TextBlocks(const TextBlocks &) = delete;
    TextBlocks &operator=(const TextBlocks &) = delete;
    ~TextBlocks() { close(); }

    // The text of len single-byte characters (len >= 1).
    QString make(const char *text, qsizetype len)
    {
        if (m_end - m_next < len + 1)
            open(len + 1);
        char16_t *start = m_next;
        // Plain ASCII, the usual message, widens as it is; only text with
        // bytes from 0x80 needs the code page's table.
        quint8 high = 0;
        for (qsizetype i = 0; i < len; ++i)
            high |= quint8(text[i]);
        if (high < 0x80) {
            for (qsizetype i = 0; i < len; ++i)
                start[i] = char16_t(quint8(text[i]));
        } else {
            const char16_t *chars = byteChars();
            for (qsizetype i = 0; i < len; ++i)
                start[i] = chars[quint8(text[i])];
        }
        start[len] = 0; // texts end with a NUL, as every text's data does
        m_next = start + len + 1;
        ++m_handed;
        return QString(QStringPrivate(m_block, start, len));
    }

private:
    using Block = QTypedArrayData<char16_t>;
    // A block counts this many references while texts are made in it, so
    // that one freed meanwhile (an error part-way) never frees the block
    // under the rest; closing it leaves one per text still alive.
    static constexpr int Held = 1 << 30;
    static constexpr qsizetype BlockChars = 16384;
    static constexpr qsizetype LargeBlockChars = qsizetype(1) << 18;
    static constexpr qsizetype LargeFrom = qsizetype(1) << 22;

    void open(qsizetype need)
    {
        close();
        const qsizetype capacity = std::max(need, std::clamp(m_expected, qsizetype(1), m_expected >= LargeFrom ? LargeBlockChars : BlockChars));
        auto [block, data] = Block::allocate(capacity);
        if (!block)
            throw std::bad_alloc();
        m_expected = std::max(qsizetype(0), m_expected - capacity);
        if (capacity >= LargeBlockChars)
            WriteAhead(data, size_t(capacity) * sizeof(char16_t)).all();
        block->ref_.storeRelaxed(Held);
        m_block = block;
        m_next = data;
        m_end = data + block->alloc;
        m_handed = 0;
    }
    void close()
    {
        if (!m_block)
            return;
        const int drop = Held - int(m_handed);
        if (m_block->ref_.fetchAndAddOrdered(-drop) == drop)
            Block::deallocate(m_block);
        m_block = nullptr;
        m_next = m_end = nullptr;
    }

    Block *m_block = nullptr;
    char16_t *m_next = nullptr;
    char16_t *m_end = nullptr;
    qsizetype m_handed = 0;
    qsizetype m_expected;
};

// One character of a priority as the reader makes it from a file's byte.
QString priorityText(char16_t c)
{
    const char16_t *chars = byteChars();
    if (c < 0x100 && chars[c] == c)
        return oneCharText(quint8(c));
    for (int b = 0x80; b < 0xA0; ++b)
        if (chars[b] == c)
            return oneCharText(quint8(b));
    return QString(QChar(c));
}

// A record as read, short of its message, while the records are put in order.
// A record as read, short of its message, while the records are put in order.
struct KeyedRecord {
    StDate date = BadDate;
    qint32 fileDays = 0;
    bool hasFileDays = false;
    qint8 rpt = -1;   // -1: empty, else the value
    quint32 code = 0; // the priority: 0 none, else its character + 1
    TextAt msg;
};

// Places in the index order (date, then a priority of one character or
// none; equal keys keep their places): for each place the record that goes
// there. keyOf(i) gives record i's day and priority code. The days and
// priorities of a file make far fewer keys than records as a rule: those
// are counted and each record goes straight to its place.
template<typename KeyOf>
std::vector<quint32> indexOrder(size_t n, const KeyOf &keyOf)
{
    qint64 lo = std::numeric_limits<qint64>::max(), hi = std::numeric_limits<qint64>::min();
    constexpr quint32 NoRank = ~quint32(0);
    std::vector<quint32> rankOfCode(0x10001, NoRank);
    for (size_t i = 0; i < n; ++i) {
        const auto [day, code] = keyOf(i);
        lo = std::min<qint64>(lo, day);
        hi = std::max<qint64>(hi, day);
        rankOfCode[code] = 0;
    }
    quint32 ranks = 0;
    for (quint32 &rank : rankOfCode)
        if (rank != NoRank)
            rank = ranks++;
    const auto bitsFor = [](quint64 count) {
        int bits = 0;
        while (bits < 64 && (quint64(1) << bits) < count)
            ++bits;
        return bits;
    };
    const int rankBits = bitsFor(ranks), dayBits = bitsFor(quint64(hi - lo) + 1), placeBits = bitsFor(n);
    const auto packed = [&](size_t i) {
        const auto [day, code] = keyOf(i);
        return (quint64(day - lo) << rankBits) | rankOfCode[code];
    };
    std::vector<quint32> order(n);
    if (dayBits + rankBits <= 32) {
        if (const quint64 buckets = quint64(1) << (dayBits + rankBits); buckets <= std::max<quint64>(4 * n, 1 << 16)) {
            std::vector<quint32> start(buckets + 1, 0);
            std::vector<quint32> keyAt(n);
            for (size_t i = 0; i < n; ++i)
                ++start[(keyAt[i] = quint32(packed(i))) + 1];
            std::partial_sum(start.begin(), start.end(), start.begin());
            for (size_t i = 0; i < n; ++i)
                order[start[keyAt[i]]++] = quint32(i);
            return order;
        }
    }
    if (dayBits + rankBits + placeBits <= 64) {
        std::vector<quint64> keys(n);
        for (size_t i = 0; i < n; ++i)
            keys[i] = (packed(i) << placeBits) | quint64(i);
        std::sort(keys.begin(), keys.end());
        const quint64 placeMask = placeBits == 64 ? ~quint64(0) : (quint64(1) << placeBits) - 1;
        for (size_t i = 0; i < n; ++i)
            order[i] = quint32(keys[i] & placeMask);
        return order;
    }
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) { return packed(a) < packed(b); });
    return order;
}

// How the direct reader orders what it gives: as the file has them, as
// the caller's RecordOrder says, or in the index order.
enum class Ordering { File, Asked, Index };

Direct decodeDirect(const QByteArray &bytes, const DataPacket::Packet &header, const DataPacket::HeaderInfo &info,
                    const int (&at)[EventFieldCount], std::vector<EventRecord> &out, QString *reason, int &repaired,
                    const RecordOrder &order, Ordering ordering)
{
    repaired = 0;
    using namespace DataPacket;
    auto fail = [&](const QString &why) {
        if (reason)
            *reason = why;
        return Direct::Failed;
    };
    const int fieldCount = int(header.fields.size());
    std::vector<int> role(fieldCount, -1);
    for (int k = 0; k < EventFieldCount; ++k)
        role[at[k]] = k;
    const auto *d = reinterpret_cast<const quint8 *>(bytes.constData());
    const qsizetype end = bytes.size();
    qsizetype pos = info.recordsAt;
    const int bitBytes = (2 * fieldCount + 7) / 8;
    const quint32 count = info.recordCount;
    if (quint64(count) * quint64(1 + bitBytes) > quint64(end - pos))
        return fail(tooFewRecords());
    // Each event holds its record and up to two texts; a damaged count must
    // give a message rather than take all memory.
    if (const quint64 need = quint64(count) * (sizeof(EventRecord) + 64) + 2 * quint64(end);
        need > MaxDecodeBytes)
        return fail(tooLarge(need));
    auto number = [&](int size) {
        quint64 v = 0;
        for (int i = size - 1; i >= 0; --i)
            v = (v << 8) | d[pos + i];
        pos += size;
        return v;
    };
    // Record n's fields into e, its message's place into msg; Done when read.
    auto parse = [&](quint32 n, EventRecord &e, TextAt &msg) {
        if (end - pos < 1 + bitBytes)
            return fail(truncatedInRecord(n, count));
        if (d[pos] & (StatusDeleted | StatusOriginal))
            return Direct::NeedsChangeLog;
        const quint8 *bits = d + pos + 1;
        pos += 1 + bitBytes;
        for (int i = 0; i < fieldCount; ++i) {
            const int state = (bits[i / 4] >> (2 * (i % 4))) & 3;
            if (state == int(FieldState::Unchanged))
                return Direct::NeedsChangeLog;
            if (state != int(FieldState::Value))
                continue;
            const FieldDescriptor &f = header.fields[i];
            const int r = role[i];
            if (end - pos < f.size)
                return fail(truncatedInRecord(n, count));
            if (f.isVarying()) {
                const quint64 len = number(f.size);
                if (quint64(end - pos) < len)
                    return fail(truncatedInRecord(n, count));
                const char *text = bytes.constData() + pos;
                pos += qsizetype(len);
                if (r == EvtMsgPos)
                    msg = {quint32(text - bytes.constData()), quint32(len), i};
                else if (r == EvtPriPos)
                    e.pri = fieldText(f, text, qsizetype(len), EventPriWidth);
                continue;
            }
            switch (r) {
            case EvtDatePos:
                if (f.baseType() == TypeDate) {
                    repaired += setFileDate(e, qint32(quint32(number(4)))) ? 1 : 0;
                } else {
                    const quint64 raw = number(8);
                    double ms;
                    std::memcpy(&ms, &raw, 8);
                    // A value that is no date reads as an empty one.
                    if (const std::optional<qint64> whole = timestampMsecs(ms); whole && *whole >= 0)
                        repaired += setFileDate(e, qint32(*whole / 86400000)) ? 1 : 0;
                }
                break;
            case EvtMsgPos:
            case EvtPriPos: {
                const char *text = bytes.constData() + pos;
                pos += f.size;
                if (r == EvtMsgPos)
                    msg = {quint32(text - bytes.constData()), quint32(f.size), i};
                else
                    e.pri = fieldText(f, text, f.size, EventPriWidth);
                break;
            }
            case EvtRptPos:
                e.rpt = number(f.size) != 0;
                break;
            default:
                pos += f.size;
                break;
            }
        }
        return Direct::Done;
    };
    // The layout this program writes (and the platform's own files have):
    // its records are read without asking the descriptors field by field.
    const auto fieldIs = [&](int i, quint16 type, int size) {
        return header.fields[i].type == type && header.fields[i].size == size;
    };
    const bool usual = fieldCount == EventFieldCount && at[EvtDatePos] == 0 && at[EvtMsgPos] == 1
                       && at[EvtPriPos] == 2 && at[EvtRptPos] == 3 && fieldIs(0, TypeDate, 4)
                       && fieldIs(1, TypeZString | VaryingFlag, 1) && fieldIs(2, TypeZString | VaryingFlag, 1)
                       && fieldIs(3, TypeBool, 2);
    // The same as parse() for that layout.
    auto parseUsual = [&](quint32 n, EventRecord &e, TextAt &msg) {
        if (end - pos < 2)
            return fail(truncatedInRecord(n, count));
        if (d[pos] & (StatusDeleted | StatusOriginal))
            return Direct::NeedsChangeLog;
        const quint8 bits = d[pos + 1];
        pos += 2;
        int state = bits & 3;
        if (state == int(FieldState::Unchanged))
            return Direct::NeedsChangeLog;
        if (state == int(FieldState::Value)) {
            if (end - pos < 4)
                return fail(truncatedInRecord(n, count));
            const quint32 days = quint32(d[pos]) | quint32(d[pos + 1]) << 8 | quint32(d[pos + 2]) << 16
                                 | quint32(d[pos + 3]) << 24;
            repaired += setFileDate(e, qint32(days)) ? 1 : 0;
            pos += 4;
        }
        for (int i = 1; i <= 2; ++i) {
            state = (bits >> (2 * i)) & 3;
            if (state == int(FieldState::Unchanged))
                return Direct::NeedsChangeLog;
            if (state != int(FieldState::Value))
                continue;
            if (end - pos < 1)
                return fail(truncatedInRecord(n, count));
            const quint8 len = d[pos++];
            if (end - pos < len)
                return fail(truncatedInRecord(n, count));
            const char *text = bytes.constData() + pos;
            pos += len;
            if (i == 1)
                msg = {quint32(text - bytes.constData()), len, 1};
            else
                e.pri = len == 1 ? oneCharText(quint8(*text)) : fieldText(header.fields[2], text, len, EventPriWidth);
        }
        state = bits >> 6;
        if (state == int(FieldState::Unchanged))
            return Direct::NeedsChangeLog;
        if (state == int(FieldState::Value)) {
            if (end - pos < 2)
                return fail(truncatedInRecord(n, count));
            e.rpt = (d[pos] | d[pos + 1]) != 0;
            pos += 2;
        }
        return Direct::Done;
    };
    auto parseRecord = [&](quint32 n, EventRecord &e, TextAt &msg) {
        return usual ? parseUsual(n, e, msg) : parse(n, e, msg);
    };
    // No message is longer than its bytes in the file, each a NUL more.
    TextBlocks texts(qsizetype(std::min<quint64>(quint64(end - pos) + count, quint64(1) << 40)));
    auto message = [&](const TextAt &t) {
        if (t.field < 0)
            return QString();
        const FieldDescriptor &f = header.fields[t.field];
        const char *text = bytes.constData() + t.at;
        // A single-byte text of the varying kind, the usual message, goes to
        // the shared blocks; the rest as the general decoding makes them.
        if (f.isVarying() && f.baseType() != TypeUnicode && t.len >= 2)
            return texts.make(text, qMin(qsizetype(t.len), qsizetype(EventMsgWidth)));
        return fieldText(f, text, t.len, EventMsgWidth);
    };

    std::vector<EventRecord> records;
    // Room for what an import or an edit adds next, so the first addition
    // does not move every record: memory not written is never touched.
    const size_t room = size_t(count) + count / 8 + 16;
    records.reserve(room);
    WriteAhead recordsAhead(records.data(), count * sizeof(EventRecord));
    // With an order asked, messages are made once the records stand in it.
    std::vector<TextAt> later;
    if (ordering == Ordering::Asked)
        later.resize(count);
    // The index order of records whose keys are not plain (a priority of
    // more than one character: a pair of surrogates in a wide field): their
    // records are read first and put in order as asked.
    auto generalIndexOrder = [&]() {
        return decodeDirect(bytes, header, info, at, out, reason, repaired,
                            [](const std::vector<EventRecord> &all) {
                                std::vector<quint32> places(all.size());
                                std::iota(places.begin(), places.end(), 0);
                                std::stable_sort(places.begin(), places.end(), [&all](quint32 a, quint32 b) {
                                    return KeyPartsLess(all[a].date, all[a].pri, all[b].date, all[b].pri);
                                });
                                return places;
                            },
                            Ordering::Asked);
    };
    auto keyed = [](const EventRecord &e, const TextAt &msg) {
        KeyedRecord k;
        k.date = e.date;
        k.hasFileDays = e.fileDays.has_value();
        k.fileDays = e.fileDays.value_or(0);
        k.rpt = e.rpt ? qint8(*e.rpt) : qint8(-1);
        k.code = e.pri.isEmpty() ? 0 : quint32(e.pri.front().unicode()) + 1;
        k.msg = msg;
        return k;
    };
    bool plainKeys = true;
    KeyedRecord firstOutOfOrder;
    quint32 n = 0;
    for (; n < count; ++n) {
        recordsAhead.upTo(records.data() + n + 1);
        EventRecord &e = records.emplace_back();
        TextAt msg;
        if (const Direct result = parseRecord(n, e, msg); result != Direct::Done)
            return result;
        if (ordering == Ordering::Asked) {
            later[n] = msg;
            continue;
        }
        // In the index order: so far in order, records are made as they
        // come; the first one out of it ends that (below).
        if (ordering == Ordering::Index) {
            plainKeys = plainKeys && e.pri.size() <= 1;
            if (n > 0 && KeyPartsLess(e.date, e.pri, records[n - 1].date, records[n - 1].pri)) {
                firstOutOfOrder = keyed(e, msg);
                records.pop_back();
                break;
            }
        }
        e.msg = message(msg);
    }
    if (ordering == Ordering::Index && n < count) {
        if (!plainKeys)
            return generalIndexOrder();
        // Records [0, n) are made and in order. The rest are read short of
        // their messages, all are put in order by their keys, and each record
        // and its message are made where they go, in that order: the records
        // and texts of a file in any order lie as those of one in order do.
        const quint32 made = n;
        std::vector<KeyedRecord> rest;
        rest.reserve(count - made);
        WriteAhead restAhead(rest.data(), (count - made) * sizeof(KeyedRecord));
        rest.push_back(firstOutOfOrder);
        EventRecord e;
        for (++n; n < count; ++n) {
            e.date = BadDate;
            e.fileDays.reset();
            e.pri = QString();
            e.rpt.reset();
            TextAt msg;
            if (const Direct result = parseRecord(n, e, msg); result != Direct::Done)
                return result;
            restAhead.upTo(rest.data() + rest.size() + 1);
            if (e.pri.size() > 1)
                return generalIndexOrder();
            rest.push_back(keyed(e, msg));
        }
        if (pos != end)
            return fail(trailingBytes(end - pos));
        const auto codeOf = [](const QString &pri) { return pri.isEmpty() ? 0 : quint32(pri.front().unicode()) + 1; };
        const std::vector<quint32> places = indexOrder(count, [&](size_t i) {
            return i < made ? std::pair<qint64, quint32>(records[i].date, codeOf(records[i].pri))
                            : std::pair<qint64, quint32>(rest[i - made].date, rest[i - made].code);
        });
        std::vector<EventRecord> sorted;
        sorted.reserve(room);
        WriteAhead sortedAhead(sorted.data(), count * sizeof(EventRecord));
        constexpr size_t Ahead = 16;
        for (size_t i = 0; i < count; ++i) {
            // The records and texts a few places on are asked of memory early.
            if (i + Ahead < count && places[i + Ahead] >= made)
                __builtin_prefetch(&rest[places[i + Ahead] - made]);
            if (i + Ahead / 2 < count && places[i + Ahead / 2] >= made) {
                // Both lines a message may lie across.
                const TextAt &t = rest[places[i + Ahead / 2] - made].msg;
                __builtin_prefetch(bytes.constData() + t.at);
                __builtin_prefetch(bytes.constData() + t.at + std::min<quint32>(t.len, EventMsgWidth));
            }
            sortedAhead.upTo(sorted.data() + i + 1);
            const quint32 from = places[i];
            if (from < made) {
                sorted.push_back(std::move(records[from]));
                continue;
            }
            const KeyedRecord &k = rest[from - made];
            EventRecord &r = sorted.emplace_back();
            r.date = k.date;
            if (k.hasFileDays)
                r.fileDays = k.fileDays;
            if (k.code != 0)
                r.pri = priorityText(char16_t(k.code - 1));
            if (k.rpt >= 0)
                r.rpt = k.rpt != 0;
            r.msg = message(k.msg);
        }
        out = std::move(sorted);
        return Direct::Done;
    }
    if (pos != end)
        return fail(trailingBytes(end - pos));
    if (ordering == Ordering::Asked) {
        std::vector<quint32> places = order(records);
        // In place, one cycle of the order at a time: no second copy of the
        // records is made (nor its memory first touched).
        for (size_t start = 0; start < places.size(); ++start) {
            if (places[start] == start)
                continue;
            EventRecord held = std::move(records[start]);
            const TextAt heldText = later[start];
            size_t at = start;
            // A few steps of the cycle ahead are asked of memory early.
            size_t ahead = start;
            for (int k = 0; k < 6 && places[ahead] != start; ++k)
                ahead = places[ahead];
            while (places[at] != start) {
                const size_t from = places[at];
                if (places[ahead] != start) {
                    ahead = places[ahead];
                    __builtin_prefetch(&records[ahead]);
                    __builtin_prefetch(&later[ahead]);
                }
                records[at] = std::move(records[from]);
                later[at] = later[from];
                places[at] = quint32(at);
                at = from;
            }
            records[at] = std::move(held);
            later[at] = heldText;
            places[at] = quint32(at);
        }
        for (size_t i = 0; i < records.size(); ++i) {
            if (i + 8 < records.size())
                __builtin_prefetch(bytes.constData() + later[i + 8].at);
            records[i].msg = message(later[i]);
        }
    }
    out = std::move(records);
    return Direct::Done;
}

} // namespace

namespace {

bool decodeBytes(const QByteArray &bytes, std::vector<EventRecord> &out, QString *reason, ReadNotes *notes,
                 const RecordOrder &order, Ordering ordering)
{
    DataPacket::Packet header;
    DataPacket::HeaderInfo info;
    if (!DataPacket::readHeader(bytes, header, info, reason))
        return false;
    int at[EventFieldCount];
    if (!eventColumns(header, at, reason))
        return false;
    // Values of other fields are kept by the general reader only.
    const bool keepExtras = notes && header.fields.size() > EventFieldCount;
    if (!header.property("CHANGE_LOG") && !keepExtras) {
        int repaired = 0;
        const Direct result = decodeDirect(bytes, header, info, at, out, reason, repaired, order, ordering);
        if (result == Direct::Done && notes)
            *notes = ReadNotes{repaired, {}, {}, {}};
        if (result != Direct::NeedsChangeLog)
            return result == Direct::Done;
    }
    DataPacket::Packet packet;
    if (!DataPacket::read(bytes, packet, reason))
        return false;
    std::vector<EventRecord> records;
    if (!fromPacket(packet, records, reason, notes))
        return false;
    if (ordering == Ordering::Index)
        std::stable_sort(records.begin(), records.end(), [](const EventRecord &a, const EventRecord &b) {
            return KeyPartsLess(a.date, a.pri, b.date, b.pri);
        });
    out = std::move(records);
    return true;
}

bool decodeGuarded(const QByteArray &bytes, std::vector<EventRecord> &out, QString *reason, ReadNotes *notes,
                   const RecordOrder &order, Ordering ordering)
{
    // The counts are bounded before anything is reserved; should memory run
    // out all the same, opening a file must fail, not end the program.
    try {
        return decodeBytes(bytes, out, reason, notes, order, ordering);
    } catch (const std::bad_alloc &) {
        if (reason)
            *reason = QStringLiteral("there is not enough memory to open it");
        return false;
    }
}

} // namespace

bool fromBytes(const QByteArray &bytes, std::vector<EventRecord> &out, QString *reason, ReadNotes *notes,
               const RecordOrder &order)
{
    return decodeGuarded(bytes, out, reason, notes, order, order ? Ordering::Asked : Ordering::File);
}

bool fromBytesInIndexOrder(const QByteArray &bytes, std::vector<EventRecord> &out, QString *reason, ReadNotes *notes)
{
    return decodeGuarded(bytes, out, reason, notes, {}, Ordering::Index);
}


bool fileHolds(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == bytes.size();
    // Read a piece at a time into one small buffer and compared: no copy of
    // the file is made (nor its memory first touched) to find it unchanged.
    constexpr qsizetype Piece = 64 * 1024;
    std::unique_ptr<char[]> buffer(same ? new char[Piece] : nullptr);
    qsizetype at = 0;
    while (same) {
        const ssize_t n = ::read(fd, buffer.get(), size_t(Piece));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            same = n == 0 && at == bytes.size();
            break;
        }
        same = at + n <= bytes.size() && std::memcmp(buffer.get(), bytes.constData() + at, size_t(n)) == 0;
        at += n;
    }
    ::close(fd);
    return same;
}

bool readBytes(const QString &path, QByteArray &out, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open the event file \"%1\": %2.").arg(shown(path), f.errorString());
        return false;
    }
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("Cannot open the event file \"%1\": %2.").arg(shown(path), f.errorString());
        return false;
    }
    out = std::move(bytes);
    return true;
}

namespace {

template<typename Decode>
bool readWith(const QString &path, QString *error, ReadNotes *notes, const Decode &decode)
{
    QByteArray bytes;
    if (!readBytes(path, bytes, error))
        return false;
    QString reason;
    if (!decode(bytes, &reason)) {
        if (error)
            *error = QStringLiteral("Cannot open the event file \"%1\": %2.").arg(shown(path), reason);
        return false;
    }
    if (notes) {
        // The bytes themselves are kept for comparing: no hash is needed.
        notes->stamp = FileStamp::attributesOf(path);
        notes->bytes = bytes;
    }
    return true;
}

} // namespace

bool read(const QString &path, std::vector<EventRecord> &out, QString *error, ReadNotes *notes,
          const RecordOrder &order)
{
    return readWith(path, error, notes, [&](const QByteArray &bytes, QString *reason) {
        return fromBytes(bytes, out, reason, notes, order);
    });
}

bool readInIndexOrder(const QString &path, std::vector<EventRecord> &out, QString *error, ReadNotes *notes)
{
    return readWith(path, error, notes, [&](const QByteArray &bytes, QString *reason) {
        return fromBytesInIndexOrder(bytes, out, reason, notes);
    });
}

namespace {

// The folder a save of path writes its temporary file in: a link's target's.
QString saveFolder(const QString &path)
{
    const QFileInfo fi(path);
    const QString target = fi.isSymLink() ? fi.canonicalFilePath() : QString();
    return QFileInfo(target.isEmpty() ? path : target).absolutePath();
}

// No file can be made in the folder: its owner write bit is off (as for a
// file, this holds for root too), or the system refuses (a read-only mount).
bool folderUnwritable(const QString &folder)
{
    const QFileInfo fi(folder);
    if (!fi.isDir())
        return false; // a missing folder is the write's own error
    return !(fi.permissions() & QFileDevice::WriteOwner)
        || ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0;
}

} // namespace

bool isReadOnly(const QString &path)
{
    const QFileInfo fi(path); // permissions and existence are those of a link's target
    if (!fi.exists())
        return false;
    // The owner bit stands for the read-only attribute; it holds even for a
    // user (such as root) whom the system would let write anyway.
    return !(fi.permissions() & QFileDevice::WriteOwner) || !fi.isWritable() || folderUnwritable(saveFolder(path));
}

QString readOnlyFolderReason(const QString &path)
{
    const QFileInfo fi(path);
    if (!fi.exists() || !(fi.permissions() & QFileDevice::WriteOwner) || !fi.isWritable())
        return QString();
    const QString folder = saveFolder(path);
    if (!folderUnwritable(folder))
        return QString();
    return QStringLiteral("The event file \"%1\" is opened read-only: its folder \"%2\" does not let new files be "
                          "made in it, and a save writes the new file there before it replaces the old one.")
        .arg(shown(path), shown(folder));
}

QString readOnlyMessage(const QString &path)
{
    return QStringLiteral("The event file \"%1\" is read-only; it was not written.").arg(shown(path));
}

bool write(const QString &path, const std::vector<EventRecord> &records, const char *rptName, QString *error,
           const ExtraLayout *extras, FileStamp *written, const WriteGuard &guard)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("Cannot write the event file \"%1\": %2. The file on disk was not changed.")
                         .arg(shown(path), why);
        return false;
    };
    if (isReadOnly(path)) {
        if (error)
            *error = readOnlyMessage(path);
        return false;
    }
    QByteArray bytes;
    if (!toBytes(records, bytes, rptName, extras))
        return fail(QStringLiteral("a record could not be encoded"));
    return writeBytes(path, bytes, error, written, guard);
}

bool writeBytes(const QString &path, const QByteArray &bytes, QString *error, FileStamp *written,
                const WriteGuard &guard)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("Cannot write the event file \"%1\": %2. The file on disk was not changed.")
                         .arg(shown(path), why);
        return false;
    };
    if (isReadOnly(path)) {
        if (error)
            *error = readOnlyMessage(path);
        return false;
    }

    // Replacing a link would cut it off from its target; write the target.
    QString target = path;
    const QFileInfo fi(path);
    if (fi.isSymLink())
        target = fi.symLinkTarget();

    SafeSave out(target);
    if (!out.open())
        return fail(out.errorString());
    if (!out.write(bytes)) {
        const QString why = out.errorString();
        out.cancel();
        return fail(why);
    }
    if (const auto &hook = beforeCommitHook(); hook && !hook()) {
        out.cancel();
        return fail(QStringLiteral("the write was interrupted"));
    }
    if (guard.unchanged && !guard.unchanged()) {
        out.cancel();
        if (guard.raced)
            *guard.raced = true;
        return fail(QStringLiteral("another program wrote it at the same time"));
    }
    if (!out.commit()) {
        if (!out.replaced())
            return fail(out.errorString());
        // The new records are there; only their survival of a power cut is in doubt.
        if (error)
            *error = QStringLiteral("Cannot be sure the event file \"%1\" is saved: %2.").arg(shown(path), out.errorString());
        if (written)
            *written = FileStamp::attributesOf(target);
        if (guard.bytes)
            *guard.bytes = bytes;
        return false;
    }
    if (written)
        *written = FileStamp::attributesOf(target);
    if (guard.bytes)
        *guard.bytes = bytes;
    return true;
}

namespace Testing {
void setBeforeCommitHook(std::function<bool()> hook) { beforeCommitHook() = std::move(hook); }
} // namespace Testing

} // namespace Tarnwick::EventFile
